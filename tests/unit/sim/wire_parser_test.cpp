/*
 * Checks how the wire parser cuts a printer's input stream into events: quoted text commands
 * behind a fixed prefix, binary key frames, block reads and writes, short control codes and print
 * jobs. Small helpers build the bytes, and parseAll() runs them through a fresh parser with one
 * feed() and then finish(), which brings out whatever is still waiting. Two tables drive the
 * accepted and the rejected frames. The single tests after them cover field values, bytes handed
 * to another reader, arrival byte by byte, the quiet gap and where jobs end. Time is passed in as
 * plain numbers, so the tests never really wait.
 */
#include "protocol/checksums.h"
#include "sim/wire_parser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that hex numbers and character literals can be mixed in one list. Values are cut
// to eight bits.
Bytes bytes(std::initializer_list<int> list) {
    Bytes out;
    for (int b : list)
        out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// A literal passed here ends at its first zero byte, because string_view measures it as a C
// string. Frames that contain zeros take those bytes from bytes() instead.
Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// ESC FS "& V1 " written out byte by byte, not through any builder.
const Bytes kPrefix = bytes({0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20});
// Kept apart from the prefix so that a case can leave it out or end the line in another way, as
// the "lf only" case does.
const Bytes kCrLf = bytes({0x0D, 0x0A});

// finish() reports a frame that never completed without waiting for the quiet gap. Its events go
// behind those of feed(), which keeps them in stream order.
std::vector<Event> parseAll(const Bytes& in) {
    WireParser p;
    auto out = p.feed(in, 0);
    auto rest = p.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Test names from the case's description: "getval ppl" -> getval_ppl.
template <typename Info> std::string caseName(const Info& info) {
    std::string n = info.param.name;
    // GoogleTest accepts letters, digits and underscores in these names and needs them unique
    // within a suite, so two descriptions that differ just in punctuation would clash. The cast
    // keeps isalnum() defined for negative char values.
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}

// An input that must give exactly one event. What key holds depends on the kind: the quoted key,
// the language of a block or job, or the action's text or bytes. It is empty where the kind says
// it all.
struct FrameCase {
    const char* name;
    Bytes input;
    EventKind kind;
    std::string key;
    bool error;
};

class ParsesFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ParsesFrame, OneEventOfTheRightKind) {
    const auto& c = GetParam();
    auto events = parseAll(c.input);
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, c.kind) << c.name << " note: " << events[0].note;
    EXPECT_EQ(events[0].key, c.key) << c.name;
    // An error may sit on a frame whose kind was recognised: an unknown key still comes out as a
    // Do event, with error set.
    EXPECT_EQ(events[0].error, c.error) << c.name << " note: " << events[0].note;
    // The raw bytes must equal the whole input, for failed frames as well, so nothing is dropped
    // from the record or left in the buffer.
    EXPECT_EQ(events[0].raw, c.input) << c.name;
}

// The payload size of both block write forms. The parser has to count these bytes, since nothing
// marks their end.
Bytes block256(std::uint8_t fill) {
    return Bytes(256, fill);
}

// The four bytes after a getkey or setkey line are access, key number low byte first, and length,
// followed by the data for setkey. So 01 CB 00 01 05 is access 1, number 0x00CB, one byte, value
// 05, and 01 99 09 01 asks for 0x0999, which is unknown. One block write is filled with 0x12, the
// byte its own frame starts with, to show that the payload is not searched for frames.
INSTANTIATE_TEST_SUITE_P(
    Wire, ParsesFrame,
    ::testing::Values(
        FrameCase{"getval ppl", cat({kPrefix, text("getval \"ppl\""), kCrLf}), EventKind::Getval, "ppl",
                  false},
        FrameCase{"getval serial", cat({kPrefix, text("getval \"serial_no\""), kCrLf}), EventKind::Getval,
                  "serial_no", false},
        FrameCase{"getval raw marker", cat({kPrefix, text("getval ~!F"), kCrLf}), EventKind::Getval, "~!F",
                  false},
        FrameCase{"setval", cat({kPrefix, text("setval \"eth_dhcp\" \"on\""), kCrLf}), EventKind::Setval,
                  "eth_dhcp", false},
        FrameCase{"do", cat({kPrefix, text("do \"factory_default\""), kCrLf}), EventKind::Do,
                  "factory_default", false},
        FrameCase{"do with value", cat({kPrefix, text("do \"userfont_download\" \"A.TTF\""), kCrLf}),
                  EventKind::Do, "userfont_download", false},
        FrameCase{"unknown key", cat({kPrefix, text("do \"configuration_page\""), kCrLf}), EventKind::Do,
                  "configuration_page", true},
        FrameCase{"getkey", cat({kPrefix, text("getkey"), kCrLf, bytes({0x01, 0x38, 0x01, 0x01})}),
                  EventKind::Getkey, "", false},
        FrameCase{"setkey byte", cat({kPrefix, text("setkey"), kCrLf, bytes({0x01, 0xCB, 0x00, 0x01, 0x05})}),
                  EventKind::Setkey, "", false},
        FrameCase{"getkey unknown number",
                  cat({kPrefix, text("getkey"), kCrLf, bytes({0x01, 0x99, 0x09, 0x01})}), EventKind::Getkey,
                  "", true},
        FrameCase{"getkey bad access", cat({kPrefix, text("getkey"), kCrLf, bytes({0x02, 0xCB, 0x00, 0x01})}),
                  EventKind::Getkey, "", true},
        FrameCase{"block read tspl", bytes({0x5A, 0x5A, 0x5A, 0x43, 0x52, 0x0A}), EventKind::ReadBlock,
                  "tspl", false},
        FrameCase{"block read other", bytes({0x12, 0x62}), EventKind::ReadBlock, "other", false},
        FrameCase{"block write tspl", cat({bytes({0x5A, 0x5A, 0x5A, 0x43, 0x57, 0x20}), block256(7)}),
                  EventKind::WriteBlock, "tspl", false},
        FrameCase{"block write other", cat({bytes({0x12, 0x63}), block256(0x12)}), EventKind::WriteBlock,
                  "other", false},
        FrameCase{"version", text("ZZZGETVERSION\r\n"), EventKind::Version, "", false},
        FrameCase{"journey", text("ZZZGETJOURNEY\r\n"), EventKind::Journey, "", false},
        FrameCase{"language", bytes({0x1B, 0x1B, 0x08}), EventKind::LanguageQuery, "", false},
        FrameCase{"selftest", text("SELFTEST\r\n"), EventKind::Action, "SELFTEST", false},
        FrameCase{"learn", text("ZZZLEARN\r\n"), EventKind::Action, "ZZZLEARN", false},
        FrameCase{"front", bytes({0x5A, 0x5A, 0x5A, 0x46, 0x52, 0x4F, 0x4E, 0x54, 0x0D, 0x0A}),
                  EventKind::Action, "ZZZFRONT", false},
        FrameCase{"density test", text("ZZZDENSITYTST\r\n"), EventKind::Action, "ZZZDENSITYTST", false},
        FrameCase{"esc factory", bytes({0x1B, 0x1B, 0x20}), EventKind::Action, "1B 1B 20", false},
        FrameCase{"factory", bytes({0x1B, 0x21, 0x52}), EventKind::Action, "1B 21 52", false},
        FrameCase{"esc selftest", bytes({0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x02}), EventKind::Action,
                  "1D 28 41", false},
        FrameCase{"esc selftest bad mode", bytes({0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, 0x03}),
                  EventKind::Action, "1D 28 41", true},
        FrameCase{"model test", bytes({0x12, 0x56}), EventKind::Action, "12 56", false},
        FrameCase{"model test other", bytes({0x1B, 0x1B, 0x04}), EventKind::Action, "1B 1B 04", false},
        FrameCase{
            "tspl job",
            text("SIZE 60 mm,40 mm\r\nGAP 2 mm,0\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"Hi\"\r\nPRINT 1\r\n"),
            EventKind::Job, "TSPL", false},
        FrameCase{"cpcl job", text("! 0 200 200 210 1\r\nTEXT 4 0 30 40 Hello\r\nPRINT\r\n"), EventKind::Job,
                  "CPCL", false},
        FrameCase{"zpl job", text("^XA^FO50,50^FDHello^FS^XZ\r\n"), EventKind::Job, "ZPL", false},
        FrameCase{"epl job", text("\r\nN\r\nA50,0,0,1,1,1,N,\"Hello\"\r\nP1\r\n"), EventKind::Job, "EPL",
                  false},
        FrameCase{"plain text", text("Hello printer\r\n"), EventKind::Job, "TEXT", false}),
    caseName<::testing::TestParamInfo<FrameCase>>);

// Carries no expected kind or key: the test wants an Error event somewhere in the result and the
// input's first bytes in the first note.
struct BadCase {
    const char* name;
    Bytes input;
};

class RejectsFrame : public ::testing::TestWithParam<BadCase> {};

TEST_P(RejectsFrame, AsAnErrorWithTheBytesInHex) {
    const auto& c = GetParam();
    auto events = parseAll(c.input);
    ASSERT_FALSE(events.empty()) << c.name;
    bool anyError = false;
    // A bad input may break into several events, so one of kind Error with the flag set is enough.
    for (const auto& e : events)
        anyError = anyError || (e.kind == EventKind::Error && e.error);
    EXPECT_TRUE(anyError) << c.name;
    // The note has to quote the start of the input, such as 12 63 for the short block, so that a
    // log shows which bytes were refused.
    EXPECT_NE(events[0].note.find(hexSpaced(std::span(c.input).first(2))), std::string::npos)
        << c.name << ": " << events[0].note;
}

// These inputs break the form of a frame, unlike the unknown key above, which is well formed and
// keeps its kind. The cut getkey has 2 of its 4 bytes, and the short block has 200 of 256.
INSTANTIATE_TEST_SUITE_P(
    Wire, RejectsFrame,
    ::testing::Values(BadCase{"two spaces after getval", cat({kPrefix, text("getval  \"ppl\""), kCrLf})},
                      BadCase{"unquoted key", cat({kPrefix, text("getval ppl"), kCrLf})},
                      BadCase{"setval unquoted value", cat({kPrefix, text("setval \"dpi\" 203"), kCrLf})},
                      BadCase{"lf only", cat({kPrefix, text("getval \"ppl\"\n")})},
                      BadCase{"unknown verb", cat({kPrefix, text("gotval \"ppl\""), kCrLf})},
                      BadCase{"cut getkey", cat({kPrefix, text("getkey"), kCrLf, bytes({0x01, 0x38})})},
                      BadCase{"short block", cat({bytes({0x12, 0x63}), Bytes(200, 1)})},
                      BadCase{"unknown ZZZ", text("ZZZGETVERSON\r\n")},
                      BadCase{"binary junk", bytes({0x00, 0x01, 0x7F})}),
    caseName<::testing::TestParamInfo<BadCase>>);

TEST(WireParser, FieldsOfTextFrames) {
    // With three quoted parts the middle one is the argument and the last the value. With two, as
    // in the setval below, the second is the value.
    auto e = parseAll(cat({kPrefix, text("do \"download\" \"labels\" \"A.LBL\""), kCrLf}));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, EventKind::Do);
    EXPECT_EQ(e[0].argument, "labels");
    EXPECT_EQ(e[0].value, "A.LBL");
    EXPECT_FALSE(e[0].error) << e[0].note;

    e = parseAll(cat({kPrefix, text("setval \"bt_name\" \"My \"Printer\"\""), kCrLf}));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].value, "My \"Printer\""); // quotes inside a value are the value's own
}

TEST(WireParser, FieldsOfKeyFrames) {
    // After the line come access 00, number 69 00 low byte first, length 04 and four data bytes.
    // The closing zero is data and must be kept.
    auto e =
        parseAll(cat({kPrefix, text("setkey"), kCrLf, bytes({0x00, 0x69, 0x00, 0x04, '1', '2', '3', 0})}));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].access, 0);
    EXPECT_EQ(e[0].keyNumber, 0x0069);
    EXPECT_EQ(e[0].length, 4);
    EXPECT_EQ(e[0].data, bytes({'1', '2', '3', 0}));
}

TEST(WireParser, HandsTheBytesAfterAFrameToWhoeverTakesTheLine) {
    // A download command and the first bytes of its binary image arrive in one read: the command must
    // be answered before the image is looked at as frames.
    const Bytes command = text("\x1B\x1C& V1 do \"download\" \"labels\" \"A.BMP\"\r\n");
    // Holds 1B 1C 26, the start of a command prefix, in the middle. Parsed as frames, the image
    // would give junk and a half command.
    const Bytes image = bytes({0x00, 0x01, 0x1B, 0x1C, 0x26, 0xFF});
    WireParser parser;
    // append() just stores bytes and next() yields one frame's event, leaving the rest in the
    // buffer. That gives the caller the chance to answer the command and pass the image on.
    parser.append(cat({command, image}), 0);
    const auto first = parser.next();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, EventKind::Do);
    // takeBuffered() hands over the remaining bytes and empties the parser, so they cannot be
    // parsed a second time.
    EXPECT_EQ(parser.takeBuffered(), image);
    EXPECT_FALSE(parser.hasPending());

    // What a receiver leaves goes back in front of what arrives later, and parses as frames again.
    const Bytes getval = text("\x1B\x1C& V1 getval \"ppl\"\r\n");
    // Ten bytes are the 7-byte prefix and "get", so the cut falls inside the verb.
    parser.append(std::span(getval).subspan(0, 10), 5);
    // Putting back nothing must leave the ten waiting bytes as they are.
    parser.putBack(std::span(getval).subspan(0, 0));
    const auto pending = parser.takeBuffered();
    parser.putBack(pending);
    parser.append(std::span(getval).subspan(10), 6);
    const auto second = parser.next();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, EventKind::Getval);
    EXPECT_TRUE(parser.next().empty());
}

TEST(WireParser, SameEventsWhenBytesTrickleInOneByOne) {
    // The block is filled with 0x5A, the letter Z, and ZZZGETVERSION follows it directly. A parser
    // that looked for the marker instead of counting 256 bytes would split in the wrong place.
    Bytes stream = cat({cat({kPrefix, text("getval \"ppl\""), kCrLf}),
                        cat({kPrefix, text("setkey"), kCrLf, bytes({0x01, 0xD0, 0x00, 0x02, 0x20, 0x03})}),
                        bytes({0x5A, 0x5A, 0x5A, 0x43, 0x57, 0x20}), block256(0x5A),
                        text("ZZZGETVERSION\r\n"), bytes({0x1B, 0x1B, 0x08}), text("CLS\r\nPRINT 1,1\r\n")});
    auto whole = parseAll(stream);
    WireParser p;
    std::vector<Event> trickled;
    for (std::uint8_t b : stream) {
        auto out = p.feed(std::span(&b, 1), 0);
        trickled.insert(trickled.end(), out.begin(), out.end());
    }
    auto rest = p.finish();
    trickled.insert(trickled.end(), rest.begin(), rest.end());
    ASSERT_EQ(whole.size(), 6u);
    // Has to be an ASSERT: the loop below indexes both lists with the same i.
    ASSERT_EQ(trickled.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(trickled[i].kind, whole[i].kind) << i;
        EXPECT_EQ(trickled[i].raw, whole[i].raw) << i;
        EXPECT_FALSE(trickled[i].error) << i << ": " << trickled[i].note;
    }
}

TEST(WireParser, IncompleteFrameWaitsThenFlushesAfterTheQuietGap) {
    // The gap is 300 ms and the last byte comes at 1000, so the flush is due at 1300. At 1200
    // there are 100 ms left, and at exactly 1300 the gap counts as over.
    WireParser p(300);
    auto out = p.feed(cat({kPrefix, text("getval \"pp")}), 1000);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(p.idle(1200).empty());
    EXPECT_EQ(p.msUntilFlush(1200), 100);
    out = p.idle(1300);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].error);
    EXPECT_NE(out[0].note.find("incomplete"), std::string::npos);
    // -1 means that nothing is waiting, so there is no flush to time.
    EXPECT_EQ(p.msUntilFlush(1300), -1);
}

TEST(WireParser, JobWithoutPrintEndsAtTheNextControlFrame) {
    auto e = parseAll(cat({text("SET TEAR ON\r\n"), kPrefix, text("getval \"ppl\""), kCrLf}));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, EventKind::Job);
    EXPECT_EQ(e[0].value, "SET TEAR ON\r\n");
    // The job is closed by the command prefix and not by a PRINT, so it is kept with this note and
    // without being lost.
    EXPECT_EQ(e[0].note, "incomplete");
    EXPECT_EQ(e[1].kind, EventKind::Getval);
}

TEST(WireParser, JunkBeforeAFrameIsReportedAndTheFrameStillParsed) {
    auto e = parseAll(cat({bytes({0x00, 0x07}), kPrefix, text("getval \"dpi\""), kCrLf}));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, EventKind::Error);
    // The note lists the two junk bytes and stops where the prefix begins.
    EXPECT_EQ(e[0].note, "unparsed: 00 07");
    EXPECT_EQ(e[1].kind, EventKind::Getval);
    EXPECT_EQ(e[1].key, "dpi");
}

TEST(WireParser, TsplJobMayCarryBinaryBitmapData) {
    // The bitmap is 2 bytes wide and 2 rows high, so 4 data bytes follow. Among them are 1B, which
    // starts control frames, and 0A, which ends lines; neither may cut the job.
    Bytes job =
        cat({text("CLS\r\nBITMAP 0,0,2,2,0,"), bytes({0x00, 0x1B, 0xFF, 0x0A}), text("\r\nPRINT 1\r\n")});
    auto e = parseAll(job);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, EventKind::Job);
    EXPECT_EQ(e[0].raw, job);
    EXPECT_TRUE(e[0].note.empty());
}

TEST(ByteSum16, KeepsTheLowSixteenBits) {
    Bytes b(300, 0xFF); // 300 * 255 = 76500 = 0x12AD4
    EXPECT_EQ(ByteSum16(b), 0x2AD4);
    EXPECT_EQ(ByteSum16({}), 0);
}

} // namespace
} // namespace vorn::sim
