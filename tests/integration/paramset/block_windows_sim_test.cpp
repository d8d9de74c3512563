// Every block window against the simulated printer over TCP: a known block is read, each parameter
// shows its stored value, each is changed once, and the block the printer receives is checked byte
// for byte (the changed offsets as encoded, every other byte as read, the sum recomputed).

#include "device/system_sdk.h"
#include "paramset/block_windows.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/prompter.h"
#include "protocol/checksums.h"
#include "sim/simulator.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace vorn {
namespace {

/// One parameter of a window: where it sits, what is stored there, what the window shows for it,
/// the value it is changed to and the bytes that change stores. A row without a control only fixes
/// bytes of the known block. Texts beginning with "@" are language keys.
struct Row {
    // Empty for a row that only fixes bytes; the loops that check and edit values skip such rows.
    std::string control;
    // Index from the start of the block, whose byte 0 is the marker.
    int offset;
    std::vector<std::uint8_t> stored;
    std::string shown;
    std::string set;
    // Laid over the known block at the same offset to form the expected one, so a byte not listed
    // here is expected to stay as it was read.
    std::vector<std::uint8_t> written;
};

// Fills up with zeros and cuts what is longer than the width. "Desk-22" in a field of 16 gives 7
// characters and 9 zeros, so the check also covers the tail of the field, where an older name
// could leave remains.
std::vector<std::uint8_t> Text(std::string_view text, std::size_t width) {
    std::vector<std::uint8_t> out(text.begin(), text.end());
    out.resize(width, 0);
    return out;
}

// --- layout A ----------------------------------------------------------------------------------------

Row DensityA() {
    return {"cmbDensity", 34, {5}, "5", "9", {9}};
}
Row SpeedA() {
    return {"cmbSpeed", 132, {3}, "3", "6", {6}};
}
Row HeatA() {
    // Two bytes, low byte first, in two's complement: -5 is 0xFFFB and is stored as FB FF, and 15
    // as 0F 00. Going from a negative to a positive value proves that the high byte is rewritten
    // too.
    return {"cmbHeatAdj", 130, {0xFB, 0xFF}, "-5", "15", {15, 0}};
}
Row PaperA() {
    return {"cmbPaperType", 58, {2}, "@_PaperType_BlackMark", "@_PaperType_Label", {1}};
}
Row CodePageA() {
    // The stored byte is a number of its own and not the digits in the name: 33 stands for WPC775
    // and 19 for PC858(Euro).
    return {"cmbCodepage", 55, {33}, "WPC775", "PC858(Euro)", {19}};
}
Row CharsetA() {
    return {"cmbInternationalCharacter", 56, {11}, "Spain II", "Korea", {13}};
}
// Sabe and Ossa keep this switch at 82; the other layout A windows that have it use 83.
Row PositioningA(int offset = 83) {
    return {"rdgAutoPosition", offset, {1}, "@_Enable", "@_Disable", {0}};
}
// Tulk and Quil pass 76 here, because their blocks are laid out differently.
Row ReprintA(int offset = 100) {
    return {"rdgReprintWhenError", offset, {0}, "@_Disable", "@_Enable", {1}};
}
Row SmallA() {
    return {"rdgSmallLabel", 101, {1}, "@_Support", "@_UnSupport", {0}};
}
Row NoticeA(int offset = 113) {
    return {"rdgReprintNotice", offset, {0}, "@_Disable", "@_Enable", {1}};
}
// The new value 200 lies above 127, so the byte has to be handled as unsigned. The Pavo windows
// keep it at 104, Tulk and Quil at 82.
Row AntiA(int offset = 114) {
    return {"txtReleasePaper", offset, {30}, "30", "200", {200}};
}
Row BlackMarkA() {
    // Lengths are stored as eight units for each one shown, in two bytes with the low byte first.
    // 0x0320 is 800 and shows as 100; 30 becomes 240, which fits the low byte and must clear the
    // high one.
    return {"txtMaxBlackMark", 68, {0x20, 0x03}, "100", "30", {240, 0}};
}
Row LabelA() {
    // The same scale of eight: 0x0640 is 1600 for 200, and 150 becomes 1200, which is 0x04B0 and
    // changes both bytes.
    return {"txtMaxLabel", 70, {0x40, 0x06}, "200", "150", {0xB0, 0x04}};
}
Row ShortestA() {
    return {"txtMinLabel", 134, {0x50, 0x00}, "10", "12", {96, 0}};
}
Row BaudA(int offset = 4) {
    // A code and not the rate: 1 stands for 19200 and 4 for 115200.
    return {"cmbBaudrate", offset, {1}, "19200", "115200", {4}};
}
Row ParityA() {
    return {"cmbParity", 105, {0}, "NONE", "EVEN", {2}};
}
Row StopA() {
    // The stored value is one below the number shown, so "2" is written as 1.
    return {"cmbStopBits", 107, {0}, "1", "2", {1}};
}
Row PrintTypeA() {
    return {"rdgPrintType",
            76,
            {1},
            "@FormParaSet_Pavo_rdgPrintType_Item2",
            "@FormParaSet_Pavo_rdgPrintType_Item1",
            {0}};
}
// Each address takes four bytes in the order in which it is written, and the three follow one
// another without a gap: 88 to 91, 92 to 95 and 96 to 99.
std::vector<Row> AddressesA() {
    return {{"txtIP", 88, {192, 168, 1, 100}, "192.168.1.100", "10.0.0.5", {10, 0, 0, 5}},
            {"txtSubnet", 92, {255, 255, 255, 0}, "255.255.255.0", "255.255.0.0", {255, 255, 0, 0}},
            {"txtGateway", 96, {192, 168, 1, 1}, "192.168.1.1", "10.0.0.1", {10, 0, 0, 1}}};
}
Row StaticAutoA() {
    // In the windows using this row, 0 shows the first item and 1 the second. OnOffA describes the
    // same control and byte with other texts, so choose the one that matches the window.
    return {"cmbDHCP", 84, {0}, "@FormParaSet_Ossan_cmbDHCP_Item1", "@FormParaSet_Ossan_cmbDHCP_Item2", {1}};
}
Row OnOffA() {
    // Here the byte runs against the usual sense: 1 shows OFF and 0 shows ON.
    return {"cmbDHCP", 84, {1}, "OFF", "ON", {0}};
}
Row PavoPaper() {
    // In the Pavo windows the paper type sets two bytes, 58 and 59, together: 1 and 1 for the
    // label, 0 and 2 for the receipt. With only one byte listed, the expected block would keep the
    // old second one.
    return {"cmbPaperType", 58, {1, 1}, "@_PaperType_Label", "@_PaperType_Receipt", {0, 2}};
}

// --- layouts B and C ---------------------------------------------------------------------------------

std::vector<Row> TulkRows() {
    // The rows common to both Tulk windows. Density is left to the callers because the two store
    // it differently. Offsets from layout A do not carry over: the code page is at 58 here, where
    // layout A keeps the paper type.
    return {{"cmbCodepage", 58, {2}, "PC850(Multilingual)", "WPC1252", {16}},
            {"txtVertical", 14, {3}, "3", "40", {40}},
            {"txtHorizontal", 12, {0}, "0", "89", {89}},
            {"txtPrintToStop", 8, {7}, "7", "12", {12}},
            {"cmbBuzzer", 68, {1}, "1", "3", {3}},
            {"cmbBacklight", 69, {3}, "3", "0", {0}},
            {"rdgDetectPosition",
             79,
             {0},
             "@FormParaSet_Tulk_rdgDetectPosition_Item1",
             "@FormParaSet_Tulk_rdgDetectPosition_Item2",
             {1}},
            ReprintA(76),
            NoticeA(80),
            AntiA(82),
            BaudA(52)};
}

// The class name selects the window definition, the model is handed to the window's environment,
// and the rows say what to store, expect and change.
struct WindowCase {
    std::string windowClass;
    std::string model;
    std::vector<Row> rows;
};

// Appends the lists in the order given, so that a case can mix its own rows with shared groups
// such as the addresses.
std::vector<Row> Join(std::initializer_list<std::vector<Row>> parts) {
    std::vector<Row> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// One case for each block window. The test compares the number with BlockWindowDefs, so a new
// window needs an entry here, with a row for each setting it shows.
std::vector<WindowCase> Cases() {
    std::vector<WindowCase> cases;
    // The name fills 9 to 24 and the password starts right behind it at 25, so a name written one
    // byte too long would damage the password. The protocol byte means 1 for ZPL and 0 for TSPL.
    cases.push_back({"T_frmParaSet_Dulo",
                     "Dulo-330",
                     {{"txtBTName", 9, Text("Shop-1", 16), "Shop-1", "Desk-22", Text("Desk-22", 16)},
                      {"txtBTPWD", 25, Text("1234", 4), "1234", "9876", Text("9876", 4)},
                      {"chkSimplePairing", 31, {1}, "1", "0", {0}},
                      DensityA(),
                      SpeedA(),
                      HeatA(),
                      PaperA(),
                      CodePageA(),
                      {"cmbProtocol", 61, {1}, "ZPL", "TSPL", {0}},
                      PositioningA(),
                      ReprintA(),
                      NoticeA(),
                      AntiA(),
                      {"rdgLidAction", 133, {0}, "@_Disable", "@_Enable", {1}}}});
    cases.push_back({"T_frmParaSet_Holt",
                     "Test-1",
                     {DensityA(), SpeedA(), HeatA(), PaperA(), PositioningA(), ReprintA(), SmallA(),
                      NoticeA(), AntiA()}});
    cases.push_back({"T_frmParaSet_Sorn",
                     "Test-1",
                     {DensityA(), SpeedA(), HeatA(), PaperA(), BlackMarkA(), LabelA(), ShortestA(),
                      CodePageA(), CharsetA(), PositioningA(), ReprintA(), SmallA(), NoticeA(), AntiA()}});
    // The row without a control puts zeros into bytes 24 and 25, right behind the password, where
    // the fill pattern would leave other values. Heat and speed sit at 90 and 92 instead of 130
    // and 132, and -10 is 0xFFF6, stored as 246 and 255. At 61 the values stand for other
    // protocols than in Dulo.
    cases.push_back(
        {"T_frmParaSet_Sabe",
         "Test-1",
         {{"txtBTName", 10, Text("Sabe-1", 10), "Sabe-1", "Till-9", Text("Till-9", 10)},
          {"txtBTPWD", 20, Text("1234", 4), "1234", "5678", Text("5678", 4)},
          {"", 24, {0, 0}, "", "", {0, 0}},
          {"cmbDensity", 34, {5}, "5", "9", {9}},
          {"cmbSpeed", 92, {3}, "3", "4", {4}},
          {"cmbHeatAdj", 90, {10, 0}, "10", "-10", {246, 255}},
          PaperA(),
          CodePageA(),
          CharsetA(),
          {"cmbCharacterMode", 67, {0}, "@FormParaSet_Sabe_cmbCharacterMode_Item1", "Codepage", {1}},
          {"cmbProtocol", 61, {0}, "ESC Protocol", "TSC Protocol", {1}},
          PositioningA(82)}});
    cases.push_back(
        {"T_frmParaSet_Rono",
         "Test-1",
         {DensityA(), SpeedA(), HeatA(), PaperA(), PositioningA(), ReprintA(), NoticeA(), AntiA()}});
    // The Bluetooth fields are scattered: name from 199, password from 20, pairing at 162. The
    // paper type takes one byte, with 0 for the receipt, unlike the pair of bytes in the Pavo
    // windows.
    cases.push_back({"T_frmParaSet_Dree",
                     "Test-1",
                     {{"txtBTName", 199, Text("Dree-1", 16), "Dree-1", "Dree-22", Text("Dree-22", 16)},
                      {"txtBTPWD", 20, Text("4321", 4), "4321", "1111", Text("1111", 4)},
                      {"chkSimplePairing", 162, {0}, "0", "1", {1}},
                      DensityA(),
                      {"cmbSpeed", 132, {2}, "2", "3", {3}},
                      HeatA(),
                      {"cmbPaperType", 58, {1}, "@_PaperType_Label", "@_PaperType_Receipt", {0}},
                      CodePageA(),
                      CharsetA(),
                      PositioningA(),
                      ReprintA(),
                      NoticeA(),
                      AntiA()}});
    cases.push_back({"T_frmParaSet_Ulva",
                     "Test-1",
                     {DensityA(), SpeedA(), HeatA(), PaperA(), BlackMarkA(), LabelA(), ShortestA(),
                      PositioningA(), ReprintA(), SmallA(), NoticeA(), AntiA()}});
    cases.push_back({"T_frmParaSet_Hamp",
                     "Test-1",
                     {DensityA(), SpeedA(), HeatA(), PaperA(), CodePageA(), CharsetA(), PositioningA(),
                      ReprintA(), NoticeA(), AntiA()}});
    // Not layout A: density, code page and heat sit at 57, 58 and 84, and several other rows share
    // their offsets with Tulk. The name runs from 215 to 230 with the password straight after it,
    // and byte 235 between password and pairing keeps the pattern.
    cases.push_back({"T_frmParaSet_Quil",
                     "Test-1",
                     {{"txtBTName", 215, Text("Quil-1", 16), "Quil-1", "Quil-77", Text("Quil-77", 16)},
                      {"txtBTPWD", 231, Text("0000", 4), "0000", "2468", Text("2468", 4)},
                      {"chkSimplePairing", 236, {1}, "1", "0", {0}},
                      {"cmbDensity", 57, {5}, "5", "9", {9}},
                      {"cmbHeatAdj", 84, {0xFB, 0xFF}, "-5", "15", {15, 0}},
                      {"cmbDetectMode",
                       60,
                       {1},
                       "@FormParaSet_Quil_cmbDetectMode_Item2",
                       "@FormParaSet_Quil_cmbDetectMode_Item3",
                       {2}},
                      {"cmbSpeed", 78, {3}, "3", "6", {6}},
                      {"cmbCodepage", 58, {33}, "WPC775", "PC858(Euro)", {19}},
                      {"txtVertical", 14, {3}, "3", "40", {40}},
                      {"txtHorizontal", 12, {0}, "0", "89", {89}},
                      {"txtPrintToStop", 8, {7}, "7", "12", {12}},
                      AntiA(82),
                      ReprintA(76),
                      NoticeA(80)}});
    // The voltage has a scale of its own: 0x04D9 is 1241 for 1.0, and 2.5 becomes 0x0C1F, which is
    // 3103. Lengths keep the scale of eight, so 50 is 400 or 0x0190, but the shortest label is at
    // 64 instead of 134.
    cases.push_back({"T_frmParaSet_Ossa",
                     "Test-1",
                     {DensityA(),
                      {"cmbSpeed", 92, {3}, "3", "6", {6}},
                      {"cmbHeatAdj", 90, {0xFB, 0xFF}, "-5", "15", {15, 0}},
                      {"cmbPaperType", 58, {1, 1}, "@_PaperType_Label", "@_PaperType_BlackMark", {2, 3}},
                      {"txtVoltage", 62, {0xD9, 0x04}, "1.0", "2.5", {0x1F, 0x0C}},
                      {"txtMinLabel", 64, {0x40, 0x01}, "40", "50", {0x90, 0x01}},
                      {"txtMaxBlackMark", 68, {0x20, 0x03}, "100", "60", {0xE0, 0x01}},
                      {"txtMaxLabel", 70, {0x40, 0x06}, "200", "300", {0x60, 0x09}},
                      {"txtNoise", 66, {50}, "50", "75", {75}},
                      CodePageA(),
                      CharsetA(),
                      BaudA(),
                      {"cmbProtocol", 61, {0}, "ESC Protocol", "TSC Protocol", {1}},
                      PositioningA(82)}});
    // Writes its own black mark row because it changes to 50, where the shared row uses 30: 50
    // times 8 is 400, stored as 0x90 0x01.
    cases.push_back({"T_frmParaSet_Ossan", "Test-1",
                     Join({{DensityA(),
                            SpeedA(),
                            HeatA(),
                            PaperA(),
                            {"txtMaxBlackMark", 68, {0x20, 0x03}, "100", "50", {0x90, 0x01}},
                            {"txtMaxLabel", 70, {0x40, 0x06}, "200", "150", {0xB0, 0x04}},
                            ShortestA(),
                            CodePageA(),
                            CharsetA(),
                            PositioningA(),
                            ReprintA(),
                            SmallA(),
                            NoticeA(),
                            AntiA()},
                           AddressesA(),
                           {StaticAutoA(), BaudA(), ParityA(), StopA()}})});
    // Density is stored one below the number shown: 2 shows as 3, and choosing 1 writes 0. There
    // are no rows for speed and heat, and the address mode is the ON and OFF kind.
    cases.push_back({"T_frmParaSet_Nerb", "Test-1",
                     Join({{{"cmbDensity", 34, {2}, "3", "1", {0}},
                            PaperA(),
                            PrintTypeA(),
                            BlackMarkA(),
                            LabelA(),
                            ShortestA(),
                            CodePageA(),
                            CharsetA(),
                            PositioningA(),
                            ReprintA(),
                            SmallA(),
                            NoticeA(),
                            AntiA()},
                           AddressesA(),
                           {OnOffA(), BaudA(), ParityA(), StopA()}})});
    // Density is stored as shown here, unlike in the plain Nerb window.
    cases.push_back({"T_frmParaSet_Nerb_Seagull", "Test-1",
                     Join({{DensityA(), SpeedA(), HeatA(), PaperA(), PrintTypeA(), CodePageA(), CharsetA(),
                            PositioningA(), ReprintA(), SmallA(), NoticeA(), AntiA()},
                           AddressesA(),
                           {OnOffA(), BaudA(), ParityA(), StopA()}})});
    // The same stored 2 that Nerb shows as 3 shows as 2 here, so the density row cannot be shared
    // between them.
    cases.push_back({"T_frmParaSet_Pavo", "Test-1",
                     Join({{{"cmbDensity", 34, {2}, "2", "4", {4}},
                            PavoPaper(),
                            PrintTypeA(),
                            LabelA(),
                            CodePageA(),
                            PositioningA(),
                            ReprintA(),
                            SmallA(),
                            AntiA(104)},
                           AddressesA(),
                           {StaticAutoA()}})});
    // Speed is at 126 and heat at 128 in this window, not at 132 and 130 as in the shared rows.
    cases.push_back({"T_frmParaSet_Pavo_Seagull", "Test-1",
                     Join({{DensityA(),
                            {"cmbSpeed", 126, {3}, "3", "6", {6}},
                            {"cmbHeatAdj", 128, {0xFB, 0xFF}, "-5", "15", {15, 0}},
                            PavoPaper(),
                            PrintTypeA(),
                            CodePageA(),
                            PositioningA(),
                            ReprintA(),
                            SmallA(),
                            AntiA(104)},
                           AddressesA(),
                           {StaticAutoA()}})});
    // Has the longest label but neither addresses nor address mode, so a window that showed one of
    // those would fail for want of a row.
    cases.push_back({"T_frmParaSet_Pavo_Lomax",
                     "Test-1",
                     {DensityA(),
                      {"cmbSpeed", 126, {3}, "3", "6", {6}},
                      {"cmbHeatAdj", 128, {0xFB, 0xFF}, "-5", "15", {15, 0}},
                      PavoPaper(),
                      PrintTypeA(),
                      LabelA(),
                      CodePageA(),
                      PositioningA(),
                      ReprintA(),
                      SmallA(),
                      AntiA(104)}});
    // Density again sits one below the number shown: 2 shows as 3 and 5 is written as 4. The
    // Seagull variant below stores it unchanged.
    cases.push_back(
        {"T_frmParaSet_Tulk", "Test-1", Join({{{"cmbDensity", 57, {2}, "3", "5", {4}}}, TulkRows()})});
    cases.push_back({"T_frmParaSet_Tulk_Seagull", "Test-1",
                     Join({{{"cmbDensity", 57, {5}, "5", "9", {9}},
                            {"cmbSpeed", 78, {3}, "3", "6", {6}},
                            {"cmbHeatAdj", 84, {0xFB, 0xFF}, "-5", "15", {15, 0}},
                            {"rdgPowerProtect", 81, {0}, "@_Disable", "@_Enable", {1}}},
                           TulkRows()})});
    return cases;
}

// Takes the texts from the language file in the source tree and not from a copy in the test, so
// what the windows show is compared with the texts of that file, section 1033.
class ShippedEnglish : public TextSource {
public:
    std::string textOf(std::string_view key) const override {
        return ini::readValue(VORN_SOURCE_DIR "/data/files/UtilityForLabelLanguage.ini", "1033",
                              std::string(key));
    }
};

// The windows' fixed waits pass on a fake clock: the printer on loopback answers at once and each read
// still waits for its reply in real time. The block exchange with its real waits, split and late
// replies is tested against the simulator with the system clock elsewhere.
class BlockWindowsAgainstTheSimulator : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the clock, SDKs, prompter and
    // texts must stay declared above the link, and the link above the context that refers to it.
    BlockWindowsAgainstTheSimulator()
        : link(sdks.set(), clock, prompter, texts), ctx{link, prompter, texts, 1252} {}

    void SetUp() override {
        std::string error;
        // Port 0 lets the system choose a free port, so the port string can be built only after
        // this call.
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    /// A printer whose model every option list holds, so every parameter of a window is shown and
    /// may be changed.
    ParamWindowEnv Env(const std::string& model) {
        ParamWindowEnv env(ctx);
        env.listedModel = env.currentModel = env.baseModel = model;
        // Captures the model by value because the environment outlives this call. The listed keys
        // give the model between commas, such as ",Test-1,", and any other key gives an empty
        // list.
        env.lists = [model](std::string_view key) -> std::string {
            const std::set<std::string_view> holding = {"QuilWithBT", "Sabe_ParameterSetting_WithBT",
                                                        "Sabe_ParameterSetting_WithProtocol", "IPS6"};
            return holding.contains(key) ? "," + model + "," : std::string();
        };
        env.permission = [](std::string_view number) { return number == "0142030002" ? 1 : 0; };
        // The numbers and names match Dulo's protocol row, where a stored 1 shows ZPL and 0 shows
        // TSPL.
        env.commandSets = {{"0", "TSPL"}, {"1", "ZPL"}};
        return env;
    }

    // Looks up "@_Enable" as the key "_Enable" and returns other texts unchanged, so a literal
    // value in a row must not begin with "@".
    std::string Shown(const std::string& text) const {
        return text.starts_with("@") ? texts.textOf(text.substr(1)) : text;
    }

    FakeClock clock;
    sim::Simulator sim;
    SystemSdks sdks;
    RecordingPrompter prompter;
    ShippedEnglish texts;
    PrinterLink link;
    ProtocolContext ctx;
};

TEST_F(BlockWindowsAgainstTheSimulator, EachParameterShowsItsValueAndIsWrittenWhereItBelongs) {
    const auto cases = Cases();
    ASSERT_EQ(cases.size(), BlockWindowDefs().size()) << "every block window has its case";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windowClass);
        const BlockWindowDef* def = FindBlockWindow(c.windowClass);
        ASSERT_NE(def, nullptr);

        // The known block: the rows' bytes, a pattern everywhere else.
        ParamBlock known{};
        // Seven is odd, so the values do not repeat within this range even after wrapping at 256:
        // byte 36 is 255 and byte 37 is 6. A byte written to the wrong place therefore shows up.
        // Marker and sum are set apart from the pattern.
        for (std::size_t i = 1; i < 254; ++i)
            known[i] = static_cast<std::uint8_t>(i * 7 + 3);
        known[0] = kParamBlockMarker;
        for (const Row& r : c.rows)
            std::copy(r.stored.begin(), r.stored.end(), known.begin() + r.offset);
        // Has to follow the marker and the rows, because the sum is computed from the finished
        // bytes.
        StoreParamBlockSum(known);
        sim.setBlock(known);

        BlockParamWindow window(*def, Env(c.model));
        const ReadResult read = window.Read();
        ASSERT_TRUE(read.ok);

        // Every parameter the window shows has its row.
        std::set<std::string> covered;
        for (const Row& r : c.rows)
            covered.insert(r.control);
        // Goes from the settings to the rows, so a parameter added to a window without a row here
        // is reported instead of staying untested.
        for (const Setting& s : window.Model().settings)
            EXPECT_TRUE(covered.contains(s.control)) << "no row for " << s.control;

        // A loop of its own ahead of the edits, so each value is compared as it was read and no
        // earlier change can affect it.
        for (const Row& r : c.rows) {
            if (r.control.empty())
                continue;
            EXPECT_EQ(window.Model().Find(r.control)->value, Shown(r.shown)) << r.control;
        }
        for (const Row& r : c.rows) {
            if (r.control.empty())
                continue;
            const std::string to = Shown(r.set);
            // An empty result means the edit is allowed. The text after the check is evaluated
            // only when the check fails, and then there is a refusal to print.
            EXPECT_FALSE(window.EditRefusal(r.control, to))
                << r.control << " " << *window.EditRefusal(r.control, to);
            // Edit returns the value that the window now holds. Getting the same text back shows
            // that it was taken as given, without being limited or reformatted.
            EXPECT_EQ(window.Edit(r.control, to), to) << r.control;
        }

        // Drops the events of the read, so that the wait below is for the write. The prompter is
        // cleared for the same reason.
        sim.clearLog();
        prompter.clear();
        const WriteResult written = window.Write();
        ASSERT_EQ(written.status, WriteStatus::Written);
        // Write can return while the bytes are still on their way over TCP, so the test waits up
        // to 3 s for the simulator to log them before it looks at its block.
        ASSERT_TRUE(sim.waitForEvents(1, 3000));
        ASSERT_TRUE(sim.errors().empty()) << sim.errors()[0].note;

        // Built from the known block and not from what the window holds, so a byte changed by
        // mistake shows as a difference. For Nerb's density, byte 34 goes from 2 to 0. The sum is
        // computed again last.
        ParamBlock expected = known;
        for (const Row& r : c.rows)
            std::copy(r.written.begin(), r.written.end(), expected.begin() + r.offset);
        StoreParamBlockSum(expected);
        const auto stored = sim.block();
        // Compares byte by byte without stopping at the first difference, so a failure names each
        // wrong offset.
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(stored[i], expected[i]) << "byte " << i;
        EXPECT_TRUE(prompter.recordsOf(PromptRecord::Kind::Error).empty());
    }
}

TEST_F(BlockWindowsAgainstTheSimulator, ASilentPrinterClosesTheWindowWithTheReadError) {
    sim::Faults faults;
    // The simulator still accepts the connection but answers nothing, so the failure comes from
    // the missing reply and not from opening the port.
    faults.neverReply = true;
    sim.setFaults(faults);
    BlockParamWindow window(*FindBlockWindow("T_frmParaSet_Holt"), Env("Test-1"));
    const ReadResult read = window.Read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.after, AfterRead::Close);
    // Exactly one message, so the failure is neither hidden nor reported a second time by another
    // layer.
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error)[0].text, texts.textOf("_Err_ReadData"));
}

} // namespace
} // namespace vorn
