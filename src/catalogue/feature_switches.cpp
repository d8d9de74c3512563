/*
 * Answers, from comma-framed model lists, which tools, options and command variants a model gets.
 * Constant tables hold the keys, switch names and permission numbers, and the functions walk those
 * tables, so a new switch is mostly a new row. TCatalogueCopies and TFTNVar hold snapshots of
 * catalogue lists; their copying methods must run before the tests, since a list not yet copied
 * reads as empty and turns its switch off. SelectionSwitches::Compute works apart from those
 * snapshots: it turns three model names into group values and permission values, which
 * CommandSetList then reads.
 */
#include "catalogue/feature_switches.h"

#include "catalogue/catalogue.h"
#include "catalogue/companion_hooks.h"
#include "catalogue/editions.h"
#include "catalogue/model_group.h"
#include "platform/text_source.h"

#include <algorithm>

namespace vorn {
namespace {

// The second field makes CopyWindowLists take the key, the third marks its value as a model list:
// Copied("GDS") gives {"GDS", true, true}.
constexpr ParameterKeyRow Copied(std::string_view key) {
    return {key, true, true};
}
// CopyWindowLists skips such a key, so TCatalogueCopies::Find returns null for it unless
// CopyFtnLists has taken it.
constexpr ParameterKeyRow ReadNow(std::string_view key) {
    return {key, false, true};
}

// Every "ParameterSet" key of the label catalogue that the program reads. Keys marked Copied are
// taken once when the main window builds; the others are read at the moment of the test.
constexpr std::array LabelKeyTable = {
    // Main window buttons and tools.
    Copied("NIsbtnPrinterInformation"), Copied("NIsbtnStartLearn"), Copied("IsbtnFrontLearn"),
    Copied("IsbtnDLF"), Copied("IsbtnModel"), Copied("x1"), Copied("IsbtnDLFont"),
    ReadNow("IsbtnCommandTest"), ReadNow("IsbtnPrinterStatus"), ReadNow("HaveScanTest"),
    Copied("FTN_AdvancedSettings_0"), Copied("FTN_RfidSet_0"), Copied("GDS"), Copied("ModelPrintOtherCMD"),
    Copied("DLFile_Lirn"), ReadNow("Pesk_PrintSelf"), ReadNow("Pesk_AutoLearn"),
    ReadNow("Pesk_FactorySetting"), ReadNow("PaperWidth56"), ReadNow("PaperWidth80"),
    ReadNow("PaperWidth108"), Copied("HaveTwoProtocol"), Copied("VersionLength4"),
    ReadNow("GetProduceDateByGDS"), ReadNow("KeyGetProduceDateByGDS"), ReadNow("JourneyMM"),
    ReadNow("Pesk_Mileage"), Copied("UseVectorFont"), ReadNow("Lirnox_PrintText"), ReadNow("Tarsk_PrintText"),
    ReadNow("Send1B53First"), ReadNow("Pesk_PrintTextLanguageDisable"), Copied("IsbtnGDL"),
    Copied("DFUWithoutCMD"), Copied("UpdateRestart"), ReadNow("Tulkar_DFU"), ReadNow("Pesk_DfuMode"),
    ReadNow("PackageSize4096"), ReadNow("Kempa_PrintFontText"),
    // Lists of the general switches (copied separately, see TCatalogueCopies::CopyFtnLists).
    ReadNow("FTN_PrintableWidth_NotVisible"), ReadNow("FTN_PrintTextLanguage_NotVisible"),
    ReadNow("FTN_PaperWidth_1"), ReadNow("FTN_PrintText_Type1"), ReadNow("FTN_DfuBin_Visible"),
    ReadNow("FTN_Dfu_Head_BinType1"), ReadNow("FTN_Dfu_UpdateMethod1"), ReadNow("FTN_GetProduceDate_Type1"),
    ReadNow("FTN_GetFirmwareVer_Type1"), ReadNow("FTN_btnPrintText_Form1"),
    ReadNow("FTN_PrintText_GetPaperMode"),
    // Settings windows.
    Copied("Ossa_ParameterSetting"), Copied("Ossan_ParameterSetting"), Copied("Mirk_ParameterSetting"),
    Copied("Lirn_ParameterSetting"), Copied("Kemp_ParameterSetting"), Copied("Pavoline_ParameterSetting"),
    Copied("Pavoline_NoNetParameterSetting"), Copied("Tulk_ParameterSetting"),
    Copied("Nerb_ParameterSetting"), Copied("Hamp_ParameterSetting"), Copied("Quil_ParameterSetting"),
    Copied("Pesk_ParameterSetting"), Copied("Sorn_ParameterSetting"), Copied("Ulva_ParameterSetting"),
    Copied("Dree_ParameterSetting"), Copied("Rono_ParameterSetting"), ReadNow("Dulo_ParameterSetting"),
    ReadNow("Holt_ParameterSetting"), ReadNow("Sabe_ParameterSetting"),
    ReadNow("Sabe_ParameterSetting_WithProtocol"), ReadNow("Sabe_ParameterSetting_WithBT"), Copied("IPS3"),
    Copied("IPS4"), Copied("IPS5"), Copied("IPS6"), Copied("IPS7"), Copied("IPS8"), ReadNow("IPS9"),
    ReadNow("IPS10"), Copied("OnlyChinese"), Copied("ProtocolDisable"), Copied("NotHaveBT"),
    Copied("IsTealOff90"), ReadNow("QuilWithBT"), ReadNow("Pesk_WithBT"), ReadNow("ReprintDisenable"),
    ParameterKeyRow{"LirnParaSetProList", false, false}, ReadNow("HaveEPL"),
    // Copied into TFTNVar.
    ReadNow("NIsbtnPrintText"), ReadNow("IsbtnSetArabic"), ReadNow("IsbtnDownloadImages"),
    ReadNow("Emsk_ParameterSetting"), ReadNow("Esko_ParameterSetting"),
    // Extended by the program; kept for the dealers' catalogue tools that read them.
    ReadNow("IsGeneralDL"), ReadNow("IsbtnDLFile"), ReadNow("IsbtnLabelSensorPrintImage"),
    ReadNow("LirnKemp_PrinterStatus"), ReadNow("btnPrintText_DoType1")};

// The last five keys are the ones TFTNVar::Build copies; the first six have built-in extension
// rows for the mobile file in product_tables.cpp. The size is spelled out, so a new key needs a
// new count as well.
constexpr std::array<std::string_view, 11> MobileKeyTable = {
    "Tulkar_DFU",          "TiboS_ParameterSetting", "NIsbtnSetCodepage",    "DownloadFont_TiboS",
    "FontPacket1024B",     "IsbtnHeadFeed",          "NIsbtnPrintText",      "IsbtnSetArabic",
    "IsbtnDownloadImages", "Emsk_ParameterSetting",  "Esko_ParameterSetting"};

// The order is part of the data: a search that stops at the first hit gives a model found in two
// lists the earlier family. The Dulo, Sabe and Holt keys are marked ReadNow in LabelKeyTable, so
// after CopyWindowLists TCatalogueCopies::Find still returns null for these three, while the other
// sixteen have copies.
constexpr std::array<std::string_view, 19> FamilyKeyTable = {
    "Pavoline_NoNetParameterSetting", "Quil_ParameterSetting",     "Pesk_ParameterSetting",
    "Rono_ParameterSetting",          "Hamp_ParameterSetting",     "Ulva_ParameterSetting",
    "Dree_ParameterSetting",          "Dulo_ParameterSetting",     "Sabe_ParameterSetting",
    "Kemp_ParameterSetting",          "Holt_ParameterSetting",     "Tulk_ParameterSetting",
    "Ossa_ParameterSetting",          "Mirk_ParameterSetting",     "Ossan_ParameterSetting",
    "Sorn_ParameterSetting",          "Pavoline_ParameterSetting", "Nerb_ParameterSetting",
    "Lirn_ParameterSetting"};

// Left is the name a caller asks for, right the catalogue key behind it. CopyFtnLists walks the
// keys and FeatureSwitchOn the names, so one row serves both the copy and the test. These keys are
// ReadNow in LabelKeyTable, which means CopyWindowLists does not bring them in.
constexpr std::array<GeneralSwitchRow, 11> GeneralSwitchTable = {{
    {"FTNNo_PrintableWidth_NotVisible", "FTN_PrintableWidth_NotVisible"},
    {"FTNNo_PrintTextLanguage_NotVisible", "FTN_PrintTextLanguage_NotVisible"},
    {"FTNNo_PaperWidth_1", "FTN_PaperWidth_1"},
    {"FTNNo_PrintText_Type1", "FTN_PrintText_Type1"},
    {"FTNNo_DfuBin_Visible", "FTN_DfuBin_Visible"},
    {"FTNNo_Dfu_Head_BinType1", "FTN_Dfu_Head_BinType1"},
    {"FTNNo_Dfu_UpdateMethod1", "FTN_Dfu_UpdateMethod1"},
    {"FTNNo_GetProduceDate_Type1", "FTN_GetProduceDate_Type1"},
    {"FTNNo_GetFirmwareVer_Type1", "FTN_GetFirmwareVer_Type1"},
    {"FTNNo_btnPrintText_Form1", "FTN_btnPrintText_Form1"},
    {"FTNNo_PrintText_GetPaperMode", "FTN_PrintText_GetPaperMode"},
}};

// An empty third field means that the built-in group is the list to test. A row that does name a
// catalogue key needs the same key in FtnVarKeys, because ModelSwitchOn reads the copy in TFTNVar
// and a key without a copy gives an empty list, hence off.
constexpr std::array<ModelSwitchRow, 11> ModelSwitchTable = {{
    {"FTNNo_ReadPrtBasicInfo_0", BuiltinGroupId::GroupReadPrtBasicInfo, {}},
    {"FTNNo_WifiSet_0", BuiltinGroupId::GroupWifiSet, {}},
    {"FTNNo_WifiSet_1", BuiltinGroupId::GroupWifiSetExtra, {}},
    {"FTNNo_BtSet_0", BuiltinGroupId::GroupBtSet, {}},
    {"FTNNo_BtSet_1", BuiltinGroupId::GroupBtSetExtra, {}},
    {"FTNNo_AdvancedSettings_0", BuiltinGroupId::GroupAdvancedSet, {}},
    {"FTNNo_AdvancedSettings_1", BuiltinGroupId::GroupAdvancedSetExtra, {}},
    {"FTNNo_GetProtocolType_0", BuiltinGroupId::GroupProtocolQuery, {}},
    {"FTNNo_GetProtocolType_1", BuiltinGroupId::GroupProtocolQueryExtra, {}},
    {"FTNNo_PrintText_0", BuiltinGroupId::GroupPrintTextButton, {}},
    // The one switch over a catalogue list; one mobile edition replaces it by its own group.
    {"FTNNo_btnPrintText_0", BuiltinGroupId::GroupPrintTextMobileEdition, "NIsbtnPrintText"},
}};

// ModelSwitchOn uses only the first of these; the other four are the keys named by the consistency
// rules of the TiboS field edition.
constexpr std::array<std::string_view, 5> FtnVarKeys = {"NIsbtnPrintText", "IsbtnSetArabic",
                                                        "IsbtnDownloadImages", "Emsk_ParameterSetting",
                                                        "Esko_ParameterSetting"};

// An entry's position is also its index in SelectionSwitches::permissions_, whose size of 42 is
// written separately in the header. Both sizes must change together, or Compute would write past
// the end of that array. The order is also the order in which the commands library is asked.
constexpr std::array<std::string_view, 42> PermissionTable = {
    "0102010001", "0102020001", "0101000001", "0302000001", "0121000001", "0121000002", "0121000050",
    "0121000052", "0122000050", "0123000053", "0125000001", "0127000050", "0127000051", "0127000053",
    "0128000050", "0128000051", "0135000001", "0135000051", "0135000052", "0140000001", "0142020002",
    "0142030002", "0142031001", "0142031002", "0142031003", "0142031004", "0142031005", "0142031006",
    "0102090001", "0103130002", "0103160002", "0103230002", "0103250002", "0103510001", "0103510004",
    "0301000001", "0303000004", "0304000001", "9902010002", "9999010201", "9999010301", "9999010401"};

// Permissions the program grants itself for some models, without asking the commands library.
struct PermissionGrant {
    // Has to be spelled exactly as in PermissionTable, since Compute looks grants up by the
    // numbers of that table and would never reach any other.
    std::string_view number;
    BuiltinGroupId group;
    bool currentModelToo; // the base or the current model; otherwise the base model only
};

// With base model Kemp-310BT, "0302000001" is granted whatever the current model is; with
// Kemp-310BT as the current model only, the library is asked. For "0103160002" either name may be
// Tulkar-T1.
constexpr std::array<PermissionGrant, 4> PermissionGrants = {{
    {"0302000001", BuiltinGroupId::GroupPermFrontLearnConfirm, false},
    {"0142020002", BuiltinGroupId::GroupPermBtSettings, false},
    {"0103160002", BuiltinGroupId::GroupPermDfuPackage, true},
    {"0103250002", BuiltinGroupId::GroupPermDfuVerify, true},
}};

// How one selection switch is computed from its groups.
enum class SwitchKind {
    Flag,        // `value` when the current model is in `groups[0]` or `groups[1]`, else 0
    FactoryPara, // 0 for the listed model of `groups[1]`; else 1 for the listed or current model in groups[0]
    FirstOf,     // values[i] of the first of `groups` that holds the current model, else 0
    AlwaysZero,
};

// SwitchValue picks the rule by `kind` and reads only the slots that this rule needs.
struct SelectionSwitchRow {
    SelectionSwitchId id;
    SwitchKind kind;
    // Unused slots must say None: a slot left out would hold the enumerator of value zero, which
    // is a real group.
    std::array<BuiltinGroupId, 3> groups;
    // Flag and FactoryPara read values[0] only; FirstOf pairs values[i] with groups[i]. Numbers
    // left out are 0.
    std::array<int, 3> values;
};

// GroupCount is one past the last real group, so it cannot collide with one.
constexpr BuiltinGroupId None = BuiltinGroupId::GroupCount;
using G = BuiltinGroupId;
using S = SelectionSwitchId;

// Compute stores by `id`, so the row order is free, but each id needs its row. A missing row would
// be filled with zeros, which reads as a Flag row for BtFunctionButton with value 0, and being
// last it would overwrite that switch's real result. The "on" value is not 1 throughout: a test
// for 1 on SpeedMax4 or LirnDots would fail even when the switch is on.
constexpr std::array<SelectionSwitchRow, static_cast<std::size_t>(S::Count)> SelectionTable = {{
    {S::BtFunctionButton, SwitchKind::Flag, {G::GroupBtFunctionButton, G::GroupPeskBT, None}, {1}},
    {S::FactoryParaButton,
     SwitchKind::FactoryPara,
     {G::GroupFactoryParaButton, G::GroupFactoryParaExcluded, None},
     {1}},
    {S::EthernetWindow, SwitchKind::Flag, {G::GroupEthernetWindow, G::GroupPeskEthernet, None}, {1}},
    {S::PeskFineTune, SwitchKind::Flag, {G::GroupPeskFineTune, None, None}, {1}},
    {S::KempNoBTPassword, SwitchKind::Flag, {G::GroupKempNoBTPassword, None, None}, {1}},
    {S::KempRibbon, SwitchKind::Flag, {G::GroupKempRibbon, None, None}, {1}},
    {S::KempEsc, SwitchKind::Flag, {G::GroupKempEsc, None, None}, {1}},
    {S::TulkarExtras, SwitchKind::Flag, {G::GroupTulkarExtras, None, None}, {1}},
    {S::TulkarSigned, SwitchKind::Flag, {G::GroupTulkarSigned, None, None}, {1}},
    {S::LidAction, SwitchKind::Flag, {G::GroupLidAction, None, None}, {1}},
    {S::HampNoLanguage, SwitchKind::Flag, {G::GroupHampNoLanguage, None, None}, {1}},
    {S::QuilBT, SwitchKind::Flag, {G::GroupQuilBT, None, None}, {1}},
    {S::QuilReduced, SwitchKind::Flag, {G::GroupQuilReduced, None, None}, {1}},
    {S::QuilNoReprint, SwitchKind::Flag, {G::GroupQuilNoReprint, None, None}, {1}},
    {S::LirnAntiAdhesive, SwitchKind::Flag, {G::GroupLirnAntiAdhesive, None, None}, {1}},
    {S::AntiAdhesive255, SwitchKind::Flag, {G::GroupAntiAdhesive255, None, None}, {1}},
    {S::CommandSetFixed, SwitchKind::Flag, {G::GroupCommandSetFixed, None, None}, {1}},
    {S::PeskSpeedMin3, SwitchKind::Flag, {G::GroupPeskSpeedMin3, None, None}, {1}},
    {S::PeskSpeedMin2, SwitchKind::Flag, {G::GroupPeskSpeedMin2, None, None}, {1}},
    {S::LirnNoEthCom, SwitchKind::Flag, {G::GroupLirnNoEthCom, None, None}, {2}},
    {S::LirnDots, SwitchKind::Flag, {G::GroupLirnDots, None, None}, {2}},
    {S::LirnEpl, SwitchKind::Flag, {G::GroupLirnEpl, None, None}, {2}},
    {S::LirnTscName, SwitchKind::Flag, {G::GroupLirnTscName, None, None}, {2}},
    {S::SpeedMax4, SwitchKind::Flag, {G::GroupSpeedMax4, None, None}, {3}},
    {S::CodePageTable,
     SwitchKind::FirstOf,
     {G::GroupCodePagePC, G::GroupCodePageCP, G::GroupCodePageWide},
     {1, 2, 3}},
    {S::PeskSpeedMax, SwitchKind::FirstOf, {G::GroupPeskSpeedMax5, G::GroupPeskSpeedMax6, None}, {2, 1}},
    {S::Reserved1, SwitchKind::AlwaysZero, {None, None, None}, {}},
    {S::Reserved2, SwitchKind::AlwaysZero, {None, None, None}, {}},
}};

// The check for None comes first, so the placeholder is not passed on as if it were a group.
bool InOptionalGroup(std::string_view model, BuiltinGroupId id) {
    return id != None && InBuiltinGroup(model, id);
}

// Flag and FirstOf look at the current model alone; FactoryPara also weighs the listed one. The
// base model plays no part here and matters only for the permission grants in Compute.
int SwitchValue(const SelectionSwitchRow& row, const SelectionModels& models) {
    const std::string& current = models.currentModel;
    switch (row.kind) {
    case SwitchKind::Flag:
        // For BtFunctionButton and the current model Pesk-M4BT, groups[0] (",Kemp-310BT,") misses,
        // groups[1] (",Pesk-M4BT,") hits, and the result is 1. Both groups lead to the same value.
        return InOptionalGroup(current, row.groups[0]) || InOptionalGroup(current, row.groups[1])
                   ? row.values[0]
                   : 0;
    case SwitchKind::FactoryPara:
        // The exclusion has to come first because Pavoline-420L stands in both groups. Listed as
        // Pavoline-420L the answer is 0, even if the current model is Pavoline-420; listed as
        // Pavoline-420 it is 1. The exclusion looks at the listed name only, so a current
        // Pavoline-420L under another listed name can still give 1.
        if (InOptionalGroup(models.listedModel, row.groups[1])) {
            return 0;
        }
        return InOptionalGroup(models.listedModel, row.groups[0]) || InOptionalGroup(current, row.groups[0])
                   ? row.values[0]
                   : 0;
    case SwitchKind::FirstOf:
        // The earlier group wins if a model is in two. CodePageTable for Hamp-220: i = 0
        // (",Quil-58BT,") misses, i = 1 (",Hamp-220,") hits, so the value is 2.
        for (std::size_t i = 0; i < row.groups.size(); ++i) {
            if (InOptionalGroup(current, row.groups[i])) {
                return row.values[i];
            }
        }
        return 0;
    case SwitchKind::AlwaysZero:
        return 0;
    }
    // Reached only for a `kind` outside the enumerators; without it control could run off the end
    // of a function that must return a value.
    return 0;
}

// The list stored under `key`; null when none is.
const std::string* Lookup(const std::vector<std::pair<std::string, std::string>>& lists,
                          std::string_view key) {
    // The result points into `lists`, so it holds only until that vector is changed: appending a
    // new key or rebuilding the copies can leave it dangling.
    for (const auto& [name, list] : lists) {
        if (name == key) {
            return &list;
        }
    }
    return nullptr;
}

// The fallback is static because a reference to it is returned. A missing list and a copied but
// empty one look the same here; TCatalogueCopies::Find tells them apart.
const std::string& ListOrEmpty(const std::string* list) {
    static const std::string empty;
    return list != nullptr ? *list : empty;
}

} // namespace

// This and the five accessors below return views of constexpr tables that live as long as the
// program, so callers may keep the spans.
std::span<const ParameterKeyRow> LabelParameterKeys() {
    return LabelKeyTable;
}
std::span<const std::string_view> MobileParameterKeys() {
    return MobileKeyTable;
}
std::span<const std::string_view> FamilyParameterKeys() {
    return FamilyKeyTable;
}
std::span<const GeneralSwitchRow> GeneralSwitchRows() {
    return GeneralSwitchTable;
}
std::span<const ModelSwitchRow> ModelSwitchRows() {
    return ModelSwitchTable;
}
std::span<const std::string_view> PermissionNumbers() {
    return PermissionTable;
}

// Keeps one entry per key: a repeated copy replaces the text in place, and a first copy appends.
// Entries of other keys stay as they are, so the two public copy methods can run in either order.
void TCatalogueCopies::Copy(const TCatalogue& catalogue, std::string_view key) {
    std::string list = catalogue.ParameterList(key);
    for (auto& [name, value] : lists_) {
        if (name == key) {
            value = std::move(list);
            return;
        }
    }
    lists_.emplace_back(std::string(key), std::move(list));
}

// FeatureSwitchOn depends on this call; until it has run, every general switch is off with an
// empty list.
void TCatalogueCopies::CopyFtnLists(const TCatalogue& catalogue) {
    for (const GeneralSwitchRow& row : GeneralSwitchTable) {
        Copy(catalogue, row.key);
    }
}

void TCatalogueCopies::CopyWindowLists(const TCatalogue& catalogue) {
    for (const ParameterKeyRow& row : LabelKeyTable) {
        // Besides the ReadNow keys this leaves out "LirnParaSetProList", whose value is not a
        // model list.
        if (row.copied) {
            Copy(catalogue, row.key);
        }
    }
}

const std::string& TCatalogueCopies::List(std::string_view key) const {
    return ListOrEmpty(Find(key));
}

const std::string* TCatalogueCopies::Find(std::string_view key) const {
    return Lookup(lists_, key);
}

// Tests the copy, not the catalogue file. If the copied list of FTN_PaperWidth_1 is ",Pesk-M3,",
// then "FTNNo_PaperWidth_1" is on for Pesk-M3 and off for Pesk-M3N, because InGroup wants the
// whole name between commas. The list is returned by value, so a later copy does not alter a
// result already handed out.
SwitchResult TCatalogueCopies::FeatureSwitchOn(std::string_view switchName, std::string_view model) const {
    for (const GeneralSwitchRow& row : GeneralSwitchTable) {
        if (row.name == switchName) {
            const std::string& list = List(row.key);
            return {InGroup(model, list), list};
        }
    }
    return {};
}

void TFTNVar::Build(const TCatalogue& catalogue) {
    // Without the clear, a second Build would append duplicates behind the old entries, and Lookup
    // would go on finding the old ones. References obtained from List end here.
    lists_.clear();
    for (std::string_view key : FtnVarKeys) {
        lists_.emplace_back(std::string(key), catalogue.ParameterList(key));
    }
}

const std::string& TFTNVar::List(std::string_view key) const {
    return ListOrEmpty(Lookup(lists_, key));
}

SwitchResult TFTNVar::ModelSwitchOn(std::string_view switchName, std::string_view connectionModel,
                                    const TOemClass& edition) const {
    for (const ModelSwitchRow& row : ModelSwitchTable) {
        if (row.name != switchName) {
            continue;
        }
        // The edition can override only a row that has a catalogue key. For "FTNNo_btnPrintText_0"
        // the list is normally the copied "NIsbtnPrintText"; when the edition answers true, it is
        // the built-in ",Esko-M3,". The other rows use their group in every edition.
        const bool fromCatalogue = !row.catalogueKey.empty() && !edition.PrintTextSwitchBuiltin();
        std::string list = fromCatalogue ? List(row.catalogueKey) : BuiltinGroup(row.group);
        // Tested before the return, which moves `list` away.
        const bool on = InGroup(connectionModel, list);
        return {on, std::move(list)};
    }
    return {};
}

// Starts from a fresh object, so nothing of the previous selection survives. The model names must
// be final by now: a later change to them shows up only after another Compute.
SelectionSwitches SelectionSwitches::Compute(const SelectionModels& models, const CompanionHooks& companion) {
    SelectionSwitches result;
    for (const SelectionSwitchRow& row : SelectionTable) {
        result.values_[static_cast<std::size_t>(row.id)] = SwitchValue(row, models);
    }
    for (std::size_t i = 0; i < PermissionTable.size(); ++i) {
        const std::string_view number = PermissionTable[i];
        // At most one grant applies to a number, and most numbers have none, in which case the
        // library's answer counts.
        const auto grant = std::find_if(PermissionGrants.begin(), PermissionGrants.end(),
                                        [&](const PermissionGrant& g) { return g.number == number; });
        // The base model is enough for each grant; the current model counts only where the row
        // allows it. A granted number is not sent to the library at all.
        if (grant != PermissionGrants.end() &&
            (InBuiltinGroup(models.baseModel, grant->group) ||
             (grant->currentModelToo && InBuiltinGroup(models.currentModel, grant->group)))) {
            result.permissions_[i] = 1;
        } else {
            // Stored as answered. CommandSetList treats a permission as given only when the value
            // is exactly 1.
            result.permissions_[i] = companion.GetPermissionByNo(std::string(number));
        }
    }
    return result;
}

// Relies on permissions_ having the order of PermissionTable. A mistyped number reads as 0, just
// like a permission the library refused with 0.
int SelectionSwitches::Permission(std::string_view number) const {
    for (std::size_t i = 0; i < PermissionTable.size(); ++i) {
        if (PermissionTable[i] == number) {
            return permissions_[i];
        }
    }
    return 0;
}

std::vector<std::pair<std::string, std::string>> CommandSetList(const SelectionSwitches& switches,
                                                                const TextSource& texts) {
    std::vector<std::pair<std::string, std::string>> list;
    // The fixed choice goes before the permissions: Sabe-610 gets both codes with texts of its
    // own, whatever the library answered.
    if (switches.Value(SelectionSwitchId::CommandSetFixed) == 1) {
        list.emplace_back("0", texts.textOf("Lang_All_00010006_15"));
        list.emplace_back("1", texts.textOf("Lang_All_00010006_14"));
        return list;
    }
    if (switches.Permission("0142031002") == 1) {
        list.emplace_back("0", texts.textOf("Lang_All_00010006_12"));
    }
    // Independent of the test above, so the list may hold two entries, one or none. With only this
    // permission given it is a single entry with code "1"; callers must therefore go by the code
    // and not by the position.
    if (switches.Permission("0142031006") == 1) {
        list.emplace_back("1", texts.textOf("Lang_All_00010006_16"));
    }
    return list;
}

} // namespace vorn
