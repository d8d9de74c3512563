// Profile members for the parameter windows: the factory block of a layout and the faults of single
// keys.

#include "protocol/checksums.h"
#include "sim/key_faults.h"
#include "sim/printer_state.h"

#include <gtest/gtest.h>
#include <span>

namespace vorn::sim {
namespace {

// A layout fills all 256 bytes first and single block bytes are laid over it, so byte 57 shows 3
// while byte 78 still shows what layout B put there.
TEST(BlockLayoutProfile, ALayoutGivesAValidFactoryBlockThatBlockBytesThenChange) {
    Profile p;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({"block_layout": "B", "block": {"57": 3}})", p, error)) << error;
    // This refers into p, so it shows layout B only until the next parse writes p again.
    const auto& b = p.state.block;
    EXPECT_EQ(b[0], 0x78);
    EXPECT_EQ(b[57], 3) << "block overrides the layout";
    EXPECT_EQ(b[78], 4) << "layout B keeps its speed at 78";
    EXPECT_EQ(std::string(b.begin() + 215, b.begin() + 225), "BT-Printer");

    ASSERT_TRUE(parseProfile(R"({"block_layout": "C"})", p, error)) << error;
    // The sum covers bytes 0 to 253 and is stored low byte first: a sum of 0x1234 would put 0x34
    // at 254 and 0x12 at 255.
    const std::uint16_t sum = ByteSum16(std::span(p.state.block).first(254));
    EXPECT_EQ(p.state.block[254] | (p.state.block[255] << 8), sum) << "the factory block carries its sum";
    EXPECT_EQ(p.state.block[62], 0xD9);
    ASSERT_TRUE(parseProfile(R"({"block_layout": "A"})", p, error)) << error;
    EXPECT_EQ(p.state.block[130], 5);
    EXPECT_FALSE(parseProfile(R"({"block_layout": "D"})", p, error));
    EXPECT_NE(error.find("block_layout"), std::string::npos);
}

// Names are kept as written, while numbers in hex or decimal become "0x" and four upper-case
// digits, so one lookup form finds them all.
TEST(KeyFaultProfile, KeysAreNamedAsTheyTravel) {
    Profile p;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({"faults": {"silent_keys": ["speed", "0xcb", "202"],
                                             "slow_keys": {"dpi": 400, "0x0068": 250}}})",
                             p, error))
        << error;
    EXPECT_TRUE(p.faults.silentKeys.contains("speed"));
    EXPECT_TRUE(p.faults.silentKeys.contains("0x00CB"));
    EXPECT_TRUE(p.faults.silentKeys.contains("0x00CA")) << "202 is 0xCA";
    EXPECT_EQ(p.faults.slowKeys.at("dpi"), 400);
    EXPECT_EQ(p.faults.slowKeys.at("0x0068"), 250);
    EXPECT_FALSE(parseProfile(R"({"faults": {"slow_keys": {"dpi": -1}}})", p, error));
    EXPECT_FALSE(parseProfile(R"({"faults": {"silent_keys": "speed"}})", p, error));
}

TEST(KeyFaults, ASilentKeyLosesItsReplyAndASlowKeyIsLate) {
    Faults faults;
    faults.silentKeys = {"speed", "0x00CB"};
    faults.slowKeys = {{"dpi", 300}};
    Event getval;
    getval.kind = EventKind::Getval;
    getval.key = "speed";
    std::vector<std::uint8_t> reply{'4'};
    // The return value is the extra delay in milliseconds; the reply is emptied in place and the
    // event's note says why.
    EXPECT_EQ(applyKeyFaults(getval, reply, faults), 0);
    EXPECT_TRUE(reply.empty());
    EXPECT_NE(getval.note.find("silent"), std::string::npos);

    Event getkey;
    getkey.kind = EventKind::Getkey;
    // A getkey carries a number and no name, so it must be turned into "0x00CB" to match the fault
    // entry.
    getkey.keyNumber = 0xCB;
    reply = {8};
    applyKeyFaults(getkey, reply, faults);
    EXPECT_TRUE(reply.empty());

    Event dpi;
    dpi.kind = EventKind::Getval;
    dpi.key = "dpi";
    reply = {'2', '0', '3'};
    EXPECT_EQ(applyKeyFaults(dpi, reply, faults), 300);
    EXPECT_EQ(reply.size(), 3u);

    Event setval;
    setval.kind = EventKind::Setval;
    setval.key = "speed";
    // This setval names the silent key "speed", yet its fault key is empty, so no entry can match
    // it.
    reply = {};
    EXPECT_EQ(applyKeyFaults(setval, reply, faults), 0) << "only questions are answered late or not at all";
    EXPECT_EQ(faultKeyOf(setval), "");
}

} // namespace
} // namespace vorn::sim
