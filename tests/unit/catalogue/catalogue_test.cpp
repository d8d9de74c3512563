/*
 * Checks TCatalogue against a temporary folder that holds only what the test wrote there. A
 * typical test writes small ini or text files, builds a catalogue on the folder and compares its
 * lookups with a table of cases. Several tests rewrite a file while the catalogue stays alive and
 * expect the next lookup to show the new content, which relies on the fixture noting each write.
 * The protocol lists work differently: they stay empty until BuildProtocolLists fills them for an
 * edition, and ProtocolOfModel answers from them.
 */
#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "catalogue_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace vorn {
namespace {

using test::TempFilesDir;

// GoogleTest builds a new fixture object for each test, so no test sees files left by another.
class CatalogueTest : public ::testing::Test {
protected:
    TempFilesDir files;
};

TEST_F(CatalogueTest, ParameterSetKeysGetTheirBuiltinExtension) {
    files.write("PrinterTypeList_Label.ini",
                "[ParameterSet]\nGDS=,FileModel,\nIsbtnModel=,M1,\n[Other]\nGDS=,X,\n");
    // A lookup of ParameterSet finds this lower-case header too: section names match regardless of
    // case.
    files.write("PrinterTypeList_Mobile.ini", "[parameterset]\nGDS=,MobileModel,\n");
    TCatalogue catalogue(files.path());
    struct Case {
        std::string_view file, section, key, expected;
    };
    // An extension is appended to the file's value as it stands: ",FileModel," followed by
    // ",Pesk-M3," gives the double comma in the first row. It depends on file, section and key
    // together, so GDS comes back unextended from section Other and from the mobile file.
    const Case cases[] = {
        {"PrinterTypeList_Label.ini", "ParameterSet", "GDS", ",FileModel,,Pesk-M3,"},
        {"PrinterTypeList_Label.ini", "ParameterSet", "IsbtnModel", ",M1,"},
        // A key with an extension and no file value is the built-in group alone.
        {"PrinterTypeList_Label.ini", "ParameterSet", "HaveTwoProtocol", ",Wixo-600,"},
        {"PrinterTypeList_Label.ini", "Other", "GDS", ",X,"},
        // The mobile file has its own extended keys; a label key is not extended there.
        {"PrinterTypeList_Mobile.ini", "ParameterSet", "GDS", ",MobileModel,"},
        {"PrinterTypeList_Mobile.ini", "ParameterSet", "IsbtnHeadFeed", ",TiboS-M3,"},
        {"ProtocolType.ini", "Protocol", "TSPL", ""},
        {"Missing.ini", "ParameterSet", "GDS", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::string(c.key));
        EXPECT_EQ(catalogue.ReadIni(c.file, c.section, c.key), c.expected);
    }
}

class RecordingLanguageHooks : public LanguageHooks {
public:
    // Mutable because the hook methods are const and still have to log.
    mutable std::vector<std::string> calls;
    std::string LanguageKey(const std::string& filePath, const std::string& section,
                            const std::string& key) const override {
        calls.push_back("key:" + section + ":" + key);
        EXPECT_TRUE(filePath.ends_with("/UtilityForLabelLanguage.ini"));
        return key == "_Version" ? "Prefixed_Version" : key;
    }
    std::string LanguageValue(const std::string& fileName, const std::string& section, const std::string& key,
                              std::string value) const override {
        calls.push_back("value:" + fileName + ":" + section + ":" + key);
        return value + "!";
    }
};

// The key hook runs before the value is read and the value hook after it: _Version becomes
// Prefixed_Version, the file gives 2.0, and the value hook makes it "2.0!". The log shows that the
// value hook is handed the key the caller asked for, not the redirected one. The lookup in
// Option.ini adds nothing to the log.
TEST_F(CatalogueTest, LanguageHooksServeOnlyLanguageFiles) {
    files.write("UtilityForLabelLanguage.ini", "[Global]\n_Version=1.0\nPrefixed_Version=2.0\n");
    files.write("Option.ini", "[Global]\n_Version=1.0\n");
    RecordingLanguageHooks hooks;
    TCatalogue catalogue(files.path(), nullptr, &hooks);
    EXPECT_EQ(catalogue.ReadIni("UtilityForLabelLanguage.ini", "Global", "_Version"), "2.0!");
    EXPECT_EQ(catalogue.ReadIni("Option.ini", "Global", "_Version"), "1.0");
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"key:Global:_Version",
                                                     "value:UtilityForLabelLanguage.ini:Global:_Version"}));
}

TEST_F(CatalogueTest, OptionToolTypeDefaultsToLabel) {
    TCatalogue catalogue(files.path());
    EXPECT_EQ(catalogue.ReadOptionIni("ToolType"), "Label");
    EXPECT_EQ(catalogue.ReadOptionIni("OemCo"), "");
    files.write("Option.ini", "[Option]\nToolType=Mobile\nOemCo=Mobile_X\n");
    EXPECT_EQ(catalogue.ReadOptionIni("ToolType"), "Mobile");
    EXPECT_EQ(catalogue.ReadOptionIni("OemCo"), "Mobile_X");
}

// Both stands under TSPL and CPCL and comes out as CPCL, so TSPL does not win over a CPCL entry.
// TSPL is also the answer for a model in no list, such as Nobody.
TEST_F(CatalogueTest, ProtocolOrderAndEditionListModes) {
    files.write("ProtocolType.ini", "[Protocol]\nTSPL=,Both,T1,\nCPCL=,Both,C1,\nESC=,E1,\nZPL=,Z1,\n");
    TCatalogue catalogue(files.path());
    EXPECT_EQ(catalogue.ProtocolOfModel("C1"), ProtocolTspl) << "lists are empty until the edition is known";

    TOemClass plain;
    TOemClass edited;
    edited.EscList = {2, ",X,"};   // replaces the file's list
    edited.ZplList = {3, ",Y,"};   // appended after a comma
    edited.CpclList = {5, ",E1,"}; // any other mode ignores the edition's list
    struct Case {
        const char* model;
        int plain;
        int edited;
    };
    // With the edited edition, E1 drops out of ESC, whose list is now ",X,", and the CPCL list
    // naming it is ignored in mode 5, so it falls back to TSPL.
    const Case cases[] = {
        {"Both", ProtocolCpcl, ProtocolCpcl}, {"T1", ProtocolTspl, ProtocolTspl},
        {"C1", ProtocolCpcl, ProtocolCpcl},   {"E1", ProtocolEsc, ProtocolTspl},
        {"X", ProtocolTspl, ProtocolEsc},     {"Z1", ProtocolZpl, ProtocolZpl},
        {"Y", ProtocolTspl, ProtocolZpl},     {"Nobody", ProtocolTspl, ProtocolTspl},
    };
    catalogue.BuildProtocolLists(plain);
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue.ProtocolOfModel(c.model), c.plain) << c.model;
    }
    // A second build replaces the earlier lists; if it added to them, E1 would still be ESC.
    catalogue.BuildProtocolLists(edited);
    // The file's ",Z1,", the joining comma and the edition's ",Y," put three commas in a row.
    EXPECT_EQ(catalogue.ProtocolList("ZPL"), ",Z1,,,Y,");
    for (const Case& c : cases) {
        EXPECT_EQ(catalogue.ProtocolOfModel(c.model), c.edited) << c.model;
    }
}

TEST_F(CatalogueTest, MissingProtocolFileFallsBackToTspl) {
    TCatalogue catalogue(files.path());
    catalogue.BuildProtocolLists(TOemClass{});
    EXPECT_EQ(catalogue.ProtocolOfModel("Ossa-58"), ProtocolTspl);
}

class ReplacingCompanion : public CompanionHooks {
public:
    std::optional<std::string> TransformPrtMapModel(const std::string& name) const override {
        if (name == "FileSdk") {
            return "FileSdkX";
        }
        return std::nullopt;
    }
};

// Mode 1 skips the file: EdModel gives the edition's EdSdk, and FileModel, found nowhere, keeps
// its own name. Mode 2 asks the file first, so EdModel gives FileEd, and an unmatched name again
// comes back unchanged. Mode 0 and the unlisted mode 7 end at the default passed in.
TEST_F(CatalogueTest, MapModesAskTheirSources) {
    files.write("PrinterMap.ini", "[Map]\nFileModel=FileSdk\nEdModel=FileEd\n");
    files.write("Option.ini", "[Option]\nToolType=Label\n");
    TCatalogue catalogue(files.path());
    struct Case {
        int mode;
        const char* model;
        const char* expected;
    };
    const Case cases[] = {
        {0, "FileModel", "FileSdk"},   {0, "Unknown", "Brisk"},
        {0, "Tulk-200", "Brisk"}, // the built-in maps are asked only in modes 1 and 2
        {1, "FileModel", "FileModel"}, {1, "EdModel", "EdSdk"},
        {1, "Tulk-200", "Tulk"},       {2, "FileModel", "FileSdk"},
        {2, "EdModel", "FileEd"},      {2, "OnlyEd", "OnlyEdSdk"},
        {2, "Tulk-200", "Tulk"},       {2, "Gant-108 V2", "Gant2"},
        {2, "Unknown", "Unknown"},     {7, "Unknown", "Brisk"},
    };
    for (const Case& c : cases) {
        TOemClass edition;
        edition.MapMode = c.mode;
        edition.MapList = {{"EdModel", "EdSdk"}, {"OnlyEd", "OnlyEdSdk"}};
        EXPECT_EQ(catalogue.MapModelLookup(c.model, "Brisk", edition), c.expected)
            << "mode " << c.mode << " model " << c.model;
    }
}

// The passed default counts for Label, which is assumed without Option.ini, and for Mobile; with
// Kiosk an unmapped model gives an empty name.
TEST_F(CatalogueTest, MapDefaultDependsOnToolType) {
    TCatalogue catalogue(files.path());
    EXPECT_EQ(catalogue.MapModelLookup("X", "Brisk", TOemClass{}), "Brisk") << "no PrinterMap.ini, mode 0";
    files.write("Option.ini", "[Option]\nToolType=Kiosk\n");
    EXPECT_EQ(catalogue.MapModelLookup("X", "Brisk", TOemClass{}), "");
    files.write("Option.ini", "[Option]\nToolType=Mobile\n");
    EXPECT_EQ(catalogue.MapModelLookup("X", "Brisk", TOemClass{}), "Brisk");
}

// The companion works on the name found in the map, not on the model: FileSdk becomes FileSdkX.
// Its nullopt for OtherSdk leaves that name as it was.
TEST_F(CatalogueTest, CommandsLibraryTransformsMappedNames) {
    files.write("PrinterMap.ini", "[Map]\nFileModel=FileSdk\nOther=OtherSdk\n");
    ReplacingCompanion companion;
    TCatalogue withLibrary(files.path(), &companion);
    TCatalogue without(files.path());
    EXPECT_EQ(withLibrary.MapModelLookup("FileModel", "Brisk", TOemClass{}), "FileSdkX");
    EXPECT_EQ(withLibrary.MapModelLookup("Other", "Brisk", TOemClass{}), "OtherSdk");
    EXPECT_EQ(without.MapModelLookup("FileModel", "Brisk", TOemClass{}), "FileSdk");
}

TEST_F(CatalogueTest, ModelListModes) {
    // The literal is split because a hex escape takes every hex digit that follows, and the A
    // would be read as part of \xBF.
    files.write("CompanyPrinterList_Label.txt", "\xEF\xBB\xBF"
                                                "A\r\n\r\n   \n Model B \nC");
    TCatalogue catalogue(files.path());
    struct Case {
        int mode;
        std::vector<std::string> expected;
    };
    // The byte order mark, the line ends and the blank lines are gone, but the spaces around Model
    // B stay. Mode 1 takes the edition's list alone, mode 2 puts it after the file's.
    const Case cases[] = {
        {0, {"A", " Model B ", "C"}},
        {1, {"E1", "A"}},
        {2, {"A", " Model B ", "C", "E1", "A"}}, // duplicates kept
        {9, {"A", " Model B ", "C"}},
    };
    for (const Case& c : cases) {
        TOemClass edition;
        edition.ModelListMode = c.mode;
        edition.ModelList = {"E1", "A"};
        EXPECT_EQ(catalogue.CatalogueModelList(edition), c.expected) << "mode " << c.mode;
    }
}

TEST_F(CatalogueTest, MissingModelListIsEmpty) {
    TCatalogue catalogue(files.path());
    EXPECT_TRUE(catalogue.CatalogueModelList(TOemClass{}).empty());
}

TEST_F(CatalogueTest, ModelListThatIsNoRegularFileIsNotRead) {
    // A FIFO under the list's name would block an open for reading until a writer came.
    const std::string fifo = files.path() + "/CompanyPrinterList_Label.txt";
    // Asserted because without the FIFO the file would merely be missing, and the list would be
    // empty for that reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TCatalogue catalogue(files.path());
    EXPECT_TRUE(catalogue.CompanyModelLines().empty());
}

// Neither a longer value that starts with the name (Nerbx) nor a key of that name counts.
TEST_F(CatalogueTest, StartupCheckLooksForAnExactMapValue) {
    TCatalogue catalogue(files.path());
    EXPECT_FALSE(catalogue.MapSectionHasValue("Nerb"));
    files.write("PrinterMap.ini", "[Map]\nA=Nerbx\nNerb=B\n");
    EXPECT_FALSE(catalogue.MapSectionHasValue("Nerb"));
    files.write("PrinterMap.ini", "[Map]\nA=Nerbx\nB=Nerb\n");
    EXPECT_TRUE(catalogue.MapSectionHasValue("Nerb"));
}

} // namespace
} // namespace vorn
