// Button visibility for shipped models, and the geometry of the main window.

#include "app/main_layout.h"
#include "catalogue/editions.h"
#include "unit/app/selection_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Names = std::vector<std::string>;

// Runs shipped models through CollectButtonInputs and ApplyButtonVisibility. The shown buttons are
// compared as an ordered list, so a button in the wrong place fails just as a missing one does.
TEST(MainLayout, ButtonsOfShippedModels) {
    struct Case {
        const char* model;
        const char* variant;
        Names shown;
        // These two buttons are reported as flags of their own and do not appear among the shown
        // names.
        bool sysPara;
        bool dfu2;
    };
    const Names plain = {"btnPrinterInformation", "btnPrintText",        "btnPrintConfigInfo",
                         "btnStartLearn",         "btnParameterSetting", "btnFactorySetting"};
    const Case cases[] = {
        // In no button list: exactly the six plain buttons.
        {"Ossa-58", "", plain, true, false},
        {"Quil-80", "", plain, true, false},
        {"Rono-240",
         "",
         {"btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting"},
         false,
         false},
        {"Sorn-100",
         "",
         {"btnPrinterInformation", "btnPrintConfigInfo", "btnParameterSetting", "btnFactorySetting"},
         true,
         false},
        {"Dree-350",
         "",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "btnCommandTest"},
         true,
         false},
        {"Kemp-310",
         "",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnFrontLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnModelTest", "Button3", "Button4"},
         true,
         false},
        {"Lirn-412",
         "",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnModelTest", "Button3", "Button1",
          "btnCommandTest", "Button4", "btnRfidSet"},
         true,
         false},
        {"Pesk-M3",
         "",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnFrontLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnCommandTest", "Button4"},
         true,
         true},
        // The second generation has no console firmware: the feature object hides the button the
        // catalogue lists (front learning follows the listed name's list entry).
        {"Zell-220",
         "2",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnFrontLearn",
          "btnParameterSetting", "btnFactorySetting"},
         true,
         false},
        {"Zell-220",
         "1",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnFrontLearn",
          "btnParameterSetting", "btnFactorySetting", "btnCommandTest"},
         true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + "/" + c.variant);
        // A fresh application for each case, so nothing selected for one model carries over to the
        // next.
        test::FakeShippedApp f;
        f.shipped.select(c.model, "USB", "USB", c.variant);
        const auto v = ApplyButtonVisibility(CollectButtonInputs(*f.shipped.app, *f.shipped.selection));
        EXPECT_EQ(v.shown, c.shown);
        EXPECT_EQ(v.sbtnSysPara, c.sysPara);
        EXPECT_EQ(v.btnDFU2, c.dfu2);
        // btnDFU depends on the port string, and each case here uses USB, so it is expected every
        // time.
        EXPECT_TRUE(v.btnDFU);
        EXPECT_FALSE(v.btnMore);
    }
}

TEST(MainLayout, PortAndDebugSwitches) {
    ButtonVisibilityInputs in;
    // A made-up model name, so that what changes below comes from the port string and the debug
    // switch.
    in.currentModel = in.listedModel = in.baseModel = "Nobody";
    // Serial ports hide btnDFU under either naming. /dev/ttyUSB0 is one of them and must not be
    // taken for USB because of the letters in its name.
    const std::pair<const char*, bool> ports[] = {{"USB", true},
                                                  {"NET,10.0.0.1", true},
                                                  {"LPT1", true},
                                                  {"COM3,BAUDRATE_9600", false},
                                                  {"/dev/ttyUSB0,BAUDRATE_115200", false}};
    for (const auto& [port, dfu] : ports) {
        in.portString = port;
        EXPECT_EQ(ApplyButtonVisibility(in).btnDFU, dfu) << port;
    }
    // The serial port from the loop is still set, so the debug additions do not depend on a port
    // that allows btnDFU.
    in.debugMode = true;
    const auto v = ApplyButtonVisibility(in);
    EXPECT_TRUE(v.btnMore);
    EXPECT_TRUE(v.testMenu);
    EXPECT_EQ(v.shown.back(), "btnAdvancedSettings");
}

TEST(MainLayout, CellsAndWindowGeometry) {
    // Each row holds cell number, left and top, for buttons 100 wide and 25 high. Cells fill two
    // columns from left to right: even ones start at 33, odd ones at 166. Each further row adds
    // 44, the height plus 19, so cell 9 is in the right column of the fifth row, at 4 * 44 + 25 =
    // 201.
    const std::array<std::array<int, 3>, 4> cells = {
        {{0, 33, 25}, {1, 66 + 100, 25}, {2, 33, 25 + 44}, {9, 166, 4 * 44 + 25}}};
    for (const auto& [n, left, top] : cells) {
        const auto cell = SetBtnPosi(n, 100, 25);
        EXPECT_EQ(cell.left, left) << n;
        EXPECT_EQ(cell.top, top) << n;
    }
    // Two buttons share a row and an odd one takes a row of its own, so 9 need as many rows as 10.
    EXPECT_EQ(ButtonRows(9), 5);
    EXPECT_EQ(ButtonRows(10), 5);
    EXPECT_EQ(ButtonRows(0), 0);

    LayoutInputs in;
    in.buttonCount = 9;
    in.buttonHeight = 25;
    in.listLeft = 8;
    in.listTop = 30;
    in.listHeight = 150;
    in.scrollboxHeight = 28;
    in.pageLeft = 8;
    in.pageWidth = 330;
    in.dfuLeft = 8;
    in.dfuWidth = 90;
    in.quitHeight = 25;
    // The parts are stacked from the top down. The list ends at 30 + 150 = 180, and a gap of 6
    // puts the scroll box at 186. Its height of 28 and another 6 put the page at 220.
    const auto out = LayoutWindow(in);
    EXPECT_EQ(out.scrollboxLeft, 8);
    EXPECT_EQ(out.scrollboxTop, 186);
    EXPECT_EQ(out.pageTop, 220);
    EXPECT_EQ(out.pageHeight, 5 * (25 + 19) + 30);
    EXPECT_EQ(out.dfuTop, 220 + 250 + 10);
    // The second button follows the first: 8 + 90, and a gap of 8.
    EXPECT_EQ(out.dfu2Left, 106);
    EXPECT_EQ(out.windowHeight, 220 + 5 * 44 + 25 + 80);
    // The page's 330 with its left margin of 8 on both sides.
    EXPECT_EQ(out.clientWidth, 346);
    // In debug mode no client width is returned, so the caller must be ready for an empty value.
    in.debugMode = true;
    EXPECT_FALSE(LayoutWindow(in).clientWidth.has_value());

    EXPECT_EQ(ColumnWidths(false), (std::array<int, 4>{120, 40, 140, 140}));
    EXPECT_EQ(ColumnWidths(true)[0], 300);
}

TEST(MainLayout, ListSelection) {
    struct Case {
        // selected is the row the list reports, -1 for none, and last is the remembered one; row,
        // newLast and apply are the expected answer.
        int selected, last;
        bool loading;
        int rows;
        int row, newLast;
        bool apply;
    };
    const Case cases[] = {
        {2, 0, false, 4, 2, 2, true},   {2, 0, true, 4, 2, 0, true}, // loading keeps the remembered row
        {-1, 3, false, 4, 3, 3, false}, // empty area: the remembered row again, nothing applied
        {-1, 7, false, 4, 3, 7, false}, {-1, 0, false, 0, -1, 0, false},
    };
    // A remembered row past the end is clamped for display only: 7 with 4 rows shows row 3 but
    // stays remembered as 7. With no rows there is nothing to select, hence -1.
    for (const auto& c : cases) {
        const auto s = SelectRow(c.selected, c.last, c.loading, c.rows);
        EXPECT_EQ(s.row, c.row);
        EXPECT_EQ(s.lastSelectedIndex, c.newLast);
        EXPECT_EQ(s.apply, c.apply);
    }
    // Deleting needs at least two rows, which matches DeletePrinter's refusal to remove the last
    // one.
    EXPECT_FALSE(DeleteEnabled(1));
    EXPECT_TRUE(DeleteEnabled(2));
}

TEST(MainLayout, SystemOptionRows) {
    TOemClass edition;
    auto rows = SystemOptionRowsVisible(false, edition);
    EXPECT_EQ(rows, (std::array<bool, 7>{false, false, true, false, false, false, true}));
    // Three inputs change together here, the flag and two edition fields, so this pins their
    // combined result and not the effect of each.
    edition.ToolLanguageRow = 1;
    edition.LanguageIdRow = 0;
    rows = SystemOptionRowsVisible(true, edition);
    EXPECT_EQ(rows, (std::array<bool, 7>{true, true, false, true, true, true, true}));
}

TEST(MainLayout, ToolLanguageList) {
    test::FakeShippedApp f;
    const TOemClass& edition = f.shipped.app->VornVar()->Edition;
    const auto lines = ToolLanguages(edition, f.shipped.app->Texts());
    ASSERT_EQ(lines.size(), 3u);
    // The first line is empty and stands for no choice: an empty id finds it at index 0.
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "2052=" + f.shipped.text("Lang_All_00210181_12"));
    EXPECT_EQ(lines[2], "1033=" + f.shipped.text("Lang_All_00210181_11"));
    // The names keep the order of the lines, so names[2] belongs to the line of 1033.
    const auto names = ToolLanguageNames(lines);
    EXPECT_EQ(LcidOfToolLanguage(lines, names[2]), "1033");
    EXPECT_EQ(LcidOfToolLanguage(lines, ""), "");
    // An unknown name gives an empty id, just as the empty line does, while an unknown id gives -1
    // and can be told from index 0.
    EXPECT_EQ(LcidOfToolLanguage(lines, "Klingon"), "");
    EXPECT_EQ(IndexOfToolLanguage(lines, "2052"), 1);
    EXPECT_EQ(IndexOfToolLanguage(lines, ""), 0);
    EXPECT_EQ(IndexOfToolLanguage(lines, "1036"), -1);
    // The caption key cannot be built from the button's name: Button4 uses a key ending in
    // btnPrinterStatus, and btnRfidSet has none.
    EXPECT_EQ(ButtonCaptionKey("Button4"), "FormMain_Label_btnPrinterStatus");
    EXPECT_FALSE(ButtonCaptionKey("btnRfidSet").has_value());
}

} // namespace
} // namespace vorn
