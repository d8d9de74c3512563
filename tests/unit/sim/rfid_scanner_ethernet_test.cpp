// The devices beside the simulated print engine, fed through the wire parser and the responder as
// the simulator does: the RFID encoder's jobs, levels, version and calibration; the scanner's answer
// to a trigger; the Ethernet keys; and their profile members.

#include "sim/simulator.h"
#include "unit/sim/sim_bytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vorn::sim {
namespace {

using wire_test::B;
using wire_test::Bytes;

// Key and value are put between the quotes as they are, with no escaping, so the cases must not
// contain a quote themselves.
std::string Setval(const std::string& key, const std::string& value) {
    return "\x1B\x1C& V1 setval \"" + key + "\" \"" + value + "\"\r\n";
}
std::string Getval(const std::string& key) {
    return "\x1B\x1C& V1 getval \"" + key + "\"\r\n";
}
std::string Do(const std::string& key) {
    return "\x1B\x1C& V1 do \"" + key + "\"\r\n";
}

/// A printer fed whole byte strings; each answer with the event it belongs to.
class Printer {
public:
    // defaults is copied from state, which works because state is declared first. Tests change
    // state afterwards, and defaults keeps the values a factory reset would bring back.
    Printer() : state(defaultProfile().state), defaults(state) {}

    struct Answer {
        Event event;
        Bytes reply;
    };
    // The parser is a member and is finished after every call, so each call has to hold whole
    // frames and the parser must be ready for use again after finish(). The view's length is used,
    // so zero bytes in the input are passed on too.
    std::vector<Answer> Feed(std::string_view bytes) {
        std::vector<Answer> out;
        auto events =
            parser.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        auto rest = parser.finish();
        events.insert(events.end(), rest.begin(), rest.end());
        for (Event& e : events) {
            Bytes reply = respond(e, state, defaults, faults);
            // The event is copied after respond() has run, because the error flag, the note and
            // the delay are set there.
            out.push_back({e, reply});
        }
        return out;
    }
    /// The answer of a single frame.
    Answer One(std::string_view bytes) {
        // Fails the test when the bytes make more or fewer events than one; an empty Answer then
        // stands in, so the caller has something to read.
        auto answers = Feed(bytes);
        EXPECT_EQ(answers.size(), 1u);
        return answers.empty() ? Answer{} : answers.back();
    }

    PrinterState state;
    PrinterState defaults;
    Faults faults;
    WireParser parser;
};

TEST(SimRfid, JobsReadAndWriteTheTagAndAnswerOnceTheLabelWentThrough) {
    Printer p;
    // Set once for the whole table, so refused jobs are held to the same delay as successful ones.
    p.state.rfid.delayMs = 700;
    // The rows share one tag and their order matters. The first read gives E2801170, the write
    // puts AABBCC over its first three bytes, and the long read then starts with AABBCC70. The tag
    // has 12 bytes: a read of 12 is fine, 13 and 0 are refused, and 26 hex digits are 13 bytes,
    // one too many to write. The s job writes and reads back, taking lower-case digits and
    // answering in upper case.
    const struct {
        std::string job;
        Bytes reply;
        bool error;
    } cases[] = {
        {"r,h,2,1,4", B("E2801170"), false},
        {"w,h,2,1,AABBCC", Bytes{'o', 'k', 0, 'o', 'k', 0}, false},
        {"r,h,2,1,12", B("AABBCC700000020A1B2C3D4E"), false},
        {"s,h,2,1,2,ddee", B("DDEE"), false},
        {"w,h,2,1,ABC", Bytes{'N', 'G', 0, 'N', 'G', 0}, true},                     // odd: no whole bytes
        {"w,h,2,1,", Bytes{'N', 'G', 0, 'N', 'G', 0}, true},                        // nothing to write
        {"w,h,2,1," + std::string(26, 'A'), Bytes{'N', 'G', 0, 'N', 'G', 0}, true}, // longer than the tag
        {"s,h,2,1,2,XY", Bytes{'N', 'G', 0}, true},
        {"r,h,2,1,13", B("error"), true},
        {"r,h,2,1,0", B("error"), true},
        {"x,h,2,1,4", B("error"), true},
        {"r,h,3,1,4", B("error"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        const auto answer = p.One(Setval("rfid_wr", c.job));
        EXPECT_EQ(answer.reply, c.reply);
        EXPECT_EQ(answer.event.error, c.error) << answer.event.note;
        // Checked on every row, as an error reply also waits for the label and takes the place of
        // a reply still pending.
        EXPECT_EQ(answer.event.replyAfterMs, 700);
        EXPECT_TRUE(answer.event.replacesPendingReply);
    }
}

TEST(SimRfid, NoTagSilentAndTheCpclLabelThatRunsTheQueuedJobs) {
    Printer p;
    p.state.rfid.tagPresent = false;
    // With no tag the answer depends on the job: a read gives NG once, a write gives it twice, and
    // the job that does both gives the word error.
    EXPECT_EQ(p.One(Setval("rfid_wr", "r,h,2,1,4")).reply, (Bytes{'N', 'G', 0}));
    EXPECT_EQ(p.One(Setval("rfid_wr", "w,h,2,1,AB")).reply, (Bytes{'N', 'G', 0, 'N', 'G', 0}));
    EXPECT_EQ(p.One(Setval("rfid_wr", "s,h,2,1,1,AB")).reply, B("error"));

    p.state.rfid.tagPresent = true;
    p.state.rfid.silent = true;
    // Being silent only holds back the answer; the job itself is carried out.
    const auto silent = p.One(Setval("rfid_wr", "w,h,2,1,AB"));
    EXPECT_TRUE(silent.reply.empty());
    EXPECT_EQ(p.state.rfid.tag[0], 0xAB); // it still wrote the tag

    p.state.rfid.silent = false;
    p.state.rfid.answerOnPrint = true;
    // Three inputs go in at once and none may be answered yet. The read is kept in the queue
    // instead, which the next check confirms.
    auto answers = p.Feed(Do("rfid_print") + "CLS\r\n" + Setval("rfid_wr", "r,h,2,1,2"));
    for (const auto& a : answers)
        EXPECT_TRUE(a.reply.empty()) << a.event.note;
    EXPECT_EQ(p.state.rfid.queued.size(), 1u);
    // The queue is run by a CPCL job, and the answer belongs to that job's event, not to the
    // setval that asked for it. The tag now begins with AB from the silent write, followed by its
    // old second byte 80.
    const auto label = p.One("! 0 200 200 240 1\r\nPRINT\r\n");
    EXPECT_EQ(label.event.kind, EventKind::Job);
    EXPECT_EQ(label.reply, B("AB80"));
    EXPECT_TRUE(p.state.rfid.queued.empty());
}

TEST(SimRfid, LevelsVersionAndCalibration) {
    Printer p;
    EXPECT_EQ(p.One(Getval("rfid_power_level")).reply, B("100"));
    // 150 is the highest power accepted and 151 the first refused. A level is acknowledged with ok
    // or NG, unlike a common setval, which gets no reply.
    EXPECT_EQ(p.One(Setval("rfid_power_level", "150")).reply, B("ok"));
    EXPECT_EQ(p.One(Getval("rfid_power_level")).reply, B("150"));
    const auto refused = p.One(Setval("rfid_power_level", "151"));
    EXPECT_EQ(refused.reply, B("NG"));
    EXPECT_TRUE(refused.event.error);
    EXPECT_EQ(p.One(Setval("rfid_rssi_level", "255")).reply, B("ok"));
    EXPECT_EQ(p.One(Getval("rfid_rssi_level")).reply, B("255"));
    EXPECT_EQ(p.One(Getval("rfid_version")).reply, B("RFID V1.0.3"));
    // An empty version stands for an encoder that doesn't answer the question at all.
    p.state.rfid.version.clear();
    EXPECT_TRUE(p.One(Getval("rfid_version")).reply.empty());
    EXPECT_TRUE(p.One(Do("rfid_calibrate")).reply.empty());
    // Calibration has no reply, so the counter is the only trace that it ran.
    EXPECT_EQ(p.state.rfid.calibrations, 1);
}

TEST(SimScanner, ATriggerIsAnsweredWithTheTextAfterTheDelayOrNotAtAll) {
    Printer p;
    // The line break inside the text has to arrive as it is, not be taken as the end of the
    // answer.
    p.state.scanner.text = "ABC\r\n123";
    p.state.scanner.delayMs = 250;
    const auto answer = p.One(Do("scan_trigger"));
    EXPECT_EQ(answer.reply, B("ABC\r\n123"));
    EXPECT_EQ(answer.event.replyAfterMs, 250);
    p.state.scanner.silent = true;
    EXPECT_TRUE(p.One(Do("scan_trigger")).reply.empty());
    // A silent scanner still counts the trigger, so both calls are included.
    EXPECT_EQ(p.state.scanner.triggers, 2);
}

TEST(SimEthernet, AddressesAndTheDhcpFlagAreCheckedAndKept) {
    Printer p;
    const struct {
        std::string key, value;
        bool stored;
        std::string kept;
    } cases[] = {
        {"eth_ip", "10.0.0.5.", true, "10.0.0.5"}, // the product's trailing dot
        {"eth_mask", "255.255.0.0", true, "255.255.0.0"},
        {"eth_gateway", "10.0.0.256.", false, "192.168.1.1"},
        {"eth_gateway", "10.0.0.", false, "192.168.1.1"},
        {"eth_gateway", "10.-0.0.1", false, "192.168.1.1"},
        {"eth_dhcp", "off", true, "off"},
        {"eth_dhcp", "OFF", false, "off"},
    };
    // A refused row expects the value that was there before: the default gateway, or the "off"
    // stored by the row above. One dot after the fourth number is dropped, but "10.0.0." has only
    // three numbers, 256 is over the limit of a byte, and a minus sign isn't a digit. The flag is
    // compared with its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + "=" + c.value);
        const auto answer = p.One(Setval(c.key, c.value));
        // Nothing is sent back for a refused address either, so a client can learn of it only by
        // asking for the value.
        EXPECT_TRUE(answer.reply.empty());
        EXPECT_EQ(answer.event.error, !c.stored);
        EXPECT_EQ(p.state.values[c.key], c.kept);
    }
    EXPECT_EQ(p.One(Getval("eth_ip")).reply, B("10.0.0.5"));
}

TEST(SimProfile, RfidAndScannerMembers) {
    Profile profile;
    std::string error;
    ASSERT_TRUE(parseProfile(R"({"rfid": {"tag": "0102", "no_tag": true, "delay_ms": 9000, "silent": true,
                                          "answer_on_print": true, "power": "30", "rssi": "40", "version": ""},
                                 "scanner": {"text": "X\r\nY", "delay_ms": 5, "silent": true}})",
                             profile, error))
        << error;
    // The tag is given in hex, two digits to a byte, and its length sets the size of the tag:
    // "0102" makes a tag of two bytes.
    EXPECT_EQ(profile.state.rfid.tag, (Bytes{1, 2}));
    // The profile says no_tag and the state says tagPresent, so the value is turned round on
    // reading.
    EXPECT_FALSE(profile.state.rfid.tagPresent);
    EXPECT_EQ(profile.state.rfid.delayMs, 9000);
    EXPECT_TRUE(profile.state.rfid.silent && profile.state.rfid.answerOnPrint);
    EXPECT_EQ(profile.state.rfid.power, "30");
    EXPECT_EQ(profile.state.rfid.version, "");
    EXPECT_EQ(profile.state.scanner.text, "X\r\nY");
    EXPECT_TRUE(profile.state.scanner.silent);

    // One fault each: an odd number of hex digits, a delay below zero, text for a boolean, a list
    // for an object and text for a number.
    for (const char* bad :
         {R"({"rfid": {"tag": "ABC"}})", R"({"rfid": {"delay_ms": -1}})", R"({"rfid": {"silent": "yes"}})",
          R"({"scanner": []})", R"({"scanner": {"delay_ms": "x"}})"}) {
        EXPECT_FALSE(parseProfile(bad, profile, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace vorn::sim
