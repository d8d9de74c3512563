// The key-by-key windows against the simulated printer over TCP, with the shipped catalogue: every
// parameter read from the printer's keys, changed once, and written with its exact frame, in the
// window's order; the rules of the models; replies that are missing or late.

#include "catalogue/catalogue.h"
#include "device/system_sdk.h"
#include "paramset/key_windows.h"
#include "paramset/named_key_windows.h"
#include "paramset/numbered_key_windows.h"
#include "paramset/settings_file.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/prompter.h"
#include "sim/simulator.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace vorn {
namespace {

using sim::EventKind;

// Resolves text keys against the shipped language file under "1033", so expectations follow the
// texts the program ships. A reworded text needs no change here as long as its key stays. The file
// is looked up afresh on each call, and nothing is cached.
class ShippedEnglish : public TextSource {
public:
    std::string textOf(std::string_view key) const override {
        return ini::readValue(VORN_SOURCE_DIR "/data/files/UtilityForLabelLanguage.ini", "1033",
                              std::string(key));
    }
};

// Builds the expected bytes of a setval: escape prefix, command, key and value both in double
// quotes, then CR LF. The value is sent as text, so a density of 22 appears as "22" in quotes.
// Nothing is escaped inside the quotes.
std::string SetvalFrame(std::string_view key, std::string_view value) {
    return "\x1b\x1c& V1 setval \"" + std::string(key) + "\" \"" + std::string(value) + "\"\r\n";
}
std::string DoFrame(std::string_view key) {
    return "\x1b\x1c& V1 do \"" + std::string(key) + "\"\r\n";
}
// The header line is followed by binary: one access byte, the key number low byte first, one
// length byte, then the value with no line end. Access 0, key 0x0142 and value {17, 0} give 00 42
// 01 02 11 00 after the header. The single length byte limits a value to 255 bytes.
std::string SetkeyFrame(int access, std::uint16_t key, std::vector<std::uint8_t> value) {
    std::string frame = "\x1b\x1c& V1 setkey\r\n";
    frame += static_cast<char>(access);
    frame += static_cast<char>(key & 0xFF);
    frame += static_cast<char>(key >> 8);
    frame += static_cast<char>(value.size());
    frame.append(value.begin(), value.end());
    return frame;
}
// Text keys have a fixed width, so "Counter-1" (9 characters) becomes 12 bytes with three zeros at
// the end. A text longer than n is cut to n, without a zero after it.
std::vector<std::uint8_t> Padded(std::string_view text, std::size_t n) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    v.resize(n, 0);
    return v;
}

// The windows' fixed waits pass on a fake clock: the printer on loopback answers at once and every
// read still waits for its reply in real time, so what is sent and read is the same as with real
// waits. Timing itself is the subject of KeyWindowsRealTime.
class KeyWindows : public ::testing::Test {
protected:
    // The null stands for "use the fixture's own fake clock"; the other constructor makes that
    // choice while it initialises its members.
    KeyWindows() : KeyWindows(nullptr) {}
    /// `clock`, or the fixture's fake clock when null. (A member is named in the member
    /// initialisers, not handed in by a delegating constructor, where the object does not exist yet.)
    explicit KeyWindows(Clock* clock)
        : catalogue(VORN_SOURCE_DIR "/data/files/"),
          link(sdks.set(), clock != nullptr ? *clock : fakeClock, prompter, texts), ctx{link, prompter, texts,
                                                                                        1252} {}

    // Port 0 lets the system pick a free port, so parallel test runs do not collide; the real
    // number is known only after the start and is then put into the port string. A failed ASSERT
    // here keeps the test body from running.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    // Builds the surroundings of a window for one model, which serves as listed, current and base
    // model alike. The two factory numbers are copied here, so a test must set them before calling
    // this or Open. The permissions are looked up when the window asks, and a number not in the
    // map yields 0. Both lambdas hold the fixture's address, so a window must not outlive the
    // fixture.
    ParamWindowEnv Env(const std::string& model) {
        ParamWindowEnv env(ctx);
        env.listedModel = env.currentModel = env.baseModel = model;
        env.lists = [this](std::string_view key) { return catalogue.ParameterList(key); };
        env.permission = [this](std::string_view number) {
            const auto it = permissions.find(std::string(number));
            return it == permissions.end() ? 0 : it->second;
        };
        env.factoryMode = factoryMode;
        env.factoryParameters = factoryParameters;
        return env;
    }

    // Goes through the program's own factory, so the class name string is tested along with the
    // window. A test that needs a changed environment builds the window itself.
    std::unique_ptr<ParamWindow> Open(const std::string& windowClass, const std::string& model) {
        return CreateKeyWindow(windowClass, Env(model));
    }

    // Lets the tables below mix literal values with translated ones: a leading "@" marks a text
    // key to be looked up, anything else is compared as it stands.
    std::string Shown(const std::string& text) const {
        return text.starts_with("@") ? texts.textOf(text.substr(1)) : text;
    }
    // A control the model does not have gives a marker such as "<no txtIP>", so the comparison
    // fails with a readable message instead of dereferencing a null pointer.
    std::string Value(const ParamWindow& w, std::string_view control) const {
        const Setting* s = w.Model().Find(control);
        return s ? s->value : "<no " + std::string(control) + ">";
    }

    /// Every setval, do and setkey frame the printer received, as bytes, in order.
    std::vector<std::string> Writes() const {
        // The raw bytes are kept, not the parsed key and value, so a wrong quote, length or line
        // end also fails the comparison. Reads are left out, and so is any command outside these
        // three kinds.
        std::vector<std::string> out;
        for (const auto& e : sim.events())
            if (e.kind == EventKind::Setval || e.kind == EventKind::Do || e.kind == EventKind::Setkey)
                out.emplace_back(e.raw.begin(), e.raw.end());
        return out;
    }
    /// Waits until the printer has taken the reset that ends every Set of these windows but one.
    bool WaitForReset() const {
        // The simulator takes the bytes on its own time, so the log may lag behind the return of
        // Write. Up to 500 looks, 10 ms apart, allow about five seconds. The reset is sent last
        // over one TCP stream, so once it is logged the frames before it are logged too. The log
        // must be cleared before the Set, or an older reset would satisfy this at once.
        for (int i = 0; i < 500; ++i) {
            for (const auto& e : sim.eventsOf(EventKind::Do))
                if (e.key == "reset_printer")
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    /// The keys asked with getval, in order.
    std::vector<std::string> Asked() const {
        // Holds only the keys read by name; reads of numbered keys are logged as Getkey and do not
        // appear here.
        std::vector<std::string> out;
        for (const auto& e : sim.eventsOf(EventKind::Getval))
            out.push_back(e.key);
        return out;
    }

    // The order of these members matters: C++ initialises them from top to bottom, and link and
    // ctx are built from the ones above them. Destruction runs the other way, so the link goes
    // before the simulator, the SDKs and the clock it was given.
    FakeClock fakeClock;
    TCatalogue catalogue;
    sim::Simulator sim;
    SystemSdks sdks;
    RecordingPrompter prompter;
    ShippedEnglish texts;
    PrinterLink link;
    ProtocolContext ctx;
    std::map<std::string, int> permissions;
    int factoryMode = 1;
    int factoryParameters = 0;
};

// --- T_frmParaSet_Lirn ---------------------------------------------------------------------------------

TEST_F(KeyWindows, LirnReadsEveryKeyChangesEachAndWritesThemInItsOrder) {
    // The values are chosen so that a wrong conversion shows. At 203 dpi a millimetre is 8 dots,
    // so the sizes and offsets are multiples of 8 and come out as whole numbers, one of them
    // negative.
    const std::map<std::string, std::string> printer = {
        {"dpi", "203"},
        {"ppl", "tsc"},
        {"version", "1.02.07"},
        {"bt_mac", "00:11:22"},
        {"bt_name", "Lirn-7-AB12"},
        {"bt_pwd", "1234"},
        {"print_width", "832"},
        {"print_height", "2400"},
        {"demo_star_y", "16"},
        {"demo_star_x", "-24"},
        {"media_power_up", "learn"},
        {"sw_ribbon", "on"},
        {"reprint_after_error", "off"},
        {"media_sensor", "black mark"},
        {"density", "10"},
        {"eth_dhcp", "off"},
        {"eth_ip", "10.0.0.5"},
        {"eth_mask", "255.255.255.0"},
        {"eth_gateway", "10.0.0.1"},
        {"heat_adj", "-5"},
        {"speed", "4"},
        {"code_page", "1252"},
        {"com_baud", "19200"},
        {"com_wordlength", "8"},
        {"com_stopbits", "1"},
        {"com_parity", "none"},
        {"print_mode", "peel"},
        {"tear_off", "12"},
        {"sensor_select", "reflective"},
        {"platenin_enter_pause", "learn"},
        {"stickers_times", "5"},
    };
    for (const auto& [k, v] : printer)
        sim.setValue(k, v);
    auto w = Open("T_frmParaSet_Lirn", "Lirn-412");
    std::vector<std::string> progress;
    // The progress callback is optional, as the other tests call Read without it. Here it collects
    // the lines so that their number and wording can be checked.
    const ReadResult read = w->Read([&progress](const std::string& text) { progress.push_back(text); });
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.status, texts.textOf("Lang_All_00210099_53"));
    EXPECT_GE(progress.size(), 30u);
    EXPECT_EQ(progress[1].find("Reading "), 0u) << progress[1];

    // Dots become millimetres: 832 / 8 = 104, 2400 / 8 = 300, 16 / 8 = 2 and -24 / 8 = -3. The
    // Bluetooth name loses its last part, so "Lirn-7-AB12" shows as "Lirn-7". Printer words become
    // list items, such as "black mark" for the paper mode.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"txtBTName", "Lirn-7"},
        {"txtBTPWD", "1234"},
        {"txtZPrintWidth", "104"},
        {"txtZPrintHeight", "300"},
        {"txtDRowOffset", "2"},
        {"txtDColumnOffset", "-3"},
        {"gpbAutoPosition", "@FormParaSet_Lirn_Locate_Calibation"},
        {"gpbPrintType", "@FormParaSet_Pavo_rdgPrintType_Item2"},
        {"gpbReprintWhenError", "@_Disable"},
        {"cmbJudgePaperMode", "@_PaperType_BlackMark"},
        {"cmbDensity", "10"},
        {"cmbDHCP", "OFF"},
        {"txtIP", "10.0.0.5"},
        {"txtSubnet", "255.255.255.0"},
        {"txtGateway", "10.0.0.1"},
        {"cmbHeatAdj", "-5"},
        {"cmbPrintSpeed", "4"},
        {"cmbProtocol", "TSPL"},
        {"cmbCodepage", "LatinI(1252)"},
        {"cmbBaudrate", "19200"},
        {"cmbDataBits", "8"},
        {"cmbStopBits", "1"},
        {"cmbParity", "NONE"},
        {"cmbPrintMode", "@FormParaSet_Lirn_cmbPrintMode_Item2"},
        {"txtTearOff", "12"},
        {"RadioGroup1", "@FormParaSet_Lirn_RadioGroup1_Item1"},
        {"g5", "@FormParaSet_Lirn_Locate_Calibation"},
        {"cmbReleasePaper", "5"},
    };
    for (const auto& [control, text] : shown)
        EXPECT_EQ(Value(*w, control), Shown(text)) << control;
    // The hint beside the list is made from the value read, here 5, so it is checked apart from
    // the list.
    EXPECT_NE(Value(*w, "txtTip_ReleasePaper").find("5 minutes"), std::string::npos);
    // Every shown parameter has its row above (the hint is no parameter).
    for (const Setting& s : w->Model().settings) {
        // Guards the completeness of the table: a parameter added to the window and shown for this
        // model fails here until it gets a row. Parameters hidden for the model are passed over.
        if (w->Model().Shown(s) && s.kind != SettingKind::Note) {
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const auto& p) {
                return p.first == s.control;
            })) << s.control;
        }
    }

    // The command set comes first because the density and code page lists depend on it; density 22
    // and "Cyrillic(1251)" are picked from the lists shown for ZPL. DHCP is left alone at OFF,
    // which keeps the address fields open for editing.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"cmbProtocol", "ZPL"},
        {"txtBTName", "Desk-9"},
        {"txtBTPWD", "5678"},
        {"gpbAutoPosition", "@FormParaSet_Lirn_Locate_None"},
        {"gpbPrintType", "@FormParaSet_Pavo_rdgPrintType_Item1"},
        {"gpbReprintWhenError", "@_Enable"},
        {"cmbCodepage", "Cyrillic(1251)"},
        {"cmbJudgePaperMode", "@_PaperType_Receipt"},
        {"cmbDensity", "22"},
        {"txtZPrintWidth", "100"},
        {"txtZPrintHeight", "150"},
        {"txtDRowOffset", "-4"},
        {"txtDColumnOffset", "5"},
        {"txtIP", "10.0.0.9"},
        {"txtSubnet", "255.255.0.0"},
        {"txtGateway", "10.0.0.254"},
        {"cmbHeatAdj", "15"},
        {"cmbPrintSpeed", "6"},
        {"cmbBaudrate", "115200"},
        {"cmbDataBits", "7"},
        {"cmbStopBits", "2"},
        {"cmbParity", "EVEN"},
        {"RadioGroup1", "@FormParaSet_Lirn_RadioGroup1_Item2"},
        {"g5", "@FormParaSet_Lirn_Locate_Feed"},
        {"cmbPrintMode", "@FormParaSet_Lirn_cmbPrintMode_Item3"},
        {"txtTearOff", "-30"},
        {"cmbReleasePaper", "12"},
    };
    // Two checks for each edit: the window must not refuse the text, and Edit must return it
    // unchanged. Edit returns what the window really kept, so a value pulled back into its range
    // would show up as a difference. The streamed refusal text is evaluated only when the check
    // fails.
    for (const auto& [control, text] : edits) {
        const std::string to = Shown(text);
        EXPECT_FALSE(w->EditRefusal(control, to))
            << control << ": " << w->EditRefusal(control, to).value_or("");
        EXPECT_EQ(w->Edit(control, to), to) << control;
    }
    // Drops the traffic of the read, so the log holds only what the Set sends.
    sim.clearLog();
    const WriteResult written = w->Write();
    ASSERT_EQ(written.status, WriteStatus::Written);
    EXPECT_TRUE(written.close);
    ASSERT_TRUE(WaitForReset());
    // The order is the window's, not that of the edits above. Millimetres go back to dots: 100 * 8
    // = 800, 150 * 8 = 1200, -4 * 8 = -32, 5 * 8 = 40. Addresses are sent with a dot at the end.
    // eth_dhcp is there although it was not edited, so a Set sends unchanged values too. The
    // demo_logic_area command stands between the label size and the offsets, and save_param comes
    // before the reset.
    const std::vector<std::string> expected = {
        SetvalFrame("ppl", "zpl"),
        SetvalFrame("bt_name", "Desk-9"),
        SetvalFrame("bt_pwd", "5678"),
        SetvalFrame("media_power_up", "none"),
        SetvalFrame("sw_ribbon", "off"),
        SetvalFrame("reprint_after_error", "on"),
        SetvalFrame("code_page", "1251"),
        SetvalFrame("media_sensor", "continuous"),
        SetvalFrame("density", "22"),
        SetvalFrame("print_width", "800"),
        SetvalFrame("print_height", "1200"),
        DoFrame("demo_logic_area"),
        SetvalFrame("demo_star_y", "-32"),
        SetvalFrame("demo_star_x", "40"),
        SetvalFrame("eth_dhcp", "off"),
        SetvalFrame("eth_ip", "10.0.0.9."),
        SetvalFrame("eth_mask", "255.255.0.0."),
        SetvalFrame("eth_gateway", "10.0.0.254."),
        SetvalFrame("heat_adj", "15"),
        SetvalFrame("speed", "6"),
        SetvalFrame("com_baud", "115200"),
        SetvalFrame("com_wordlength", "7"),
        SetvalFrame("com_stopbits", "2"),
        SetvalFrame("com_parity", "even"),
        SetvalFrame("sensor_select", "transmissive"),
        SetvalFrame("platenin_enter_pause", "on"),
        SetvalFrame("print_mode", "cutter"),
        SetvalFrame("tear_off", "-30"),
        SetvalFrame("stickers_times", "12"),
        DoFrame("save_param"),
        DoFrame("reset_printer"),
    };
    EXPECT_EQ(Writes(), expected);
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
    EXPECT_TRUE(prompter.recordsOf(PromptRecord::Kind::Information).empty()) << "Set shows no message";
}

// With DPL active the tear-off leaves the setval path: it goes out as a DPL command, and its range
// is counted in dots.
TEST_F(KeyWindows, LirnSendsTheTearOffOfADplPrinterAsItsOwnCommand) {
    sim.setValue("ppl", "dpl");
    sim.setValue("control_codes", "standard");
    auto w = Open("T_frmParaSet_Lirn", "Lirn-412");
    ASSERT_TRUE(w->Read().ok);
    EXPECT_EQ(w->Model().Find("txtTearOff")->note, "(-240~240)dots");
    // A value outside the range is not refused but pulled to the nearest end, so -300 becomes
    // -240. The next edit then sets the value the Set has to send.
    EXPECT_EQ(w->Edit("txtTearOff", "-300"), "-240");
    w->Edit("txtTearOff", "-30");
    // Fills in a four-character password, so that the length rule for it cannot hold up the Set.
    w->Edit("txtBTPWD", "1234");
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    // The DPL command is neither setval, do nor setkey, so Writes() would not contain it; the
    // whole byte stream is searched instead.
    const auto received = sim.received();
    const std::string bytes(received.begin(), received.end());
    // The command is the STX byte, KcPJ, the number as plain decimal text and CR LF.
    EXPECT_NE(bytes.find(std::string("\x02KcPJ-30\r\n")), std::string::npos);
    for (const auto& frame : Writes())
        EXPECT_EQ(frame.find("tear_off"), std::string::npos) << "no setval for the tear-off";
}

// Checks a model limit on both ways: tabs that are hidden must cause no question during the read
// and no frame during the Set.
TEST_F(KeyWindows, LirnModelsWithoutEthernetNeverAskOrSendItsKeys) {
    // Lirn-612 is in GroupLirnNoEthCom; the list of its command sets adds EPL.
    auto w = Open("T_frmParaSet_Lirn", "Lirn-612");
    ASSERT_TRUE(w->Read().ok);
    const auto& pages = w->Model().pages;
    // True only if the page exists and is not visible. A page missing from the model gives false,
    // so a changed control name fails the test instead of passing unnoticed.
    const auto hidden = [&](std::string_view page) {
        return std::any_of(pages.begin(), pages.end(),
                           [&](const SettingsPage& p) { return p.control == page && !p.visible; });
    };
    EXPECT_TRUE(hidden("tabsEthernetSetting"));
    EXPECT_TRUE(hidden("tabsCOM"));
    EXPECT_FALSE(w->Model().Shown(*w->Model().Find("txtZPrintWidth")))
        << "no dots rows outside GroupLirnDots";
    // rfind with position 0 tests for a prefix only, so a key that merely contains "eth_" further
    // on would be allowed.
    for (const auto& key : Asked())
        EXPECT_TRUE(key.rfind("eth_", 0) != 0 && key.rfind("com_", 0) != 0) << key;
    w->Edit("txtBTPWD", "1234");
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    // The opening quote is part of the search text, so only the start of a key matches and not
    // some value.
    for (const auto& frame : Writes())
        EXPECT_TRUE(frame.find("\"eth_") == std::string::npos && frame.find("\"com_") == std::string::npos)
            << frame;
    const auto& protocols = w->Model().Find("cmbProtocol")->choices;
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "EPL"), protocols.end());
}

// Saves from one window, loads into a second one and saves again. Because the file stores
// positions in lists, a list built for the wrong command set would turn the same position into
// another value or have no such position.
TEST_F(KeyWindows, ALirnSettingsFileLoadsBackIntoTheListsTheWindowShows) {
    // A DPL printer shows 31 densities although its command-set item is the third; a fourth item
    // (EPL) shows the EPL code pages. The file's indexes are items of those lists.
    struct Case {
        const char* model;
        const char* ppl;
        const char* control;
        const char* chosen;
    };
    // Each row picks an item that depends on the list of its command set: the densities 20 and 27
    // lie well up in a list of 31 items, and the code page is one of the EPL names.
    const Case cases[] = {
        {"Lirn-412", "dpl", "cmbDensity", "20"},
        {"Lirn-612", "epl", "cmbCodepage", "Latin 2 (Cyrillic II/Slavic)(852)"},
        {"Lirn-612", "epl", "cmbDensity", "27"},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.model) + " " + c.ppl + " " + c.control;
        sim.setValue("ppl", c.ppl);
        // Both windows start from these values, which differ from every chosen one. The load
        // therefore has to change something, and the ASSERT_NE before it proves that the starting
        // point really differs.
        sim.setValue("density", "3");
        sim.setValue("code_page", "usa");
        auto saved = Open("T_frmParaSet_Lirn", c.model);
        ASSERT_TRUE(saved->Read().ok) << what;
        ASSERT_EQ(saved->Edit(c.control, c.chosen), c.chosen) << what;
        const std::string file = SaveSettingsFile(*saved, true);

        auto loaded = Open("T_frmParaSet_Lirn", c.model);
        ASSERT_TRUE(loaded->Read().ok) << what;
        ASSERT_NE(Value(*loaded, c.control), c.chosen) << what;
        const auto problem = LoadSettingsFile(*loaded, file);
        // The problem is dereferenced only when the check fails, which is exactly when it holds a
        // value.
        EXPECT_FALSE(problem.has_value()) << what << ": " << SettingsFileProblemText(texts, *problem);
        EXPECT_EQ(Value(*loaded, c.control), c.chosen) << what;
        // Saving the loaded window again must give the same file. This covers the settings the
        // test does not look at one by one.
        EXPECT_EQ(SaveSettingsFile(*loaded, true), file) << what << ": byte for byte";
        EXPECT_EQ(loaded->Model().Find("cmbDensity")->choices.size(), 31u) << what << ": lists as shown";
    }
}

// With the real waits: a reply that comes late within its window is still taken.
class KeyWindowsRealTime : public KeyWindows {
protected:
    // Hands in the system clock, so the windows' waits take real time. Keep slow tests few in this
    // fixture; the rest belong in KeyWindows.
    KeyWindowsRealTime() : KeyWindows(&systemClock()) {}
};

// Mixes four kinds of trouble in one read: keys with no reply, a reply that is late but in time,
// one that is too late, and a value the printer does not have. The read must still end well,
// unlike in the Pesk and Jask windows, where one failed key ends it.
TEST_F(KeyWindowsRealTime, ASilentOrSlowKeyEndsItsReadWithinItsBound) {
    sim::Faults faults;
    // These two keys never get an answer, so each costs the window its full reply wait. The time
    // limit below covers them together with the slow keys.
    faults.silentKeys = {"density", "speed"};
    // Late within the reply window, and later than the window: the last key asked.
    faults.slowKeys = {{"dpi", 150}, {"stickers_times", 3000}};
    sim.setFaults(faults);
    sim.setValue("dpi", "300");
    // 1227 dots at 300 dpi are 1227 / 300 * 25.4 = 103.9 mm, shown as 104. At 203 dpi the same
    // dots would give about 153, so the expected 104 proves that the late dpi reply was used.
    sim.setValue("print_width", "1227");
    sim.eraseValue("bt_mac");
    auto w = Open("T_frmParaSet_Lirn", "Lirn-412");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(w->Read().ok);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // An upper limit against a read that hangs, not a measurement; it leaves room for slow
    // machines.
    EXPECT_LT(seconds, 20.0);
    EXPECT_EQ(Value(*w, "txtZPrintWidth"), "104") << "the late dpi reply still came in its window";
    EXPECT_EQ(Value(*w, "cmbDensity"), "0") << "no reply: the first item stays";
    EXPECT_EQ(Value(*w, "cmbPrintSpeed"), "2");
    EXPECT_EQ(Value(*w, "txtBTName"), "") << "no Bluetooth module: no name asked";
    const auto infos = prompter.recordsOf(PromptRecord::Kind::Information);
    // Several keys fail in this read, yet the user gets just one message for it.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].text, "Could not read " + texts.textOf("Lang_All_00210024_11") + ".");
    // With no Bluetooth module the password was not filled in, and its length rule then blocks the
    // Set. The result is the key of the message, not its translated text.
    EXPECT_EQ(w->SetRefusal(), "_Err_BTPWD_Len");
}

// --- T_frmParaSet_Kemp ---------------------------------------------------------------------------------

TEST_F(KeyWindows, KempReadsEveryKeyChangesEachAndWritesThemInItsOrder) {
    // No entry here feeds cmbReleasePaper: the window shows a fixed text for it, and neither the
    // edits nor the expected frames below contain it.
    const std::map<std::string, std::string> printer = {
        {"version", "1.00.3"},
        {"ppl", "tsc"},
        {"bt_mac", "AA"},
        {"bt_name", "Kemp"},
        {"bt_pwd", "4321"},
        {"sw_ribbon", "off"},
        {"media_power_up", "feed"},
        {"reprint_after_error", "on"},
        {"media_sensor", "gap"},
        {"density", "7"},
        {"eth_dhcp", "on"},
        {"eth_ip", "192.168.1.100"},
        {"eth_mask", "255.255.255.0"},
        {"eth_gateway", "192.168.1.1"},
        {"heat_adj", "0"},
        {"speed", "3"},
        {"code_page", "850"},
        {"com_baud", "9600"},
        {"com_wordlength", "8"},
        {"com_parity", "odd"},
        {"com_stopbits", "2"},
        {"print_mode", "tear"},
        {"tear_off", "80"},
        {"sensor_select", "transmissive"},
        {"platenin_locat", "off"},
    };
    for (const auto& [k, v] : printer)
        sim.setValue(k, v);
    // Kemp-310BT: ribbon, a tear-off range of 90, Bluetooth with a password.
    auto w = Open("T_frmParaSet_Kemp", "Kemp-310BT");
    ASSERT_TRUE(w->Read().ok);
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"txtBTName", "Kemp"},
        {"txtBTPWD", "4321"},
        {"gpbPrintType", "@FormParaSet_Pavo_rdgPrintType_Item1"},
        {"gpbAutoPosition", "@FormParaSet_Lirn_Locate_Calibation"},
        {"gpbReprintWhenError", "@_Enable"},
        {"cmbJudgePaperMode", "@_PaperType_Label"},
        {"RadioGroup1", "@FormParaSet_Lirn_RadioGroup1_Item2"},
        {"g5", "@FormParaSet_Lirn_Locate_None"},
        {"cmbDensity", "7"},
        {"cmbHeatAdj", "0"},
        {"cmbPrintSpeed", "3"},
        {"cmbPrintMode", "@FormParaSet_Lirn_cmbPrintMode_Item1"},
        {"txtTearOff", "80"},
        {"cmbProtocol", "TSPL"},
        {"cmbCodepage", "Multilingual(850)"},
        {"cmbDHCP", "ON"},
        {"txtIP", "192.168.1.100"},
        {"txtSubnet", "255.255.255.0"},
        {"txtGateway", "192.168.1.1"},
        {"cmbBaudrate", "9600"},
        {"cmbDataBits", "8"},
        {"cmbParity", "ODD"},
        {"cmbStopBits", "2"},
        {"cmbReleasePaper", "@Lang_All_00210026_11"},
    };
    for (const auto& [control, text] : shown)
        EXPECT_EQ(Value(*w, control), Shown(text)) << control;
    EXPECT_EQ(w->Model().Find("txtTearOff")->note, "-90~+90");
    // 120 is pulled back to the upper end of the range in the note, 90. The table of edits below
    // sets the final value.
    EXPECT_EQ(w->Edit("txtTearOff", "120"), "90");
    EXPECT_FALSE(w->Model().Find("txtIP")->enabled) << "DHCP on";

    // Order matters in two places. ZPL is chosen before the code page and density 25, because both
    // lists follow the command set. DHCP is switched off before the addresses, because their
    // fields are disabled while it is on.
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"txtBTName", "Shop-2"},
        {"txtBTPWD", "9999"},
        {"gpbAutoPosition", "@FormParaSet_Lirn_Locate_None"},
        {"gpbReprintWhenError", "@_Disable"},
        {"cmbProtocol", "ZPL"},
        {"cmbCodepage", "Latin(1252)"},
        {"cmbJudgePaperMode", "@_PaperType_BlackMark"},
        {"cmbDensity", "25"},
        {"cmbDHCP", "OFF"},
        {"gpbPrintType", "@FormParaSet_Pavo_rdgPrintType_Item2"},
        {"txtIP", "10.1.1.2"},
        {"txtSubnet", "255.0.0.0"},
        {"txtGateway", "10.1.1.1"},
        {"cmbHeatAdj", "-10"},
        {"cmbPrintSpeed", "2"},
        {"cmbBaudrate", "38400"},
        {"cmbDataBits", "7"},
        {"cmbParity", "NONE"},
        {"cmbStopBits", "1"},
        {"RadioGroup1", "@FormParaSet_Lirn_RadioGroup1_Item1"},
        {"g5", "@FormParaSet_Lirn_Locate_Feed"},
        {"cmbPrintMode", "@FormParaSet_Lirn_cmbPrintMode_Item2"},
        {"txtTearOff", "-45"},
    };
    for (const auto& [control, text] : edits) {
        const std::string to = Shown(text);
        EXPECT_FALSE(w->EditRefusal(control, to))
            << control << ": " << w->EditRefusal(control, to).value_or("");
        EXPECT_EQ(w->Edit(control, to), to) << control;
    }
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    // Unlike the Lirn window, this one sends the command set late, after the density and code page
    // that belong to it, and sends no save_param before the reset. The addresses carry the same
    // dot at the end.
    const std::vector<std::string> expected = {
        SetvalFrame("bt_name", "Shop-2"),
        SetvalFrame("bt_pwd", "9999"),
        SetvalFrame("media_power_up", "none"),
        SetvalFrame("reprint_after_error", "off"),
        SetvalFrame("code_page", "1252"),
        SetvalFrame("media_sensor", "black mark"),
        SetvalFrame("density", "25"),
        SetvalFrame("eth_dhcp", "off"),
        SetvalFrame("sw_ribbon", "on"),
        SetvalFrame("eth_ip", "10.1.1.2."),
        SetvalFrame("eth_mask", "255.0.0.0."),
        SetvalFrame("eth_gateway", "10.1.1.1."),
        SetvalFrame("heat_adj", "-10"),
        SetvalFrame("speed", "2"),
        SetvalFrame("ppl", "zpl"),
        SetvalFrame("com_baud", "38400"),
        SetvalFrame("com_wordlength", "7"),
        SetvalFrame("com_parity", "none"),
        SetvalFrame("com_stopbits", "1"),
        SetvalFrame("sensor_select", "reflective"),
        SetvalFrame("platenin_locat", "on"),
        SetvalFrame("print_mode", "peel"),
        SetvalFrame("tear_off", "-45"),
        DoFrame("reset_printer"),
    };
    EXPECT_EQ(Writes(), expected);
    EXPECT_TRUE(sim.errors().empty());
}

// The trap is the order inside the file. Applied strictly line by line, density 25 would meet the
// 15 steps of TSPL, because the switch to ZPL comes later in the file. The load must still end
// with 25.
TEST_F(KeyWindows, AKempSettingsFileKeepsTheDensityOfItsOwnCommandSet) {
    sim.setValue("ppl", "tsc");
    sim.setValue("density", "7");
    auto saved = Open("T_frmParaSet_Kemp", "Kemp-310BT");
    ASSERT_TRUE(saved->Read().ok);
    // ZPL has 30 density steps where TSPL has 15; the file holds the density before the command set.
    EXPECT_EQ(saved->Edit("cmbProtocol", "ZPL"), "ZPL");
    EXPECT_EQ(saved->Edit("cmbDensity", "25"), "25");
    const std::string file = SaveSettingsFile(*saved, false);
    // Makes sure the file really has the awkward order; without it the test would pass without
    // testing anything. It also fails if the density is missing, since find then returns the
    // largest possible position.
    ASSERT_LT(file.find("cmbDensity"), file.find("cmbProtocol")) << file;

    auto loaded = Open("T_frmParaSet_Kemp", "Kemp-310BT");
    ASSERT_TRUE(loaded->Read().ok);
    // The second window still stands at TSPL and density 7, so the values checked after the load
    // can only come from the file.
    ASSERT_EQ(Value(*loaded, "cmbDensity"), "7");
    EXPECT_EQ(LoadSettingsFile(*loaded, file), std::nullopt);
    EXPECT_EQ(Value(*loaded, "cmbProtocol"), "ZPL");
    EXPECT_EQ(Value(*loaded, "cmbDensity"), "25");
    EXPECT_EQ(loaded->Model().Find("cmbCodepage")->value, saved->Model().Find("cmbCodepage")->value);
}

// For such a model the name field is disabled and stays empty, the missing password does not block
// the Set, and no frame may touch a Bluetooth key.
TEST_F(KeyWindows, KempWithoutABluetoothPasswordLeavesTheNameAlone) {
    // Kemp-310 is in GroupKempNoBTPassword and GroupKempEsc.
    auto w = Open("T_frmParaSet_Kemp", "Kemp-310");
    ASSERT_TRUE(w->Read().ok);
    EXPECT_FALSE(w->Model().Find("txtBTName")->enabled);
    EXPECT_EQ(Value(*w, "txtBTName"), "");
    const auto& protocols = w->Model().Find("cmbProtocol")->choices;
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "ESC"), protocols.end());
    EXPECT_FALSE(w->SetRefusal());
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    for (const auto& frame : Writes())
        EXPECT_EQ(frame.find("\"bt_"), std::string::npos) << frame;
}

// --- T_frmParaSet_Pesk ---------------------------------------------------------------------------------

TEST_F(KeyWindows, PeskReadsEveryKeyAndWritesEachWithItsAccess) {
    // Pesk-M3: Ethernet tab, fine tune; Bluetooth because the catalogue list names it here.
    permissions = {{"0142020002", 1}, {"0135000001", 1}};
    // Both numbers must be set before Env is called further down, because it copies them into the
    // environment.
    factoryMode = 0;
    factoryParameters = 1;
    // Numbered keys hold raw bytes: texts padded with zeros, addresses as four bytes, and two-byte
    // numbers low byte first.
    sim.setKeyValue(0x0068, Padded("Pesk-BT", 12));
    sim.setKeyValue(0x0069, Padded("1234", 4));
    sim.setKeyValue(0x006A, {0});
    sim.setKeyValue(0x00CE, {1});
    sim.setKeyValue(0x00CB, {10});
    sim.setKeyValue(0x00CA, {5});
    sim.setKeyValue(0x00F0, {100});
    sim.setKeyValue(0x0083, {1});
    sim.setKeyValue(0x0064, {0});
    sim.setKeyValue(0x0065, {10, 0, 0, 5});
    sim.setKeyValue(0x0066, {255, 255, 255, 0});
    sim.setKeyValue(0x0067, {10, 0, 0, 1});
    // Read as a signed number, 0xFFF3 is -13. At 8 dots a millimetre that is -1.6, and the window
    // shows -1, so the fraction is dropped and not rounded.
    sim.setKeyValue(0x00D0, {0xF3, 0xFF});
    sim.setKeyValue(0x01A0, {5});
    sim.setKeyValue(0x0142, {9, 0});
    ParamWindowEnv env = Env("Pesk-M3");
    // Keeps the original lookup as a copy. The new lambda falls back on it for the other lists;
    // calling env.lists itself there would call the lambda again without end.
    const auto lists = env.lists;
    env.lists = [lists](std::string_view key) {
        return key == "Pesk_WithBT" ? std::string(",Pesk-M3,") : lists(key);
    };
    // Built directly, since Open would create its own environment and lose the changed list.
    NumberedKeyWindow w(NumberedWindowKind::Pesk, env);
    ASSERT_TRUE(w.Read().ok);
    // Some codes are not positions in their list. Paper type 1 shows the third item, and the
    // simple pairing key is inverted: a stored 0 shows as "1".
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"txtBTName", "Pesk-BT"},
        {"txtBTPWD", "1234"},
        {"chkSimplePairing", "1"},
        {"cmbPaperType", "@FormParaSet_Quil_cmbDetectMode_Item3"},
        {"cmbDensity", "10"},
        {"cmbPrintSpeed", "5"},
        {"cmbFineTune", "100"},
        {"cmbEthernet", "ON"},
        {"cmbDHCP", "OFF"},
        {"txtIP", "10.0.0.5"},
        {"txtSubnet", "255.255.255.0"},
        {"txtGateway", "10.0.0.1"},
        {"txtPrintToStop", "-1"},
        {"cmbReleasePaper", "5"},
        {"cmbCodepage", "9 : Multilingual : CP_850"},
    };
    for (const auto& [control, text] : shown)
        EXPECT_EQ(Value(w, control), Shown(text)) << control;
    for (const auto& e : sim.eventsOf(EventKind::Getkey))
        EXPECT_EQ(e.access, 0) << "every key is read with factory access";

    const std::vector<std::pair<std::string, std::string>> edits = {
        {"txtBTName", "Counter-1"}, {"txtBTPWD", "8642"},
        {"chkSimplePairing", "0"},  {"cmbPaperType", "@FormParaSet_Quil_cmbDetectMode_Item2"},
        {"cmbDensity", "12"},       {"cmbPrintSpeed", "6"},
        {"txtPrintToStop", "-10"},  {"cmbFineTune", "120"},
        {"cmbEthernet", "OFF"},     {"txtIP", "10.0.0.9"},
        {"txtSubnet", "255.0.0.0"}, {"txtGateway", "10.0.0.254"},
        {"cmbReleasePaper", "30"},  {"cmbCodepage", "17 : Euro : CP_858"},
    };
    for (const auto& [control, text] : edits) {
        const std::string to = Shown(text);
        EXPECT_FALSE(w.EditRefusal(control, to))
            << control << ": " << w.EditRefusal(control, to).value_or("");
        EXPECT_EQ(w.Edit(control, to), to) << control;
    }
    sim.clearLog();
    ASSERT_EQ(w.Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    // The access byte changes on the way: the keys up to the fine tune go out with 1, those from
    // Ethernet onwards with 0. The stop position -10 becomes -10 * 8 = -80, which is 0xFFB0 and is
    // sent as B0 FF. Simple pairing "0" is stored as 1, the reverse of the read. DHCP is sent
    // although it was not changed.
    const std::vector<std::string> expected = {
        SetkeyFrame(1, 0x0068, Padded("Counter-1", 12)),
        SetkeyFrame(1, 0x0069, Padded("8642", 4)),
        SetkeyFrame(1, 0x006A, {1}),
        SetkeyFrame(1, 0x00CE, {2}),
        SetkeyFrame(1, 0x00CB, {12}),
        SetkeyFrame(1, 0x00CA, {6}),
        SetkeyFrame(1, 0x00D0, {0xB0, 0xFF}),
        SetkeyFrame(1, 0x00F0, {120}),
        SetkeyFrame(0, 0x0083, {0}),
        SetkeyFrame(0, 0x0064, {0}),
        SetkeyFrame(0, 0x0065, {10, 0, 0, 9}),
        SetkeyFrame(0, 0x0066, {255, 0, 0, 0}),
        SetkeyFrame(0, 0x0067, {10, 0, 0, 254}),
        SetkeyFrame(0, 0x01A0, {30}),
        SetkeyFrame(0, 0x0142, {17, 0}),
        DoFrame("save_param_zone"),
        DoFrame("reset_printer"),
    };
    EXPECT_EQ(Writes(), expected);
    const auto infos = prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_FALSE(infos.empty());
    // Only the last message is compared, so earlier ones during the read or the Set would not fail
    // the test.
    EXPECT_EQ(infos.back().text, texts.textOf("_ParaSet_OK"));
}

// This window does not carry on past a silent key: it reports one error, ends the read and leaves
// the window open with Set disabled.
TEST_F(KeyWindows, PeskStopsAtTheFirstKeyThatFailsAndDisablesSet) {
    sim::Faults faults;
    faults.silentKeys = {"0x00CB"};
    sim.setFaults(faults);
    NumberedKeyWindow w(NumberedWindowKind::Pesk, Env("Pesk-M3"));
    const ReadResult read = w.Read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.after, AfterRead::DisableSet);
    EXPECT_FALSE(w.SetEnabled());
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error)[0].text, texts.textOf("_Err_ReadData"));
    // 0x00CA is the speed, asked right after the density in a normal read, so its absence from the
    // log shows that the read stopped.
    for (const auto& e : sim.eventsOf(EventKind::Getkey))
        EXPECT_NE(e.keyNumber, 0x00CA) << "nothing is asked after the failed key";
}

// --- T_frmParaSet_Tulkar -------------------------------------------------------------------------------

TEST_F(KeyWindows, TulkarReadsAndWritesEveryListAndItsStopPosition) {
    // Tulkar-T2: cutter, reprint and paper lists; the unsigned stop position.
    permissions = {{"0135000001", 1}};
    // The baud rate key holds a code and not the rate: 2 shows as 19200, and 4800 is written as 0.
    // The density, speed and release time are plain numbers.
    sim.setKeyValue(0x00CB, {9});
    sim.setKeyValue(0x00CA, {7});
    sim.setKeyValue(0x006C, {2});
    sim.setKeyValue(0x0194, {1});
    sim.setKeyValue(0x019E, {3});
    sim.setKeyValue(0x00D0, {0xFA, 0xFF}); // 65530 shows -5
    sim.setKeyValue(0x00EC, {0});
    sim.setKeyValue(0x00D5, {1});
    sim.setKeyValue(0x00CE, {2});
    sim.setKeyValue(0x01A0, {20});
    auto w = Open("T_frmParaSet_Tulkar", "Tulkar-T2");
    ASSERT_TRUE(w->Read().ok);
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"cmbDensity", "9"},
        {"cmbPrintSpeed", "7"},
        {"cmbBaudrate", "19200"},
        {"cmbBuzzer", "1"},
        {"cmbBacklight", "3"},
        {"txtPrintToStop", "-5"},
        {"cmbReprint", "@FormParaSet_Tulkar_Reprint_Off"},
        {"cmbCutter", "@FormParaSet_Pavo_open"},
        {"cmbPaperType", "@FormParaSet_Tulkar_Paper2"},
        {"cmbReleasePaper", "20"},
    };
    for (const auto& [control, text] : shown)
        EXPECT_EQ(Value(*w, control), Shown(text)) << control;
    const std::vector<std::pair<std::string, std::string>> edits = {
        {"cmbDensity", "11"},
        {"cmbPrintSpeed", "10"},
        {"cmbBaudrate", "4800"},
        {"cmbBuzzer", "0"},
        {"cmbBacklight", "2"},
        {"txtPrintToStop", "-7"},
        {"cmbReprint", "@FormParaSet_Tulkar_Reprint_On"},
        {"cmbPaperType", "@FormParaSet_Tulkar_Paper1"},
        {"cmbCutter", "@FormParaSet_Pavo_close"},
        {"cmbReleasePaper", "60"},
    };
    for (const auto& [control, text] : edits)
        EXPECT_EQ(w->Edit(control, Shown(text)), Shown(text)) << control;
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(WaitForReset());
    // The stop position of this model counts from 65535: 65530 - 65535 = -5 when read, and -7 +
    // 65535 = 65528 = 0xFFF8 when written, sent as F8 FF. The paper type goes out before the
    // cutter, and here all keys use access 1.
    const std::vector<std::string> expected = {
        SetkeyFrame(1, 0x00CB, {11}), SetkeyFrame(1, 0x00CA, {10}), SetkeyFrame(1, 0x006C, {0}),
        SetkeyFrame(1, 0x0194, {0}),  SetkeyFrame(1, 0x019E, {2}),  SetkeyFrame(1, 0x00D0, {0xF8, 0xFF}),
        SetkeyFrame(1, 0x00EC, {1}),  SetkeyFrame(1, 0x00CE, {1}),  SetkeyFrame(1, 0x00D5, {0}),
        SetkeyFrame(1, 0x01A0, {60}), DoFrame("reset_printer"),
    };
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Information).back().text, texts.textOf("msgSRP"));
}

// The counterpart to Tulkar-T2: on this model the same -5 is 0xFFFB, the ordinary signed form,
// where T2 has 0xFFFA. Mixing up the two rules would shift negative positions by one.
TEST_F(KeyWindows, TulkarSignedModelsKeepTheTwoComplement) {
    sim.setKeyValue(0x00D0, {0xFB, 0xFF});
    auto w = Open("T_frmParaSet_Tulkar", "Tulkar-T1");
    ASSERT_TRUE(w->Read().ok);
    EXPECT_EQ(Value(*w, "txtPrintToStop"), "-5");
    // The upper end is 99, so 150 is cut back. The edit further down restores -5, so that the Set
    // has to write back the very bytes that were read.
    EXPECT_EQ(w->Edit("txtPrintToStop", "150"), "99");
    EXPECT_FALSE(w->Model().Find("cmbCutter")->enabled) << "only for GroupTulkarExtras";
    EXPECT_EQ(w->Model().Find("cmbCutter")->note, texts.textOf("FormParaSet_Lirn_lblReleasePaperReadOnly"));
    w->Edit("txtPrintToStop", "-5");
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    ASSERT_TRUE(sim.waitForEvents(7, 5000));
    const auto writes = Writes();
    // Only this one frame is looked for; the order and the other keys of the window are covered by
    // the test of Tulkar-T2.
    EXPECT_NE(std::find(writes.begin(), writes.end(), SetkeyFrame(1, 0x00D0, {0xFB, 0xFF})), writes.end());
}

// --- T_frmParaSet_Jask ---------------------------------------------------------------------------------

TEST_F(KeyWindows, JaskReadsAndWritesItsSevenKeys) {
    // No route of the program opens this window; it is complete all the same.
    sim.setKeyValue(0x0068, Padded("Jask-1", 12));
    // Exactly four characters, so the padding adds nothing; the name above is filled up with zeros
    // to 12 bytes.
    sim.setKeyValue(0x0069, Padded("2468", 4));
    sim.setKeyValue(0x00D1, {0});
    sim.setKeyValue(0x00CE, {2});
    sim.setKeyValue(0x00CB, {3});
    sim.setKeyValue(0x00CA, {2});
    sim.setKeyValue(0x0195, {1});
    auto w = Open("T_frmParaSet_Jask", "Test-1");
    ASSERT_TRUE(w->Read().ok);
    // The paper type is a position counted from zero, so 2 shows the third item. The protocol
    // codes are 1 for TSC and 0 for ESC.
    const std::vector<std::pair<std::string, std::string>> shown = {
        {"txtBTName", "Jask-1"},
        {"txtBTPWD", "2468"},
        {"rdgAutoPosition", "@_Disable"},
        {"cmbPaperType", "@FormParaSet_Jask_cmbPaperType_Item3"},
        {"cmbDensity", "3"},
        {"cmbPrintSpeed", "2"},
        {"cmbProtocol", "TSC Protocol"},
    };
    for (const auto& [control, text] : shown)
        EXPECT_EQ(Value(*w, control), Shown(text)) << control;
    for (const auto& [control, text] : std::vector<std::pair<std::string, std::string>>{
             {"txtBTName", "Jask-2"},
             {"txtBTPWD", "1357"},
             {"rdgAutoPosition", "@_Enable"},
             {"cmbPaperType", "@FormParaSet_Jask_cmbPaperType_Item1"},
             {"cmbDensity", "15"},
             {"cmbPrintSpeed", "4"},
             {"cmbProtocol", "ESC Protocol"}})
        EXPECT_EQ(w->Edit(control, Shown(text)), Shown(text)) << control;
    sim.clearLog();
    ASSERT_EQ(w->Write().status, WriteStatus::Written);
    // This window sends no reset, so WaitForReset would run into its time limit. Seven events, one
    // for each key, mark the end of the Set instead.
    ASSERT_TRUE(sim.waitForEvents(7, 5000));
    // Auto position is written after the speed, although it stands third among the values shown.
    // The exact comparison also proves that no save or reset command was logged by then.
    const std::vector<std::string> expected = {
        SetkeyFrame(1, 0x0068, Padded("Jask-2", 12)),
        SetkeyFrame(1, 0x0069, Padded("1357", 4)),
        SetkeyFrame(1, 0x00CE, {0}),
        SetkeyFrame(1, 0x00CB, {15}),
        SetkeyFrame(1, 0x00CA, {4}),
        SetkeyFrame(1, 0x00D1, {1}),
        SetkeyFrame(1, 0x0195, {0}),
    };
    EXPECT_EQ(Writes(), expected);
}

// A failed key has a harder result here than in the Pesk window: the read tells the caller to
// close the window, not just to disable Set.
TEST_F(KeyWindows, JaskClosesAfterAFailedKey) {
    sim::Faults faults;
    faults.silentKeys = {"0x00D1"};
    sim.setFaults(faults);
    auto w = Open("T_frmParaSet_Jask", "Test-1");
    const ReadResult read = w->Read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.after, AfterRead::Close);
}

} // namespace
} // namespace vorn
