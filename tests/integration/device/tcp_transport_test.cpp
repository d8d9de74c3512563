/*
 * Checks the transport SDK, and the printer link built on it, over real TCP connections to a
 * server on the loopback interface. Each test hands LoopbackServer a function that plays the
 * printer on the accepted socket, opens the port by the server's port string, then writes, reads
 * and compares result codes and bytes. The server functions run beside the test body, so flags and
 * counters that both sides use are atomic. Many of them end by reading one more byte, which keeps
 * the connection up until the client closes. The PrinterLink tests add the steps around the SDK:
 * creating the object, setting the port string and releasing.
 */
#include "device/printer_link.h"
#include "device/system_sdk.h"
#include "loopback_server.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <numeric>

namespace vorn {
namespace {

using testing::LoopbackServer;

// Takes the length from the view, so no terminating zero is sent: "PING" becomes exactly the four
// bytes the server waits for.
std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Holds one created object with no port opened, so each test chooses its own server, or none.
class TcpSdkTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // handle that was not created.
    void SetUp() override { ASSERT_EQ(sdk.PrinterCreator(&handle, "Brisk"), SdkOk); }
    // Runs after the locals of the test body are gone, so in a test that never calls PortClose the
    // server object is destroyed first.
    void TearDown() override { sdk.PrinterDestroy(&handle); }

    int write(std::string_view text) {
        auto b = bytesOf(text);
        return sdk.WriteData(handle, b.data(), static_cast<std::uint32_t>(b.size()));
    }
    // Returns the result code and fills the text whatever that code is, so a test can check the
    // bytes that came before a failure. The count starts at 0, which makes the text empty if
    // nothing was received.
    int read(std::string& out, std::uint32_t capacity = 256) {
        std::vector<std::uint8_t> buf(capacity);
        std::uint32_t count = 0;
        int r = sdk.ReadData(handle, buf.data(), capacity, &count);
        out.assign(buf.begin(), buf.begin() + count);
        return r;
    }

    TransportSdk sdk;
    SdkHandle handle = nullptr;
};

TEST_F(TcpSdkTest, PartialRepliesAreGathered) {
    // Pieces 10 ms apart are one reply only for a link whose gap is longer than that: raise it, as
    // an installation behind a slow bridge would.
    TransportSdk sdk(IoTimeouts{.minQuietGapMs = 30});
    // These two hide the fixture's members of the same names. The write and read helpers use the
    // members, so this test calls the SDK directly.
    SdkHandle handle = nullptr;
    ASSERT_EQ(sdk.PrinterCreator(&handle, "Brisk"), SdkOk);
    LoopbackServer server([](int fd) {
        auto cmd = testing::readExactly(fd, 5);
        EXPECT_EQ(std::string(cmd.begin(), cmd.end()), "HELLO");
        // Each pause of 10 ms is shorter than the 30 ms gap set above, so the read must go on
        // after AB and CD and return all six bytes together.
        for (const char* piece : {"AB", "CD", "EF"}) {
            testing::writeText(fd, piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        testing::readExactly(fd, 1); // wait for the client to go
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    ASSERT_EQ(sdk.WriteData(handle, reinterpret_cast<const std::uint8_t*>("HELLO"), 5), SdkOk);
    std::uint8_t buf[64];
    std::uint32_t count = 0;
    EXPECT_EQ(sdk.ReadData(handle, buf, sizeof buf, &count), SdkOk);
    EXPECT_EQ(std::string(buf, buf + count), "ABCDEF");
    EXPECT_EQ(sdk.PortClose(handle), SdkOk);
    // TearDown destroys only the fixture's handle, so the local one has to be destroyed here.
    sdk.PrinterDestroy(&handle);
}

// The server function returns right after PART. The read reports the disconnect and still hands
// over the four bytes, so a caller has to look at both the code and the count.
TEST_F(TcpSdkTest, PeerClosingMidReplyIsADisconnectNotSuccess) {
    LoopbackServer server([](int fd) {
        testing::readExactly(fd, 1);
        testing::writeText(fd, "PART");
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    ASSERT_EQ(write("?"), SdkOk);
    std::string reply;
    EXPECT_EQ(read(reply), SdkDisconnected);
    EXPECT_EQ(reply, "PART");
    // Writing to the closed peer is a failure result (and no SIGPIPE ends the test program).
    std::vector<std::uint8_t> block(64 * 1024, 0x55);
    int w = SdkOk;
    // The first writes after the peer has gone may still succeed, because the kernel only buffers
    // them and learns of the reset later. The loop therefore sends up to 20 blocks of 64 KiB, 1.25
    // MiB in all, and stops at the first failure.
    for (int i = 0; i < 20 && w == SdkOk; ++i)
        w = sdk.WriteData(handle, block.data(), static_cast<std::uint32_t>(block.size()));
    EXPECT_EQ(w, SdkDisconnected);
}

TEST_F(TcpSdkTest, RefusedConnection) {
    EXPECT_EQ(sdk.PortOpen(handle, "NET,127.0.0.1:" + std::to_string(testing::closedPort())), SdkRefused);
    // A refused open leaves the object without a port, so the write is turned down as not open.
    EXPECT_EQ(write("x"), SdkNotOpen);
}

TEST_F(TcpSdkTest, SilentPeerEndsReadsWithinTheirWindow) {
    // Declared before the server and so destroyed after it, because the server function refers to
    // it.
    std::atomic<bool> done{false};
    LoopbackServer server([&](int) {
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    ASSERT_EQ(write("QUERY"), SdkOk);
    // Both ways of reading get the same silent peer: first ReadData, then ReadDataEOF. Silence is
    // no error at this level but SdkOk with no bytes, so callers must check the count.
    for (bool toEnd : {false, true}) {
        std::uint8_t buf[64];
        // Starts at 7 so that the check for 0 proves the call itself sets the count.
        std::uint32_t count = 7;
        auto start = MonotonicMs();
        int r = toEnd ? sdk.ReadDataEOF(handle, buf, 0, sizeof buf, 0, 0, &count)
                      : sdk.ReadData(handle, buf, sizeof buf, &count);
        auto took = MonotonicMs() - start;
        EXPECT_EQ(r, SdkOk);
        EXPECT_EQ(count, 0u);
        EXPECT_LT(took, 2000) << "a silent printer must not hang the read";
    }
    done = true;
}

TEST_F(TcpSdkTest, PeerThatNeverReadsFailsTheWriteAfterTheStall) {
    // The timeouts are given when the SDK object is made, so a short stall of 300 ms needs an
    // instance of its own.
    TransportSdk quick(IoTimeouts{.writeStallMs = 300});
    SdkHandle h = nullptr;
    quick.PrinterCreator(&h, "M");
    std::atomic<bool> done{false};
    LoopbackServer server([&](int) {
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    ASSERT_EQ(quick.PortOpen(h, server.portString()), SdkOk);
    // Must be far more than the socket buffers of both ends hold. A small block would fit into
    // them and the write would succeed although nobody reads.
    std::vector<std::uint8_t> big(64 * 1024 * 1024, 0xAA);
    EXPECT_EQ(quick.WriteData(h, big.data(), static_cast<std::uint32_t>(big.size())), SdkTimedOut);
    done = true;
    quick.PrinterDestroy(&h);
}

TEST_F(TcpSdkTest, EveryByteValuePassesUnchangedBothWays) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    LoopbackServer server([&](int fd) {
        auto got = testing::readExactly(fd, 256);
        EXPECT_EQ(got, all);
        [[maybe_unused]] auto n = ::send(fd, got.data(), got.size(), MSG_NOSIGNAL);
        testing::readExactly(fd, 1);
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    ASSERT_EQ(sdk.WriteData(handle, all.data(), 256), SdkOk);
    // Larger than the 256 bytes expected, so surplus bytes would show in the count. After the
    // resize the comparison covers length and content.
    std::vector<std::uint8_t> back(300);
    std::uint32_t count = 0;
    ASSERT_EQ(sdk.ReadData(handle, back.data(), 300, &count), SdkOk);
    back.resize(count);
    EXPECT_EQ(back, all);
}

TEST_F(TcpSdkTest, OpenOnAnOpenObjectAnswersStillOpen) {
    // Waiting for a byte that never comes keeps the first connection up while the second open is
    // tried.
    LoopbackServer server([](int fd) { testing::readExactly(fd, 1); });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    EXPECT_EQ(sdk.PortOpen(handle, server.portString()), SdkStillOpen);
}

TEST_F(TcpSdkTest, CloseDeliversEverythingEvenWithAnUnreadReply) {
    // The printer answers at once and we never read it; closing then must not reset the
    // connection and throw away the end of the job.
    constexpr std::size_t kJob = 4 * 1024 * 1024;
    std::atomic<std::size_t> received{0};
    LoopbackServer server([&](int fd) {
        testing::writeText(fd, "READY\r\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::uint8_t> buf(65536);
        for (;;) {
            ssize_t n = ::read(fd, buf.data(), buf.size());
            // Zero is the orderly end of the stream and a negative result an error such as a
            // reset. Both end the loop, so a reset shows up as too small a total.
            if (n <= 0)
                break;
            received += static_cast<std::size_t>(n);
            // A slow printer.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    // Gives READY time to reach the client's receive buffer before the job and the close. Closing
    // a socket with unread data can make the kernel send a reset, which is the case under test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::uint8_t> job(kJob, 0x42);
    ASSERT_EQ(sdk.WriteData(handle, job.data(), static_cast<std::uint32_t>(job.size())), SdkOk);
    EXPECT_EQ(sdk.PortClose(handle), SdkOk);
    // The server thread ends when it sees the end of the stream.
    for (int i = 0; i < 500 && received < kJob; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(received.load(), kJob);
}

TEST_F(TcpSdkTest, SerialNumberQueryAndAnswer) {
    LoopbackServer server([](int fd) {
        const auto& query = SerialNumberQuery();
        auto got = testing::readExactly(fd, query.size());
        EXPECT_EQ(got, query);
        // The answer comes in quotes with a line end, and the check below expects the bare 11
        // characters. The array starts zeroed and is read as a zero-terminated string.
        testing::writeText(fd, "\"VN2024A0001\"\r\n");
        testing::readExactly(fd, 1);
    });
    ASSERT_EQ(sdk.PortOpen(handle, server.portString()), SdkOk);
    std::array<std::uint8_t, 32> sn{};
    EXPECT_EQ(sdk.TSPL_GetSN(handle, sn), SdkOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sn.data())), "VN2024A0001");
}

TEST(PrinterLinkOverTcp, OpenWriteReadReleaseAndOpenAgain) {
    SystemSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link(sdks.set(), clock, prompter, texts);
    std::atomic<int> connections{0};
    LoopbackServer server(
        [&](int fd) {
            // Numbering the connections gives each its own reply, so OK2 can only come from a
            // second connection.
            ++connections;
            auto cmd = testing::readExactly(fd, 4);
            if (cmd.size() == 4)
                testing::writeText(fd, "OK" + std::to_string(connections.load()));
            testing::readExactly(fd, 1);
        },
        2);
    ASSERT_EQ(link.CreatePrinterObject("Brisk"), SdkOk);
    link.SetCurrentPortString(server.portString());
    for (const char* expected : {"OK1", "OK2"}) {
        // After ReleasePort the link creates the object again: every exchange of a tool that ends
        // with a release keeps working.
        ASSERT_TRUE(link.OpenPortOrReport());
        std::uint8_t buf[16];
        std::uint32_t count = 0;
        ASSERT_EQ(link.WritePort(bytesOf("PING")), SdkOk);
        ASSERT_EQ(link.ReadPort(buf, sizeof buf, count), SdkOk);
        EXPECT_EQ(std::string(buf, buf + count), expected);
        link.ReleasePort();
        // The release drops the object as well as the port, so the next OpenPortOrReport has to
        // create it again. The port string is set once, before the loop, and must survive this.
        EXPECT_EQ(link.HandleOf(SdkKind::Tspl), nullptr);
    }
    EXPECT_TRUE(prompter.records().empty());
}

TEST(PrinterLinkOverTcp, APieceAfterTheQuietGapNeverAnswersTheNextQuestion) {
    // TCP ends a reply after a few quiet milliseconds. A printer that sends the rest of its reply far
    // later loses that rest: it waits on the line until the next write drops it, so the next
    // question still gets its own answer.
    SystemSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link(sdks.set(), clock, prompter, texts);
    LoopbackServer server([](int fd) {
        testing::readExactly(fd, 2);
        testing::writeText(fd, "A1");
        // Much longer than the quiet gap, so the first read has ended with A1 before the rest is
        // sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        testing::writeText(fd, "-late");
        testing::readExactly(fd, 2);
        testing::writeText(fd, "A2");
        testing::readExactly(fd, 1);
    });
    ASSERT_EQ(link.CreatePrinterObject("Brisk"), SdkOk);
    link.SetCurrentPortString(server.portString());
    ASSERT_TRUE(link.OpenPortOrReport());
    std::uint8_t buf[64];
    std::uint32_t count = 0;
    ASSERT_EQ(link.WritePort(bytesOf("Q1")), SdkOk);
    ASSERT_EQ(link.ReadPort(buf, sizeof buf, count), SdkOk);
    EXPECT_EQ(std::string(buf, buf + count), "A1");
    // The tools' fixed wait before the next question; the late piece arrives meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // About 400 ms have passed and the piece sent at 200 ms is waiting unread. This write has to
    // discard it, or the next read would begin with "-late" instead of A2.
    ASSERT_EQ(link.WritePort(bytesOf("Q2")), SdkOk);
    ASSERT_EQ(link.ReadPort(buf, sizeof buf, count), SdkOk);
    EXPECT_EQ(std::string(buf, buf + count), "A2");
    link.ReleasePort();
}

} // namespace
} // namespace vorn
