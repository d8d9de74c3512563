#include "cli/manual_page.h"
#include "cli/program_help.h"
#include "cli/roff.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace vorn::cli {
namespace {

// Option targets of the test's own: the manual only reads the declarations.
struct Targets {
    std::string text;
    bool flag = false;
    std::vector<std::string> words;
};

TEST(CommandSynopsis, ShowsOptionsThenArgumentsAsTyped) {
    Targets t;
    const struct {
        const char* name;
        CommandSpec command;
        const char* synopsis;
    } cases[] = {
        {"bare", {{"printers"}, "h", {}, {}}, "printers"},
        {"group word, option with value, flag, required argument",
         {{"params", "read"},
          "h",
          {Option("--out", "o", &t.text, "FILE"), Flag("--lower", "l", &t.flag),
           Positional("KEY", "k", &t.text, true)},
          {}},
         "params read [--out FILE] [--lower] KEY"},
        {"optional and repeated arguments, an option without a type name",
         {{"settings", "set"},
          "h",
          {Positional("NAME", "n", &t.text, false), Words("NAME=VALUE", "w", &t.words, true),
           Option("--id", "i", &t.text, "")},
          {}},
         "settings set [--id VALUE] [NAME] NAME=VALUE..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandSynopsis(c.command), c.synopsis) << c.name;
}

class VornctlManual : public ::testing::Test {
protected:
    VornctlManual() {
        RegisterAllCommands(registry);
        globals = GlobalOptionSpecs(options);
        page = VornctlManualPage(registry, globals, "9.8.7");
    }
    bool Has(const std::string& roff) const { return page.find(roff) != std::string::npos; }

    CommandRegistry registry;
    GlobalOptions options;
    std::vector<OptionSpec> globals;
    std::string page;
};

TEST_F(VornctlManual, ListsEveryCommandWithEveryOption) {
    ASSERT_FALSE(registry.Commands().empty());
    for (const auto& command : registry.Commands()) {
        // The command's line as the user types it, then its help below it.
        const std::string tag = ".TP\n\\fB" + man::Inline("`" + CommandSynopsis(command) + "`").substr(3);
        EXPECT_TRUE(Has(tag)) << "missing command " << CommandSynopsis(command);
        EXPECT_TRUE(Has(man::Inline(command.help))) << command.help;
        // Each option on a line of its own, below the command.
        for (const auto& option : command.options) {
            const std::string code = man::Inline("`" + option.name + "`");
            EXPECT_TRUE(Has(".TP\n" + code.substr(0, code.size() - 3)))
                << CommandSynopsis(command) << ": " << option.name;
        }
    }
    for (const auto& group : registry.Groups())
        EXPECT_TRUE(Has(".SS \"" + group.word + "\"\n.PP\n" + man::Inline(group.help))) << group.word;
}

// A .SS heading holds everything up to the next one: each command must stand under its own group's
// heading, and a command of no group before any heading, or a reader looks for it in the wrong group.
TEST_F(VornctlManual, EveryCommandStandsUnderItsOwnGroupOrBeforeAnyGroup) {
    const std::size_t commands = page.find(".SH \"COMMANDS\"");
    const std::size_t commandsEnd = page.find(".SH ", commands + 1);
    ASSERT_NE(commands, std::string::npos);
    std::set<std::string> groups;
    for (const auto& group : registry.Groups())
        groups.insert(group.word);
    for (const auto& command : registry.Commands()) {
        const std::string tag = ".TP\n\\fB" + man::Inline("`" + CommandSynopsis(command) + "`").substr(3);
        const std::size_t at = page.find(tag, commands);
        ASSERT_LT(at, commandsEnd) << CommandSynopsis(command);
        const std::size_t heading = page.rfind(".SS \"", at);
        const std::string under = heading == std::string::npos || heading < commands
                                      ? std::string()
                                      : page.substr(heading + 5, page.find('"', heading + 5) - heading - 5);
        const std::string& first = command.words.front();
        EXPECT_EQ(under, groups.contains(first) ? first : "") << CommandSynopsis(command);
    }
    // Both kinds exist, so the check above sees commands of no group and commands of groups.
    EXPECT_TRUE(std::any_of(registry.Commands().begin(), registry.Commands().end(),
                            [&](const CommandSpec& c) { return !groups.contains(c.words.front()); }));
    EXPECT_FALSE(groups.empty());
}

TEST_F(VornctlManual, HasTheGlobalOptionsExitCodesAndExamplesOfTheHelp) {
    for (const auto& option : globals)
        EXPECT_TRUE(Has(".TP\n\\fB" + man::Inline("`" + option.name + "`").substr(3))) << option.name;
    EXPECT_TRUE(Has(".TP\n\\fB\\-\\-files\\-dir\\fR \\fIDIR\\fR\n"));
    for (const auto& code : ExitCodeHelps())
        EXPECT_TRUE(Has(".TP\n\\fB" + std::to_string(code.code) + "\\fR\n" + man::Inline(code.meaning)))
            << code.code;
    for (const auto& example : ExampleHelps()) {
        std::string escaped;
        for (char c : example.command)
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(Has(".nf\n" + escaped + "\n.fi")) << example.command;
    }
    EXPECT_TRUE(Has(".TH \"VORNCTL\" 1 \"\" \"Vorn Utility 9.8.7\" \"User Commands\"\n"));
}

TEST(HelpFooter, ShowsEachExitCodeAndExample) {
    const std::string footer = HelpFooter();
    for (const auto& code : ExitCodeHelps())
        EXPECT_NE(footer.find("  " + std::to_string(code.code) + "  "), std::string::npos) << code.code;
    for (const auto& example : ExampleHelps())
        EXPECT_NE(footer.find("  " + example.command + "\n"), std::string::npos) << example.command;
    // Long meanings are wrapped, never cut: every word is still there, and no line runs long.
    std::size_t start = 0;
    while (start < footer.size()) {
        const std::size_t end = std::min(footer.find('\n', start), footer.size());
        EXPECT_LE(end - start, 100u) << footer.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_NE(footer.find("{\"error\":{\"key\":...,\"text\":...,\"code\":N,\"hint\":...}})"),
              std::string::npos);
}

} // namespace
} // namespace vorn::cli
