/*
 * Checks how a registry turns a listed model name into a feature object and then answers variant,
 * USB and override questions about it. The tests select an object first and, where variants
 * matter, pass it through ApplyRegistryFlags before asking for a list or a rule. Names go in
 * through SetNames before ModelSet derives the overrides. Most expectations sit in tables that a
 * loop runs row by row, and no test shares a registry or an object with another.
 */
#include "catalogue/feature_classes.h"
#include "platform/text_source.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

MapTextSource VariantTexts() {
    MapTextSource texts;
    // The lists below expect "firmware V1.04.XX", so the square brackets must disappear together
    // with the {0} placeholder when the version is filled in.
    texts.set("Lang_All_00210373_11", "firmware [{0}]");
    texts.set("Lang_All_00210351_11", "Version");
    texts.set("Lang_All_00010002_11", ": ");
    texts.set("Lang_All_00210378_11", "test build");
    return texts;
}

TEST(FeatureClasses, ListedNameWithoutClassGetsThePlainObject) {
    TASetFtnA registry;
    auto object = registry.SelectFeatureClass("Ossa-58");
    // The marker is passed as true so that OffersVariants staying false comes from the plain
    // object and not from an unset marker.
    registry.ApplyRegistryFlags(*object, "Ossa-58", true);
    EXPECT_EQ(object->ClassName(), "TFtnABase");
    EXPECT_FALSE(object->OffersVariants);
    EXPECT_FALSE(registry.VariantRule(*object, "1"));
    EXPECT_FALSE(registry.UsbRules(*object, "Ossa-58", "USB\\VID_2F1A&PID_1081\\1", true));
    object->SetNames("Ossa-58", "Ossa-58");
    object->ModelSet("Ossa-58");
    EXPECT_EQ(object->ConsoleOverride, 0);
    EXPECT_EQ(object->FrontLearnOverride, 0);
}

TEST(FeatureClasses, EveryRowSelectsItsClass) {
    TASetFtnA registry;
    // Walking the registry's own table means a newly added row is tested without a change here.
    for (const FeatureClassRow& row : FeatureClassRows()) {
        auto object = registry.SelectFeatureClass(std::string(row.model));
        EXPECT_EQ(object->ClassName(), row.className);
        EXPECT_TRUE(object->ResetGuard);
        EXPECT_EQ(object->Variant1Name, row.variant1Name);
    }
    // Only the capital letter differs from the listed "Gant-108", and that is enough to fall back
    // to the plain object.
    EXPECT_EQ(registry.SelectFeatureClass("gant-108")->ClassName(), "TFtnABase") << "names compare exactly";
}

struct VariantCase {
    const char* model;
    // Passed on to ApplyRegistryFlags. With true, Gant-108 gains the line for 99, but Cyro-300
    // does not, so the marker alone is not enough to offer it.
    bool rowsMarker;
    std::vector<std::pair<std::string, std::string>> lines;
};

TEST(FeatureClasses, VariantListsFollowTheRegistryFlags) {
    const MapTextSource texts = VariantTexts();
    const VariantCase cases[] = {
        {"Gant-108",
         true,
         {{"0", ""}, {"1", "1(firmware V1.04.XX)"}, {"2", "2(firmware V2.XX.XX)"}, {"99", "99(test build)"}}},
        {"Gant-108", false, {{"0", ""}, {"1", "1(firmware V1.04.XX)"}, {"2", "2(firmware V2.XX.XX)"}}},
        {"Yarl-300", false, {{"0", ""}, {"1", "1"}, {"2", "2(firmware V4.XX.XX)"}}},
        {"Vunt-410", false, {{"0", ""}, {"1", "1"}, {"2", "2"}}},
        {"Cyro-300", true, {{"0", ""}, {"1", "1"}}},
    };
    TASetFtnA registry;
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.model);
        auto object = registry.SelectFeatureClass(c.model);
        registry.ApplyRegistryFlags(*object, c.model, c.rowsMarker);
        TObj_Ult_PrtVerOfToolMg manager;
        // This leftover record makes the size check below meaningful: VariantList must empty the
        // manager before it fills it, so Gant-108 with the marker ends with 4 records and not 5.
        manager.Add({"stale", "", ""});
        EXPECT_EQ(registry.VariantList(*object, texts, manager), c.lines);
        EXPECT_EQ(manager.Records().size(), c.lines.size());
    }
    auto gant = registry.SelectFeatureClass("Gant-108");
    registry.ApplyRegistryFlags(*gant, "Gant-108", false);
    TObj_Ult_PrtVerOfToolMg manager;
    // Called for its effect on the manager, since VariantDescription looks its keys up in the
    // records stored here.
    registry.VariantList(*gant, texts, manager);
    EXPECT_EQ(registry.VariantDescription(manager, "1"), "Version: firmware V1.04.XX");
    // An offered key without a version gives an empty text, while 99, not offered with the marker
    // off, gives no value at all.
    EXPECT_EQ(registry.VariantDescription(manager, "0"), "");
    EXPECT_FALSE(registry.VariantDescription(manager, "99"));
}

TEST(FeatureClasses, VariantRuleYieldsOnlyOfferedVariants) {
    TASetFtnA registry;
    struct Case {
        const char* model;
        const char* key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Gant-108", "1", "Gant-108 V1"}, {"Gant-108", "2", "Gant-108 V2"},
        {"Gant-108", "99", std::nullopt}, {"Gant-108", "0", std::nullopt},
        {"Cyro-300", "1", "Cyro-300 V1"}, {"Cyro-300", "2", std::nullopt}, // no variant 2 offered
        {"Ossa-58", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        auto object = registry.SelectFeatureClass(c.model);
        // The marker is on, so Gant-108 does list 99 here, and the rule must still yield no name
        // for it. Keys 1 and 2 yield the model name plus V1 or V2.
        registry.ApplyRegistryFlags(*object, c.model, true);
        EXPECT_EQ(registry.VariantRule(*object, c.key), c.expected) << c.model << " key " << c.key;
    }
}

TEST(FeatureClasses, UsbRulesInOrder) {
    TASetFtnA registry;
    struct Case {
        // Selects the feature object, while the next field is the name the rules test; the two
        // differ in rows such as "Vunt-410" with "Vunt-410 V2".
        const char* listed;
        const char* name;
        const char* device;
        // Tells the rules that no further device follows. The same unknown device yields nothing
        // for "Vunt-410" with false and "Vunt-410 V1" with true.
        bool last;
        std::optional<std::string> yielded;
        std::string recorded;
    };
    const Case cases[] = {
        // Rule A
        {"Vunt-410", "Vunt-410", "USB\\VID_2F1A&PID_4101\\S1", false, "Vunt-410 V1", "VID_2F1A&PID_4101"},
        {"Vunt-410", "Vunt-410 V1", "USB\\VID_2F1A&PID_4101\\S1", false, "Vunt-410 V1", "VID_2F1A&PID_4101"},
        // Rule B, then rule C for the same names
        {"Vunt-410", "Vunt-410 V2", "USB\\VID_2F1A&PID_9412\\S1", false, "Vunt-410 V2", "VID_2F1A&PID_9412"},
        {"Vunt-410", "Vunt-410 V2", "USB\\VID_2F1A&PID_4100\\S1", false, "Vunt-410 V1", "VID_2F1A&PID_4100"},
        {"Vunt-410", "Vunt-410 V2", "USB\\VID_2F1A&PID_7777\\S1", true, std::nullopt, ""},
        // Exact rule on the last device only, recording nothing
        {"Vunt-410", "Vunt-410", "USB\\VID_2F1A&PID_7777\\S1", false, std::nullopt, ""},
        {"Vunt-410", "Vunt-410", "USB\\VID_2F1A&PID_7777\\S1", true, "Vunt-410 V1", ""},
        // Lower-case identifiers do not match
        {"Vunt-410", "Vunt-410 V1", "usb\\vid_2f1a&pid_4101", false, std::nullopt, ""},
        // Rule A for all models
        {"Yarl-300BT", "Anything", "USB\\VID_2F1A&PID_9312\\S", false, "Yarl-300BT V2", "VID_2F1A&PID_9312"},
        // Exact rule alone
        {"Zell-220", "Zell-220", "", true, "Zell-220 V1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.device);
        auto object = registry.SelectFeatureClass(c.listed);
        const auto match = registry.UsbRules(*object, c.name, c.device, c.last);
        // Must stop the test on a mismatch, because the expected name is dereferenced below
        // whenever a match came back.
        ASSERT_EQ(match.has_value(), c.yielded.has_value());
        if (match) {
            EXPECT_EQ(match->name, *c.yielded);
            EXPECT_EQ(match->recordedPair, c.recorded);
            // The flag and the text have to agree: a match by the exact rule leaves the pair empty
            // and the flag false.
            EXPECT_EQ(match->recorded, !c.recorded.empty());
        }
    }
}

TEST(FeatureClasses, ModelSetOverridesByVariantKind) {
    TASetFtnA registry;
    struct Case {
        const char* listed;
        const char* base;
        const char* kind;
        int console;
        int frontLearn;
    };
    const Case cases[] = {
        {"Zell-220", "Zell-220 V2", "2", 2, 0},
        {"Zell-220", "Zell-220 V1", "1", 0, 1},
        {"Zell-220", "Zell-220", "0", 0, 0},
        // Only the class that overrides ModelSet sets overrides.
        {"Gant-108", "Zell-220 V2", "2", 0, 0},
    };
    for (const Case& c : cases) {
        auto object = registry.SelectFeatureClass(c.listed);
        object->SetNames(c.listed, c.base);
        // Needs SetNames first, because the argument is only the listed name while the kind
        // follows the base name. Listed "Zell-220" with base "Zell-220 V2" gives kind 2 and
        // console override 2; base "Zell-220 V1" gives front learning override 1 instead.
        object->ModelSet(c.listed);
        EXPECT_EQ(registry.VariantKind(*object), c.kind) << c.listed << "/" << c.base;
        EXPECT_EQ(object->ConsoleOverride, c.console) << c.listed << "/" << c.base;
        EXPECT_EQ(object->FrontLearnOverride, c.frontLearn) << c.listed << "/" << c.base;
    }
}

TEST(FeatureClasses, ResetGuardKeepsFieldsUntilCleared) {
    TFtnABase object;
    object.Name1 = "kept";
    object.ResetFields();
    EXPECT_TRUE(object.Name1.empty());
    object.Name1 = "kept";
    // The first reset emptied the name and left the guard set, so this second one does nothing
    // until the guard is cleared by hand.
    object.ResetFields();
    EXPECT_EQ(object.Name1, "kept");
    object.ResetGuard = false;
    object.ResetFields();
    EXPECT_TRUE(object.Name1.empty());
}

} // namespace
} // namespace vorn
