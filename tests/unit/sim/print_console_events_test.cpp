// What the simulated printer makes of test prints and console commands: each job as the language it
// parsed with its lines, and the DPL control-code switch, taken only with the current set's prefix.

#include "sim/print_console_events.h"
#include "sim/simulator.h"
#include "sim/wire_parser.h"

#include <gtest/gtest.h>

namespace vorn::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

// Events from feed() come first and those finish() still gives at the end of input follow, which
// keeps them in order of arrival. Without finish() a job that waits for more lines would be
// missing.
std::vector<Event> parseAll(const Bytes& in) {
    WireParser p;
    auto out = p.feed(in, 0);
    auto rest = p.finish();
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

TEST(PrintConsoleEvents, JobsAreRecordedWithTheirLanguageAndLines) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* language;
        std::vector<std::string> lines;
    };
    // The expected lines have lost their CR LF or bare LF but nothing else: the space before PW
    // stays, and so does the blank line in the plain text. The last line end adds no empty line,
    // so "hello\r\n\r\nworld\n" gives three lines.
    const Case cases[] = {
        {"TSPL",
         "CLS\r\nSIZE 40 mm,30 mm\r\nTEXT 10,10,\"0\",0,1,1,\"A\"\r\nPRINT 1\r\n",
         "TSPL",
         {"CLS", "SIZE 40 mm,30 mm", "TEXT 10,10,\"0\",0,1,1,\"A\"", "PRINT 1"}},
        {"CPCL",
         "! 0 200 200 240 1\r\n PW 384\r\nTEXT 5 0 10 10 X\r\nFORM\r\nPRINT\r\n",
         "CPCL",
         {"! 0 200 200 240 1", " PW 384", "TEXT 5 0 10 10 X", "FORM", "PRINT"}},
        {"ZPL",
         "^XA\r\n^LL154\r\n^FO0,10^FDA^FS\r\n^XZ\r\n",
         "ZPL",
         {"^XA", "^LL154", "^FO0,10^FDA^FS", "^XZ"}},
        {"EPL", "N\r\nA10,10,0,1,2,2,N,\"A\"\r\nP1\r\n", "EPL", {"N", "A10,10,0,1,2,2,N,\"A\"", "P1"}},
        {"plain", "hello\r\n\r\nworld\n", "TEXT", {"hello", "", "world"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto events = parseAll(text(c.bytes));
        // All lines of an input must end up in a single event; a parser that split them would fail
        // here before the lines are compared.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, EventKind::Job);
        EXPECT_EQ(events[0].key, c.language);
        EXPECT_EQ(events[0].lines, c.lines);
        EXPECT_FALSE(events[0].error) << events[0].note;
    }
}

TEST(PrintConsoleEvents, ControlCodeSwitchIsParsedWhateverItsPrefix) {
    // The last byte picks the new set (S, 1 or 2), while the first byte is only the prefix the
    // command came with. The parser accepts all three prefixes, since it doesn't know the
    // printer's current set.
    const std::pair<Bytes, const char*> rows[] = {
        {{0x02, 'K', 'c', 'C', 'C', 'S'}, "standard"},
        {{0x7E, 'K', 'c', 'C', 'C', '1'}, "alternate"},
        {{0x00, 'K', 'c', 'C', 'C', '2'}, "alternate-2"},
    };
    for (const auto& [bytes, set] : rows) {
        SCOPED_TRACE(set);
        const auto events = parseAll(bytes);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, EventKind::Action);
        EXPECT_EQ(events[0].key, "KcCC");
        EXPECT_EQ(events[0].value, set);
        // The prefix travels in keyNumber so that the responder can later hold it against the set
        // in use.
        EXPECT_EQ(events[0].keyNumber, bytes[0]);
    }
    // Arriving a byte at a time, it still is one command; text that only starts like it is text.
    WireParser p;
    // finish() is left out on purpose here: the command has to come out of feed() with its sixth
    // byte.
    std::vector<Event> events;
    for (std::uint8_t b : Bytes{0x7E, 'K', 'c', 'C', 'C', '2'}) {
        // The braces matter: Bytes{b} is a vector holding the byte b, while Bytes(b) would be b
        // zero bytes, 126 of them for 0x7E.
        auto more = p.feed(Bytes{b}, 0);
        events.insert(events.end(), more.begin(), more.end());
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, "KcCC");
    // "~" is 0x7E, so these four bytes match the start of the command but end two bytes short of
    // it.
    const auto textEvents = parseAll(text("~KcC"));
    ASSERT_EQ(textEvents.size(), 1u);
    EXPECT_EQ(textEvents[0].kind, EventKind::Job);
}

TEST(PrintConsoleEvents, ASwitchNeedsADplPrinterAndItsCurrentPrefix) {
    struct Case {
        const char* name;
        const char* language;
        const char* current;
        Bytes bytes;
        const char* after;
        bool error;
    };
    // With the standard set in use only prefix 0x02 is taken, and with the alternate set 0x7E. A
    // refused row expects the set it started with, so a refusal must leave the state as it was.
    const Case cases[] = {
        {"standard to alternate-2", "dpl", "standard", {0x02, 'K', 'c', 'C', 'C', '2'}, "alternate-2", false},
        {"alternate to standard", "dpl", "alternate", {0x7E, 'K', 'c', 'C', 'C', 'S'}, "standard", false},
        {"wrong prefix", "dpl", "standard", {0x7E, 'K', 'c', 'C', 'C', '1'}, "standard", true},
        {"no set known", "dpl", "standard", {0x00, 'K', 'c', 'C', 'C', '1'}, "standard", true},
        {"not a DPL printer", "tsc", "standard", {0x02, 'K', 'c', 'C', 'C', '1'}, "standard", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from a new copy of the default state, so a switch made by one row can't
        // help the next.
        PrinterState state = defaultProfile().state;
        state.values["ppl"] = c.language;
        state.values["control_codes"] = c.current;
        auto events = parseAll(c.bytes);
        ASSERT_EQ(events.size(), 1u);
        // The state also stands in for the defaults, which only a factory reset would need. The
        // reply is empty for accepted and refused switches alike, so the stored set and the error
        // flag are what tell them apart.
        EXPECT_TRUE(respond(events[0], state, state, Faults{}).empty());
        EXPECT_EQ(state.values["control_codes"], c.after);
        EXPECT_EQ(events[0].error, c.error) << events[0].note;
    }
}

TEST(PrintConsoleEvents, AProfileMakesTheModelAnswerDpl) {
    Profile profile;
    std::string error;
    ASSERT_TRUE(loadProfile(VORN_SOURCE_DIR "/data/sim/dpl.json", profile, error)) << error;
    // These are the two values the switch depends on; the test above sets them by hand, here they
    // have to come from the profile file.
    EXPECT_EQ(profile.state.values["ppl"], "dpl");
    EXPECT_EQ(profile.state.values["control_codes"], "standard");
}

} // namespace
} // namespace vorn::sim
