// Frames are compared with bytes written out by hand from the wire format, never with bytes the code
// under test produced.

#include "protocol/fixed_commands.h"
#include "protocol/frames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ESC FS "& V1 "
const Bytes kPrefix{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

struct TextFrameCase {
    const char* name;
    std::optional<Frame> built;
    Bytes expected;
};

TEST(Frames, TextFramesAreByteExact) {
    const TextFrameCase cases[] = {
        {"getval ppl", BuildGetvalFrame("\"ppl\"", 1252),
         Cat({kPrefix,
              // g e t v a l ' ' " p p l "
              {0x67, 0x65, 0x74, 0x76, 0x61, 0x6C, 0x20, 0x22, 0x70, 0x70, 0x6C, 0x22},
              {0x0D, 0x0A}})},
        {"setval as typed", BuildSetvalFrame("\"bt_name\"", "AbC", false, 1252),
         Cat({kPrefix,
              // s e t v a l ' ' " b t _ n a m e " ' ' " A b C "
              {0x73, 0x65, 0x74, 0x76, 0x61, 0x6C, 0x20, 0x22, 0x62, 0x74, 0x5F,
               0x6E, 0x61, 0x6D, 0x65, 0x22, 0x20, 0x22, 0x41, 0x62, 0x43, 0x22},
              {0x0D, 0x0A}})},
        {"setval lower-cased", BuildSetvalFrame("\"eth_dhcp\"", "ON", true, 1252),
         Cat({kPrefix,
              // s e t v a l ' ' " e t h _ d h c p " ' ' " o n "
              {0x73, 0x65, 0x74, 0x76, 0x61, 0x6C, 0x20, 0x22, 0x65, 0x74, 0x68,
               0x5F, 0x64, 0x68, 0x63, 0x70, 0x22, 0x20, 0x22, 0x6F, 0x6E, 0x22},
              {0x0D, 0x0A}})},
        {"lower-casing leaves the key alone", BuildSetvalFrame("\"PPL\"", "TSC", true, 1252),
         Cat({kPrefix,
              {0x73, 0x65, 0x74, 0x76, 0x61, 0x6C, 0x20, 0x22, 0x50, 0x50, 0x4C, 0x22, 0x20, 0x22, 0x74, 0x73,
               0x63, 0x22},
              {0x0D, 0x0A}})},
        {"do", BuildDoFrame("\"dfu\"", 1252),
         Cat({kPrefix, {0x64, 0x6F, 0x20, 0x22, 0x64, 0x66, 0x75, 0x22}, {0x0D, 0x0A}})},
        {"do with value", BuildDoWithValueFrame("\"print\"", "A.BMP", 1252),
         Cat({kPrefix,
              // d o ' ' " p r i n t " ' ' " A . B M P "
              {0x64, 0x6F, 0x20, 0x22, 0x70, 0x72, 0x69, 0x6E, 0x74, 0x22, 0x20, 0x22, 0x41, 0x2E, 0x42, 0x4D,
               0x50, 0x22},
              {0x0D, 0x0A}})},
        {"do with argument and value", BuildDoWithArgsFrame("\"delete\"", "\"fonts\"", "F1", 1252),
         Cat({kPrefix,
              // d o ' ' " d e l e t e " ' ' " f o n t s " ' ' " F 1 "
              {0x64, 0x6F, 0x20, 0x22, 0x64, 0x65, 0x6C, 0x65, 0x74, 0x65, 0x22, 0x20,
               0x22, 0x66, 0x6F, 0x6E, 0x74, 0x73, 0x22, 0x20, 0x22, 0x46, 0x31, 0x22},
              {0x0D, 0x0A}})},
        {"getval of no key is no frame", BuildGetvalFrame("", 1252), Bytes{}},
        {"raw line", BuildRawLineFrame("~!F", 1252), Bytes{0x7E, 0x21, 0x46, 0x0D, 0x0A}},
        {"raw line of no text is no frame", BuildRawLineFrame("", 1252), Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.built.has_value());
        EXPECT_EQ(*c.built, c.expected);
    }
    EXPECT_EQ(BuildGetvalFrame("\"ppl\"", 1252)->size(), 21u);
}

TEST(Frames, KeysAndValuesGoOutInTheAnsiCodePage) {
    // "é" is E9 in 1252; "中" is D6 D0 in 936; a character the code page lacks builds no frame: a "?"
    // in its place would set the printer to a value nobody typed.
    const Bytes tail1252{0x22, 0x63, 0x61, 0x66, 0xE9, 0x22, 0x0D, 0x0A};
    auto frame = BuildSetvalFrame("\"bt_name\"", "caf\xC3\xA9", false, 1252);
    ASSERT_TRUE(frame);
    EXPECT_EQ(Bytes(frame->end() - 8, frame->end()), tail1252);

    frame = BuildDoWithValueFrame("\"userfont_download\"", "\xE4\xB8\xAD", 936);
    ASSERT_TRUE(frame);
    EXPECT_EQ(Bytes(frame->end() - 6, frame->end()), (Bytes{0x22, 0xD6, 0xD0, 0x22, 0x0D, 0x0A}));

    EXPECT_FALSE(BuildSetvalFrame("\"bt_name\"", "\xE6\x89\x93\xE5\x8D\xB0\xE6\x9C\xBA", false, 1252));

    EXPECT_FALSE(BuildGetvalFrame("\"ppl\"", 12345).has_value()) << "an unknown code page builds nothing";
}

struct KeyFrameCase {
    const char* name;
    Frame built;
    Bytes expected;
};

TEST(Frames, BinaryKeyFramesAreByteExact) {
    // g e t k e y / s e t k e y
    const Bytes getkey = Cat({kPrefix, {0x67, 0x65, 0x74, 0x6B, 0x65, 0x79, 0x0D, 0x0A}});
    const Bytes setkey = Cat({kPrefix, {0x73, 0x65, 0x74, 0x6B, 0x65, 0x79, 0x0D, 0x0A}});
    const std::vector<std::uint8_t> fourBytes{192, 168, 1, 20};
    const KeyFrameCase cases[] = {
        {"getkey 0x0138", BuildGetKeyFrame(1, 0x0138, 1), Cat({getkey, {0x01, 0x38, 0x01, 0x01}})},
        {"getkey factory access, 12 bytes", BuildGetKeyFrame(0, 0x0068, 12),
         Cat({getkey, {0x00, 0x68, 0x00, 0x0C}})},
        {"setkey byte", BuildSetKeyFrame(1, 0x00CB, std::vector<std::uint8_t>{5}),
         Cat({setkey, {0x01, 0xCB, 0x00, 0x01, 0x05}})},
        {"setkey word", BuildSetKeyFrame(1, 0x00D0, std::vector<std::uint8_t>{0x20, 0x03}),
         Cat({setkey, {0x01, 0xD0, 0x00, 0x02, 0x20, 0x03}})},
        {"setkey address", BuildSetKeyFrame(1, 0x0065, fourBytes),
         Cat({setkey, {0x01, 0x65, 0x00, 0x04, 0xC0, 0xA8, 0x01, 0x14}})},
        {"setkey of 256 bytes cannot be framed",
         BuildSetKeyFrame(1, 0x0068, std::vector<std::uint8_t>(256, 0x41)), Bytes{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
    EXPECT_EQ(BuildGetKeyFrame(1, 0x0138, 1).size(), 19u);
    EXPECT_EQ(BuildSetKeyFrame(1, 0x00CB, std::vector<std::uint8_t>{5}).size(), 20u);
}

struct KeyTextCase {
    const char* name;
    const char* text;
    std::size_t n;
    bool lower;
    Bytes expected;
};

TEST(Frames, KeyTextValuesAreCutOrPadded) {
    const KeyTextCase cases[] = {
        {"password of 3 is padded", "123", 4, false, {0x31, 0x32, 0x33, 0x00}},
        {"password of 6 is cut", "123456", 4, false, {0x31, 0x32, 0x33, 0x34}},
        {"name of 9 is padded to 12",
         "Printer-1",
         12,
         false,
         {0x50, 0x72, 0x69, 0x6E, 0x74, 0x65, 0x72, 0x2D, 0x31, 0x00, 0x00, 0x00}},
        {"name cut at 12",
         "ABCDEFGHIJKLMN",
         12,
         true,
         {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C}},
        {"empty text is all zeros", "", 4, false, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto value = KeyTextValue(c.text, c.n, c.lower, 1252);
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected);
    }
    // The whole setkey frame of a cut password: 19 + 4 bytes.
    auto value = KeyTextValue("123456", 4, false, 1252);
    const Frame frame = BuildSetKeyFrame(1, 0x0069, *value);
    EXPECT_EQ(Bytes(frame.begin() + 15, frame.end()),
              (Bytes{0x01, 0x69, 0x00, 0x04, 0x31, 0x32, 0x33, 0x34}));
}

TEST(Frames, GetKeyHexTextIsTheFixedPrinterModeFrame) {
    EXPECT_EQ(BuildGetKeyHexText(1, 0x0138), " 1B 1C 26 20 56 31 20 67 65 74 6B 65 79 0D 0A 01 38 01 01");
    EXPECT_EQ(BuildGetKeyHexText(1, 0x0138), kPrinterModeGetKeyHex);
    EXPECT_EQ(BuildGetKeyHexText(0, 0x01A0), " 1B 1C 26 20 56 31 20 67 65 74 6B 65 79 0D 0A 00 A0 01 01");
}

struct ReplyCase {
    const char* name;
    Bytes reply;
    std::string expected;
};

TEST(Frames, ReplyTextDropsZerosAndKeepsHighBytesAsLatin1) {
    const ReplyCase cases[] = {
        {"plain", {0x74, 0x73, 0x63}, "tsc"},
        {"zeros dropped anywhere", {0x00, 0x74, 0x00, 0x73, 0x63, 0x00}, "tsc"},
        {"only zeros", {0x00, 0x00, 0x00}, ""},
        {"nothing", {}, ""},
        {"high bytes", {0x80, 0xE9, 0xFF}, "\xC2\x80\xC3\xA9\xC3\xBF"},
        {"nothing trimmed, no quotes removed", {0x20, 0x22, 0x6F, 0x6E, 0x22, 0x0D, 0x0A}, " \"on\"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReplyText(c.reply), c.expected);
    }
}

} // namespace
} // namespace vorn
