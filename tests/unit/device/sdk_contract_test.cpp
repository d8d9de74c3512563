/*
 * Checks the code beneath the printer link: how system and libusb errors become result codes, how
 * a serial number is cut from a reply, how TransportSdk treats its handles and port texts, and
 * when a read ends. Plain function calls and a scripted transport do the work, so no printer is
 * needed. GatherRead joins the pieces a transport delivers until the line falls quiet, and the
 * quiet gaps themselves are worked out from the transport and the line rate.
 */
#include "device/io_result.h"
#include "device/system_sdk.h"
#include "device/transport.h"

#include <cerrno>
#include <deque>
#include <gtest/gtest.h>
#include <libusb.h>

namespace vorn {
namespace {

// The same errno can mean different things by phase: EIO in a read is SdkDisconnected, but in an
// open it is SdkOpenFailed. Codes without a meaning of their own fall back to the failure of their
// phase, as ENOSPC in a write does to SdkWriteFailed.
TEST(ResultFromErrno, ClassifiesByPhase) {
    struct Case {
        int err;
        IoPhase phase;
        int expected;
    };
    const Case cases[] = {
        {ENOENT, IoPhase::Open, SdkNotFound},         {ENODEV, IoPhase::Write, SdkDisconnected},
        {EACCES, IoPhase::Open, SdkPermissionDenied}, {EBUSY, IoPhase::Open, SdkBusy},
        {EWOULDBLOCK, IoPhase::Open, SdkBusy},        {ECONNREFUSED, IoPhase::Connect, SdkRefused},
        {ETIMEDOUT, IoPhase::Connect, SdkTimedOut},   {EHOSTUNREACH, IoPhase::Connect, SdkNotFound},
        {EPIPE, IoPhase::Write, SdkDisconnected},     {ECONNRESET, IoPhase::Read, SdkDisconnected},
        {EIO, IoPhase::Read, SdkDisconnected},        {EIO, IoPhase::Open, SdkOpenFailed},
        {ENOSPC, IoPhase::Write, SdkWriteFailed},     {EBADF, IoPhase::Read, SdkReadFailed},
        {EMFILE, IoPhase::Open, SdkOpenFailed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultFromErrno(c.err, c.phase), c.expected) << "errno " << c.err;
}

TEST(ResultFromLibusb, ClassifiesByPhase) {
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_ACCESS, IoPhase::Open), SdkPermissionDenied);
    // A missing device is SdkNotFound while opening, but SdkDisconnected once data is moving.
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_NO_DEVICE, IoPhase::Open), SdkNotFound);
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_NO_DEVICE, IoPhase::Write), SdkDisconnected);
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_BUSY, IoPhase::Open), SdkBusy);
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_TIMEOUT, IoPhase::Write), SdkTimedOut);
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_PIPE, IoPhase::Read), SdkReadFailed);
    EXPECT_EQ(ResultFromLibusb(LIBUSB_ERROR_OVERFLOW, IoPhase::Read), SdkReadFailed);
}

TEST(SerialNumberFromReply, Forms) {
    const std::pair<std::string, std::string> cases[] = {
        {"A1234567\r\n", "A1234567"},
        {"\"A1234567\"\r\n", "A1234567"},
        {"  A12 B34", "A12"},
        {"", ""},
        {"\r\n", ""},
        {std::string(40, 'X'), std::string(31, 'X')}, // always ends with a terminating byte
    };
    for (const auto& [reply, expected] : cases) {
        std::array<std::uint8_t, 32> buf;
        // The non-zero fill shows whether the terminator is really written; without one, the
        // string built below would run past the array.
        buf.fill(0xAA);
        SerialNumberFromReply(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()),
            buf);
        std::string got(reinterpret_cast<const char*>(buf.data()));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(buf[31], 0);
    }
    const auto& q = SerialNumberQuery();
    EXPECT_EQ(std::string(q.begin(), q.end()), "\x1b\x1c& V1 getval \"serial_no\"\r\n");
}

TEST(TransportSdk, HandlesAndStatesWithoutADevice) {
    TransportSdk sdk;
    SdkHandle h = nullptr;
    ASSERT_EQ(sdk.PrinterCreator(&h, "Brisk"), SdkOk);
    ASSERT_NE(h, nullptr);
    std::uint8_t buf[8];
    // Starts at 5 to show that a refused read still clears the count.
    std::uint32_t count = 5;
    EXPECT_EQ(sdk.WriteData(h, buf, 8), SdkNotOpen);
    EXPECT_EQ(sdk.ReadData(h, buf, 8, &count), SdkNotOpen);
    EXPECT_EQ(count, 0u);
    // Closing a port that was never opened is not an error.
    EXPECT_EQ(sdk.PortClose(h), SdkOk);
    for (const char* bad : {"", "COM1,BAUDRATE_1234", "NET,1.2.3", "/etc/passwd"})
        EXPECT_EQ(sdk.PortOpen(h, bad), SdkBadPortString) << bad;
    // A device path that is not there.
    EXPECT_EQ(sdk.PortOpen(h, "/dev/vorn-no-such-tty,BAUDRATE_9600"), SdkNotFound);
    // Not a terminal: the serial path refuses it rather than writing to it.
    EXPECT_EQ(sdk.PortOpen(h, "/dev/null,BAUDRATE_9600"), SdkBadPortString);

    // PrinterDestroy sets the handle it is given to null, so a copy is kept to play a caller that
    // still holds the old value. Calls with it must answer SdkNoPrinterObject.
    SdkHandle stale = h;
    EXPECT_EQ(sdk.PrinterDestroy(&h), SdkOk);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(sdk.PortOpen(stale, "USB"), SdkNoPrinterObject);
    EXPECT_EQ(sdk.WriteData(stale, buf, 8), SdkNoPrinterObject);
    EXPECT_EQ(sdk.PrinterDestroy(&stale), SdkNoPrinterObject);
}

/// A transport that answers from a script of (delay, bytes) steps, to check how a read ends.
class ScriptedTransport : public Transport {
public:
    struct Step {
        int delayMs;
        std::string bytes;
        int result = SdkOk;
    };
    std::deque<Step> steps;
    /// When the script is over: answer every wait with one byte (a chattering device).
    bool chatter = false;

    int writeAll(const std::uint8_t*, std::size_t, int) override { return SdkOk; }
    int readSome(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) override {
        got = 0;
        if (steps.empty()) {
            if (!chatter)
                return SdkOk;
            buffer[0] = 'c';
            got = 1;
            return SdkOk;
        }
        Step& s = steps.front();
        // A step due later than this wait gives an empty SdkOk, and the wait is taken off its
        // delay: 400 ms less a 300 ms wait leaves 100. No real time passes, and a delay equal to
        // the timeout counts as arrived.
        if (s.delayMs > timeoutMs) {
            s.delayMs -= timeoutMs;
            return SdkOk;
        }
        // Bytes that do not fit are lost, since the whole step is removed below.
        got = std::min(capacity, s.bytes.size());
        std::copy_n(s.bytes.begin(), got, buffer);
        // Copied before pop_front, after which s refers to a destroyed element.
        int result = s.result;
        steps.pop_front();
        return result;
    }
    int close(int) override { return SdkOk; }
    QuietGaps quietGaps() const override { return {}; }
};

TEST(GatherRead, EndsOnQuietGapFullBufferFailureOrTotalTime) {
    struct Case {
        const char* name;
        std::vector<ScriptedTransport::Step> steps;
        std::size_t capacity;
        int expectedResult;
        std::string expected;
    };
    // The call below allows 300 ms for the first piece and 30 ms between pieces. A first piece at
    // 400 ms is therefore missed, pieces 10 and 20 ms apart are joined, and one 40 ms later is
    // left. A disconnect still returns the bytes gathered before it.
    const Case cases[] = {
        {"nothing within the first window", {{400, "late"}}, 16, SdkOk, ""},
        {"pieces within the gap are gathered", {{100, "ab"}, {10, "cd"}, {20, "ef"}}, 16, SdkOk, "abcdef"},
        {"a piece after the gap is left", {{0, "ab"}, {40, "cd"}}, 16, SdkOk, "ab"},
        {"full buffer ends the read", {{0, "abcdef"}, {0, "gh"}}, 4, SdkOk, "abcd"},
        {"disconnect keeps what came before",
         {{0, "ab"}, {0, "", SdkDisconnected}},
         16,
         SdkDisconnected,
         "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTransport t;
        t.steps.assign(c.steps.begin(), c.steps.end());
        std::vector<std::uint8_t> buf(c.capacity + 8, 0xEE);
        std::size_t count = 99;
        EXPECT_EQ(GatherRead(t, buf.data(), c.capacity, 300, 30, 10000, count), c.expectedResult);
        EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(count)), c.expected);
        EXPECT_EQ(buf[c.capacity], 0xEE);
    }
}

// On serial lines the listing gap is four times the reply gap after rounding: at 4800 baud 41.7 ms
// becomes 42, and 4 * 42 is 168. A rate of 0 gives no byte time to work from and gets the floor.
TEST(QuietGaps, FollowTheTransportAndTheLineRate) {
    struct Case {
        const char* name;
        QuietGaps gaps;
        int replyMs;
        int listingMs;
    };
    const Case cases[] = {
        {"tcp", QuietGapsForTcp(), 3, 20},
        {"usb", QuietGapsForUsb(), 3, 20},
        {"parallel", QuietGapsForParallel(), 3, 20},
        // 20 bytes of 10 bits: 41.7 ms at 4800, 20.9 ms at 9600 (rounded up).
        {"serial 4800", QuietGapsForSerial(4800), 42, 168},
        {"serial 9600", QuietGapsForSerial(9600), 21, 84},
        // Faster lines stop at the floor that USB serial adapters need.
        {"serial 19200", QuietGapsForSerial(19200), kSerialQuietFloorMs, 4 * kSerialQuietFloorMs},
        {"serial 115200", QuietGapsForSerial(115200), kSerialQuietFloorMs, 4 * kSerialQuietFloorMs},
        {"serial without a rate", QuietGapsForSerial(0), kSerialQuietFloorMs, 4 * kSerialQuietFloorMs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.gaps.replyMs, c.replyMs);
        EXPECT_EQ(c.gaps.listingMs, c.listingMs);
    }
}

TEST(GatherRead, ChatteringDeviceStopsAtTheTotalLimit) {
    ScriptedTransport t;
    t.chatter = true;
    // The device never falls quiet, so the gap cannot end the read, and at one byte a call this 1
    // MiB buffer is not meant to fill first. That leaves the total limit of 20 ms. Elapsed time is
    // checked from below alone, so a slow machine does not fail the test.
    std::vector<std::uint8_t> buf(1 << 20);
    std::size_t count = 0;
    auto start = MonotonicMs();
    EXPECT_EQ(GatherRead(t, buf.data(), buf.size(), 300, 30, 20, count), SdkOk);
    EXPECT_LT(count, buf.size());
    EXPECT_GE(MonotonicMs() - start, 20);
}

} // namespace
} // namespace vorn
