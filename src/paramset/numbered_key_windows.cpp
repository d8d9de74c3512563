// The numbered-key windows. T_frmParaSet_Pesk (Bluetooth, settings and Ethernet tabs, speed bounds
// from model groups or the printer), T_frmParaSet_Tulkar (optional lists enabled per model) and
// T_frmParaSet_Jask (which no route of the program opens; it is built and tested all the same).

#include "paramset/numbered_key_windows.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "protocol/frames.h"
#include "protocol/key_exchange.h"
#include "protocol/key_table.h"
#include "protocol/text_exchange.h"

#include <algorithm>

namespace vorn {
namespace {

using K = BinaryKey;

// Fills the fields that keyed rows share and leaves the rest at the defaults of NumberedParam. The
// row builders below start from this and add lengths, ranges or items. The form is the important
// choice: ReadKey and WriteKey switch on it to decide how the value travels.
NumberedParam Param(BinaryKey key, std::string_view control, std::string_view name, std::string_view label,
                    SettingKind kind, NumberedForm form) {
    NumberedParam p;
    p.key = KeyNumber(key);
    p.control = control;
    p.name = name;
    p.labelKey = label;
    p.kind = kind;
    p.form = form;
    return p;
}

// The items are string views, so they must point at text that outlives the row tables, which last
// as long as the program; the string literals used here do. An empty item list means BuildModel
// supplies the choices later, from a pair list or a number range.
NumberedParam ListParam(BinaryKey key, std::string_view control, std::string_view name,
                        std::string_view label, NumberedForm form, std::vector<std::string_view> items = {},
                        bool itemsAreKeys = false) {
    NumberedParam p = Param(key, control, name, label, SettingKind::List, form);
    p.items = std::move(items);
    p.itemsAreKeys = itemsAreKeys;
    return p;
}

// The read and write lengths are separate because they can differ: the Pesk password is read with
// length 6 but written with length 4. The input field is limited to the write length, so a user
// cannot type more than WriteKey passes on.
NumberedParam TextParam(BinaryKey key, std::string_view control, std::string_view name,
                        std::string_view label, int readLength, int writeLength, bool password) {
    NumberedParam p = Param(key, control, name, label, password ? SettingKind::Password : SettingKind::Text,
                            NumberedForm::Text);
    p.readLength = readLength;
    p.writeLength = writeLength;
    p.maxLength = writeLength;
    p.filter = password ? InputFilter::BtPassword : InputFilter::BtName;
    return p;
}

// The length limit counts the minus sign, so 3 characters are what "-10" and "-99" need. The form
// decides the unit and the sign rule on the wire; the range here describes just the shown value.
NumberedParam StopParam(NumberedForm form, long min, long max, int maxLength) {
    NumberedParam p = Param(K::StopPosition, "txtPrintToStop", "print_stop",
                            "FormParaSet_Quil_lblPrintToStop", SettingKind::Number, form);
    p.min = min;
    p.max = max;
    p.maxLength = maxLength;
    p.filter = InputFilter::DigitsMinus;
    return p;
}

// Takes the row by value, so a prepared row such as the paper type can be adjusted first and then
// placed. Page and group must match the control names given to the pages and groups in BuildModel;
// an empty page is used by the windows without tabs. Access defaults to normal for both
// directions.
NumberedParam Placed(NumberedParam p, std::string_view page, std::string_view group,
                     KeyAccess read = KeyAccess::Normal, KeyAccess write = KeyAccess::Normal) {
    p.page = page;
    p.group = group;
    p.readAccess = read;
    p.writeAccess = write;
    return p;
}

// This row has no key and no label. It exists so the hint gets a place in the layout, and its text
// is computed from the anti-adhesive choice; its control must stay out of the lists passed to
// ReadKey and WriteKey.
NumberedParam Hint(std::string_view page, std::string_view group) {
    NumberedParam p;
    p.control = "txtTip_ReleasePaper";
    p.name = "anti_adhesive_hint";
    p.kind = SettingKind::Note;
    p.page = page;
    p.group = group;
    return p;
}

// Row order becomes the order of the settings in the model, while the order on the wire comes from
// the control lists in ReadPesk and WritePesk. The rows are read with factory access; the write
// access varies, and the anti-adhesive, code page and Ethernet rows need factory access there too.
std::vector<NumberedParam> PeskRows() {
    const auto F = KeyAccess::Factory;
    const auto N = KeyAccess::Normal;
    const std::string_view bt = "tabsUserParaBt";
    const std::string_view a = "tabsUserParaA";
    const std::string_view eth = "tabsEthernetSetting";
    NumberedParam paper = ListParam(
        K::PaperMode, "cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType", NumberedForm::Mapped,
        {"FormParaSet_Quil_cmbDetectMode_Item1", "FormParaSet_Quil_cmbDetectMode_Item2",
         "FormParaSet_Quil_cmbDetectMode_Item3"},
        true);
    // Maps item position to the byte on the wire: the second item is stored as 2 and the third as
    // 1. Reading searches this list for the byte and writing indexes it, so it needs one entry per
    // item, in item order.
    paper.stored = {0, 2, 1};
    NumberedParam codePage = ListParam(K::CodePage, "cmbCodepage", "code_page",
                                       "FormParaSet_Pavo_lblCodepage", NumberedForm::Pairs);
    // A length of 2 makes the Pairs form exchange a 16-bit word instead of one byte. Both
    // directions must agree, since ReadKey tests the read length and WriteKey the write length.
    codePage.readLength = codePage.writeLength = 2;
    NumberedParam address[] = {
        Param(K::EthIp, "txtIP", "ip", "FormParaSet_Rusk_lblIP", SettingKind::Address, NumberedForm::Address),
        Param(K::EthMask, "txtSubnet", "subnet_mask", "FormParaSet_Rusk_lblSubnet", SettingKind::Address,
              NumberedForm::Address),
        Param(K::EthGateway, "txtGateway", "gateway", "FormParaSet_Rusk_lblGateway", SettingKind::Address,
              NumberedForm::Address)};
    // The length limit of 3 is per part of the address, whereas the wire length of 4 is the whole
    // address at one byte per part.
    for (auto& p : address) {
        p.readLength = p.writeLength = 4;
        p.maxLength = 3;
        p.filter = InputFilter::Digits;
    }
    return {
        Placed(TextParam(K::BtName, "txtBTName", "bt_name", "_BTName", 12, 12, false), bt, "gpbBluetooth", F,
               N),
        Placed(TextParam(K::BtPassword, "txtBTPWD", "bt_password", "_BTPWD", 6, 4, true), bt, "gpbBluetooth",
               F, N),
        Placed(Param(K::BtSimplePairing, "chkSimplePairing", "simple_pairing",
                     "FormParaSet_Dree_chkSimplePairing", SettingKind::Check, NumberedForm::CheckInverted),
               bt, "gpbBluetooth", F, N),
        Placed(ListParam(K::PrintDensity, "cmbDensity", "density", "FormParaSet_Pavo_lblDensity",
                         NumberedForm::ItemText),
               a, "gpbParams", F, N),
        Placed(paper, a, "gpbParams", F, N),
        Placed(ListParam(K::PrintSpeed, "cmbPrintSpeed", "speed", "FormParaSet_Pavo_lblSpeed",
                         NumberedForm::ItemText),
               a, "gpbParams", F, N),
        Placed(StopParam(NumberedForm::StopMm, -10, 10, 3), a, "gpbParams", F, N),
        Placed(ListParam(K::AntiAdhesiveTime, "cmbReleasePaper", "anti_adhesive", "Lang_All_00210024_11",
                         NumberedForm::Pairs),
               a, "gpbParams", F, F),
        Hint(a, "gpbParams"),
        Placed(codePage, a, "gpbParams", F, F),
        Placed(ListParam(K::HeatFineTune, "cmbFineTune", "heating_fine_tune", "FormParaSet_Pesk_lblFineTune",
                         NumberedForm::ItemText),
               a, "gpbParams", F, N),
        Placed(ListParam(K::EthEnable, "cmbEthernet", "ethernet", "FormParaSet_Pesk_lblEthernet",
                         NumberedForm::Index, {"OFF", "ON"}),
               eth, "gpbEthernet", F, F),
        Placed(ListParam(K::EthDhcp, "cmbDHCP", "dhcp", "FormParaSet_Rusk_lblDHCP", NumberedForm::Pairs), eth,
               "gpbEthernet", F, F),
        Placed(address[0], eth, "gpbEthernet", F, F),
        Placed(address[1], eth, "gpbEthernet", F, F),
        Placed(address[2], eth, "gpbEthernet", F, F),
    };
}

// These rows have no page because the window has no tabs. The rows in gpbOptions depend on the
// model or a permission: ApplyRules disables them, and reading and writing skip them, by the same
// tests.
std::vector<NumberedParam> TulkarRows() {
    const auto F = KeyAccess::Factory;
    const auto N = KeyAccess::Normal;
    NumberedParam speed = ListParam(K::PrintSpeed, "cmbPrintSpeed", "speed", "FormParaSet_Pavo_lblSpeed",
                                    NumberedForm::Offset, {"5", "6", "7", "8", "9", "10"});
    // The first item is "5", so the wire byte is the item position plus 5: choosing "7" at
    // position 2 sends 7. If the item list gets another first speed, the offset has to change with
    // it.
    speed.offset = 5;
    return {
        Placed(ListParam(K::SerialBaud, "cmbBaudrate", "baud_rate", "FormParaSet_Pavo_lblBaudrate",
                         NumberedForm::Index, {"4800", "9600", "19200", "38400", "57600", "115200"}),
               "", "gpbParams"),
        Placed(ListParam(K::PrintDensity, "cmbDensity", "density", "FormParaSet_Pavo_lblDensity",
                         NumberedForm::Index),
               "", "gpbParams"),
        Placed(ListParam(K::BuzzerVolume, "cmbBuzzer", "buzzer_volume", "FormParaSet_Tulk_lblBuzzer",
                         NumberedForm::Index, {"0", "1", "2", "3"}),
               "", "gpbParams"),
        Placed(ListParam(K::Backlight, "cmbBacklight", "backlight", "FormParaSet_Tulk_lblBacklight",
                         NumberedForm::Index, {"0", "1", "2", "3"}),
               "", "gpbParams"),
        Placed(speed, "", "gpbParams"),
        Placed(StopParam(NumberedForm::StopSigned, -99, 99, 3), "", "gpbParams"),
        Placed(
            ListParam(K::Cutter, "cmbCutter", "cutter", "FormParaSet_Tulkar_lblCutter", NumberedForm::Pairs),
            "", "gpbOptions", N, F),
        Placed(ListParam(K::Reprint, "cmbReprint", "reprint", "FormParaSet_Tulkar_lblReprint",
                         NumberedForm::Pairs),
               "", "gpbOptions", F, F),
        Placed(ListParam(K::PaperMode, "cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType",
                         NumberedForm::Pairs),
               "", "gpbOptions", F, F),
        Placed(ListParam(K::AntiAdhesiveTime, "cmbReleasePaper", "anti_adhesive", "Lang_All_00210024_11",
                         NumberedForm::Pairs),
               "", "gpbOptions", F, F),
        Hint("", "gpbOptions"),
    };
}

// Access stays normal for these rows. The paper type here goes by item position, unlike the Pesk
// rows, which map it, and the Tulkar rows, which use a pair list, so the same key must not be
// given a shared row.
std::vector<NumberedParam> JaskRows() {
    NumberedParam speed = ListParam(K::PrintSpeed, "cmbPrintSpeed", "speed", "FormParaSet_Pavo_lblSpeed",
                                    NumberedForm::Offset, {"2", "3", "4"});
    speed.offset = 2;
    NumberedParam positioning =
        ListParam(K::PowerUpPositioning, "rdgAutoPosition", "power_on_positioning",
                  "FormParaSet_Pavo_gpbAutoPosition", NumberedForm::Index, {"_Disable", "_Enable"}, true);
    // The row is built as a list and then turned into a radio group. Nothing else changes, because
    // BuildModel gives choices and a first value to both kinds and the Index form works on the
    // position alone.
    positioning.kind = SettingKind::Radio;
    return {
        Placed(TextParam(K::BtName, "txtBTName", "bt_name", "_BTName", 12, 12, false), "", "gpbBluetooth"),
        Placed(TextParam(K::BtPassword, "txtBTPWD", "bt_password", "_BTPWD", 4, 4, true), "", "gpbBluetooth"),
        Placed(positioning, "", "gpbParams"),
        Placed(ListParam(K::PaperMode, "cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType",
                         NumberedForm::Index,
                         {"FormParaSet_Jask_cmbPaperType_Item1", "FormParaSet_Jask_cmbPaperType_Item2",
                          "FormParaSet_Jask_cmbPaperType_Item3"},
                         true),
               "", "gpbParams"),
        Placed(speed, "", "gpbParams"),
        Placed(ListParam(K::PrintDensity, "cmbDensity", "density", "FormParaSet_Pavo_lblDensity",
                         NumberedForm::Index),
               "", "gpbParams"),
        Placed(ListParam(K::CommandSet, "cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol",
                         NumberedForm::Index, {"ESC Protocol", "TSC Protocol"}),
               "", "gpbParams"),
    };
}

// Removes spaces at both ends and keeps those inside; tabs and other white space stay. SetRefusal
// measures the password with this function and WriteKey sends text through it, so the length
// checked is the length sent.
std::string Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

// The three tables are built together on the first call, whichever kind is asked for, and then
// kept, so the returned reference stays valid after the window that asked is gone.
const std::vector<NumberedParam>& NumberedParams(NumberedWindowKind kind) {
    static const std::vector<NumberedParam> pesk = PeskRows();
    static const std::vector<NumberedParam> tulkar = TulkarRows();
    static const std::vector<NumberedParam> jask = JaskRows();
    switch (kind) {
    case NumberedWindowKind::Tulkar:
        return tulkar;
    case NumberedWindowKind::Jask:
        return jask;
    case NumberedWindowKind::Pesk:
        break;
    }
    return pesk;
}

// The rows are chosen before BuildModel runs, which walks them. After construction the model
// already has its choices, first values and visibility rules, with no exchange with the printer.
NumberedKeyWindow::NumberedKeyWindow(NumberedWindowKind kind, ParamWindowEnv env)
    : ParamWindow(std::move(env)), kind_(kind), rows_(NumberedParams(kind)) {
    BuildModel();
}

bool NumberedKeyWindow::InBuiltin(std::string_view group, RuleModel model) const {
    return ModelTestHolds({ModelTest::Kind::Builtin, model, group}, env_);
}

// A missing permission callback counts as no permission, and so does a reply other than 1.
bool NumberedKeyWindow::Permission(std::string_view number) const {
    return env_.permission && env_.permission(number) == 1;
}

// Factory access is not a constant: it is whatever factoryMode the environment holds when the key
// is exchanged, cut to one byte. Normal access does not depend on the environment.
std::uint8_t NumberedKeyWindow::Access(KeyAccess access) const {
    return access == KeyAccess::Factory ? static_cast<std::uint8_t>(env_.factoryMode) : kAccessNormal;
}

// The control must be in this window's model, as the result of Find is dereferenced unchecked.
// Code shared by the three windows therefore uses Find and tests the pointer, or checks the kind
// first.
Setting& NumberedKeyWindow::S(std::string_view control) {
    return *model_.Find(control);
}

// An unknown control gives the first row instead of an error, so a misspelt name would exchange
// the wrong key. Names passed in must match the row tables exactly.
const NumberedParam& NumberedKeyWindow::Row(std::string_view control) const {
    for (const auto& r : rows_)
        if (r.control == control)
            return r;
    return rows_.front();
}

// Jask has Bluetooth for all its models and Tulkar for none. Pesk has it when the base model is in
// the supplied list or the listed model is in the built-in group. The answer governs the tab, the
// keys read and written, and the password check in SetRefusal, which must stay in step.
bool NumberedKeyWindow::bluetoothShown() const {
    return kind_ == NumberedWindowKind::Jask ||
           (kind_ == NumberedWindowKind::Pesk &&
            ((env_.lists && InGroup(env_.baseModel, env_.lists("Pesk_WithBT"))) ||
             InBuiltin("GroupPeskBT", RuleModel::Listed)));
}

bool NumberedKeyWindow::ethernetShown() const {
    return kind_ == NumberedWindowKind::Pesk && InBuiltin("GroupPeskEthernet", RuleModel::Listed);
}

bool NumberedKeyWindow::fineTuneShown() const {
    return kind_ == NumberedWindowKind::Pesk && InBuiltin("GroupPeskFineTune");
}

// Depends on a permission and not on the model, so the same printer can show or hide the code
// page. Reading and writing use the same test, and a hidden code page is never sent.
bool NumberedKeyWindow::codePageShown() const {
    return kind_ == NumberedWindowKind::Pesk && Permission("0142020002");
}

// Either the permission or the model group is enough here and for the paper type, while the cutter
// goes by the model group alone.
bool NumberedKeyWindow::reprintEnabled() const {
    return Permission("0125000001") || InBuiltin("GroupTulkarExtras");
}

bool NumberedKeyWindow::paperEnabled() const {
    return Permission("0121000001") || InBuiltin("GroupTulkarExtras");
}

bool NumberedKeyWindow::cutterEnabled() const {
    return InBuiltin("GroupTulkarExtras");
}

// The one source of text and value pairs for the Pairs form. BuildModel takes the choices from it,
// ReadKey turns a number into a text with it and WriteKey goes back, so a list changed here
// changes all three together. A control without pairs gets an empty list.
std::vector<ValuePair> NumberedKeyWindow::PairsOf(std::string_view control) const {
    if (control == "cmbReleasePaper")
        return antiPairs_;
    if (control == "cmbCodepage")
        return codePages_;
    if (control == "cmbDHCP")
        return OnOffPairs();
    if (control == "cmbCutter")
        return CutterSwitchList(TextOf("FormParaSet_Pavo_close"), TextOf("FormParaSet_Pavo_open"));
    if (control == "cmbReprint")
        return ReprintSwitchList(TextOf("FormParaSet_Tulkar_Reprint_On"),
                                 TextOf("FormParaSet_Tulkar_Reprint_Off"));
    // The kind is tested because the three windows share this control name, but just Tulkar's row
    // has the Pairs form.
    if (control == "cmbPaperType" && kind_ == NumberedWindowKind::Tulkar)
        return TulkarPaperList(TextOf("FormParaSet_Tulkar_Paper0"), TextOf("FormParaSet_Tulkar_Paper1"),
                               TextOf("FormParaSet_Tulkar_Paper2"));
    return {};
}

// The order of the steps matters: the pair lists come first because the row loop takes choices
// from them, then the choices that depend on the window, then the first values, which need the
// choices, and last the rules, which look at those values.
void NumberedKeyWindow::BuildModel() {
    static constexpr const char* kClasses[] = {"T_frmParaSet_Pesk", "T_frmParaSet_Tulkar",
                                               "T_frmParaSet_Jask"};
    // Indexed by the value of the window kind, so the names must stand in the order of that
    // enumeration.
    model_.window = kClasses[static_cast<int>(kind_)];
    model_.transport = SettingsTransport::Numbered;
    const auto group = [this](std::string_view control, std::string_view key, std::string_view page,
                              int column) {
        model_.groups.push_back(
            {std::string(control), std::string(key), TextOf(key), std::string(page), column, true});
    };
    if (kind_ == NumberedWindowKind::Pesk) {
        // ApplyRules reaches the Bluetooth page as index 0 and the Ethernet page as index 2; a
        // page inserted or moved here needs those indexes changed.
        model_.pages = {{"tabsUserParaBt", "FormParaSet_Lirn_tabsUserParaBt",
                         TextOf("FormParaSet_Lirn_tabsUserParaBt"), true},
                        {"tabsUserParaA", "FormParaSet_Lirn_tabsUserParaA",
                         TextOf("FormParaSet_Lirn_tabsUserParaA"), true},
                        {"tabsEthernetSetting", "FormParaSet_Lirn_tabsEthernetSetting",
                         TextOf("FormParaSet_Lirn_tabsEthernetSetting"), true}};
        group("gpbBluetooth", "_BTSet", "tabsUserParaBt", 0);
        group("gpbParams", "FormParaSet_Pavo_gpbPrint", "tabsUserParaA", 0);
        group("gpbEthernet", "FormParaSet_Pavo_gpbNetwork", "tabsEthernetSetting", 0);
    } else if (kind_ == NumberedWindowKind::Tulkar) {
        group("gpbParams", "FormParaSet_Pavo_gpbPrint", "", 0);
        group("gpbOptions", "_Other", "", 1);
    } else {
        group("gpbBluetooth", "_BTSet", "", 0);
        group("gpbParams", "FormParaSet_Pavo_gpbPrint", "", 0);
    }

    // Both are needed before the row loop. The support flag later decides whether the control is
    // enabled and whether its key is read and written; the pair list is built even when the flag
    // is false, so the control still has choices to show.
    antiSupported_ = AntiAdhesiveSupported(env_);
    antiPairs_ = AntiAdhesiveList(AntiAdhesiveLimit(env_), TextOf("Lang_All_00210026_11"));
    // The table depends on the listed model for one group, on the base model for three others, and
    // on the protocol. It is chosen once, at construction, and PairsOf returns it from then on.
    if (kind_ == NumberedWindowKind::Pesk) {
        NumberedCodePageModels m;
        m.listedInPc = InBuiltin("GroupCodePagePC", RuleModel::Listed);
        m.baseInCp = InBuiltin("GroupCodePageCP", RuleModel::Base);
        m.baseInProtocol = InBuiltin("GroupCodePageProtocol", RuleModel::Base);
        m.baseInWide = InBuiltin("GroupCodePageWide", RuleModel::Base);
        m.protocol = env_.protocol;
        codePages_ = NumberedCodePageList(ChooseNumberedCodePageTable(m));
    }

    for (const NumberedParam& r : rows_) {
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
        // Items that are language keys are translated here, so the shown choices depend on the
        // language. Values are matched by text inside the same model, which is why forms such as
        // Index send a position and not the text.
        for (auto item : r.items)
            s.choices.push_back(r.itemsAreKeys ? TextOf(item) : std::string(item));
        // Replaces whatever items the row had. Pair lists are looked up again when a key is
        // exchanged, so the texts must come out the same then as now.
        if (r.form == NumberedForm::Pairs)
            s.choices = PairTexts(PairsOf(r.control));
        model_.settings.push_back(std::move(s));
    }
    // The three windows share this range but use it differently: Pesk sends the number shown in
    // the item, Tulkar and Jask send the item's position.
    if (model_.Find("cmbDensity") != nullptr)
        S("cmbDensity").choices = NumberedItems(15);
    if (kind_ == NumberedWindowKind::Pesk) {
        // The speeds the window is designed with; the model groups or the printer may narrow them.
        S("cmbPrintSpeed").choices = RangeItems(4, 7);
        S("cmbFineTune").choices = PairTexts(HeatingFineTuneList());
        S("txtPrintToStop").note = "(-10~10)mm";
        S("txtPrintToStop").noteName = "lblPrintToStopRange";
    }
    if (kind_ == NumberedWindowKind::Tulkar) {
        S("txtPrintToStop").note = "(-99 - 99)";
        S("txtPrintToStop").noteName = "lblPrintToStopRange";
        // Two characters, three for the models that store the position signed.
        S("txtPrintToStop").maxLength = InBuiltin("GroupTulkarSigned") ? 3 : 2;
    }
    // Without a first value a list would have no valid position and WriteKey would refuse the
    // Index, Offset and Mapped forms. Text and address fields are left empty until they are read.
    for (auto& s : model_.settings) {
        if ((s.kind == SettingKind::List || s.kind == SettingKind::Radio) && !s.choices.empty())
            s.value = s.choices.front();
        if (s.kind == SettingKind::Number)
            s.value = "0";
        if (s.kind == SettingKind::Check)
            s.value = "0";
    }
    // The value "0" gives the hint a starting text; a read or a change of the anti-adhesive list
    // replaces it. Jask has no such row, hence the pointer test.
    if (Setting* hint = model_.Find("txtTip_ReleasePaper"))
        hint->value = AntiAdhesiveHint(Texts(), "0");
    ApplyRules();
}

// Starts by showing and enabling everything and then narrows it, so a rule that no longer applies
// leaves no trace and the method can be run again after any change. New rules belong after the
// reset.
void NumberedKeyWindow::ApplyRules() {
    for (auto& p : model_.pages)
        p.visible = true;
    for (auto& g : model_.groups)
        g.visible = true;
    for (auto& s : model_.settings) {
        s.visible = true;
        s.enabled = true;
    }
    const std::string readingOnly = TextOf("FormParaSet_Lirn_lblReleasePaperReadOnly");
    // Handles a control that may be absent from the window and explains a disabled one with a
    // note. The note's name drops the three-letter prefix of the control: "cmbCutter" gives
    // "lblCutterNote". Enabling the control clears the note.
    const auto fixed = [&](std::string_view control, bool enabled) {
        Setting* s = model_.Find(control);
        if (s == nullptr)
            return;
        s->enabled = enabled;
        s->note = enabled ? std::string() : readingOnly;
        s->noteName = "lbl" + std::string(control).substr(3) + "Note";
    };
    fixed("cmbReleasePaper", antiSupported_);
    if (kind_ == NumberedWindowKind::Pesk) {
        model_.pages[0].visible = bluetoothShown();
        model_.pages[2].visible = ethernetShown();
        S("cmbCodepage").visible = codePageShown();
        S("cmbFineTune").visible = fineTuneShown();
        S("cmbEthernet").visible = env_.factoryParameters != 0;
        // Address fields can be edited just while DHCP is "OFF". ReadPesk and WritePesk test the
        // same text, so the item texts of the DHCP list are part of the logic and must not be
        // translated.
        const bool dhcpOff = S("cmbDHCP").value == "OFF";
        for (auto control : {"txtIP", "txtSubnet", "txtGateway"})
            S(control).enabled = dhcpOff;
    }
    if (kind_ == NumberedWindowKind::Tulkar) {
        fixed("cmbCutter", cutterEnabled());
        fixed("cmbReprint", reprintEnabled());
        fixed("cmbPaperType", paperEnabled());
    }
}

// The hint follows the numeric value behind the chosen text, not the text itself. The rules run
// after any change because DHCP, for one, enables or disables the address fields.
void NumberedKeyWindow::Changed(const Setting& setting) {
    if (setting.control == "cmbReleasePaper")
        S("txtTip_ReleasePaper").value = AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, setting.value));
    ApplyRules();
}

// --- one key -------------------------------------------------------------------------------------------

bool NumberedKeyWindow::ReadKey(std::string_view control) {
    // Every read of these windows holds the port for all its keys: a key does not close it.
    const NumberedParam& r = Row(control);
    Setting& s = S(control);
    ProtocolContext& ctx = env_.ctx;
    const std::uint8_t access = Access(r.readAccess);
    // A position outside the list leaves the value as it was, so a number the window has no item
    // for does not disturb the choice and does not make the read fail.
    const auto itemAt = [&s](long index) {
        if (index >= 0 && static_cast<std::size_t>(index) < s.choices.size())
            s.value = s.choices[static_cast<std::size_t>(index)];
    };
    // The first switch serves the forms that need text, several bytes or a word, and they return
    // from it. The others fall through to the single-byte read below it, including a Pairs row
    // whose read length is not 2.
    switch (r.form) {
    case NumberedForm::Text: {
        const std::string text = GetKeyText(ctx, access, r.key, static_cast<std::uint8_t>(r.readLength));
        // The text alone cannot tell an empty name from a failed exchange, so the link's last
        // result decides. The old value is kept on failure.
        if (ctx.link.LastResult() != SdkOk)
            return false;
        s.value = text;
        return true;
    }
    case NumberedForm::Address: {
        std::array<std::uint8_t, 4> bytes{};
        if (GetKeyBytes(ctx, access, r.key, bytes, false) != 4)
            return false;
        s.value = std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) +
                  "." + std::to_string(bytes[3]);
        return true;
    }
    case NumberedForm::StopMm:
    case NumberedForm::StopSigned: {
        std::uint16_t word = 0;
        if (GetKeyWord(ctx, access, r.key, word, false) <= 0)
            return false;
        // Read as signed 16 bits: the word 65456 becomes -80, which at 8 units per millimetre
        // shows as -10.
        long value = static_cast<std::int16_t>(word);
        if (r.form == NumberedForm::StopMm) {
            // A remainder is lost: 12 shows as 1 and -12 as -1. Setting the shown value then sends
            // 8 or -8.
            value /= 8; // toward zero
        } else if (!InBuiltin("GroupTulkarSigned")) {
            // These printers send a negative position one below its two's complement.
            value = word <= 99 ? static_cast<long>(word) : static_cast<long>(word) - 65535;
        }
        s.value = std::to_string(value);
        return true;
    }
    case NumberedForm::Pairs:
        if (r.readLength == 2) {
            std::uint16_t word = 0;
            if (GetKeyWord(ctx, access, r.key, word, false) <= 0)
                return false;
            // A number without a pair gives an empty text, and the shown choice then stays. The
            // read still counts as successful, since the printer did answer.
            const std::string text = PairTextOf(PairsOf(control), std::to_string(word));
            if (!text.empty())
                s.value = text;
            return true;
        }
        break;
    default:
        break;
    }
    std::uint8_t byte = 0;
    if (GetKeyByte(ctx, access, r.key, byte, false) != 1)
        return false;
    switch (r.form) {
    case NumberedForm::Index:
        itemAt(byte);
        break;
    case NumberedForm::ItemText: {
        // Matches the number as text, so it works for lists that do not start at 0 or whose range
        // was narrowed. The choices must therefore be final before the key is read.
        const auto it = std::find(s.choices.begin(), s.choices.end(), std::to_string(byte));
        if (it != s.choices.end())
            s.value = *it;
        break;
    }
    case NumberedForm::Offset:
        // With Tulkar's offset of 5, byte 7 gives position 2, the item "7". A byte below the
        // offset gives a negative position, which leaves the choice alone.
        itemAt(static_cast<long>(byte) - r.offset);
        break;
    case NumberedForm::Mapped:
        // Searches by stored byte: for the Pesk paper type, byte 2 is found at position 1 and
        // selects the second item.
        for (std::size_t i = 0; i < r.stored.size(); ++i)
            if (r.stored[i] == byte)
                itemAt(static_cast<long>(i));
        break;
    case NumberedForm::Pairs: {
        const std::string text = PairTextOf(PairsOf(control), std::to_string(byte));
        if (!text.empty())
            s.value = text;
        break;
    }
    case NumberedForm::CheckInverted:
        // The key has the opposite sense to the box: 0 means ticked, and any other byte means not
        // ticked.
        s.value = byte == 0 ? "1" : "0";
        break;
    default:
        break;
    }
    return true;
}

// The inverse of ReadKey for the same row and form, so a change of one needs the matching change
// in the other. An access override replaces the row's write access for this call. A value that
// cannot be turned into a number or position returns false before anything is sent.
bool NumberedKeyWindow::WriteKey(std::string_view control, std::optional<KeyAccess> accessOverride) {
    const NumberedParam& r = Row(control);
    const Setting& s = *model_.Find(control);
    ProtocolContext& ctx = env_.ctx;
    const std::uint8_t access = Access(accessOverride.value_or(r.writeAccess));
    const int index = s.Index();
    switch (r.form) {
    case NumberedForm::Index:
        return index >= 0 && SetKeyByte(ctx, access, r.key, static_cast<std::uint8_t>(index));
    case NumberedForm::Offset:
        // Restores what reading subtracted: "3" in Jask's list is position 1, and with its offset
        // of 2 the byte is 3.
        return index >= 0 && SetKeyByte(ctx, access, r.key, static_cast<std::uint8_t>(index + r.offset));
    case NumberedForm::ItemText: {
        // Sends the number in the text, not its position, so narrowing the speed list does not
        // shift the values sent.
        const auto value = ParseWhole(s.value);
        return value && SetKeyByte(ctx, access, r.key, static_cast<std::uint8_t>(*value));
    }
    case NumberedForm::Mapped:
        return index >= 0 && static_cast<std::size_t>(index) < r.stored.size() &&
               SetKeyByte(ctx, access, r.key,
                          static_cast<std::uint8_t>(r.stored[static_cast<std::size_t>(index)]));
    case NumberedForm::Pairs: {
        // The text is turned back into its value through the same list that supplied the choices.
        // A text without a numeric value there is not sent.
        const auto value = ParseWhole(PairValueOf(PairsOf(control), s.value));
        if (!value)
            return false;
        if (r.writeLength == 2)
            return SetKeyWord(ctx, access, r.key, static_cast<std::uint16_t>(*value));
        return SetKeyByte(ctx, access, r.key, static_cast<std::uint8_t>(*value));
    }
    case NumberedForm::CheckInverted:
        return SetKeyByte(ctx, access, r.key, s.value == "1" ? 0 : 1);
    case NumberedForm::StopMm: {
        const long mm = ParseWhole(s.value).value_or(0);
        // Millimetres times 8, stored signed: -3 gives -24, which travels as the word 65512. Text
        // that is not a whole number counts as 0.
        return SetKeyWord(ctx, access, r.key, static_cast<std::uint16_t>(static_cast<std::int16_t>(mm * 8)));
    }
    case NumberedForm::StopSigned: {
        long value = ParseWhole(s.value).value_or(0);
        // Matches the reading rule for models outside the group: -5 becomes -6 and travels as
        // 65530, which reads back as -5. Zero and positive positions are sent unchanged.
        if (!InBuiltin("GroupTulkarSigned") && value < 0)
            value -= 1;
        return SetKeyWord(ctx, access, r.key, static_cast<std::uint16_t>(static_cast<std::int16_t>(value)));
    }
    case NumberedForm::Text:
        return SetKeyText(ctx, access, r.key, Trimmed(s.value), static_cast<std::size_t>(r.writeLength),
                          false);
    case NumberedForm::Address: {
        // The bytes are gathered first and sent in one exchange, so an empty or unreadable part
        // means no part of the address reaches the printer.
        const auto parts = AddressParts(s.value);
        std::vector<std::uint8_t> bytes;
        for (const auto& part : parts) {
            const auto value = ParseWhole(Trimmed(part));
            if (!value)
                return false; // an address is sent only when all four parts are there
            bytes.push_back(static_cast<std::uint8_t>(*value));
        }
        return SetKeyBytes(ctx, access, r.key, bytes);
    }
    }
    return false;
}

// --- reading -------------------------------------------------------------------------------------------

ReadResult NumberedKeyWindow::Read(const ProgressSink& progress) {
    (void)progress;
    // The link has to know the protocol before the first key is exchanged, so this comes before
    // the choice of window. Write does the same for itself, since it need not follow a read.
    env_.ctx.link.SetCurrentProtocol(env_.protocol);
    switch (kind_) {
    case NumberedWindowKind::Tulkar:
        return ReadTulkar();
    case NumberedWindowKind::Jask:
        return ReadJask();
    case NumberedWindowKind::Pesk:
        break;
    }
    return ReadPesk();
}

// Works out the speed range from model groups first and asks the printer if they give no maximum.
// It has to run before the speed key is read, because ReadKey can select a speed only from the
// choices present at that time.
void NumberedKeyWindow::ReadPeskSpeeds() {
    int minimum = 4;
    std::optional<int> maximum;
    if (InBuiltin("GroupPeskSpeedMin3"))
        minimum = 3;
    // Later tests win: a model in both minimum groups gets 2, and one in both maximum groups gets
    // 5.
    if (InBuiltin("GroupPeskSpeedMin2"))
        minimum = 2;
    if (InBuiltin("GroupPeskSpeedMax6"))
        maximum = 6;
    if (InBuiltin("GroupPeskSpeedMax5"))
        maximum = 5;
    if (!maximum && Permission("0123000053")) {
        // This port guard is limited to the query, and ReadPesk makes its own afterwards. A
        // failure to open is reported here but does not end the read; the speed list is then left
        // as it was.
        PortGuard port(env_.ctx.link);
        if (!port.opened()) {
            ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        } else {
            const auto top = ParseWhole(QueryGetval(env_.ctx, KeyText(TextKey::MaxSpeed)));
            const auto bottom = ParseWhole(QueryGetval(env_.ctx, KeyText(TextKey::MinSpeed)));
            // Both replies must be numbers and in order, or neither is used. The upper bound is
            // 255 because a speed travels as one byte.
            if (top && bottom && *top >= *bottom && *bottom >= 0 && *top <= 255) {
                maximum = static_cast<int>(*top);
                minimum = static_cast<int>(*bottom);
            }
        }
    }
    // Without a maximum the list stays as it is, even if a group changed the minimum. With one,
    // for example minimum 2 and maximum 5, the list is rebuilt from those bounds.
    if (maximum) {
        Setting& speed = S("cmbPrintSpeed");
        speed.choices = RangeItems(minimum, *maximum);
        // A speed outside the new range has no position in the list any more, so the first speed
        // takes its place until the key is read.
        if (speed.Index() < 0)
            speed.value = speed.choices.empty() ? std::string() : speed.choices.front();
    }
}

// After the first failed key the remaining ones are skipped and the whole read fails, which also
// disables Set, so values that were not read cannot be written back. The anti-adhesive key is the
// exception: its failure gives a message and the read goes on.
ReadResult NumberedKeyWindow::ReadPesk() {
    ReadPeskSpeeds();
    PortGuard port(env_.ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        setEnabled_ = false;
        return {false, AfterRead::DisableSet};
    }
    std::vector<std::string_view> keys;
    // The assignment replaces the list, so the Bluetooth keys must be put in before the common
    // ones are added. They then go out first.
    if (bluetoothShown())
        keys = {"txtBTName", "txtBTPWD", "chkSimplePairing"};
    keys.insert(keys.end(), {"cmbPaperType", "cmbDensity", "cmbPrintSpeed"});
    if (fineTuneShown())
        keys.push_back("cmbFineTune");
    bool ok = true;
    for (auto control : keys)
        if (ok && !ReadKey(control))
            ok = false;
    // DHCP is read before the addresses because its value decides whether they are read at all;
    // with DHCP on, the address fields keep their old content. The Ethernet switch is exchanged
    // just when factory parameters are on, which is also when it is visible.
    if (ok && ethernetShown()) {
        if (env_.factoryParameters != 0)
            ok = ReadKey("cmbEthernet");
        ok = ok && ReadKey("cmbDHCP");
        ApplyRules();
        if (ok && S("cmbDHCP").value == "OFF")
            for (auto control : {"txtIP", "txtSubnet", "txtGateway"})
                ok = ok && ReadKey(control);
    }
    ok = ok && ReadKey("txtPrintToStop");
    if (ok && antiSupported_) {
        if (!ReadKey("cmbReleasePaper"))
            env_.ctx.prompter.information(
                TextOf("_MSG_Title_Message"),
                FillPlaceholder(TextOf("Lang_All_00010011_11"), TextOf("Lang_All_00210024_11")));
        // Run whether or not the key could be read, so the hint always fits the choice now shown.
        S("txtTip_ReleasePaper").value =
            AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, S("cmbReleasePaper").value));
    }
    if (ok && codePageShown())
        ok = ReadKey("cmbCodepage");
    // Closed here and not at the end of the method, so the port is not held while the error below
    // is on the screen.
    port.close();
    ApplyRules();
    if (!ok) {
        ShowError("_Err_ReadData");
        setEnabled_ = false;
        return {false, AfterRead::DisableSet};
    }
    setEnabled_ = true;
    return {true, AfterRead::Edit};
}

// The basic keys stop at the first failure, but the optional ones are still tried after it, and
// the result depends on the basic keys alone. A failed read leaves the window open, unlike Jask,
// and does not touch the Set state, unlike Pesk.
ReadResult NumberedKeyWindow::ReadTulkar() {
    // The port is closed only when this read opened it: a port someone else holds stays theirs.
    PortGuard port(env_.ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        return {false, AfterRead::StayOpen};
    }
    bool ok = true;
    for (auto control :
         {"cmbDensity", "cmbPrintSpeed", "cmbBaudrate", "cmbBuzzer", "cmbBacklight", "txtPrintToStop"})
        if (ok && !ReadKey(control))
            ok = false;
    // The optional lists report their own failures and let the others be read.
    const auto optional = [this](const char* control, bool enabled) {
        if (!enabled)
            return;
        if (!ReadKey(control))
            env_.ctx.prompter.information(TextOf("_MSG_Title_Message"),
                                          FillPlaceholder(TextOf("Lang_All_00010011_11"), S(control).label));
    };
    optional("cmbReprint", reprintEnabled());
    optional("cmbCutter", cutterEnabled());
    optional("cmbPaperType", paperEnabled());
    optional("cmbReleasePaper", antiSupported_);
    // Computed even when the list is not supported, in which case it follows the choice that
    // BuildModel made.
    S("txtTip_ReleasePaper").value =
        AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, S("cmbReleasePaper").value));
    port.close();
    ApplyRules();
    if (!ok) {
        ShowError("_Err_ReadData");
        return {false, AfterRead::StayOpen};
    }
    return {true, AfterRead::Edit};
}

// All seven keys are required: the first failure ends the read and asks for the window to be
// closed. Values read before that point are already in the model.
ReadResult NumberedKeyWindow::ReadJask() {
    PrinterLink& link = env_.ctx.link;
    PortGuard port(link);
    if (!port.opened()) {
        // A missing printer object gets its own message; the other causes share the text for a
        // port that would not open. The result code is added in both cases.
        const char* key = port.result() == SdkNoPrinterObject ? "_Err_CreatePrinter" : "_Err_OpenPort";
        ShowErrorText(ErrorTextWithCode(Texts(), key, port.result()));
        return {false, AfterRead::Close};
    }
    for (auto control : {"txtBTName", "txtBTPWD", "rdgAutoPosition", "cmbPaperType", "cmbDensity",
                         "cmbPrintSpeed", "cmbProtocol"}) {
        if (!ReadKey(control)) {
            ShowError("_Err_ReadData");
            return {false, AfterRead::Close};
        }
    }
    return {true, AfterRead::Edit};
}

// --- writing -------------------------------------------------------------------------------------------

std::optional<std::string> NumberedKeyWindow::SetRefusal() const {
    if (!bluetoothShown())
        return std::nullopt;
    if (Trimmed(model_.Find("txtBTPWD")->value).size() != 4)
        return std::string("_Err_BTPWD_Len");
    return std::nullopt;
}

// The refusal comes before the link is touched, so a bad password means that none of the settings
// are sent, not just the Bluetooth ones.
WriteResult NumberedKeyWindow::Write() {
    if (const auto refusal = SetRefusal()) {
        ShowError(*refusal);
        return {WriteStatus::Refused, false};
    }
    env_.ctx.link.SetCurrentProtocol(env_.protocol);
    switch (kind_) {
    case NumberedWindowKind::Tulkar:
        return WriteTulkar();
    case NumberedWindowKind::Jask:
        return WriteJask();
    case NumberedWindowKind::Pesk:
        break;
    }
    return WritePesk();
}

// Writes the groups that ReadPesk reads, under the same tests, so a key the window did not show is
// not changed. The save frame goes out after the keys and before the reset frame; moving a key
// below them would leave it out of the save.
WriteResult NumberedKeyWindow::WritePesk() {
    PortGuard port(env_.ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        return {WriteStatus::Failed, true};
    }
    if (bluetoothShown())
        for (auto control : {"txtBTName", "txtBTPWD", "chkSimplePairing"})
            WriteKey(control);
    for (auto control : {"cmbPaperType", "cmbDensity", "cmbPrintSpeed", "txtPrintToStop"})
        WriteKey(control);
    if (fineTuneShown())
        WriteKey("cmbFineTune");
    if (ethernetShown()) {
        if (env_.factoryParameters != 0)
            WriteKey("cmbEthernet");
        WriteKey("cmbDHCP");
        // The addresses follow the DHCP choice now in the window, not the one read earlier:
        // switching to "OFF" sends all three fields, and switching to "ON" leaves the printer's
        // addresses alone.
        if (S("cmbDHCP").value == "OFF")
            for (auto control : {"txtIP", "txtSubnet", "txtGateway"})
                WriteKey(control);
    }
    if (antiSupported_ && WriteKey("cmbReleasePaper"))
        ShowErrorText(FillPlaceholder(TextOf("Lang_All_00010013_11"), TextOf("Lang_All_00210024_11")));
    if (codePageShown())
        WriteKey("cmbCodepage");
    SendDoFrame(env_.ctx, kKeySaveParamZone, false);
    // The link drops what the printer sent in between before the next frame goes out.
    SendDoFrame(env_.ctx, KeyText(TextKey::ResetPrinter), false);
    ShowInformation("_ParaSet_OK");
    return {WriteStatus::Written, true};
}

// The optional keys go out after the basic ones, each under the test that enables its control. No
// save frame is sent for this window: the keys are followed directly by the reset frame, and the
// closing message differs from that of the other two.
WriteResult NumberedKeyWindow::WriteTulkar() {
    PortGuard port(env_.ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        return {WriteStatus::Failed, true};
    }
    for (auto control :
         {"cmbDensity", "cmbPrintSpeed", "cmbBaudrate", "cmbBuzzer", "cmbBacklight", "txtPrintToStop"})
        WriteKey(control);
    // The optional keys in order; a failure stops the ones after it.
    const std::pair<const char*, bool> optional[] = {{"cmbReprint", reprintEnabled()},
                                                     {"cmbPaperType", paperEnabled()},
                                                     {"cmbCutter", cutterEnabled()},
                                                     {"cmbReleasePaper", antiSupported_}};
    for (const auto& [control, enabled] : optional) {
        if (!enabled)
            continue;
        if (WriteKey(control, KeyAccess::Factory)) {
            ShowErrorText(FillPlaceholder(TextOf("Lang_All_00010013_11"), S(control).label));
            break;
        }
    }
    SendDoFrame(env_.ctx, KeyText(TextKey::ResetPrinter), false);
    ShowInformation("msgSRP");
    return {WriteStatus::Written, true};
}

// Sends the same seven keys that ReadJask reads, in another order, with the command set last.
// Neither a save nor a reset frame follows.
WriteResult NumberedKeyWindow::WriteJask() {
    PortGuard port(env_.ctx.link);
    if (!port.opened()) {
        ShowErrorText(ErrorTextWithCode(Texts(), "_Err_OpenPort", port.result()));
        return {WriteStatus::Failed, true};
    }
    for (auto control : {"txtBTName", "txtBTPWD", "cmbPaperType", "cmbDensity", "cmbPrintSpeed",
                         "rdgAutoPosition", "cmbProtocol"})
        WriteKey(control);
    ShowInformation("_ParaSet_OK");
    return {WriteStatus::Written, true};
}

} // namespace vorn
