/*
 * Tests turning hex text into bytes and back, and reading hex text as a number. Decoding is strict
 * and gives no result for a bad pair, whereas HexToInt takes a bad character as a zero digit.
 * HexTextByteCount works from the length of the text alone, and its result can be passed to
 * HexTextToBytes as the limit.
 */
#include "protocol/fixed_commands.h"
#include "protocol/hex_text.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
// The largest size_t, which in effect sets no limit on the bytes decoded.
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

struct HexCase {
    const char* name;
    const char* text;
    std::size_t count;
    std::optional<Bytes> expected;
    // Counted over the whole text, whatever the limit or the digits: "1B 1C 26" cut to 2 bytes and
    // "1B ZZ 26" both count 3.
    std::size_t byteCount;
};

// After trimming, the text is taken in steps of three characters: two digits, then one that is
// skipped unseen. "1B2C3" therefore reads 1B, passes over the 2 and reads C3.
TEST(HexText, ReadsPairsAndSkipsSeparators) {
    const HexCase cases[] = {
        {"lower case", "1b 1c 26", kAll, Bytes{0x1B, 0x1C, 0x26}, 3},
        {"minus as separator", "1b-1c 26", kAll, Bytes{0x1B, 0x1C, 0x26}, 3},
        {"any separator, mixed case", "1B:1c\t2f", kAll, Bytes{0x1B, 0x1C, 0x2F}, 3},
        {"trimmed first", "  5A 5A 5A 46 52 4F 4E 54 0d 0a \r\n", kAll,
         Bytes{0x5A, 0x5A, 0x5A, 0x46, 0x52, 0x4F, 0x4E, 0x54, 0x0D, 0x0A}, 10},
        {"trailing single character skipped", "1B 1C 2", kAll, Bytes{0x1B, 0x1C}, 2},
        {"third character never examined", "1B2C3", kAll, Bytes{0x1B, 0xC3}, 2},
        {"count limits the bytes", "1B 1C 26", 2, Bytes{0x1B, 0x1C}, 3},
        {"empty", "   ", kAll, Bytes{}, 0},
        {"a non-hex pair is refused", "1B ZZ 26", kAll, std::nullopt, 3},
        {"half a pair is refused", "1B 2G", kAll, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HexTextToBytes(c.text, c.count), c.expected);
        EXPECT_EQ(HexTextByteCount(c.text), c.byteCount);
    }
}

TEST(HexText, FixedCommandTextsDecode) {
    auto printerMode = HexTextToBytes(kPrinterModeGetKeyHex, HexTextByteCount(kPrinterModeGetKeyHex));
    ASSERT_TRUE(printerMode);
    EXPECT_EQ(*printerMode, (Bytes{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20, 0x67, 0x65, 0x74, 0x6B, 0x65,
                                   0x79, 0x0D, 0x0A, 0x01, 0x38, 0x01, 0x01}));
}

// The forms differ only in their spaces: after each byte, none, before each byte, or between
// bytes.
TEST(HexText, BytesToHexForms) {
    const Bytes bytes{0x1B, 0x0A, 0xFF, 0x00};
    EXPECT_EQ(BytesToHexSpaced(bytes), "1B 0A FF 00 ");
    EXPECT_EQ(BytesToHex(bytes), "1B0AFF00");
    EXPECT_EQ(BytesToHexLeadingSpace(bytes), " 1B 0A FF 00");
    EXPECT_EQ(BytesToHexSpaced({}), "");
    EXPECT_EQ(BytesToHexWords(bytes), "1B 0A FF 00");
    EXPECT_EQ(BytesToHexWords({}), "");
}

struct IntCase {
    const char* text;
    std::uint32_t expected;
};

// "1G" is 1 * 16 + 0 = 0x10. Outer spaces are trimmed, not counted as digits, or " 7F " would end
// in an extra zero. Of nine digits the first falls off, as only the low 32 bits are kept.
TEST(HexText, HexToIntCountsStrangeCharactersAsZero) {
    const IntCase cases[] = {
        {"1b", 0x1B},
        {" 7F ", 0x7F},
        {"", 0},
        {"G1", 0x01},
        {"1G", 0x10},
        {"ffffffff", 0xFFFFFFFF},
        {"123456789", 0x23456789},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(HexToInt(c.text), c.expected);
    }
}

} // namespace
} // namespace vorn
