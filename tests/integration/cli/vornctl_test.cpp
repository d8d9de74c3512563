// vornctl as scripts use it: the built program run as a process against the simulated printer over
// TCP and a pseudo-terminal. What it printed, how it exited and what the printer received are checked.

#include "integration/cli/vornctl_fixture.h"
#include "platform/ini.h"

#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

// Two digits and a blank per byte, with no blank at the end, put byte i at character 3 * i: {0x07,
// 0xAB} gives "07 AB", and an empty vector gives "". The masking in the params row counts on this
// spacing.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (auto b : bytes) {
        if (!out.empty())
            out += ' ';
        // The high half of the byte comes first: 0x4B takes digits[4] and then digits[11], giving
        // "4B".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

/// Waits until the printer has taken an event of `kind` (commands that only write end before the
/// simulator's thread has parsed what they sent).
bool Arrived(const sim::Simulator& sim, sim::EventKind kind) {
    // Up to 200 looks with 10 ms between them give the printer about two seconds. Any event of the
    // kind since the log was last cleared counts, so a caller that waits for a new one must clear
    // the log before running its command.
    for (int i = 0; i < 200; ++i) {
        if (!sim.eventsOf(kind).empty())
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

// Only the key is compared. A test that cares about an event's argument or value has to look at
// the event itself.
bool HasEvent(const std::vector<sim::Event>& events, const std::string& key) {
    for (const auto& e : events)
        if (e.key == key)
            return true;
    return false;
}

/// A TCP port on 127.0.0.1 where nothing listens (bound for a moment, then released).
int RefusingPort() {
    // The socket is bound but never put into listening, so a later connection to its port is
    // refused at once instead of waiting for an answer.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves the port at 0, which asks the system for a free one; getsockname
    // below then reads back which one it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The address holds the port in network byte order, while the port strings need the ordinary
    // number.
    return ntohs(a.sin_port);
}

// --- every command once ------------------------------------------------------------------------------

TEST_F(VornctlTest, EveryCommandDoesItsExchangeWithThePrinter) {
    // Starts from the simulator's own status and changes two places. Between them they raise the
    // three conditions that the status row expects: two from 0x12 and one from 0x20.
    auto status = sim.status();
    status[18] = 0x12; // standing by, out of paper
    status[17] = 0x20; // cover open
    sim.setStatus(status);
    // The getkey row reads this 7 back. The later setkey row stores 9 under the same key, so the
    // order of the two rows matters.
    sim.setKeyValue(0x00CB, {7});

    // One command line with the check for its parsed JSON. The checks capture the fixture by
    // reference, so they can also look at what the simulator received and now holds.
    struct Row {
        std::vector<std::string> args;
        std::function<void(const json&)> check;
    };
    const std::vector<Row> rows = {
        {{"printers"},
         [&](const json& j) {
             // A failed ASSERT inside a check leaves only that lambda, and the loop goes on with
             // the next row. Here it keeps the indexing below from running past the end of the
             // array.
             ASSERT_EQ(j["printers"].size(), 2u);
             EXPECT_EQ(j["printers"][0], json({{"entry", 1},
                                               {"model", kModel},
                                               {"port_kind", "NET"},
                                               {"port", TcpPort()},
                                               {"notes", "bench printer"},
                                               {"variant", ""}}));
             EXPECT_EQ(j["printers"][1]["port"], PtyPort());
         }},
        {{"ports"},
         [&](const json& j) {
             // Which ports exist depends on the machine running the test, so only the shape of the
             // answer is checked.
             EXPECT_TRUE(j["serial"].is_array());
             EXPECT_TRUE(j["parallel"].is_array());
             EXPECT_TRUE(j["usb"].is_array());
         }},
        {{"protocol"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"number", 1}, {"name", "TSPL"}, {"asked", false}}));
         }},
        {{"info"},
         [&](const json& j) {
             // The model's window hides the production date; journey 10000 steps of 3 mm.
             EXPECT_EQ(j, json({{"produce_date", nullptr},
                                {"print_length", "30 (m)"},
                                {"firmware_version", "V 1.2.3"},
                                {"version", {1, 2, 3}},
                                {"length_m", 30.0},
                                {"date", nullptr}}));
             // The log was cleared just before this row, so these events show that the figures
             // were asked of the printer in this run.
             EXPECT_FALSE(Received(sim::EventKind::Journey).empty());
             EXPECT_FALSE(Received(sim::EventKind::Version).empty());
         }},
        {{"status"},
         [&](const json& j) {
             // The count must hold before the indexing: j is const, and reading past the end of a
             // const json array is undefined.
             ASSERT_EQ(j["conditions"].size(), 3u);
             EXPECT_EQ(j["conditions"][0]["key"], "FormPrinterStatus_StandBy");
             EXPECT_EQ(j["conditions"][1]["key"], "FormPrinterStatus_LabelEnd");
             EXPECT_EQ(j["conditions"][2]["key"], "FormPrinterStatus_CoverOpen");
             EXPECT_EQ(j["conditions"][2]["text"],
                       LanguageText(filesDir(), "1033", "FormPrinterStatus_CoverOpen"));
         }},
        {{"getval", "ppl"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"reply", "tsc"}}));
         }},
        {{"setval", "media_sensor", "BLINE", "--lower"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"ok", true}}));
             // The command exits once it has written its bytes, so the stored value may be read
             // only after the simulator has parsed them.
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Setval));
             // The argument was given as BLINE; the small letters show that --lower took effect
             // before the value was sent.
             EXPECT_EQ(sim.value("media_sensor"), "bline");
         }},
        {{"do", "calibrate_sensor"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"ok", true}}));
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Do));
             EXPECT_TRUE(HasEvent(Received(sim::EventKind::Do), "calibrate_sensor"));
         }},
        {{"do", "download", "LOGO.BMP", "--arg", "bitmaps"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"ok", true}}));
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Do));
             const auto events = Received(sim::EventKind::Do);
             // Exactly one event: the file name and the --arg text must travel together in a
             // single command, not as two.
             ASSERT_EQ(events.size(), 1u);
             EXPECT_EQ(events[0].argument, "bitmaps");
             EXPECT_EQ(events[0].value, "LOGO.BMP");
         }},
        {{"getkey", "0xCB", "1"},
         [&](const json& j) {
             // This is the single byte stored under 0x00CB before the loop, printed as hexadecimal
             // text.
             EXPECT_EQ(j, json({{"reply_hex", "07"}}));
         }},
        {{"setkey", "0x0068", "--text", "Lab", "--length", "12"},
         [&](const json& j) {
             EXPECT_EQ(j, json({{"ok", true}}));
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Setkey));
             // "Lab" is 3 bytes and --length asks for 12, so nine zero bytes fill the rest.
             EXPECT_EQ(sim.keyValue(0x0068),
                       (std::vector<std::uint8_t>{'L', 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0}));
         }},
        {{"setkey", "203", "--byte", "9"},
         [&](const json&) {
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Setkey));
             // 203 is 0xCB in decimal, so this writes the key that the getkey row named in
             // hexadecimal: both ways of giving a number must reach the same key.
             EXPECT_EQ(sim.keyValue(0x00CB), std::vector<std::uint8_t>{9});
         }},
        {{"params", "read"},
         [&](const json& j) {
             const auto block = sim.block();
             // The Bluetooth password places of the block windows are masked.
             std::string expected = Hex(std::vector<std::uint8_t>(block.begin(), block.end()));
             // Each masked place is four bytes, which take 4 * 2 digits and 3 blanks, 11
             // characters. Byte 20 starts at character 60, so bytes 20 to 23 are hidden and byte
             // 24 stays visible. The mask is as long as what it replaces, so the later offsets
             // still fit.
             for (std::size_t at : {20, 25, 231})
                 expected.replace(3 * at, 11, "** ** ** **");
             EXPECT_EQ(j["block_hex"], expected);
         }},
        {{"params", "read", "--show-secrets"},
         [&](const json& j) {
             // With --show-secrets the same bytes must come out unmasked, so the whole block is
             // compared as it stands in the simulator.
             const auto block = sim.block();
             EXPECT_EQ(j["block_hex"], Hex(std::vector<std::uint8_t>(block.begin(), block.end())));
         }},
        {{"config-page"},
         [&](const json& j) {
             EXPECT_EQ(j["ok"], true);
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Action));
             EXPECT_TRUE(HasEvent(Received(sim::EventKind::Action), "SELFTEST"));
         }},
        {{"learn"},
         [&](const json&) {
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Action));
             // This command, config-page, front-learn and head-test all arrive as the same kind of
             // event; only the key tells which one the printer was given.
             EXPECT_TRUE(HasEvent(Received(sim::EventKind::Action), "ZZZLEARN"));
         }},
        {{"front-learn"},
         [&](const json&) {
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Action));
             EXPECT_TRUE(HasEvent(Received(sim::EventKind::Action), "ZZZFRONT"));
         }},
        {{"head-test"},
         [&](const json&) {
             ASSERT_TRUE(Arrived(sim, sim::EventKind::Action));
             EXPECT_TRUE(HasEvent(Received(sim::EventKind::Action), "ZZZDENSITYTST"));
         }},
        {{"factory-reset", "--yes"},
         [&](const json& j) {
             // The --yes in this row is what lets the reset go ahead; without it the command ends
             // as cancelled, as the failure table checks.
             EXPECT_EQ(j["ok"], true);
             EXPECT_TRUE(Arrived(sim, sim::EventKind::Action));
         }},
    };
    for (const auto& row : rows) {
        // The first argument is part of the trace, so that rows sharing a command, such as the two
        // setkey rows, can be told apart when one fails.
        SCOPED_TRACE(row.args.front() + (row.args.size() > 1 ? " " + row.args[1] : ""));
        // Without this, an event left by an earlier row would satisfy Arrived at once: learn would
        // accept the Action that config-page caused, and the download row would count more than
        // one Do.
        sim.clearLog();
        std::vector<std::string> args = row.args;
        args.push_back("--json");
        const RunResult r = Run(args);
        // Unlike a failure inside a check, this one ends the whole test, since there is no
        // dependable output to parse.
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        const json j = r.Json();
        ASSERT_TRUE(j.is_object()) << Describe(r);
        row.check(j);
        EXPECT_TRUE(sim.errors().empty()) << "the printer received a malformed frame";
    }
}

TEST_F(VornctlTest, SerialPrinterOnAPseudoTerminalWithOptionsAfterTheCommand) {
    // Each command line is paired with a member that its JSON must contain. The first three rows
    // pick the saved serial entry by number; the last names port and model directly and needs no
    // entry.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"getval", "ppl", "--printer", "2", "--json"}, "reply"},
        {{"status", "--json", "--printer", "2"}, "conditions"},
        {{"params", "read", "--printer", "2", "--json"}, "block_hex"},
        {{"getval", "dpi", "--json", "--port", PtyPort(), "--model", kModel}, "reply"},
    };
    for (const auto& [args, member] : rows) {
        SCOPED_TRACE(args.front());
        const RunResult r = Run(args);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_TRUE(r.Json().contains(member)) << Describe(r);
    }
    // The simulator answers over both connections, so a good reply alone would not show which one
    // carried it. A count of zero does.
    EXPECT_EQ(sim.connectionsAccepted(), 0) << "entry 2 is the serial printer, not the network one";
}

TEST_F(VornctlTest, ParameterBlockRoundTripsThroughAFile) {
    const std::string binary = Path("block.bin");
    RunResult r = Run({"params", "read", "--out", binary});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    std::string bytes;
    {
        // The inner scope closes the stream before the same file is opened again for writing.
        std::ifstream in(binary, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The size is settled first because the lines below index into the string.
    ASSERT_EQ(bytes.size(), 256u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), 0x78);

    // Change the density and leave the stored sum stale: the write recomputes it.
    bytes[1] = 3;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the program reads it.
    std::ofstream(binary, std::ios::binary | std::ios::trunc) << bytes;
    r = Run({"params", "write", binary, "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_TRUE(Arrived(sim, sim::EventKind::WriteBlock));
    EXPECT_EQ(sim.block()[1], 3);
    const auto written = Received(sim::EventKind::WriteBlock);
    // One write must carry the whole block; the sum is then checked on what was sent, not on what
    // the simulator kept.
    ASSERT_EQ(written.size(), 1u);
    // Adds up the first 254 bytes, leaving out the two that hold the sum. The largest total is 254
    // * 255 = 64770, so 16 bits are enough and nothing wraps.
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < 254; ++i)
        sum = static_cast<std::uint16_t>(sum + written[0].data[i]);
    // The sum is stored low byte first: 0x1234 would stand as 0x34 in byte 254 and 0x12 in byte
    // 255.
    EXPECT_EQ(written[0].data[254] | (written[0].data[255] << 8), sum);

    // The hexadecimal text `params read --show-secrets` prints is accepted as well.
    r = Run({"params", "read", "--show-secrets", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    std::string hex = r.Json()["block_hex"];
    // Byte 1 starts at character 3 and takes two digits. It reads "03" after the first write, and
    // this makes it "05" while the stored sum again stays as it was.
    hex.replace(3, 2, "05");
    std::ofstream(Path("block.txt"), std::ios::trunc) << hex << "\n";
    // The first write is still in the log, and Arrived would take it for the second one.
    sim.clearLog();
    r = Run({"params", "write", Path("block.txt")});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    ASSERT_TRUE(Arrived(sim, sim::EventKind::WriteBlock));
    EXPECT_EQ(sim.block()[1], 5);
}

TEST_F(VornctlTest, ReadableTextIsInTheChosenLanguage) {
    for (const std::string lcid : {"2052", "1033", "1028"}) {
        SCOPED_TRACE(lcid);
        RunResult r = Run({"--lang", lcid, "status"}, false);
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        // The whole output is compared: a heading and one condition, since this test leaves the
        // simulator's status as it was set up.
        EXPECT_EQ(r.out, LanguageText(filesDir(), lcid, "FormPrinterStatus_lblPrinterStatus") + "\n" +
                             LanguageText(filesDir(), lcid, "FormPrinterStatus_StandBy") + "\n");

        r = Run({"--lang", lcid, "--port", "NET,127.0.0.1:" + std::to_string(RefusingPort()), "--model",
                 kModel, "getval", "ppl"},
                false);
        EXPECT_EQ(r.exitCode, 1) << Describe(r);
        // A failure leaves stdout empty, so a script that captures it never mistakes a message for
        // a result.
        EXPECT_TRUE(r.out.empty()) << Describe(r);
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that stderr begins with this text; more may follow it.
        EXPECT_EQ(r.err.rfind(LanguageText(filesDir(), lcid, "_Err_OpenPort") + ":-14\n" +
                                  LanguageText(filesDir(), lcid, "_ErrCodeHint_m14"),
                              0),
                  0u)
            << Describe(r);
    }
}

// --- failures ----------------------------------------------------------------------------------------

TEST_F(VornctlTest, FailuresExitWithTheirCodeAndSendNothingOnBadUsage) {
    const std::string refused = "NET,127.0.0.1:" + std::to_string(RefusingPort());
    // A code is given only where the failure carries one. An empty code is checked too: the JSON
    // must then have no "code" member at all.
    struct Row {
        std::vector<std::string> args;
        int exit;
        std::string key;
        std::optional<int> code;
    };
    // Exit 1 stands for a failed or declined operation, exit 2 for a command line that cannot be
    // carried out. Several rows sit just past a limit: 0x10000 is one more than a 16-bit key
    // number can hold, and 256 one more than a byte. A missing input file also exits with 2, but
    // under its own key instead of "usage".
    const std::vector<Row> rows = {
        {{"--port", refused, "--model", kModel, "getval", "ppl"}, 1, "_Err_OpenPort", -14},
        {{"--port", refused, "--model", kModel, "status"}, 1, "_Err_OpenPort", -14},
        {{"--port", refused, "--model", kModel, "params", "read"}, 1, "_Err_OpenPort", -14},
        {{"--port", refused, "--model", kModel, "config-page"}, 1, "_Err_OpenPort", -14},
        {{"factory-reset"}, 1, "_Cancel", std::nullopt},
        {{"--port", "NET,127.0.0.1:99999", "--model", kModel, "status"}, 2, "usage", std::nullopt},
        {{"--port", "COM3,BAUDRATE_1234", "--model", kModel, "status"}, 2, "usage", std::nullopt},
        {{"--port", "/etc/../dev/ttyS0,BAUDRATE_9600", "--model", kModel, "status"},
         2,
         "usage",
         std::nullopt},
        // The model decides every byte sent: a port without one is refused, whatever the command.
        {{"--port", TcpPort(), "config-page"}, 2, "usage", std::nullopt},
        {{"--port", TcpPort(), "head-test"}, 2, "usage", std::nullopt},
        {{"--port", TcpPort(), "--yes", "factory-reset"}, 2, "usage", std::nullopt},
        {{"--port", TcpPort(), "getval", "ppl"}, 2, "usage", std::nullopt},
        {{"--port", TcpPort(), "params", "read"}, 2, "usage", std::nullopt},
        {{"--lang", "9999", "status"}, 2, "usage", std::nullopt},
        {{"frobnicate"}, 2, "usage", std::nullopt},
        {{}, 2, "usage", std::nullopt},
        {{"--printer", "3", "status"}, 2, "usage", std::nullopt},
        {{"--printer", "x", "status"}, 2, "usage", std::nullopt},
        {{"--model", kModel, "status"}, 2, "usage", std::nullopt},
        {{"--port", "USB", "--model", "No-Such-Model", "status"}, 2, "usage", std::nullopt},
        {{"--lang", "en", "status"}, 2, "usage", std::nullopt},
        {{"getkey", "0x10000", "1"}, 2, "usage", std::nullopt},
        {{"getkey", "0xCB", "0"}, 2, "usage", std::nullopt},
        {{"setkey", "0xCB", "--byte", "256"}, 2, "usage", std::nullopt},
        {{"setkey", "0xCB", "--byte", "1", "--word", "2"}, 2, "usage", std::nullopt},
        {{"setkey", "0xCB", "--text", "abc"}, 2, "usage", std::nullopt},
        {{"getval", "ppl", "--wait", "999999"}, 2, "usage", std::nullopt},
        // A quote or a line break would end the key early and smuggle a second command in.
        {{"getval", "ppl\" \"dpi"}, 2, "usage", std::nullopt},
        {{"setval", "dpi", "300\"\r\n\x1B\x1C& V1 do \"factory_default"}, 2, "usage", std::nullopt},
        {{"do", "reset_printer", "--arg", "x"}, 2, "usage", std::nullopt},
        {{"send", "--hex", "1B 4G"}, 2, "usage", std::nullopt},
        {{"send", "--hex", "1B", "--text", "A"}, 2, "usage", std::nullopt},
        {{"send", "--file", Path("missing.bin")}, 2, "_Err_FileNotExist", std::nullopt},
        {{"params", "write", Path("missing.bin")}, 2, "_Err_FileNotExist", std::nullopt},
        {{"params", "write", VORN_SOURCE_DIR "/data/files/Option.ini"}, 2, "usage", std::nullopt},
    };
    for (const auto& row : rows) {
        std::string name;
        for (const auto& a : row.args)
            name += a + " ";
        SCOPED_TRACE(name);
        sim.clearLog();
        std::vector<std::string> args = row.args;
        // Asking for JSON must work even when the rest of the line is wrong, so that a script can
        // read usage errors in the same form as other failures.
        args.push_back("--json");
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, row.exit) << Describe(r);
        const json j = r.Json();
        // Both conditions must hold before the lines below read j["error"], since looking up a
        // missing member in a const json object is undefined.
        ASSERT_TRUE(j.is_object() && j.contains("error")) << Describe(r);
        EXPECT_EQ(j["error"]["key"], row.key) << Describe(r);
        if (row.key == "_Cancel") {
            EXPECT_EQ(j["error"]["text"], "refused: pass --yes") << Describe(r);
        }
        EXPECT_FALSE(j["error"]["text"].get<std::string>().empty());
        if (row.code) {
            // A missing code is read as 0, which does not equal -14, so the row fails with a plain
            // comparison and no exception.
            EXPECT_EQ(j["error"].value("code", 0), *row.code) << Describe(r);
        } else {
            EXPECT_FALSE(j["error"].contains("code")) << Describe(r);
        }
        EXPECT_FALSE(r.err.empty()) << "the message belongs on stderr too";
        // The cancelled reset exits with 1 but is held to the same rule as bad usage: not one byte
        // may be sent. The refused rows aim at another port, so they are left out.
        if (row.exit == 2 || row.key == "_Cancel") {
            EXPECT_EQ(sim.received().size(), 0u) << "nothing may reach the printer";
        }
    }
}

TEST_F(VornctlTest, APrinterThatNeverAnswersEndsEveryCommandWithinItsWaits) {
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    // The rows cover text, key, block and raw reads as well as the serial entry, because each has
    // to give up by itself when no answer comes.
    const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
        {{"getval", "ppl"}, "_Err_ReadData"},
        {{"getval", "printer_version", "--to-end"}, "_Err_ReadData"},
        {{"getkey", "0xCB", "1"}, "_Err_ReadData"},
        {{"status"}, "_Err_ReadData"},
        {{"info"}, "_Err_ReadData"},
        {{"params", "read"}, "_Err_ReadData"},
        {{"send", "--hex", "1B 1B 08", "--read", "1", "--wait", "50"}, "_Err_ReadData"},
        {{"getval", "ppl", "--printer", "2"}, "_Err_ReadData"},
    };
    for (const auto& [args, key] : rows) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> all = args;
        all.push_back("--json");
        const RunResult r = Run(all);
        EXPECT_FALSE(r.timedOut) << Describe(r);
        // The limit applies to each command alone, not to the table as a whole.
        EXPECT_LT(r.elapsedMs, 15000);
        EXPECT_EQ(r.exitCode, 1) << Describe(r);
        EXPECT_EQ(ErrorKey(r), key) << Describe(r);
    }
}

TEST_F(VornctlTest, GarbageRepliesAreReportedNotTrusted) {
    // The test changes this one object between its parts and hands it over again with setFaults
    // each time.
    sim::Faults faults;
    faults.garbageReply = true;
    sim.setFaults(faults);

    // A block whose bytes are all wrong has no block marker: it is no block at all.
    RunResult r = Run({"params", "read", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData") << Describe(r);

    // A text reply is passed on byte for byte, as the console shows it, and stays valid JSON.
    r = Run({"getval", "ppl", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    std::string expected;
    for (unsigned char c : std::string("tsc")) {
        // The top bit of an ASCII letter is clear and that of 0xA5 is set, so the result always
        // has it: 't' is 0x74 and becomes 0xD1.
        const unsigned code = c ^ 0xA5u; // every garbage byte is above 0x7F: two UTF-8 bytes
        // Writes the value as a two-byte UTF-8 character, top two bits first and then the lower
        // six: 0xD1 gives 0xC3 0x91.
        expected += static_cast<char>(0xC0 | (code >> 6));
        expected += static_cast<char>(0x80 | (code & 0x3F));
    }
    EXPECT_EQ(r.Json()["reply"], expected);

    // A corrupted sum alone is caught too, and the printer's block is never rewritten by a read.
    faults.garbageReply = false;
    faults.corruptBlockSum = true;
    sim.setFaults(faults);
    sim.clearLog();
    r = Run({"params", "read", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_CheckSum") << Describe(r);
    EXPECT_TRUE(Received(sim::EventKind::WriteBlock).empty());
}

TEST_F(VornctlTest, AQuestionWithoutYesSendsNothingAndWithYesGoesAhead) {
    RunResult r = Run({"factory-reset"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    // The question is looked for anywhere in stderr, because other text may stand around it.
    EXPECT_NE(r.err.find(LanguageText(filesDir(), "1033", "FormMain_Label_MSGRestore")), std::string::npos)
        << Describe(r);
    // Both kinds of event are checked, so a reset sent in either form would be noticed.
    EXPECT_TRUE(Received(sim::EventKind::Action).empty());
    EXPECT_TRUE(Received(sim::EventKind::Do).empty());

    // Here --yes comes before the command, while the table of all commands puts it after; both
    // places must work.
    r = Run({"--yes", "factory-reset"});
    EXPECT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.out, LanguageText(filesDir(), "1033", "_OK") + "\n");
    EXPECT_TRUE(Arrived(sim, sim::EventKind::Action));
}

// --- help ----------------------------------------------------------------------------------------------

TEST_F(VornctlTest, HelpExplainsTheProgramAndEveryCommand) {
    // Both loops below go by this list, so a new command is checked only once it has been added
    // here.
    const std::vector<std::string> commands = {
        "printers",    "ports",     "protocol",      "info",   "status", "getval",      "setval",
        "do",          "getkey",    "setkey",        "send",   "params", "config-page", "learn",
        "front-learn", "head-test", "factory-reset", "models", "test",   "probe"};
    RunResult r = RunBare({"--help"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The two blanks in front and the one behind keep a name from matching inside a longer one:
    // "learn" is not found in "front-learn", nor "test" in "head-test".
    for (const auto& command : commands)
        EXPECT_NE(r.out.find("  " + command + " "), std::string::npos) << command;
    EXPECT_NE(r.out.find("Exit codes"), std::string::npos);

    for (const auto& command : commands) {
        SCOPED_TRACE(command);
        r = RunBare({command, "--help"});
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << Describe(r);
        // Global options may follow the command, so its help shows them too.
        for (const char* global :
             {"--printer", "--port", "--model", "--lang", "--json", "--yes", "--files-dir"})
            EXPECT_NE(r.out.find(global), std::string::npos) << global;
    }
    // The loop has overwritten r with the help of single commands, so the general help is fetched
    // again.
    r = RunBare({"--help"});
    EXPECT_NE(r.out.find("\"ok\" means the bytes"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("the language the window program saved"), std::string::npos) << r.out;
    r = RunBare({"params", "write", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("FILE"), std::string::npos);
    // The log is not cleared in this test, so this covers all the help runs above: none of them
    // may send anything to the printer.
    EXPECT_EQ(sim.received().size(), 0u);
}

} // namespace
} // namespace vorn::cli_test
