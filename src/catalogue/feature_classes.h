#pragma once
// Model feature classes: models sold under one listed name in several hardware or firmware
// generations. A TFtnABase knows the model's firmware variants, the rules that turn a listed name and
// an attached USB device into the effective model name, and two button overrides. There is one class:
// what each listed model fills in is a row of the family table (product_tables.cpp).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class TextSource;

/// A device predicate: holds when its VID/PID text ("VID_hhhh&PID_hhhh") occurs in the device's
/// identifier text. An empty text is no predicate.
struct UsbPredicate {
    std::string vidPid;
    bool Holds(std::string_view deviceText) const;
    bool IsSet() const { return !vidPid.empty(); }
};

/// One USB rule of a feature class (rules A and B).
struct FeatureUsbRule {
    std::string_view group; // list text of the models it applies to
    bool forAll = false;    // applies to every model
    std::string_view vidPid;
    std::string_view name; // yielded name
    std::string_view pair; // recorded text
};

/// One row of the family table: the listed model a class belongs to and what its operations fill.
struct FeatureClassRow {
    std::string_view className{}; // "TFtnA_Gant"
    std::string_view model{};     // listed model name compared for equality
    // SetVariantNames
    std::string_view variant1Name{}, variant2Name{};
    std::string_view usbText1{}, usbText2{}, usbText3{};
    // SetUsbRules
    std::optional<FeatureUsbRule> ruleA{}, ruleB{};
    std::string_view ruleCVidPid{};              // rule C predicate ("" none)
    std::string_view name3{};                    // what rule C yields
    std::string_view exactName{}, exactResult{}; // rule D
    // ModelSet
    bool overridesModelSet = false;
};

/// The family table, in the order SelectFeatureClass compares the listed name.
std::span<const FeatureClassRow> FeatureClassRows();

/// The model feature object.
class TFtnABase {
public:
    TFtnABase() = default;
    explicit TFtnABase(const FeatureClassRow* row) : row_(row) {}
    TFtnABase(const TFtnABase&) = default;
    TFtnABase& operator=(const TFtnABase&) = default;
    virtual ~TFtnABase() = default;

    bool ResetGuard = false;
    std::string UsbText1, UsbText2, UsbText3;
    std::string Name1, Name2, Name3;
    std::string ExactName, ExactResult;
    std::string RuleAGroup;
    bool RuleAForAll = false;
    UsbPredicate RuleAPredicate;
    std::string RuleAName, RuleAPair;
    std::string RuleBGroup;
    bool RuleBForAll = false;
    UsbPredicate RuleBPredicate;
    std::string RuleBName, RuleBPair;
    UsbPredicate RuleCPredicate;
    std::string Variant1Name, Variant2Name;
    bool OffersVariants = false;
    bool OffersVariant2 = false;
    bool OffersVariant99 = false;
    bool PreselectFirst = false;
    bool IsV1_04 = false;
    bool IsV2 = false;
    bool IsV4 = false;
    std::string ListedName, BaseName, ListedName2;
    int ConsoleOverride = 0;    // 0 none, 1 show, 2 hide the command console button
    int FrontLearnOverride = 0; // 0 none, 1 show, 2 hide the front learning button

    /// Empties every field once; does nothing while the reset guard is set.
    void ResetFields();
    /// Stores the names the main window resolved (listed, base, listed).
    void SetNames(const std::string& listed, const std::string& base);
    virtual void SetVariantNames();
    virtual void SetUsbRules();
    virtual void ModelSet(const std::string& listedName);

    /// The class name ("TFtnABase" for the plain object).
    std::string_view ClassName() const;
    const FeatureClassRow* Row() const { return row_; }

private:
    const FeatureClassRow* row_ = nullptr;
};

/// `FirmwareVariant`: key, display and description of one variant entry.
class TObj_Ult_PrtVerOfToolA {
public:
    std::string Key, Display, Description;
};

/// Owns the variant records of one list build and finds them by key.
class TObj_Ult_PrtVerOfToolMg {
public:
    void Clear() { records_.clear(); }
    void Add(TObj_Ult_PrtVerOfToolA record) { records_.push_back(std::move(record)); }
    const TObj_Ult_PrtVerOfToolA* Find(std::string_view key) const;
    const std::vector<TObj_Ult_PrtVerOfToolA>& Records() const { return records_; }

private:
    std::vector<TObj_Ult_PrtVerOfToolA> records_;
};

/// What a USB rule of the feature object yields.
struct FeatureUsbMatch {
    std::string name;
    std::string recordedPair; // "" for the exact rule, which records nothing
    bool recorded = false;
};

/// `FeatureRegistry`: operations over a feature object; no state of its own.
class TASetFtnA {
public:
    /// The object of the class that belongs to `listedName` (plain TFtnABase when none), reset, with
    /// SetVariantNames and SetUsbRules run in that order.
    std::unique_ptr<TFtnABase> SelectFeatureClass(const std::string& listedName) const;
    /// Sets the variant offers and generations from the registry's built-in groups; "99" is offered
    /// only when the rows marker file exists.
    void ApplyRegistryFlags(TFtnABase& object, std::string_view name, bool rowsMarkerExists) const;
    /// Fills `manager` and returns the key=display lines of the model's firmware variants.
    std::vector<std::pair<std::string, std::string>>
    VariantList(const TFtnABase& object, const TextSource& texts, TObj_Ult_PrtVerOfToolMg& manager) const;
    /// The description of `key`; nullopt when the manager has no such record.
    std::optional<std::string> VariantDescription(const TObj_Ult_PrtVerOfToolMg& manager,
                                                  std::string_view key) const;
    /// The effective name of a stored variant key; nullopt when the model offers no such variant.
    std::optional<std::string> VariantRule(const TFtnABase& object, std::string_view key) const;
    /// "1", "2" or "0" by the object's base name.
    std::string VariantKind(const TFtnABase& object) const;
    /// Rules A, B, C of the object for one attached device, then the exact rule on the last device.
    std::optional<FeatureUsbMatch> UsbRules(const TFtnABase& object, std::string_view name,
                                            std::string_view deviceText, bool lastDevice) const;
};

/// The base names behind VariantKind "1" and "2".
extern const std::string_view VariantKind1Model;
extern const std::string_view VariantKind2Model;

} // namespace vorn
