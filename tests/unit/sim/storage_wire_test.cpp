// The simulated printer's side of storage: the emulated languages' storage commands on the wire (whole,
// split across reads, cut short), the DPL control characters, and the block receiver's answers.

#include "protocol/checksums.h"
#include "sim/simulator.h"
#include "sim/storage_responder.h"
#include "sim/storage_wire.h"
#include "unit/sim/sim_bytes.h"

#include <gtest/gtest.h>

namespace vorn::sim {
namespace {

using wire_test::B;
using wire_test::Bytes;
using wire_test::Cat;

// Feeds the input to a fresh parser and returns its events in order. A splitAt of 0, or one at or
// past the end, gives a single feed; otherwise the bytes arrive as two reads at times 0 and 1.
// finish() then brings out what the parser still holds, so a command cut short shows up as an
// event instead of staying in the buffer.
std::vector<Event> Parse(const Bytes& in, const StorageDialect& dialect = {}, std::size_t splitAt = 0) {
    WireParser p;
    p.setStorageDialect(dialect);
    std::vector<Event> out;
    if (splitAt > 0 && splitAt < in.size()) {
        out = p.feed(std::span(in).first(splitAt), 0);
        auto more = p.feed(std::span(in).subspan(splitAt), 1);
        out.insert(out.end(), more.begin(), more.end());
    } else {
        out = p.feed(in, 0);
    }
    auto rest = p.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// One command and the single event it must give: language is compared with the event's key, action
// with its argument. The dpl flag picks the dialect the parser is set to before the bytes go in.
struct CommandCase {
    const char* name;
    Bytes input;
    bool dpl;
    const char* language;
    const char* action;
    std::string value;
    Bytes data;
};

TEST(StorageWire, EachCommandWholeAndSplit) {
    // Two letters, a little-endian size of 20 and 14 filler bytes: 2 + 4 + 14 = 20. The DPL image
    // command carries no length of its own, so this size field is the one length in that input and
    // has to match the real byte count.
    const Bytes bmp = Cat({B("BM"), {20, 0, 0, 0}, Bytes(14, 7)}); // a 20-byte "BMP"
    const CommandCase cases[] = {
        {"tspl list", B("~!F\r\n"), false, "TSPL", "list", "", {}},
        {"tspl kill", B("KILL E,\"LOGO.BMP\"\r\n"), false, "TSPL", "delete", "LOGO.BMP", {}},
        {"tspl run", B("RUN \"A.BAS\"\r\n"), false, "TSPL", "run", "A.BAS", {}},
        {"tspl download bmp",
         Cat({B("DOWNLOAD E,\"P.BMP\",5,"), {1, 2, 0x0D, 0x0A, 5}}),
         false,
         "TSPL",
         "download",
         "P.BMP",
         {1, 2, 0x0D, 0x0A, 5}},
        {"tspl download file",
         Cat({B("DOWNLOAD E,\"F.ttf\"\r\n"), {9, 8, 7}, B("\r\nEOP\r\n")}),
         false,
         "TSPL",
         "download",
         "F.ttf",
         {9, 8, 7}},
        {"zpl graphic", B("~DGE:G.GRF,2,1,0F A0 "), false, "ZPL", "download", "G.GRF", {0x0F, 0xA0}},
        {"zpl font", Cat({B("~DSE:F.FNT,2,"), {0, 1, 2, 3}}), false, "ZPL", "font", "F.FNT", {0, 1, 2, 3}},
        {"dpl image", Cat({{0x01, 'D', 0x02}, B("IEBLOGO"), {0x0D}, bmp}), true, "DPL", "download", "LOGO",
         bmp},
        {"dpl font",
         Cat({{0x01, 'D', 0x02}, B("iET51ARIAL"), {0x0D}, B("00000003"), {4, 5, 6}}),
         true,
         "DPL",
         "font",
         "51ARIAL",
         {4, 5, 6}},
        {"dpl directory", Cat({{0x02}, B("WG\r\n")}), true, "DPL", "list", "pictures", {}},
        {"dpl delete", Cat({{0x02}, B("xEGLOGO"), {0x0D}, B("\r\n")}), true, "DPL", "delete", "LOGO", {}},
        {"dpl label",
         Cat({{0x02}, B("L\r\n1Y1100000000000LOGO\r\nE\r\r\n")}),
         true,
         "DPL",
         "label",
         "\x02L\r\n1Y1100000000000LOGO\r\nE\r\r\n",
         {}},
    };
    for (const auto& c : cases) {
        // 0 feeds the command whole, 3 cuts it near its start, and size - 1 holds back the last
        // byte. For "~!F\r\n" the cuts fall after the F and between CR and LF.
        for (std::size_t split : {std::size_t{0}, std::size_t{3}, c.input.size() - 1}) {
            SCOPED_TRACE(std::string(c.name) + " split at " + std::to_string(split));
            StorageDialect dialect;
            dialect.dpl = c.dpl;
            const auto events = Parse(c.input, dialect, split);
            // One event exactly: a closing CR LF must be swallowed with its command, and a split
            // must not produce an early event for the first part.
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].kind, EventKind::Storage);
            EXPECT_FALSE(events[0].error) << events[0].note;
            EXPECT_EQ(events[0].key, c.language);
            EXPECT_EQ(events[0].argument, c.action);
            EXPECT_EQ(events[0].value, c.value);
            EXPECT_EQ(events[0].data, c.data);
        }
    }
}

TEST(StorageWire, DplCommandsNeedDplAndItsCodes) {
    // The same directory request with the alternate codes: ~ for STX and | for CR.
    StorageDialect alternate{true, 0x5E, 0x7E, 0x7C};
    auto events = Parse(B("~xEGLOGO|\r\n"), alternate);
    // The CR LF after the alternate CR code belongs to the command too, so it adds no second
    // event.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].argument, "delete");
    EXPECT_EQ(events[0].value, "LOGO");
    // A TSPL printer does not take STX commands.
    events = Parse(Cat({{0x02}, B("WG\r\n")}));
    ASSERT_FALSE(events.empty());
    EXPECT_TRUE(events[0].error);
    // A DPL printer takes no TSPL listing as storage command.
    events = Parse(B("~!F\r\n"), StorageDialect{true, 1, 2, 0x0D});
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events[0].kind, EventKind::Storage);
}

TEST(StorageWire, CommandsCutShortAreErrors) {
    // The first input announces 100 bytes and brings 3. The second announces 4 and brings the two
    // bytes 0F and A0.
    const Bytes cases[] = {
        B("DOWNLOAD E,\"P.BMP\",100,abc"), B("~DGE:G.GRF,4,2,0F A0 "),
        Cat({B("DOWNLOAD E,\"F.ttf\"\r\n"), {1, 2, 3}}), // no EOP
        B("~DGE:G.GRF,2,1,0G A0 "),                      // not hexadecimal
    };
    for (const auto& input : cases) {
        const auto events = Parse(input);
        ASSERT_FALSE(events.empty());
        // Looks at the last event, so other events may come ahead of the error.
        EXPECT_TRUE(events.back().error) << events.back().note;
    }
    // A TSPL job that merely begins with the letters of a command is still a job.
    const auto job = Parse(B("DIRECTION 0\r\nCLS\r\nPRINT 1\r\n"));
    // DIRECTION shares its first letter with DOWNLOAD, so the parser may not settle on a storage
    // command from that letter. The three lines stay together as one job.
    ASSERT_EQ(job.size(), 1u);
    EXPECT_EQ(job[0].kind, EventKind::Job);
}

// Builds a 1036-byte block: 4 marker bytes, the index, the payload length in bytes 8 and 9, 1024
// payload bytes and a 2-byte sum. Just the low byte of the index is written, so it must stay below
// 256, and a payload over 1024 bytes would run into the sum. A full payload of 1024 = 0x0400 gives
// length bytes 00 04.
Bytes Block(std::uint32_t index, const Bytes& payload) {
    Bytes block(1036, 0);
    block[0] = 0xDD, block[1] = 0xCC, block[2] = 0xBB, block[3] = 0xAA;
    block[4] = static_cast<std::uint8_t>(index);
    block[8] = static_cast<std::uint8_t>(payload.size());
    block[9] = static_cast<std::uint8_t>(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), block.begin() + 10);
    // The sum covers the first 1034 bytes, header and zero padding included, and leaves out its
    // own two. It has to come after the payload is copied in.
    const std::uint16_t sum = ByteSum16(std::span(block).first(1034));
    block[1034] = static_cast<std::uint8_t>(sum);
    block[1035] = static_cast<std::uint8_t>(sum >> 8);
    return block;
}

/// Runs a download through respond() and its receiver as the simulator does.
struct Receiving {
    PrinterState state = defaultProfile().state;
    std::unique_ptr<StreamReceiver> receiver;
    std::vector<Event> events;

    // Builds the event by hand, so the parser plays no part here. respond() sets receiver through
    // the last pointer when it accepts a download; Send() dereferences it, so Command() has to
    // come first.
    Bytes Command(const std::string& key, const std::string& argument, const std::string& value) {
        Event e;
        e.kind = EventKind::Do;
        e.key = key;
        e.argument = argument;
        e.value = value;
        e.hasValue = true;
        return respond(e, state, state, Faults{}, &receiver);
    }
    // Clears finished on each call and checks that the receiver took every byte, so a test fails
    // here even if it ignores the reply.
    Bytes Send(const Bytes& bytes, bool& finished) {
        Bytes reply;
        finished = false;
        const std::size_t taken = receiver->take(bytes, 0, state, reply, events, finished);
        EXPECT_EQ(taken, bytes.size());
        return reply;
    }
};

TEST(StorageReceiver, AnswersEachBlockAndStoresTheWholeFile) {
    Receiving r;
    EXPECT_EQ(r.Command("download", "labels", "R_A.prn"), B("OK"));
    ASSERT_TRUE(r.receiver);
    bool finished = false;
    // A full block leaves the transfer open, while the 3-byte block further down ends it. That is
    // how the receiver learns the file's end.
    const Bytes first(1024, 0x31);
    const Bytes block = Block(0, first);
    const Bytes reply = r.Send(block, finished);
    ASSERT_EQ(reply.size(), 12u);
    // The reply is 12 bytes: the block's first 8 echoed back, a 2-byte status where 0 means
    // accepted, and a 2-byte sum over the 10 bytes before it.
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 8), Bytes(block.begin(), block.begin() + 8));
    EXPECT_EQ(reply[8] | (reply[9] << 8), 0);
    EXPECT_EQ(reply[10] | (reply[11] << 8), ByteSum16(std::span(reply).first(10)));
    EXPECT_FALSE(finished);
    r.Send(Block(1, {1, 2, 3}), finished);
    EXPECT_TRUE(finished);
    Bytes expected = first;
    expected.insert(expected.end(), {1, 2, 3});
    // The file is 1024 + 3 = 1027 bytes long: the second block's padding is not stored. The R_ in
    // front of the name chose RAM and is not part of the stored name.
    EXPECT_EQ(r.state.storage.ram.files.at("A.prn").bytes, expected);
    EXPECT_EQ(r.state.storage.ram.files.at("A.prn").kind, StoredKind::Template);
}

TEST(StorageReceiver, RefusesBadBlocksAndKeepsNothingOfACutTransfer) {
    {
        Receiving r;
        r.Command("download", "bitmaps", "E_P.GRF");
        // A full block, so the finished flag below comes from the refusal and not from a short
        // last block.
        Bytes bad = Block(0, Bytes(1024, 1));
        bad[500] ^= 1; // the sum no longer holds
        bool finished = false;
        const Bytes reply = r.Send(bad, finished);
        EXPECT_EQ(reply[8], 1);
        EXPECT_TRUE(finished);
        EXPECT_FALSE(r.state.storage.flash.files.contains("P.GRF"));
    }
    {
        Receiving r;
        // Room for the first 1024 bytes but not for 2048, so the second block is the one refused.
        r.state.storage.flash.capacity = 1500;
        r.Command("download", "fonts", "E_F.ttf");
        bool finished = false;
        EXPECT_EQ(r.Send(Block(0, Bytes(1024, 1)), finished)[8], 0);
        EXPECT_EQ(r.Send(Block(1, Bytes(1024, 1)), finished)[8], 2); // storage full
        EXPECT_TRUE(finished);
        EXPECT_FALSE(r.state.storage.flash.files.contains("F.ttf"));
    }
    {
        Receiving r;
        r.Command("download", "labels", "E_L.prn");
        bool finished = false;
        r.Send(Block(0, Bytes(1024, 1)), finished);
        // The one block was full, so the transfer is still open when the input ends. ended() must
        // discard the part received and log it.
        r.receiver->ended(r.state, r.events);
        EXPECT_FALSE(r.state.storage.flash.files.contains("L.prn"));
        EXPECT_EQ(r.events.back().argument, "dropped");
    }
}

TEST(StorageProfile, FilesCapacitiesAndFaults) {
    Profile p;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({"storage": {"ram_capacity": 5000, "flash_capacity": 9000,
        "files": [{"area": "ram", "kind": "font", "name": "F.ttf", "size": 100}],
        "faults": {"bad_block_at": 3, "silent_after_blocks": 7}}})",
                             p, error))
        << error;
    EXPECT_EQ(p.state.storage.ram.capacity, 5000);
    // The listed font counts against the capacity: 5000 - 100 = 4900.
    EXPECT_EQ(p.state.storage.ram.remaining(), 4900);
    EXPECT_EQ(p.state.storage.ram.files.at("F.ttf").kind, StoredKind::Font);
    EXPECT_EQ(p.state.storage.faults.badBlockAt, 3);
    EXPECT_EQ(p.state.storage.faults.silentAfterBlocks, 7);
    EXPECT_FALSE(parseProfile(R"({"storage": {"files": [{"area": "disk", "name": "x"}]}})", p, error));
    EXPECT_FALSE(parseProfile(R"({"storage": {"ram_capacity": -1}})", p, error));
}

} // namespace
} // namespace vorn::sim
