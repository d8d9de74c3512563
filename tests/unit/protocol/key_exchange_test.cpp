/*
 * Tests reading and writing printer settings by numeric key, against a fake TSPL object that logs
 * calls and plays back scripted replies. A setter sends one frame over the port as it stands and
 * returns true on failure. A getter sends a request, waits and reads; the byte, word and array
 * forms return a byte count, 0 or -1, and the text form returns the text. After the verb part, a
 * frame carries the access byte, the key with its low byte first, a length and, for a setter, the
 * value.
 */
#include "link_fixture.h"
#include "protocol/key_exchange.h"

#include <functional>

namespace vorn {
namespace {

class KeyExchange : public LinkFixture {
protected:
    /// The bytes after the 15-byte verb part of the last frame written.
    std::vector<std::uint8_t> Tail() const {
        // Counts from the start of everything written since the last clear, so the buffer must
        // hold exactly one frame; with fewer than 15 bytes in it the range would be invalid.
        return {sdks.tspl.written.begin() + 15, sdks.tspl.written.end()};
    }
};

struct SetCase {
    const char* name;
    std::function<bool(ProtocolContext&)> set;
    std::vector<std::uint8_t> tail; // access byte, key, length, value
};

// Words go out low byte first: 800 is 0x0320 and is sent as 20 03, and -5 as 16 bits is 0xFFFB,
// sent as FB FF.
TEST_F(KeyExchange, SettersWriteOneSetkeyFrame) {
    const SetCase cases[] = {
        {"byte",
         [](ProtocolContext& c) { return SetKeyByte(c, 1, 0x00CB, 5); },
         {0x01, 0xCB, 0x00, 0x01, 0x05}},
        {"word, factory access",
         [](ProtocolContext& c) { return SetKeyWord(c, 0, 0x00D0, 800); },
         {0x00, 0xD0, 0x00, 0x02, 0x20, 0x03}},
        {"negative word",
         [](ProtocolContext& c) { return SetKeyWord(c, 1, 0x00F0, static_cast<std::uint16_t>(-5)); },
         {0x01, 0xF0, 0x00, 0x02, 0xFB, 0xFF}},
        {"text padded",
         [](ProtocolContext& c) { return SetKeyText(c, 1, 0x0069, "123", 4, false); },
         {0x01, 0x69, 0x00, 0x04, 0x31, 0x32, 0x33, 0x00}},
        {"text cut and lower-cased",
         [](ProtocolContext& c) { return SetKeyText(c, 1, 0x0069, "AB3456", 4, true); },
         {0x01, 0x69, 0x00, 0x04, 0x61, 0x62, 0x33, 0x34}},
        {"bytes",
         [](ProtocolContext& c) {
             const std::vector<std::uint8_t> ip{10, 0, 0, 7};
             return SetKeyBytes(c, 1, 0x0065, ip);
         },
         {0x01, 0x65, 0x00, 0x04, 0x0A, 0x00, 0x00, 0x07}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.written.clear();
        sdks.tspl.calls.clear();
        EXPECT_FALSE(c.set(ctx));
        EXPECT_EQ(Tail(), c.tail);
        // 19 is the 15-byte verb part plus access byte, two key bytes and length. The tail already
        // includes those last four, so they are taken off again: the byte case gives 19 + 5 - 4 =
        // 20.
        EXPECT_EQ(sdks.tspl.written.size(), 19 + c.tail.size() - 4);
        EXPECT_EQ(sdks.tspl.calls.size(), 1u) << "one write, no open, no read";
        EXPECT_EQ(clock.sleepCalls(), 0);
    }
}

TEST_F(KeyExchange, SettersReportFailures) {
    sdks.tspl.writeResults = {SdkWriteFailed};
    EXPECT_TRUE(SetKeyByte(ctx, 1, 0x00CB, 5));
    // The length field is a single byte, so 300 bytes cannot be framed; the call fails before any
    // write and leaves SdkBadArgument as the last result.
    EXPECT_TRUE(SetKeyBytes(ctx, 1, 0x0068, std::vector<std::uint8_t>(300, 'a'))) << "too long to frame";
    EXPECT_EQ(link.LastResult(), SdkBadArgument);
    // With an unknown code page the text cannot be converted, so this setter fails without writing
    // as well.
    ctx.codePage = 4242;
    EXPECT_TRUE(SetKeyText(ctx, 1, 0x0068, "name", 12, false));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 1) << "only the first attempt reached the printer";
}

struct ByteCase {
    const char* name;
    std::deque<int> openResults;
    std::vector<FakeRead> reads;
    int expected;
    std::uint8_t value;
};

// A port that cannot be opened gives 0, the same as a silent printer, even though a reply is
// waiting; only a failed read gives -1.
TEST_F(KeyExchange, GetKeyByteResults) {
    const ByteCase cases[] = {
        {"byte arrived", {}, {FakeRead{{7}, SdkOk}}, 1, 7},
        {"nothing arrived", {}, {}, 0, 0xEE},
        {"read failed", {}, {FakeRead{{}, SdkReadFailed}}, -1, 0xEE},
        {"port not openable", {SdkPermissionDenied}, {FakeRead{{7}, SdkOk}}, 0, 0xEE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A call with the open flag ends in PrinterDestroy, so the object is made sure of again
        // for each case. The log is cleared after that, to hold only the calls of the getter.
        EnsureTsplObject();
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        sdks.tspl.openResults = c.openResults;
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        const auto slept = clock.sleptMs();
        // No scripted reply holds 0xEE, so finding it afterwards shows that the caller's value is
        // left alone when no byte arrives.
        std::uint8_t value = 0xEE;
        EXPECT_EQ(GetKeyByte(ctx, 1, 0x00CE, value, true), c.expected);
        EXPECT_EQ(value, c.value);
        if (c.openResults.empty()) {
            EXPECT_EQ(Tail(), (std::vector<std::uint8_t>{0x01, 0xCE, 0x00, 0x01}));
            EXPECT_EQ(clock.sleptMs() - slept, 50u);
            EXPECT_EQ(sdks.tspl.count("ReadData:1"), 1);
            EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 1);
        }
        sdks.tspl.reads.clear();
    }
}

// Without the flag the port belongs to the caller, so the getter must neither open it nor destroy
// the object.
TEST_F(KeyExchange, GetKeyByteWithoutOpenFlagUsesTheHeldPort) {
    sdks.tspl.queueRead("\x02");
    std::uint8_t value = 0;
    EXPECT_EQ(GetKeyByte(ctx, 1, 0x00CE, value, false), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
    EXPECT_EQ(sdks.tspl.count("PrinterDestroy"), 0);
}

TEST_F(KeyExchange, GetKeyWordIsLittleEndian) {
    sdks.tspl.reads.push_back(FakeRead{{0x20, 0x03}, SdkOk});
    std::uint16_t value = 0;
    EXPECT_EQ(GetKeyWord(ctx, 1, 0x00EE, value), 2);
    EXPECT_EQ(value, 800);
    EXPECT_EQ(sdks.tspl.count("ReadData:2"), 1);

    sdks.tspl.reads.push_back(FakeRead{{0x05}, SdkOk});
    EXPECT_EQ(GetKeyWord(ctx, 1, 0x00EE, value), 1);
    // A lone byte is taken as the low half and the high half is cleared; keeping the 0x03 left
    // from 800 would give 0x0305 = 773.
    EXPECT_EQ(value, 5);
}

TEST_F(KeyExchange, GetKeyBytesWantsExactlyN) {
    std::array<std::uint8_t, 4> ip{};
    sdks.tspl.reads.push_back(FakeRead{{192, 168, 0, 33}, SdkOk});
    EXPECT_EQ(GetKeyBytes(ctx, 1, 0x0065, ip), 4);
    EXPECT_EQ(ip, (std::array<std::uint8_t, 4>{192, 168, 0, 33}));
    EXPECT_EQ(clock.sleptMs(), 60u);

    sdks.tspl.reads.push_back(FakeRead{{192, 168, 0}, SdkOk});
    // A short reply returns 0, not the 3 bytes that came, so a caller cannot take part of a value
    // for the whole.
    EXPECT_EQ(GetKeyBytes(ctx, 1, 0x0065, ip), 0) << "three of four bytes is not an address";

    sdks.tspl.reads.push_back(FakeRead{{}, SdkDisconnected});
    EXPECT_EQ(GetKeyBytes(ctx, 1, 0x0065, ip), -1);
}

TEST_F(KeyExchange, GetKeyTextReadsToEnd) {
    sdks.tspl.reads.push_back(FakeRead{{'S', 'h', 'o', 'p', 0, 0, 0, 0, 0, 0, 0, 0}, SdkOk});
    // The zeros that pad the name to 12 bytes are dropped from the result.
    EXPECT_EQ(GetKeyText(ctx, 1, 0x0068, 12), "Shop");
    EXPECT_EQ(Tail(), (std::vector<std::uint8_t>{0x01, 0x68, 0x00, 0x0C}));
    EXPECT_EQ(sdks.tspl.count("ReadDataEOF:128"), 1);
    EXPECT_EQ(clock.sleptMs(), 50u);

    sdks.tspl.reads.push_back(FakeRead{{'x'}, SdkReadFailed});
    // The byte that came before the read failed is discarded, so a partial name is not returned.
    EXPECT_EQ(GetKeyText(ctx, 1, 0x0068, 12), "");
}

} // namespace
} // namespace vorn
