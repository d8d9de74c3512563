/*
 * Runs the whole simulator behind a real TCP port or pseudo terminal and talks to it as a client
 * would. Client writes bytes and reads until the line goes quiet, while the simulator's own side
 * is checked through its events, received bytes and counters. As the two run at the same time,
 * tests wait for an event or a disconnect before they look at that side. Faults are set before the
 * port opens, and the tests for them then look at when, how much and how correctly the answer
 * arrives.
 */
#include "protocol/checksums.h"
#include "sim/simulator.h"
#include "unit/sim/sim_bytes.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A plain client over a descriptor (TCP socket or pty), independent of the product's transports.
class Client {
public:
    // Takes over the descriptor and closes it at the end; -1 means there is nothing left to close.
    explicit Client(int fd) : fd_(fd) {}
    static Client tcp(std::uint16_t port) { return Client(wire_test::ConnectLoopback(port)); }
    ~Client() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Leaves -1 behind so that only the new owner closes the descriptor. This is needed when a
    // vector of clients grows, and having a move constructor also rules out copies, which would
    // close the same descriptor twice.
    Client(Client&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }

    // The assertion leaves only this function when a write falls short; the test itself goes on.
    void send(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
    void send(std::string_view s) { send(Bytes(s.begin(), s.end())); }

    /// Reads until `quietMs` pass without a byte (after the first one, or `firstMs` for the first).
    /// eof is set when the peer closed.
    Bytes read(int firstMs, int quietMs = 100) {
        Bytes out;
        int wait = firstMs;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            // Zero means the time ran out and a negative value is an error; both end the read with
            // whatever has arrived so far.
            if (::poll(&p, 1, wait) <= 0)
                return out;
            std::uint8_t buf[1024];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            // Zero is an orderly close, but a failed read, such as one on a reset connection,
            // counts as the end as well.
            if (n <= 0) {
                eof = true;
                return out;
            }
            out.insert(out.end(), buf, buf + n);
            // From here the shorter wait applies, and it starts again with every chunk, so a
            // steady stream can take longer in total than either limit.
            wait = quietMs;
        }
    }
    void close() {
        ::close(fd_);
        // Keeps the destructor from closing the number again, which by then could belong to
        // another descriptor.
        fd_ = -1;
    }
    bool eof = false;

private:
    int fd_;
};

const Bytes kPrefix{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20};

Bytes getval(std::string_view key) {
    Bytes b = kPrefix;
    std::string body = "getval \"" + std::string(key) + "\"\r\n";
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes str(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Simulator, AnswersGetvalOverTcpAndLogsTheFrame) {
    Simulator sim;
    ASSERT_TRUE(sim.startTcp());
    // The test names no port and asks for the one in use, so it doesn't depend on a fixed number
    // being free.
    ASSERT_NE(sim.port(), 0);
    Client c = Client::tcp(sim.port());
    c.send(getval("ppl"));
    EXPECT_EQ(c.read(2000), str("tsc"));
    ASSERT_TRUE(sim.waitForEvents(1, 2000));
    auto events = sim.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Getval);
    EXPECT_EQ(events[0].key, "ppl");
    EXPECT_EQ(sim.received(), getval("ppl"));
    EXPECT_TRUE(sim.errors().empty());
}

TEST(Simulator, StateSetThroughTheApiIsAnswered) {
    Simulator sim;
    ASSERT_TRUE(sim.startTcp());
    sim.setSerialNumber("SN-0042");
    sim.setLanguage(4);
    Client c = Client::tcp(sim.port());
    c.send(getval("serial_no"));
    EXPECT_EQ(c.read(2000), str("SN-0042"));
    c.send(Bytes{0x1B, 0x1B, 0x08});
    EXPECT_EQ(c.read(2000), Bytes{4});
    // The frame goes out in two writes, so the parser has to join it however the bytes are split
    // on arrival.
    c.send(kPrefix);
    c.send(str("setval \"density\" \"12\"\r\n"));
    // Three events: the two questions above and this setval, which has no reply to wait for.
    ASSERT_TRUE(sim.waitForEvents(3, 2000));
    EXPECT_EQ(sim.value("density"), "12");
}

TEST(Simulator, FourClientsAreServedAtOnceAndAFifthWaitsItsTurn) {
    Simulator sim;
    ASSERT_TRUE(sim.startTcp());
    // A client that stays connected (an idle one, or one that sends without end) does not keep the
    // others from the printer.
    std::vector<Client> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(Client::tcp(sim.port()));
        clients.back().send(getval("dpi"));
        // Reading the answer before the next client connects proves that this one is being served
        // and not just waiting.
        EXPECT_EQ(clients.back().read(2000), str("203")) << "client " << i;
    }
    // The fifth connection is taken by the kernel's backlog but not served until one leaves.
    Client fifth = Client::tcp(sim.port());
    fifth.send(getval("ppl"));
    EXPECT_TRUE(fifth.read(300).empty());
    clients.front().close();
    // The question was sent while nobody served this client, and it is answered now without being
    // sent again.
    EXPECT_EQ(fifth.read(2000), str("tsc"));
    EXPECT_EQ(sim.connectionsAccepted(), 5);
}

TEST(Simulator, WaitUntilServedCoversClientsThatLeftBeforeTheirTurn) {
    Simulator sim;
    ASSERT_TRUE(sim.startTcp());
    // Four clients hold the printer, so the ones that write and leave at once wait in the backlog:
    // the simulator has not even accepted them when they are gone.
    std::vector<Client> holders;
    for (int i = 0; i < 4; ++i)
        holders.push_back(Client::tcp(sim.port()));
    for (int i = 0; i < 3; ++i) {
        // The client closes at the end of each pass, right after writing.
        Client c = Client::tcp(sim.port());
        c.send(kPrefix);
        c.send(str("setval \"density\" \"" + std::to_string(10 + i) + "\"\r\n"));
    }
    // The short limit is meant to run out, as the four holders keep their places.
    EXPECT_FALSE(sim.waitUntilServed(200)) << "the holders are still connected";
    holders.clear();
    ASSERT_TRUE(sim.waitUntilServed(3000));
    // Four holders and three short visits make seven. The visits are served in the order they
    // connected, so the last density, 12, is the one that stays.
    EXPECT_EQ(sim.connectionsAccepted(), 7);
    EXPECT_EQ(sim.value("density"), "12");
}

TEST(Simulator, IncompleteFrameIsLoggedAsBadWhenTheClientLeaves) {
    Simulator sim;
    ASSERT_TRUE(sim.startTcp());
    {
        Client c = Client::tcp(sim.port());
        Bytes cut = getval("ppl");
        // Cuts off the closing CR LF, so the frame has everything but its end.
        cut.resize(cut.size() - 2);
        c.send(cut);
    }
    ASSERT_TRUE(sim.waitForDisconnects(1, 2000));
    auto errors = sim.errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].note.find("bad frame: incomplete"), std::string::npos) << errors[0].note;
}

// A simulator with faults set before the client connects.
class SimulatorFaults : public ::testing::Test {
protected:
    Client connectWith(const Faults& f) {
        // The faults go in before the port opens, so the first connection already meets them.
        sim.setFaults(f);
        EXPECT_TRUE(sim.startTcp());
        return Client::tcp(sim.port());
    }
    // Being a member, it outlives the Client in the test body, which therefore closes first.
    Simulator sim;
};

TEST_F(SimulatorFaults, NeverReplyStaysSilentButLogs) {
    Faults f;
    f.neverReply = true;
    Client c = connectWith(f);
    c.send(getval("ppl"));
    // Waiting for the event first shows that the frame was handled, so the silence after it can't
    // be mere slowness.
    ASSERT_TRUE(sim.waitForEvents(1, 2000));
    EXPECT_TRUE(c.read(300).empty());
}

TEST_F(SimulatorFaults, DelayedReplyArrivesLater) {
    Faults f;
    f.replyDelayMs = 600;
    Client c = connectWith(f);
    c.send(getval("ppl"));
    // The event is logged before the delay has passed, which leaves time to see that nothing comes
    // early.
    ASSERT_TRUE(sim.waitForEvents(1, 2000));
    EXPECT_TRUE(c.read(150).empty());
    EXPECT_EQ(c.read(3000), str("tsc"));
}

TEST_F(SimulatorFaults, GarbageReplyHasTheLengthButNoRightByte) {
    Faults f;
    f.garbageReply = true;
    Client c = connectWith(f);
    c.send(str("ZZZCR\n"));
    Bytes b = c.read(2000);
    ASSERT_EQ(b.size(), 256u);
    EXPECT_NE(b[0], 0x78);
    // The loop compares bytes 1 to 253; the two sum bytes are left out.
    auto block = sim.block();
    for (std::size_t i = 1; i < 254; ++i)
        EXPECT_NE(b[i], block[i]) << i;
}

TEST_F(SimulatorFaults, SplitReplyComesInTwoParts) {
    Faults f;
    f.splitAfter = 200;
    f.splitDelayMs = 500;
    Client c = connectWith(f);
    c.send(Bytes{0x12, 0x62});
    // The quiet time of 150 ms has to stay below the split delay of 500 ms, or both parts would be
    // read as one. Of the 256 bytes, 200 come first and 56 later.
    Bytes first = c.read(2000, 150);
    EXPECT_EQ(first.size(), 200u);
    Bytes rest = c.read(3000);
    EXPECT_EQ(rest.size(), 56u);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first[0], 0x78);
    EXPECT_EQ(first[254] | (first[255] << 8), ByteSum16(std::span(first).first(254)));
}

TEST_F(SimulatorFaults, CloseAfterReceivedDropsTheConnectionMidFrame) {
    Faults f;
    // The frame is 21 bytes long, so ten bytes cover the seven of the prefix and "get", and the
    // cut falls inside the verb.
    f.closeAfterReceived = 10;
    Client c = connectWith(f);
    c.send(getval("ppl"));
    Bytes got = c.read(2000);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(c.eof);
    ASSERT_TRUE(sim.waitForDisconnects(1, 2000));
    // The rest of what the client wrote must not be counted as received.
    EXPECT_EQ(sim.received().size(), 10u);
    ASSERT_EQ(sim.errors().size(), 1u); // the cut frame
}

TEST_F(SimulatorFaults, CloseAfterSentCutsTheReply) {
    Faults f;
    // The version is longer than two bytes, so the close falls in the middle of the answer.
    f.closeAfterSent = 2;
    Client c = connectWith(f);
    c.send(str("ZZZGETVERSION\r\n"));
    Bytes got = c.read(2000);
    EXPECT_EQ(got, (Bytes{1, 2}));
    EXPECT_TRUE(c.eof);
}

TEST_F(SimulatorFaults, CorruptBlockSumOverTheWire) {
    Faults f;
    f.corruptBlockSum = true;
    Client c = connectWith(f);
    c.send(str("ZZZCR\n"));
    Bytes b = c.read(2000);
    ASSERT_EQ(b.size(), 256u);
    EXPECT_EQ(b[0], 0x78);
    EXPECT_NE(b[254] | (b[255] << 8), ByteSum16(std::span(b).first(254)));
}

TEST(Simulator, PtyIsARawSerialLine) {
    Simulator sim;
    ASSERT_TRUE(sim.startPty());
    std::string path = sim.ptyPath();
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test
    // process.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    Client c(fd);
    // CR, LF and 0x12 must cross untranslated in both directions.
    c.send(Bytes{0x12, 0x62});
    Bytes b = c.read(2000);
    ASSERT_EQ(b.size(), 256u);
    EXPECT_EQ(b[0], 0x78);
    c.send(getval("ppl"));
    EXPECT_EQ(c.read(2000), str("tsc"));
    ASSERT_TRUE(sim.waitForEvents(2, 2000));
    EXPECT_TRUE(sim.errors().empty());
}

TEST(Simulator, LogFileHoldsOneJsonLinePerEvent) {
    std::string path = ::testing::TempDir() + "sim_log_test.jsonl";
    // Removes what an earlier run may have left, so the count of two lines below speaks for this
    // run only.
    std::remove(path.c_str());
    {
        // The inner scope ends the simulator before the file is read.
        Simulator sim;
        ASSERT_TRUE(sim.setLogFile(path));
        ASSERT_TRUE(sim.startTcp());
        Client c = Client::tcp(sim.port());
        c.send(getval("dpi"));
        c.send(str("CLS\r\nPRINT 1\r\n"));
        // The client is still connected here, so the job has to be logged without waiting for it
        // to leave. Its two lines make one event.
        ASSERT_TRUE(sim.waitForEvents(2, 2000));
    }
    std::ifstream in(path);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["kind"], "getval");
    EXPECT_EQ(lines[1]["kind"], "job");
    EXPECT_EQ(lines[1]["key"], "TSPL");
}

TEST(Simulator, StopsPromptlyWithAClientConnected) {
    // Hundreds of tests start and stop simulators; none may hang on a connected client.
    for (int i = 0; i < 50; ++i) {
        Simulator sim;
        ASSERT_TRUE(sim.startTcp());
        Client c = Client::tcp(sim.port());
        c.send(Bytes{0x1B}); // an unfinished frame is pending
        // Without this wait stop() could run before the byte arrives, and the case of a pending
        // frame would not be tested.
        ASSERT_TRUE(sim.waitForReceived(1, 2000));
        sim.stop();
        EXPECT_FALSE(sim.running());
    }
}

TEST(Simulator, TakenPortIsAClearError) {
    Simulator a;
    ASSERT_TRUE(a.startTcp());
    Simulator b;
    std::string error;
    EXPECT_FALSE(b.startTcp("127.0.0.1", a.port(), &error));
    // The message has to name the port, so that the user can see which one is taken.
    EXPECT_NE(error.find(std::to_string(a.port())), std::string::npos) << error;
    EXPECT_FALSE(b.startTcp("not-an-address", 0, &error));
}

} // namespace
} // namespace vorn::sim
