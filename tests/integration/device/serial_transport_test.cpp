/*
 * Runs the transport code against a pseudo-terminal instead of a real port and checks line
 * settings, unchanged bytes, exclusive opening, silence and a lost device. The test plays the
 * printer on the master side: what it writes there is the printer's reply, and what it drains is
 * what the program sent. The fixture only makes the terminal and a printer handle, so each test
 * opens the port itself. A path followed by a BAUDRATE part is opened as a serial port, a bare
 * path as a parallel one. The last test goes one layer up, through PrinterLink.
 */
#include "device/printer_link.h"
#include "device/system_sdk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <numeric>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace vorn {
namespace {

/// A pseudo-terminal pair: the program opens the slave by path as its serial port, the test plays
/// the printer on the master.
class PtyPair {
public:
    PtyPair() {
        char name[128] = {};
        // On failure the path stays empty, which is what ok() reports; a test must check it before
        // using the pair.
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        path_ = name;
        // Keep our slave descriptor out of the way: the SDK must open the port itself.
        ::close(slave_);
        slave_ = -1;
    }
    ~PtyPair() { closeMaster(); }
    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    int master() const { return master_; }
    // May be called twice, by a test and then by the destructor. Setting the descriptor to -1
    // keeps the second call from closing a number that something else may have been given since.
    void closeMaster() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

    /// Reads what the program sent until nothing more comes for 100 ms.
    std::vector<std::uint8_t> drain() const {
        // The 100 ms start anew after each piece, so a transfer that arrives in parts is collected
        // whole, and a call with nothing waiting returns an empty vector.
        std::vector<std::uint8_t> out;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                return out;
            std::uint8_t buf[512];
            ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return out;
            out.insert(out.end(), buf, buf + n);
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

class SerialSdkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with an
        // empty path.
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(sdk.PrinterCreator(&handle, "Brisk"), SdkOk);
    }
    void TearDown() override { sdk.PrinterDestroy(&handle); }
    std::string port(int baud = 9600) const { return pty.path() + ",BAUDRATE_" + std::to_string(baud); }

    PtyPair pty;
    TransportSdk sdk;
    SdkHandle handle = nullptr;
};

TEST_F(SerialSdkTest, LineRateFollowsThePortString) {
    const std::pair<int, speed_t> rates[] = {{4800, B4800},   {9600, B9600},   {19200, B19200},
                                             {38400, B38400}, {57600, B57600}, {115200, B115200}};
    // The port is closed at the end of each round, so each rate is set by an open of its own.
    for (const auto& [baud, speed] : rates) {
        SCOPED_TRACE(baud);
        ASSERT_EQ(sdk.PortOpen(handle, port(baud)), SdkOk);
        termios tio{};
        // The master reports the terminal settings the slave was given.
        ASSERT_EQ(::tcgetattr(pty.master(), &tio), 0);
        EXPECT_EQ(::cfgetospeed(&tio), speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);
        // With flow control on, the bytes 0x11 and 0x13 would be swallowed as stop and start
        // signs, and ICRNL would turn 0x0D into 0x0A. Binary printer data needs all of them
        // untouched.
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(sdk.PortClose(handle), SdkOk);
    }
}

TEST_F(SerialSdkTest, EveryByteValuePassesUnchangedBothWays) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    ASSERT_EQ(sdk.PortOpen(handle, port(115200)), SdkOk);

    ASSERT_EQ(sdk.WriteData(handle, all.data(), 256), SdkOk);
    EXPECT_EQ(pty.drain(), all);

    ASSERT_EQ(::write(pty.master(), all.data(), all.size()), 256);
    // The buffer is twice the size of the reply, so the read has to end when the data stops, not
    // when the buffer is full.
    std::vector<std::uint8_t> back(512);
    std::uint32_t count = 0;
    ASSERT_EQ(sdk.ReadData(handle, back.data(), 512, &count), SdkOk);
    back.resize(count);
    EXPECT_EQ(back, all);
    // Nothing was echoed back to the printer.
    EXPECT_TRUE(pty.drain().empty());
}

TEST_F(SerialSdkTest, SecondOpenOfTheSamePortIsRefusedEvenForRoot) {
    ASSERT_EQ(sdk.PortOpen(handle, port()), SdkOk);
    // A separate object with its own handle, so the refusal cannot come from state kept in the
    // first one.
    TransportSdk other;
    SdkHandle h = nullptr;
    other.PrinterCreator(&h, "Brisk");
    EXPECT_EQ(other.PortOpen(h, port()), SdkBusy);
    sdk.PortClose(handle);
    EXPECT_EQ(other.PortOpen(h, port()), SdkOk) << "the port is free again after the close";
    other.PrinterDestroy(&h);
}

TEST_F(SerialSdkTest, SilentPrinterEndsTheReadWithinItsWindow) {
    ASSERT_EQ(sdk.PortOpen(handle, port()), SdkOk);
    std::uint8_t buf[32];
    // Starts at a value other than 0 to show that the read itself sets the count. Silence is no
    // error: the result is SdkOk with 0 bytes.
    std::uint32_t count = 9;
    auto start = MonotonicMs();
    EXPECT_EQ(sdk.ReadData(handle, buf, sizeof buf, &count), SdkOk);
    EXPECT_EQ(count, 0u);
    EXPECT_LT(MonotonicMs() - start, 2000);
}

TEST_F(SerialSdkTest, VanishedDeviceFailsPromptly) {
    ASSERT_EQ(sdk.PortOpen(handle, port()), SdkOk);
    const char reply[] = "AB";
    // Two bytes are sent before the device goes, yet the read below must report the loss and not
    // pass as a short but good reply.
    ASSERT_EQ(::write(pty.master(), reply, 2), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pty.closeMaster(); // the adapter is pulled
    std::uint8_t buf[32];
    std::uint32_t count = 0;
    auto start = MonotonicMs();
    int r = sdk.ReadData(handle, buf, sizeof buf, &count);
    EXPECT_TRUE(r == SdkDisconnected) << r;
    std::uint8_t data[4] = {1, 2, 3, 4};
    // Any failure code will do for the write; the time limit below covers the read and the write
    // together.
    EXPECT_NE(sdk.WriteData(handle, data, 4), SdkOk);
    EXPECT_LT(MonotonicMs() - start, 2000);
    EXPECT_EQ(sdk.PortClose(handle), SdkDisconnected);
}

TEST(ParallelPort, WritesPassAndReadsGiveNothingOnAWriteOnlyDevice) {
    // A terminal stands in for /dev/lp*: given as a plain path, it is opened as a parallel port.
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TransportSdk sdk;
    SdkHandle h = nullptr;
    sdk.PrinterCreator(&h, "Brisk");
    ASSERT_EQ(sdk.PortOpen(h, pty.path()), SdkOk);
    const std::uint8_t job[] = {'S', 'I', 'Z', 'E', 0x00, 0xFF};
    ASSERT_EQ(sdk.WriteData(h, job, sizeof job), SdkOk);
    EXPECT_EQ(pty.drain().size(), sizeof job);
    // A byte is waiting here, so the count of 0 below does not come from a lack of data.
    ASSERT_EQ(::write(pty.master(), "X", 1), 1);
    std::uint8_t buf[8];
    std::uint32_t count = 5;
    auto start = MonotonicMs();
    EXPECT_EQ(sdk.ReadData(h, buf, sizeof buf, &count), SdkOk);
    EXPECT_EQ(count, 0u);
    EXPECT_LT(MonotonicMs() - start, 100) << "a device that cannot be read answers at once";
    sdk.PrinterDestroy(&h);
}

TEST(PrinterLinkOverSerial, DoubleOpenThroughTheTsplObjectMakesOneSdkOpen) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    SystemSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts;
    // Declared last, so the link is destroyed before the objects it was given.
    PrinterLink link(sdks.set(), clock, prompter, texts);
    link.CreatePrinterObject("Brisk");
    link.SetCurrentPortString(pty.path() + ",BAUDRATE_9600");
    ASSERT_TRUE(link.OpenPortOrReport());
    EXPECT_TRUE(link.ComPortOpen());
    // A real second PortOpen would answer 5 and the link would close and reopen; the flag keeps the
    // open port untouched, so bytes already waiting are still there.
    ASSERT_EQ(::write(pty.master(), "Z", 1), 1);
    // The "Z" must survive this second call, which has to report success without touching the open
    // port.
    ASSERT_TRUE(link.OpenPortOrReport());
    std::uint8_t buf[4];
    std::uint32_t count = 0;
    ASSERT_EQ(link.ReadPort(buf, sizeof buf, count), SdkOk);
    EXPECT_EQ(std::string(buf, buf + count), "Z");
    link.ClosePort();
    EXPECT_FALSE(link.ComPortOpen());
}

} // namespace
} // namespace vorn
