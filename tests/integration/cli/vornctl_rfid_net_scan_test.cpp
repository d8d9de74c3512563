// vornctl rfid, network and scan-test run as processes against the simulated printer: what they
// print, how they exit, and what the printer received. A refused input exits 2 before a single
// byte reaches the printer; a failure message exits 1; a silent scanner ends within its bound.

#include "integration/cli/vornctl_fixture.h"
#include "platform/ini.h"

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

// Each test puts the simulated printer into a known state, runs vornctl one or more times, and
// checks the process result before the simulator's log and state. Expected messages are looked up
// by key in section "1033" of the language file in the fixture's files folder, so those checks
// follow a reworded text. The event log builds up over the runs of one test: counts include
// earlier commands unless clearLog comes between. Where a command can end before its bytes are
// parsed, the test waits for the events first and reads the simulator's values after that.
std::string Text(const std::string& filesDir, const std::string& key) {
    return ini::readValue(filesDir + "/UtilityForLabelLanguage.ini", "1033", key);
}

/// Waits until the simulated printer took `count` events of `kind` (a command that only writes may
/// end before the simulator's thread has parsed what it sent).
bool Arrived(const sim::Simulator& sim, sim::EventKind kind, std::size_t count = 1) {
    // 200 looks with 10 ms between them give the simulator about two seconds. The count is a
    // minimum, so a surplus event passes too; a test that needs an exact number has to check the
    // size itself.
    for (int i = 0; i < 200; ++i) {
        if (sim.eventsOf(kind).size() >= count)
            return true;
        ::usleep(10 * 1000);
    }
    return false;
}

// Adds to the shared fixture a change of printer model, a change of the simulated state, and one
// check for a successful result. UseModel replaces the whole printer list, so commands that name
// no printer then go to that single entry.
class VornctlTools : public VornctlTest {
protected:
    /// The first list entry becomes `model` on the simulator's TCP port.
    void UseModel(const std::string& model) { WritePrinterList({model + "|NET|" + TcpPort() + "||"}); }

    // Works on a copy of the whole state and puts it back, so fields the edit leaves alone keep
    // their values, counters included. Call it between commands: a change the simulator makes
    // between the two calls would be overwritten by the older copy.
    void EditState(const std::function<void(sim::PrinterState&)>& edit) {
        sim::PrinterState state = sim.state();
        edit(state);
        sim.setState(state);
    }

    /// The result member and its text in English.
    void ExpectResult(const RunResult& r, const std::string& key) {
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // next lines still run.
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        const json j = r.Json();
        EXPECT_EQ(j.value("result_key", ""), key) << Describe(r);
        EXPECT_EQ(j.value("text", ""), Text(filesDir(), key)) << Describe(r);
        // Two empty strings would pass the comparison above; this makes sure that a text was
        // really printed.
        EXPECT_FALSE(j.value("text", "").empty());
    }
};

TEST_F(VornctlTools, RfidJobsOnALabelPrinterWithAnEncoder) {
    UseModel("Lirn-612"); // writes and reads back as two jobs, and has a version
    // The delayed answer makes the commands wait for the encoder instead of finding a reply ready
    // at once.
    EditState([](sim::PrinterState& s) { s.rfid.delayMs = 200; });

    RunResult r = Run({"rfid", "read", "--length", "4", "--json"});
    ExpectResult(r, "Lang00010003");
    EXPECT_EQ(r.Json()["data"], "E2801170");

    // The data is given in lower case and expected in upper case, both in the job that is sent and
    // in what is read back.
    r = Run({"rfid", "write", "aabbccdd", "--read-back", "--length", "4", "--json"});
    ExpectResult(r, "Lang00010005");
    EXPECT_EQ(r.Json()["data"], "AABBCCDD");
    const auto jobs = Received(sim::EventKind::Setval);
    // The log still holds the read from the start of the test, so index 0 is that job, 1 is the
    // write and 2 is the read-back, whose last field is the requested length 4.
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[1].value, "w,h,2,1,AABBCCDD");
    EXPECT_EQ(jobs[2].value, "r,h,2,1,4");

    r = Run({"rfid", "params", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The whole object is compared, so an additional member would fail as well. These are the
    // simulator's starting values, which the next command changes.
    EXPECT_EQ(r.Json(), json({{"power", "100"}, {"rssi", "120"}, {"version", "RFID V1.0.3"}}));

    r = Run({"rfid", "params", "--power", "30", "--rssi", "40", "--json"});
    ExpectResult(r, "Lang00010005");
    EXPECT_EQ(r.Json()["power"]["result_key"], "Lang00010005");
    EXPECT_EQ(sim.state().rfid.power, "30");
    EXPECT_EQ(sim.state().rfid.rssi, "40");

    ExpectResult(Run({"rfid", "calibrate", "--json"}), "Lang00010010");
    // The count includes the earlier jobs, and the wait has to come before the calibration counter
    // is read.
    ASSERT_TRUE(Arrived(sim, sim::EventKind::Do, 3)); // two rfid_print and the calibration
    EXPECT_EQ(sim.state().rfid.calibrations, 1);
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(VornctlTools, TheVersionIsNullForAModelWithoutIt) {
    UseModel("Lirn-412");
    const RunResult r = Run({"rfid", "params", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_TRUE(r.Json()["version"].is_null());
    // A null version could also come from a question that got no answer. The log shows that the
    // question was not asked at all.
    for (const auto& e : Received(sim::EventKind::Getval))
        EXPECT_NE(e.key, "rfid_version");
}

TEST_F(VornctlTools, EncoderFailuresExitOneAndASentWriteExitsZero) {
    // With no tag in reach both the read and the write fail, each with its own message key.
    EditState([](sim::PrinterState& s) {
        s.rfid.delayMs = 100;
        s.rfid.tagPresent = false;
    });
    RunResult r = Run({"rfid", "read", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "Lang00010002");
    EXPECT_EQ(r.Json()["error"]["text"], Text(filesDir(), "Lang00010002"));

    r = Run({"rfid", "write", "AB", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "Lang00010004");

    // No answer within the wait: the job was sent and the printer is still at it.
    EditState([](sim::PrinterState& s) { s.rfid.silent = true; });
    // The tag is still missing from the first edit, yet this run counts as a success: without a
    // reply vornctl knows of no failure, so it reports the job as sent and exits 0.
    ExpectResult(Run({"rfid", "write", "AB", "--json"}), "Lang00010006");
}

TEST_F(VornctlTools, RefusedInputsExitTwoAndSendNothing) {
    struct Row {
        std::vector<std::string> args;
        std::string key;
    };
    // Several rows sit just past a limit: length 0 and 13, power 151, rssi 256, width 109. Others
    // are wrong only in combination, such as --length on a write without --read-back, or an
    // address together with --dhcp on. The last row has a line break in the height, which would
    // otherwise put a line "PRINT 9" of its own into the print job.
    const std::vector<Row> rows = {
        {{"rfid", "read", "--length", "13"}, "Lang00010001"},
        {{"rfid", "read", "--length", "0"}, "Lang00010001"},
        {{"rfid", "write", "AB", "--read-back", "--length", "x"}, "Lang00010001"},
        {{"rfid", "write", "AB", "--length", "4"}, "usage"},
        {{"rfid", "write", "AB\"CD"}, "usage"},
        {{"rfid", "write", std::string(25, 'A')}, "usage"},
        {{"rfid", "write", ""}, "usage"},
        {{"rfid", "params", "--power", "151"}, "Lang00010011"},
        {{"rfid", "params", "--rssi", "256"}, "Lang00010012"},
        {{"network", "set", "--dhcp", "off", "--ip", "10.0.0.256"}, "usage"},
        {{"network", "set", "--mask", "255.255.0"}, "usage"},
        {{"network", "set", "--gateway", "10.0.0.1."}, "usage"},
        {{"network", "set", "--dhcp", "on", "--ip", "10.0.0.5"}, "usage"},
        {{"network", "set", "--dhcp", "ON"}, "usage"},
        {{"network", "set"}, "usage"},
        {{"network", "--dhcp", "on"}, "usage"},
        {{"network", "get"}, "usage"},
        {{"scan-test", "--width", "109"}, "FormScanTest_MSGWidthTooLarge"},
        {{"scan-test", "--width", "abc"}, "FormScanTest_MSGWidthInvalid"},
        {{"scan-test", "--height", "30\r\nPRINT 9"}, "usage"},
    };
    for (const auto& row : rows) {
        // Many rows begin with the same words, so the trace carries the full argument list to tell
        // them apart.
        std::string name;
        for (const auto& a : row.args)
            name += a + " ";
        SCOPED_TRACE(name);
        std::vector<std::string> args = row.args;
        args.push_back("--json");
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        EXPECT_EQ(ErrorKey(r), row.key) << Describe(r);
        EXPECT_FALSE(r.Json()["error"]["text"].get<std::string>().empty()) << Describe(r);
    }
    // The rows above ask only for some text; this one pins the wording and the limit of 108 mm
    // that it names.
    EXPECT_EQ(Run({"scan-test", "--width", "109", "--json"}).Json()["error"]["text"],
              "The print width cannot exceed 108mm");
    // The log is not cleared between the rows, so one check at the end covers every run of this
    // test.
    EXPECT_EQ(sim.received().size(), 0u) << "nothing may reach the printer";
}

TEST_F(VornctlTools, NetworkSettingsOfAnyModel) {
    RunResult r = Run({"network", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // No model was chosen, so this runs on the fixture's own printer list. The mask read here is
    // the one that the next command sends although its options do not name it.
    EXPECT_EQ(r.Json(), json({{"dhcp", true},
                              {"ip", "192.168.1.100"},
                              {"mask", "255.255.255.0"},
                              {"gateway", "192.168.1.1"}}));

    r = Run({"network", "set", "--dhcp", "off", "--ip", "10.0.0.5", "--gateway", "10.0.0.1", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["sent"], json({{"eth_dhcp", "off"},
                                      {"eth_ip", "10.0.0.5."},
                                      {"eth_mask", "255.255.255.0."},
                                      {"eth_gateway", "10.0.0.1."}}));
    // All four settings must have been parsed before the errors are checked and the values are
    // read back.
    ASSERT_TRUE(Arrived(sim, sim::EventKind::Setval, 4));
    EXPECT_TRUE(sim.errors().empty());

    r = Run({"network", "--json"});
    EXPECT_EQ(
        r.Json(),
        json({{"dhcp", false}, {"ip", "10.0.0.5"}, {"mask", "255.255.255.0"}, {"gateway", "10.0.0.1"}}));

    // DHCP back on: the address stays as it is, the printer is not sent one.
    sim.clearLog();
    r = Run({"network", "set", "--dhcp", "on", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // One setting fewer than before. Without the cleared log the four earlier events would satisfy
    // this wait, and the loop below would find their eth_ip.
    ASSERT_TRUE(Arrived(sim, sim::EventKind::Setval, 3));
    for (const auto& e : Received(sim::EventKind::Setval))
        EXPECT_NE(e.key, "eth_ip");
    EXPECT_EQ(sim.value("eth_dhcp"), "on");
}

TEST_F(VornctlTools, AnAddressNeedsDhcpOffAsThePrinterHasItOrAsTold) {
    struct Row {
        const char* printerDhcp;
        std::vector<std::string> options;
        int exit;
        const char* ipAfter;
    };
    // An explicit --dhcp wins over what the printer has. In the third row "off" on the command
    // line allows the address although the printer says "on"; in the fourth "on" forbids it
    // although the printer says "off".
    const Row rows[] = {
        {"off", {"--ip", "127.0.0.9"}, 0, "127.0.0.9"},
        {"on", {"--ip", "127.0.0.9"}, 2, "192.168.1.100"},
        {"on", {"--dhcp", "off", "--ip", "127.0.0.9"}, 0, "127.0.0.9"},
        {"off", {"--dhcp", "on", "--ip", "127.0.0.9"}, 2, "192.168.1.100"},
    };
    for (const auto& row : rows) {
        std::string name = std::string("printer dhcp ") + row.printerDhcp;
        for (const auto& a : row.options)
            name += " " + a;
        SCOPED_TRACE(name);
        sim.setValue("eth_dhcp", row.printerDhcp);
        sim.setValue("eth_ip", "192.168.1.100");
        sim.clearLog();
        std::vector<std::string> args = {"network", "set"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("--json");
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, row.exit) << Describe(r);
        if (row.exit == 0) {
            EXPECT_EQ(r.Json()["sent"]["eth_ip"], std::string(row.ipAfter) + ".");
            // Four settings go out even when --ip is the only option given.
            ASSERT_TRUE(Arrived(sim, sim::EventKind::Setval, 4));
            EXPECT_EQ(sim.value("eth_dhcp"), "off");
        } else {
            EXPECT_EQ(ErrorKey(r), "usage");
            // A refusal is complete: in the fourth row the --dhcp on that came with the address is
            // not sent either, and the printer stays at "off".
            EXPECT_TRUE(Received(sim::EventKind::Setval).empty());
            EXPECT_EQ(sim.value("eth_dhcp"), row.printerDhcp);
        }
        EXPECT_EQ(sim.value("eth_ip"), row.ipAfter);
        EXPECT_TRUE(sim.errors().empty());
    }
}

TEST_F(VornctlTools, ASilentPrinterNeitherReadsNorGetsItsDhcpGuessed) {
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    RunResult r = Run({"network", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData");

    // The mask is valid, but the command names no DHCP state and so has to ask the printer.
    // Without an answer it writes nothing and exits 1, the code for a failed exchange, not 2 for
    // bad input.
    r = Run({"network", "set", "--mask", "255.255.0.0", "--json"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData");
    EXPECT_TRUE(Received(sim::EventKind::Setval).empty());
}

TEST_F(VornctlTools, AScanIsPrintedAndASilentScannerEndsWithinItsBound) {
    UseModel("Holt-520");
    EditState([](sim::PrinterState& s) {
        // The line break inside the scanned text stays as it is in the JSON, but splits the
        // printed label into two TEXT lines, at heights 10 and 50.
        s.scanner.text = "ABC\r\n123";
        s.scanner.delayMs = 150;
    });
    RunResult r = Run({"scan-test", "--width", "60", "--height", "40", "--json"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json(), json({{"scanned", "ABC\r\n123"}}));
    // The job has to be in the log before its first element is taken below; indexing an empty list
    // is undefined.
    ASSERT_TRUE(Arrived(sim, sim::EventKind::Job));
    EXPECT_EQ(
        Received(sim::EventKind::Job)[0].value,
        "CLS\r\nSIZE 60 mm,40 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\nTEXT 10,50,\"9\",0,50,50,\"123\"\r\n"
        "PRINT 1\r\n");

    EditState([](sim::PrinterState& s) { s.scanner.silent = true; });
    // The counter runs on from the successful scan above, so only the difference belongs to the
    // silent run.
    const int triggersBefore = sim.state().scanner.triggers;
    r = Run({"scan-test", "--json"});
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "_Err_ReadData");
    EXPECT_EQ(sim.state().scanner.triggers - triggersBefore, 10);
    // Ten attempts of about a second each, 100 ms apart, and the start-up of the program.
    EXPECT_LT(r.elapsedMs, 20000);
}

TEST_F(VornctlTools, HelpNamesTheNewCommands) {
    RunResult r = RunBare({"--help"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // The two spaces in front and the one behind match the command as an entry of the list, not as
    // part of another word.
    for (const char* command : {"rfid", "network", "scan-test"})
        EXPECT_NE(r.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    // The first list spells out its type because the element type of the braced range is deduced
    // from it; the other two are converted to it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"rfid", "write", "--help"},
                                                 {"network", "--help"},
                                                 {"scan-test", "--help"}}) {
        r = RunBare(args);
        EXPECT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << Describe(r);
    }
}

} // namespace
} // namespace vorn::cli_test
