/*
 * Tests PrinterLink, which passes port and data calls to one of three printer SDKs, against fakes
 * that record calls and replay scripted results. The usual path is to create a printer object,
 * open a port, then write or read, and to check the return value, the stored last result and the
 * recorded calls. Time comes from a fake clock, so waits can be measured exactly. The later tests
 * cover late replies, where a write may first wait for an old answer so that it is not taken for
 * the new one.
 */
#include "device/fake_sdk.h"
#include "device/printer_link.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace vorn {
namespace {

// PrinterLink is built from the other members, so link must stay declared last: members are
// constructed in declaration order and destroyed in reverse.
class PrinterLinkTest : public ::testing::Test {
protected:
    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts{{{"_MSG_Title_Error", "Error"},
                         {"_Err_OpenPort", "Open port failed"},
                         {"_ErrCodeHint_m12", "Permission denied: install the udev rule."}}};
    PrinterLink link{sdks.set(), clock, prompter, texts};
};

// Through TSPL, a second OpenPort on an open serial port returns 0 without an SDK call. The other
// ports reach three PortOpen calls: the first, the one answered with 5, and the one after the
// close.
TEST_F(PrinterLinkTest, SecondOpenOfSerialPortThroughTsplSkipsTheSdk) {
    struct Case {
        const char* port;
        int portOpenCalls;
        bool comOpenAfter;
    };
    const Case cases[] = {
        {"COM3,BAUDRATE_115200", 1, true},
        {"/dev/ttyUSB0,BAUDRATE_9600", 1, true},
        // Not serial: the second open reaches the SDK, which answers 5, so close and open again.
        {"NET,192.168.0.33", 3, false},
        {"USB", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        FakeSdks local;
        local.tspl.stillOpenWhenOpen = true;
        PrinterLink l(local.set(), clock, prompter, texts);
        ASSERT_EQ(l.CreatePrinterObject("Brisk"), 0);
        EXPECT_EQ(l.OpenPort(c.port), 0);
        EXPECT_EQ(l.OpenPort(c.port), 0);
        EXPECT_EQ(local.tspl.count("PortOpen"), c.portOpenCalls);
        EXPECT_EQ(l.ComPortOpen(), c.comOpenAfter);
        l.SetCurrentPortString(c.port);
        l.ClosePort();
        EXPECT_FALSE(l.ComPortOpen());
    }
}

// One retry is the limit. With results 5 and 5 the caller gets the second 5 rather than another
// round, and with 5 and -12 it gets the error of the second open.
TEST_F(PrinterLinkTest, StillOpenLeadsToExactlyOneCloseAndOneMoreOpen) {
    struct Case {
        std::vector<int> openResults;
        int expected;
    };
    const Case cases[] = {{{5, 0}, 0}, {{5, 5}, 5}, {{5, -12}, -12}};
    for (const auto& c : cases) {
        FakeSdks local;
        local.tspl.openResults.assign(c.openResults.begin(), c.openResults.end());
        PrinterLink l(local.set(), clock, prompter, texts);
        l.CreatePrinterObject("Brisk");
        local.tspl.calls.clear();
        EXPECT_EQ(l.OpenPort("NET,10.0.0.1"), c.expected);
        EXPECT_EQ(local.tspl.calls,
                  (std::vector<std::string>{"PortOpen:NET,10.0.0.1", "PortClose", "PortOpen:NET,10.0.0.1"}));
        EXPECT_EQ(l.LastResult(), c.expected);
    }
}

// Unlike TSPL, ESC hands the 5 straight back with no close and no second try, and the serial-open
// flag stays down although the port text is serial.
TEST_F(PrinterLinkTest, StillOpenIsFinalOnTheOtherSdks) {
    link.SetCurrentProtocol(ProtocolEsc);
    link.CreatePrinterObject("Brisk");
    sdks.esc.openResults = {5};
    EXPECT_EQ(link.OpenPort("COM1,BAUDRATE_9600"), 5);
    EXPECT_EQ(sdks.esc.count("PortOpen"), 1);
    EXPECT_EQ(sdks.esc.count("PortClose"), 0);
    EXPECT_FALSE(link.ComPortOpen());
}

TEST_F(PrinterLinkTest, MissingPrinterObjectGivesMinusSixWithoutSdkCall) {
    std::uint8_t buf[16];
    std::uint32_t count = 99;
    std::array<std::uint8_t, 32> sn{};
    const std::pair<const char*, std::function<int()>> ops[] = {
        {"OpenPort", [&] { return link.OpenPort("USB"); }},
        {"ClosePort", [&] { return link.ClosePort(); }},
        {"ClosePort(port)", [&] { return link.ClosePort("COM1,BAUDRATE_9600"); }},
        {"WritePort", [&] { return link.WritePort(buf, sizeof buf); }},
        {"ReadPort", [&] { return link.ReadPort(buf, sizeof buf, count); }},
        {"ReadPortToEnd", [&] { return link.ReadPortToEnd(buf, 0, sizeof buf, 0, 0, count); }},
        {"ReadPortRetry", [&] { return link.ReadPortRetry(buf, sizeof buf, count, 2, 100); }},
        {"ReadSerialNumber", [&] { return link.ReadSerialNumber(sn); }},
        {"DestroyPrinterObject", [&] { return link.DestroyPrinterObject(); }},
    };
    for (const auto& [name, op] : ops) {
        SCOPED_TRACE(name);
        // Without this reset, the code left by the operation before would let the LastResult check
        // pass by itself.
        link.SetLastResult(0);
        EXPECT_EQ(op(), SdkNoPrinterObject);
        EXPECT_EQ(link.LastResult(), SdkNoPrinterObject);
    }
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(sdks.tspl.calls.empty());
    EXPECT_TRUE(sdks.cpcl.calls.empty());
    EXPECT_TRUE(sdks.esc.calls.empty());
}

TEST_F(PrinterLinkTest, CurrentProtocolPicksTheSdk) {
    struct Case {
        int protocol;
        // A pointer to member, because the loop makes a fresh FakeSdks for each case and the fake
        // has to be picked out of that one.
        FakePrinterSdk FakeSdks::*sdk;
    };
    // 0 goes to ESC and 3 to CPCL; the other numbers tried, -1 among them, fall to TSPL.
    const Case cases[] = {{0, &FakeSdks::esc},  {1, &FakeSdks::tspl}, {2, &FakeSdks::tspl},
                          {3, &FakeSdks::cpcl}, {4, &FakeSdks::tspl}, {5, &FakeSdks::tspl},
                          {-1, &FakeSdks::tspl}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        FakeSdks local;
        PrinterLink l(local.set(), clock, prompter, texts);
        l.SetCurrentProtocol(c.protocol);
        ASSERT_EQ(l.CreatePrinterObject("M"), 0);
        ASSERT_EQ(l.OpenPort("USB"), 0);
        const std::uint8_t data[] = {1, 2, 3};
        ASSERT_EQ(l.WritePort(data, 3), 0);
        FakePrinterSdk& used = local.*c.sdk;
        EXPECT_EQ(used.calls, (std::vector<std::string>{"PrinterCreator:M", "PortOpen:USB", "WriteData:3"}));
        EXPECT_EQ(local.tspl.calls.size() + local.cpcl.calls.size() + local.esc.calls.size(), 3u);
    }
}

// Reading stops when the buffer is full or the attempts run out, and an empty read uses up an
// attempt. For 200 then 100, the second read has room for 56 bytes, so the total is 256 after 2 of
// 5 attempts. The trickle row makes three reads of 10 and two empty ones.
TEST_F(PrinterLinkTest, ReadPortRetryNeverWritesPastItsBuffer) {
    struct Case {
        const char* name;
        std::vector<std::size_t> chunks;
        int attempts;
        std::uint32_t expectedTotal;
        int expectedReads;
    };
    const Case cases[] = {
        {"200 then silence", {200}, 2, 200, 2},
        {"200 then 100 more than fits", {200, 100}, 5, 256, 2},
        {"exactly full at once", {256}, 5, 256, 1},
        {"trickle", {10, 10, 10}, 5, 30, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSdks local;
        FakeClock localClock;
        PrinterLink l(local.set(), localClock, prompter, texts);
        l.CreatePrinterObject("M");
        // Runs on across the chunks and wraps after 255, so byte i of the buffer must equal the
        // low eight bits of i. A gap or overlap between two reads would break that.
        std::uint8_t value = 0;
        for (std::size_t n : c.chunks) {
            FakeRead r;
            for (std::size_t i = 0; i < n; ++i)
                r.bytes.push_back(value++);
            local.tspl.reads.push_back(r);
        }
        std::vector<std::uint8_t> buffer(256 + 32, 0xEE);
        std::uint32_t count = 0;
        EXPECT_EQ(l.ReadPortRetry(buffer.data(), 256, count, c.attempts, 100), 0);
        EXPECT_EQ(count, c.expectedTotal);
        EXPECT_EQ(local.tspl.count("ReadData"), c.expectedReads);
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i)) << i;
        for (std::size_t i = 256; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "written past the buffer at " << i;
        // The pause falls between reads, not after the last: 5 reads sleep 400 ms and a single
        // read none.
        EXPECT_EQ(localClock.sleptMs(), static_cast<std::uint64_t>(100 * (c.expectedReads - 1)));
    }
}

TEST_F(PrinterLinkTest, ReadPortRetryTrustsNoCountBeyondItsBuffer) {
    // An SDK that claims more bytes than it was given room for.
    class LyingSdk : public FakePrinterSdk {
    public:
        int ReadData(SdkHandle h, std::uint8_t* b, std::uint32_t cap, std::uint32_t* count) override {
            // Does the normal read first, so just the count is wrong: with room for 64 it reports
            // 1064.
            FakePrinterSdk::ReadData(h, b, cap, count);
            *count = cap + 1000;
            return 0;
        }
    };
    LyingSdk tspl;
    FakePrinterSdk cpcl, esc;
    PrinterLink l(SdkSet{tspl, cpcl, esc}, clock, prompter, texts);
    l.CreatePrinterObject("M");
    std::vector<std::uint8_t> buffer(64 + 16, 0xEE);
    std::uint32_t count = 0;
    l.ReadPortRetry(buffer.data(), 64, count, 3, 100);
    // The count is cut to the room given, so a caller that loops up to count stays inside its
    // buffer.
    EXPECT_EQ(count, 64u);
    l.ReadPort(buffer.data(), 64, count);
    EXPECT_EQ(count, 64u);
    for (std::size_t i = 64; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], 0xEE);
}

// A failure in a later attempt does not discard bytes already read. The caller gets the error and
// a count of 3 together, so count matters even when the result is not 0.
TEST_F(PrinterLinkTest, ReadPortRetryReturnsTheLastReadResult) {
    link.CreatePrinterObject("M");
    sdks.tspl.reads.push_back(FakeRead{{1, 2, 3}, 0});
    sdks.tspl.reads.push_back(FakeRead{{}, SdkDisconnected});
    std::uint8_t buf[8];
    std::uint32_t count = 0;
    EXPECT_EQ(link.ReadPortRetry(buf, 8, count, 2, 150), SdkDisconnected);
    EXPECT_EQ(count, 3u);
}

TEST_F(PrinterLinkTest, OpenFailureIsReportedWithCodeAndMeaning) {
    link.CreatePrinterObject("Brisk");
    link.SetCurrentPortString("USB");
    sdks.tspl.openResults = {SdkPermissionDenied};
    EXPECT_FALSE(link.OpenPortOrReport());
    auto errors = prompter.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, "Error");
    // "text:code", and what the code means on the line below, from the language file.
    EXPECT_EQ(errors[0].text,
              "Open port failed:-12\n" + texts.textOf(ResultCodeHintKey(SdkPermissionDenied)));
}

// Here a non-zero result is not a failure. CPCL does not close and reopen the port, so the
// still-open code itself reaches this wrapper, which must return true and prompt nothing.
TEST_F(PrinterLinkTest, OpenPortOrReportAcceptsStillOpen) {
    link.SetCurrentProtocol(ProtocolCpcl);
    link.CreatePrinterObject("M");
    sdks.cpcl.openResults = {SdkStillOpen};
    EXPECT_TRUE(link.OpenPortOrReport());
    EXPECT_TRUE(prompter.records().empty());
}

// Holding is a flag, not a count: two holds open the port once, and a single UnholdPort closes it.
// Another UnholdPort with nothing held does not reach PortClose.
TEST_F(PrinterLinkTest, HoldPortOpensOnceAndUnholdCloses) {
    link.CreatePrinterObject("M");
    link.SetCurrentPortString("NET,10.0.0.9");
    EXPECT_TRUE(link.HoldPort());
    EXPECT_TRUE(link.HoldPort());
    EXPECT_TRUE(link.PortHeld());
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
    link.UnholdPort();
    EXPECT_FALSE(link.PortHeld());
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
    link.UnholdPort();
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
}

// PortHeld tells that a hold was asked for, not that the port is open; the return value of
// HoldPort is what shows the failure.
TEST_F(PrinterLinkTest, HoldPortFailureReportsAndStillMarksHeld) {
    link.CreatePrinterObject("M");
    sdks.tspl.openResults = {SdkRefused};
    EXPECT_FALSE(link.HoldPort());
    EXPECT_TRUE(link.PortHeld());
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_TRUE(prompter.records()[0].text.starts_with("Open port failed:-14"));
}

// ReleasePort destroys the object but remembers its model, so the next open creates it again under
// the same name. DestroyPrinterObject forgets the model, and an open after it gives
// SdkNoPrinterObject.
TEST_F(PrinterLinkTest, ReleasePortDestroysAndNextOpenCreatesAgain) {
    link.CreatePrinterObject("Brisk");
    link.SetCurrentPortString("USB");
    ASSERT_TRUE(link.OpenPortOrReport());
    link.ReleasePort();
    EXPECT_EQ(link.HandleOf(SdkKind::Tspl), nullptr);
    EXPECT_EQ(sdks.tspl.liveObjects(), 0);
    link.ReleasePort(); // a second release keeps the model
    sdks.tspl.calls.clear();
    EXPECT_TRUE(link.OpenPortOrReport());
    EXPECT_EQ(sdks.tspl.calls, (std::vector<std::string>{"PrinterCreator:Brisk", "PortOpen:USB"}));
    EXPECT_EQ(sdks.tspl.liveObjects(), 1);

    // An object destroyed on purpose is not brought back.
    link.DestroyPrinterObject();
    EXPECT_EQ(link.OpenPort("USB"), SdkNoPrinterObject);
}

// The live count stays at 1 because the object for A is destroyed when B is created. When creating
// C fails, no handle is left, not even the one for B.
TEST_F(PrinterLinkTest, CreatingAgainReleasesTheOldObject) {
    link.CreatePrinterObject("A");
    link.CreatePrinterObject("B");
    EXPECT_EQ(sdks.tspl.liveObjects(), 1);
    sdks.tspl.createResults = {SdkBadArgument};
    EXPECT_EQ(link.CreatePrinterObject("C"), SdkBadArgument);
    EXPECT_EQ(link.HandleOf(SdkKind::Tspl), nullptr);
}

TEST_F(PrinterLinkTest, SerialNumberAndUsbIdentity) {
    link.CreatePrinterObject("M");
    sdks.tspl.serialNumber = "AB12 trailing";
    EXPECT_EQ(link.ReadSerialNumberText(), "AB12");
    // The length of 18 is given because the text holds a zero byte, at which a plain C string
    // would end after 9 characters. The result leaves that byte out and has 17.
    sdks.tspl.vidPid = std::string("VID_0FE6&\0PID_811E", 18);
    EXPECT_EQ(link.ReadUsbIdentity(), "VID_0FE6&PID_811E");
    sdks.tspl.vidPidResult = SdkNotFound;
    EXPECT_EQ(link.ReadUsbIdentity(), "");
    EXPECT_EQ(link.LastResult(), SdkNotFound);
}

/// Two questions in a row on one open port, as a tool asks them: write, wait 100 ms, read. The
/// first answer is scripted per case; the second always comes in time.
class LateReplyTest : public PrinterLinkTest {
protected:
    LateReplyTest() {
        // The fake shares the test's clock, so answers queued for a later time arrive as sleeps
        // move it on.
        sdks.tspl.clock = &clock;
        link.CreatePrinterObject("M");
        link.OpenPort("USB");
    }

    // Returns the bytes that one read delivered, empty if none came. With knownLength the read is
    // told to expect 4 bytes, so a shorter answer counts as unfinished.
    std::string Ask(std::string_view question, bool knownLength) {
        link.WritePort(std::span(reinterpret_cast<const std::uint8_t*>(question.data()), question.size()));
        clock.sleepMs(100);
        std::array<std::uint8_t, 64> buffer{};
        std::uint32_t count = 0;
        std::uint32_t extra = 0;
        if (knownLength)
            link.ReadPortKnownLength(buffer.data(), 4, count, extra);
        else
            link.ReadPort(buffer.data(), buffer.size(), count);
        return std::string(buffer.begin(), buffer.begin() + count);
    }
};

// A failed write puts no question on the line, so the empty read after it must not make the next
// WritePort wait; the clock standing still proves that.
TEST_F(LateReplyTest, AQuestionThatWasNeverWrittenLeavesNoReplyToWaitFor) {
    sdks.tspl.writeResults.push_back(SdkWriteFailed);
    EXPECT_EQ(Ask("Q1", false), "");
    const std::uint64_t readEnded = clock.tickMs();
    link.WritePort(std::span(reinterpret_cast<const std::uint8_t*>("Q2"), 2));
    EXPECT_EQ(clock.tickMs(), readEnded);
}

// The link has to remember that a read ended without its full answer; the next WritePort then
// waits for that answer and drops it before sending. An answer due 250 ms after its question is
// 150 ms away when the read ends at 100 ms, and the expected wait is about 200 ms; one due at 150
// ms costs about 100. With no answer the wait gives up after about 600 ms.
TEST_F(LateReplyTest, TheNextQuestionWaitsOnlyForAReplyTheLastReadGaveUpOn) {
    struct Case {
        const char* name;
        /// The first answer's bytes, when they reach the line (ms after its question; 0: in time).
        std::vector<std::pair<std::string, std::uint64_t>> firstAnswer;
        int firstReadResult;
        bool knownLength;
        bool reopen; ///< the port is closed and opened again between the questions
        std::string firstSeen;
        /// Bounds of the wait before the second question, from the end of the first read.
        std::uint64_t minWaitMs, maxWaitMs;
    };
    const Case cases[] = {
        {"answered in time", {{"1000", 0}}, SdkOk, false, false, "1000", 0, 0},
        // Without the wait these arrive while the second question waits for its own answer.
        {"late by 150 ms", {{"20260316", 150}}, SdkOk, false, false, "", 100, 110},
        {"late by 250 ms", {{"20260316", 250}}, SdkOk, false, false, "", 200, 210},
        {"late by 650 ms", {{"20260316", 650}}, SdkOk, false, false, "", 600, 610},
        {"never answered: the wait is bounded", {}, SdkOk, false, false, "", 600, 610},
        {"timed out", {}, SdkTimedOut, false, false, "", 600, 610},
        {"half of a known length, the rest late",
         {{"AB", 0}, {"CD", 250}},
         SdkOk,
         true,
         false,
         "AB",
         200,
         210},
        {"known length in time", {{"WXYZ", 0}}, SdkOk, true, false, "WXYZ", 0, 0},
        {"the line is gone: nothing can follow", {}, SdkDisconnected, false, false, "", 0, 0},
        {"a new connection carries no old reply", {}, SdkOk, false, true, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.reads.clear();
        // Arrival times are counted from here because the clock runs on from case to case.
        const std::uint64_t asked = clock.tickMs();
        for (const auto& [text, lateMs] : c.firstAnswer) {
            if (lateMs == 0)
                sdks.tspl.queueRead(text);
            else
                sdks.tspl.queueArriving(text, asked + lateMs);
        }
        sdks.tspl.emptyReadResult = c.firstReadResult;
        EXPECT_EQ(Ask("Q1", c.knownLength), c.firstSeen);
        // The scripted failure belongs to the first read alone; from here on a quiet line is a
        // normal empty read.
        sdks.tspl.emptyReadResult = SdkOk;
        // Closing must also clear what the link remembers of the unanswered read, or the write
        // below would wait for a reply that cannot come.
        if (c.reopen) {
            link.ClosePort();
            link.OpenPort("USB");
        }
        const std::uint64_t readEnded = clock.tickMs();
        const int writesBefore = sdks.tspl.count("WriteData");
        sdks.tspl.written.clear();
        // The second answer is what the printer sends once the second question is on the line.
        std::string second = c.knownLength ? "9876" : "V1.02.07";
        link.WritePort(std::span(reinterpret_cast<const std::uint8_t*>("Q2"), 2));
        const std::uint64_t waited = clock.tickMs() - readEnded;
        EXPECT_GE(waited, c.minWaitMs);
        EXPECT_LE(waited, c.maxWaitMs);
        EXPECT_EQ(sdks.tspl.count("WriteData"), writesBefore + 1);
        // Queued after the write, because the wait for the old answer inside WritePort could
        // otherwise swallow it.
        sdks.tspl.queueRead(second);
        clock.sleepMs(100);
        std::array<std::uint8_t, 64> buffer{};
        std::uint32_t count = 0;
        std::uint32_t extra = 0;
        if (c.knownLength)
            link.ReadPortKnownLength(buffer.data(), 4, count, extra);
        else
            link.ReadPort(buffer.data(), buffer.size(), count);
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), second);
        EXPECT_TRUE(sdks.tspl.reads.empty()) << "a reply was left on the line";
        // The second question was answered: a third one waits for nothing.
        const std::uint64_t beforeThird = clock.tickMs();
        link.WritePort(std::span(reinterpret_cast<const std::uint8_t*>("Q3"), 2));
        EXPECT_EQ(clock.tickMs(), beforeThird);
    }
}

// ReadSerialNumberText must drop what is already on the line, or an old reply would be returned as
// the serial number. In the second case a read of 2 bytes takes "V1" and leaves ".02.07" behind;
// that read got all it asked for, so it is not one that gave up.
TEST_F(PrinterLinkTest, SerialNumberIsNeverTakenFromInputAlreadyWaiting) {
    struct Case {
        const char* name;
        std::function<void(PrinterLink&, FakePrinterSdk&)> before;
    };
    const Case cases[] = {
        {"a late reply already on the line",
         [](PrinterLink&, FakePrinterSdk& sdk) { sdk.queueStale("20260316"); }},
        {"the rest of a reply read only in part",
         [](PrinterLink& l, FakePrinterSdk& sdk) {
             sdk.queueRead("V1.02.07");
             std::array<std::uint8_t, 2> part{};
             std::uint32_t count = 0;
             l.ReadPort(part.data(), part.size(), count);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSdks local;
        PrinterLink l(local.set(), clock, prompter, texts);
        l.CreatePrinterObject("M");
        l.OpenPort("USB");
        c.before(l, local.tspl);
        EXPECT_EQ(l.ReadSerialNumberText(), "SN0000000001");
        EXPECT_TRUE(local.tspl.reads.empty());
    }
}

// Names and descriptors cover different sets: 2 and 5 have a descriptor, but their name is just
// the number. Unknown numbers such as 9 and -3 appear as digits in both.
TEST(ProtocolNames, NamesAndDescriptors) {
    struct Case {
        int protocol;
        const char* name;
        const char* descriptor;
    };
    const Case cases[] = {{0, "ESC", "Desc:ESC"},   {1, "TSPL", "Desc:TSPL"}, {2, "2", "Desc:STAR"},
                          {3, "CPCL", "Desc:CPCL"}, {4, "ZPL", "Desc:ZPL"},   {5, "5", "Desc:EPL"},
                          {9, "9", "Desc:9"},       {-3, "-3", "Desc:-3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProtocolName(c.protocol), c.name);
        EXPECT_EQ(ProtocolDescriptor(c.protocol), c.descriptor);
    }
}

TEST(ResultCodes, EveryCodeHasItsOwnText) {
    std::set<int> codes;
    std::set<std::string> textsSeen;
    for (int code : AllResultCodes()) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(codes.insert(code).second) << "code listed twice";
        std::string text = ResultCodeText(code);
        EXPECT_NE(text, "unknown error");
        EXPECT_TRUE(textsSeen.insert(text).second) << "two codes share a text";
    }
    // Written as plain numbers, so renumbering one of these constants fails here.
    for (int fixed : {0, 5, -6})
        EXPECT_TRUE(codes.count(fixed));
    EXPECT_EQ(ResultCodeText(12345), "unknown error");
}

} // namespace
} // namespace vorn
