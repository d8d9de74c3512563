/*
 * Checks conversion between UTF-8 and numbered code pages with tables of cases, then the lookup
 * from language id to code page. An encode row that loses nothing is also decoded again, so it
 * tests both directions, while the decode rows cover malformed input. The last tests tie the
 * halves together: a code page the language lookup returns must be one the converter supports.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>
#include <set>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The replaced field is the expected number of question marks put in for text that cannot be
// encoded. Zero also switches on the decode back to UTF-8.
struct EncodeCase {
    const char* name;
    int codePage;
    std::string text;
    Bytes bytes;
    int replaced;
};

// GoogleTest finds this overload by argument type and prints the case name in place of a dump of
// the struct's bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name;
}

class CodePageEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CodePageEncode, MatchesWindowsTable) {
    const EncodeCase& c = GetParam();
    auto e = codepage::fromUtf8(c.text, c.codePage);
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(e.bytes, c.bytes);
    EXPECT_EQ(e.replaced, c.replaced);
    // A question mark no longer tells which character it stood for, so the way back is expected to
    // match only when nothing was replaced.
    if (c.replaced == 0) {
        auto d = codepage::toUtf8(e.bytes, c.codePage);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.replaced, 0);
    }
}

// Replacement counts characters, not bytes: the four bytes F0 9F 98 80 give one question mark, and
// so do the two left over from a cut-off sequence, E4 B8. Some literals are split because a hex
// escape takes in every hex digit that follows, so an "a" or "b" right after it would become part
// of the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageEncode,
    ::testing::Values(
        EncodeCase{"Gbk936", 936, "\xE4\xB8\xAD\xE6\x96\x87", {0xD6, 0xD0, 0xCE, 0xC4}, 0},
        EncodeCase{"Big5_950", 950, "\xE4\xB8\xAD\xE6\x96\x87", {0xA4, 0xA4, 0xA4, 0xE5}, 0},
        EncodeCase{"ShiftJis932", 932, "\xE6\x97\xA5\xE6\x9C\xAC", {0x93, 0xFA, 0x96, 0x7B}, 0},
        EncodeCase{"Korean949", 949, "\xED\x95\x9C\xEA\xB5\xAD", {0xC7, 0xD1, 0xB1, 0xB9}, 0},
        EncodeCase{"Cyrillic1251", 1251, "\xD0\x9F\xD1\x80\xD0\xB8", {0xCF, 0xF0, 0xE8}, 0},
        EncodeCase{"Western1252", 1252, "caf\xC3\xA9 \xE2\x82\xAC", {'c', 'a', 'f', 0xE9, ' ', 0x80}, 0},
        EncodeCase{"Dos437", 437, "\xC3\xA9", {0x82}, 0}, EncodeCase{"Dos850", 850, "\xC3\xB1", {0xA4}, 0},
        EncodeCase{"Dos852", 852, "\xC5\x82", {0x88}, 0}, EncodeCase{"Dos866", 866, "\xD0\xAF", {0x9F}, 0},
        EncodeCase{"Thai874", 874, "\xE0\xB8\x81", {0xA1}, 0},
        EncodeCase{"Central1250", 1250, "\xC5\x91", {0xF5}, 0},
        EncodeCase{"Greek1253", 1253, "\xCE\xA9", {0xD9}, 0},
        EncodeCase{"Turkish1254", 1254, "\xC5\x9F", {0xFE}, 0},
        EncodeCase{"Hebrew1255", 1255, "\xD7\x90", {0xE0}, 0},
        EncodeCase{"Arabic1256", 1256, "\xD8\xB9", {0xDA}, 0},
        EncodeCase{"Baltic1257", 1257, "\xC4\x81", {0xE2}, 0},
        EncodeCase{"Vietnamese1258",
                   1258,
                   "\xC4\x91"
                   "a",
                   {0xF0, 'a'},
                   0},
        EncodeCase{"Utf8_65001", 65001, "\xE4\xB8\xAD", {0xE4, 0xB8, 0xAD}, 0},
        EncodeCase{"MissingCharBecomesQuestionMark",
                   1252,
                   "a\xE4\xB8\xAD"
                   "b",
                   {'a', '?', 'b'},
                   1},
        EncodeCase{"EuroMissingIn437", 437, "\xE2\x82\xAC", {'?'}, 1},
        EncodeCase{"FourByteCharIsOneQuestionMark", 932, "x\xF0\x9F\x98\x80y", {'x', '?', 'y'}, 1},
        EncodeCase{"InvalidUtf8ByteIsQuestionMark",
                   1252,
                   "a\xFF"
                   "b",
                   {'a', '?', 'b'},
                   1},
        EncodeCase{"TruncatedUtf8AtEnd", 936, "a\xE4\xB8", {'a', '?'}, 1},
        EncodeCase{"EmptyText", 936, "", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
    const char* name;
    int codePage;
    Bytes bytes;
    std::string text;
    int replaced;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class CodePageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CodePageDecode, InvalidBytesBecomeQuestionMarks) {
    const DecodeCase& c = GetParam();
    auto d = codepage::toUtf8(c.bytes, c.codePage);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.replaced, c.replaced);
}

// A bad trail byte is not swallowed with its lead byte: in D6 20 42 the D6 becomes a question
// mark, then the space and the B come through. In the UTF-8 row, C0 and 80 are each replaced,
// which makes two.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePageDecode,
    ::testing::Values(DecodeCase{"LoneLeadByteAtEnd", 932, {'A', 0x81}, "A?", 1},
                      DecodeCase{"BadTrailByteThenGoesOn", 936, {0xD6, 0x20, 'B'}, "? B", 1},
                      DecodeCase{"InvalidUtf8", 65001, {'a', 0xC0, 0x80, 'b'}, "a??b", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CodePage, UnknownCodePageIsAnErrorResult) {
    for (int cp : {0, -1, 1234, 65000, 99999}) {
        auto e = codepage::fromUtf8("abc", cp);
        EXPECT_FALSE(e.ok);
        EXPECT_TRUE(e.bytes.empty());
        // The encode message has to name the rejected number; for decoding, further down, any
        // message that is not empty will do.
        EXPECT_NE(e.error.find(std::to_string(cp)), std::string::npos) << e.error;
        const Bytes raw{'a'};
        auto d = codepage::toUtf8(raw, cp);
        EXPECT_FALSE(d.ok);
        EXPECT_FALSE(d.error.empty());
        EXPECT_FALSE(codepage::isSupported(cp));
    }
}

TEST(CodePage, EveryCodePageTheProgramNeedsIsAvailable) {
    std::set<int> needed{437, 850, 852, 866, 874, 932, 936, 949, 950, 65001};
    // The set drops repeats, so the sweep over all 65536 language ids below adds few entries and
    // each code page is checked once.
    for (int cp = 1250; cp <= 1258; ++cp)
        needed.insert(cp);
    // Whatever an interface language maps to must be convertible too.
    for (int lcid = 0; lcid <= 0xFFFF; ++lcid)
        needed.insert(codepage::ansiCodePageOfLcid(lcid));
    for (int cp : needed)
        EXPECT_TRUE(codepage::isSupported(cp)) << cp;
}

TEST(CodePage, AnsiCodePageOfLanguageIds) {
    struct Row {
        int lcid, codePage;
    };
    // The low ten bits of an id name the language and the higher bits the region, and both can
    // matter: 1050 and 3098 share the low value 26 but map to 1250 and 1251. The row with 7 has no
    // region part and still has to resolve, to the same page as 1031.
    for (Row r : {Row{2052, 936},  Row{4100, 936},  Row{1028, 950},  Row{3076, 950},  Row{5124, 950},
                  Row{1041, 932},  Row{1042, 949},  Row{1049, 1251}, Row{1058, 1251}, Row{1033, 1252},
                  Row{1031, 1252}, Row{7, 1252},    Row{1040, 1252}, Row{1036, 1252}, Row{1046, 1252},
                  Row{2070, 1252}, Row{3082, 1252}, Row{1034, 1252}, Row{2058, 1252}, Row{1045, 1250},
                  Row{1050, 1250}, Row{3098, 1251}, Row{1032, 1253}, Row{1055, 1254}, Row{1037, 1255},
                  Row{1025, 1256}, Row{1062, 1257}, Row{1066, 1258}, Row{1054, 874}})
        EXPECT_EQ(codepage::ansiCodePageOfLcid(r.lcid), r.codePage) << r.lcid;
}

} // namespace
} // namespace vorn
