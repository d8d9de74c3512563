// The RFID jobs over the scripted SDK and the fake clock: what each job writes and in which order,
// how each answer of the encoder is judged, that every wait is bounded (a silent encoder costs
// exactly the job's bound and no real time), and that the port is released on every path.

#include "tools/rfid_settings.h"
#include "unit/protocol/link_fixture.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

const std::string kDo = "\x1B\x1C& V1 do ";
const std::string kSetval = "\x1B\x1C& V1 setval ";

std::string JobFrame(const std::string& job) {
    return kSetval + "\"rfid_wr\" \"" + job + "\"\r\n";
}

class RfidJobs : public LinkFixture {
protected:
    RfidJobs() {
        texts.set("Lang00010001", "Read length must be whole, even and at most %s!");
        texts.set("Lang00010002", "Read failed!");
        texts.set("Lang00010003", "Read done!");
        texts.set("Lang00010004", "Write failed!");
        texts.set("Lang00010005", "Write succeeded!");
        texts.set("Lang00010006", "Write sent, wait for the printer!");
        texts.set("Lang00010007", "Typed length: %s");
        texts.set("Lang00010008", "Command not sent!");
        texts.set("Lang00010009", "Command sent!");
        texts.set("Lang00010010", "Command sent, wait for the printer!");
        texts.set("Lang00010011", "Power range %s~%s");
        texts.set("Lang00010012", "RSSI range %s~%s");
    }

    std::string Written() const { return std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()); }
    void Nothing() { sdks.tspl.reads.push_back(FakeRead{}); }
    void Reply(std::string_view bytes) { sdks.tspl.queueRead(bytes); }
    /// The port was opened once and released: closed, and the printer object destroyed.
    void ExpectReleased() {
        EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
        EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 1);
    }
    std::string Key(const RfidOutcome& out) const { return out.message ? out.message->key : "<none>"; }

    RfidModelRules plain;
};

TEST(RfidFields, JobTextsAndTheWriteFieldFilter) {
    EXPECT_EQ(RfidJobText(RfidJob::Read, 12, ""), "r,h,2,1,12");
    EXPECT_EQ(RfidJobText(RfidJob::Write, 0, "ABCD"), "w,h,2,1,ABCD");
    EXPECT_EQ(RfidJobText(RfidJob::WriteAndRead, 6, "ABcd"), "s,h,2,1,6,ABcd");

    const struct {
        std::string typed, field;
    } cases[] = {
        {"ab1", "AB1"},
        {"a-b c\"d\r\n", "ABCD"},
        {"\xC3\xA9t\xC3\xA9", "T"}, // letters outside ASCII cannot go to the encoder
        {std::string(30, '7'), std::string(24, '7')},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FilterRfidWriteData(c.typed), c.field) << c.typed;
        EXPECT_TRUE(IsRfidWriteData(c.field));
    }
    EXPECT_TRUE(IsRfidWriteData(kRfidDebugWriteData));
    EXPECT_FALSE(IsRfidWriteData("AB\"CD"));
    EXPECT_FALSE(IsRfidWriteData("AB\r\n"));
    EXPECT_FALSE(IsRfidWriteData(std::string(25, 'A')));
}

TEST(RfidFields, TypedLengthHintShowsHalfTheEvenLengthOnly) {
    MapTextSource texts;
    texts.set("Lang00010007", "当前输入内容长度为%s");
    EXPECT_EQ(RfidTypedLengthHint(texts, "AB1"), "");
    EXPECT_EQ(RfidTypedLengthHint(texts, "AB12"), "当前输入内容长度为2");
    EXPECT_EQ(RfidTypedLengthHint(texts, std::string(24, 'A')), "当前输入内容长度为12");
}

TEST(RfidFields, ReadLengthAndLevelRanges) {
    const struct {
        std::string text;
        std::optional<int> length;
    } lengths[] = {{"12", 12}, {" 1 ", 1},  {"13", {}}, {"0", {}},
                   {"-1", {}}, {"1.5", {}}, {"", {}},   {"x", {}}};
    for (const auto& c : lengths)
        EXPECT_EQ(ParseRfidReadLength(c.text), c.length) << c.text;

    EXPECT_EQ(ParseRfidLevel("150", kRfidMaxPower), 150);
    EXPECT_EQ(ParseRfidLevel("151", kRfidMaxPower), std::nullopt);
    EXPECT_EQ(ParseRfidLevel("255", kRfidMaxRssi), 255);
    EXPECT_EQ(ParseRfidLevel("256", kRfidMaxRssi), std::nullopt);
    EXPECT_EQ(ParseRfidLevel("0", kRfidMaxRssi), 0);
    EXPECT_EQ(ParseRfidLevel("+5", kRfidMaxRssi), std::nullopt);
}

TEST(RfidFields, VersionHintAndLogNumbering) {
    EXPECT_EQ(RfidVersionHintKey(true), "Lang_All_00010024_11");
    EXPECT_EQ(RfidVersionHintKey(false), "Lang_All_00010023_11");

    RfidLog log;
    EXPECT_EQ(log.Add("first"), "001:first");
    for (int i = 2; i <= 1000; ++i)
        log.Add("line");
    EXPECT_EQ(log.Lines().back(), "1000:line");
    EXPECT_FALSE(log.Cleared());
    // Past 1000 lines the memo starts over.
    EXPECT_EQ(log.Add("again"), "001:again");
    EXPECT_TRUE(log.Cleared());
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(RfidJobs, ReadSendsThePreludeAndTheJobAndShowsTheTagData) {
    Nothing(); // first drain
    Nothing(); // first poll
    Reply("E28011700000020A1B2C3D4E");
    const RfidOutcome out = RunRfidRead(ctx, plain, "12");
    EXPECT_EQ(Written(), kDo + "\"rfid_print\"\r\nCLS\r\n" + JobFrame("r,h,2,1,12"));
    ASSERT_TRUE(out.message);
    EXPECT_EQ(*out.message, (ToolMessage{"Lang00010003", "Read done!", false}));
    EXPECT_EQ(out.readResult, "E28011700000020A1B2C3D4E");
    // 1 s before the first poll, one poll interval before the second.
    EXPECT_EQ(clock.sleptMs(), 1000u + 50u);
    ExpectReleased();
    EXPECT_TRUE(prompter.records().empty()); // the job returns its message; it shows none
}

TEST_F(RfidJobs, ReadAnswersThatAreRefusalsOrSilence) {
    const struct {
        std::string reply; // "" = the encoder never answers
        std::string key;
    } cases[] = {
        {std::string("NG\0", 3), "Lang00010002"},
        {std::string("ng\0", 3), "Lang00010002"},
        {"error", "Lang00010002"},
        {"ERROR", "Lang00010002"},
        {"", "Lang00010002"},
        {"NG", "Lang00010003"}, // without its zero byte it is data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sdks.tspl.reads.clear();
        EnsureTsplObject();
        const auto slept = clock.sleptMs();
        Nothing();
        if (!c.reply.empty())
            Reply(c.reply);
        const RfidOutcome out = RunRfidRead(ctx, plain, "4");
        EXPECT_EQ(Key(out), c.key);
        if (c.reply.empty()) {
            // A silent encoder costs the job's bound: 1 s, then 5 s of polls.
            EXPECT_EQ(clock.sleptMs() - slept, 6000u);
            EXPECT_FALSE(out.readResult);
        }
    }
}

TEST_F(RfidJobs, AReadLengthOutOfRangeIsRefusedBeforeTheJobAndAPlainWriteIgnoresIt) {
    for (const char* length : {"13", "0", "", "x"}) {
        const RfidOutcome read = RunRfidRead(ctx, plain, length);
        ASSERT_TRUE(read.message) << length;
        EXPECT_EQ(*read.message,
                  (ToolMessage{"Lang00010001", "Read length must be whole, even and at most 12!", true}));
        EXPECT_FALSE(read.portOpened);
        EXPECT_EQ(Key(RunRfidWriteAndRead(ctx, plain, "ABCD", length)), "Lang00010001");
    }
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
    EXPECT_TRUE(sdks.tspl.written.empty());
}

TEST_F(RfidJobs, ThePreludeAndTheLabelLinesFollowTheModelGroups) {
    RfidModelRules noPrelude;
    noPrelude.noPrelude = true;
    RfidModelRules printPrelude;
    printPrelude.printPrelude = true;
    RfidModelRules cpcl;
    cpcl.cpclLabel = true;
    cpcl.printAfter = true;
    const struct {
        RfidModelRules rules;
        std::string written;
    } cases[] = {
        {noPrelude, kDo + "\"rfid_print\"\r\n" + JobFrame("r,h,2,1,2")},
        {printPrelude, kDo + "\"rfid_print\"\r\nPRINT\r\n" + JobFrame("r,h,2,1,2")},
        {cpcl, kDo + "\"rfid_print\"\r\nCLS\r\n" + JobFrame("r,h,2,1,2") + "! 0 200 200 240 1\r\nPRINT\r\n"},
    };
    for (const auto& c : cases) {
        sdks.tspl.written.clear();
        EnsureTsplObject();
        Nothing();
        Reply("ABCD");
        EXPECT_EQ(Key(RunRfidRead(ctx, c.rules, "2")), "Lang00010003");
        EXPECT_EQ(Written(), c.written);
    }
    EXPECT_EQ(RfidRulesFor("Lirn-412 Pro").noPrelude, true);
    EXPECT_EQ(RfidRulesFor("Lirn-412").printPrelude, true);
    EXPECT_EQ(RfidRulesFor("Wixo-600").cpclLabel && RfidRulesFor("Wixo-600").printAfter, true);
    EXPECT_EQ(RfidRulesFor("Lirn-612").splitWriteRead && RfidRulesFor("Lirn-612").hasVersion, true);
    EXPECT_FALSE(RfidRulesFor("Kemp-310").hasVersion);
}

TEST_F(RfidJobs, WriteJudgesTheSixByteAnswer) {
    const struct {
        std::string reply;
        std::string key;
    } cases[] = {
        {std::string("ok\0ok\0", 6), "Lang00010005"},
        {std::string("NG\0NG\0", 6), "Lang00010004"},
        {"ok", "Lang00010005"},
        {std::string("NG\0", 3), "Lang00010004"},
        {std::string("xx\0xx\0", 6), "Lang00010006"},
        {"o", "Lang00010006"},
        {"", "Lang00010006"}, // nothing yet: the job was sent, the printer is still at it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        EnsureTsplObject();
        Nothing();
        if (!c.reply.empty())
            Reply(c.reply);
        const RfidOutcome out = RunRfidWrite(ctx, plain, "ABCD0123");
        EXPECT_EQ(Key(out), c.key);
        EXPECT_EQ(Written(), kDo + "\"rfid_print\"\r\nCLS\r\n" + JobFrame("w,h,2,1,ABCD0123"));
        // The answer is read once, asking for its six bytes; the read result stays as it was.
        EXPECT_EQ(sdks.tspl.count("ReadDataEOF:6"), 1);
        EXPECT_FALSE(out.readResult);
        ExpectReleased();
    }
}

TEST_F(RfidJobs, WriteAndReadComparesTheReadBackWithoutRegardToCase) {
    const struct {
        std::string reply;
        std::string key;
        std::optional<std::string> readResult;
    } cases[] = {
        {"abcd0123", "Lang00010005", "abcd0123"},
        {"ABCD0124", "Lang00010006", "ABCD0124"},
        {"error", "Lang00010004", ""},
        {std::string("NG\0", 3), "Lang00010004", ""},
        {"", "Lang00010006", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sdks.tspl.written.clear();
        EnsureTsplObject();
        const auto slept = clock.sleptMs();
        Nothing();
        if (!c.reply.empty())
            Reply(c.reply);
        const RfidOutcome out = RunRfidWriteAndRead(ctx, plain, "ABCD0123", "4");
        EXPECT_EQ(Key(out), c.key);
        EXPECT_EQ(out.readResult, c.readResult);
        EXPECT_EQ(Written(), kDo + "\"rfid_print\"\r\nCLS\r\n" + JobFrame("s,h,2,1,4,ABCD0123"));
        if (c.reply.empty()) {
            EXPECT_EQ(clock.sleptMs() - slept, 3000u + 6000u);
        }
    }
}

TEST_F(RfidJobs, SplitWriteAndReadSendsTwoJobsAndTheLabelAfterTheWait) {
    RfidModelRules rules;
    rules.splitWriteRead = true;
    rules.cpclLabel = true;
    Nothing();
    Reply("ABCD");
    EXPECT_EQ(Key(RunRfidWriteAndRead(ctx, rules, "ABCD", "2")), "Lang00010005");
    EXPECT_EQ(Written(), kDo + "\"rfid_print\"\r\nCLS\r\n" + JobFrame("w,h,2,1,ABCD") +
                             JobFrame("r,h,2,1,2") + "! 0 200 200 240 1\r\n");
}

TEST_F(RfidJobs, AFailedWriteEndsTheJobWithItsTextAndStillReleasesThePort) {
    const struct {
        int failingWrite; // 0: do "rfid_print", 1: CLS, 2: the job
        std::string key;
        std::function<RfidOutcome()> run;
    } cases[] = {
        {0, "Lang00010002", [&] { return RunRfidRead(ctx, plain, "12"); }},
        {1, "Lang00010004", [&] { return RunRfidWrite(ctx, plain, "AB"); }},
        {2, "Lang00010004", [&] { return RunRfidWriteAndRead(ctx, plain, "AB", "1"); }},
    };
    for (const auto& c : cases) {
        sdks.tspl.calls.clear();
        EnsureTsplObject();
        sdks.tspl.writeResults.assign(static_cast<std::size_t>(c.failingWrite), SdkOk);
        sdks.tspl.writeResults.push_back(SdkWriteFailed);
        const auto slept = clock.sleptMs();
        EXPECT_EQ(Key(c.run()), c.key);
        EXPECT_EQ(sdks.tspl.count("WriteData"), c.failingWrite + 1);
        EXPECT_EQ(clock.sleptMs(), slept); // no wait for an answer to a job that was not sent
        ExpectReleased();
    }
}

TEST_F(RfidJobs, APortThatDoesNotOpenIsReportedByTheLinkAndNothingIsSent) {
    sdks.tspl.openResults = {-11};
    const RfidOutcome out = RunRfidWrite(ctx, plain, "AB");
    EXPECT_FALSE(out.portOpened);
    EXPECT_FALSE(out.message);
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.records()[0].text.rfind("Open port failed:-11", 0), 0u);
    EXPECT_TRUE(sdks.tspl.written.empty());
}

/// A clock that asks the job to stop once `afterMs` of sleeping passed, as a closing window does.
class CancellingClock : public Clock {
public:
    CancellingClock(std::atomic<bool>& cancel, std::uint64_t afterMs) : cancel_(cancel), afterMs_(afterMs) {}
    void sleepMs(int ms) override {
        now_ += static_cast<std::uint64_t>(ms);
        slept_ += static_cast<std::uint64_t>(ms);
        if (slept_ >= afterMs_)
            cancel_ = true;
    }
    std::uint64_t tickMs() const override { return now_; }
    std::uint64_t slept() const { return slept_; }

private:
    std::atomic<bool>& cancel_;
    std::uint64_t afterMs_;
    std::uint64_t now_ = 1000;
    std::uint64_t slept_ = 0;
};

TEST(RfidCancel, ACancelledJobStopsWaitingAndReleasesThePort) {
    for (std::uint64_t after : {200u, 2000u}) { // in the first wait, and among the polls
        std::atomic<bool> cancel{false};
        CancellingClock clock(cancel, after);
        FakeSdks sdks;
        RecordingPrompter prompter;
        MapTextSource texts = ProtocolTexts();
        PrinterLink link(sdks.set(), clock, prompter, texts);
        ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
        ProtocolContext ctx{link, prompter, texts, 1252};

        const RfidOutcome out = RunRfidRead(ctx, RfidModelRules{}, "12", &cancel);
        EXPECT_TRUE(out.cancelled);
        EXPECT_FALSE(out.message);
        EXPECT_LE(clock.slept(), after + kRfidPollIntervalMs);
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
        EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 1);
    }
}

TEST_F(RfidJobs, ParametersAreReadToTheirEndAndTheVersionOnlyForItsGroup) {
    RfidModelRules withVersion;
    withVersion.hasVersion = true;
    Nothing();
    Reply("100");
    Reply("120");
    Reply("V1.0.3");
    RfidParams params = ReadRfidParams(ctx, withVersion);
    EXPECT_EQ(params.power, "100");
    EXPECT_EQ(params.rssi, "120");
    EXPECT_EQ(params.version, "V1.0.3");
    EXPECT_EQ(clock.sleptMs(), 3u * 200u);
    EXPECT_NE(Written().find("getval \"rfid_version\""), std::string::npos);
    ExpectReleased();

    sdks.tspl.written.clear();
    EnsureTsplObject();
    Nothing();
    Reply("100");
    params = ReadRfidParams(ctx, plain);
    EXPECT_EQ(params.power, "100");
    EXPECT_EQ(params.rssi, ""); // no answer: the field is emptied
    EXPECT_FALSE(params.version);
    EXPECT_EQ(Written().find("rfid_version"), std::string::npos);
}

TEST_F(RfidJobs, LevelsAreCheckedThenSetAsTypedAndTheirAnswerJudged) {
    RfidOutcome refused = WriteRfidLevel(ctx, RfidLevel::Power, "151");
    ASSERT_TRUE(refused.message);
    EXPECT_EQ(*refused.message, (ToolMessage{"Lang00010011", "Power range 0~150", false}));
    EXPECT_EQ(WriteRfidLevel(ctx, RfidLevel::Rssi, "256").message->text, "RSSI range 0~255");
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);

    const struct {
        RfidLevel level;
        std::string value, reply, key, frame;
    } cases[] = {
        {RfidLevel::Power, " 150 ", "ok", "Lang00010005", "\"rfid_power_level\" \"150\""},
        {RfidLevel::Rssi, "255", "OK", "Lang00010005", "\"rfid_rssi_level\" \"255\""},
        {RfidLevel::Rssi, "7", "NG", "Lang00010009", "\"rfid_rssi_level\" \"7\""},
        {RfidLevel::Power, "7", "", "Lang00010009", "\"rfid_power_level\" \"7\""},
    };
    for (const auto& c : cases) {
        sdks.tspl.written.clear();
        EnsureTsplObject();
        Nothing();
        if (!c.reply.empty())
            Reply(c.reply);
        EXPECT_EQ(Key(WriteRfidLevel(ctx, c.level, c.value)), c.key) << c.value;
        EXPECT_EQ(Written(), kSetval + c.frame + "\r\n");
    }
    sdks.tspl.writeResults = {SdkWriteFailed};
    EnsureTsplObject();
    const RfidOutcome failed = WriteRfidLevel(ctx, RfidLevel::Power, "10");
    EXPECT_EQ(*failed.message, (ToolMessage{"Lang00010008", "Command not sent!", true}));
}

TEST_F(RfidJobs, CalibrateSendsItsCommand) {
    EXPECT_EQ(Key(RunRfidCalibrate(ctx)), "Lang00010010");
    EXPECT_EQ(Written(), kDo + "\"rfid_calibrate\"\r\n");
    ExpectReleased();
    EnsureTsplObject();
    sdks.tspl.writeResults = {SdkWriteFailed};
    EXPECT_EQ(Key(RunRfidCalibrate(ctx)), "Lang00010008");
}

} // namespace
} // namespace vorn
