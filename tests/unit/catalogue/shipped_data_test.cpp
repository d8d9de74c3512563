// The product data shipped in data/files and the built-in tables must agree: every list, switch,
// group and feature class reaches at least one real model, every name they hold is a model of the
// product line, and every model is driven in an explicit command language.

#include "catalogue/builtin_groups.h"
#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "catalogue/feature_classes.h"
#include "catalogue/feature_switches.h"
#include "catalogue/model_group.h"
#include "platform/ini.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace vorn {
namespace {

// The macro has to be a string literal, since it is joined to the path at compile time. The tests
// read the data in the source tree, so an edit there is seen without an install step.
const std::string FilesDir = VORN_SOURCE_DIR "/data/files";

// The groups the windows' rules name; each must exist in the built-in table.
constexpr std::string_view GroupsTheWindowsTest[] = {"GroupAntiAdhesive255",
                                                     "GroupBtFunctionButton",
                                                     "GroupCodePageCP",
                                                     "GroupCodePagePC",
                                                     "GroupCodePageProtocol",
                                                     "GroupCodePageWide",
                                                     "GroupConsoleDpl",
                                                     "GroupConsoleExtra",
                                                     "GroupCpclModeQuery",
                                                     "GroupCpclQueryA",
                                                     "GroupCpclQueryB",
                                                     "GroupCpclReplyOne",
                                                     "GroupCpclReplyZero",
                                                     "GroupEthernetWindow",
                                                     "GroupExtraFeeds",
                                                     "GroupFactoryParaButton",
                                                     "GroupFileLangAll",
                                                     "GroupFileLangTsplDpl",
                                                     "GroupFirmwareUsbCheck",
                                                     "GroupFrontAdOnly",
                                                     "GroupFrontLearnConfirm",
                                                     "GroupFrontRaw",
                                                     "GroupFrontUsbChoice",
                                                     "GroupHampNoLanguage",
                                                     "GroupKeepListedName",
                                                     "GroupKempEsc",
                                                     "GroupKempNoBTPassword",
                                                     "GroupKempRibbon",
                                                     "GroupLidAction",
                                                     "GroupLirnAntiAdhesive",
                                                     "GroupLirnDots",
                                                     "GroupLirnDpl",
                                                     "GroupLirnEpl",
                                                     "GroupLirnNoEthCom",
                                                     "GroupLirnTscName",
                                                     "GroupMileageThousandths",
                                                     "GroupNoConsole",
                                                     "GroupNoFirmwareRow",
                                                     "GroupNoProduceDate",
                                                     "GroupNoSystemOptions",
                                                     "GroupNoTransform",
                                                     "GroupParaSetDuloExtra",
                                                     "GroupParaSetTulkar",
                                                     "GroupPeskBT",
                                                     "GroupPeskEthernet",
                                                     "GroupPeskFineTune",
                                                     "GroupPeskSpeedMax5",
                                                     "GroupPeskSpeedMax6",
                                                     "GroupPeskSpeedMin2",
                                                     "GroupPeskSpeedMin3",
                                                     "GroupPrintHeightChoice",
                                                     "GroupPrintMultiLine",
                                                     "GroupPrintRowHeight",
                                                     "GroupPrintTextForm1Excluded",
                                                     "GroupPrintTextHidden",
                                                     "GroupPrintTextSdkAlias",
                                                     "GroupPrintTextType1Excluded",
                                                     "GroupProduceTimeRaw",
                                                     "GroupQuilBT",
                                                     "GroupQuilNoReprint",
                                                     "GroupQuilReduced",
                                                     "GroupRawSelfTest",
                                                     "GroupRfidCpclLabel",
                                                     "GroupRfidNoPrelude",
                                                     "GroupRfidPrintAfter",
                                                     "GroupRfidPrintPrelude",
                                                     "GroupRfidSplitWriteRead",
                                                     "GroupRfidVersion",
                                                     "GroupSdkLirnet",
                                                     "GroupSdkLirnox",
                                                     "GroupSdkOsselo",
                                                     "GroupSdkPesk",
                                                     "GroupSpeedMax4",
                                                     "GroupStorageLirn",
                                                     "GroupTemplates",
                                                     "GroupTulkarExtras",
                                                     "GroupTulkarSigned",
                                                     "GroupUsbIdentify",
                                                     "GroupVersionByPrinterVersion"};

// Groups tested on the SDK model name rather than on a model name.
bool HoldsSdkNames(BuiltinGroupId id) {
    // Members of these groups are looked up among the SDK names of PrinterMap.ini, because they
    // would not be found among the product's model names. A new group of SDK names has to be added
    // here, or its members are reported as unknown models.
    return id == BuiltinGroupId::GroupSdkLirnet || id == BuiltinGroupId::GroupSdkLirnox ||
           id == BuiltinGroupId::GroupSdkPesk || id == BuiltinGroupId::GroupSdkOsselo ||
           id == BuiltinGroupId::GroupPrintTextSdkAlias;
}

// Loads the shipped catalogue and gathers the names the tests accept as real. GoogleTest builds a
// fresh fixture for each test, so the sets are collected again every time and a test cannot leave
// changes behind for the next one.
class ShippedData : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& model : catalogue.CompanyModelLines()) {
            offered.insert(model);
        }
        // An edition can bring models of its own, so the company's lines alone would make correct
        // list members look unknown.
        for (const EditionRow& row : EditionRows()) {
            const TOemClass edition =
                CreateEdition({std::string(row.toolType), std::string(row.oemCo), "", true, nullptr});
            offered.insert(edition.ModelList.begin(), edition.ModelList.end());
        }
        // Effective names such as "Vunt-410 V1" come out of the USB and variant rules, so they are
        // collected from the rule tables and not from the add dialog's lists.
        for (const FixedUsbRule& rule : FixedUsbRuleTable()) {
            resolved.insert(std::string(rule.yieldName));
        }
        for (const FeatureClassRow& row : FeatureClassRows()) {
            for (std::string_view name : {row.variant1Name, row.variant2Name, row.name3, row.exactResult}) {
                // An empty field means the row has no such name. Inserting it would make the empty
                // string count as a known model.
                if (!name.empty()) {
                    resolved.insert(std::string(name));
                }
            }
            // Both rules are optional, and only a rule that is present contributes the name it
            // yields.
            for (const auto& rule : {row.ruleA, row.ruleB}) {
                if (rule) {
                    resolved.insert(std::string(rule->name));
                }
            }
        }
        // Has to follow the loops above, since it copies what they collected; a name added to
        // either set later would be missing here.
        known = offered;
        known.insert(resolved.begin(), resolved.end());
        // Only the right-hand side of each map line is kept, because that is the SDK name; the
        // left-hand side is the model and is checked in the last test.
        for (const auto& [model, sdkModel] : ini::readSection(FilesDir + "/PrinterMap.ini", "Map")) {
            sdkNames.insert(sdkModel);
        }
    }

    // The list has members, and every member is a model of the product line: one offered by the add
    // dialog of some edition, or an effective name that the name resolution yields.
    void ExpectRealMembers(std::string_view what, std::string_view list) const {
        // Puts the list's name and full text into each failure below, which matters because many
        // tables pass through this one helper.
        SCOPED_TRACE(std::string(what) + " = " + std::string(list));
        const std::vector<std::string> members = SplitModelList(list);
        // An empty list would pass the loop below without a single check. The assertion leaves
        // only this helper, so the calling test goes on with its next list.
        ASSERT_FALSE(members.empty());
        // Group membership looks for the name with a comma on both sides. In "A,B" neither A nor B
        // would match, although splitting the text still finds both.
        EXPECT_TRUE(list.starts_with(",") && list.ends_with(",")) << "outer commas missing";
        for (const std::string& member : members) {
            EXPECT_TRUE(known.contains(member)) << "unknown model " << member;
        }
    }

    // Built before SetUp runs, which already reads the company's models from it.
    TCatalogue catalogue{FilesDir};
    std::set<std::string> offered;  // models the add dialog offers in some edition
    std::set<std::string> resolved; // effective names the name resolution yields
    std::set<std::string> known;    // both
    std::set<std::string> sdkNames;
};

// Compares in both directions: first every key in the file must be one the program reads, then
// every key the program reads must have a value. A misspelled key in the file fails in both loops,
// once as unknown and once as missing.
TEST_F(ShippedData, EveryLabelCatalogueKeyIsKnownAndHasMembers) {
    const auto keys = LabelParameterKeys();
    for (const auto& [key, value] :
         ini::readSection(FilesDir + "/PrinterTypeList_Label.ini", "ParameterSet")) {
        EXPECT_TRUE(std::any_of(keys.begin(), keys.end(),
                                [&key = key](const ParameterKeyRow& row) { return row.key == key; }))
            << "key the program never reads: " << key;
    }
    for (const ParameterKeyRow& row : keys) {
        const std::string value = catalogue.ParameterList(row.key);
        // Rows without this mark hold something other than model names, so only their presence can
        // be checked.
        if (row.modelList) {
            ExpectRealMembers(row.key, value);
        } else {
            EXPECT_FALSE(value.empty()) << row.key;
        }
    }
}

TEST_F(ShippedData, EveryMobileCatalogueKeyIsKnownAndHasMembers) {
    const auto keys = MobileParameterKeys();
    for (const auto& [key, value] :
         ini::readSection(FilesDir + "/PrinterTypeList_Mobile.ini", "ParameterSet")) {
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    }
    for (std::string_view key : keys) {
        // Read directly by file, section and key, and every mobile key is held to the rules for a
        // model list; there is no mark for other kinds of value as in the label table.
        ExpectRealMembers(key, catalogue.ReadIni(MobileCatalogueFile, ParameterSetSection, key));
    }
}

TEST_F(ShippedData, EveryBuiltinGroupHasRealMembers) {
    // Checks by name, so a group that is renamed or dropped in the table fails here even if
    // everything left in the table is consistent.
    for (std::string_view name : GroupsTheWindowsTest) {
        EXPECT_TRUE(FindBuiltinGroup(name).has_value()) << name;
    }
    // The enumerators are expected to run from 0 without gaps, with GroupCount as the end marker,
    // so a new group is covered as soon as it stands before that marker.
    for (int i = 0; i < static_cast<int>(BuiltinGroupId::GroupCount); ++i) {
        const auto id = static_cast<BuiltinGroupId>(i);
        // Goes from number to name and back. It has to stop the test, because with a shifted table
        // the checks below would judge one group by the rules of another.
        ASSERT_EQ(FindBuiltinGroup(BuiltinGroupName(id)), id) << "table out of enum order at " << i;
        if (HoldsSdkNames(id)) {
            for (const std::string& member : SplitModelList(BuiltinGroup(id))) {
                EXPECT_TRUE(sdkNames.contains(member)) << BuiltinGroupName(id) << ": " << member;
            }
            // The loop above checks nothing for an empty group, so emptiness needs its own check.
            EXPECT_FALSE(BuiltinGroup(id).empty());
        } else if (id == BuiltinGroupId::GroupFirmwareUsbCheck) {
            // Nine entries: models and one edition identity, a model name and its key in parentheses.
            const auto entries = SplitModelList(BuiltinGroup(id));
            EXPECT_EQ(entries.size(), 9u);
            // The identity entry has to stay last. The pattern wants some text followed by exactly
            // 32 digits or capital letters A to F in parentheses, which is why this group cannot
            // go through the check for model names.
            EXPECT_THAT(entries.back(), ::testing::MatchesRegex(R"(.+\([0-9A-F]{32}\))"));
        } else {
            ExpectRealMembers(BuiltinGroupName(id), BuiltinGroup(id));
        }
    }
    // These members are appended to the lists read from the file, so an unknown name would reach a
    // switch even if the shipped file were correct.
    for (const BuiltinExtensionRow& row : BuiltinExtensions()) {
        ExpectRealMembers(row.key, row.group);
    }
}

TEST_F(ShippedData, SwitchesReachAModel) {
    TCatalogueCopies copies;
    copies.CopyFtnLists(catalogue);
    for (const GeneralSwitchRow& row : GeneralSwitchRows()) {
        // The empty model name is never meant to match; the call is made for the list that comes
        // back with the answer.
        const std::string list = copies.FeatureSwitchOn(row.name, "").list;
        ExpectRealMembers(row.name, list);
        // Feeds the list's own first member back in, which proves that the switch tests the same
        // list it reports.
        EXPECT_TRUE(copies.FeatureSwitchOn(row.name, SplitModelList(list).front()).on) << row.name;
    }
    TFTNVar lists;
    lists.Build(catalogue);
    for (const ModelSwitchRow& row : ModelSwitchRows()) {
        // A default edition is used because the mobile field edition swaps the list of the print
        // text switch for a built-in group.
        ExpectRealMembers(row.name, lists.ModelSwitchOn(row.name, "", TOemClass{}).list);
    }
}

TEST_F(ShippedData, FeatureClassesAndUsbRulesNameRealModels) {
    // Four capital hexadecimal digits for each number. Device texts are compared with case, so a
    // rule written in lower case would never match the form used in the device rows of the other
    // tests.
    const auto vidPid = ::testing::MatchesRegex("VID_[0-9A-F]{4}&PID_[0-9A-F]{4}");
    for (const FeatureClassRow& row : FeatureClassRows()) {
        // Stricter than the check on list members: the row is selected by the listed name, so a
        // name that only the resolution yields would not do.
        EXPECT_TRUE(offered.contains(std::string(row.model))) << row.className;
        for (std::string_view text : {row.usbText1, row.usbText2, row.usbText3, row.ruleCVidPid}) {
            // An empty text means that the row does not use this field.
            if (!text.empty()) {
                EXPECT_THAT(std::string(text), vidPid) << row.className;
            }
        }
        for (const auto& rule : {row.ruleA, row.ruleB}) {
            if (rule) {
                EXPECT_THAT(std::string(rule->vidPid), vidPid) << row.className;
                // A rule for all models does not depend on its group, so the group is checked only
                // for the others.
                if (!rule->forAll) {
                    ExpectRealMembers(row.className, rule->group);
                    // The feature object's rules run inside the USB identity check only.
                    for (const std::string& model : SplitModelList(rule->group)) {
                        EXPECT_TRUE(InBuiltinGroup(model, BuiltinGroupId::GroupUsbIdentify)) << model;
                    }
                }
            }
        }
    }
    // The fixed rules are held to the same condition as the rules of the feature classes: a model
    // outside the USB identity group would never get as far as its rule.
    for (const FixedUsbRule& rule : FixedUsbRuleTable()) {
        EXPECT_THAT(std::string(rule.vidPid), vidPid);
        for (const std::string& model : SplitModelList(rule.group)) {
            EXPECT_TRUE(InBuiltinGroup(model, BuiltinGroupId::GroupUsbIdentify)) << model;
        }
    }
    // Stops after one digit of the product number, so as a prefix it covers 4096 numbers, from 000
    // to FFF in the other three digits. The pattern must match the whole text, so a full
    // four-digit number fails here.
    EXPECT_THAT(std::string(UpdateUsbPrefix), ::testing::MatchesRegex("VID_[0-9A-F]{4}&PID_[0-9A-F]"));
}

TEST_F(ShippedData, EveryModelOfEveryEditionHasAnExplicitProtocol) {
    // The edition with an empty company name is added by hand, ahead of those built from the
    // edition table.
    std::vector<TOemClass> editions{CreateEdition({"Label", "", "", true, nullptr})};
    for (const EditionRow& row : EditionRows()) {
        editions.push_back(
            CreateEdition({std::string(row.toolType), std::string(row.oemCo), "", true, nullptr}));
    }
    for (const TOemClass& edition : editions) {
        // Each edition gets its own catalogue, since the protocol lists are built into that
        // object. Sharing one could let the lists of an earlier edition hide a gap in a later one.
        TCatalogue withEdition(FilesDir);
        withEdition.BuildProtocolLists(edition);
        std::vector<std::string> models = withEdition.CatalogueModelList(edition);
        // Without an edition row the effective names are tested as well, because a model may be
        // driven under the name its USB or variant rule yields and needs a protocol under that
        // name too.
        if (edition.Row == nullptr) {
            models.insert(models.end(), resolved.begin(), resolved.end());
        }
        for (const std::string& model : models) {
            const bool listed = std::any_of(
                std::begin({"TSPL", "CPCL", "ESC", "ZPL"}), std::end({"TSPL", "CPCL", "ESC", "ZPL"}),
                [&](const char* name) { return InGroup(model, withEdition.ProtocolList(name)); });
            EXPECT_TRUE(listed) << edition.EditionKey << ": " << model;
        }
    }
}

TEST_F(ShippedData, OptionsMapAndStartupCheck) {
    const std::string toolType = catalogue.ReadOptionIni("ToolType");
    const std::string oemCo = catalogue.ReadOptionIni("OemCo");
    // The shipped options have to name an edition that exists. A null row means that no entry fits
    // the tool type and company pair, which is also how the plain edition above is recognised.
    EXPECT_NE(CreateEdition({toolType, oemCo, "", false, nullptr}).Row, nullptr) << oemCo;
    EXPECT_TRUE(catalogue.MapSectionHasValue("Nerb"));
    // Checks only the model side of each line, so a line for a misspelled model is caught here but
    // a wrong SDK name is not.
    for (const auto& [model, sdkModel] : ini::readSection(FilesDir + "/PrinterMap.ini", "Map")) {
        EXPECT_TRUE(known.contains(model)) << model;
    }
    const TOemClass plain;
    // Fixed results for two models, looked up with a plain edition, catch a changed SDK name that
    // the loop above would let through.
    EXPECT_EQ(catalogue.MapModelLookup("Lirn-412", DefaultSdkModel, plain), "Lirn412");
    EXPECT_EQ(catalogue.MapModelLookup("Ossa-58", DefaultSdkModel, plain), "Brisk");
}

} // namespace
} // namespace vorn
