// TransferBlock and TransferReply: the block layout, its checksum with either fill byte, the block
// count, and the order in which a reply is judged.

#include "transfer/transfer_block.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block is 1036 bytes here: a 10-byte header, 1024 bytes of payload space and a 2-byte sum. The
// expected prefix pins the fixed marker, the zero block number, the length 4 stored low byte
// first, and then the image bytes.
TEST(TransferBlock, BlockZeroOfAFourByteImage) {
    const Bytes image = {0x01, 0x02, 0x03, 0x04};
    // The sum adds the bytes before it, padding included, and keeps 16 bits, low byte first.
    // Marker 782, length 4 and data 10 make 796 = 0x031C with zero fill; 1020 bytes of 0xFF add
    // 260100, and 260896 wraps to 0xFB20.
    for (const auto& [fill, sumLow, sumHigh] : {std::tuple{0x00, 0x1C, 0x03}, std::tuple{0xFF, 0x20, 0xFB}}) {
        const Bytes block = BuildTransferBlock(image, 0, 1024, static_cast<std::uint8_t>(fill));
        ASSERT_EQ(block.size(), 1036u);
        EXPECT_EQ(Bytes(block.begin(), block.begin() + 14),
                  (Bytes{0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04}));
        for (std::size_t i = 14; i < 1034; ++i)
            ASSERT_EQ(block[i], fill) << i;
        EXPECT_EQ(block[1034], sumLow);
        EXPECT_EQ(block[1035], sumHigh);
    }
}

// The count rounds up, so one byte beyond 2048 needs a third block, while an empty image needs
// none.
TEST(TransferBlock, BlockCountsAndTheLastBlock) {
    EXPECT_EQ(TransferBlockCount(2048, 1024), 2u);
    EXPECT_EQ(TransferBlockCount(2049, 1024), 3u);
    EXPECT_EQ(TransferBlockCount(3000, 1024), 3u);
    EXPECT_EQ(TransferBlockCount(5000, 1024), 5u);
    EXPECT_EQ(TransferBlockCount(0, 1024), 0u);

    Bytes image(2049);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    // Block 2 starts at offset 2 * 1024 = 2048, leaving one real byte; the block keeps its full
    // size and the other 1023 payload bytes are fill.
    const Bytes last = BuildTransferBlock(image, 2, 1024, 0x00);
    ASSERT_EQ(last.size(), 1036u);
    EXPECT_EQ(last[4], 2);
    EXPECT_EQ(last[8], 1); // L = 1
    EXPECT_EQ(last[9], 0);
    EXPECT_EQ(last[10], image[2048]);
    EXPECT_EQ(Bytes(last.begin() + 11, last.begin() + 1034), Bytes(1023, 0x00));
    const Bytes middle = BuildTransferBlock(image, 1, 1024, 0x00);
    // A full block stores its length as 00 04, and 0x04 << 8 gives 1024.
    EXPECT_EQ(middle[8] | (middle[9] << 8), 1024);
    EXPECT_EQ(Bytes(middle.begin() + 10, middle.begin() + 1034),
              Bytes(image.begin() + 1024, image.begin() + 2048));
}

TEST(TransferBlock, ReplyChecksInOrder) {
    const Bytes block = BuildTransferBlock(Bytes(10, 0x55), 3, 1024, 0x00);
    const auto good = BuildTransferReply(block, 0);
    // The reply is taken by value, so each variant changes one byte of a copy and leaves the
    // source reply intact.
    auto withByte = [&](std::array<std::uint8_t, 12> r, std::size_t at, std::uint8_t v) {
        r[at] = v;
        return r;
    };
    auto badSum = withByte(good, 10, static_cast<std::uint8_t>(good[10] + 1));
    auto refused = BuildTransferReply(block, 1);
    // Flipping a bit guarantees a changed sum byte, so this reply fails on both status and sum and
    // shows which is reported first.
    auto refusedBadSum = withByte(refused, 11, static_cast<std::uint8_t>(refused[11] ^ 0x40));
    // The arguments differ from the first block's only in the block number, 4 instead of 3.
    auto wrongEcho = BuildTransferReply(BuildTransferBlock(Bytes(10, 0x55), 4, 1024, 0x00), 0);
    struct Case {
        const char* name;
        std::array<std::uint8_t, 12> reply;
        std::size_t received;
        ReplyRule rule;
        ReplyCheck expected;
    };
    // The short rows still hold all 12 bytes in the array, so only the received count marks them
    // short. Under UserFont, a count of 11 with a nonzero byte 11 passes the length check and goes
    // on to fail the sum; with byte 11 zero it is WrongLength.
    const Case cases[] = {
        {"accepted", good, 12, ReplyRule::ExactLength, ReplyCheck::Accepted},
        {"short", good, 11, ReplyRule::ExactLength, ReplyCheck::WrongLength},
        {"nothing", {}, 0, ReplyRule::ExactLength, ReplyCheck::WrongLength},
        {"echo of another block", wrongEcho, 12, ReplyRule::ExactLength, ReplyCheck::WrongEcho},
        {"status 01 00", refused, 12, ReplyRule::ExactLength, ReplyCheck::BadStatus},
        // Status is judged before the sum.
        {"status and sum wrong", refusedBadSum, 12, ReplyRule::ExactLength, ReplyCheck::BadStatus},
        {"sum wrong", badSum, 12, ReplyRule::ExactLength, ReplyCheck::BadChecksum},
        {"user font, short but byte 11 set", withByte(good, 11, 0x33), 11, ReplyRule::UserFont,
         ReplyCheck::BadChecksum},
        {"user font, short", withByte(good, 11, 0x00), 11, ReplyRule::UserFont, ReplyCheck::WrongLength},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTransferReply(block, c.reply, c.received, c.rule), c.expected) << c.name;
}

} // namespace
} // namespace vorn
