/*
 * Exercises the text frame senders and the getval queries over the fake link. Senders return true
 * for failure, so a false result is the good one. One table of senders runs through three tests,
 * for a good write, a failed write and a failed open, and its flags say what each sender does with
 * the port. Queries write their question, wait on the fake clock, then read; they give back text,
 * or a byte count for QueryGetvalBytes. A release destroys the TSPL object, so loops restore it
 * before each case.
 */
#include "link_fixture.h"
#include "protocol/text_exchange.h"

#include <functional>

namespace vorn {
namespace {

class TextExchange : public LinkFixture {};

// One sender with the bytes and port handling expected of it. The last flag is what the sender
// returns when the port cannot be opened, and it has a meaning only where opens is true.
struct SendCase {
    const char* name;
    std::function<bool(ProtocolContext&)> send;
    const char* wire; // what goes to the printer
    bool opens;       // opens the port itself
    bool releases;    // releases (closes and destroys) at the end
    bool resultOnOpenFailure;
};

// Keys are passed with their quotes, values without: the sender adds those. SendDoFrame appears
// twice because its last argument decides whether it opens and releases the port or leaves both to
// the caller. SendSetvalLower turns OFF into off before sending.
const SendCase kSendCases[] = {
    {"SendDoCommand", [](ProtocolContext& c) { return SendDoCommand(c, "\"dfu\""); },
     "\x1B\x1C& V1 do \"dfu\"\r\n", true, true, false},
    {"SendDoFrame opening", [](ProtocolContext& c) { return SendDoFrame(c, "\"rfid_print\"", true); },
     "\x1B\x1C& V1 do \"rfid_print\"\r\n", true, true, true},
    {"SendDoFrame on the open port",
     [](ProtocolContext& c) { return SendDoFrame(c, "\"rfid_print\"", false); },
     "\x1B\x1C& V1 do \"rfid_print\"\r\n", false, false, false},
    {"SendDoNoClose", [](ProtocolContext& c) { return SendDoNoClose(c, "\"reset_printer\""); },
     "\x1B\x1C& V1 do \"reset_printer\"\r\n", true, false, false},
    {"SendDoWithValue",
     [](ProtocolContext& c) { return SendDoWithValue(c, "\"userfont_download\"", "F.TTF"); },
     "\x1B\x1C& V1 do \"userfont_download\" \"F.TTF\"\r\n", true, false, false},
    {"SendDoWithArgs", [](ProtocolContext& c) { return SendDoWithArgs(c, "\"print\"", "\"labels\"", "L1"); },
     "\x1B\x1C& V1 do \"print\" \"labels\" \"L1\"\r\n", true, false, false},
    {"SendSetval", [](ProtocolContext& c) { return SendSetval(c, "\"bt_name\"", "Shop A"); },
     "\x1B\x1C& V1 setval \"bt_name\" \"Shop A\"\r\n", false, false, false},
    {"SendSetvalLower", [](ProtocolContext& c) { return SendSetvalLower(c, "\"eth_dhcp\"", "OFF"); },
     "\x1B\x1C& V1 setval \"eth_dhcp\" \"off\"\r\n", false, false, false},
    {"SendSetvalFrame", [](ProtocolContext& c) { return SendSetvalFrame(c, "\"rfid_wr\"", "W,EPC"); },
     "\x1B\x1C& V1 setval \"rfid_wr\" \"W,EPC\"\r\n", false, false, false},
};

TEST_F(TextExchange, SendersWriteOnceAndHandleThePortAsTheyShould) {
    for (const auto& c : kSendCases) {
        SCOPED_TRACE(c.name);
        // This comes before the record is cleared, so that recreating the object after a releasing
        // sender is not counted among the calls of this case.
        EnsureTsplObject();
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        EXPECT_FALSE(c.send(ctx)) << "a good write is not a failure";
        EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()), c.wire);
        EXPECT_EQ(sdks.tspl.count("WriteData"), 1);
        EXPECT_EQ(sdks.tspl.count("PortOpen"), c.opens ? 1 : 0);
        EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), c.releases ? 1 : 0);
        EXPECT_EQ(sdks.tspl.count("ReadData"), 0) << "frames without a reply are not followed by a read";
        // The clock is never reset in the loop, so zero here means that no sender up to this one
        // has waited.
        EXPECT_EQ(clock.sleepCalls(), 0);
        // Some senders leave the port open on purpose; closing it lets the next case start from
        // the same state.
        link.ClosePort();
    }
}

TEST_F(TextExchange, SendersReportAFailedWrite) {
    for (const auto& c : kSendCases) {
        SCOPED_TRACE(c.name);
        EnsureTsplObject();
        sdks.tspl.calls.clear();
        sdks.tspl.writeResults = {SdkWriteFailed};
        EXPECT_TRUE(c.send(ctx));
        // A release makes further calls after the write, so the link's last result is compared
        // only for senders that leave the port alone at the end.
        if (!c.releases) {
            EXPECT_EQ(link.LastResult(), SdkWriteFailed);
        }
        EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), c.releases ? 1 : 0) << "released after a failure too";
        link.ClosePort();
    }
}

TEST_F(TextExchange, SendersThatOpenShowTheOpenFailureAndWriteNothing) {
    for (const auto& c : kSendCases) {
        if (!c.opens) {
            continue;
        }
        SCOPED_TRACE(c.name);
        EnsureTsplObject();
        sdks.tspl.calls.clear();
        // Boxes from earlier cases are dropped so that exactly one can be required below.
        prompter.clear();
        sdks.tspl.openResults = {SdkNotFound};
        // The senders differ here: SendDoFrame returns true when the open fails, the others that
        // open return false. A false result therefore does not prove that anything was sent.
        EXPECT_EQ(c.send(ctx), c.resultOnOpenFailure);
        EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
        ASSERT_EQ(prompter.records().size(), 1u);
        EXPECT_EQ(prompter.records()[0].kind, PromptRecord::Kind::Error);
        EXPECT_EQ(prompter.records()[0].caption, "Error");
        // Here the text comes before the code, the reverse of the box shown by WriteParamBlock.
        EXPECT_EQ(prompter.records()[0].text.rfind("Open port failed:-11", 0), 0u)
            << prompter.records()[0].text;
    }
}

TEST_F(TextExchange, QueryGetvalWritesWaitsAndReadsAText) {
    // Zero bytes are dropped wherever they stand and do not end the text: the one after t does not
    // hide the rest, and the result is tsc.
    sdks.tspl.reads.push_back(FakeRead{{'t', 0, 's', 'c', 0}, SdkOk});
    EXPECT_EQ(QueryGetval(ctx, "\"ppl\""), "tsc");
    EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()),
              "\x1B\x1C& V1 getval \"ppl\"\r\n");
    EXPECT_EQ(clock.sleptMs(), 100u);
    // The 21 bytes are the 7 of the prefix up to the space after V1, 6 for getval, a space, 5 for
    // the quoted key and 2 for the line end. The order also shows that nothing is read before the
    // write.
    EXPECT_EQ(sdks.tspl.calls, (std::vector<std::string>{"WriteData:21", "ReadData:512"}));

    sdks.tspl.queueRead("203");
    EXPECT_EQ(QueryGetval(ctx, "\"dpi\"", 300), "203");
    // The clock keeps its total: 100 ms by default for the first query and 300 ms as given for the
    // second.
    EXPECT_EQ(clock.sleptMs(), 400u);
}

TEST_F(TextExchange, QueryGetvalWithoutKeyOnlyWaitsAndReads) {
    sdks.tspl.queueRead("OK");
    // An empty key skips the write, so a caller can wait for and collect a reply to something sent
    // earlier.
    EXPECT_EQ(QueryGetval(ctx, "", 1000), "OK");
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    EXPECT_EQ(clock.sleptMs(), 1000u);
}

struct ReplyCase {
    const char* name;
    std::vector<FakeRead> reads;
    std::string expected;
};

TEST_F(TextExchange, QueryGetvalSurvivesAnyReply) {
    // Each byte becomes the character of the same number in UTF-8: 0xFF gives C3 BF and 0x80 gives
    // C2 80. The reply is thus not decoded by the context's code page 1252, where 0x80 would be
    // the euro sign. Of 700 bytes, the 512 asked for are kept.
    const ReplyCase cases[] = {
        {"no reply", {}, ""},
        {"only zeros", {FakeRead{{0, 0, 0}, SdkOk}}, ""},
        {"read failure", {FakeRead{{}, SdkReadFailed}}, ""},
        {"oversize reply is cut at 512",
         {FakeRead{std::vector<std::uint8_t>(700, 'x'), SdkOk}},
         std::string(512, 'x')},
        {"garbage", {FakeRead{{0xFF, 0x01, 0x80}, SdkOk}}, "\xC3\xBF\x01\xC2\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        EXPECT_EQ(QueryGetval(ctx, "\"version\""), c.expected);
    }
}

TEST_F(TextExchange, QueryGetvalDoesNotReadAfterAFailedWrite) {
    sdks.tspl.writeResults = {SdkDisconnected};
    // A reply is left waiting so that a read after the failed write would show up as text.
    sdks.tspl.queueRead("stale");
    EXPECT_EQ(QueryGetval(ctx, "\"version\""), "");
    EXPECT_EQ(sdks.tspl.count("ReadData"), 0);
    EXPECT_EQ(link.LastResult(), SdkDisconnected);
}

TEST_F(TextExchange, QueryGetvalToEndDropsTheReplyOfAFailedRead) {
    sdks.tspl.queueRead("V1.2");
    EXPECT_EQ(QueryGetvalToEnd(ctx, "\"rfid_version\"", 500), "V1.2");
    EXPECT_EQ(sdks.tspl.count("ReadDataEOF:512"), 1);
    EXPECT_EQ(clock.sleptMs(), 500u);

    // The bytes did arrive, but with a failing result, and a partial answer must not be mistaken
    // for a whole one.
    sdks.tspl.queueRead("partial", SdkTimedOut);
    EXPECT_EQ(QueryGetvalToEnd(ctx, "\"rfid_version\"", 500), "");
}

TEST_F(TextExchange, QueryRawWritesTheLineWithoutPrefix) {
    sdks.tspl.queueRead("A.BMP\rB.BMP\r\r\n");
    EXPECT_EQ(QueryRaw(ctx, "~!F"), "A.BMP\rB.BMP\r\r\n");
    // The line end is all that is added to the raw command. In the reply the carriage returns are
    // kept, since they separate the names.
    EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()), "~!F\r\n");
    EXPECT_EQ(clock.sleptMs(), 100u);
}

struct BytesCase {
    const char* name;
    std::deque<int> openResults;
    std::vector<FakeRead> reads;
    int expected;
};

TEST_F(TextExchange, QueryGetvalBytesCountsWhatArrived) {
    std::vector<std::uint8_t> status(20, 0);
    status[17] = 0x20;
    // The buffer holds 20 bytes, so a reply of 64 is counted as 20. A failed read gives -1, while
    // silence and a port that cannot be opened both give 0, which the caller cannot tell apart by
    // the count.
    const BytesCase cases[] = {
        {"whole status", {}, {FakeRead{status, SdkOk}}, 20},
        {"short reply", {}, {FakeRead{{1, 2, 3}, SdkOk}}, 3},
        {"oversize reply", {}, {FakeRead{std::vector<std::uint8_t>(64, 7), SdkOk}}, 20},
        {"nothing", {}, {}, 0},
        {"read failure", {}, {FakeRead{{}, SdkReadFailed}}, -1},
        {"port not openable", {SdkBusy}, {FakeRead{status, SdkOk}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnsureTsplObject();
        sdks.tspl.calls.clear();
        sdks.tspl.openResults = c.openResults;
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        const auto slept = clock.sleptMs();
        std::array<std::uint8_t, 20> buffer{};
        EXPECT_EQ(QueryGetvalBytes(ctx, "\"printer_status\"", buffer), c.expected);
        if (c.openResults.empty()) {
            EXPECT_EQ(clock.sleptMs() - slept, 50u);
            EXPECT_EQ(sdks.tspl.count("ReadData:20"), 1);
            EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 1) << "the port is released";
        } else {
            EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
        }
        // The oversize case also returns 20, but its bytes are all 7; the reply's size singles out
        // the real status. The count is tested first because some cases have no reply to index.
        if (c.expected == 20 && c.reads[0].bytes.size() == 20) {
            EXPECT_EQ(buffer[17], 0x20);
        }
        sdks.tspl.reads.clear();
    }
}

TEST_F(TextExchange, AnUnknownCodePageSendsNothing) {
    // The frame cannot be built for this code page, so both calls stop before the write: the
    // sender reports failure, the query gives an empty text, and the reason is left in the link's
    // last result.
    ctx.codePage = 4242;
    EXPECT_TRUE(SendSetval(ctx, "\"bt_name\"", "x"));
    EXPECT_EQ(QueryGetval(ctx, "\"ppl\""), "");
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    EXPECT_EQ(link.LastResult(), SdkBadArgument);
}

} // namespace
} // namespace vorn
