#include "cli/completion_script.h"

#include "cli/program_help.h"

#include <gtest/gtest.h>

namespace vorn::cli {
namespace {

TEST(ShortHelp, KeepsTheFirstClauseOnOneShortLine) {
    const struct {
        const char* help;
        const char* expected;
    } cases[] = {
        {"Use entry N (from 1) of the printer list (default 1)", "Use entry N"},
        {"List the printer list: {\"printers\":[...]}", "List the printer list"},
        {"Flash instead of RAM", "Flash instead of RAM"},
        {"tab\tand\nline", "tab and line"},
        {"A very long help text that goes on and on without any explanation mark at all, for ever",
         "A very long help text that goes on and on without any explanation..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortHelp(c.help), c.expected) << c.help;
}

// The scripts carry data from the registry inside single quotes; a quote in a help text must not end
// them (that would run the rest of the help as shell words when the script is sourced).
TEST(CompletionScripts, QuoteHelpTextsSafely) {
    CommandRegistry registry;
    std::string value;
    registry.AddGroup({"grp", "It's a group"});
    registry.Add({{"grp", "sub"}, "Don't run `rm`; $(touch x)", {Option("--o'pt", "it's", &value, "FILE")}, {}});
    GlobalOptions options;
    const auto globals = GlobalOptionSpecs(options);
    for (const std::string& script : {BashCompletion(registry, globals), ZshCompletion(registry, globals)}) {
        EXPECT_NE(script.find("'sub:Don'\\''t run `rm`; $(touch x)'"), std::string::npos) << script;
        EXPECT_NE(script.find("'grp:It'\\''s a group'"), std::string::npos);
        EXPECT_NE(script.find("'grp sub|--o'\\''pt') echo 'file' ;;"), std::string::npos);
    }
}

} // namespace
} // namespace vorn::cli
