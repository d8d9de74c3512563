/*
 * Builds frames byte by byte and runs them through the wire parser and the responder in memory,
 * with no socket or thread. Replies, the stored state and the events' error flags are then
 * compared with what was sent. Printer holds the state that lasts from one frame to the next, next
 * to the untouched profile that a factory reset goes back to. Further tests cover reading a
 * profile from JSON, which must either succeed or leave its output alone, and turning events into
 * JSON log lines with passwords masked.
 */
#include "protocol/checksums.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Parses hand-written frames and runs them through the printer, as the server does.
struct Printer {
    // Must be declared before state, which is copied from it. Frames change only the copy, so the
    // profile can serve as the factory defaults and as the expected value after a reset.
    Profile profile = defaultProfile();
    PrinterState state = profile.state;
    Faults faults;

    // Each call has its own parser, so an unfinished frame ends with the call and never runs into
    // the next one; the printer's state does carry over.
    std::vector<std::pair<Event, Bytes>> send(const Bytes& in) {
        WireParser p;
        auto events = p.feed(in, 0);
        auto rest = p.finish();
        events.insert(events.end(), rest.begin(), rest.end());
        std::vector<std::pair<Event, Bytes>> out;
        for (auto& e : events) {
            // respond() also writes the error flag and note into the event, so the event may be
            // moved into the result only after this call.
            Bytes reply = respond(e, state, profile.state, faults);
            out.emplace_back(std::move(e), std::move(reply));
        }
        return out;
    }
    // For input that makes exactly one event. Any other count fails the test but doesn't stop it,
    // so an empty result is returned rather than reading past the end.
    Bytes ask(const Bytes& in) {
        auto r = send(in);
        EXPECT_EQ(r.size(), 1u);
        return r.empty() ? Bytes{} : r[0].second;
    }
};

// ESC, FS and the text "& V1 ", with the closing space; text frames and key frames both start with
// it.
const Bytes kPrefix{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20};

// The body brings its own quotes; only the prefix and the closing CR LF are added.
Bytes textFrame(std::string_view body) {
    Bytes b = kPrefix;
    b.insert(b.end(), body.begin(), body.end());
    b.push_back(0x0D);
    b.push_back(0x0A);
    return b;
}

// The key number goes low byte first, so 0x00CB is sent as CB 00. The length n is taken from the
// caller and not from value, because a getkey has no value and uses n to say how many bytes it
// wants. Nothing follows the value: the length ends the frame, not a CR LF.
Bytes keyFrame(bool set, std::uint8_t access, std::uint16_t key, std::uint8_t n, const Bytes& value = {}) {
    Bytes b = kPrefix;
    std::string_view verb = set ? "setkey\r\n" : "getkey\r\n";
    b.insert(b.end(), verb.begin(), verb.end());
    b.insert(b.end(),
             {access, static_cast<std::uint8_t>(key & 0xFF), static_cast<std::uint8_t>(key >> 8), n});
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

Bytes str(std::string_view s) {
    return {s.begin(), s.end()};
}

TEST(Responder, SetvalThenGetvalAnswersTheBareValue) {
    Printer p;
    // A setval is not acknowledged, so the getval after it is the only proof that the value was
    // stored.
    EXPECT_TRUE(p.ask(textFrame("setval \"eth_ip\" \"10.0.0.7\"")).empty());
    EXPECT_EQ(p.ask(textFrame("getval \"eth_ip\"")), str("10.0.0.7"));
    EXPECT_EQ(p.ask(textFrame("getval \"ppl\"")), str("tsc"));
    // A key the printer holds no value for gets silence.
    EXPECT_TRUE(p.ask(textFrame("getval \"wifi_mac\"")).empty());
}

TEST(Responder, SerialNumberAndStatusComeFromTheirOwnState) {
    Printer p;
    // The serial number is a field of its own, and getval has to look there for "serial_no".
    p.state.serialNumber = "XY12345";
    p.state.status[17] = 0x20;
    p.state.status[18] = 0x12;
    EXPECT_EQ(p.ask(textFrame("getval \"serial_no\"")), str("XY12345"));
    // The status comes back as 20 raw bytes, each at the same offset as in the state, not as text.
    Bytes status = p.ask(textFrame("getval \"printer_status\""));
    ASSERT_EQ(status.size(), 20u);
    EXPECT_EQ(status[17], 0x20);
    EXPECT_EQ(status[18], 0x12);
}

TEST(Responder, TextReplyNulAppendsOneZeroByte) {
    Printer p;
    p.state.textReplyNul = true;
    // "203" is three characters, so the reply is four bytes long.
    EXPECT_EQ(p.ask(textFrame("getval \"dpi\"")), (Bytes{'2', '0', '3', 0}));
}

TEST(Responder, SetkeyThenGetkeyAndWrongSizesAreRejected) {
    Printer p;
    EXPECT_TRUE(p.ask(keyFrame(true, 1, 0x00CB, 1, {5})).empty());
    EXPECT_EQ(p.ask(keyFrame(false, 1, 0x00CB, 1)), Bytes{5});
    EXPECT_TRUE(p.ask(keyFrame(true, 1, 0x00D0, 2, {0x20, 0x03})).empty());
    // The two bytes return in the order they were sent; the responder doesn't swap them.
    EXPECT_EQ(p.ask(keyFrame(false, 1, 0x00D0, 2)), (Bytes{0x20, 0x03}));

    // The frame itself is well formed, with a length of 2 and two bytes. It is refused because key
    // 0x00CB holds one byte, and the old value has to survive.
    auto r = p.send(keyFrame(true, 1, 0x00CB, 2, {9, 9}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].first.error);
    EXPECT_EQ(p.state.keys[0x00CB], Bytes{5}); // kept

    r = p.send(keyFrame(false, 1, 0x0065, 1)); // a 4-byte key asked for 1 byte
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].first.error);
}

TEST(Responder, FactoryDefaultRestoresParametersButNotTheSerial) {
    Printer p;
    p.send(textFrame("setval \"density\" \"15\""));
    p.send(keyFrame(true, 1, 0x00CA, 1, {9}));
    // Changed directly in the state, which spares the test a whole block write with a valid sum.
    p.state.block[10] = 0x55;
    p.state.serialNumber = "CHANGED";
    p.send(textFrame("do \"factory_default\""));
    EXPECT_EQ(p.state.values.at("density"), p.profile.state.values.at("density"));
    EXPECT_EQ(p.state.keys.at(0x00CA), p.profile.state.keys.at(0x00CA));
    EXPECT_EQ(p.state.block, p.profile.state.block);
    EXPECT_EQ(p.state.serialNumber, "CHANGED");

    // The density has to be changed again, since the first reset already restored it and the
    // second would otherwise have nothing to prove.
    p.send(textFrame("setval \"density\" \"15\""));
    p.send(Bytes{0x1B, 0x21, 0x52}); // the byte-command factory reset does the same
    EXPECT_EQ(p.state.values.at("density"), p.profile.state.values.at("density"));
}

TEST(Responder, FixedQueriesAnswerTheirBytes) {
    Printer p;
    p.state.versionBytes = {1, 2, 3, 5};
    // The highest byte comes first: 0x00002710 is 10000. The reply passes the four bytes on as
    // they are stored.
    p.state.journeyBytes = {0x00, 0x00, 0x27, 0x10};
    p.state.language = 3;
    EXPECT_EQ(p.ask(str("ZZZGETVERSION\r\n")), (Bytes{1, 2, 3, 5}));
    EXPECT_EQ(p.ask(str("ZZZGETJOURNEY\r\n")), (Bytes{0x00, 0x00, 0x27, 0x10}));
    EXPECT_EQ(p.ask(Bytes{0x1B, 0x1B, 0x08}), Bytes{3});
    EXPECT_EQ(p.ask(str("ZZZFRONT\r\n")), str(p.state.values.at("front_ad")));
    // A self test is accepted as one event but sends nothing back.
    EXPECT_TRUE(p.ask(str("SELFTEST\r\n")).empty());
}

// Works on its own copy and needs at least 256 bytes. Bytes 254 and 255 lie outside the summed
// range, so a block that already has a sum can be changed and sealed again.
Bytes sealed(Bytes block) {
    std::uint16_t sum = ByteSum16(std::span(block).first(254));
    block[254] = static_cast<std::uint8_t>(sum & 0xFF);
    block[255] = static_cast<std::uint8_t>(sum >> 8);
    return block;
}

struct BlockReplyCase {
    const char* name;
    bool corruptMarker;
    bool corruptSum;
};

class BlockReply : public ::testing::TestWithParam<BlockReplyCase> {};

TEST_P(BlockReply, MarkerAndSumAsTheFaultsSay) {
    const auto& c = GetParam();
    Printer p;
    p.faults.corruptBlockMarker = c.corruptMarker;
    p.faults.corruptBlockSum = c.corruptSum;
    // The block can be asked for with "ZZZCR" and a line feed or with the two bytes 0x12 0x62;
    // both must give the same answer under the same fault.
    for (const Bytes& cmd : {Bytes{0x5A, 0x5A, 0x5A, 0x43, 0x52, 0x0A}, Bytes{0x12, 0x62}}) {
        Bytes b = p.ask(cmd);
        ASSERT_EQ(b.size(), 256u) << c.name;
        // Comparing two booleans lets one line demand the marker in the cases without that fault
        // and its absence in the other.
        EXPECT_EQ(b[0] == 0x78, !c.corruptMarker) << c.name;
        // The sum is worked out over the bytes as received. In the marker case it must still
        // match, so the printer has to compute it after spoiling the marker; the reply then has
        // one fault and not two.
        std::uint16_t sum = ByteSum16(std::span(b).first(254));
        EXPECT_EQ((b[254] | (b[255] << 8)) == sum, !c.corruptSum) << c.name;
        // Bytes 1 to 253 must come through unchanged in every case, as a fault touches only the
        // marker or the sum.
        EXPECT_TRUE(std::equal(b.begin() + 1, b.begin() + 254, p.state.block.begin() + 1)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, BlockReply,
                         ::testing::Values(BlockReplyCase{"clean", false, false},
                                           BlockReplyCase{"marker", true, false},
                                           BlockReplyCase{"sum", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Responder, WrittenBlockIsStoredOnlyWithRightMarkerAndSum) {
    Printer p;
    Bytes header{0x5A, 0x5A, 0x5A, 0x43, 0x57, 0x20};
    Bytes good(256, 0);
    good[0] = 0x78;
    good[1] = 0x33;
    good = sealed(good);

    // Sealed again after the change so that its sum is right and only the marker can be the reason
    // for the refusal.
    Bytes badMarker = good;
    badMarker[0] = 0x77;
    badMarker = sealed(badMarker);
    Bytes badSum = good;
    // Flipping the lowest bit makes the sum wrong by one while the marker stays right.
    badSum[254] ^= 1;

    for (const Bytes* bad : {&badMarker, &badSum}) {
        Bytes frame = header;
        frame.insert(frame.end(), bad->begin(), bad->end());
        auto r = p.send(frame);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_TRUE(r[0].first.error);
        EXPECT_NE(r[0].first.note.find("rejected"), std::string::npos);
        // The same printer takes both bad blocks, and its block must still be the profile's after
        // each.
        EXPECT_EQ(p.state.block, p.profile.state.block);
    }
    // The bad blocks came after the "ZZZCW " header; the good one uses the two-byte header, so
    // both ways of writing are covered.
    Bytes frame{0x12, 0x63};
    frame.insert(frame.end(), good.begin(), good.end());
    auto r = p.send(frame);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].first.error) << r[0].first.note;
    EXPECT_TRUE(std::equal(good.begin(), good.end(), p.state.block.begin()));
}

TEST(Profile, ReadsEveryMemberOverTheDefaults) {
    Profile p;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({
        "model": "VL-300", "language": 3, "serial_no": "S1",
        "version_bytes": [2, 0, 1, 4], "journey": 10000,
        "status": {"17": 32, "18": 18},
        "values": {"ppl": "zpl", "new_key": "x"},
        "keys": {"0x00CB": [3], "0x0068": "Shop", "203": [4]},
        "block": {"1": 7, "10": [1, 2]},
        "faults": {"reply_delay_ms": 40, "split_after": 3, "split_delay_ms": 20, "corrupt_block_sum": true}
    })",
                             p, error))
        << error;
    EXPECT_EQ(p.state.model, "VL-300");
    EXPECT_EQ(p.state.language, 3);
    EXPECT_EQ(p.state.serialNumber, "S1");
    EXPECT_EQ(p.state.versionBytes, (Bytes{2, 0, 1, 4}));
    // The plain number 10000 in the profile becomes four bytes, highest first: 0x2710 gives 00 00
    // 27 10.
    EXPECT_EQ(p.state.journeyBytes, (Bytes{0x00, 0x00, 0x27, 0x10}));
    EXPECT_EQ(p.state.status[17], 32);
    EXPECT_EQ(p.state.status[18], 18);
    EXPECT_EQ(p.state.values.at("ppl"), "zpl");
    EXPECT_EQ(p.state.values.at("dpi"), "203");   // defaults stay
    EXPECT_EQ(p.state.keys.at(0x00CB), Bytes{4}); // "203" is the same key, later wins
    // "Shop" has four characters but the key keeps its fixed size of 12 bytes.
    EXPECT_EQ(p.state.keys.at(0x0068).size(), 12u);
    EXPECT_EQ(p.state.block[1], 7);
    // A list under one block offset fills the bytes from there on, so [1, 2] at 10 puts the 2 at
    // 11.
    EXPECT_EQ(p.state.block[11], 2);
    EXPECT_EQ(p.faults.replyDelayMs, 40);
    EXPECT_EQ(p.faults.splitAfter, 3);
    EXPECT_TRUE(p.faults.corruptBlockSum);
}

TEST(Profile, BadProfilesAreRefusedWithAReasonAndLeaveTheOutputAlone) {
    const char* bad[] = {
        "{",                           // not JSON
        "[]",                          // not an object
        R"({"language": "one"})",      // wrong type
        R"({"block": {"0": 1}})",      // the marker is not the profile's
        R"({"block": {"254": 1}})",    // nor the sum
        R"({"status": {"20": 1}})",    // past the end
        R"({"keys": {"0xZZ": [1]}})",  // bad number
        R"({"version_bytes": [256]})", // not a byte
        R"({"faults": {"reply_delay_ms": -1}})",
    };
    for (const char* text : bad) {
        Profile p;
        // A value that no profile here sets, so it would show if a failed parse had replaced the
        // output.
        p.state.model = "untouched";
        std::string error;
        EXPECT_FALSE(parseProfile(text, p, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(p.state.model, "untouched") << text;
    }
}

TEST(Profile, DemoProfileLoads) {
    Profile p;
    std::string error;
    ASSERT_TRUE(loadProfile(VORN_SOURCE_DIR "/data/sim/demo.json", p, error)) << error;
    EXPECT_FALSE(p.state.model.empty());
    EXPECT_EQ(p.state.block[0], 0x78);
}

TEST(EventLog, JsonLineHidesSecrets) {
    Printer p;
    auto r = p.send(textFrame("setval \"bt_pwd\" \"4321\""));
    ASSERT_EQ(r.size(), 1u);
    std::string line = eventToJsonLine(r[0].first);
    // The password could show up twice in a line, as text in the value and as hex in the raw
    // bytes, so both forms are searched for.
    EXPECT_EQ(line.find("4321"), std::string::npos) << line;
    EXPECT_EQ(line.find("34 33 32 31"), std::string::npos) << line;
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["kind"], "setval");
    EXPECT_EQ(j["key"], "bt_pwd");

    r = p.send(textFrame("getval \"dpi\""));
    j = nlohmann::json::parse(eventToJsonLine(r[0].first));
    // A key that is no secret keeps its raw bytes in full, which shows that the masking depends on
    // the key.
    EXPECT_EQ(j["raw"], hexSpaced(textFrame("getval \"dpi\"")));
    EXPECT_EQ(j["error"], false);
}

TEST(EventLog, JsonLineOfAWrittenBlockMasksThePasswordPlacesOnly) {
    // A block with a password at each place a window keeps one, written after either header.
    Bytes block(256, 0);
    block[0] = 0x78;
    block[1] = 0x5A;
    // Writes the characters 4, 3, 2, 1 at each place, which is 34 33 32 31 in hex. The places at
    // 20 and 25 have byte 24 between them, so masking too much would show.
    for (std::size_t at : {20, 25, 231})
        for (std::size_t i = 0; i < 4; ++i)
            block[at + i] = static_cast<std::uint8_t>('4' - i);
    // The sum has to be right, or the printer would refuse the block and not store it.
    const std::uint16_t sum = ByteSum16(std::span(block).first(254));
    block[254] = static_cast<std::uint8_t>(sum & 0xFF);
    block[255] = static_cast<std::uint8_t>(sum >> 8);
    std::string expected = hexSpaced(block);
    // A byte takes three characters in the spaced hex text, two digits and a space, so byte 20
    // starts at character 60. Four bytes are 11 characters, as the space after the last one isn't
    // part of them.
    for (std::size_t at : {20, 25, 231})
        expected.replace(3 * at, 11, "** ** ** **");

    for (const Bytes& header : {str("ZZZCW "), Bytes{0x12, 0x63}}) {
        SCOPED_TRACE(hexSpaced(header));
        Printer p;
        Bytes frame = header;
        frame.insert(frame.end(), block.begin(), block.end());
        auto r = p.send(frame);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(p.state.block[20], '4') << "the printer stores the real bytes";
        const std::string line = eventToJsonLine(r[0].first);
        EXPECT_EQ(line.find("34 33 32 31"), std::string::npos) << line;
        const auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j["kind"], "write_block");
        EXPECT_EQ(j["data"], expected);
        // The raw text is the header in clear followed by the same masked block, so the offsets
        // have to be counted from the end of the header, which is six bytes in one case and two in
        // the other.
        EXPECT_EQ(j["raw"], hexSpaced(header) + " " + expected);
    }

    // A block cut by the end of the connection shows none of its bytes.
    Printer p;
    Bytes cut = str("ZZZCW ");
    // Thirty bytes are enough to take in the passwords at 20 and 25, so an unmasked fragment would
    // give them away.
    cut.insert(cut.end(), block.begin(), block.begin() + 30);
    auto r = p.send(cut);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].first.error);
    const std::string line = eventToJsonLine(r[0].first);
    EXPECT_EQ(line.find("34 33 32 31"), std::string::npos) << line;
    EXPECT_EQ(line.find("\"raw\""), std::string::npos) << line;
}

} // namespace
} // namespace vorn::sim
