// The simulator as a network service: secrets never reach its log, whatever way a frame is cut; a
// flood of random bytes keeps its memory bounded while another client is served; an idle client is
// let go; a parse that could never end at the end of input ends.

#include "platform/log_sink.h"
#include "sim/simulator.h"
#include "sim/storage_wire.h"
#include "unit/platform/temp_dir.h"
#include "unit/sim/sim_bytes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// AddressSanitizer keeps freed memory in quarantine, so the process size says nothing under it.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_TEST_UNDER_ASAN 1
#endif
#endif

namespace vorn::sim {
namespace {

using wire_test::B;
using wire_test::Bytes;
using wire_test::Cat;

const Bytes kPrefix = B("\x1B\x1C& V1 ");

int Connect(std::uint16_t port) {
    return wire_test::ConnectLoopback(port);
}

void SendAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

/// Reads what arrives within `ms` (until the first quiet 100 ms after a byte); eof when closed.
Bytes ReadSome(int fd, int ms, bool* eof = nullptr) {
    Bytes out;
    int wait = ms;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0)
            return out;
        std::uint8_t buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            if (eof)
                *eof = true;
            return out;
        }
        out.insert(out.end(), buf, buf + n);
        wait = 100;
    }
}

std::string HexOf(std::string_view text) {
    return hexSpaced(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// --- secrets ---------------------------------------------------------------------------------------

struct SecretCase {
    const char* name;
    std::vector<Bytes> pieces; ///< sent with a pause longer than the quiet flush between them
    std::string secret;        ///< must appear nowhere, in text or in hexadecimal
};

TEST(SimulatorSecrets, NoCutOrWholeFrameLeaksAPasswordToTheLogOrTheMessages) {
    const Bytes setval = Cat({kPrefix, B("setval \"wifi_password\" \"Hunter2Secret\"\r\n")});
    const Bytes setkey = Cat({kPrefix, B("setkey\r\n"), {0x01, 0x69, 0x00, 0x06}, B("Pw9876")});
    const SecretCase cases[] = {
        {"whole setval", {setval}, "Hunter2Secret"},
        {"setval cut in its value by a pause",
         {Bytes(setval.begin(), setval.begin() + 30), Bytes(setval.begin() + 30, setval.end())},
         "Secret"},
        {"setval cut in its key by a pause",
         {Bytes(setval.begin(), setval.begin() + 20), Bytes(setval.begin() + 20, setval.end())},
         "Hunter2Secret"},
        {"setval cut by the close", {Bytes(setval.begin(), setval.end() - 5)}, "Hunter2Sec"},
        {"wifi update parameters",
         {Cat({kPrefix, B("do \"wifi_update_params\" \"net1,WpaPass77,1\"\r\n")})},
         "WpaPass77"},
        {"sta password among other text",
         {B("SET\r\n"), Cat({kPrefix, B("setval \"wifi_sta_password\" \"StaPw55"), {0x0A}})},
         "StaPw55"},
        {"bluetooth password setkey cut",
         {Bytes(setkey.begin(), setkey.begin() + 21), Bytes(setkey.begin() + 21, setkey.end())},
         "Pw9876"},
        {"setkey without its prefix's end", {Bytes(setkey.begin(), setkey.begin() + 17)}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        std::mutex mutex;
        std::string messages;
        setLogSink([&](LogLevel, std::string_view, std::string_view m) {
            std::lock_guard lock(mutex);
            messages.append(m).append("\n");
        });
        {
            Simulator sim;
            ASSERT_TRUE(sim.setLogFile(dir.file("sim.log")));
            ASSERT_TRUE(sim.startTcp());
            const int fd = Connect(sim.port());
            for (std::size_t i = 0; i < c.pieces.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(450));
                SendAll(fd, c.pieces[i]);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ::close(fd);
            ASSERT_TRUE(sim.waitForDisconnects(1, 3000));
            sim.stop();
            EXPECT_GE(sim.eventCount(), 1u);
        }
        setLogSink({});
        const std::string log = test::TempDir::read(dir.file("sim.log"));
        EXPECT_FALSE(log.empty());
        if (c.secret.empty())
            continue;
        for (const std::string& where : {log, messages}) {
            EXPECT_EQ(where.find(c.secret), std::string::npos) << where;
            EXPECT_EQ(where.find(HexOf(c.secret)), std::string::npos) << where;
            // Not even a piece of it: any four characters of the secret in hexadecimal.
            EXPECT_EQ(where.find(HexOf(c.secret.substr(c.secret.size() - 4))), std::string::npos) << where;
        }
    }
}

// --- bounds ----------------------------------------------------------------------------------------

std::size_t VmRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoul(line.substr(6));
    return 0;
}

TEST(SimulatorBounds, HundredMegabytesOfRandomBytesKeepMemoryBoundedAndAnotherClientIsServed) {
    Simulator sim;
    Simulator::Limits limits;
    limits.logEvents = 10000;
    limits.logBytes = 4u << 20;
    limits.receivedBytes = 1u << 20;
    sim.setLimits(limits);
    ASSERT_TRUE(sim.startTcp());
    const std::size_t rssBefore = VmRssKb();

    constexpr std::size_t kTotal = 100u << 20;
    // The flood's sender reads (and drops) what comes back: a client that never reads is not read
    // from either once its replies pile up, which would stall this flood by design.
    std::thread flood([&] {
        const int fd = Connect(sim.port());
        std::thread drain([fd] {
            std::uint8_t buf[4096];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
        });
        std::mt19937_64 random(25);
        Bytes chunk(1 << 16);
        for (std::size_t sent = 0; sent < kTotal; sent += chunk.size()) {
            for (std::size_t i = 0; i < chunk.size(); i += 8) {
                const std::uint64_t r = random();
                std::memcpy(chunk.data() + i, &r, 8);
            }
            SendAll(fd, chunk);
        }
        ::shutdown(fd, SHUT_WR);
        drain.join();
        ::close(fd);
    });
    // While the flood runs, another client asks and is answered.
    ASSERT_TRUE(sim.waitForReceived(8u << 20, 30000));
    const int other = Connect(sim.port());
    SendAll(other, Cat({kPrefix, B("getval \"dpi\"\r\n")}));
    EXPECT_EQ(ReadSome(other, 5000), B("203"));
    ::close(other);
    flood.join();
    ASSERT_TRUE(sim.waitForDisconnects(2, 120000));
    EXPECT_GE(sim.receivedCount(), kTotal);

    EXPECT_LE(sim.received().size(), limits.receivedBytes);
    EXPECT_LE(sim.events().size(), limits.logEvents);
    EXPECT_GT(sim.eventCount(), sim.events().size()) << "older events were let go";
    // Before the limits the simulator held every byte and event: over 500 MB for this flood. Its
    // own buffers now stay within the limits (a few MB); the largest parse buffer is a job's cap.
    EXPECT_LT(sim.peakHeldBytes(), std::size_t{24} << 20);
#if !defined(VORN_TEST_UNDER_ASAN)
    // Outside AddressSanitizer (whose quarantine keeps freed memory) the process shows it too.
    const std::size_t rssAfter = VmRssKb();
    EXPECT_LT(rssAfter, rssBefore + 96 * 1024) << rssBefore << " kB -> " << rssAfter << " kB";
#else
    (void)rssBefore;
#endif
}

TEST(SimulatorBounds, AnIdleClientIsClosedAfterTheIdleTimeout) {
    Simulator sim;
    Simulator::Limits limits;
    limits.idleTimeoutMs = 300;
    sim.setLimits(limits);
    ASSERT_TRUE(sim.startTcp());
    const int fd = Connect(sim.port());
    SendAll(fd, Cat({kPrefix, B("getval \"dpi\"\r\n")}));
    EXPECT_EQ(ReadSome(fd, 2000), B("203"));
    bool eof = false;
    ReadSome(fd, 3000, &eof);
    EXPECT_TRUE(eof) << "the silent client was let go";
    EXPECT_TRUE(sim.waitForDisconnects(1, 1000));
    ::close(fd);
}

TEST(WireParserEnds, TheRestOfACutFrameNeverSwallowsTheNextQuestion) {
    const Bytes setval = Cat({kPrefix, B("setval \"wifi_password\" \"Hunter2Secret\"\r\n")});
    const Bytes setkey = Cat({kPrefix, B("setkey\r\n"), {0x01, 0x69, 0x00, 0x06}, B("Pw9876")});
    const Bytes getval = Cat({kPrefix, B("getval \"dpi\"\r\n")});
    struct Case {
        const char* name;
        Bytes cut; ///< what came before the pause
    };
    const Case cases[] = {
        {"a text frame cut in its value", Bytes(setval.begin(), setval.begin() + 30)},
        {"a binary frame cut in its header", Bytes(setkey.begin(), setkey.begin() + 17)},
        {"a binary frame cut in its value", Bytes(setkey.begin(), setkey.begin() + 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WireParser p;
        auto events = p.feed(c.cut, 0);
        auto flushed = p.idle(1000); // the quiet gap: the client gave up and asks again
        events.insert(events.end(), flushed.begin(), flushed.end());
        auto next = p.feed(getval, 1100);
        auto rest = p.finish();
        next.insert(next.end(), rest.begin(), rest.end());
        const auto asked = std::find_if(next.begin(), next.end(), [](const Event& e) {
            return e.kind == EventKind::Getval && e.key == "dpi";
        });
        EXPECT_NE(asked, next.end()) << "the question after the cut frame was taken for its rest";
    }
}

TEST(WireParserEnds, InputThatNoParseConsumesStillEndsAtTheEndOfInput) {
    const Bytes cases[] = {
        B("DOWNLOAD E,\"A.B,0,1,FF 01 ~#SE:B"), // a name without its closing quote, no line end
        B("DOWNLOAD E,\"NAME"),
    };
    for (const auto& in : cases) {
        WireParser p;
        auto events = p.feed(in, 0);
        auto rest = p.finish();
        events.insert(events.end(), rest.begin(), rest.end());
        EXPECT_FALSE(p.hasPending());
        ASSERT_FALSE(events.empty());
        std::size_t bytes = 0;
        for (const auto& e : events)
            bytes += e.raw.size() + e.data.size();
        EXPECT_GE(bytes, 1u);
    }
}

} // namespace
} // namespace vorn::sim
