// vornctl print-text, send and control-codes against the simulated printer: the window the model gets
// and the job the printer parsed, what is refused before anything is sent, the console's conversions,
// the loop send, and the control-code set of a DPL printer.

#include "integration/cli/vornctl_fixture.h"
#include "platform/text_fill.h"
#include "tools/console_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

/// The jobs the printer parsed, once it parsed `count` of them (plain text ends on a quiet line).
std::vector<sim::Event> Jobs(const sim::Simulator& sim, std::size_t count = 1) {
    // Polls every 10 ms for about 3 seconds at most. On a timeout it returns what is there, so a
    // caller has to assert the size before it indexes the result.
    for (int i = 0; i < 300 && sim.jobs().size() < count; ++i)
        ::usleep(10 * 1000);
    return sim.jobs();
}

/// True once the bytes the printer received end with `tail` (the simulator reads what a finished run
/// wrote on its own thread, a moment later).
bool ReceivedEndsWith(const sim::Simulator& sim, const Bytes& tail) {
    // The same budget of about 3 seconds as in Jobs. The size is compared first, because stepping
    // back from the end by more bytes than arrived would leave the vector. An empty tail matches
    // on the first round.
    for (int i = 0; i < 300; ++i) {
        const Bytes received = sim.received();
        if (received.size() >= tail.size() &&
            std::equal(tail.begin(), tail.end(), received.end() - static_cast<std::ptrdiff_t>(tail.size())))
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

/// Every byte the printer received, once at least `count` arrived.
Bytes ReceivedBytes(const sim::Simulator& sim, std::size_t count) {
    // The result of the wait is ignored: after a timeout the caller's comparison fails on the
    // bytes that did arrive and shows them. Bytes beyond `count` are returned too, so an exact
    // comparison also catches extra output.
    sim.waitForReceived(count, 3000);
    return sim.received();
}

class ConsoleCommands : public VornctlTest {
protected:
    // `args` is taken by value, so the lists in the case tables stay as they are.
    RunResult RunModel(const std::string& model, std::vector<std::string> args) {
        // The connection options go in front of the command and --json behind it: {"send",
        // "--text", "X"} becomes --port P --model M send --text X --json.
        args.insert(args.begin(), {"--port", TcpPort(), "--model", model});
        args.push_back("--json");
        return Run(args);
    }
    // Sets the two values the program reads before it replaces placeholders, so it has to run
    // before the command does. An empty `set` gives a printer whose code set cannot be used, which
    // ControlCodesRefusals relies on.
    void MakeDpl(const char* set = "standard") {
        sim.setValue("ppl", "dpl");
        sim.setValue("control_codes", set);
    }
};

TEST_F(ConsoleCommands, PrintTextUsesTheWindowOfTheModelAndThePrinterGetsItsJob) {
    struct Case {
        const char* model;
        int language; ///< the answer to the language question (models that run two)
        std::vector<std::string> args;
        const char* window;
        const char* jobLanguage;
        std::vector<std::string> lines;
        /// The job's bytes as text where the line ends matter (a CPCL printer outside the mode
        /// question gets the whole text, its lines ended as the window's text box ends them, and
        /// CR LF).
        const char* raw = nullptr;
    };
    // The first two rows pin the label limits: width 5 becomes 10, width 60 becomes 48, height 250
    // becomes 210, and a height left out is 30. Text lines start at 10 and go down by 54, giving
    // 10, 64 and 118; an empty line keeps its place as an empty TEXT, so C lands on 118 and not on
    // 64.
    const Case cases[] = {
        {"Kemp-310",
         1,
         {"print-text", "A\nB", "--width", "5", "--height", "250"},
         "T_frmPrintTextLabel",
         "TSPL",
         {"CLS", "SIZE 10 mm,210 mm", "TEXT 10,10,\"0\",0,1,1,\"A\"", "TEXT 10,64,\"0\",0,1,1,\"B\"",
          "PRINT 1"}},
        {"Kemp-310",
         1,
         {"print-text", "A\r\n\r\nC", "--width", "60"},
         "T_frmPrintTextLabel",
         "TSPL",
         {"CLS", "SIZE 48 mm,30 mm", "TEXT 10,10,\"0\",0,1,1,\"A\"", "TEXT 10,64,\"0\",0,1,1,\"\"",
          "TEXT 10,118,\"0\",0,1,1,\"C\"", "PRINT 1"}},
        {"Pesk-M4BT",
         1,
         {"print-text", "X"},
         "T_frmPrintTextLabelCpclPeskbt",
         "CPCL",
         {"! 0 200 200 240 1", " PW 240", "TEXT 5 0 10 10 X", "FORM", "PRINT"}},
        {"Esko-M3", 1, {"print-text", "A\nB"}, "T_frmPrintText", "TEXT", {"A", "B"}, "A\r\nB\r\n"},
        {"Wixo-600",
         5,
         {"print-text", "A\nB"},
         "T_frmPrintText",
         "EPL",
         {"N", "A10,10,0,1,2,2,N,\"A\"", "A10,64,0,1,2,2,N,\"B\"", "P1"}},
        {"Lirn-412 Pro",
         1,
         {"print-text", "A"},
         "T_frmPrintText",
         "ZPL",
         {"^XA", "^LL154", "^LH0,0", "^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDA^FS", "^XZ"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.args[1]);
        // Without this the jobs of earlier rows would still be counted, and the wait for one job
        // would end before this row's job was parsed.
        sim.clearLog();
        // Has to be set before the run, as the answer decides the job's language: Wixo-600 with
        // answer 5 gets EPL.
        sim.setLanguage(c.language);
        const RunResult r = RunModel(c.model, c.args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        // The whole object is compared, so an additional member in the output fails the test as
        // well.
        EXPECT_EQ(r.Json(), json({{"ok", true}, {"window", c.window}}));
        const auto jobs = Jobs(sim);
        // An assertion and not an expectation, since the lines below index the first job.
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].key, c.jobLanguage);
        EXPECT_EQ(jobs[0].lines, c.lines);
        if (c.raw != nullptr) {
            EXPECT_EQ(jobs[0].value, c.raw);
        }
        // The message is evaluated only when the check fails, and then there is a first error to
        // index.
        EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
    }
}

TEST_F(ConsoleCommands, PrintTextRefusesBeforeAnythingIsSent) {
    const std::string file = Path("text.txt");
    {
        // The inner block closes the stream, so the text is on disk before the program opens the
        // file.
        std::ofstream out(file);
        out << "A";
    }
    struct Case {
        std::vector<std::string> args;
        const char* key;
    };
    // The file of the fifth row exists and is readable, so what is refused there is giving a text
    // and a file together. A height given as an empty string is an error and is not treated as
    // left out; a text of blanks and line ends counts as no text.
    const Case cases[] = {
        {{"print-text", "测试"}, "_Err_CodePage"},
        {{"print-text", "A", "--codepage", "1234"}, "usage"},
        {{"print-text", " \n "}, "_Err_ImportNull"},
        {{"print-text"}, "usage"},
        {{"print-text", "A", "--file", file}, "usage"},
        {{"print-text", "--file", Path("missing.txt")}, "_Err_FileNotExist"},
        {{"print-text", "A", "--width", "abc"}, "usage"},
        {{"print-text", "A", "--height", ""}, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        sim.clearLog();
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const RunResult r = Run(args);
        // Exit code 2 stands for input refused up front; failures that involve the printer end
        // with 1, as in ControlCodesRefusals.
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_EQ(ErrorKey(r), c.key) << Describe(r);
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(sim.received().empty()) << "nothing may reach the printer";
    }
    // The refused text names the characters the code page lacks.
    const RunResult r = Run({"print-text", "ok 测"});
    // Run without --json to check the message a person reads. The text mixes "ok " with one
    // character that does not fit, and that character has to appear in the message.
    EXPECT_NE(r.err.find("测"), std::string::npos) << Describe(r);
}

TEST_F(ConsoleCommands, SendNamesAFileItCannotLoadInTheUsersLanguage) {
    const std::string big = Path("big.prn");
    // One byte above the limit, the smallest size that has to be refused.
    std::ofstream(big, std::ios::binary) << std::string(kMaxConsoleFileBytes + 1, 'A');
    const std::string folder = Path("");
    // The expected messages are built from the language file the program reads, with the same
    // filling of numbered places, so new wording in that file does not break the test. The first
    // message takes the file and the limit in MB, the second the folder alone.
    const std::pair<std::string, std::string> cases[] = {
        {big, FillNumbered(LanguageText(filesDir(), "2052", "_Err_FileLargerThanMB"), {big, "1"})},
        {folder, FillNumbered(LanguageText(filesDir(), "2052", "_Err_FileNotRegular"), {folder})},
    };
    for (const auto& [file, text] : cases) {
        SCOPED_TRACE(file);
        // The language is chosen on the command line, in front of the command, like the other
        // global options.
        const RunResult r = Run({"--lang", "2052", "--json", "send", "--file", file}, false);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_EQ(r.Json()["error"]["text"], text) << Describe(r);
        EXPECT_TRUE(sim.received().empty()) << "nothing may reach the printer";
    }
}

TEST_F(ConsoleCommands, PrintTextInTheTickedCodePage) {
    // The same text is refused with _Err_CodePage in PrintTextRefusesBeforeAnythingIsSent; naming
    // the code page is what makes it printable.
    const RunResult r = Run({"print-text", "测试", "--codepage", "936", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto jobs = Jobs(sim);
    ASSERT_EQ(jobs.size(), 1u);
    // In code page 936 the two characters are B2 E2 and CA D4, four bytes where UTF-8 would need
    // six. They are searched for in the raw job because print commands surround them.
    const Bytes gbk{0xB2, 0xE2, 0xCA, 0xD4};
    EXPECT_NE(std::search(jobs[0].raw.begin(), jobs[0].raw.end(), gbk.begin(), gbk.end()), jobs[0].raw.end());
}

TEST_F(ConsoleCommands, SendAsTheConsoleSends) {
    const std::string file = Path("job.bin");
    {
        std::ofstream out(file, std::ios::binary);
        // The length is given because the literal holds a zero byte; built from the pointer alone,
        // the string would stop after two bytes and the last two would go untested.
        out << std::string("\x1B\x40\x00\xFF", 4);
    }
    struct Case {
        std::vector<std::string> args;
        json result;
        Bytes tail; ///< the last bytes the printer received
    };
    // The hex rows cover the accepted separators: blanks, several blanks, commas with 0x, and line
    // ends. A file goes out byte for byte, zero included, while typed text gets its line ends
    // converted: "A\nB" leaves as 41 0D 0A 42. In the loop row the answers of the three sends are
    // joined into one "01 01 01".
    const Case cases[] = {
        {{"send", "--hex", "5A 5A 5A 47 45 54 56 45 52 53 49 4F 4E 0D 0A", "--read", "3", "--wait", "100"},
         {{"received_hex", "01 02 03"}, {"sent", 1}},
         {'\r', '\n'}},
        {{"send", "--hex", "0x1B,0x40"}, {{"received_hex", ""}, {"sent", 1}}, {0x1B, 0x40}},
        {{"send", "--hex", "1B  40\n0d 0a"}, {{"received_hex", ""}, {"sent", 1}}, {0x1B, 0x40, 0x0D, 0x0A}},
        {{"send", "--file", file}, {{"received_hex", ""}, {"sent", 1}}, {0x1B, 0x40, 0x00, 0xFF}},
        {{"send", "--text", "A\nB"}, {{"received_hex", ""}, {"sent", 1}}, {'A', '\r', '\n', 'B'}},
        {{"send", "--hex", "1B 1B 08", "--loop", "3", "--interval", "50", "--read", "300"},
         {{"received_hex", "01 01 01"}, {"sent", 3}},
         {0x1B, 0x1B, 0x08}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        // Clearing at the start of a round leaves the last row's events in the log after the loop.
        // The count of language questions below depends on it, so the loop send has to stay the
        // last row.
        sim.clearLog();
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.Json(), c.result);
        EXPECT_TRUE(ReceivedEndsWith(sim, c.tail));
    }
    // Three loop ticks wrote the language question three times.
    EXPECT_EQ(sim.eventsOf(sim::EventKind::LanguageQuery).size(), 3u);
}

TEST_F(ConsoleCommands, SendWarnsOfPiecesThatLostDigitsAndRefusesBadOnes) {
    RunResult r = Run({"send", "--hex", "1B 1234", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // Losing digits is a warning and no error: the piece is quoted on stderr, the exit code stays
    // 0 and the send goes ahead.
    EXPECT_NE(r.err.find("\"1234\""), std::string::npos) << Describe(r);
    // Of 1234 the last two digits remain, so 1B 1234 arrives as 1B 34.
    EXPECT_EQ(ReceivedBytes(sim, 2), (Bytes{0x1B, 0x34}));

    sim.clearLog();
    // In order: a piece that is not hex, a character the code page lacks, an interval without a
    // loop, a loop of zero rounds, and separators with no piece between them.
    const std::vector<std::vector<std::string>> refused = {
        {"send", "--hex", "1B 4G 40"},
        {"send", "--text", "测"},
        {"send", "--hex", "41", "--interval", "100"},
        {"send", "--hex", "41", "--loop", "0"},
        {"send", "--hex", " , "},
    };
    for (const auto& args : refused) {
        SCOPED_TRACE(args[2]);
        std::vector<std::string> all = args;
        all.push_back("--json");
        r = Run(all);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
    }
    r = Run({"send", "--hex", "1B 4G 40", "--json"});
    // The text carries the offending piece, 4G, behind the bar.
    EXPECT_EQ(r.Json()["error"]["text"], "Command Error!1|4G");
    // The log was cleared before the refused list, so this covers all of those runs and the one
    // just above.
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(ConsoleCommands, DplPlaceholdersAreReplacedOnlyForTheConsolesDplModels) {
    MakeDpl("alternate-2");
    RunResult r = RunModel("Lirn-412", {"send", "--text", "<STX>L<CR>"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // With alternate-2 the placeholders become 7E and 7C, so <STX>L<CR> ends up as 7E 4C 7C. Only
    // the end is compared, because the two questions to the printer come first in the log.
    EXPECT_TRUE(ReceivedEndsWith(sim, {0x7E, 'L', 0x7C}));
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Getval).size(), 2u); // ppl, control_codes

    sim.clearLog();
    r = RunModel("Lirn-412", {"send", "--hex", "<STX> 4C"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // In hex input a placeholder may stand as a piece of its own beside hex pieces.
    EXPECT_TRUE(ReceivedEndsWith(sim, {0x7E, 0x4C}));

    // A model outside the console's DPL group sends the text as typed, and asks nothing.
    sim.clearLog();
    r = RunModel("Kemp-310", {"send", "--text", "<STX>L"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The exact comparison matters here: a question sent ahead of the text would show up as extra
    // bytes.
    EXPECT_EQ(ReceivedBytes(sim, 6), (Bytes{'<', 'S', 'T', 'X', '>', 'L'}));
}

TEST_F(ConsoleCommands, ControlCodesOfAPrinterThatAnswersDpl) {
    MakeDpl("standard");
    RunResult r = Run({"control-codes", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"set", "standard"}}));

    sim.clearLog();
    r = Run({"control-codes", "alternate-2", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"set", "alternate-2"}}));
    // The simulator works on its own thread, so the program may have ended before the printer has
    // handled everything. Reading the value or the events without this wait would be a race.
    ASSERT_TRUE(sim.waitForEvents(4, 3000));
    EXPECT_EQ(sim.value("control_codes"), "alternate-2");
    const auto actions = sim.eventsOf(sim::EventKind::Action);
    ASSERT_EQ(actions.size(), 1u);
    // From the standard set the command starts with 02.
    EXPECT_EQ(actions[0].raw, (Bytes{0x02, 'K', 'c', 'C', 'C', '2'}));
    const auto dos = sim.eventsOf(sim::EventKind::Do);
    ASSERT_EQ(dos.size(), 1u);
    EXPECT_EQ(dos[0].key, "reset_printer");
    EXPECT_TRUE(sim.errors().empty());

    // From an alternate set the command starts with its prefix.
    sim.clearLog();
    // Builds on the run above: the simulator still holds alternate-2, which makes this a change
    // from an alternate set. The two parts cannot be swapped.
    r = Run({"control-codes", "standard", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_TRUE(sim.waitForEvents(4, 3000));
    EXPECT_EQ(sim.value("control_codes"), "standard");
}

TEST_F(ConsoleCommands, ControlCodesRefusals) {
    // MakeDpl has not run yet, so the printer does not answer as a DPL one and the command ends
    // with 1 before any action is sent.
    RunResult r = Run({"control-codes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ProtocolFunction");
    EXPECT_TRUE(sim.eventsOf(sim::EventKind::Action).empty());

    sim.clearLog();
    // Set names are case-sensitive. The wrong spelling is caught as bad input, hence exit code 2
    // and nothing received.
    r = Run({"control-codes", "Standard", "--json"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_TRUE(sim.received().empty());

    // Now the printer counts as DPL but has no usable code set, which is reported as a read error
    // and not as a missing function.
    MakeDpl("");
    r = Run({"control-codes", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData");
}

TEST_F(ConsoleCommands, HelpDescribesTheCommands) {
    for (const char* command : {"print-text", "send", "control-codes"}) {
        SCOPED_TRACE(command);
        const RunResult r = RunBare({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << Describe(r);
    }
    const RunResult r = RunBare({"--help"});
    // The blanks round the name tie the match to an entry of the command list, not to a mention
    // inside a longer word.
    for (const char* command : {"print-text", "control-codes"})
        EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << command;
}

} // namespace
} // namespace vorn::cli_test
