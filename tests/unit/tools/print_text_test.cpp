// Printing with the print-text windows over the scripted SDK: the writes in order, what each failure
// shows and stops, the port closed on every path, and the receipt window's feed settings given back.

#include "tools/print_text.h"
#include "unit/protocol/link_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace vorn {
namespace {

class PrintTextRun : public LinkFixture {
protected:
    // 1252 is the code page the failure cases rely on, since it lacks Chinese characters. sdkModel
    // is the name under which the receipt window creates its SDK object.
    PrintTextRun() {
        texts.set("_Err_ImportNull", "Empty");
        texts.set("_Err_CodePage", "Code page {0} lacks {1}");
        texts.set("_MSG_Title_Message", "Message");
        texts.set("Lang_All_00010011_11", "Could not read {0}.");
        texts.set("Lang_Word_ProtocolType", "the mode");
        rules.ansiCodePage = 1252;
        rules.sdkModel = "Brisk";
    }

    // The writes of the job itself as text. Questions put to the printer beforehand are not among
    // them, so their number can differ from the count of WriteData calls.
    std::vector<std::string> Writes(const PrintTextResult& r) const {
        std::vector<std::string> out;
        for (const auto& w : r.writes)
            out.emplace_back(w.begin(), w.end());
        return out;
    }
    std::vector<PromptRecord> Errors() const { return prompter.recordsOf(PromptRecord::Kind::Error); }
    // The address of the fake tells which kind it is, with ESC for one that is neither TSPL nor
    // CPCL. Both sides have to agree: the fake's port is shut and the link no longer records an
    // open kind.
    bool PortClosed(FakePrinterSdk& sdk) const {
        const SdkKind kind = &sdk == &sdks.tspl   ? SdkKind::Tspl
                             : &sdk == &sdks.cpcl ? SdkKind::Cpcl
                                                  : SdkKind::Esc;
        return !sdk.portOpen(link.HandleOf(kind)) && !link.OpenSdkKind();
    }

    PrintTextRules rules;
    PrintTextInput input;
    FeedSettings feed;
};

TEST_F(PrintTextRun, LabelWindowSendsTheTsplJobAndClosesThePort) {
    input.text = "A\r\nB";
    input.width = "40";
    // No height was set in the input, and the label still comes out 30 mm high.
    const PrintTextResult r = PrintText(ctx, rules, 2, input, feed);
    EXPECT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_EQ(Writes(r),
              (std::vector<std::string>{"CLS\r\n", "SIZE 40 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"A\"\r\n",
                                        "TEXT 10,64,\"0\",0,1,1,\"B\"\r\n", "PRINT 1\r\n"}));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 5);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
    EXPECT_TRUE(PortClosed(sdks.tspl));
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(PrintTextRun, FailuresStopTheJobAndCloseThePort) {
    struct Case {
        const char* name;
        int window;
        std::string text;
        std::function<void(FakePrinterSdk&)> setUp;
        PrintTextOutcome outcome;
        std::size_t writes;
        std::string message;
    };
    // The expected count includes the write that failed: a refused CLS counts 1, and a refused
    // PRINT counts 4 after CLS, SIZE and TEXT. Text that cannot be encoded counts 0, because
    // encoding is checked before the first command goes out; otherwise a half-sent label would be
    // left in the printer.
    const Case cases[] = {
        {"open fails", 2, "A", [](FakePrinterSdk& tspl) { tspl.openResults.push_back(-14); },
         PrintTextOutcome::OpenFailed, 0, "Open port failed:-14"},
        {"blank text", 2, " \r\n ", [](FakePrinterSdk&) {}, PrintTextOutcome::EmptyText, 0, "Empty"},
        {"CLS not written", 2, "A", [](FakePrinterSdk& tspl) { tspl.writeResults.push_back(-20); },
         PrintTextOutcome::WriteFailed, 1, "Write failed:-20"},
        {"PRINT not written", 2, "A",
         [](FakePrinterSdk& tspl) {
             tspl.writeResults = {0, 0, 0, -20};
         },
         PrintTextOutcome::WriteFailed, 4, "Write failed:-20"},
        {"text the ANSI code page lacks", 2, "测试", [](FakePrinterSdk&) {}, PrintTextOutcome::CodePageFailed,
         0, "Code page 1252 lacks 测试"},
        {"receipt window, blank text", 3, "", [](FakePrinterSdk&) {}, PrintTextOutcome::EmptyText, 0,
         "Empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes live through the whole loop, so calls, scripted results and boxes of the
        // previous case are dropped before the next one is set up.
        sdks.tspl.calls.clear();
        sdks.tspl.openResults.clear();
        sdks.tspl.writeResults.clear();
        prompter.clear();
        EnsureTsplObject();
        c.setUp(sdks.tspl);
        input.text = c.text;
        const PrintTextResult r = PrintText(ctx, rules, c.window, input, feed);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.writes.size(), c.writes);
        EXPECT_EQ(sdks.tspl.count("WriteData"), static_cast<int>(c.writes));
        ASSERT_EQ(Errors().size(), 1u);
        EXPECT_EQ(Errors()[0].text.rfind(c.message, 0), 0u) << Errors()[0].text;
        EXPECT_TRUE(PortClosed(sdks.tspl));
    }
}

TEST_F(PrintTextRun, TheTickedCodePageCarriesTheLines) {
    input.text = "测试";
    input.languageTicked = true;
    input.codePage = 936;
    const PrintTextResult r = PrintText(ctx, rules, 2, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    // Index 2 is the TEXT command, after CLS and SIZE. The commands are plain ASCII, and the two
    // characters take two bytes each in code page 936.
    EXPECT_EQ(r.writes[2], (std::vector<std::uint8_t>{'T', 'E', 'X',  'T',  ' ',  '1',  '0', ',',  '1', '0',
                                                      ',', '"', '0',  '"',  ',',  '0',  ',', '1',  ',', '1',
                                                      ',', '"', 0xB2, 0xE2, 0xCA, 0xD4, '"', '\r', '\n'}));
    // A box the model disables is not ticked, whatever the caller says.
    rules.languageDisabled = true;
    // The input still asks for 936, but the text is now encoded in 1252, which has neither
    // character.
    EXPECT_EQ(PrintText(ctx, rules, 2, input, feed).outcome, PrintTextOutcome::CodePageFailed);
}

TEST_F(PrintTextRun, PortableCpclLabelAsksThePaperModeForForm) {
    rules.type1 = rules.getPaperMode = true;
    // The printer's one-byte answer to the paper mode question; 1 leads to the FORM command in the
    // job.
    sdks.tspl.reads.push_back(FakeRead{{0x01}});
    input.text = "X";
    input.width = "48";
    const PrintTextResult r = PrintText(ctx, rules, 1, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_TRUE(r.form);
    EXPECT_EQ(Writes(r), (std::vector<std::string>{"! 0 200 200 240 1\r\n", " PW 384\r\n",
                                                   "TEXT 5 0 10 10 X\r\n", "FORM\r\nPRINT\r\n"}));
    // The getkey of key 0x00CE went first, on the port the job then used.
    const std::vector<std::uint8_t> getkey(sdks.tspl.written.begin(), sdks.tspl.written.begin() + 19);
    EXPECT_EQ(std::vector<std::uint8_t>(getkey.end() - 4, getkey.end()),
              (std::vector<std::uint8_t>{0x01, 0xCE, 0x00, 0x01}));
    // A single open covers both the question and the job.
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
    EXPECT_TRUE(PortClosed(sdks.tspl));
}

TEST_F(PrintTextRun, LabelWindowSendsOneCpclLabelPerLineUnlessExcluded) {
    rules.type1 = true;
    input.text = "A\nB";
    // Two complete CPCL labels, one write each. The exclusion below overrides type1 and brings
    // back CLS, SIZE, two TEXT lines and PRINT.
    EXPECT_EQ(PrintText(ctx, rules, 2, input, feed).writes.size(), 2u);
    rules.type1Excluded = true;
    EXPECT_EQ(PrintText(ctx, rules, 2, input, feed).writes.size(), 5u); // the TSPL label
}

class ReceiptRun : public PrintTextRun {
protected:
    // A CPCL printer that may be asked for its mode and whose reply "0" means CPCL. The protocol
    // is set both in the rules and on the link, since the rules choose the job and the link
    // chooses the SDK object.
    ReceiptRun() {
        rules.protocol = 3;
        rules.cpclModeQuery = rules.cpclQueryA = rules.cpclQueryB = rules.cpclReplyZero = true;
        rules.extraFeeds = true;
        link.SetCurrentProtocol(3);
        input.text = "A\nB";
        feed = FeedSettings{false, 1};
    }
};

TEST_F(ReceiptRun, PlainJobGetsItsExtraFeedsAndTheFeedSettingsComeBack) {
    // Two questions come before the job, and their answers must be queued in that order: the
    // printer's language as text, then the mode as a single byte. Byte 0x02 turns into the reply
    // "2", which ChooseReceiptJobType takes as plain.
    sdks.cpcl.queueRead("cpcl");
    sdks.cpcl.reads.push_back(FakeRead{{0x02}});
    // Copied before the run, so that the test can tell whether feed is the same afterwards.
    const FeedSettings before = feed;
    const PrintTextResult r = PrintText(ctx, rules, 3, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_EQ(r.printerLanguage, "cpcl");
    EXPECT_EQ(r.modeReply, "2");
    EXPECT_EQ(r.jobType, 2);
    // The text goes out in one write and the three extra feeds follow as writes of their own.
    EXPECT_EQ(Writes(r), (std::vector<std::string>{"A\r\nB\r\n", "\r\n", "\r\n", "\r\n"}));
    EXPECT_EQ(feed, before);
    // The receipt window talks through the object of the printer's language, created for its SDK name.
    EXPECT_EQ(sdks.cpcl.count("PrinterCreator:Brisk"), 1);
    EXPECT_TRUE(PortClosed(sdks.cpcl));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
}

TEST_F(ReceiptRun, FeedSettingsComeBackWhenTheJobFails) {
    sdks.cpcl.queueRead("cpcl");
    sdks.cpcl.reads.push_back(FakeRead{{0x02}});
    // The third write is the job. The two questions succeed, so the failure comes after the mode
    // is known, and the missing feeds show that nothing is sent after it.
    sdks.cpcl.writeResults = {0, 0, -20}; // getval, getkey, job
    const FeedSettings before = feed;
    const PrintTextResult r = PrintText(ctx, rules, 3, input, feed);
    EXPECT_EQ(r.outcome, PrintTextOutcome::WriteFailed);
    EXPECT_EQ(r.writes.size(), 1u);
    EXPECT_EQ(feed, before);
    EXPECT_TRUE(PortClosed(sdks.cpcl));
}

TEST_F(ReceiptRun, NoModeByteShowsTheInformationAndPrintsPlain) {
    // The language is answered but no mode byte is queued. The job is still type 2, but without a
    // "2" from the printer it gets no extra feeds, although extraFeeds is on.
    sdks.cpcl.queueRead("cpcl");
    const PrintTextResult r = PrintText(ctx, rules, 3, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_FALSE(r.modeReply);
    EXPECT_EQ(Writes(r), (std::vector<std::string>{"A\r\nB\r\n"}));
    const auto info = prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_EQ(info.size(), 1u);
    // {0} is filled with the text of Lang_Word_ProtocolType. It is an information box, not an
    // error, because printing goes on.
    EXPECT_EQ(info[0].text, "Could not read the mode.");
}

TEST_F(ReceiptRun, EscapeSFirstAndTheChosenCodePage) {
    // Rules and link are both moved to TSPL, which leads to job type 5. No mode byte is scripted,
    // because just CPCL asks for one.
    rules.protocol = 1;
    link.SetCurrentProtocol(1);
    rules.send1B53First = true;
    sdks.tspl.queueRead("tsc");
    input.text = "Ä";
    input.languageTicked = true;
    input.codePage = 850;
    const PrintTextResult r = PrintText(ctx, rules, 3, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_EQ(r.jobType, 5);
    ASSERT_EQ(r.writes.size(), 2u);
    // ESC S travels as a write of its own before the job. The job is the text with a closing LF,
    // and Ä is 0x8E in code page 850 where 1252 would give 0xC4.
    EXPECT_EQ(r.writes[0], (std::vector<std::uint8_t>{0x1B, 0x53}));
    EXPECT_EQ(r.writes[1], (std::vector<std::uint8_t>{0x8E, '\n'}));
}

TEST_F(ReceiptRun, DebugModeOffersTheSdkNameAndTheJobType) {
    rules.debugMode = true;
    // The answers are used in the order the boxes appear: the SDK name before the object is
    // created, then the job type.
    prompter.queueText(std::string("Lirn412")); // an alias: becomes "Lirnet"
    prompter.queueText(std::string("4"));
    sdks.cpcl.queueRead("cpcl");
    // Left alone, byte 0 would select type 6 in this reply group. The typed 4 overrides it, so an
    // EPL job comes out.
    sdks.cpcl.reads.push_back(FakeRead{{0x00}});
    input.text = "A";
    const PrintTextResult r = PrintText(ctx, rules, 3, input, feed);
    ASSERT_EQ(r.outcome, PrintTextOutcome::Printed);
    EXPECT_EQ(sdks.cpcl.count("PrinterCreator:Lirnet"), 1);
    EXPECT_EQ(r.jobType, 4);
    EXPECT_EQ(Writes(r), (std::vector<std::string>{"N\r\nA10,10,0,1,2,2,N,\"A\"\r\nP1\r\n"}));
}

} // namespace
} // namespace vorn
