/*
 * Checks how CreateEdition turns a tool type and an edition name into a TOemClass, and what the
 * caption and consistency functions make of the result. The pair selects a row of the edition
 * table; without a matching row the object keeps plain defaults and a null Row. The remaining
 * inputs are a home folder for edition data, the programmer flag and a text source, which is null
 * in tests that do not look at texts.
 */
#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "catalogue/feature_switches.h"
#include "catalogue_fixture.h"
#include "platform/text_source.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::TempFilesDir;

// Returned by value, so a test keeps the result in a local variable before handing its address to
// CreateEdition.
MapTextSource Texts() {
    MapTextSource texts;
    texts.set("FormMain_Label_Caption", "Label Utility");
    texts.set("Lang_All_00210171_11", "Printer Tool");
    texts.set("Lang_All_00210172_11", "Dealer");
    return texts;
}

TEST(Editions, UnknownPairsGiveThePlainDefaults) {
    // A pair matches only as a whole and in exact case: the dealer name exists under Label, but
    // neither Mobile nor label finds it.
    const std::pair<const char*, const char*> pairs[] = {{"Label", ""},
                                                         {"Label", "Label_Nobody"},
                                                         {"Mobile", "Label_Vorn_Dealer"},
                                                         {"label", "Label_Vorn_Dealer"}};
    for (const auto& [toolType, oemCo] : pairs) {
        const TOemClass edition = CreateEdition({toolType, oemCo, "/nonexistent", false, nullptr});
        SCOPED_TRACE(std::string(toolType) + "/" + oemCo);
        EXPECT_EQ(edition.Row, nullptr);
        EXPECT_EQ(edition.ToolType, toolType);
        EXPECT_EQ(edition.EditionKey, oemCo);
        EXPECT_EQ(edition.TsplList.mode, 1);
        EXPECT_EQ(edition.EscList.mode, 1);
        EXPECT_EQ(edition.ModelListMode, 0);
        EXPECT_EQ(edition.MapMode, 0);
        EXPECT_EQ(edition.VersionMode, 0);
        EXPECT_EQ(edition.ToolLanguageRow, 0);
        EXPECT_EQ(edition.LanguageIdRow, 1);
        EXPECT_EQ(edition.DialogMode, 0);
        EXPECT_TRUE(edition.EditionDataFolder.empty());
        EXPECT_TRUE(edition.OfferedLanguageIds().empty());
    }
}

// The expected modes are those the catalogue acts on: list mode 3 appends the edition's protocol
// list to the file's and mode 2 replaces it, while model list mode 2 joins both model lists and
// mode 1 takes the edition's alone.
TEST(Editions, RowsSetTheirColumns) {
    const MapTextSource texts = Texts();
    const TOemClass dealer = CreateEdition({"Label", "Label_Vorn_Dealer", "", false, &texts});
    EXPECT_EQ(dealer.TsplList.mode, 3);
    EXPECT_EQ(dealer.CpclList.mode, 2);
    EXPECT_EQ(dealer.ModelListMode, 2);
    EXPECT_EQ(dealer.ModelList, (std::vector<std::string>{"Dealer-100"}));
    EXPECT_EQ(dealer.MapMode, 2);
    EXPECT_EQ(dealer.MapLookup("Dealer-100"), "Ossan");
    // Map keys are case-sensitive, and a miss gives an empty string.
    EXPECT_EQ(dealer.MapLookup("dealer-100"), "");
    EXPECT_EQ(dealer.CaptionSuffix, "--Dealer");
    EXPECT_EQ(dealer.OfferedLanguageIds(), (std::vector<std::string>{"2052", "1033", "1042"}));

    const TOemClass northwind = CreateEdition({"Label", "Label_Northwind_Retail", "", false, &texts});
    EXPECT_EQ(northwind.ModelListMode, 1);
    EXPECT_EQ(northwind.MapMode, 1);
    EXPECT_EQ(northwind.DialogMode, 2);
    EXPECT_EQ(northwind.LanguageIdRow, 0);
    EXPECT_TRUE(northwind.PrefixedLanguageKeys());
    EXPECT_EQ(northwind.OfferedLanguageIds().size(), 6u);

    const TOemClass field = CreateEdition({"Mobile", "Mobile_TiboS_Field", "", false, &texts});
    EXPECT_TRUE(field.PrintTextSwitchBuiltin());
    EXPECT_FALSE(dealer.PrintTextSwitchBuiltin());
}

TEST(Editions, ProgrammerAccessAddsModels) {
    const TOemClass normal = CreateEdition({"Label", "Label_Vorn_Dealer", "", false, nullptr});
    const TOemClass programmer = CreateEdition({"Label", "Label_Vorn_Dealer", "", true, nullptr});
    // The extra models follow the normal one, whose place in the list does not change.
    EXPECT_EQ(programmer.ModelList,
              (std::vector<std::string>{"Dealer-100", "Dealer-100 Proto", "Dealer-200 Proto"}));
    EXPECT_EQ(normal.ModelList.size(), 1u);
}

// The folder is the home path, the product code and OcUserData, with a closing slash.
// CreateEdition also creates it on disk, so the test passes a temporary home that is removed
// afterwards.
TEST(Editions, IdentityBuildsTheDataFolder) {
    TempFilesDir home;
    const TOemClass service = CreateEdition({"Label", "Label_Vorn_Service", home.path(), false, nullptr});
    EXPECT_EQ(service.ProductCode, "VornSvc02");
    EXPECT_EQ(service.IdentityString.size(), 32u);
    EXPECT_EQ(service.EditionDataFolder, home.path() + "/VornSvc02/OcUserData/");
    EXPECT_TRUE(std::filesystem::is_directory(service.EditionDataFolder));

    const TOemClass neutral = CreateEdition({"Label", "Label_Neutral_OfAllA", home.path(), false, nullptr});
    EXPECT_TRUE(neutral.EditionDataFolder.empty()) << "no identity: the default data folder applies";
}

TEST(Editions, CaptionModes) {
    const MapTextSource texts = Texts();
    struct Case {
        const char* oemCo;
        const char* expected;
    };
    // Two spaces separate the title from the version. In the dealer row "VORN ", the shared
    // caption, the suffix "--Dealer" and the edition's own V3.2.0 are put together, and the 1.0.7
    // passed in is not shown. Mode 2 gives the same caption as no edition at all.
    const Case cases[] = {
        {"", "Label Utility  1.0.7"},
        {"Label_Vorn_Service", "Label Utility  1.0.7"},              // mode 2
        {"Label_Vorn_Dealer", "VORN Label Utility--Dealer  V3.2.0"}, // mode 1, own version
        {"Label_Northwind_Retail", "Northwind Printer Tool  1.0.7"}, // mode 1, shared caption text
    };
    for (const Case& c : cases) {
        const TOemClass edition = CreateEdition({"Label", c.oemCo, "", false, &texts});
        EXPECT_EQ(MainWindowCaption(edition, texts, "1.0.7"), c.expected) << c.oemCo;
    }
}

TEST(Editions, ConsistencyCheckReportsEachDifferingList) {
    TempFilesDir files;
    // The first list names both TiboS-M2 and Emsk-M1 and draws no message. Each of the other two
    // lacks one of them, and each gives one message, for image download and for parameter setting.
    files.write("PrinterTypeList_Label.ini",
                "[ParameterSet]\nIsbtnSetArabic=,TiboS-M2,Emsk-M1,\n"
                "IsbtnDownloadImages=,TiboS-M2,\nEmsk_ParameterSetting=,Emsk-M1,\n");
    TCatalogue catalogue(files.path());
    TFTNVar lists;
    // The check reads the lists from this object, so they are built from the catalogue first.
    lists.Build(catalogue);
    const TOemClass field = CreateEdition({"Mobile", "Mobile_TiboS_Field", "", false, nullptr});
    EXPECT_EQ(EditionConsistencyMessages(field, lists),
              (std::vector<std::string>{"配置信息不一致:图片下载(ERRNO:20191101_102602)",
                                        "配置信息不一致:参数设置(ERRNO:20191101_104401)"}));
    // An edition without a row has nothing to compare and reports nothing, even with the same
    // lists.
    EXPECT_TRUE(EditionConsistencyMessages(TOemClass{}, lists).empty());
}

// Comparing addresses proves more than equal content: if two rows shared a pair, the lookup could
// return only one of them and the other would fail here. It also needs EditionRows to give access
// to the same table that CreateEdition searches, not to a copy.
TEST(Editions, EveryRowIsSelectedByItsOwnPair) {
    for (const EditionRow& row : EditionRows()) {
        SCOPED_TRACE(std::string(row.className));
        EXPECT_TRUE(row.oemCo.starts_with(std::string(row.toolType) + "_"));
        EXPECT_EQ(CreateEdition({std::string(row.toolType), std::string(row.oemCo), "", false, nullptr}).Row,
                  &row);
    }
}

} // namespace
} // namespace vorn
