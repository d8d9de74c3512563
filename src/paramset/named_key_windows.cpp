// The named-key windows: T_frmParaSet_Lirn (five tabs, settings files, dots units, the DPL tear-off
// command) and its smaller sibling T_frmParaSet_Kemp. Every parameter is a row of a table: its key,
// how a reply becomes the shown value and the shown value the text sent, its control and place. The
// order of the questions and of the writes differs per window and is spelled out below.

#include "paramset/named_key_windows.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "paramset/block_windows.h"
#include "protocol/frames.h"
#include "protocol/key_table.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"

#include <algorithm>

namespace vorn {
namespace {

// Pause between the save command and what follows it in Write: closing the port and resetting the
// printer.
constexpr int kSaveParamWaitMs = 1000;
// Pause between the tear-off command and the single read that collects its answer.
constexpr int kTearOffReplyWaitMs = 100;
constexpr std::uint32_t kTearOffReplyCapacity = 128;

// --- the rows ----------------------------------------------------------------------------------------

NamedParam Radio(std::string_view control, std::string_view name, std::string_view label,
                 std::string_view key, std::vector<std::string_view> items,
                 std::vector<std::pair<std::string_view, int>> replies, int otherwise,
                 std::vector<std::string_view> sent) {
    // `replies` maps a printer's word to an item position, `otherwise` is the position for any
    // other word, and `sent` holds the word written for each position, so `sent` must keep the
    // order of `items`. On the Lirn row gpbAutoPosition "none" selects 0, "learn" 2 and anything
    // else 1, and position 1 is written as "calibation".
    NamedParam p;
    p.control = control;
    p.name = name;
    p.labelKey = label;
    p.key = key;
    p.kind = SettingKind::Radio;
    p.form = NamedForm::Mapped;
    p.items = std::move(items);
    p.itemsAreKeys = true;
    p.replies = std::move(replies);
    p.otherwise = otherwise;
    p.sent = std::move(sent);
    return p;
}

// With `itemsAreKeys` the items are language keys that BuildModel translates; otherwise they are
// shown as they stand, such as "9600". Rows without items get their choices in BuildModel, because
// those depend on the model or the command set.
NamedParam List(std::string_view control, std::string_view name, std::string_view label, std::string_view key,
                NamedForm form, std::vector<std::string_view> items = {}, bool itemsAreKeys = false) {
    NamedParam p;
    p.control = control;
    p.name = name;
    p.labelKey = label;
    p.key = key;
    p.kind = SettingKind::List;
    p.form = form;
    p.items = std::move(items);
    p.itemsAreKeys = itemsAreKeys;
    return p;
}

// `list` is the number of the word table that Show and Sent use to turn a word into a position and
// back. The items have to stand in the order of that table, or the window would show one mode and
// write another.
NamedParam Words(std::string_view control, std::string_view name, std::string_view label,
                 std::string_view key, int list, std::vector<std::string_view> items) {
    NamedParam p = List(control, name, label, key, NamedForm::Words, std::move(items), true);
    p.wordList = list;
    return p;
}

// The row starts as a Number; BtName and BtPassword change the kind afterwards and pass 0 for both
// limits.
NamedParam Field(std::string_view control, std::string_view name, std::string_view label,
                 std::string_view key, NamedForm form, long min, long max, int maxLength,
                 InputFilter filter) {
    NamedParam p;
    p.control = control;
    p.name = name;
    p.labelKey = label;
    p.key = key;
    p.kind = SettingKind::Number;
    p.form = form;
    p.min = min;
    p.max = max;
    p.maxLength = maxLength;
    p.filter = filter;
    return p;
}

// The length limit of 3 is for one part of the address. The setting itself holds the whole dotted
// text, which AddressParts splits when it is read, written or saved.
NamedParam Address(std::string_view control, std::string_view name, std::string_view label,
                   std::string_view key) {
    NamedParam p;
    p.control = control;
    p.name = name;
    p.labelKey = label;
    p.key = key;
    p.kind = SettingKind::Address;
    p.form = NamedForm::Address;
    p.filter = InputFilter::Digits;
    p.maxLength = 3;
    return p;
}

NamedParam BtName(int maxLength) {
    NamedParam p = Field("txtBTName", "bt_name", "_BTName", "bt_name", NamedForm::Text, 0, 0, maxLength,
                         InputFilter::BtName);
    p.kind = SettingKind::Text;
    return p;
}

// The Password kind makes BuildModel mark the setting as secret, which lets SaveSettings leave it
// out of a file. The limit of 4 agrees with the exact length SetRefusal asks for.
NamedParam BtPassword() {
    NamedParam p = Field("txtBTPWD", "bt_password", "_BTPWD", "bt_pwd", NamedForm::Text, 0, 0, 4,
                         InputFilter::BtPassword);
    p.kind = SettingKind::Password;
    return p;
}

// No items here: the choices depend on the model's limit and come from antiPairs_ in BuildModel.
NamedParam AntiAdhesiveList() {
    return List("cmbReleasePaper", "anti_adhesive", "Lang_All_00210024_11", "stickers_times",
                NamedForm::AntiAdhesive);
}

// A row without a key: it is neither asked nor sent. Its text is computed again whenever the
// anti-adhesive list is read, changed or loaded from a file.
NamedParam AntiAdhesiveTip() {
    NamedParam p;
    p.control = "txtTip_ReleasePaper";
    p.name = "anti_adhesive_hint";
    p.kind = SettingKind::Note;
    p.form = NamedForm::Note;
    return p;
}

// The order none, feed, calibration is the order of the `sent` words in the two Lirn rows that use
// it, g5 and gpbAutoPosition. Changing it here means changing both rows.
const std::vector<std::string_view> kLocate = {"FormParaSet_Lirn_Locate_None", "FormParaSet_Lirn_Locate_Feed",
                                               "FormParaSet_Lirn_Locate_Calibation"};

// Works on its own copy of the row and hands it back, so the table can wrap each builder call.
// Kemp has no tabs and passes an empty page.
NamedParam Placed(NamedParam p, std::string_view page, std::string_view group) {
    p.page = page;
    p.group = group;
    return p;
}

// The order of the rows is the order of the settings in the model. It does not steer the traffic:
// ReadLirn and WriteLirn name the controls in their own order.
std::vector<NamedParam> LirnRows() {
    const std::string_view a = "tabsUserParaA";
    // g5 has an empty key because the printer's key for it depends on the firmware version.
    // ReadLirn puts the right one into lidKey_, and both reading and writing use that instead of
    // the row.
    std::vector<NamedParam> rows = {
        Placed(Radio("gpbReprintWhenError", "reprint_after_error", "FormParaSet_Pavo_gpbReprintWhenError",
                     "reprint_after_error", {"_Disable", "_Enable"}, {{"on", 1}}, 0, {"off", "on"}),
               a, ""),
        Placed(Radio("g5", "lid_positioning", "FormParaSet_Lirn_g5", "", kLocate, {{"off", 0}, {"learn", 2}},
                     1, {"off", "on", "learn"}),
               a, ""),
        Placed(Radio("gpbPrintType", "print_type", "FormParaSet_Pavo_gpbPrintType", "sw_ribbon",
                     {"FormParaSet_Pavo_rdgPrintType_Item1", "FormParaSet_Pavo_rdgPrintType_Item2"},
                     {{"on", 1}}, 0, {"off", "on"}),
               a, ""),
        Placed(Radio("gpbAutoPosition", "power_on_positioning", "FormParaSet_Pavo_gpbAutoPosition",
                     "media_power_up", kLocate, {{"none", 0}, {"learn", 2}}, 1,
                     {"none", "calibation", "learn"}),
               a, ""),
        Placed(Radio("RadioGroup1", "sensor", "FormParaSet_Lirn_RadioGroup1", "sensor_select",
                     {"FormParaSet_Lirn_RadioGroup1_Item1", "FormParaSet_Lirn_RadioGroup1_Item2"},
                     {{"reflective", 0}}, 1, {"reflective", "transmissive"}),
               a, ""),
        Placed(Field("txtTearOff", "tear_off", "FormParaSet_Lirn_lblTearOff", "tear_off", NamedForm::TearOff,
                     -120, 120, 4, InputFilter::DigitsMinus),
               a, "gpbOther"),
        Placed(Words("cmbPrintMode", "print_mode", "FormParaSet_Lirn_lblPrintMode", "print_mode", 6,
                     {"FormParaSet_Lirn_cmbPrintMode_Item1", "FormParaSet_Lirn_cmbPrintMode_Item2",
                      "FormParaSet_Lirn_cmbPrintMode_Item3"}),
               a, "gpbOther"),
        Placed(Words("cmbJudgePaperMode", "paper_type", "FormParaSet_Pavo_lblPaperType", "media_sensor", 1,
                     {"_PaperType_Label", "_PaperType_BlackMark", "_PaperType_Receipt"}),
               a, "gpbOther"),
        Placed(List("cmbDensity", "density", "FormParaSet_Pavo_lblDensity", "density", NamedForm::ItemText),
               a, "gpbOther"),
        Placed(
            List("cmbHeatAdj", "heat_adjust", "FormParaSet_Pavo_lblHeatAdj", "heat_adj", NamedForm::ItemText),
            a, "gpbOther"),
        Placed(List("cmbPrintSpeed", "speed", "FormParaSet_Pavo_lblSpeed", "speed", NamedForm::ItemText), a,
               "gpbOther"),
        Placed(List("cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol", "ppl", NamedForm::Protocol),
               a, "gpbOther"),
        Placed(Field("txtZPrintWidth", "print_width", "FormParaSet_Lirn_lblZPrintWidth", "print_width",
                     NamedForm::Dots, 0, 108, 3, InputFilter::Digits),
               a, "gpbOther"),
        Placed(Field("txtZPrintHeight", "print_height", "FormParaSet_Lirn_lblZPrintHeight", "print_height",
                     NamedForm::Dots, 0, 300, 3, InputFilter::Digits),
               a, "gpbOther"),
        Placed(Field("txtDRowOffset", "row_offset", "FormParaSet_Lirn_lblDRowOffset", "demo_star_y",
                     NamedForm::Dots, -15, 15, 3, InputFilter::DigitsMinus),
               a, "gpbOther"),
        Placed(Field("txtDColumnOffset", "column_offset", "FormParaSet_Lirn_lblDColumnOffset", "demo_star_x",
                     NamedForm::Dots, -15, 15, 3, InputFilter::DigitsMinus),
               a, "gpbOther"),
        Placed(List("cmbCodepage", "code_page", "FormParaSet_Pavo_lblCodepage", "code_page",
                    NamedForm::CodePage),
               a, "gpbLanguage"),
        Placed(
            List("cmbDHCP", "dhcp", "FormParaSet_Rusk_lblDHCP", "eth_dhcp", NamedForm::Dhcp, {"ON", "OFF"}),
            "tabsEthernetSetting", "gpbEthernet"),
        Placed(Address("txtIP", "ip", "FormParaSet_Rusk_lblIP", "eth_ip"), "tabsEthernetSetting",
               "gpbEthernet"),
        Placed(Address("txtSubnet", "subnet_mask", "FormParaSet_Rusk_lblSubnet", "eth_mask"),
               "tabsEthernetSetting", "gpbEthernet"),
        Placed(Address("txtGateway", "gateway", "FormParaSet_Rusk_lblGateway", "eth_gateway"),
               "tabsEthernetSetting", "gpbEthernet"),
        Placed(List("cmbBaudrate", "baud_rate", "FormParaSet_Pavo_lblBaudrate", "com_baud",
                    NamedForm::ItemText, {"9600", "19200", "38400", "57600", "115200"}),
               "tabsCOM", "gpbSerial"),
        Placed(List("cmbDataBits", "data_bits", "FormParaSet_Lirn_lblDataBits", "com_wordlength",
                    NamedForm::ItemText, {"7", "8"}),
               "tabsCOM", "gpbSerial"),
        Placed(List("cmbStopBits", "stop_bits", "FormParaSet_Pavo_lblStopBits", "com_stopbits",
                    NamedForm::ItemText, {"1", "2"}),
               "tabsCOM", "gpbSerial"),
        Placed(List("cmbParity", "parity", "FormParaSet_Pavo_lblParity", "com_parity", NamedForm::ItemText,
                    {"NONE", "ODD", "EVEN"}),
               "tabsCOM", "gpbSerial"),
        Placed(BtName(10), "tabsUserParaBt", "gpbBluetooth"),
        Placed(BtPassword(), "tabsUserParaBt", "gpbBluetooth"),
        Placed(AntiAdhesiveList(), "tabsUserParaB", "gpbReleasePaper"),
        Placed(AntiAdhesiveTip(), "tabsUserParaB", "gpbReleasePaper"),
    };
    return rows;
}

// The control names are those of the Lirn rows, so Show, Sent and ApplyRules serve both windows.
// The two positioning radios have no "learn" item here, so a printer that answers "learn" is shown
// at position 1 through `otherwise`.
std::vector<NamedParam> KempRows() {
    std::vector<NamedParam> rows = {
        Placed(BtName(12), "", "gpbBluetooth"),
        Placed(BtPassword(), "", "gpbBluetooth"),
        Placed(Radio("gpbPrintType", "print_type", "FormParaSet_Pavo_gpbPrintType", "sw_ribbon",
                     {"FormParaSet_Pavo_rdgPrintType_Item1", "FormParaSet_Pavo_rdgPrintType_Item2"},
                     {{"on", 1}}, 0, {"off", "on"}),
               "", "gpbPrint"),
        Placed(Radio("gpbAutoPosition", "power_on_positioning", "FormParaSet_Pavo_gpbAutoPosition",
                     "media_power_up", {"FormParaSet_Lirn_Locate_None", "FormParaSet_Lirn_Locate_Calibation"},
                     {{"none", 0}}, 1, {"none", "calibation"}),
               "", "gpbPrint"),
        Placed(Radio("gpbReprintWhenError", "reprint_after_error", "FormParaSet_Pavo_gpbReprintWhenError",
                     "reprint_after_error", {"_Disable", "_Enable"}, {{"on", 1}}, 0, {"off", "on"}),
               "", "gpbPrint"),
        Placed(Words("cmbJudgePaperMode", "paper_type", "FormParaSet_Pavo_lblPaperType", "media_sensor", 1,
                     {"_PaperType_Label", "_PaperType_BlackMark", "_PaperType_Receipt"}),
               "", "gpbPrint"),
        Placed(Radio("RadioGroup1", "sensor", "FormParaSet_Lirn_RadioGroup1", "sensor_select",
                     {"FormParaSet_Lirn_RadioGroup1_Item1", "FormParaSet_Lirn_RadioGroup1_Item2"},
                     {{"reflective", 0}}, 1, {"reflective", "transmissive"}),
               "", "gpbPrint"),
        Placed(Radio("g5", "lid_positioning", "FormParaSet_Lirn_g5", "",
                     {"FormParaSet_Lirn_Locate_None", "FormParaSet_Lirn_Locate_Feed"}, {{"off", 0}}, 1,
                     {"off", "on"}),
               "", "gpbPrint"),
        Placed(List("cmbDensity", "density", "FormParaSet_Pavo_lblDensity", "density", NamedForm::ItemText),
               "", "gpbPrint"),
        Placed(
            List("cmbHeatAdj", "heat_adjust", "FormParaSet_Pavo_lblHeatAdj", "heat_adj", NamedForm::ItemText),
            "", "gpbPrint"),
        Placed(List("cmbPrintSpeed", "speed", "FormParaSet_Pavo_lblSpeed", "speed", NamedForm::ItemText), "",
               "gpbPrint"),
        Placed(Words("cmbPrintMode", "print_mode", "FormParaSet_Lirn_lblPrintMode", "print_mode", 6,
                     {"FormParaSet_Lirn_cmbPrintMode_Item1", "FormParaSet_Lirn_cmbPrintMode_Item2",
                      "FormParaSet_Lirn_cmbPrintMode_Item3"}),
               "", "gpbPrint"),
        Placed(Field("txtTearOff", "tear_off", "FormParaSet_Lirn_lblTearOff", "tear_off", NamedForm::TearOff,
                     -120, 120, 4, InputFilter::DigitsMinus),
               "", "gpbPrint"),
        Placed(AntiAdhesiveList(), "", "gpbPrint"),
        Placed(AntiAdhesiveTip(), "", "gpbPrint"),
        Placed(List("cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol", "ppl", NamedForm::Protocol),
               "", "gpbLanguage"),
        Placed(List("cmbCodepage", "code_page", "FormParaSet_Pavo_lblCodepage", "code_page",
                    NamedForm::CodePage),
               "", "gpbLanguage"),
        Placed(
            List("cmbDHCP", "dhcp", "FormParaSet_Rusk_lblDHCP", "eth_dhcp", NamedForm::Dhcp, {"ON", "OFF"}),
            "", "gpbEthernet"),
        Placed(Address("txtIP", "ip", "FormParaSet_Rusk_lblIP", "eth_ip"), "", "gpbEthernet"),
        Placed(Address("txtSubnet", "subnet_mask", "FormParaSet_Rusk_lblSubnet", "eth_mask"), "",
               "gpbEthernet"),
        Placed(Address("txtGateway", "gateway", "FormParaSet_Rusk_lblGateway", "eth_gateway"), "",
               "gpbEthernet"),
        Placed(List("cmbBaudrate", "baud_rate", "FormParaSet_Pavo_lblBaudrate", "com_baud",
                    NamedForm::ItemText, {"9600", "19200", "38400", "57600", "115200"}),
               "", "gpbSerial"),
        Placed(List("cmbDataBits", "data_bits", "FormParaSet_Lirn_lblDataBits", "com_wordlength",
                    NamedForm::ItemText, {"7", "8"}),
               "", "gpbSerial"),
        Placed(List("cmbParity", "parity", "FormParaSet_Pavo_lblParity", "com_parity", NamedForm::ItemText,
                    {"NONE", "ODD", "EVEN"}),
               "", "gpbSerial"),
        Placed(List("cmbStopBits", "stop_bits", "FormParaSet_Pavo_lblStopBits", "com_stopbits",
                    NamedForm::ItemText, {"1", "2"}),
               "", "gpbSerial"),
    };
    return rows;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return LowerAscii(a) == LowerAscii(b);
}

// Line ends are cut as well as blanks. A text of nothing but white space becomes empty, which
// ReadAntiAdhesive and SendAddresses rely on to recognise a missing value.
std::string Trim(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

// Both tables are built at the first call and live until the program ends, so the reference
// returned, and the string views in the rows, stay valid for every window.
const std::vector<NamedParam>& NamedParams(NamedWindowKind kind) {
    static const std::vector<NamedParam> lirn = LirnRows();
    static const std::vector<NamedParam> kemp = KempRows();
    return kind == NamedWindowKind::Lirn ? lirn : kemp;
}

// BuildModel uses the rows, the kind and env_, so it has to run after the initialisers. The window
// is complete, with default values and the rules applied, before the printer is asked anything.
NamedKeyWindow::NamedKeyWindow(NamedWindowKind kind, ParamWindowEnv env)
    : ParamWindow(std::move(env)), kind_(kind), rows_(NamedParams(kind)) {
    BuildModel();
}

// Uses the test of the block windows, so a model belongs to a group by the same rule in both
// families of windows.
bool NamedKeyWindow::Holds(const ModelTest& test) const {
    return ModelTestHolds(test, env_);
}

bool NamedKeyWindow::InBuiltin(std::string_view group, RuleModel model) const {
    return Holds({ModelTest::Kind::Builtin, model, group});
}

// Tests the base model name, while InBuiltin lets the caller say which model name counts.
bool NamedKeyWindow::InListTrailing(std::string_view key) const {
    return Holds({ModelTest::Kind::CatalogueTrailing, RuleModel::Base, key});
}

// The same group decides about the dots fields, which stand among the keys of the settings file.
// Kemp does not have those controls.
bool NamedKeyWindow::HasSettingsFiles() const {
    return kind_ == NamedWindowKind::Lirn && InBuiltin("GroupLirnDots", RuleModel::Listed);
}

// Does not check the pointer: `control` must name a row of this window's own table.
// "txtZPrintWidth", for example, exists on Lirn only, so shared code must not ask for it without
// testing the kind.
Setting& NamedKeyWindow::S(std::string_view control) {
    return *model_.Find(control);
}

// Null for a control without a row. The callers pass names from the tables above and use the
// result unchecked, so a renamed row has to be renamed in the reading and writing lists too.
const NamedParam* NamedKeyWindow::Row(std::string_view control) const {
    for (const auto& r : rows_)
        if (r.control == control)
            return &r;
    return nullptr;
}

// Positions in this list carry meaning: ProtocolChanged picks the density and code-page lists by
// index. Extra command sets are therefore appended and do not move the items before them.
std::vector<std::string> NamedKeyWindow::ProtocolItems() const {
    std::vector<std::string> items;
    // The catalogue's list takes the place of the built-in pair; without it, or when it is empty,
    // "TSC" and "ZPL" are used.
    const std::string configured = env_.lists ? env_.lists("LirnParaSetProList") : std::string();
    if (!configured.empty()) {
        std::size_t start = 0;
        // "TSC, ZPL,,EPL" gives TSC, ZPL and EPL: items are trimmed and empty ones dropped. The
        // test with <= lets a comma at the very end yield one last empty item, which is dropped
        // the same way.
        while (start <= configured.size()) {
            const auto comma = configured.find(',', start);
            const std::string item =
                Trim(configured.substr(start, comma == std::string::npos ? comma : comma - start));
            if (!item.empty())
                items.push_back(item);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    } else {
        items = {"TSC", "ZPL"};
    }
    // Keeps a command set the catalogue already lists from appearing twice. The comparison is
    // exact, so case counts.
    const auto add = [&items](const char* item) {
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.emplace_back(item);
    };
    if (kind_ == NamedWindowKind::Lirn) {
        if (InBuiltin("GroupLirnEpl") || InListTrailing("HaveEPL"))
            add("EPL");
        if (InBuiltin("GroupLirnDpl"))
            add("DPL");
    } else {
        if (InListTrailing("HaveEPL"))
            add("EPL");
        if (InBuiltin("GroupKempEsc"))
            add("ESC");
    }
    return items;
}

// The steps depend on each other: S() finds settings only after the row loop has created them, the
// defaults need the filled choices, and ApplyRules needs antiSupported_ and the pages and groups.
void NamedKeyWindow::BuildModel() {
    model_.window = kind_ == NamedWindowKind::Lirn ? "T_frmParaSet_Lirn" : "T_frmParaSet_Kemp";
    model_.transport = SettingsTransport::Named;
    const auto page = [this](std::string_view control, std::string_view key) {
        model_.pages.push_back({std::string(control), std::string(key), TextOf(key), true});
    };
    const auto group = [this](std::string_view control, std::string_view key, std::string_view onPage,
                              int column) {
        model_.groups.push_back(
            {std::string(control), std::string(key), TextOf(key), std::string(onPage), column, true});
    };
    if (kind_ == NamedWindowKind::Lirn) {
        page("tabsUserParaA", "FormParaSet_Lirn_tabsUserParaA");
        page("tabsEthernetSetting", "FormParaSet_Lirn_tabsEthernetSetting");
        page("tabsCOM", "FormParaSet_Lirn_tabsCOM");
        page("tabsUserParaBt", "FormParaSet_Lirn_tabsUserParaBt");
        page("tabsUserParaB", "FormParaSet_Lirn_tabsUserParaB");
        group("gpbOther", "FormParaSet_Lirn_gpbOther", "tabsUserParaA", 1);
        group("gpbLanguage", "_LanguageSet", "tabsUserParaA", 1);
        group("gpbEthernet", "FormParaSet_Pavo_gpbNetwork", "tabsEthernetSetting", 0);
        group("gpbSerial", "FormParaSet_Pavo_gpbSerial", "tabsCOM", 0);
        group("gpbBluetooth", "_BTSet", "tabsUserParaBt", 0);
        group("gpbReleasePaper", "Lang_All_00210024_11", "tabsUserParaB", 0);
    } else {
        group("gpbBluetooth", "_BTSet", "", 0);
        group("gpbPrint", "FormParaSet_Pavo_gpbPrint", "", 0);
        group("gpbLanguage", "_LanguageSet", "", 1);
        group("gpbEthernet", "FormParaSet_Pavo_gpbNetwork", "", 1);
        group("gpbSerial", "FormParaSet_Pavo_gpbSerial", "", 1);
    }

    // One setting per row, in table order. The key, the form and the words stay in the row, where
    // Show and Sent look them up by control name.
    for (const NamedParam& r : rows_) {
        Setting s;
        s.control = std::string(r.control);
        s.name = std::string(r.name);
        s.labelKey = std::string(r.labelKey);
        s.label = r.labelKey.empty() ? std::string() : TextOf(r.labelKey);
        s.kind = r.kind;
        s.group = std::string(r.group);
        s.min = r.min;
        s.max = r.max;
        s.maxLength = r.maxLength;
        s.filter = r.filter;
        s.secret = r.kind == SettingKind::Password;
        for (auto item : r.items)
            s.choices.push_back(r.itemsAreKeys ? TextOf(item) : std::string(item));
        model_.settings.push_back(std::move(s));
    }

    // Lists filled from the model and the catalogue.
    const int densityTop = 15;
    // A starting list only: the command set read or chosen replaces it through SetDensityList,
    // with 30 or 15 as the top.
    S("cmbDensity").choices = NumberedItems(densityTop);
    S("cmbHeatAdj").choices = HeatAdjustItems();
    S("cmbPrintSpeed").choices = BlockListItems(BlockList::Speed, env_);
    S("cmbProtocol").choices = ProtocolItems();
    // The TSC pages stand in until ShowProtocol or a change of the command set selects the list
    // that belongs to it.
    S("cmbCodepage").choices.clear();
    for (auto item : NamedCodePageItems(NamedCodePageList::Tsc))
        S("cmbCodepage").choices.emplace_back(item);
    // Pairs of shown text and printer value; every later translation of this list, in either
    // direction, goes through them. The qualifier picks the shared function rather than the row
    // builder of the same name above.
    antiPairs_ = vorn::AntiAdhesiveList(AntiAdhesiveLimit(env_), TextOf("Lang_All_00210026_11"));
    S("cmbReleasePaper").choices = PairTexts(antiPairs_);

    // Defaults before the printer answers: the first items, empty fields.
    for (auto& s : model_.settings)
        if ((s.kind == SettingKind::List || s.kind == SettingKind::Radio) && !s.choices.empty())
            s.value = s.choices.front();
    // No command set has been asked yet, so this is the note of the plain range; ReadLirn writes
    // it again once the reply is known.
    S("txtTearOff").note = tearRangeNote();
    S("txtTearOff").noteName = "lblTearOffRange";
    // Worked out once here and then used by ApplyRules, ReadLirn and WriteLirn, so the Lirn window
    // enables, asks and sends the row under one condition.
    antiSupported_ = AntiAdhesiveSupported(env_);
    S("txtTip_ReleasePaper").value = AntiAdhesiveHint(Texts(), "0");
    if (!antiSupported_) {
        S("cmbReleasePaper").note = TextOf("FormParaSet_Lirn_lblReleasePaperReadOnly");
        S("cmbReleasePaper").noteName = "lblReleasePaperNote";
    }
    // A model in the "IsTealOff90" list gets -90 to 90 and the note "-90~+90", others -120 to 120.
    // The note is set again because its text is made from tearRange_, which has its value only
    // now.
    if (kind_ == NamedWindowKind::Kemp) {
        tearRange_ = InListTrailing("IsTealOff90") ? 90 : 120;
        S("txtTearOff").min = -tearRange_;
        S("txtTearOff").max = tearRange_;
        S("txtTearOff").note = tearRangeNote();
    }
    ApplyRules();
}

// The note has to agree with the limits in use: tearRange_ on Kemp, and on Lirn the clamps of
// SendTearOff, 240 dots for the DPL command and 120 otherwise.
std::string NamedKeyWindow::tearRangeNote() const {
    if (kind_ == NamedWindowKind::Kemp)
        return "-" + std::to_string(tearRange_) + "~+" + std::to_string(tearRange_);
    return dplTearOff() ? "(-240~240)dots" : "(-120~120)";
}

// Goes by the command set the printer reported at the read, not by the item now chosen in the
// window. Choosing another command set therefore does not change how the tear-off is sent until
// the window is read again.
bool NamedKeyWindow::dplTearOff() const {
    return kind_ == NamedWindowKind::Lirn && InBuiltin("GroupLirnDots", RuleModel::Listed) &&
           firstProtocol_ == "dpl";
}

// Governs three places that must agree: the tabs ApplyRules hides, the questions ReadLirn leaves
// out and the values WriteLirn does not send.
bool NamedKeyWindow::noEthCom() const {
    return kind_ == NamedWindowKind::Lirn && InBuiltin("GroupLirnNoEthCom", RuleModel::Base);
}

// Without a catalogue the model counts as having Bluetooth, so the tab is shown, the values are
// asked and the password length is checked.
bool NamedKeyWindow::noBluetooth() const {
    return kind_ == NamedWindowKind::Lirn && env_.lists && InGroup(env_.baseModel, env_.lists("NotHaveBT"));
}

// Such a model has both Bluetooth fields disabled and emptied at the read. They are left out of
// the write and of the password check, so the empty password does not block Set.
bool NamedKeyWindow::kempNoPassword() const {
    return kind_ == NamedWindowKind::Kemp && InBuiltin("GroupKempNoBTPassword");
}

// Starts by showing and enabling everything, then takes away what the rules forbid. It can thus
// run any number of times, and a rule that no longer applies, such as DHCP switched off, undoes
// itself. Visibility and enabling are all it changes; values stay.
void NamedKeyWindow::ApplyRules() {
    for (auto& p : model_.pages)
        p.visible = true;
    for (auto& g : model_.groups)
        g.visible = true;
    for (auto& s : model_.settings) {
        s.visible = true;
        s.enabled = true;
    }
    // Null when the window has no such page. Only the Lirn branch calls it, with names BuildModel
    // has added.
    const auto page = [this](std::string_view control) -> SettingsPage* {
        for (auto& p : model_.pages)
            if (p.control == control)
                return &p;
        return nullptr;
    };
    // On Kemp the command set stands in the language group too and disappears with it; on Lirn it
    // is in another group and stays.
    const bool onlyChinese = InListTrailing("OnlyChinese");
    if (onlyChinese) {
        model_.FindGroup("gpbLanguage")->visible = false;
        S("cmbCodepage").enabled = false;
    }
    // This stops the user from choosing; WriteLirn still sends the command set that is shown.
    if (InListTrailing("ProtocolDisable") && kind_ == NamedWindowKind::Lirn)
        S("cmbProtocol").enabled = false;
    if (kind_ == NamedWindowKind::Lirn) {
        if (noEthCom()) {
            page("tabsEthernetSetting")->visible = false;
            page("tabsCOM")->visible = false;
        }
        if (noBluetooth())
            page("tabsUserParaBt")->visible = false;
        // The controls remain in the model although hidden, so S() still finds them. ReadLirn and
        // WriteLirn skip them by the same group test.
        if (!InBuiltin("GroupLirnDots", RuleModel::Listed))
            for (auto control : {"txtZPrintWidth", "txtZPrintHeight", "txtDRowOffset", "txtDColumnOffset"})
                S(control).visible = false;
    } else {
        if (!InBuiltin("GroupKempRibbon"))
            S("gpbPrintType").enabled = false;
        // Disabled rather than hidden: the group stays in view with both fields empty after a
        // read.
        if (kempNoPassword()) {
            S("txtBTName").enabled = false;
            S("txtBTPWD").enabled = false;
        }
    }
    if (!antiSupported_)
        S("cmbReleasePaper").enabled = false;
    // The addresses are typed only with DHCP off.
    const bool dhcpOff = S("cmbDHCP").Index() == 1;
    // Position 1 of the DHCP list is "OFF". WriteLirn and WriteKemp send the addresses on the same
    // test, so what cannot be typed is not sent.
    for (auto control : {"txtIP", "txtSubnet", "txtGateway"})
        if (!dhcpOff)
            S(control).enabled = false;
}

// Side effects of a choice the user made. Show stores replies directly and does not pass through
// here, so a read cannot overwrite the sensor or the density through these rules. The closing
// ApplyRules makes a DHCP change open or lock the address fields.
void NamedKeyWindow::Changed(const Setting& setting) {
    if (setting.control == "cmbProtocol")
        ProtocolChanged();
    if (setting.control == "cmbJudgePaperMode") {
        // Label paper is detected through the paper, other paper by reflection.
        Setting& sensor = S("RadioGroup1");
        // Item 0 is label paper and selects sensor item 1, "transmissive"; black mark (1) and
        // receipt (2) select item 0, "reflective".
        sensor.value = sensor.choices[setting.Index() == 0 ? 1 : 0];
    }
    if (setting.control == "cmbReleasePaper")
        S("txtTip_ReleasePaper").value = AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, setting.value));
    ApplyRules();
}

// Changes the items and the selection together, since a value from the old list may not exist in
// the new one. With `keep` the printer's own code-page reply is looked up in the new list;
// otherwise the first item is selected.
void NamedKeyWindow::SelectCodePageList(NamedCodePageList list, std::string_view keptReply, bool keep) {
    Setting& codePage = S("cmbCodepage");
    codePage.choices.clear();
    for (auto item : NamedCodePageItems(list))
        codePage.choices.emplace_back(item);
    const int index = keep ? NamedCodePageItemIndex(list, keptReply) : 0;
    codePage.value = codePage.choices[static_cast<std::size_t>(index)];
}

// `selected` should be an item of the new list. The density chosen before is dropped, even when
// the new list has it too.
void NamedKeyWindow::SetDensityList(int top, std::string_view selected) {
    Setting& density = S("cmbDensity");
    density.choices = NumberedItems(top);
    density.value = std::string(selected);
}

// Decides by the position of the command set in the list, not by its text. Going from position 0
// to position 1 offers densities up to 30 with "15" selected; going back offers up to 15 with "7".
void NamedKeyWindow::ProtocolChanged() {
    const int index = S("cmbProtocol").Index();
    if (kind_ == NamedWindowKind::Lirn) {
        if (index == 1) {
            SetDensityList(30, "15");
            SelectCodePageList(NamedCodePageList::Zpl, codePageReply_, keptProtocol_ == "ZPL");
        } else {
            SetDensityList(15, "7");
            if (index == 2)
                SelectCodePageList(NamedCodePageList::Epl, codePageReply_, keptProtocol_ == "EPL");
            else
                SelectCodePageList(NamedCodePageList::Tsc, codePageReply_, keptProtocol_ == "TSC");
        }
        return;
    }
    // Kemp has its own split: position 0 keeps the short density list, and positions 1 and above
    // get the one up to 30.
    if (index == 0) {
        SetDensityList(15, "7");
        SelectCodePageList(NamedCodePageList::Tsc, codePageReply_, keptProtocol_ == "TSC");
    } else if (index == 1) {
        SetDensityList(30, "15");
        SelectCodePageList(NamedCodePageList::Zpl, codePageReply_, keptProtocol_ == "ZPL");
    } else {
        SetDensityList(30, "15");
        SelectCodePageList(NamedCodePageList::Epl, codePageReply_, keptProtocol_ == "EPL");
    }
}

// --- reading -------------------------------------------------------------------------------------------

std::string NamedKeyWindow::Ask(std::string_view key, const ProgressSink& progress, std::string_view label) {
    // Progress is reported before the question goes out, so the user sees which parameter is being
    // waited for. An empty sink or label leaves the report out, not the question.
    if (progress && !label.empty())
        progress(FillPlaceholder(TextOf("Lang_All_00210207_16"), label));
    // The key travels inside double quotes, as Send also writes it.
    return QueryGetval(env_.ctx, "\"" + std::string(key) + "\"");
}

// Turns a reply into the shown value according to the form of the row. A reply that fits no item
// leaves a list as it was, so the value from before the question stays visible. The density list
// has to be in place before its row comes here, and dpi_ before any Dots row.
void NamedKeyWindow::Show(const NamedParam& row, const std::string& reply) {
    Setting& s = S(row.control);
    switch (row.form) {
    case NamedForm::Mapped: {
        // Words are compared exactly, case included. With {"on", 1} and `otherwise` 0, the reply
        // "on" selects item 1, while "off" and an empty reply select item 0.
        int index = row.otherwise;
        for (const auto& [word, position] : row.replies)
            if (reply == word)
                index = position;
        if (index >= 0 && static_cast<std::size_t>(index) < s.choices.size())
            s.value = s.choices[static_cast<std::size_t>(index)];
        break;
    }
    case NamedForm::Words:
    case NamedForm::Dhcp: {
        // DHCP rows use word table 0, the others the number in their row. A negative position
        // becomes a very large unsigned number here, so the one comparison below turns away both
        // ends of the range.
        const auto index = static_cast<std::size_t>(
            NamedWordPosition(row.form == NamedForm::Dhcp ? 0 : row.wordList, reply));
        if (index < s.choices.size())
            s.value = s.choices[index];
        break;
    }
    case NamedForm::ItemText:
        // An item with that text, compared without regard to case; none keeps the selection.
        for (const auto& item : s.choices)
            if (EqualNoCase(item, reply)) {
                // The item's own spelling is stored, not the reply's, so that the value matches
                // one of the choices.
                s.value = item;
                break;
            }
        break;
    case NamedForm::Address:
        if (reply.size() > 6) {
            const auto parts = AddressParts(reply);
            s.value = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
        }
        break;
    case NamedForm::Dots:
        // With "300" in dpi_ a reply of "295" is shown as "25". dpi_ must hold the printer's
        // answer by now, or the factor of 8 would be used.
        s.value = DotsToMillimetres(reply, dpi_);
        break;
    case NamedForm::Text:
    case NamedForm::TearOff:
        s.value = reply;
        break;
    // Command set, code page, anti-adhesive list and hint do not come through here: ShowProtocol,
    // the two read methods and ReadAntiAdhesive set them, as they depend on more than the one
    // reply.
    default:
        break;
    }
}

// Tolerates an unknown control, unlike S(), and then gives an empty label, for which Ask reports
// no progress.
std::string NamedKeyWindow::LabelOf(std::string_view control) const {
    const Setting* s = model_.Find(control);
    return s ? s->label : std::string();
}

void NamedKeyWindow::ReadAntiAdhesive(const ProgressSink& progress) {
    const std::string label = TextOf("Lang_All_00210024_11");
    const std::string reply = Trim(Ask("stickers_times", progress, label));
    // The reply is trimmed first, so one of blanks or line ends counts as no answer. The user gets
    // a message naming the parameter, and the rest of the read goes on.
    if (reply.empty()) {
        env_.ctx.prompter.information(TextOf("_MSG_Title_Message"),
                                      FillPlaceholder(TextOf("Lang_All_00010011_11"), label));
        return;
    }
    // A value without a pair keeps the present selection. The hint is then made from the list, not
    // from the reply, so the two cannot disagree.
    const std::string text = PairTextOf(antiPairs_, reply);
    if (!text.empty())
        S("cmbReleasePaper").value = text;
    S("txtTip_ReleasePaper").value =
        AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, S("cmbReleasePaper").value));
}

void NamedKeyWindow::ReadBluetooth(const ProgressSink& progress) {
    // Asked only to learn whether the printer has Bluetooth; the address itself is not shown.
    // Without an answer the name and password are not asked and keep their values.
    const std::string mac = Ask("bt_mac", progress, LabelOf("txtBTName"));
    if (mac.empty())
        return;
    // The suffix is cut before the name is shown, so a later Set sends the name without it.
    S("txtBTName").value = ShownBluetoothName(Ask("bt_name", progress, LabelOf("txtBTName")));
    S("txtBTPWD").value = Ask("bt_pwd", progress, LabelOf("txtBTPWD"));
}

std::string NamedKeyWindow::KeptProtocol(std::string reply) const {
    // The printers answer "tsc" for the language the list names TSPL.
    if (reply == "tsc" && !(kind_ == NamedWindowKind::Lirn && InBuiltin("GroupLirnTscName")))
        reply = "tspl";
    return reply;
}

// When no item matches the reply, the selection stays, and the code-page list follows that
// selection rather than the reply. It must run before the code_page reply is looked up, because it
// sets codePageList_.
void NamedKeyWindow::ShowProtocol(const std::string& reply) {
    keptProtocol_ = KeptProtocol(reply);
    Setting& protocol = S("cmbProtocol");
    for (const auto& item : protocol.choices)
        if (EqualNoCase(item, keptProtocol_)) {
            protocol.value = item;
            break;
        }
    // The code-page list of the command set shown; the window names TSPL as well as TSC (the
    // catalogue's list may use either name).
    const std::string shown = protocol.value;
    // The EPL pages serve every command set not named below, such as DPL.
    NamedCodePageList list = NamedCodePageList::Epl;
    if (EqualNoCase(shown, "TSC") || EqualNoCase(shown, "TSPL") ||
        (kind_ == NamedWindowKind::Kemp && EqualNoCase(shown, "esc")))
        list = NamedCodePageList::Tsc;
    else if (EqualNoCase(shown, "ZPL"))
        list = NamedCodePageList::Zpl;
    Setting& codePage = S("cmbCodepage");
    codePage.choices.clear();
    for (auto item : NamedCodePageItems(list))
        codePage.choices.emplace_back(item);
    // Keeps the value inside the new list until the caller selects the page the printer reported.
    codePage.value = codePage.choices.front();
    codePageList_ = list;
}

// One open port serves all questions. Only a port that does not open fails the read, and the
// window then stays open with its values untouched; a missing answer to a single question does
// not.
ReadResult NamedKeyWindow::Read(const ProgressSink& progress) {
    ProtocolContext& ctx = env_.ctx;
    ctx.link.SetCurrentProtocol(env_.protocol);
    PortGuard port(ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        return {false, AfterRead::StayOpen};
    }
    if (kind_ == NamedWindowKind::Lirn)
        ReadLirn(progress);
    else
        ReadKemp(progress);
    // Closed explicitly so that the port is free before the rules run and the result is returned.
    port.close();
    // The DHCP value may have changed with the read, and the address fields must follow it.
    ApplyRules();
    return {true, AfterRead::Edit, finalStatus_};
}

// The order is part of the logic: dpi comes before the dots fields, the command set before the
// density list, and ShowProtocol before the code page.
void NamedKeyWindow::ReadLirn(const ProgressSink& progress) {
    dpi_ = Ask("dpi", progress, "dpi");
    const bool dots = InBuiltin("GroupLirnDots", RuleModel::Listed);
    // Kept exactly as answered for dplTearOff; the form used for the list goes into keptProtocol_
    // further down.
    firstProtocol_ = Ask("ppl", progress, LabelOf("cmbProtocol"));
    // Needed only to choose the first byte of the DPL tear-off command in SendTearOff.
    if (dots && firstProtocol_ == "dpl")
        controlCodes_ = Ask("control_codes", progress, LabelOf("cmbProtocol"));
    if (dplTearOff()) {
        S("txtTearOff").min = -240;
        S("txtTearOff").max = 240;
    }
    // Written again because the reply just stored may have switched the unit to dots.
    S("txtTearOff").note = tearRangeNote();
    if (dots)
        for (auto control : {"txtZPrintWidth", "txtZPrintHeight", "txtDRowOffset", "txtDColumnOffset"}) {
            const NamedParam* row = Row(control);
            Show(*row, Ask(row->key, progress, LabelOf(control)));
        }
    const std::string language = Ask("ppl", progress, LabelOf("cmbDensity"));
    // The longer list has to be there before the density is asked: a reply of "20" finds its item
    // only in the list up to 30. "0" stays selected when the reply matches nothing.
    SetDensityList(language == "zpl" || language == "epl" || language == "dpl" ? 30 : 15, "0");
    const std::string version = Ask("version", progress, LabelOf("g5"));
    // Compares the first four characters: "1.00.5" uses "platenin_locat", "1.10" uses
    // "platenin_enter_pause". A shorter or empty reply also gets the second key. The write uses
    // the key stored here.
    lidKey_ = version.substr(0, 4) == "1.00" ? "platenin_locat" : "platenin_enter_pause";
    if (!noBluetooth())
        ReadBluetooth(progress);
    for (auto control :
         {"gpbAutoPosition", "gpbPrintType", "gpbReprintWhenError", "cmbJudgePaperMode", "cmbDensity"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    if (!noEthCom()) {
        const NamedParam* dhcp = Row("cmbDHCP");
        Show(*dhcp, Ask(dhcp->key, progress, LabelOf("cmbDHCP")));
        // The DHCP reply has just been stored, so the address fields are enabled or locked before
        // they are filled.
        ApplyRules();
        for (auto control : {"txtIP", "txtSubnet", "txtGateway"}) {
            const NamedParam* row = Row(control);
            Show(*row, Ask(row->key, progress, LabelOf(control)));
        }
    }
    for (auto control : {"cmbHeatAdj", "cmbPrintSpeed"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    ShowProtocol(Ask("ppl", progress, LabelOf("cmbProtocol")));
    // The reply is kept as well as shown: SelectCodePageList looks it up again when the user
    // changes the command set and later returns to the printer's own.
    codePageReply_ = Ask("code_page", progress, LabelOf("cmbCodepage"));
    S("cmbCodepage").value =
        S("cmbCodepage")
            .choices[static_cast<std::size_t>(NamedCodePageItemIndex(codePageList_, codePageReply_))];
    if (!noEthCom())
        for (auto control : {"cmbBaudrate", "cmbDataBits", "cmbStopBits", "cmbParity"}) {
            const NamedParam* row = Row(control);
            Show(*row, Ask(row->key, progress, LabelOf(control)));
        }
    for (auto control : {"cmbPrintMode", "txtTearOff", "RadioGroup1"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    // The row supplies the words of the reply, lidKey_ the key that was asked.
    Show(*Row("g5"), Ask(lidKey_, progress, LabelOf("g5")));
    if (antiSupported_)
        ReadAntiAdhesive(progress);
    // Read hands this text back as its final status; ReadKemp sets none.
    finalStatus_ = TextOf("Lang_All_00210099_53");
}

// Same steps as ReadLirn in another order. The dpi is not asked, since Kemp has no field kept in
// dots, and only "zpl" gets the density list up to 30.
void NamedKeyWindow::ReadKemp(const ProgressSink& progress) {
    const std::string version = Ask("version", progress, LabelOf("g5"));
    lidKey_ = version.substr(0, 4) == "1.00" ? "platenin_locat" : "platenin_enter_pause";
    const std::string language = Ask("ppl", progress, LabelOf("cmbDensity"));
    SetDensityList(language == "zpl" ? 30 : 15, "0");
    // ParaReadGDS
    if (kempNoPassword()) {
        // Emptied so that values from an earlier read or typing do not stay in the disabled
        // fields.
        S("txtBTName").value.clear();
        S("txtBTPWD").value.clear();
    } else {
        ReadBluetooth(progress);
    }
    // On other models the radio is disabled, and neither the question nor the value is sent.
    if (InBuiltin("GroupKempRibbon"))
        Show(*Row("gpbPrintType"), Ask("sw_ribbon", progress, LabelOf("gpbPrintType")));
    for (auto control :
         {"gpbAutoPosition", "gpbReprintWhenError", "cmbJudgePaperMode", "cmbDensity", "cmbDHCP"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    ApplyRules();
    for (auto control : {"txtIP", "txtSubnet", "txtGateway", "cmbHeatAdj", "cmbPrintSpeed"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    ShowProtocol(Ask("ppl", progress, LabelOf("cmbProtocol")));
    codePageReply_ = Ask("code_page", progress, LabelOf("cmbCodepage"));
    // ShowProtocol has just filled the choices from codePageList_, so the index found in that same
    // list fits them.
    S("cmbCodepage").value =
        S("cmbCodepage")
            .choices[static_cast<std::size_t>(NamedCodePageItemIndex(codePageList_, codePageReply_))];
    for (auto control : {"cmbBaudrate", "cmbDataBits", "cmbParity", "cmbStopBits", "cmbPrintMode",
                         "txtTearOff", "RadioGroup1"}) {
        const NamedParam* row = Row(control);
        Show(*row, Ask(row->key, progress, LabelOf(control)));
    }
    Show(*Row("g5"), Ask(lidKey_, progress, LabelOf("g5")));
    // WriteKemp sends the value on this same test.
    if (env_.permission && env_.permission("0135000001") == 1)
        ReadAntiAdhesive(progress);
}

// --- writing -------------------------------------------------------------------------------------------

std::optional<std::string> NamedKeyWindow::SetRefusal() const {
    // The password is checked only where the write would send it. A model without Bluetooth, or
    // without its password, can be Set with the field empty.
    const bool bluetooth = kind_ == NamedWindowKind::Lirn ? !noBluetooth() : !kempNoPassword();
    if (!bluetooth)
        return std::nullopt;
    // Trimmed as the write methods trim it, so the length tested is the length sent: "12 " is
    // refused. The result is a language key, which Write passes to ShowError.
    if (Trim(model_.Find("txtBTPWD")->value).size() != 4)
        return std::string("_Err_BTPWD_Len");
    return std::nullopt;
}

// The reverse of Show for list and radio rows. Forms without a case of their own go out as shown;
// the dots fields are converted by sendDots before sending.
std::string NamedKeyWindow::Sent(const NamedParam& row) const {
    const Setting& s = *model_.Find(row.control);
    const int index = s.Index();
    switch (row.form) {
    case NamedForm::Mapped:
        // With no item selected the result is an empty text instead of a read outside `sent`.
        return index >= 0 && static_cast<std::size_t>(index) < row.sent.size()
                   ? std::string(row.sent[static_cast<std::size_t>(index)])
                   : std::string();
    case NamedForm::Words:
        return std::string(NamedWord(row.wordList, index));
    case NamedForm::CodePage:
        return NamedCodePageValue(s.value);
    case NamedForm::AntiAdhesive:
        return PairValueOf(antiPairs_, s.value);
    default:
        return s.value;
    }
}

// Both send functions return true on failure. The flag only ever goes up here, so one lost value
// is remembered while the remaining ones are still sent, and Write judges the whole run at the
// end.
void NamedKeyWindow::Send(std::string_view key, std::string_view value, bool lowerCase) {
    const std::string quoted = "\"" + std::string(key) + "\"";
    const bool failed =
        lowerCase ? SendSetvalLower(env_.ctx, quoted, value) : SendSetval(env_.ctx, quoted, value);
    writeFailed_ = writeFailed_ || failed;
}

// Uses the key of the row, so it is not for g5, whose key is empty; that one goes out with
// lidKey_.
void NamedKeyWindow::SendRow(std::string_view control) {
    const NamedParam* row = Row(control);
    Send(row->key, Sent(*row), true);
}

void NamedKeyWindow::SendAddresses() {
    for (auto control : {"txtIP", "txtSubnet", "txtGateway"}) {
        const auto parts = AddressParts(model_.Find(control)->value);
        // One empty part, as in "192.168..1", leaves out the whole address, and the printer keeps
        // the one it has. The other addresses are still sent.
        if (std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return Trim(p).empty(); }))
            continue;
        // The printers take the address with a dot after each part.
        std::string value;
        for (const auto& part : parts)
            value += Trim(part) + ".";
        Send(Row(control)->key, value, true);
    }
}

void NamedKeyWindow::SendAntiAdhesive() {
    // A failure is told to the user here, by the name of the parameter, and is not recorded in
    // writeFailed_; the rest of the write and the reset go on.
    if (SendSetvalLower(env_.ctx, "\"stickers_times\"", Sent(*Row("cmbReleasePaper"))))
        ShowErrorText(FillPlaceholder(TextOf("Lang_All_00010013_11"), TextOf("Lang_All_00210024_11")));
}

std::string NamedKeyWindow::ProtocolSent() const {
    const std::string item = model_.Find("cmbProtocol")->value;
    return item == "tspl" ? std::string("tsc") : item;
}

// The refusal comes before anything touches the link, so a refused Set leaves the printer as it
// was. After that the window's own write method sends the values, and the printer is reset only
// when no send raised writeFailed_.
WriteResult NamedKeyWindow::Write() {
    if (const auto refusal = SetRefusal()) {
        ShowError(*refusal);
        return {WriteStatus::Refused, false};
    }
    ProtocolContext& ctx = env_.ctx;
    ctx.link.SetCurrentProtocol(env_.protocol);
    // Optional so that WriteLirn can close the connection and open a new one halfway through.
    std::optional<PortGuard> port;
    port.emplace(ctx.link);
    if (!port->opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port->result()));
        return {WriteStatus::Failed, true};
    }
    // Cleared at each attempt, or an earlier failure would make this one fail too.
    writeFailed_ = false;
    if (kind_ == NamedWindowKind::Lirn)
        WriteLirn(port);
    else
        WriteKemp();
    // The connection ends before the error text or the reset command, whichever follows.
    port.reset();
    // A printer that went away part of the way through has not taken the settings: no reset, and
    // the user is told instead of being shown success.
    if (writeFailed_) {
        ShowErrorText(TextOf("_Err_WriteData"));
        return {WriteStatus::Failed, true};
    }
    SendDoCommand(ctx, KeyText(TextKey::ResetPrinter));
    return {WriteStatus::Written, true};
}

// Takes the guard by reference because the connection is renewed in the middle: what the printer
// must have before that stands above, the offsets and the rest below. The command set goes first.
void NamedKeyWindow::WriteLirn(std::optional<PortGuard>& port) {
    ProtocolContext& ctx = env_.ctx;
    const bool dots = InBuiltin("GroupLirnDots", RuleModel::Listed);
    Send("ppl", ProtocolSent(), true);
    if (!noBluetooth()) {
        // The name keeps its upper and lower case, which is why it does not take the lower-case
        // path of the other values.
        Send("bt_name", model_.Find("txtBTName")->value, false);
        Send("bt_pwd", Trim(model_.Find("txtBTPWD")->value), true);
    }
    for (auto control : {"gpbAutoPosition", "gpbPrintType", "gpbReprintWhenError", "cmbCodepage",
                         "cmbJudgePaperMode", "cmbDensity"})
        SendRow(control);
    // Limits are applied in millimetres, before the conversion: "400" as print height becomes 300
    // and, at "300" dpi, goes out as "3540". An empty field is not sent, so the printer keeps its
    // value. The dpi is the one answered at the read.
    const auto sendDots = [this](const char* control, long min, long max) {
        const std::string value = model_.Find(control)->value;
        if (value.empty())
            return;
        const auto mm = ParseWhole(value);
        // A text that is no number passes unchanged here and through MillimetresToDots.
        const std::string forced = mm ? std::to_string(std::clamp(*mm, min, max)) : value;
        Send(Row(control)->key, MillimetresToDots(forced, dpi_), true);
    };
    if (dots) {
        sendDots("txtZPrintWidth", 0, 108);
        sendDots("txtZPrintHeight", 0, 300);
    }
    // The call stands left of the || on purpose: the other way round, an earlier failure would
    // keep the frame from being sent at all.
    writeFailed_ = SendDoFrame(ctx, KeyText(TextKey::DemoLogicArea), false) || writeFailed_;
    // The printer takes the logic area and the following values on a new connection.
    port.reset();
    port.emplace(ctx.link);
    if (dots) {
        sendDots("txtDRowOffset", -15, 15);
        sendDots("txtDColumnOffset", -15, 15);
    }
    if (!noEthCom()) {
        Send("eth_dhcp", model_.Find("cmbDHCP")->value, true);
        // Position 1 is "OFF"; with DHCP on, the address fields are locked and their values are
        // not sent.
        if (model_.Find("cmbDHCP")->Index() == 1)
            SendAddresses();
    }
    SendRow("cmbHeatAdj");
    SendRow("cmbPrintSpeed");
    if (!noEthCom())
        for (auto control : {"cmbBaudrate", "cmbDataBits", "cmbStopBits", "cmbParity"})
            SendRow(control);
    SendRow("RadioGroup1");
    // Writes to the key the read picked for this firmware version, with the words of the g5 row.
    Send(lidKey_, Sent(*Row("g5")), true);
    SendRow("cmbPrintMode");
    SendTearOff();
    if (antiSupported_)
        SendAntiAdhesive();
    // Sent after all values and, as with the frame above, even when one of them failed.
    writeFailed_ = SendDoFrame(ctx, KeyText(TextKey::SaveParam), false) || writeFailed_;
    ctx.link.clock().sleepMs(kSaveParamWaitMs);
}

// Two ways to the same setting: a raw command in dots for DPL printers, an ordinary key for the
// others. An empty field sends nothing.
void NamedKeyWindow::SendTearOff() {
    const std::string text = model_.Find("txtTearOff")->value;
    if (text.empty())
        return;
    const auto value = ParseWhole(text);
    if (dplTearOff()) {
        // The limits are those of the DPL note; a text that is no number counts as 0.
        const long v = std::clamp(value.value_or(0), -240L, 240L);
        // The first byte depends on the control-code set the printer named at the read; any other
        // answer, or none, leaves it 0x00.
        std::uint8_t prefix = 0x00;
        if (controlCodes_ == "standard")
            prefix = 0x02;
        else if (controlCodes_ == "alternate" || controlCodes_ == "alternate-2")
            prefix = 0x7E;
        // The sign is always written: 15 gives "KcPJ+15", 0 gives "KcPJ+0" and -15 gives
        // "KcPJ-15", each followed by a line end. std::to_string supplies the minus itself.
        const std::string command = "KcPJ" + (v >= 0 ? "+" + std::to_string(v) : std::to_string(v)) + "\r\n";
        std::vector<std::uint8_t> bytes{prefix};
        bytes.insert(bytes.end(), command.begin(), command.end());
        PrinterLink& link = env_.ctx.link;
        // These bytes go straight to the port, not through Send, so the failure is recorded here.
        // The write stands first so that it happens whatever failed before.
        writeFailed_ = link.WritePort(bytes) != SdkOk || writeFailed_;
        link.clock().sleepMs(kTearOffReplyWaitMs);
        // The printer's answer to the command is not used; it is read so it cannot pass for the next one.
        std::array<std::uint8_t, kTearOffReplyCapacity> reply{};
        std::uint32_t count = 0;
        link.ReadPort(reply.data(), kTearOffReplyCapacity, count);
        // The tear_off key is not sent as well.
        return;
    }
    const long v = std::clamp(value.value_or(0), -120L, 120L);
    // "150" is sent as "120"; a text that is no number is sent as typed, not as the 0 used for the
    // clamp.
    Send("tear_off", value ? std::to_string(v) : text, true);
}

// Runs on the one connection Write opened, with neither the logic-area frame nor the save command
// of WriteLirn. The command set is sent late here, after the density and code page.
void NamedKeyWindow::WriteKemp() {
    if (!kempNoPassword()) {
        // A model without a Bluetooth password shows no Bluetooth values either; its name stays.
        Send("bt_name", model_.Find("txtBTName")->value, false);
        Send("bt_pwd", Trim(model_.Find("txtBTPWD")->value), true);
    }
    for (auto control :
         {"gpbAutoPosition", "gpbReprintWhenError", "cmbCodepage", "cmbJudgePaperMode", "cmbDensity"})
        SendRow(control);
    Send("eth_dhcp", model_.Find("cmbDHCP")->value, true);
    if (InBuiltin("GroupKempRibbon"))
        SendRow("gpbPrintType");
    // The addresses follow the DHCP value sent above and go out only when it is "OFF".
    if (model_.Find("cmbDHCP")->Index() == 1)
        SendAddresses();
    SendRow("cmbHeatAdj");
    SendRow("cmbPrintSpeed");
    Send("ppl", ProtocolSent(), true);
    for (auto control : {"cmbBaudrate", "cmbDataBits", "cmbParity", "cmbStopBits", "RadioGroup1"})
        SendRow(control);
    // lidKey_ comes from ReadKemp, since the row itself has no key.
    Send(lidKey_, Sent(*Row("g5")), true);
    SendRow("cmbPrintMode");
    Send("tear_off", model_.Find("txtTearOff")->value, true);
    if (env_.permission && env_.permission("0135000001") == 1)
        SendAntiAdhesive();
}

} // namespace vorn
