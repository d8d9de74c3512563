// vornctl settings with the key-by-key windows: the same JSON as the block windows, the frames a
// change sends, and the settings file format of the full named-key window.

#include "integration/cli/vornctl_fixture.h"

#include <sys/stat.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

// Drives the settings commands for printers that take one key at a time, by name or by number,
// instead of a whole block. A test seeds the simulator's values, runs the program, and compares
// its JSON or saved file with the seeds and the recorded set events with the request. Seeding
// comes before the run because the window is filled from what the printer reports. The log is
// cleared before a run whose events are checked, so that earlier writes do not count. Lookups
// return pointers into the JSON they are given, which must stay alive while they are used.
const json* Value(const json& result, const std::string& control) {
    for (const auto& v : result["values"])
        if (v["control"] == control)
            return &v;
    return nullptr;
}

// Joins each recorded key and value into "key=value", so a test can look for a whole assignment
// with one string search.
std::vector<std::string> Setvals(const sim::Simulator& sim) {
    std::vector<std::string> out;
    for (const auto& e : sim.eventsOf(sim::EventKind::Setval))
        out.push_back(e.key + "=" + e.value);
    return out;
}

// Adds no setup of its own: a test that does not write a printer list works with the fixture's
// default printer.
class SettingsKeys : public VornctlTest {};

TEST_F(SettingsKeys, TheNamedKeyWindowShowsAndSetsLikeTheBlockWindows) {
    // Kemp-310: the fixture's printer.
    sim.setValue("density", "9");
    RunResult r = Run({"--json", "settings"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const json shown = r.Json();
    EXPECT_EQ(shown["window"], "T_frmParaSet_Kemp");
    EXPECT_EQ(shown["transport"], "named");
    ASSERT_NE(Value(shown, "cmbDensity"), nullptr);
    EXPECT_EQ((*Value(shown, "cmbDensity"))["value"], "9");
    ASSERT_NE(Value(shown, "txtBTPWD"), nullptr);
    EXPECT_EQ((*Value(shown, "txtBTPWD"))["enabled"], false) << "Kemp-310 has no Bluetooth password";

    sim.clearLog();
    // The label is taken from the third choice the window offered, so the test need not spell it;
    // what goes to the printer is the key's own word, "cutter".
    r = Run({"--json", "settings", "set", "density=11",
             "cmbPrintMode=" + (*Value(shown, "cmbPrintMode"))["choices"][2].get<std::string>()});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto sent = Setvals(sim);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "density=11"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "print_mode=cutter"), sent.end());
    EXPECT_EQ(sim.value("density"), "11");
    // Other commands may be in the log as well, so one reset among them is enough. Its place
    // relative to the set events is not checked.
    bool reset = false;
    for (const auto& e : sim.eventsOf(sim::EventKind::Do))
        reset = reset || e.key == "reset_printer";
    EXPECT_TRUE(reset);

    sim.clearLog();
    r = Run({"--json", "settings", "set", "txtTearOff=500"});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    // An out-of-range number must be caught before the first key is sent, as keys already written
    // would stay changed.
    EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty());
}

TEST_F(SettingsKeys, TheNumberedKeyWindowShowsItsKeysAndWritesThem) {
    WritePrinterList({"Tulkar-T1|NET|" + TcpPort() + "||"});
    sim.setKeyValue(0x00CB, {4});
    RunResult r = Run({"--json", "settings"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["window"], "T_frmParaSet_Tulkar");
    EXPECT_EQ(r.Json()["transport"], "numbered");
    EXPECT_EQ((*Value(r.Json(), "cmbDensity"))["value"], "4");
    EXPECT_EQ((*Value(r.Json(), "txtPrintToStop"))["min"], -99);
    r = Run({"--json", "settings", "set", "density=13", "print_stop=-5"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(sim.keyValue(0x00CB), (std::vector<std::uint8_t>{13}));
    // A negative number goes out as two bytes, low byte first: -5 is 0xFFFB, hence 0xFB, 0xFF. The
    // density above takes a single byte.
    EXPECT_EQ(sim.keyValue(0x00D0), (std::vector<std::uint8_t>{0xFB, 0xFF}));
}

TEST_F(SettingsKeys, TheFullWindowSavesAndLoadsItsOwnSettingsFile) {
    WritePrinterList({"Lirn-412|NET|" + TcpPort() + "||"});
    sim.setValue("bt_pwd", "1357");
    sim.setValue("density", "6");
    const std::string file = Path("lirn.ini");
    RunResult r = Run({"--json", "settings", "save", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Binary mode keeps the CRLF line ends as they are, which the searches below depend on.
    std::ifstream in(file, std::ios::binary);
    std::string saved((std::istreambuf_iterator<char>(in)), {});
    // `rfind` with position 0 can match only at the very start, so this tests the prefix: the
    // section line, then the first key.
    EXPECT_EQ(saved.rfind("[params]\r\ngpbReprintWhenError=", 0), 0u);
    EXPECT_NE(saved.find("\r\ncmbDensity=6\r\n"), std::string::npos);
    EXPECT_NE(saved.find("\r\ntxtBTPWD=\r\n"), std::string::npos) << "no password without --show-secrets";

    // Loading the file writes its values; the printer's password stays as it is.
    sim.setValue("density", "2");
    sim.clearLog();
    r = Run({"--json", "settings", "load", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto sent = Setvals(sim);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "density=6"), sent.end());
    // The file holds an empty password, yet 1357 is sent: the load fills the gap with the
    // printer's current value rather than clearing it.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "bt_pwd=1357"), sent.end());

    // A file with a bad line loads nothing and names the line.
    std::string broken = saved;
    // The 12 is the length of "cmbDensity=6". Only this value turns bad, so the valid lines before
    // it would be written if the load did not check the whole file first.
    broken.replace(broken.find("cmbDensity=6"), 12, "cmbDensity=99");
    std::ofstream(Path("broken.ini"), std::ios::binary) << broken;
    sim.clearLog();
    r = Run({"--json", "settings", "load", Path("broken.ini")});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    // Lines count from 1 with "[params]" as the first, so the density is the ninth key; a change
    // in the order of the keys before it moves this number.
    EXPECT_NE(r.Json()["error"]["text"].get<std::string>().find("line 10"), std::string::npos) << Describe(r);
    EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty());
}

TEST_F(SettingsKeys, AFileSavedFromADplPrinterLoadsBack) {
    // A DPL printer shows 31 densities while its command-set item is not ZPL's.
    WritePrinterList({"Lirn-412|NET|" + TcpPort() + "||"});
    // The command set must be in place before the first run, because it decides how long the
    // density list is and so whether 20 is accepted.
    sim.setValue("ppl", "dpl");
    sim.setValue("bt_pwd", "1357");
    ASSERT_EQ(Run({"settings", "set", "density=20"}).exitCode, 0);
    const std::string file = Path("dpl.ini");
    RunResult r = Run({"--json", "settings", "save", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    // Moves the density away from 20, so the final value can only come from the load.
    sim.setValue("density", "4");
    sim.clearLog();
    r = Run({"--json", "settings", "load", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const auto sent = Setvals(sim);
    EXPECT_NE(std::find(sent.begin(), sent.end(), "density=20"), sent.end());
    EXPECT_EQ(sim.value("density"), "20");
}

TEST_F(SettingsKeys, ALoadProblemIsToldInTheChosenLanguage) {
    WritePrinterList({"Lirn-412|NET|" + TcpPort() + "||"});
    std::ofstream(Path("bad.ini"), std::ios::binary) << "[params]\r\ncmbDensityX=3\r\n";
    const std::string language = VORN_SOURCE_DIR "/data/files/UtilityForLabelLanguage.ini";
    for (const char* lcid : {"2052", "1033", "1028"}) {
        sim.clearLog();
        const RunResult r = Run({"--json", "--lang", lcid, "settings", "load", Path("bad.ini")}, false);
        EXPECT_EQ(r.exitCode, 2) << Describe(r);
        std::string what = ini::readValue(language, lcid, "_Err_SettingsFile_UnknownKey");
        what.replace(what.find("{0}"), 3, "cmbDensityX");
        std::string expected = ini::readValue(language, lcid, "_Err_SettingsFile_Line");
        expected.replace(expected.find("{0}"), 3, "2");
        expected.replace(expected.find("{1}"), 3, what);
        EXPECT_EQ(r.Json()["error"]["text"], Path("bad.ini") + ": " + expected) << lcid;
        EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty());
    }
}

} // namespace
} // namespace vorn::cli_test
