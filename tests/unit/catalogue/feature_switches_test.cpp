#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "catalogue/feature_switches.h"
#include "catalogue_fixture.h"
#include "platform/text_source.h"

#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace vorn {
namespace {

using test::TempFilesDir;

// A switch name starts with FTNNo_ while its ini key starts with FTN_, so asking with the key
// itself gives off and an empty list. The file's ",P1,P2," and the program's ",Pesk-M3," are
// joined as they are, which explains the double comma in the expected text. "P" stays off because
// names are matched whole.
TEST(FeatureSwitches, GeneralSwitchesTestTheirCopiedLists) {
    TempFilesDir files;
    files.write("PrinterTypeList_Label.ini",
                "[ParameterSet]\nFTN_PrintText_Type1=,P1,P2,\nFTN_DfuBin_Visible=,D1,\nGDS=,G1,\n");
    TCatalogue catalogue(files.path());
    TCatalogueCopies copies;
    copies.CopyFtnLists(catalogue);
    struct Case {
        const char* name;
        const char* model;
        bool on;
        // The list comes back even when the switch is off for the model, so it is checked in the
        // rows with false too.
        const char* list;
    };
    const Case cases[] = {
        // The file's list with the program's own members appended.
        {"FTNNo_PrintText_Type1", "P2", true, ",P1,P2,,Pesk-M3,"},
        {"FTNNo_PrintText_Type1", "P", false, ",P1,P2,,Pesk-M3,"},
        {"FTNNo_DfuBin_Visible", "D1", true, ",D1,"},
        // Asked by no tool, yet on exactly for the members (here only the program's own one).
        {"FTNNo_PaperWidth_1", "Pesk-M3", true, ",Pesk-M3,"},
        {"FTNNo_PaperWidth_1", "P1", false, ",Pesk-M3,"},
        {"FTNNo_Unknown", "P1", false, ""},
        {"FTN_PrintText_Type1", "P1", false, ""}, // the key is not a switch name
    };
    for (const Case& c : cases) {
        const SwitchResult result = copies.FeatureSwitchOn(c.name, c.model);
        EXPECT_EQ(result.on, c.on) << c.name << " " << c.model;
        EXPECT_EQ(result.list, c.list) << c.name;
    }
}

TEST(FeatureSwitches, CopiesDoNotFollowEditsButReadNowKeysDo) {
    TempFilesDir files;
    files.write("PrinterTypeList_Label.ini", "[ParameterSet]\nIsbtnModel=,Old,\nHaveScanTest=,Old,\n");
    TCatalogue catalogue(files.path());
    TCatalogueCopies copies;
    copies.CopyWindowLists(catalogue);
    EXPECT_EQ(copies.List("IsbtnModel"), ",Old,");
    EXPECT_EQ(copies.List("HaveScanTest"), "") << "a read-now key is not copied";

    // Rewriting the file after the copy separates the two kinds of key: the copied list still says
    // Old, while the catalogue goes back to the file and finds Newer.
    files.write("PrinterTypeList_Label.ini", "[ParameterSet]\nIsbtnModel=,Newer,\nHaveScanTest=,Newer,\n");
    EXPECT_EQ(copies.List("IsbtnModel"), ",Old,");
    EXPECT_EQ(catalogue.ParameterList("HaveScanTest"), ",Newer,");
}

TEST(FeatureSwitches, ModelSwitchesAndTheMobileEditionsPrintTextGroup) {
    TempFilesDir files;
    files.write("PrinterTypeList_Label.ini", "[ParameterSet]\nNIsbtnPrintText=,Listed,\n");
    TCatalogue catalogue(files.path());
    TFTNVar lists;
    lists.Build(catalogue);
    const TOemClass plain;
    // With this edition the print text group replaces the file's list and does not extend it:
    // "Listed" turns off and "Esko-M3" turns on, the reverse of the plain edition.
    const TOemClass field = CreateEdition({"Mobile", "Mobile_TiboS_Field", "", false, nullptr});
    struct Case {
        const char* name;
        const char* model;
        // Points at one of the two editions above, which therefore have to outlive the table.
        const TOemClass* edition;
        bool on;
    };
    const Case cases[] = {
        {"FTNNo_ReadPrtBasicInfo_0", "Vunt-410", &plain, true},
        {"FTNNo_ReadPrtBasicInfo_0", "Ossa-58", &plain, false},
        {"FTNNo_btnPrintText_0", "Listed", &plain, true},
        {"FTNNo_btnPrintText_0", "Esko-M3", &plain, false},
        {"FTNNo_btnPrintText_0", "Listed", &field, false},
        {"FTNNo_btnPrintText_0", "Esko-M3", &field, true},
        {"FTNNo_NoSuchSwitch", "Vunt-410", &plain, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lists.ModelSwitchOn(c.name, c.model, *c.edition).on, c.on) << c.name << " " << c.model;
    }
}

// Answers from a table the test fills and remembers each number it was asked, so a test can tell a
// library answer from one decided without the library.
class PermissionLibrary : public CompanionHooks {
public:
    std::map<std::string, int> values;
    // Mutable because the overridden method is const but still has to record the call.
    mutable std::vector<std::string> asked;
    int GetPermissionByNo(const std::string& number) const override {
        // Recorded before the lookup, so numbers missing from the table, which answer 0, are
        // counted as well.
        asked.push_back(number);
        auto it = values.find(number);
        return it == values.end() ? 0 : it->second;
    }
};

TEST(FeatureSwitches, SelectionGroupValues) {
    const CompanionHooks none;
    struct Case {
        SelectionModels models;
        SelectionSwitchId id;
        // Not just on or off: some switches return a number that tells model groups apart, such as
        // 1, 2 or 3 for CodePageTable. One differing name can change it, as "Pavoline-420L" in the
        // second place turns FactoryParaButton from 1 to 0.
        int expected;
    };
    const Case cases[] = {
        {{"Kemp-310BT", "Kemp-310BT", "Kemp-310BT"}, SelectionSwitchId::BtFunctionButton, 1},
        {{"Pesk-M4BT", "Pesk-M4BT", "Pesk-M4BT"}, SelectionSwitchId::BtFunctionButton, 1}, // second group
        {{"Ossa-58", "Ossa-58", "Ossa-58"}, SelectionSwitchId::BtFunctionButton, 0},
        {{"Pavoline-420", "Pavoline-420", "Pavoline-420"}, SelectionSwitchId::FactoryParaButton, 1},
        {{"Pavoline-420", "Pavoline-420L", "Pavoline-420"}, SelectionSwitchId::FactoryParaButton, 0},
        {{"Lirn-412", "Lirn-412", "Lirn-412"}, SelectionSwitchId::LirnDots, 2},
        {{"Ossan-210", "Ossan-210", "Ossan-210"}, SelectionSwitchId::SpeedMax4, 3},
        {{"Quil-58BT", "Quil-58BT", "Quil-58BT"}, SelectionSwitchId::CodePageTable, 1},
        {{"Hamp-220", "Hamp-220", "Hamp-220"}, SelectionSwitchId::CodePageTable, 2},
        {{"Quil-80", "Quil-80", "Quil-80"}, SelectionSwitchId::CodePageTable, 3},
        {{"Pesk-M4BT", "Pesk-M4BT", "Pesk-M4BT"}, SelectionSwitchId::PeskSpeedMax, 2},
        {{"Pesk-M3N", "Pesk-M3", "Pesk-M3N"}, SelectionSwitchId::PeskSpeedMax, 1},
        {{"Ossa-58", "Ossa-58", "Ossa-58"}, SelectionSwitchId::PeskSpeedMax, 0},
        {{"Lirn-412", "Lirn-412", "Lirn-412"}, SelectionSwitchId::Reserved1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SelectionSwitches::Compute(c.models, none).Value(c.id), c.expected)
            << c.models.currentModel << " switch " << static_cast<int>(c.id);
    }
}

TEST(FeatureSwitches, PermissionsComeFromTheLibraryExceptTheGrantedFour) {
    PermissionLibrary library;
    // The 2 shows that library values pass through unchanged. The explicit 0 for 0302000001 means
    // a later 1 for that number can only come from a grant.
    library.values = {{"0301000001", 2}, {"0304000001", 1}, {"0302000001", 0}};
    const auto plain = SelectionSwitches::Compute({"Ossa-58", "Ossa-58", "Ossa-58"}, library);
    EXPECT_EQ(library.asked.size(), 42u);
    EXPECT_EQ(library.asked.front(), "0102010001");
    EXPECT_EQ(plain.Permission("0301000001"), 2);
    EXPECT_EQ(plain.Permission("0304000001"), 1);
    EXPECT_EQ(plain.Permission("0302000001"), 0);
    // A number outside the program's table gives 0 and no error.
    EXPECT_EQ(plain.Permission("1234567890"), 0);

    // Without this the count below would still include the question asked for Ossa-58.
    library.asked.clear();
    // Base model in the front-learning grant group: answered without asking the library.
    const auto granted = SelectionSwitches::Compute({"Kemp-310BT", "Kemp-310BT", "Kemp-310BT"}, library);
    EXPECT_EQ(granted.Permission("0302000001"), 1);
    EXPECT_EQ(std::count(library.asked.begin(), library.asked.end(), "0302000001"), 0);
    // The current model counts only for the two update grants.
    const auto current = SelectionSwitches::Compute({"Tulkar-T1", "X", "X"}, library);
    EXPECT_EQ(current.Permission("0103160002"), 1);
    const auto currentOnly = SelectionSwitches::Compute({"Kemp-310BT", "X", "X"}, library);
    // Kemp-310BT as current model alone gets no grant here, so the library's 0 stands.
    EXPECT_EQ(currentOnly.Permission("0302000001"), 0);
}

TEST(FeatureSwitches, WithoutLibraryEveryPermissionIsZero) {
    const CompanionHooks none;
    // The model must be in no grant group, because a grant answers 1 even without a library.
    const auto switches = SelectionSwitches::Compute({"Lirn-412", "Lirn-412", "Lirn-412"}, none);
    for (std::string_view number : PermissionNumbers()) {
        EXPECT_EQ(switches.Permission(number), 0) << number;
    }
}

TEST(FeatureSwitches, CommandSetList) {
    MapTextSource texts;
    for (const char* key :
         {"Lang_All_00010006_12", "Lang_All_00010006_14", "Lang_All_00010006_15", "Lang_All_00010006_16"}) {
        // Skips the 18 characters of "Lang_All_00010006_", so the key ending in 12 gets the text
        // "T12" and each expected entry shows which key it used.
        texts.set(key, std::string("T") + (key + 18));
    }
    // Starts with no permissions: Sabe-610 gets its two entries from the model name alone, while
    // Dree-350 gets none until values are set.
    PermissionLibrary library;
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(
        CommandSetList(SelectionSwitches::Compute({"Sabe-610", "Sabe-610", "Sabe-610"}, library), texts),
        (Entries{{"0", "T15"}, {"1", "T14"}}));
    EXPECT_EQ(
        CommandSetList(SelectionSwitches::Compute({"Dree-350", "Dree-350", "Dree-350"}, library), texts),
        Entries{});
    library.values = {{"0142031002", 1}, {"0142031006", 1}};
    EXPECT_EQ(
        CommandSetList(SelectionSwitches::Compute({"Dree-350", "Dree-350", "Dree-350"}, library), texts),
        (Entries{{"0", "T12"}, {"1", "T16"}}));
    // Replaces the whole table, so the first permission is gone. The remaining entry keeps its
    // code "1" and does not move up to "0".
    library.values = {{"0142031006", 1}};
    EXPECT_EQ(
        CommandSetList(SelectionSwitches::Compute({"Dree-350", "Dree-350", "Dree-350"}, library), texts),
        (Entries{{"1", "T16"}}));
}

} // namespace
} // namespace vorn
