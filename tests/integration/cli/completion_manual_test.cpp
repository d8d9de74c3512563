// The shell completion and the manual pages as users get them: the scripts vornctl writes, run by
// the real shells against the real program and printer list; the manual pages rendered by groff and
// compared with what the programs' own help lists.

#include "vornctl_fixture.h"

#include <algorithm>
#include <set>
#include <sstream>

namespace vorn::cli_test {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

/// The first program of `names` found on the PATH; "" when none is there.
std::string FindProgram(std::initializer_list<const char*> names) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::vector<std::string> folders;
    for (std::string dir; std::getline(dirs, dir, ':');)
        folders.push_back(dir);
    for (const char* name : names)
        for (const auto& dir : folders)
            if (::access((dir + "/" + name).c_str(), X_OK) == 0)
                return dir + "/" + name;
    return {};
}

/// A shell word in single quotes.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

class CompletionTest : public VornctlTest {
protected:
    void SetUp() override {
        VornctlTest::SetUp();
        for (const char* shell : {"bash", "zsh"}) {
            const RunResult script = RunBare({"--print-completion", shell});
            ASSERT_EQ(script.exitCode, 0) << script.err;
            std::ofstream(Path(std::string("completion.") + shell)) << script.out;
        }
    }

    std::vector<std::string> Environment() const {
        std::vector<std::string> env{"PATH=/usr/bin:/bin",
                                     "LC_ALL=C",
                                     "HOME=" + Path("home"),
                                     "XDG_DATA_HOME=" + Path("data"),
                                     "XDG_CONFIG_HOME=" + Path("config"),
                                     "XDG_CACHE_HOME=" + Path("cache")};
        return env;
    }

    /// The candidates bash offers for the last word of `words` (words[0] is the program).
    RunResult Bash(const std::vector<std::string>& words) {
        std::string script = "source " + ShellQuote(Path("completion.bash")) + "\nCOMP_WORDS=(";
        for (const auto& word : words)
            script += ShellQuote(word) + " ";
        script += ")\nCOMP_CWORD=" + std::to_string(words.size() - 1) +
                  "\n_vornctl\n[ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"\n";
        return RunProgram("/bin/bash", {"--norc", "--noprofile", "-c", script}, Environment(), kDeadlineMs);
    }

    /// The candidates zsh's function offers, with the completion system's calls replaced by ones that
    /// print what they were given (the function's own logic and the program run for real).
    RunResult Zsh(const std::string& zsh, const std::vector<std::string>& words) {
        std::string script = R"(
_describe() { local name=${@[-1]}; print -rl -- ${(P)name} | cut -d: -f1; }
compadd() { shift; print -rl -- "$@"; }
_files() { print -r -- "<files $*>"; }
words=()";
        for (const auto& word : words)
            script += ShellQuote(word) + " ";
        script += ")\nCURRENT=" + std::to_string(words.size()) + "\nsource " +
                  ShellQuote(Path("completion.zsh")) + "\n";
        return RunProgram(zsh, {"-f", "-c", script}, Environment(), kDeadlineMs);
    }

    const std::string vornctl = VORN_BIN_DIR "/vornctl";
};

struct CompletionCase {
    const char* name;
    std::vector<std::string> words; // after the program; the last is the word being completed
    std::vector<std::string> offered;
    std::vector<std::string> notOffered;
    bool exact = false;
};

std::vector<CompletionCase> CompletionCases() {
    return {
        {"commands", {""}, {"printers", "params", "storage", "getval", "firmware"}, {"read", "--json"}},
        {"a started command", {"pa"}, {"params"}, {}, true},
        {"a group's subcommands", {"params", ""}, {"read", "write"}, {}, true},
        {"after a global flag", {"--json", "params", ""}, {"read", "write"}, {}, true},
        {"after a global option's value", {"--lang", "1033", "stor"}, {"storage"}, {}, true},
        {"a command's options and the globals",
         {"params", "read", "--"},
         {"--out", "--files-dir", "--printer", "--json"},
         {"--byte", "read"}},
        {"fixed choices of a value", {"network", "set", "--dhcp", ""}, {"on", "off"}, {}, true},
        {"an option's value is no command", {"--port", ""}, {}, {"printers"}},
        {"no subcommand after a finished command", {"params", "read", "x", ""}, {}, {"read", "write"}},
    };
}

/// What a shell offered for case `c` (`out`: its whole output, for the messages).
void ExpectOffered(const CompletionCase& c, const std::vector<std::string>& offered, const std::string& out) {
    for (const auto& word : c.offered)
        EXPECT_TRUE(Contains(offered, word)) << c.name << ": " << word << " not in\n" << out;
    for (const auto& word : c.notOffered)
        EXPECT_FALSE(Contains(offered, word)) << c.name << ": " << word;
    if (c.exact) {
        EXPECT_EQ(offered.size(), c.offered.size()) << c.name << ":\n" << out;
    }
}

TEST_F(CompletionTest, BashOffersCommandsOptionsAndValues) {
    for (const auto& c : CompletionCases()) {
        std::vector<std::string> words{vornctl};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RunResult r = Bash(words);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        const auto offered = SplitLines(r.out);
        ExpectOffered(c, offered, r.out);
    }
}

TEST_F(CompletionTest, ZshOffersCommandsOptionsAndValues) {
    const std::string zsh = FindProgram({"zsh"});
    if (zsh.empty())
        GTEST_SKIP() << "zsh is not installed";
    const RunResult syntax = RunProgram(zsh, {"-n", Path("completion.zsh")}, Environment(), kDeadlineMs);
    EXPECT_EQ(syntax.exitCode, 0) << syntax.err;
    for (const auto& c : CompletionCases()) {
        std::vector<std::string> words{vornctl};
        words.insert(words.end(), c.words.begin(), c.words.end());
        const RunResult r = Zsh(zsh, words);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.name;
        auto offered = SplitLines(r.out);
        // zsh leaves matching the typed prefix to the completion system.
        const std::string& typed = c.words.back();
        std::erase_if(offered, [&typed](const std::string& w) { return w.rfind(typed, 0) != 0; });
        ExpectOffered(c, offered, r.out);
    }
}

TEST_F(CompletionTest, PrinterEntriesComeFromTheProgramsOwnList) {
    WritePrinterList({std::string(kModel) + "|NET|" + TcpPort() + "|bench printer|", "Dulo-330|USB|USB||",
                      std::string(kModel) + "|COM|" + PtyPort() + "||"});
    const RunResult listed = Bash({vornctl, "--files-dir", filesDir(), "--printer", ""});
    EXPECT_EQ(SplitLines(listed.out), (std::vector<std::string>{"1", "2", "3"})) << listed.err;
    // The option may also stand after the command.
    const RunResult after = Bash({vornctl, "--files-dir", filesDir(), "status", "--printer", "2"});
    EXPECT_EQ(SplitLines(after.out), (std::vector<std::string>{"2"}));

    // No list to read: nothing offered, and nothing written over the command line being typed.
    const RunResult none = Bash({vornctl, "--files-dir", Path("no-such-folder"), "--printer", ""});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "");

    const std::string zsh = FindProgram({"zsh"});
    if (zsh.empty())
        return;
    const RunResult described = Zsh(zsh, {vornctl, "--files-dir", filesDir(), "--printer", ""});
    EXPECT_EQ(SplitLines(described.out), (std::vector<std::string>{"1", "2", "3"})) << described.err;
}

TEST_F(CompletionTest, FilesAreOfferedWhereAFileGoes) {
    std::ofstream(Path("block-one.bin")) << "x";
    const RunResult file = Bash({vornctl, "params", "write", Path("block-")});
    EXPECT_EQ(SplitLines(file.out), (std::vector<std::string>{Path("block-one.bin")}));
    const RunResult out = Bash({vornctl, "params", "read", "--out", Path("block-o")});
    EXPECT_EQ(SplitLines(out.out), (std::vector<std::string>{Path("block-one.bin")}));
}

TEST_F(CompletionTest, SourcingTheBashScriptRunsNothingAndChangesNoOption) {
    // A script that ran words of a help text, or turned shell options on, would change the user's
    // shell the moment bash-completion loads it.
    const std::string script = "before=$(shopt -p; set +o)\nsource " + ShellQuote(Path("completion.bash")) +
                               "\nafter=$(shopt -p; set +o)\n[ \"$before\" = \"$after\" ] || echo changed\n"
                               "complete -p vornctl\n";
    const RunResult r =
        RunProgram("/bin/bash", {"--norc", "--noprofile", "-c", script}, Environment(), kDeadlineMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "complete -F _vornctl vornctl\n");
    EXPECT_EQ(r.err, "");
}

// --- manual pages ------------------------------------------------------------------------------------

/// `page` rendered as plain text, or an empty result with the warnings when groff found any.
struct Rendered {
    std::string text;
    std::string warnings;
    int exitCode = -1;
};

Rendered Render(const std::string& page) {
    const std::string groff = FindProgram({"groff"});
    if (groff.empty())
        return {};
    // Wide lines, no hyphenation, no justification: each phrase stays whole on one line.
    const RunResult r =
        RunProgram(groff, {"-man", "-Tutf8", "-ww", "-P-cbou", "-rLL=300n", "-rHY=0", "-dAD=l", page},
                   {"PATH=/usr/bin:/bin", "LC_ALL=C"}, 30000);
    return {r.out, r.err, r.exitCode};
}

/// The subcommands CLI11 lists in a --help text (the "Subcommands:" block).
std::vector<std::string> HelpSubcommands(const std::string& help) {
    std::vector<std::string> names;
    bool inBlock = false;
    for (const auto& line : SplitLines(help)) {
        if (line.rfind("Subcommands:", 0) == 0 || line.rfind("SUBCOMMANDS:", 0) == 0) {
            inBlock = true;
            continue;
        }
        if (inBlock && line.size() > 2 && line[0] == ' ' && line[2] != ' ') {
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (inBlock && line[0] != ' ') {
            inBlock = false;
        }
    }
    return names;
}

class ManualTest : public VornctlTest {};

TEST_F(ManualTest, VornctlManualNamesEveryCommandTheParserKnows) {
    if (FindProgram({"groff"}).empty())
        GTEST_SKIP() << "groff is not installed";
    const RunResult page = RunBare({"--print-man"});
    ASSERT_EQ(page.exitCode, 0) << page.err;
    std::ofstream(Path("vornctl.1")) << page.out;
    const Rendered manual = Render(Path("vornctl.1"));
    ASSERT_EQ(manual.exitCode, 0);
    EXPECT_EQ(manual.warnings, "");

    const RunResult help = RunBare({"--help"});
    const auto commands = HelpSubcommands(help.out);
    ASSERT_GT(commands.size(), 10u) << help.out;
    for (const auto& command : commands) {
        const RunResult sub = RunBare({command, "--help"});
        const auto subcommands = HelpSubcommands(sub.out);
        if (subcommands.empty()) {
            EXPECT_NE(manual.text.find("\n       " + command), std::string::npos) << command;
        }
        for (const auto& subcommand : subcommands)
            EXPECT_NE(manual.text.find("\n       " + command + " " + subcommand), std::string::npos)
                << command << " " << subcommand;
        // Every option the parser takes for the command is explained.
        std::istringstream lines(sub.out);
        for (std::string line; std::getline(lines, line);) {
            const auto dash = line.find("--");
            if (line.rfind("  -", 0) == 0 && dash != std::string::npos) {
                const std::string option = line.substr(dash, line.find_first_of(" ,=", dash) - dash);
                if (option != "--help") {
                    EXPECT_NE(manual.text.find(option), std::string::npos) << command << " " << option;
                }
            }
        }
    }
    EXPECT_NE(manual.text.find("EXIT STATUS"), std::string::npos);
}

TEST_F(ManualTest, SimulatorAndWindowManualsRenderCleanly) {
    if (FindProgram({"groff"}).empty())
        GTEST_SKIP() << "groff is not installed";
    const std::string folder = VORN_BIN_DIR "/../share/man/man1/";
    const Rendered sim = Render(folder + "vorn-printer-sim.1");
    ASSERT_EQ(sim.exitCode, 0);
    EXPECT_EQ(sim.warnings, "");
    // Every option of the simulator's own usage line is explained.
    const RunResult usage = RunProgram(VORN_BIN_DIR "/vorn-printer-sim", {"--help"}, {}, kDeadlineMs);
    std::size_t at = 0, count = 0;
    while ((at = usage.err.find("--", at)) != std::string::npos) {
        const std::string option = usage.err.substr(at, usage.err.find_first_of(" ]", at) - at);
        EXPECT_NE(sim.text.find("\n       " + option), std::string::npos) << option;
        at += option.size();
        ++count;
    }
    EXPECT_GE(count, 4u) << usage.err;
    // The profile format is the simulator's README: each member of its table is in the manual.
    std::ifstream readme(VORN_SOURCE_DIR "/data/sim/README.md");
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| `", 0) == 0) {
            const std::string member = line.substr(3, line.find('`', 3) - 3);
            EXPECT_NE(sim.text.find("\n       " + member + " ("), std::string::npos) << member;
        }

    const Rendered window = Render(folder + "vorn-utility.1");
    ASSERT_EQ(window.exitCode, 0);
    EXPECT_EQ(window.warnings, "");
    EXPECT_NE(window.text.find("\n       -SwitchProgrammer"), std::string::npos) << window.text;
}

} // namespace
} // namespace vorn::cli_test
