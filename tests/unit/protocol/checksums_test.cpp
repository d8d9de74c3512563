/*
 * Checks a CRC-32 over a chosen range of bytes, a 16-bit byte sum, and the parameter block that
 * stores such a sum in bytes 254 and 255. The block tests fill a block, store its sum and then
 * check it; any later change to a summed byte needs a new store before the check passes.
 */
#include "protocol/checksums.h"
#include "protocol/param_block.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace vorn {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Checksums, Crc32ZeroStartsFromZero) {
    const auto abc = Bytes("abc");
    EXPECT_EQ(Crc32Zero(abc, 0, 3), 0x359A672Fu);
    // With no input the register is still 0 and only the final inversion shows. The common CRC-32
    // starts from all ones and gives 0 here.
    EXPECT_EQ(Crc32Zero({}, 0, 0), 0xFFFFFFFFu);
    const auto framed = Bytes("xabcx");
    EXPECT_EQ(Crc32Zero(framed, 1, 3), 0x359A672Fu) << "start and count select the bytes";
    EXPECT_EQ(Crc32Zero(abc, 0, 100), 0x359A672Fu) << "a count past the end is cut";
    EXPECT_EQ(Crc32Zero(abc, 7, 2), 0xFFFFFFFFu) << "a start past the end covers nothing";
}

TEST(Checksums, ByteSum16KeepsTheLow16Bits) {
    EXPECT_EQ(ByteSum16({}), 0);
    EXPECT_EQ(ByteSum16(std::vector<std::uint8_t>{0x78, 0x01, 0xFF}), 0x0178);
    // 300 * 255 = 76500 = 0x12AD4
    EXPECT_EQ(ByteSum16(std::vector<std::uint8_t>(300, 0xFF)), 0x2AD4);
}

TEST(ParamBlockLayout, SumIsStoredLittleEndianAfterByte253) {
    ParamBlock block{};
    block[0] = 0x78;
    for (std::size_t i = 1; i <= 253; ++i) {
        block[i] = 0xFF;
    }
    block[254] = 0xAA; // not part of the sum
    block[255] = 0xBB;
    StoreParamBlockSum(block);
    // 0x78 + 253 * 0xFF = 64635 = 0xFC7B
    EXPECT_EQ(block[254], 0x7B);
    EXPECT_EQ(block[255], 0xFC);
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::Ok);
}

TEST(ParamBlockLayout, MarkerIsCheckedBeforeTheSum) {
    ParamBlock block{};
    block[0] = 0x79;
    block[7] = 3;
    StoreParamBlockSum(block);
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::BadMarker) << "right sum, wrong marker";

    block[0] = 0x78;
    // The stored sum still counts the old marker 0x79, so it is one too high until it is stored
    // again.
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::BadSum);
    StoreParamBlockSum(block);
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::Ok);
    block[200] ^= 0x01;
    EXPECT_EQ(CheckParamBlock(block), ParamBlockCheck::BadSum);
}

} // namespace
} // namespace vorn
