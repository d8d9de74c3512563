// vornctl settings with the block windows: the built program against the simulated printer. What the
// window shows, what a change writes (and what a refused change does not), the settings files, and
// the firmware version route.

#include "integration/cli/vornctl_fixture.h"
#include "sim/param_block_layouts.h"

#include <sys/stat.h>

namespace vorn::cli_test {
namespace {

using nlohmann::json;

// Runs the command-line program against a simulated printer whose settings are one 256-byte block,
// then checks the program's JSON and exit code as well as the block and events the simulator
// recorded. The setup loads layout "A" into both the simulator and `factory`, so that array is the
// baseline for later comparisons. Tests that count events over several runs clear the simulator's
// log before the run in question, because events pile up. A block is read back only after the
// program has exited, so the checks see its final state.
class SettingsBlock : public VornctlTest {
protected:
    void SetUp() override {
        VornctlTest::SetUp();
        WritePrinterList({"Dulo-330|NET|" + TcpPort() + "|bench printer|"});
        // The layout has to fill `factory` before it is handed to the simulator. A failed
        // assertion here also keeps the test body from running on an all-zero block.
        ASSERT_TRUE(sim::applyBlockLayout("A", factory));
        sim.setBlock(factory);
    }

    // The pointer refers into `result`, so that object must outlive it; null means the window has
    // no such control. The `values` entry must exist, since indexing a const json with a missing
    // key is not allowed.
    static const json* Value(const json& result, const std::string& control) {
        for (const auto& v : result["values"])
            if (v["control"] == control)
                return &v;
        return nullptr;
    }

    /// The block the printer holds now, without its sum (the sum follows the bytes).
    std::array<std::uint8_t, 256> Block() const { return sim.block(); }

    std::array<std::uint8_t, 256> factory{};
};

TEST_F(SettingsBlock, ShowsTheWindowOfTheModelWithItsValuesAndMasksThePassword) {
    const RunResult r = Run({"--json", "settings"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    const json result = r.Json();
    EXPECT_EQ(result["window"], "T_frmParaSet_Dulo");
    EXPECT_EQ(result["transport"], "block");
    const json* density = Value(result, "cmbDensity");
    ASSERT_NE(density, nullptr);
    EXPECT_EQ((*density)["name"], "density");
    EXPECT_EQ((*density)["value"], "8");
    EXPECT_EQ((*density)["choices"].size(), 16u);
    const json* anti = Value(result, "txtReleasePaper");
    ASSERT_NE(anti, nullptr);
    EXPECT_EQ((*anti)["min"], 0);
    EXPECT_EQ((*anti)["max"], 255);
    const json* password = Value(result, "txtBTPWD");
    ASSERT_NE(password, nullptr) << "Dulo-330 is in QuilWithBT: its Bluetooth group is shown";
    EXPECT_EQ((*password)["value"], "***");
    // The whole output is searched, not just the masked field, so the password cannot slip through
    // in another value or in a message.
    EXPECT_EQ(r.out.find("1234"), std::string::npos);
    EXPECT_EQ(r.err.find("1234"), std::string::npos);
    EXPECT_TRUE(Received(sim::EventKind::WriteBlock).empty()) << "showing writes nothing";

    const RunResult shown = Run({"--json", "settings", "--show-secrets"});
    ASSERT_EQ(shown.exitCode, 0) << Describe(shown);
    EXPECT_EQ((*Value(shown.Json(), "txtBTPWD"))["value"], "1234");
}

TEST_F(SettingsBlock, SetChangesTheNamedParametersAndLeavesEveryOtherByte) {
    const auto before = Block();
    const RunResult r =
        Run({"--json", "settings", "set", "density=11", "cmbHeatAdj=-20", "txtBTName=Desk-2"});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(r.Json()["ok"], true);
    ASSERT_EQ(Received(sim::EventKind::WriteBlock).size(), 1u);
    const auto after = Block();
    // Bytes 1 to 253 must match except those of the three settings: 34 for the density, 130 and
    // 131 for the heat, 9 to 24 for the name. Bytes 0, 254 and 255 are not compared.
    for (std::size_t i = 1; i < 254; ++i) {
        if (i == 34 || i == 130 || i == 131 || (i >= 9 && i <= 24))
            continue;
        EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(after[34], 11);
    // The heat is a signed 16-bit number, low byte first: -20 is 0xFFEC, so 0xEC (236) comes
    // before 0xFF (255).
    EXPECT_EQ(after[130], 236);
    EXPECT_EQ(after[131], 255);
    // The explicit length 7 keeps the closing zero in the expected string, so the six letters must
    // be followed by a terminator. Byte 24, the last of the name field, must be zero too.
    EXPECT_EQ(std::string(after.begin() + 9, after.begin() + 16), std::string("Desk-2\0", 7));
    EXPECT_EQ(after[24], 0);
}

TEST_F(SettingsBlock, SettingTheItemShownForABytePastItsListWritesIt) {
    // The window shows the first item for a byte its list cannot show; setting that item is a change.
    struct Case {
        std::size_t offset;
        std::vector<std::uint8_t> held;
        const char* assignment;
        std::vector<std::uint8_t> written;
    };
    // Each row puts bytes at `offset` that match no item, then asks for the first item. In the
    // last row 3 is no multiple of 5, and -50 is 0xFFCE, written as 206, 255. Comparing the
    // request with the displayed item alone would find no difference and skip the write.
    const Case cases[] = {
        {132, {4}, "speed=2", {2}},                  // the list is "2", "3"
        {34, {40}, "density=0", {0}},                // 16 densities
        {55, {99}, "code_page=Default", {0}},        // no code page 99
        {130, {3, 0}, "cmbHeatAdj=-50", {206, 255}}, // heat in steps of 5
    };
    for (const auto& c : cases) {
        // Starting from the factory block each time keeps one row's odd byte out of the next.
        auto block = factory;
        std::copy(c.held.begin(), c.held.end(), block.begin() + static_cast<std::ptrdiff_t>(c.offset));
        sim.setBlock(block);
        sim.clearLog();
        const RunResult r = Run({"--json", "settings", "set", c.assignment});
        ASSERT_EQ(r.exitCode, 0) << c.assignment << "\n" << Describe(r);
        ASSERT_EQ(Received(sim::EventKind::WriteBlock).size(), 1u) << c.assignment;
        const auto after = Block();
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(after[c.offset + i], c.written[i]) << c.assignment << " byte " << c.offset + i;
        for (std::size_t i = 1; i < 254; ++i)
            if (i < c.offset || i >= c.offset + c.written.size())
                EXPECT_EQ(after[i], block[i]) << c.assignment << ": byte " << i << " stays";
    }
}

// Each command must end with exit code 2. The row with two assignments has a good density before a
// bad speed, so it shows that all values are checked before anything is sent. The log is not
// cleared between rows, so the single check after the loop covers them all.
TEST_F(SettingsBlock, ARefusedValueWritesNothing) {
    const std::vector<std::vector<std::string>> refused = {
        {"settings", "set", "density=16"},           // not an item
        {"settings", "set", "anti_adhesive=256"},    // the window would correct it to 255
        {"settings", "set", "density=9", "speed=9"}, // the second one is refused: nothing at all
        {"settings", "set", "txtBTName=two words"},  // a space is no name character
        {"settings", "set",
         "rdgLidAction="
         "on"},                                  // not one of its items
        {"settings", "set", "cmbProtocol=TSPL"}, // fixed for this model
        {"settings", "set", "nosuch=1"},
        {"settings", "set", "density"}, // not NAME=VALUE
    };
    for (const auto& args : refused) {
        std::vector<std::string> all{"--json"};
        all.insert(all.end(), args.begin(), args.end());
        const RunResult r = Run(all);
        EXPECT_EQ(r.exitCode, 2) << args.back() << "\n" << Describe(r);
    }
    EXPECT_TRUE(Received(sim::EventKind::WriteBlock).empty());
    EXPECT_EQ(Block(), factory);
}

TEST_F(SettingsBlock, SaveAndLoadCarryTheValuesOfOneWindowClass) {
    const std::string file = Path("dulo.json");
    RunResult r = Run({"--json", "settings", "save", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file);
    const json saved = json::parse(in);
    EXPECT_EQ(saved["window"], "T_frmParaSet_Dulo");
    // The control's name must be missing from the file altogether, which is stricter than an empty
    // value.
    EXPECT_EQ(saved.dump().find("txtBTPWD"), std::string::npos) << "no secret without --show-secrets";

    // The printer's settings change; loading the file brings them back.
    ASSERT_EQ(Run({"settings", "set", "density=3", "txtReleasePaper=77"}).exitCode, 0);
    // Proves the change reached the printer, so the load below really has something to undo.
    EXPECT_EQ(Block()[34], 3);
    r = Run({"--json", "settings", "load", file});
    ASSERT_EQ(r.exitCode, 0) << Describe(r);
    EXPECT_EQ(Block()[34], factory[34]);
    EXPECT_EQ(Block()[114], factory[114]);

    // A file of another window class is refused before anything is written.
    json other = saved;
    // Only the window name differs from the file that loaded a moment ago, so the refusal can come
    // from nothing else.
    other["window"] = "T_frmParaSet_Holt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program opens it.
    std::ofstream(Path("holt.json")) << other.dump();
    sim.clearLog();
    r = Run({"--json", "settings", "load", Path("holt.json")});
    EXPECT_EQ(r.exitCode, 2) << Describe(r);
    EXPECT_NE(r.Json()["error"]["text"].get<std::string>().find("T_frmParaSet_Holt"), std::string::npos);
    EXPECT_TRUE(Received(sim::EventKind::WriteBlock).empty());
    EXPECT_EQ(Run({"settings", "load", Path("missing.json")}).exitCode, 2);
}

TEST_F(SettingsBlock, TheFirmwareVersionPicksTheWindowOfTheFamily) {
    WritePrinterList({"Tulk-200|NET|" + TcpPort() + "||", "Nerb-300|NET|" + TcpPort() + "||",
                      "Pavoline-420|NET|" + TcpPort() + "||"});
    struct Route {
        const char* entry;
        std::vector<std::uint8_t> version;
        const char* window;
    };
    // Each pair holds a version for the plain window and one for the Seagull window. For the third
    // entry 1.2.9 still gives the plain one and 1.3.0 the other, so the middle number decides
    // there, while the second entry changes between 0.9.9 and 1.0.0.
    const Route routes[] = {
        {"1", {0, 9, 0}, "T_frmParaSet_Tulk"}, {"1", {1, 2, 3}, "T_frmParaSet_Tulk_Seagull"},
        {"2", {0, 9, 9}, "T_frmParaSet_Nerb"}, {"2", {1, 0, 0}, "T_frmParaSet_Nerb_Seagull"},
        {"3", {1, 2, 9}, "T_frmParaSet_Pavo"}, {"3", {1, 3, 0}, "T_frmParaSet_Pavo_Seagull"},
    };
    for (const auto& route : routes) {
        sim.setVersionBytes(route.version);
        sim.clearLog();
        const RunResult r = Run({"--json", "--printer", route.entry, "settings"});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.Json()["window"], route.window);
        // One version query per run is expected; a second one would be needless traffic to the
        // printer.
        EXPECT_EQ(Received(sim::EventKind::Version).size(), 1u) << route.window;
    }
}

} // namespace
} // namespace vorn::cli_test
