/*
 * Builds a feature object for a listed model from the family table, then uses it to list firmware
 * variants and to turn a variant key or a USB identifier text into an effective model name.
 * SelectFeatureClass returns an object with its row's names and rules filled in, but its offer
 * flags and resolved names are still unset. ApplyRegistryFlags therefore has to run before
 * VariantList and VariantRule, and SetNames before ModelSet and VariantKind. The variant records
 * live in a manager owned by the caller, which VariantList refills on each call.
 */
#include "catalogue/feature_classes.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/text_fill.h"
#include "platform/text_source.h"

namespace vorn {
namespace {

// Depends on BaseName alone, which is empty until SetNames has run. Any name other than the two
// constants gives "0".
std::string KindOf(const TFtnABase& object) {
    if (object.BaseName == VariantKind1Model) {
        return "1";
    }
    if (object.BaseName == VariantKind2Model) {
        return "2";
    }
    return "0";
}

} // namespace

bool UsbPredicate::Holds(std::string_view deviceText) const {
    // The empty test is needed because find reports an empty text at position 0 of any string, so
    // an unset predicate would hold for every device. The search is case-sensitive.
    return !vidPid.empty() && deviceText.find(vidPid) != std::string_view::npos;
}

void TFtnABase::ResetFields() {
    if (ResetGuard) {
        return;
    }
    // The assignment below replaces the whole object, so the row is saved first and handed to the
    // fresh one; otherwise the later Set calls would find no row and fill nothing.
    const FeatureClassRow* row = row_;
    *this = TFtnABase(row);
    // Has to follow the assignment, which puts the guard back to false. From here on further calls
    // do nothing until someone clears the guard.
    ResetGuard = true;
}

void TFtnABase::SetNames(const std::string& listed, const std::string& base) {
    ListedName = listed;
    BaseName = base;
    ListedName2 = listed;
}

void TFtnABase::SetVariantNames() {
    if (!row_) {
        return;
    }
    Variant1Name = std::string(row_->variant1Name);
    Variant2Name = std::string(row_->variant2Name);
    UsbText1 = std::string(row_->usbText1);
    UsbText2 = std::string(row_->usbText2);
    UsbText3 = std::string(row_->usbText3);
    // Name1 and Name2 start as separate copies of the variant names, so changing one later leaves
    // the other alone.
    Name1 = Variant1Name;
    Name2 = Variant2Name;
}

void TFtnABase::SetUsbRules() {
    if (!row_) {
        return;
    }
    // A missing rule leaves its predicate empty, and an empty predicate never holds, so UsbRules
    // needs no separate test for absent rules.
    if (row_->ruleA) {
        RuleAGroup = std::string(row_->ruleA->group);
        RuleAForAll = row_->ruleA->forAll;
        RuleAPredicate.vidPid = std::string(row_->ruleA->vidPid);
        RuleAName = std::string(row_->ruleA->name);
        RuleAPair = std::string(row_->ruleA->pair);
    }
    if (row_->ruleB) {
        RuleBGroup = std::string(row_->ruleB->group);
        RuleBForAll = row_->ruleB->forAll;
        RuleBPredicate.vidPid = std::string(row_->ruleB->vidPid);
        RuleBName = std::string(row_->ruleB->name);
        RuleBPair = std::string(row_->ruleB->pair);
    }
    // Rule C has no group of its own: UsbRules tries it only for models that rule B covers. The
    // text it records, UsbText3, comes from SetVariantNames, so both Set methods must have run.
    RuleCPredicate.vidPid = std::string(row_->ruleCVidPid);
    Name3 = std::string(row_->name3);
    ExactName = std::string(row_->exactName);
    ExactResult = std::string(row_->exactResult);
}

// The argument is ignored; the kind comes from BaseName, so SetNames must be called first.
void TFtnABase::ModelSet(const std::string& /*listedName*/) {
    if (!row_ || !row_->overridesModelSet) {
        return;
    }
    // The second generation has no console firmware; the first has the front sensor on every unit.
    const std::string kind = KindOf(*this);
    // Kind "1" gives console 0 and front learning 1, kind "2" gives 2 and 0, and kind "0" clears
    // both.
    ConsoleOverride = kind == "2" ? 2 : 0;
    FrontLearnOverride = kind == "1" ? 1 : 0;
}

std::string_view TFtnABase::ClassName() const {
    return row_ ? row_->className : "TFtnABase";
}

// The returned pointer points into the manager's vector, so it is valid only until the next Add or
// Clear.
const TObj_Ult_PrtVerOfToolA* TObj_Ult_PrtVerOfToolMg::Find(std::string_view key) const {
    for (const TObj_Ult_PrtVerOfToolA& record : records_) {
        if (record.Key == key) {
            return &record;
        }
    }
    return nullptr;
}

std::unique_ptr<TFtnABase> TASetFtnA::SelectFeatureClass(const std::string& listedName) const {
    const FeatureClassRow* match = nullptr;
    for (const FeatureClassRow& row : FeatureClassRows()) {
        if (row.model == listedName) {
            match = &row;
            break;
        }
    }
    auto object = std::make_unique<TFtnABase>(match);
    // The guard must be down for the reset to take effect, and the reset must come before the two
    // Set calls because it would wipe what they fill in.
    object->ResetGuard = false;
    object->ResetFields();
    object->SetVariantNames();
    object->SetUsbRules();
    return object;
}

void TASetFtnA::ApplyRegistryFlags(TFtnABase& object, std::string_view name, bool rowsMarkerExists) const {
    // OffersVariants gates VariantRule, while VariantList does not look at it and builds its lines
    // from the other offer and generation flags.
    object.OffersVariants = InBuiltinGroup(name, BuiltinGroupId::GroupOffersVariants);
    object.OffersVariant2 = InBuiltinGroup(name, BuiltinGroupId::GroupOffersVariant2);
    // The "99" test firmware is offered only on developer machines.
    object.OffersVariant99 = rowsMarkerExists && InBuiltinGroup(name, BuiltinGroupId::GroupOffersVariant99);
    object.IsV1_04 = InBuiltinGroup(name, BuiltinGroupId::GroupVariantV1_04);
    object.IsV2 = InBuiltinGroup(name, BuiltinGroupId::GroupVariantV2);
    object.IsV4 = InBuiltinGroup(name, BuiltinGroupId::GroupVariantV4);
    object.PreselectFirst = InBuiltinGroup(name, BuiltinGroupId::GroupPreselectFirst);
}

std::vector<std::pair<std::string, std::string>>
TASetFtnA::VariantList(const TFtnABase& object, const TextSource& texts,
                       TObj_Ult_PrtVerOfToolMg& manager) const {
    // Drops the records of the previous list, so that Find cannot return an entry of another
    // model.
    manager.Clear();
    std::vector<std::pair<std::string, std::string>> lines;
    auto add = [&](std::string key, std::string display, std::string description) {
        // Key and display are copied here before the next line moves them into the manager;
        // swapping the two lines would put moved-from strings in the result.
        lines.emplace_back(key, display);
        manager.Add({std::move(key), std::move(display), std::move(description)});
    };
    const std::string separator = texts.textOf("Lang_All_00010002_11");
    auto versionText = [&](std::string_view version) {
        // The placeholder is the whole "[{0}]", brackets included: a text "Version [{0}]" becomes
        // "Version V1.04.XX", and entry 1 then shows "1(Version V1.04.XX)".
        return ReplaceAll(texts.textOf("Lang_All_00210373_11"), "[{0}]", version);
    };
    auto versionDescription = [&](const std::string& version) {
        return texts.textOf("Lang_All_00210351_11") + separator + version;
    };

    // Keys "0" and "1" are in every list, whatever the flags say; "0" has an empty display and
    // description.
    add("0", "", "");
    if (object.IsV1_04) {
        const std::string v1 = versionText("V1.04.XX");
        add("1", "1(" + v1 + ")", versionDescription(v1));
    } else {
        add("1", "1", "1");
    }
    if (object.OffersVariant2) {
        // V2 wins when both generation flags are set. With neither, the entry is a plain "2".
        std::string_view version = object.IsV2 ? "V2.XX.XX" : (object.IsV4 ? "V4.XX.XX" : "");
        if (version.empty()) {
            add("2", "2", "2");
        } else {
            const std::string v2 = versionText(version);
            add("2", "2(" + v2 + ")", versionDescription(v2));
        }
    }
    if (object.OffersVariant99) {
        const std::string text = texts.textOf("Lang_All_00210378_11");
        add("99", "99(" + text + ")", text);
    }
    return lines;
}

std::optional<std::string> TASetFtnA::VariantDescription(const TObj_Ult_PrtVerOfToolMg& manager,
                                                         std::string_view key) const {
    // An empty description is still a hit: key "0" returns "", and only an unknown key returns
    // nullopt.
    if (const TObj_Ult_PrtVerOfToolA* record = manager.Find(key)) {
        return record->Description;
    }
    return std::nullopt;
}

std::optional<std::string> TASetFtnA::VariantRule(const TFtnABase& object, std::string_view key) const {
    if (!object.OffersVariants) {
        return std::nullopt;
    }
    // Stays null for keys such as "0" and "99", which name no other model, and for "2" when the
    // second variant is not offered.
    const std::string* name = nullptr;
    if (key == "1") {
        name = &object.Variant1Name;
    } else if (key == "2" && object.OffersVariant2) {
        name = &object.Variant2Name;
    }
    // A registry flag without a class that names the variant yields nothing rather than an empty
    // model name.
    if (!name || name->empty()) {
        return std::nullopt;
    }
    return *name;
}

std::string TASetFtnA::VariantKind(const TFtnABase& object) const {
    return KindOf(object);
}

std::optional<FeatureUsbMatch> TASetFtnA::UsbRules(const TFtnABase& object, std::string_view name,
                                                   std::string_view deviceText, bool lastDevice) const {
    // Both the model and the device must match. If the device does not, control falls through to
    // rule B, so a model may be covered by both rules.
    if ((object.RuleAForAll || InGroup(name, object.RuleAGroup)) && object.RuleAPredicate.Holds(deviceText)) {
        return FeatureUsbMatch{object.RuleAName, object.RuleAPair, true};
    }
    if (object.RuleBForAll || InGroup(name, object.RuleBGroup)) {
        if (object.RuleBPredicate.Holds(deviceText)) {
            return FeatureUsbMatch{object.RuleBName, object.RuleBPair, true};
        }
        if (object.RuleCPredicate.Holds(deviceText)) {
            return FeatureUsbMatch{object.Name3, object.UsbText3, true};
        }
        // A model covered by rule B ends here when neither device predicate holds, so it never
        // reaches the exact rule below.
        return std::nullopt;
    }
    // This rule does not look at the device text, so it waits for the last device; applied
    // earlier, it could give a result before a later device had been tested against rules A to C.
    if (lastDevice && !object.ExactName.empty() && name == object.ExactName) {
        return FeatureUsbMatch{object.ExactResult, {}, false};
    }
    return std::nullopt;
}

} // namespace vorn
