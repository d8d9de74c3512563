// The rows of the block windows: which parameters each shows, where each sits in the block and the
// per-model rules. Three block layouts are in use: A (most windows), B (Quil and Tulk) and C (Ossa and
// Sabe); the builders below name a parameter by its layout and offset.

#include "paramset/block_windows.h"
#include "protocol/secret_keys.h"

#include <array>

namespace vorn {
namespace {

// --- groups ------------------------------------------------------------------------------------------

constexpr std::string_view kBt = "gpbBluetooth";
// A group name is used twice: a field names the group it stands in, and a rule may name a group to
// act on all of it. Both go through these constants so that they cannot drift apart.
constexpr std::string_view kPrint = "gpbPrint";
constexpr std::string_view kLanguage = "gpbLanguage";
constexpr std::string_view kNetwork = "gpbNetwork";
constexpr std::string_view kSerial = "gpbSerial";
constexpr std::string_view kOther = "gpbOther";

// Bluetooth, Print and Language default to column 0, and Network, Serial and Other to column 1. A
// window that needs another arrangement passes the column, as Quil does with Other(0) and Tulk
// with Serial(0).
BlockGroup Bluetooth(int column = 0) {
    return {kBt, "_BTSet", column};
}
BlockGroup Print(int column = 0) {
    return {kPrint, "FormParaSet_Pavo_gpbPrint", column};
}
BlockGroup Language(int column = 0) {
    return {kLanguage, "_LanguageSet", column};
}
BlockGroup Network(int column = 1) {
    return {kNetwork, "FormParaSet_Pavo_gpbNetwork", column};
}
BlockGroup Serial(int column = 1) {
    return {kSerial, "FormParaSet_Pavo_gpbSerial", column};
}
BlockGroup Other(int column = 1) {
    return {kOther, "_Other", column};
}

// --- field builders ----------------------------------------------------------------------------------

BlockField List(std::string_view control, std::string_view name, std::string_view label,
                std::string_view group, int offset, BlockList list,
                BlockEncoding encoding = BlockEncoding::Index) {
    BlockField f;
    f.control = control;
    f.name = name;
    f.labelKey = label;
    f.group = group;
    f.kind = SettingKind::List;
    f.encoding = encoding;
    f.offset = offset;
    // Heat is the one list value that takes two bytes. Heat(130) covers 130 and 131, so Speed(132)
    // follows it directly; with a width of 1 the second byte would be left out of the field.
    f.width = encoding == BlockEncoding::Heat16 ? 2 : 1;
    f.list = list;
    return f;
}

// A radio group is a list field with another kind: the encoding stays Index and the width stays 1,
// so a parameter can change between the two without touching its place in the block.
BlockField Radio(std::string_view control, std::string_view name, std::string_view label,
                 std::string_view group, int offset, BlockList list) {
    BlockField f = List(control, name, label, group, offset, list);
    f.kind = SettingKind::Radio;
    return f;
}

// The width is not set here and keeps the default of BlockField; a number that takes more bytes
// must set it afterwards, as Length does. maxLength has to leave room for the digits of max, for
// example 3 for 255.
BlockField Number(std::string_view control, std::string_view name, std::string_view label,
                  std::string_view group, int offset, int min, int max, int maxLength) {
    BlockField f;
    f.control = control;
    f.name = name;
    f.labelKey = label;
    f.group = group;
    f.kind = SettingKind::Number;
    f.encoding = BlockEncoding::Number;
    f.offset = offset;
    f.min = min;
    f.max = max;
    f.maxLength = maxLength;
    return f;
}

// Starts from Number and replaces the encoding and the width, since a length takes two bytes.
// Three digits are enough for 500, the largest limit used in this table. The field goes into the
// Print group, so the caller gives no group.
BlockField Length(std::string_view control, std::string_view name, std::string_view label, int offset,
                  int min, int max) {
    BlockField f = Number(control, name, label, kPrint, offset, min, max, 3);
    f.encoding = BlockEncoding::LengthMm16;
    f.width = 2;
    return f;
}

// width is the place in the block and maxLength is how much may be typed, so the two can differ:
// the name of Dulo has a place of 16 bytes but takes 12 characters. Text fields go into the
// Bluetooth group.
BlockField Text(std::string_view control, std::string_view name, std::string_view label, int offset,
                int width, int maxLength, bool password) {
    BlockField f;
    f.control = control;
    f.name = name;
    f.labelKey = label;
    f.group = kBt;
    f.kind = password ? SettingKind::Password : SettingKind::Text;
    f.encoding = BlockEncoding::Text;
    f.offset = offset;
    f.width = width;
    f.maxLength = maxLength;
    return f;
}

// Goes into the Bluetooth group without being told, so a check box for another group would need
// the group set afterwards.
BlockField Check(std::string_view control, std::string_view name, std::string_view label, int offset) {
    BlockField f;
    f.control = control;
    f.name = name;
    f.labelKey = label;
    f.group = kBt;
    f.kind = SettingKind::Check;
    f.encoding = BlockEncoding::Check;
    f.offset = offset;
    return f;
}

// An address takes four bytes, one for each part, and goes into the Network group.
BlockField Address(std::string_view control, std::string_view name, std::string_view label, int offset) {
    BlockField f;
    f.control = control;
    f.name = name;
    f.labelKey = label;
    f.group = kNetwork;
    f.kind = SettingKind::Address;
    f.encoding = BlockEncoding::Address;
    f.offset = offset;
    f.width = 4;
    return f;
}

// --- the parameters, by layout -----------------------------------------------------------------------

BlockField Density(int offset, BlockList list = BlockList::Density16) {
    // The windows differ in the list they offer, not in the control or the parameter name, so
    // density means the same parameter in each of them. The 16-step list applies unless a window
    // passes another.
    return List("cmbDensity", "density", "FormParaSet_Pavo_lblDensity", kPrint, offset, list);
}
// Both speed lists go through SpeedNumber instead of Index, so the stored value is not taken as
// the row of whichever list is offered.
BlockField Speed(int offset, BlockList list = BlockList::Speed) {
    return List("cmbSpeed", "speed", "FormParaSet_Pavo_lblSpeed", kPrint, offset, list,
                BlockEncoding::SpeedNumber);
}
BlockField Heat(int offset) {
    return List("cmbHeatAdj", "heat_adjust", "FormParaSet_Pavo_lblHeatAdj", kPrint, offset, BlockList::Heat,
                BlockEncoding::Heat16);
}
BlockField CodePage(int offset) {
    return List("cmbCodepage", "code_page", "FormParaSet_Pavo_lblCodepage", kLanguage, offset,
                BlockList::CodePage, BlockEncoding::CodePage);
}
BlockField CharacterSet(int offset) {
    return List("cmbInternationalCharacter", "character_set", "FormParaSet_Pavo_lblInternationalCharacter",
                kLanguage, offset, BlockList::CharacterSet, BlockEncoding::CharacterSet);
}
// Fits only windows that keep the paper type as a plain index. Ossa and the Pavo windows build
// their own field because they use another encoding, and Quil because its control has another
// name.
BlockField Paper(int offset, BlockList list = BlockList::PaperThree) {
    return List("cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType", kPrint, offset, list);
}
BlockField Baud(int offset) {
    return List("cmbBaudrate", "baud_rate", "FormParaSet_Pavo_lblBaudrate", kSerial, offset, BlockList::Baud);
}
BlockField Parity(int offset) {
    return List("cmbParity", "parity", "FormParaSet_Pavo_lblParity", kSerial, offset, BlockList::Parity);
}
BlockField StopBits(int offset) {
    return List("cmbStopBits", "stop_bits", "FormParaSet_Pavo_lblStopBits", kSerial, offset,
                BlockList::StopBits);
}
BlockField PrintType(int offset) {
    return Radio("rdgPrintType", "print_type", "FormParaSet_Pavo_gpbPrintType", kPrint, offset,
                 BlockList::PrintType);
}
// Stands at 83 in the windows of layout A and at 82 in Sabe and Ossa, which use layout C. The Quil
// and Tulk windows do not have it.
BlockField Positioning(int offset) {
    return Radio("rdgAutoPosition", "power_on_positioning", "FormParaSet_Pavo_gpbAutoPosition", kOther,
                 offset, BlockList::DisableEnable);
}
BlockField ReprintWhenError(int offset) {
    return Radio("rdgReprintWhenError", "reprint_after_error", "FormParaSet_Pavo_gpbReprintWhenError", kOther,
                 offset, BlockList::DisableEnable);
}
BlockField SmallLabels(int offset) {
    return Radio("rdgSmallLabel", "small_labels", "FormParaSet_Pavo_gpbSmallLabel", kOther, offset,
                 BlockList::Support);
}
BlockField ReprintNotice(int offset) {
    return Radio("rdgReprintNotice", "reprint_notice", "FormParaSet_Pavo_gpbReprintNotice", kOther, offset,
                 BlockList::DisableEnable);
}
// Takes the full range of one byte, 0 to 255. The offset depends on the window: 114 in most, 104
// in the Pavo windows and 82 in Quil and Tulk.
BlockField AntiAdhesive(int offset) {
    return Number("txtReleasePaper", "anti_adhesive", "FormParaSet_Pavo_lblReleasePaper", kOther, offset, 0,
                  255, 3);
}
// The offset is fixed because each window with this field keeps it at 68. It fills 68 and 69, and
// the longest label follows at 70.
BlockField LongestBlackMark(int min, int max) {
    return Length("txtMaxBlackMark", "longest_black_mark", "FormParaSet_Pavo_lblMaxBlackMark", 68, min, max);
}
BlockField LongestLabel(int offset, int min, int max) {
    return Length("txtMaxLabel", "longest_label", "FormParaSet_Pavo_lblMaxLabel", offset, min, max);
}
// Unlike the longest label, which stays at 70, this one moves: Ossa keeps it at 64, the other
// windows at 134.
BlockField ShortestLabel(int offset, int min, int max) {
    return Length("txtMinLabel", "shortest_label", "FormParaSet_Pavo_lblMinLabel", offset, min, max);
}
// The list decides which row allows typed addresses, so it must agree with the row given to
// AddressesEnabledAt in the same window: AddressStatic goes with 0 and AddressOnOff with 1.
// Changing one without the other would enable the addresses at the wrong choice.
BlockField AddressMode(BlockList list) {
    return List("cmbDHCP", "address_mode", "FormParaSet_Rusk_lblDHCP", kNetwork, 84, list);
}
// The three places touch: 88 to 91, 92 to 95 and 96 to 99. AddressesEnabledAt names the same three
// controls, so a renamed control has to change in both.
std::vector<BlockField> Addresses() {
    return {Address("txtIP", "ip", "FormParaSet_Rusk_lblIP", 88),
            Address("txtSubnet", "subnet_mask", "FormParaSet_Rusk_lblSubnet", 92),
            Address("txtGateway", "gateway", "FormParaSet_Rusk_lblGateway", 96)};
}
// The last argument makes this a plain text field, so the name stays readable while it is typed.
BlockField BtName(int offset, int width, int maxLength) {
    BlockField f = Text("txtBTName", "bt_name", "_BTName", offset, width, maxLength, false);
    return f;
}
// The password places are the secret list's, so every log and trace masks exactly these bytes.
BlockField BtPassword(std::size_t offset) {
    // The one width serves as the place and as the typing limit, so a password may fill its place
    // completely, unlike a name, which stops short of it.
    constexpr int width = static_cast<int>(kBlockBtPasswordWidth);
    return Text("txtBTPWD", "bt_password", "_BTPWD", static_cast<int>(offset), width, width, true);
}
BlockField SimplePairing(int offset) {
    return Check("chkSimplePairing", "simple_pairing", "FormParaSet_Dree_chkSimplePairing", offset);
}
// This field and the two start positions have fixed offsets, 8, 12 and 14, because only the Quil
// and Tulk windows use them and those share layout B. Two digits are enough for the limit of 89.
BlockField PrintStop() {
    return Number("txtPrintToStop", "print_stop", "FormParaSet_Quil_lblPrintToStop", kOther, 8, 0, 89, 2);
}
BlockField Horizontal() {
    return Number("txtHorizontal", "horizontal_start", "FormParaSet_Quil_lblHorizontal", kOther, 12, 0, 89,
                  2);
}
BlockField Vertical() {
    return Number("txtVertical", "vertical_start", "FormParaSet_Quil_lblVertical", kOther, 14, 0, 89, 2);
}

// --- rules -------------------------------------------------------------------------------------------

ModelTest InList(std::string_view key, RuleModel model = RuleModel::Base) {
    // Catalogue lists are asked with the base model by default, while the builtin groups below are
    // asked with the current one. A window can therefore test the same printer in two ways, as
    // Hamp does for its language group.
    return {ModelTest::Kind::CatalogueList, model, key};
}
ModelTest InListTrailing(std::string_view key) {
    return {ModelTest::Kind::CatalogueTrailing, RuleModel::Base, key};
}
ModelTest InBuiltin(std::string_view group, RuleModel model = RuleModel::Current) {
    return {ModelTest::Kind::Builtin, model, group};
}
ModelTest Permission(std::string_view number) {
    return {ModelTest::Kind::Permission, RuleModel::Current, number};
}

// Acts on the whole group, so the code page and the character set disappear together. The Tulk
// windows use the same list but only disable the code page control.
ModelRule LanguageHiddenForOnlyChinese() {
    return {kLanguage, RuleEffect::HideIf, {InListTrailing("OnlyChinese")}};
}

// Ties the three address fields to a row of cmbDHCP, counted from 0. With item 0 they can be
// edited while the first row is chosen, with item 1 while the second is.
SelectionRule AddressesEnabledAt(int item) {
    return {"cmbDHCP", {"txtIP", "txtSubnet", "txtGateway"}, {item}};
}

// Puts the parts one after another in the order given. It is needed because Addresses() returns a
// whole vector, which cannot stand among single fields in one braced list. For Ossan the parts of
// 15, 3 and 3 fields give 21.
std::vector<BlockField> Join(std::initializer_list<std::vector<BlockField>> parts) {
    std::vector<BlockField> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// --- the windows -------------------------------------------------------------------------------------

std::vector<BlockWindowDef> BuildDefs() {
    // Each block below starts from a fresh definition, so a flag or rule set for one window cannot
    // carry over into the next.
    std::vector<BlockWindowDef> defs;

    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Dulo";
        // Each group that a field below names is listed here, and the same holds for the other
        // windows. A field moved to another group needs that group in the list too.
        d.groups = {Bluetooth(), Print(), Language(), Other()};
        // Sabe and Ossa also keep a command set at 61, but through the plain index of the
        // Protocols list. Here the value goes through CommandSetCode, so the two fields cannot be
        // exchanged although the offset is the same.
        BlockField commandSet = List("cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol", kOther, 61,
                                     BlockList::CommandSets, BlockEncoding::CommandSetCode);
        // Two notes are given because the permission rule below can leave this control disabled,
        // and the second note is for that state.
        commandSet.noteKey = "Lang_Pos_00010004_11";
        commandSet.noteKeyDisabled = "Lang_Pos_00010003_11";
        BlockField lid = Radio("rdgLidAction", "lid_action", "FormParaSet_Dulo_gpbLidAction", kOther, 133,
                               BlockList::DisableEnable);
        d.fields = {BtName(9, 16, 12),
                    BtPassword(kBlockBtPasswordDulo),
                    SimplePairing(31),
                    Density(34),
                    Speed(132),
                    Heat(130),
                    Paper(58),
                    CodePage(55),
                    commandSet,
                    Positioning(83),
                    ReprintWhenError(100),
                    ReprintNotice(113),
                    AntiAdhesive(114),
                    lid};
        // Models outside QuilWithBT lose the whole Bluetooth group. Dree uses the same list but
        // keeps the group visible and disables its three fields.
        d.rules = {{kBt, RuleEffect::ShowOnlyIf, {InList("QuilWithBT")}},
                   {"rdgLidAction", RuleEffect::ShowOnlyIf, {InBuiltin("GroupLidAction")}},
                   {"cmbProtocol", RuleEffect::EnableOnlyIf, {Permission("0142030002")}}};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Holt";
        d.groups = {Print(), Other()};
        // There is no Language group, so neither code page nor character set appears. The offsets
        // are those of layout A: heat at 130 and 131, speed at 132.
        d.fields = {Density(34),      Speed(132),         Heat(130),
                    Paper(58),        Positioning(83),    ReprintWhenError(100),
                    SmallLabels(101), ReprintNotice(113), AntiAdhesive(114)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Sorn";
        d.groups = {Print(), Language(), Other()};
        // All three lengths accept 0 to 500 here; the Ossa window narrows the same parameters to
        // 38 to 400.
        d.fields = {Density(34),
                    Speed(132),
                    Heat(130),
                    Paper(58),
                    LongestBlackMark(0, 500),
                    LongestLabel(70, 0, 500),
                    ShortestLabel(134, 0, 500),
                    CodePage(55),
                    CharacterSet(56),
                    Positioning(83),
                    ReprintWhenError(100),
                    SmallLabels(101),
                    ReprintNotice(113),
                    AntiAdhesive(114)};
        d.rules = {LanguageHiddenForOnlyChinese()};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Sabe";
        d.groups = {Bluetooth(), Print(), Language(), Other()};
        // The name is stored first and may run into the password's bytes; the password follows it.
        d.fields = {BtName(10, 16, 9),
                    BtPassword(kBlockBtPasswordSabeDree),
                    Density(34),
                    Speed(92, BlockList::Speed2to4),
                    Heat(90),
                    Paper(58),
                    CodePage(55),
                    CharacterSet(56),
                    List("cmbCharacterMode", "character_mode", "FormParaSet_Sabe_lblCharacterMode", kLanguage,
                         67, BlockList::CharacterMode),
                    List("cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol", kOther, 61,
                         BlockList::Protocols),
                    Positioning(82)};
        // The Bluetooth fields stay visible and are only disabled for models outside the list. The
        // command set has a list of its own, so it can be open on a model whose Bluetooth fields
        // are closed.
        d.rules = {{"txtBTName", RuleEffect::EnableOnlyIf, {InList("Sabe_ParameterSetting_WithBT")}},
                   {"txtBTPWD", RuleEffect::EnableOnlyIf, {InList("Sabe_ParameterSetting_WithBT")}},
                   {"cmbProtocol", RuleEffect::EnableOnlyIf, {InList("Sabe_ParameterSetting_WithProtocol")}}};
        // Names the control, not the parameter, so it must match the one set in BtPassword. Sabe
        // and Dree are the two windows that set this together with resetAfterWrite.
        d.requiredPassword = "txtBTPWD";
        d.resetAfterWrite = true;
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Rono";
        d.groups = {Print(), Other()};
        // The same fields as Holt without the small labels choice.
        d.fields = {Density(34),           Speed(132),         Heat(130),        Paper(58), Positioning(83),
                    ReprintWhenError(100), ReprintNotice(113), AntiAdhesive(114)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Dree";
        d.groups = {Bluetooth(), Print(), Language(), Other()};
        // The password place is shared with Sabe, but the name is not: here it fills 199 to 214,
        // far from the password, while simple pairing stands at 162. Speed and paper offer shorter
        // lists than the usual ones.
        d.fields = {BtName(199, 16, 12),
                    BtPassword(kBlockBtPasswordSabeDree),
                    SimplePairing(162),
                    Density(34),
                    Speed(132, BlockList::Speed2to4),
                    Heat(130),
                    Paper(58, BlockList::PaperTwo),
                    CodePage(55),
                    CharacterSet(56),
                    Positioning(83),
                    ReprintWhenError(100),
                    ReprintNotice(113),
                    AntiAdhesive(114)};
        // Each Bluetooth control needs its own rule because only the controls are disabled and the
        // group stays. A new Bluetooth field would need a rule here as well.
        d.rules = {{"txtBTName", RuleEffect::EnableOnlyIf, {InList("QuilWithBT")}},
                   {"txtBTPWD", RuleEffect::EnableOnlyIf, {InList("QuilWithBT")}},
                   {"chkSimplePairing", RuleEffect::EnableOnlyIf, {InList("QuilWithBT")}},
                   LanguageHiddenForOnlyChinese()};
        d.requiredPassword = "txtBTPWD";
        d.resetAfterWrite = true;
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Ulva";
        d.groups = {Print(), Other()};
        // The fields of Sorn without the code page and the character set, so the Language group
        // and its rule are missing too.
        d.fields = {Density(34),
                    Speed(132),
                    Heat(130),
                    Paper(58),
                    LongestBlackMark(0, 500),
                    LongestLabel(70, 0, 500),
                    ShortestLabel(134, 0, 500),
                    Positioning(83),
                    ReprintWhenError(100),
                    SmallLabels(101),
                    ReprintNotice(113),
                    AntiAdhesive(114)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Hamp";
        d.groups = {Print(), Language(), Other()};
        d.fields = {Density(34),        Speed(132),       Heat(130),       Paper(58),
                    CodePage(55),       CharacterSet(56), Positioning(83), ReprintWhenError(100),
                    ReprintNotice(113), AntiAdhesive(114)};
        // Two separate tests act on the same group: the catalogue list hides it, the builtin group
        // only disables it, which leaves its values readable.
        d.rules = {LanguageHiddenForOnlyChinese(),
                   {kLanguage, RuleEffect::DisableIf, {InBuiltin("GroupHampNoLanguage")}}};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Quil";
        // The rows stand in the order the window lays them out.
        d.groups = {Bluetooth(), Print(), Language(), Other(0)};
        // Layout B gives familiar offsets another meaning: 58 is the code page here but the paper
        // type in layout A, and density moves from 34 to 57. The builders take the offset for this
        // reason, and a value copied from another window would address the wrong parameter.
        d.fields = {BtName(215, 16, 12),
                    BtPassword(kBlockBtPasswordQuil),
                    SimplePairing(236),
                    Density(57),
                    Heat(84),
                    List("cmbDetectMode", "paper_type", "FormParaSet_Pavo_lblPaperType", kPrint, 60,
                         BlockList::PaperQuil),
                    Speed(78),
                    CodePage(58),
                    Vertical(),
                    Horizontal(),
                    PrintStop(),
                    AntiAdhesive(82),
                    ReprintWhenError(76),
                    ReprintNotice(80)};
        // The first rule holds two tests that look at different models: the catalogue list takes
        // the base model, the builtin group the listed one. GroupQuilReduced then removes the
        // language group, both start positions and the anti-adhesive value, but the print stop
        // remains.
        d.rules = {{kBt,
                    RuleEffect::ShowOnlyIf,
                    {InList("QuilWithBT"), InBuiltin("GroupQuilBT", RuleModel::Listed)}},
                   {kLanguage, RuleEffect::HideIf, {InBuiltin("GroupQuilReduced")}},
                   {"txtVertical", RuleEffect::HideIf, {InBuiltin("GroupQuilReduced")}},
                   {"txtHorizontal", RuleEffect::HideIf, {InBuiltin("GroupQuilReduced")}},
                   {"txtReleasePaper", RuleEffect::HideIf, {InBuiltin("GroupQuilReduced")}},
                   {"rdgReprintWhenError", RuleEffect::HideIf, {InBuiltin("GroupQuilNoReprint")}},
                   {"rdgReprintNotice", RuleEffect::HideIf, {InBuiltin("GroupQuilNoReprint")}},
                   {"rdgReprintWhenError", RuleEffect::DisableIf, {InList("ReprintDisenable")}},
                   {"rdgReprintNotice", RuleEffect::DisableIf, {InList("ReprintDisenable")}}};
        // The two reprint choices depend on the paper type: they are enabled at rows 1 and 2, not
        // at row 0. The model rules above act on the same two controls, so a change to either has
        // to consider both.
        d.selectionRules = {{"cmbDetectMode", {"rdgReprintWhenError", "rdgReprintNotice"}, {1, 2}}};
        // Quil is the only window in this table that sets this flag.
        d.failedReadDisablesSet = true;
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Ossa";
        d.groups = {Print(), Language(), Serial(), Other()};
        // Built with List because Paper() would use the plain index, while this window needs the
        // OssaPaper encoding. The offset is 59 here, not 58.
        BlockField paper = List("cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType", kPrint, 59,
                                BlockList::PaperOssa, BlockEncoding::OssaPaper);
        // Filled by hand because none of the builders makes a Decimal field.
        BlockField voltage;
        voltage.control = "txtVoltage";
        voltage.name = "gap_voltage";
        voltage.labelKey = "FormParaSet_Ossa_lblVoltage";
        voltage.group = kPrint;
        voltage.kind = SettingKind::Decimal;
        voltage.encoding = BlockEncoding::GapVoltage16;
        voltage.offset = 62;
        // The voltage takes 62 and 63, so the shortest label can start at 64 and fill 64 and 65,
        // and the noise threshold comes at 66. A wider field would run into its neighbour.
        voltage.width = 2;
        voltage.min = 0;
        voltage.max = 33; // tenths of a volt
        voltage.maxLength = 5;
        // The offsets are those of layout C: heat at 90 and 91, speed at 92 and positioning at 82,
        // as in Sabe. The three lengths share the range 38 to 400.
        d.fields = {Density(34),
                    Speed(92),
                    Heat(90),
                    paper,
                    voltage,
                    ShortestLabel(64, 38, 400),
                    LongestBlackMark(38, 400),
                    LongestLabel(70, 38, 400),
                    Number("txtNoise", "noise_threshold", "FormParaSet_Ossa_lblNoise", kPrint, 66, 0, 100, 3),
                    CodePage(55),
                    CharacterSet(56),
                    Baud(4),
                    List("cmbProtocol", "command_set", "FormParaSet_Dulo_lblProtocol", kOther, 61,
                         BlockList::Protocols),
                    Positioning(82)};
        d.rules = {LanguageHiddenForOnlyChinese()};
        // Ossa is the only window in this table that sets this flag.
        d.askProtocolFirst = true;
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Ossan";
        d.groups = {Print(), Language(), Other(0), Network(), Serial()};
        // The longest black mark and the longest label take the limits of Ossa, 38 to 400, but the
        // shortest label keeps 0 to 500. The other offsets follow layout A, with heat at 130 and
        // speed at 132.
        d.fields = Join({{Density(34), Speed(132), Heat(130), Paper(58), LongestBlackMark(38, 400),
                          LongestLabel(70, 38, 400), ShortestLabel(134, 0, 500), CodePage(55),
                          CharacterSet(56), Positioning(83), ReprintWhenError(100), SmallLabels(101),
                          ReprintNotice(113), AntiAdhesive(114), AddressMode(BlockList::AddressStatic)},
                         Addresses(),
                         {Baud(4), Parity(105), StopBits(107)}});
        d.rules = {LanguageHiddenForOnlyChinese()};
        d.selectionRules = {AddressesEnabledAt(0)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Nerb";
        d.groups = {Print(), Language(), Other(0), Network(), Serial()};
        // Neither speed nor heat is offered; the print type at 76 is there instead, and density
        // uses the list from 1 to 7.
        d.fields =
            Join({{Density(34, BlockList::Density1to7), Paper(58), PrintType(76), LongestBlackMark(0, 500),
                   LongestLabel(70, 0, 500), ShortestLabel(134, 0, 500), CodePage(55), CharacterSet(56),
                   Positioning(83), ReprintWhenError(100), SmallLabels(101), ReprintNotice(113),
                   AntiAdhesive(114), AddressMode(BlockList::AddressOnOff)},
                  Addresses(),
                  {Baud(4), Parity(105), StopBits(107)}});
        d.rules = {LanguageHiddenForOnlyChinese()};
        // Row 1 and not 0, because AddressMode was given the AddressOnOff list.
        d.selectionRules = {AddressesEnabledAt(1)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Nerb_Seagull";
        d.groups = {Print(), Language(), Other(0), Network(), Serial()};
        // Compared with Nerb this adds speed and heat and offers the 16-step density, but leaves
        // out the three label and mark lengths.
        d.fields = Join({{Density(34), Speed(132), Heat(130), Paper(58), PrintType(76), CodePage(55),
                          CharacterSet(56), Positioning(83), ReprintWhenError(100), SmallLabels(101),
                          ReprintNotice(113), AntiAdhesive(114), AddressMode(BlockList::AddressOnOff)},
                         Addresses(),
                         {Baud(4), Parity(105), StopBits(107)}});
        d.rules = {LanguageHiddenForOnlyChinese()};
        d.selectionRules = {AddressesEnabledAt(1)};
        defs.push_back(d);
    }
    // Shared by the three Pavo windows so that they cannot come to differ. The offset 59 is also
    // Ossa's, but the encoding is another one, so the two paper fields cannot replace each other.
    const auto pavoPaper = [] {
        return List("cmbPaperType", "paper_type", "FormParaSet_Pavo_lblPaperType", kPrint, 59,
                    BlockList::PaperPavo, BlockEncoding::PavoPaper);
    };
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Pavo";
        d.groups = {Print(), Language(), Other(), Network()};
        // Neither speed nor heat appears here, and neither does the reprint notice. The
        // anti-adhesive value is at 104, where other layout A windows have it at 114.
        d.fields = Join({{Density(34, BlockList::Density0to4), pavoPaper(), PrintType(76),
                          LongestLabel(70, 0, 500), CodePage(55), Positioning(83), ReprintWhenError(100),
                          SmallLabels(101), AntiAdhesive(104), AddressMode(BlockList::AddressStatic)},
                         Addresses()});
        d.selectionRules = {AddressesEnabledAt(0)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Pavo_Seagull";
        d.groups = {Print(), Language(), Other(), Network()};
        // Speed stands before heat in this block: 126 for speed, then 128 and 129 for heat. In the
        // other layout A windows heat comes first, at 130, and speed at 132.
        d.fields = Join({{Density(34), Speed(126), Heat(128), pavoPaper(), PrintType(76), CodePage(55),
                          Positioning(83), ReprintWhenError(100), SmallLabels(101), AntiAdhesive(104),
                          AddressMode(BlockList::AddressStatic)},
                         Addresses()});
        d.selectionRules = {AddressesEnabledAt(0)};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Pavo_Lomax";
        d.groups = {Print(), Language(), Other()};
        // Uses the same speed and heat places as the Seagull variant but has no Network group, so
        // it needs no selection rule for addresses.
        d.fields = {Density(34),      Speed(126),       Heat(128),
                    pavoPaper(),      PrintType(76),    LongestLabel(70, 0, 500),
                    CodePage(55),     Positioning(83),  ReprintWhenError(100),
                    SmallLabels(101), AntiAdhesive(104)};
        defs.push_back(d);
    }
    // Returns a new vector for each call, so a window can add to its own copy. Density must stay
    // the first field, because the Seagull window inserts its extra fields right after it.
    const auto tulkCommon = [](BlockList density) {
        return std::vector<BlockField>{Density(57, density),
                                       CodePage(58),
                                       Vertical(),
                                       Horizontal(),
                                       PrintStop(),
                                       List("cmbBuzzer", "buzzer_volume", "FormParaSet_Tulk_lblBuzzer",
                                            kOther, 68, BlockList::Level0to3),
                                       List("cmbBacklight", "backlight", "FormParaSet_Tulk_lblBacklight",
                                            kOther, 69, BlockList::Level0to3),
                                       Radio("rdgDetectPosition", "detection_position",
                                             "FormParaSet_Tulk_gpbDetectPosition", kPrint, 79,
                                             BlockList::DetectPosition),
                                       ReprintWhenError(76),
                                       ReprintNotice(80),
                                       AntiAdhesive(82),
                                       Baud(52)};
    };
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Tulk";
        d.groups = {Print(), Language(), Serial(0), Other()};
        d.fields = tulkCommon(BlockList::Density1to5);
        // Only the code page control is disabled; the group stays in view, unlike in the windows
        // that hide it for the same list.
        d.rules = {{"cmbCodepage", RuleEffect::DisableIf, {InListTrailing("OnlyChinese")}}};
        defs.push_back(d);
    }
    {
        BlockWindowDef d;
        d.windowClass = "T_frmParaSet_Tulk_Seagull";
        d.groups = {Print(), Language(), Serial(0), Other()};
        d.fields = tulkCommon(BlockList::Density16);
        // Inserting at position 1 gives density, speed, heat and then the code page, which keeps
        // the print settings together. With the field added below, the 12 common fields become 15.
        d.fields.insert(d.fields.begin() + 1, {Speed(78), Heat(84)});
        // Offset 81 is free in the common fields, between the reprint notice at 80 and the
        // anti-adhesive value at 82.
        d.fields.push_back(Radio("rdgPowerProtect", "power_protection", "FormParaSet_Tulk_gpbPowerProtect",
                                 kOther, 81, BlockList::DisableEnable));
        d.rules = {{"cmbCodepage", RuleEffect::DisableIf, {InListTrailing("OnlyChinese")}}};
        defs.push_back(d);
    }
    return defs;
}

} // namespace

// The table is built on the first call and then lives until the program ends, so the span and the
// pointers FindBlockWindow hands out stay valid. The language makes this first build happen once
// even when several threads call at the same time.
std::span<const BlockWindowDef> BlockWindowDefs() {
    static const std::vector<BlockWindowDef> defs = BuildDefs();
    return defs;
}

// Compares the whole name, with case, so T_frmParaSet_Nerb does not match
// T_frmParaSet_Nerb_Seagull. An unknown class gives a null pointer, which the caller has to check
// before use.
const BlockWindowDef* FindBlockWindow(std::string_view windowClass) {
    for (const auto& def : BlockWindowDefs())
        if (def.windowClass == windowClass)
            return &def;
    return nullptr;
}

} // namespace vorn
