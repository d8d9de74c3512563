// The command console's exchanges over the scripted SDK: the DPL questions, send with and without a
// read, the loop one step at a time, read, the control-code switch, and the port it holds.

#include "tools/command_console.h"
#include "unit/protocol/link_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Sets the texts the prompts are built from, so that tests can compare the messages shown, and
// adds short views of what the scripted SDK recorded.
class Console : public LinkFixture {
protected:
    Console() {
        texts.set("_MSG_Title_Message", "Message");
        texts.set("SendTip", "Sent.");
        texts.set("SendOkTip", "Set.");
        texts.set("msgSRP", "Restarts.");
        texts.set("FormCommandTest_MSGCommandError", "Command Error!");
        texts.set("_Err_CreatePrinter", "Create failed");
    }
    std::string Written() const { return std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()); }
    std::vector<PromptRecord> Errors() const { return prompter.recordsOf(PromptRecord::Kind::Error); }
    // Works from the call log. Clearing the calls while a port is open would make this report a
    // closed port, so tests clear them when nothing is held.
    bool Open() const { return sdks.tspl.count("PortOpen") > sdks.tspl.count("PortClose"); }

    /// A console of a GroupConsoleDpl model whose printer runs DPL with `set`.
    std::unique_ptr<CommandConsole> DplConsole(const char* set) {
        // The two queued replies answer Show()'s questions in order: first the language, then the
        // code set. The log and the written bytes are cleared afterwards, so a test sees just what
        // it causes itself.
        auto console = std::make_unique<CommandConsole>(ctx, true);
        sdks.tspl.queueRead("dpl");
        sdks.tspl.queueRead(set);
        const ConsoleShowResult shown = console->Show();
        EXPECT_TRUE(shown.showControlCodes);
        sdks.tspl.written.clear();
        sdks.tspl.calls.clear();
        return console;
    }
};

TEST_F(Console, ShowAsksADplModelItsLanguageAndCodeSet) {
    CommandConsole console(ctx, true);
    sdks.tspl.queueRead("dpl");
    sdks.tspl.queueRead("alternate-2");
    const ConsoleShowResult shown = console.Show();
    EXPECT_EQ(sdks.tspl.count("PrinterCreator:Kerno"), 1);
    EXPECT_TRUE(shown.asked);
    EXPECT_TRUE(shown.showControlCodes);
    EXPECT_TRUE(console.DplPrinter());
    ASSERT_NE(console.CurrentSet(), nullptr);
    EXPECT_EQ(console.CurrentSet()->name, "alternate-2");
    // The code set is asked second, once the printer has said that it runs DPL.
    EXPECT_EQ(Written(), "\x1B\x1C& V1 getval \"ppl\"\r\n\x1B\x1C& V1 getval \"control_codes\"\r\n");
    // Show() gives the port back after its questions; it is Send() that keeps it.
    EXPECT_FALSE(Open());
}

TEST_F(Console, ShowOutcomes) {
    struct Case {
        const char* name;
        bool askDpl;
        std::vector<std::string> replies;
        bool dpl, showCodes, readFailed;
        std::size_t errors;
    };
    // An empty answer to the second question counts as a failed read: one error is shown, yet the
    // printer is still treated as DPL and the control codes stay visible. The last row shows that
    // capitals and a line end in the answer do not matter.
    const Case cases[] = {
        {"model outside the DPL group asks nothing", false, {}, false, false, false, 0},
        {"printer answers tsc", true, {"tsc"}, false, false, false, 0},
        {"dpl without a code set", true, {"dpl", ""}, true, true, true, 1},
        {"DPL in capitals with a line end", true, {"DPL\r\n", "standard"}, true, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        // Replies left over from one row would otherwise answer the questions of the next.
        sdks.tspl.reads.clear();
        sdks.tspl.written.clear();
        for (const auto& r : c.replies)
            sdks.tspl.queueRead(r);
        CommandConsole console(ctx, c.askDpl);
        const ConsoleShowResult shown = console.Show();
        EXPECT_EQ(console.DplPrinter(), c.dpl);
        EXPECT_EQ(shown.showControlCodes, c.showCodes);
        EXPECT_EQ(shown.readFailed, c.readFailed);
        EXPECT_EQ(Errors().size(), c.errors);
        // Bytes are written exactly when the model is one that gets asked.
        EXPECT_EQ(sdks.tspl.written.empty(), !c.askDpl);
        EXPECT_FALSE(Open());
    }
}

TEST_F(Console, AFailedCreationIsShownAndTheConsoleStaysUsable) {
    sdks.tspl.createResults.push_back(-11);
    CommandConsole console(ctx, false);
    EXPECT_EQ(console.Show().createResult, -11);
    ASSERT_EQ(Errors().size(), 1u);
    // rfind() with position 0 tests how the text begins; what follows the code is left open.
    EXPECT_EQ(Errors()[0].text.rfind("Create failed:-11", 0), 0u);
}

TEST_F(Console, SendWritesShowsTheTipReadsAndKeepsThePortOpen) {
    CommandConsole console(ctx, false);
    console.Show();
    sdks.tspl.queueRead("OK");
    ConsoleSendOptions options;
    options.readLength = 256;
    const ConsoleExchange done = console.Send("0x1B,0x40", options);
    EXPECT_TRUE(done.sent);
    EXPECT_EQ(done.written, (std::vector<std::uint8_t>{0x1B, 0x40}));
    EXPECT_EQ(done.received, (std::vector<std::uint8_t>{'O', 'K'}));
    // One wait of 1000 ms goes with the read. The clock is scripted, so the test itself does not
    // take that long.
    EXPECT_EQ(clock.sleptMs(), 1000u);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Information).size(), 1u);
    EXPECT_TRUE(console.PortHeld());
    EXPECT_TRUE(Open());

    // A second send uses the port it holds; an answer that does not come is reported.
    const ConsoleExchange silent = console.Send("0D", options);
    // No reply is queued for this send, so the write succeeds and the read fails. The two are
    // reported separately.
    EXPECT_TRUE(silent.sent);
    EXPECT_TRUE(silent.readFailed);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Read failed");
    // Still one open after two sends: the second used the port held since the first.
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);

    console.Close();
    EXPECT_FALSE(Open());
}

TEST_F(Console, APageThatDoesNotConvertOpensNothing) {
    CommandConsole console(ctx, false);
    console.Show();
    sdks.tspl.calls.clear();
    // The first value is valid and the second is not. The whole page is converted before the port
    // is opened, so not even 1B goes out.
    const ConsoleExchange done = console.Send("1B 4G", {});
    EXPECT_FALSE(done.sent);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text, "Command Error!1|4G");
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    // An empty page is not sent either, and it leaves the port closed.
    EXPECT_FALSE(console.Send("", {}).sent);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
}

TEST_F(Console, TextModeOfADplPrinterReplacesThePlaceholders) {
    auto console = DplConsole("standard");
    ConsoleSendOptions options;
    options.type = ConsoleDataType::Text;
    EXPECT_TRUE(console->Send("<STX>L", options).sent);
    // In the standard set <STX> becomes the single byte 02, and L goes out as its character code
    // 4C.
    EXPECT_EQ(sdks.tspl.written, (std::vector<std::uint8_t>{0x02, 0x4C}));
}

TEST_F(Console, LoopStepsUntilStoppedOrAWriteFails) {
    CommandConsole console(ctx, false);
    console.Show();
    ASSERT_TRUE(console.StartLoop("41", ConsoleDataType::Hex, 50, 4));
    // Starting the loop writes nothing; the first write belongs to the first LoopStep().
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    sdks.tspl.queueRead("x");
    ConsoleExchange tick = console.LoopStep();
    EXPECT_TRUE(tick.sent);
    EXPECT_TRUE(tick.again);
    EXPECT_EQ(tick.nextMs, 100); // an interval below 100 ms is 100 ms
    EXPECT_EQ(tick.loopCount, 1);
    EXPECT_EQ(tick.received, (std::vector<std::uint8_t>{'x'}));
    tick = console.LoopStep(); // no answer: no error in a loop
    EXPECT_TRUE(tick.sent);
    EXPECT_TRUE(tick.received.empty());
    EXPECT_EQ(console.LoopCount(), 2);
    // Two steps with a read wait 100 ms each. The interval is not slept here but returned in
    // nextMs for the caller to time.
    EXPECT_EQ(clock.sleptMs(), 200u);
    EXPECT_TRUE(Errors().empty());

    // A write that fails ends the loop, closes the port and shows one error, so a caller has to
    // look at again before it plans the next step.
    sdks.tspl.writeResults.push_back(-20);
    tick = console.LoopStep();
    EXPECT_FALSE(tick.sent);
    EXPECT_FALSE(tick.again);
    EXPECT_FALSE(console.Looping());
    EXPECT_FALSE(Open());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].text.rfind("Write failed:-20", 0), 0u);
    EXPECT_FALSE(console.LoopStep().sent);
    // The scripted SDK records the failed write's byte as well: two good steps and the failed one
    // make three, and the step after the stop adds none.
    EXPECT_EQ(sdks.tspl.written, (std::vector<std::uint8_t>{0x41, 0x41, 0x41}));
}

TEST_F(Console, StoppingALoopClosesThePort) {
    CommandConsole console(ctx, false);
    console.Show();
    // Without a read length a step does not wait for an answer, which is why no sleep is counted
    // at the end.
    ASSERT_TRUE(console.StartLoop("41", ConsoleDataType::Hex, 1000, std::nullopt));
    EXPECT_EQ(console.LoopStep().nextMs, 1000);
    EXPECT_TRUE(Open());
    console.StopLoop();
    EXPECT_FALSE(Open());
    EXPECT_EQ(clock.sleptMs(), 0u);
}

TEST_F(Console, ReadTriesTwiceAndClosesThePort) {
    CommandConsole console(ctx, false);
    console.Show();
    sdks.tspl.calls.clear();
    sdks.tspl.queueRead("AB");
    const ConsoleExchange read = console.Read(4);
    // Two of the four bytes asked for arrive. They are returned as they are, even though the
    // second try brings nothing.
    EXPECT_EQ(read.received, (std::vector<std::uint8_t>{'A', 'B'}));
    EXPECT_EQ(sdks.tspl.count("ReadData"), 2);
    EXPECT_EQ(clock.sleptMs(), 100u);
    EXPECT_FALSE(Open());
    EXPECT_FALSE(console.PortHeld());
}

TEST_F(Console, SwitchingTheCodeSetWritesTheCommandResetsAndCloses) {
    auto console = DplConsole("standard");
    ASSERT_TRUE(console->SwitchControlCodes(ControlCodeSets()[2]));
    // The switch command must go out before the reset. The length 6 counts the STX byte and the
    // five characters after it.
    EXPECT_EQ(Written(), std::string("\x02KcCC2", 6) + "\x1B\x1C& V1 do \"reset_printer\"\r\n");
    // Compares addresses: the current set is a pointer into the table of sets, not a copy of the
    // entry.
    EXPECT_EQ(console->CurrentSet(), &ControlCodeSets()[2]);
    const auto info = prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back().text, "Set.\nRestarts.");
    EXPECT_FALSE(Open());

    // A command that could not be written changes nothing.
    sdks.tspl.writeResults.push_back(-20);
    EXPECT_FALSE(console->SwitchControlCodes(ControlCodeSets()[0]));
    // The console takes over a new set after the command was written, so a failed write leaves it
    // on the one the printer still uses.
    EXPECT_EQ(console->CurrentSet(), &ControlCodeSets()[2]);
    EXPECT_FALSE(Open());
}

TEST_F(Console, TheMainWindowCreatesTheObjectAgainAfterTheConsole) {
    // Pairs the name passed in with the name the SDK's creator must be called with. They can
    // differ, and two names from the same family can lead to different objects.
    const std::pair<const char*, const char*> rows[] = {{"Lirn412", "Lirnet"},
                                                        {"Lirn612", "Lirnox"},
                                                        {"PeskM3", "Pesk"},
                                                        {"Ossa80", "Osselo"},
                                                        {"Brisk", "Brisk"}};
    for (const auto& [map, created] : rows) {
        // Cleared for each row, so the count of 1 below speaks for that row alone.
        sdks.tspl.calls.clear();
        EXPECT_EQ(RecreatePrinterObjectAfterConsole(ctx, map), SdkOk);
        EXPECT_EQ(sdks.tspl.count(std::string("PrinterCreator:") + created), 1) << map;
    }
}

} // namespace
} // namespace vorn
