// Which function buttons the main window shows for models of the shipped catalogue, where it puts
// them, the window geometry that follows, the system options page and the tool language.

#include "gui_test_support.h"
#include "platform/ini.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

// Turns the window's placed function buttons into names. The names keep the order of
// PlacedButtons, so one comparison with an expected vector checks both which buttons are placed
// and in what sequence.
class MainWindowLayout : public MainWindowFixture {
protected:
    std::vector<std::string> Placed() {
        std::vector<std::string> names;
        for (QPushButton* button : window->PlacedButtons())
            names.push_back(button->objectName().toStdString());
        return names;
    }
};

// Takes all models through one window, row after row, so a button left over from the model before
// fails too: Lirn-412 places thirteen buttons, and Rono-240 right after it must be down to five.
TEST_F(MainWindowLayout, ButtonsOfShippedModelsInTheirOrder) {
    const std::vector<std::string> plain = {"btnPrinterInformation", "btnPrintText",
                                            "btnPrintConfigInfo",    "btnStartLearn",
                                            "btnParameterSetting",   "btnFactorySetting"};
    struct Case {
        const char* model;
        std::vector<std::string> shown;
        // Rono-240 is the one case that sets this to false; the others leave it out and get true.
        bool systemOptions = true;
    } cases[] = {
        // In no list: the six buttons every model gets. (The program adds its own members to some
        // lists: Kemp-310 to "x1", Lirn-412 to "IsbtnDLF".)
        {"Sabe-610", plain},
        {"Lirn-612",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnCommandTest", "btnRfidSet"}},
        {"Kemp-310",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnFrontLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnModelTest", "Button3", "Button4"}},
        {"Lirn-412",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "Button2", "btnModelTest", "Button3", "Button1",
          "btnCommandTest", "Button4", "btnRfidSet"}},
        {"Rono-240",
         {"btnPrintText", "btnPrintConfigInfo", "btnStartLearn", "btnParameterSetting", "btnFactorySetting"},
         false},
        {"Sorn-100",
         {"btnPrinterInformation", "btnPrintConfigInfo", "btnParameterSetting", "btnFactorySetting"}},
        {"Holt-520",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "btnScanTest"}},
        {"Pavoline-420",
         {"btnPrinterInformation", "btnPrintText", "btnPrintConfigInfo", "btnStartLearn",
          "btnParameterSetting", "btnFactorySetting", "btnAdvancedSettings"}},
        {"Quil-80", plain}, // never the console, whatever the lists say
    };
    // One line per case, in the same order, so that row n of the tree belongs to cases[n]. The
    // last two fields, notes and variant, stay empty.
    std::vector<std::string> lines;
    for (const Case& c : cases)
        lines.push_back(std::string(c.model) + "|USB|USB||");
    Open(lines);
    auto* list = Find<QTreeWidget>(window.get(), "lvPrinterList");
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.model);
        list->setCurrentItem(list->topLevelItem(row));
        // Called directly, without a click or key event. The assert after it ends the test if the
        // app still holds another model, since the button checks would then compare the wrong one.
        window->ApplySelection();
        ASSERT_EQ(app->ListedModel, c.model);
        EXPECT_EQ(Placed(), c.shown);
        // Asks the widgets themselves, in both directions: a name outside c.shown must be hidden.
        // Placed() alone would miss a button that stays visible without being placed.
        for (std::string_view name : FunctionButtonNames()) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
            EXPECT_EQ(Find<QPushButton>(window.get(), std::string(name).c_str())->isVisible(), shown) << name;
        }
        EXPECT_EQ(Find<QToolButton>(window.get(), "sbtnSysPara")->isVisible(), c.systemOptions);
    }
}

// Nine is odd, so the last button (n = 8) stands alone on the left of row 4 and still takes a full
// row: five rows, not four.
TEST_F(MainWindowLayout, NineButtonsFillFiveRowsAndTheWindowFollows) {
    Open({"Lirn-612|USB|USB||"});
    ASSERT_EQ(window->PlacedButtons().size(), 9u);
    test::SaveScreenshot(window.get(), "main_window_nine_buttons");
    // Button4 is not among the buttons of Lirn-612; it only lends its size. The expectations below
    // therefore hold only while all function buttons share one height and width.
    const int h = Button("Button4")->height();
    const int w = Button("Button4")->width();
    // Two columns, row by row: left 33 or 66 + width, top 25 + row x (h + 19).
    for (int n = 0; n < 9; ++n) {
        // With h = 31 a row takes 50 pixels: n = 5 is row 2 on the right, at y 125, and n = 8 is
        // row 4 on the left, at x 33, y 225.
        const QPushButton* button = window->PlacedButtons()[static_cast<std::size_t>(n)];
        EXPECT_EQ(button->x(), n % 2 == 0 ? 33 : 66 + w) << n;
        EXPECT_EQ(button->y(), (n / 2) * (h + 19) + 25) << n;
    }
    auto* page = Find<QGroupBox>(window.get(), "gpbFunction");
    auto* options = Find<QScrollArea>(window.get(), "sboxSysPara");
    auto* pageButtons = Find<QWidget>(window.get(), "scrollboxA");
    auto* list = Find<QWidget>(window.get(), "lvPrinterList");
    // The last row ends at 4 x (h + 19) + 25 + h, which is 5 x (h + 19) + 6, so the page keeps 24
    // pixels free below it.
    EXPECT_EQ(page->height(), 5 * (h + 19) + 30);
    EXPECT_EQ(options->geometry(), page->geometry());
    // From here each part is measured from the one above it: list, page bar, page, bottom buttons.
    // A change in the list's height has to move all of them.
    EXPECT_EQ(pageButtons->y(), list->y() + list->height() + 6);
    EXPECT_EQ(page->y(), pageButtons->y() + pageButtons->height() + 6);
    EXPECT_EQ(Button("btnDFU")->y(), page->y() + page->height() + 10);
    EXPECT_EQ(Button("btnQuit")->y(), Button("btnDFU")->y());
    // The bottom buttons start 30 + 10 pixels after the five rows, so 40 of the 80 pixels lie
    // above btnQuit and 40 remain below it.
    EXPECT_EQ(window->height(), page->y() + 5 * (h + 19) + Button("btnQuit")->height() + 80);
    EXPECT_EQ(window->width(), page->x() * 2 + page->width());
    // Every placed button lies inside the page, and the bottom buttons inside the window.
    for (const QPushButton* button : window->PlacedButtons())
        EXPECT_TRUE(page->rect().contains(button->geometry())) << button->objectName().toStdString();
    EXPECT_LE(Button("btnQuit")->geometry().bottom(), window->height());
}

// For the same model the port decides: Dulo-330 shows btnDFU on USB and NET and hides it on COM,
// under Linux and Windows port names alike. btnDFU2 comes with the model Pesk-M3.
TEST_F(MainWindowLayout, FirmwareButtonsFollowThePortAndTheModel) {
    struct Case {
        const char* line;
        bool dfu, dfu2;
    } cases[] = {
        {"Dulo-330|USB|USB||", true, false},
        {"Dulo-330|NET|NET,10.0.0.3||", true, false},
        {"Dulo-330|COM|/dev/ttyUSB0,BAUDRATE_115200||", false, false},
        {"Dulo-330|COM|COM3,BAUDRATE_9600||", false, false},
        {"Pesk-M3|USB|USB||", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Every line gets a fresh start. The window goes before the app whose data it shows.
        window.reset();
        app.reset();
        Open({c.line});
        EXPECT_EQ(Button("btnDFU")->isVisible(), c.dfu);
        EXPECT_EQ(Button("btnDFU2")->isVisible(), c.dfu2);
        if (c.dfu2) {
            EXPECT_EQ(Button("btnDFU2")->x(), Button("btnDFU")->x() + Button("btnDFU")->width() + 8);
        }
        EXPECT_FALSE(Button("btnMore")->isVisible()); // not in DebugMode
    }
}

TEST_F(MainWindowLayout, SystemOptionsPageOfAUserMachine) {
    Open({"Dulo-330|USB|USB||"});
    QTest::mouseClick(Find<QToolButton>(window.get(), "sbtnSysPara"), Qt::LeftButton);
    EXPECT_TRUE(Find<QWidget>(window.get(), "sboxSysPara")->isVisible());
    EXPECT_FALSE(Find<QWidget>(window.get(), "gpbFunction")->isVisible());
    test::SaveScreenshot(window.get(), "main_window_system_options");
    // Developer rows need the rows marker; the Set/Read panel is always there.
    for (const char* name : {"edtPrtBasName", "btnVpidMg", "txtMap", "txtProtocolType", "btnGetProtocolType"})
        EXPECT_FALSE(Find<QWidget>(window.get(), name)->isVisible()) << name;
    EXPECT_TRUE(Find<QWidget>(window.get(), "pnlSetOrOther")->isVisible());
    // Compared with the neighbouring field instead of a fixed text, so the check holds in whatever
    // language the window starts.
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtlbl_LangID")->text(),
              Find<QLineEdit>(window.get(), "txtlbl_ToolLang")->text() + " ID");
    QTest::mouseClick(Find<QToolButton>(window.get(), "sbtnFunction"), Qt::LeftButton);
    EXPECT_TRUE(Find<QWidget>(window.get(), "gpbFunction")->isVisible());
}

TEST_F(MainWindowLayout, DeveloperRowsAndTheWideFirstColumnWithTheRowsMarker) {
    std::filesystem::create_directories(folder.DevDir());
    // The marker has to be there before Open. The temporary stream closes at the end of this
    // statement, so the file is complete by then.
    std::ofstream(folder.DevDir() + "developer-rows").put('\n');
    Open({"Cyro-300|USB|USB||"});
    QTest::mouseClick(Find<QToolButton>(window.get(), "sbtnSysPara"), Qt::LeftButton);
    test::SaveScreenshot(window.get(), "main_window_system_options_developer");
    for (const char* name : {"edtPrtBasName", "btnVpidMg", "txtMap", "txtProtocolType", "pnlSetOrOther"})
        EXPECT_TRUE(Find<QWidget>(window.get(), name)->isVisible()) << name;
    EXPECT_EQ(Find<QLineEdit>(window.get(), "edtPrtBasName")->text().toStdString(), app->BaseModel);
    EXPECT_TRUE(Find<QLineEdit>(window.get(), "edtPrtBasName")->isReadOnly());
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtMap")->text().toStdString(), app->CurrentMapModel);
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtProtocolType")->text(), "TSPL,InitProtocolType");
    // Without the marker this column is 120 wide, as the printer list tests check.
    EXPECT_EQ(Find<QTreeWidget>(window.get(), "lvPrinterList")->columnWidth(0), 300);
    // Rows stack from the top, 6 pixels apart, in their order.
    int previousBottom = 0;
    for (const char* name : {"edtPrtBasName", "btnVpidMg", "txtMap", "txtProtocolType", "pnlSetOrOther"}) {
        // y() counts from the parent's top edge, so the rows can be compared only because they
        // share a parent.
        const QWidget* row = Find<QWidget>(window.get(), name);
        EXPECT_GT(row->y(), previousBottom) << name;
        previousBottom = row->geometry().bottom();
    }
}

TEST_F(MainWindowLayout, ToolLanguageIsSavedAppliedAndReadBack) {
    Open({"Dulo-330|USB|USB||"});
    auto* languages = Find<QComboBox>(window.get(), "cmbToolLang");
    // The entry is looked up by its text in the language now in use, so this has to happen before
    // the switch. findText gives -1 if there is no such entry.
    const int chinese =
        languages->findText(QString::fromStdString(app->Texts().TextOf("Lang_All_00210181_12")));
    if (chinese < 0)
        GTEST_SKIP() << "the shipped edition offers no tool language choice";
    languages->setCurrentIndex(chinese);
    QTest::mouseClick(Button("btnSetToolLangOrOther"), Qt::LeftButton);
    EXPECT_EQ(app->Texts().CurrentLangId(), "2052");
    EXPECT_EQ(app->VornVar()->SavedToolLang, "2052");
    // The running texts and the settings in memory are checked above; this is the copy on disk,
    // which has to outlast the app object.
    EXPECT_EQ(ini::readValue(app->VornVar()->SettingsFile, "SysPm", "ToolLang"), "2052");
    EXPECT_EQ(Find<QLabel>(window.get(), "lblPrinterList")->text().toStdString(),
              app->Texts().TextOf("FormMain_Label_lblPrinterList"));
    EXPECT_EQ(languages->currentIndex(), chinese); // survives the rebuild of the list
    test::SaveScreenshot(window.get(), "main_window_chinese");

    // Read shows the saved choice without applying it.
    languages->setCurrentIndex(0);
    // The box was moved to index 0 without pressing Set, so the saved choice can only come back
    // from the settings, not from the box.
    QTest::mouseClick(Button("btnGetToolLangOrOther"), Qt::LeftButton);
    EXPECT_EQ(languages->currentIndex(), chinese);

    // The next start applies the saved language.
    window.reset();
    app.reset();
    // No list lines are passed and no language is chosen here: the one that comes up has to stem
    // from the settings saved before the restart.
    Open({});
    EXPECT_EQ(app->Texts().CurrentLangId(), "2052");
}

} // namespace
} // namespace vorn
