// The bytes of the packet update: the packet layout with its CRC-32, the packet count of an image,
// the judgement of a reply, and the message keys of the package result codes.

#include "protocol/checksums.h"
#include "protocol/frames.h"
#include "transfer/firmware_packets.h"
#include "unit/transfer/firmware_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Pins down the packet update's wire format and how its answers are read. Packets are built from a
// generated image and taken apart again, with Le32 reading the little-endian header words
// independently of the builder. Reply bytes and result codes are checked from tables, with no link
// or file involved.
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(OtaPacket, PrefixIsTheDoFrameOfOta) {
    // The stored prefix has to equal what the frame builder makes of the same command, so the two
    // cannot drift apart.
    const auto frame = BuildDoFrame("\"ota\"", 1252);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(*frame, std::vector<std::uint8_t>(kOtaPacketPrefix.begin(), kOtaPacketPrefix.end()));
}

TEST(OtaPacket, TenThousandBytesInPacketsOf4096) {
    const auto image = test::MakeImage(10000);
    EXPECT_EQ(OtaPacketCount(image.size(), 4096), 3u);
    // Two full packets cover 8192 bytes, which leaves 1808 for the last.
    const std::uint32_t lengths[] = {4096, 4096, 1808};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto packet = BuildOtaPacket(image, i, 4096);
        ASSERT_EQ(packet.size(), kOtaPacketHeaderSize + lengths[i]) << i;
        EXPECT_TRUE(std::equal(kOtaPacketPrefix.begin(), kOtaPacketPrefix.end(), packet.begin())) << i;
        // The header words give the packet's offset in the image, here 0, 4096 and 8192, then its
        // length, then its checksum.
        EXPECT_EQ(Le32(packet, 17), i * 4096) << i;
        EXPECT_EQ(Le32(packet, 21), lengths[i]) << i;
        // The CRC covers this packet's image bytes only, not the header.
        EXPECT_EQ(Le32(packet, 25), Crc32Zero(image, i * 4096, lengths[i])) << i;
        EXPECT_TRUE(std::equal(packet.begin() + 29, packet.end(), image.begin() + i * 4096)) << i;
    }
    // Index 3 lies past the last packet. Like a packet size of 0, it gives an empty result, which
    // callers can test for.
    EXPECT_TRUE(BuildOtaPacket(image, 3, 4096).empty());
    EXPECT_TRUE(BuildOtaPacket(image, 0, 0).empty());
}

TEST(OtaPacket, Counts) {
    // One byte past a full packet needs a second one, and a packet size of 0 counts as no packets.
    const struct {
        std::size_t size;
        std::uint32_t packet, count;
    } cases[] = {{1, 4096, 1}, {4096, 4096, 1}, {4097, 4096, 2}, {1 << 20, 1024, 1024}, {5, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(OtaPacketCount(c.size, c.packet), c.count) << c.size << "/" << c.packet;
}

TEST(OtaPacket, RepliesAreJudgedByThreeBytesAndTheLast) {
    // Bytes 3 to 6 may hold anything, and the last byte must be 0. Seven bytes with the right
    // start are refused because the eighth is missing.
    const struct {
        std::vector<std::uint8_t> reply;
        bool accepted;
    } cases[] = {
        {{0x1B, 0x1C, 0x26, 0xAA, 0xBB, 0xCC, 0xDD, 0x00}, true},
        {{0x1B, 0x1C, 0x26, 0, 0, 0, 0, 0x01}, false},
        {{0x1B, 0x1C, 0x27, 0, 0, 0, 0, 0}, false},
        {{0x1B, 0x1C, 0x26, 0, 0, 0, 0}, false},
        {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OtaReplyAccepted(c.reply), c.accepted) << c.reply.size();
}

TEST(PackageResult, CodesAndTheirMessages) {
    // Codes stay int so a failure prints a number, not a character. Key 4 ends in a space that
    // belongs to it; 0 and codes without a message give an empty key.
    const std::pair<int, const char*> cases[] = {
        {0, ""},
        {1, "FormGDL_err_Type"},
        {2, "FormGDL_err_Head"},
        {3, "FormGDL_err_Crc"},
        {4, "FormGDL_err_Storage "},
        {5, "FormGDL_err_StorageCheck"},
        {6, "FormGDL_err_Name"},
        {7, ""},
        {255, ""},
    };
    for (const auto& [code, key] : cases)
        EXPECT_EQ(PackageResultKey(static_cast<std::uint8_t>(code)), key) << code;
}

} // namespace
} // namespace vorn
