#pragma once
// Feature switches: does this model get this tool, option or command variant? A switch is a model
// list of the catalogue (extended by built-in groups), a built-in group, or a numbered permission of
// the commands library. Lists that the main window copies at start-up live in TCatalogueCopies and do
// not follow later edits of the catalogue file; keys marked read-now are read with
// TCatalogue::ParameterList at the moment of the test.

#include "catalogue/builtin_groups.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class TCatalogue;
class TOemClass;
class TextSource;
class CompanionHooks;

/// One key of section "ParameterSet" that the program reads.
struct ParameterKeyRow {
    std::string_view key;
    bool copied;           // copied into the main window's lists at start-up
    bool modelList = true; // false: a comma-separated value of another kind ("LirnParaSetProList")
};

/// Every "ParameterSet" key of the label catalogue file the program reads.
std::span<const ParameterKeyRow> LabelParameterKeys();

/// Every "ParameterSet" key of the mobile catalogue file (its extended keys and the edition lists).
std::span<const std::string_view> MobileParameterKeys();

/// The settings-window family keys, in the order the model's family is searched.
std::span<const std::string_view> FamilyParameterKeys();

/// The result of a switch test: whether it is on, and the list it tested.
struct SwitchResult {
    bool on = false;
    std::string list;
};

/// One general switch: its name and the "FTN_" catalogue key whose copied list it tests.
struct GeneralSwitchRow {
    std::string_view name;
    std::string_view key;
};

/// The general switches of FeatureSwitchOn.
std::span<const GeneralSwitchRow> GeneralSwitchRows();

/// The catalogue lists copied at start-up.
class TCatalogueCopies {
public:
    /// Copies the lists of the "FTN_" keys behind the general switches.
    void CopyFtnLists(const TCatalogue& catalogue);
    /// Copies every key that LabelParameterKeys marks as copied.
    void CopyWindowLists(const TCatalogue& catalogue);
    /// The copied list of `key`; "" for a key that was not copied.
    const std::string& List(std::string_view key) const;
    /// The copied list of `key`; null for a key that was not copied (callers then read it now).
    const std::string* Find(std::string_view key) const;
    /// The general switch `switchName` for `model` (CurrentModel as copied at the last selection);
    /// off with an empty list for a name outside the table.
    SwitchResult FeatureSwitchOn(std::string_view switchName, std::string_view model) const;

private:
    std::vector<std::pair<std::string, std::string>> lists_;
    void Copy(const TCatalogue& catalogue, std::string_view key);
};

/// One switch of the model-switch evaluator: a built-in group, or a catalogue list copied into
/// TFTNVar when `catalogueKey` is set.
struct ModelSwitchRow {
    std::string_view name;
    BuiltinGroupId group;
    std::string_view catalogueKey;
};

/// The switches ModelSwitchOn knows.
std::span<const ModelSwitchRow> ModelSwitchRows();

/// The feature lists held by the application state: built-in groups behind ModelSwitchOn and the
/// catalogue lists copied at start-up for it and for the edition's consistency check.
class TFTNVar {
public:
    /// Copies "NIsbtnPrintText", "IsbtnSetArabic", "IsbtnDownloadImages", "Emsk_ParameterSetting",
    /// "Esko_ParameterSetting".
    void Build(const TCatalogue& catalogue);
    /// The copy of one of the keys above; "" otherwise.
    const std::string& List(std::string_view key) const;
    /// Whether "," + connectionModel + "," occurs in the switch's list; off for an unknown name.
    SwitchResult ModelSwitchOn(std::string_view switchName, std::string_view connectionModel,
                               const TOemClass& edition) const;

private:
    std::vector<std::pair<std::string, std::string>> lists_;
};

/// The per-selection group switches, in their fixed order.
enum class SelectionSwitchId {
    BtFunctionButton,
    FactoryParaButton,
    EthernetWindow,
    PeskFineTune,
    KempNoBTPassword,
    KempRibbon,
    KempEsc,
    TulkarExtras,
    TulkarSigned,
    LidAction,
    HampNoLanguage,
    QuilBT,
    QuilReduced,
    QuilNoReprint,
    LirnAntiAdhesive,
    AntiAdhesive255,
    CommandSetFixed,
    PeskSpeedMin3,
    PeskSpeedMin2,
    LirnNoEthCom,  // 0/2
    LirnDots,      // 0/2
    LirnEpl,       // 0/2
    LirnTscName,   // 0/2
    SpeedMax4,     // 0/3
    CodePageTable, // 1 PC, 2 CP, 3 wide, 0 none
    PeskSpeedMax,  // 2 max 5, 1 max 6, 0 none
    Reserved1,     // always 0
    Reserved2,     // always 0
    Count
};

/// The 42 permission numbers fetched on every selection, in order.
std::span<const std::string_view> PermissionNumbers();

/// The names a selection is computed for.
struct SelectionModels {
    std::string currentModel;
    std::string listedModel;
    std::string baseModel;
};

/// Group switch values and permission values of the current selection.
class SelectionSwitches {
public:
    /// Computes the group switches, then asks the commands library for every permission number
    /// (four are answered 1 by built-in groups without asking).
    static SelectionSwitches Compute(const SelectionModels& models, const CompanionHooks& companion);
    int Value(SelectionSwitchId id) const { return values_[static_cast<std::size_t>(id)]; }
    /// The value of a permission number; 0 for a number outside PermissionNumbers().
    int Permission(std::string_view number) const;

private:
    std::array<int, static_cast<std::size_t>(SelectionSwitchId::Count)> values_{};
    std::array<int, 42> permissions_{};
};

/// The code=text entries of the command-language choice of the settings window that offers one.
std::vector<std::pair<std::string, std::string>> CommandSetList(const SelectionSwitches& switches,
                                                                const TextSource& texts);

} // namespace vorn
