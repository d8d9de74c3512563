// The simulated printer's firmware modes, written from the wire format: a package taken section by
// section (result bytes from the profile, one more for the whole package once the line is quiet),
// OtaPackets checked for offset, length and CRC-32 and assembled, and the faults of the profile.

#include "protocol/checksums.h"
#include "sim/firmware_sim.h"
#include "sim/printer_state.h"
#include "sim/simulator.h"
#include "unit/sim/sim_bytes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds a text frame: the prefix (ESC, FS and the rest of the literal), the body, then CR LF. The
// quotes around a key belong to the body, so callers write them themselves.
Bytes Frame(std::string_view body) {
    const std::string text = "\x1B\x1C& V1 " + std::string(body) + "\r\n";
    return Bytes(text.begin(), text.end());
}

/// The one event of a complete frame.
Event Parse(const Bytes& bytes) {
    // A fresh parser for each call, so no bytes of an earlier frame can mix with this one.
    WireParser parser;
    parser.append(bytes, 0);
    auto events = parser.next();
    EXPECT_EQ(events.size(), 1u);
    // EXPECT does not stop the function, so an empty list still needs a value to return; the
    // default Event keeps events[0] from being read out of range.
    return events.empty() ? Event{} : events[0];
}

// Appends v low byte first, whatever the byte order of the host: 0x12345678 becomes 78 56 34 12.
void Le32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A section header of 76 bytes: size at 4 to 7 and type at 8 to 11, both low byte first, and the
// name from 12. The rest stays zero, which also pads the name. The name is copied without a length
// check and must fit in the 64 bytes left.
Bytes Header(std::uint32_t size, std::uint32_t type, std::string_view name) {
    Bytes h(76, 0);
    for (int i = 0; i < 4; ++i) {
        h[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        h[8 + i] = static_cast<std::uint8_t>(type >> (8 * i));
    }
    std::copy(name.begin(), name.end(), h.begin() + 12);
    return h;
}

/// The fields and payload that follow a do "ota" frame.
Bytes PacketTail(std::uint32_t offset, const Bytes& payload,
                 std::optional<std::uint32_t> crc = std::nullopt) {
    // Twelve bytes of fields come before the payload. Without a crc argument the right checksum is
    // computed; passing one is how a test makes a damaged packet.
    Bytes out;
    Le32(out, offset);
    Le32(out, static_cast<std::uint32_t>(payload.size()));
    Le32(out, crc.value_or(Crc32Zero(payload, 0, payload.size())));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// What one call of take() gave back. taken can be less than what was offered: the receiver leaves
// bytes that are not its own.
struct Fed {
    std::size_t taken = 0;
    Bytes reply;
    std::vector<Event> events;
    bool finished = false;
};

// The clock is an argument, so tests move time by hand instead of sleeping; those that do not
// depend on time leave it at 0.
Fed Feed(StreamReceiver& r, const Bytes& bytes, PrinterState& state, std::uint64_t now = 0) {
    Fed f;
    f.taken = r.take(bytes, now, state, f.reply, f.events, f.finished);
    return f;
}

// A repeatable pattern that differs by seed, so swapped or misplaced packets show up in the
// assembled image. Seed 1 gives 1, 14, 27 and so on, modulo 256.
Bytes Payload(std::size_t n, int seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(i * 13 + static_cast<std::size_t>(seed));
    return out;
}

TEST(FirmwareSim, PackLengthOnlyInUpdateMode) {
    PrinterState state = defaultProfile().state;
    state.firmware.packLength = 0x12345678;
    Event ask = Parse(Frame("getval \"pack_length\""));
    // An empty reply is not the same as no value: the question is taken as a firmware one but
    // nothing is sent. No value, as for "dpi" below, means that this function does not handle the
    // event.
    EXPECT_EQ(respondFirmware(ask, state, nullptr), Bytes{});
    Event enter = Parse(Frame("do \"enter_ota\""));
    ASSERT_TRUE(respondFirmware(enter, state, nullptr).has_value());
    EXPECT_EQ(state.firmware.mode, FirmwareSimState::Mode::Update);
    Event again = Parse(Frame("getval \"pack_length\""));
    EXPECT_EQ(respondFirmware(again, state, nullptr), (Bytes{0x78, 0x56, 0x34, 0x12}));
    Event other = Parse(Frame("getval \"dpi\""));
    EXPECT_FALSE(respondFirmware(other, state, nullptr).has_value());
}

TEST(FirmwareSim, PacketsAreCheckedAndAssembled) {
    PrinterState state = defaultProfile().state;
    state.firmware.packLength = 1024;
    // These four bytes, without the frame prefix, enter update mode just as the text command does.
    Event enter = Parse(Bytes{0x1D, 0x75, 0x55, 0xAA});
    respondFirmware(enter, state, nullptr);
    ASSERT_EQ(state.firmware.mode, FirmwareSimState::Mode::Update);

    const Bytes p0 = Payload(1024, 1), p1 = Payload(1024, 2), p2 = Payload(100, 3);
    // The order of the cases matters, since they share one state. Only an accepted packet moves
    // the expected offset: it is 1024 after the first, stays there through the three refusals, and
    // becomes 2048 after the second. The last packet has 100 bytes, fewer than the pack length of
    // 1024, and that ends the image at 2148, so one more packet gets status 4.
    const struct {
        const char* what;
        Bytes tail;
        std::uint8_t status;
    } cases[] = {
        {"first packet", PacketTail(0, p0), 0},
        {"wrong offset", PacketTail(0, p1), 2},
        {"bad CRC", PacketTail(1024, p1, 0xDEADBEEF), 1},
        {"too long", PacketTail(1024, Payload(1025, 4)), 3},
        {"second packet", PacketTail(1024, p1), 0},
        {"last packet", PacketTail(2048, p2), 0},
        {"after the image was whole", PacketTail(2148, p2), 4},
    };
    // Counts refused packets too: byte 3 of the reply is the number of the packet since update
    // mode began, not of the accepted ones.
    int index = 0;
    for (const auto& c : cases) {
        Event ota = Parse(Frame("do \"ota\""));
        EXPECT_FALSE(ota.error) << c.what;
        std::unique_ptr<StreamReceiver> receiver;
        // The frame only announces the packet. The receiver handed out here takes the raw bytes
        // that follow it, and each packet needs its own.
        ASSERT_TRUE(respondFirmware(ota, state, &receiver).has_value());
        ASSERT_TRUE(receiver) << c.what;
        // In two pieces, as a transport may deliver it.
        const std::size_t half = 6; // inside the offset, length and CRC fields
        Fed first =
            Feed(*receiver, Bytes(c.tail.begin(), c.tail.begin() + static_cast<std::ptrdiff_t>(half)), state);
        // Six bytes end in the middle of the length field, so there can be no verdict yet.
        EXPECT_FALSE(first.finished) << c.what;
        Fed rest =
            Feed(*receiver, Bytes(c.tail.begin() + static_cast<std::ptrdiff_t>(half), c.tail.end()), state);
        ASSERT_TRUE(rest.finished) << c.what;
        ASSERT_EQ(rest.reply.size(), 8u) << c.what;
        EXPECT_EQ(rest.reply[0], 0x1B);
        EXPECT_EQ(rest.reply[3], index) << c.what;
        EXPECT_EQ(rest.reply[7], c.status) << c.what;
        ASSERT_EQ(rest.events.size(), 1u);
        EXPECT_EQ(rest.events[0].kind, EventKind::Firmware);
        EXPECT_EQ(rest.events[0].error, c.status != 0) << c.what;
        ++index;
    }
    // Only the three accepted payloads may be in the image, in order; the four refused ones must
    // leave no trace but their count.
    Bytes whole = p0;
    whole.insert(whole.end(), p1.begin(), p1.end());
    whole.insert(whole.end(), p2.begin(), p2.end());
    EXPECT_EQ(state.firmware.image, whole);
    EXPECT_EQ(state.firmware.imageCrc32, Crc32Zero(whole, 0, whole.size()));
    EXPECT_TRUE(state.firmware.imageComplete);
    EXPECT_EQ(state.firmware.packetsRefused, 4);
}

TEST(FirmwareSim, PacketFaultsFromTheProfile) {
    Profile profile;
    std::string error;
    ASSERT_TRUE(parseProfile(
        R"({"firmware": {"pack_length": 16, "corrupt_packet": 1, "silent_from_packet": 3}})", profile, error))
        << error;
    PrinterState state = profile.state;
    Event enter = Parse(Frame("do \"enter_ota\""));
    respondFirmware(enter, state, nullptr);
    std::uint8_t statuses[4] = {};
    std::size_t replies[4] = {};
    // Packets are counted from 0, as in the profile. The offsets sent are 0, 16, 16 and 32. Packet
    // 1 carries a correct CRC, so its status 1 comes from the profile alone.
    for (std::uint32_t i = 0; i < 4; ++i) {
        Event ota = Parse(Frame("do \"ota\""));
        std::unique_ptr<StreamReceiver> receiver;
        respondFirmware(ota, state, &receiver);
        // Packet 1 arrives damaged and is refused, so packet 2 is sent for the same offset.
        const std::uint32_t offset = i <= 1 ? i * 16 : (i - 1) * 16;
        Fed fed = Feed(*receiver, PacketTail(offset, Payload(16, static_cast<int>(i))), state);
        replies[i] = fed.reply.size();
        // A silent packet has no byte 7 to read; 0xFF stands for it and matches none of the
        // statuses expected here.
        statuses[i] = fed.reply.empty() ? 0xFF : fed.reply[7];
    }
    EXPECT_EQ(statuses[0], 0);
    EXPECT_EQ(statuses[1], 1); // bad CRC
    EXPECT_EQ(statuses[2], 0);
    EXPECT_EQ(replies[3], 0u); // silent
}

TEST(FirmwareSim, APackageIsAnsweredSectionBySectionAndAsAWhole) {
    Profile profile;
    std::string error;
    ASSERT_TRUE(
        parseProfile(R"({"firmware": {"package_result": 0, "package_end_quiet_ms": 200}})", profile, error));
    PrinterState state = profile.state;
    Event dfu = Parse(Frame("do \"dfu\""));
    std::unique_ptr<StreamReceiver> receiver;
    respondFirmware(dfu, state, &receiver);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(state.firmware.mode, FirmwareSimState::Mode::Download);

    // A section is answered as soon as its header is in, before any of its body; the body itself
    // gets no reply.
    Fed h1 = Feed(*receiver, Header(3000, 7, "boot.bin"), state, 1000);
    EXPECT_EQ(h1.reply, Bytes{0});
    EXPECT_EQ(receiver->msUntilIdle(1000), -1); // inside a section: no end yet
    Fed b1 = Feed(*receiver, Payload(3000, 1), state, 1010);
    EXPECT_TRUE(b1.reply.empty());
    // The body ended at 1010, so the package would end at 1210. The next header arrives at 1100,
    // before that, and starts the wait anew: it is then due at 1300.
    EXPECT_EQ(receiver->msUntilIdle(1010), 200);
    // A section of size 0 is complete with its header alone, so the quiet time can run at once.
    Fed h2 = Feed(*receiver, Header(0, 9, "empty"), state, 1100);
    EXPECT_EQ(h2.reply, Bytes{0});
    EXPECT_FALSE(h2.finished);
    EXPECT_EQ(receiver->msUntilIdle(1300), 0);

    Bytes reply;
    std::vector<Event> events;
    bool finished = false;
    receiver->idle(1300, state, reply, events, finished);
    EXPECT_EQ(reply, Bytes{0});
    EXPECT_TRUE(finished);
    EXPECT_EQ(state.firmware.mode, FirmwareSimState::Mode::Normal);
    ASSERT_EQ(state.firmware.sections.size(), 2u);
    EXPECT_EQ(state.firmware.sections[0].name, "boot.bin");
    EXPECT_EQ(state.firmware.sections[0].type, 7u);
    EXPECT_TRUE(state.firmware.sections[1].complete);
    // The stored package keeps the headers as well as the bodies.
    EXPECT_EQ(state.firmware.package.size(), 76u + 3000u + 76u);
    EXPECT_TRUE(state.firmware.packageAnswered);
}

TEST(FirmwareSim, ARefusedSectionAndASilentOne) {
    Profile profile;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({"firmware": {"section_results": [0, 4]}})", profile, error));
    PrinterState state = profile.state;
    Event dfu = Parse(Frame("do \"dfu\""));
    // No receiver is asked for here; the mode kept in the state is enough for firmwareModeReceiver
    // to make one.
    respondFirmware(dfu, state, nullptr);
    auto receiver = firmwareModeReceiver(state); // a new connection in download mode
    ASSERT_TRUE(receiver);
    Bytes two = Header(4, 1, "a");
    const Bytes body = {1, 2, 3, 4};
    two.insert(two.end(), body.begin(), body.end());
    const Bytes second = Header(10, 2, "b");
    two.insert(two.end(), second.begin(), second.end());
    two.push_back(0xEE); // a byte after the refused header goes back to the frame parser
    Fed fed = Feed(*receiver, two, state);
    EXPECT_EQ(fed.reply, (Bytes{0, 4}));
    // A refusal ends the download at once: neither the 10 bytes of the body nor the quiet time is
    // waited for. Of the 157 bytes, 156 are taken.
    EXPECT_TRUE(fed.finished);
    EXPECT_EQ(fed.taken, two.size() - 1);
    EXPECT_EQ(state.firmware.mode, FirmwareSimState::Mode::Normal);
    EXPECT_FALSE(firmwareModeReceiver(state));

    ASSERT_TRUE(parseProfile(R"({"firmware": {"silent_from_section": 1}})", profile, error));
    state = profile.state;
    respondFirmware(dfu, state, nullptr);
    receiver = firmwareModeReceiver(state);
    Fed quiet = Feed(*receiver, two, state);
    // Section 0 is still answered and section 1 is not. Without a refusal the download goes on, so
    // the last byte, left over before, is now taken too.
    EXPECT_EQ(quiet.reply, Bytes{0});
    EXPECT_FALSE(quiet.finished);
    EXPECT_EQ(quiet.taken, two.size());
    EXPECT_EQ(receiver->msUntilIdle(100000), -1); // and no end result either
}

TEST(FirmwareSim, ProfileMembersAreChecked) {
    const char* bad[] = {
        R"({"firmware": []})",
        R"({"firmware": {"section_results": [256]}})",
        R"({"firmware": {"pack_length": -1}})",
        R"({"firmware": {"package_result": 300}})",
        R"({"firmware": {"package_end_quiet_ms": -5}})",
    };
    for (const char* text : bad) {
        Profile p;
        std::string error;
        EXPECT_FALSE(parseProfile(text, p, error)) << text;
        // The message must name the member at fault, not just report a failure.
        EXPECT_NE(error.find("firmware"), std::string::npos) << error;
    }
}

int Connect(std::uint16_t port) {
    return wire_test::ConnectLoopback(port);
}

// Waits up to ms for the first byte, then returns after 50 ms without another, or at the end of
// the connection. Empty means that nothing came in time.
Bytes ReadFor(int fd, int ms) {
    Bytes out;
    pollfd p{fd, POLLIN, 0};
    while (::poll(&p, 1, ms) > 0) {
        std::uint8_t buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        out.insert(out.end(), buf, buf + n);
        ms = 50;
    }
    return out;
}

TEST(FirmwareSim, DownloadModeOutlastsTheConnectionThatStartedIt) {
    Profile profile = defaultProfile();
    profile.state.firmware.packageEndQuietMs = 100;
    Simulator sim(profile);
    ASSERT_TRUE(sim.startTcp());
    const int first = Connect(sim.port());
    const Bytes dfu = Frame("do \"dfu\"");
    ASSERT_EQ(::write(first, dfu.data(), dfu.size()), static_cast<ssize_t>(dfu.size()));
    // Closing before the command was handled could lose the mode change, and the second connection
    // must not start until the first is gone.
    ASSERT_TRUE(sim.waitForEvents(1, 2000));
    ::close(first);
    ASSERT_TRUE(sim.waitForDisconnects(1, 2000));

    const int second = Connect(sim.port());
    Bytes package = Header(5, 1, "x");
    for (int i = 0; i < 5; ++i)
        package.push_back(static_cast<std::uint8_t>(i));
    // The header goes alone so that its answer is read apart from the result of the package; both
    // are a single 0 and could not be told from each other.
    ASSERT_EQ(::write(second, package.data(), 76), 76);
    EXPECT_EQ(ReadFor(second, 1000), Bytes{0});
    ASSERT_EQ(::write(second, package.data() + 76, 5), 5);
    // Quiet for 100 ms after the body: the result of the whole package.
    EXPECT_EQ(ReadFor(second, 1000), Bytes{0});
    ::close(second);
    const PrinterState state = sim.state();
    EXPECT_EQ(state.firmware.package, package);
    EXPECT_TRUE(state.firmware.packageAnswered);
    EXPECT_TRUE(sim.errors().empty());
}

} // namespace
} // namespace vorn::sim
