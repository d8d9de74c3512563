// The printer manager dialog on its own: its texts, and the button bar of the editions that hide
// the connection test.

#include "gui_test_support.h"

#include <QGroupBox>
#include <QLabel>
#include <fstream>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

// The free space is split in three, before OK, between the buttons and after Close, with integer
// division. For 430 and two buttons of 104, (430 - 208) / 3 = 74, so Close starts at 74 + 104 + 74
// = 252. The remainder stays on the right: 301 gives 151 / 3 = 50, the same positions as 300.
TEST(ManagerButtonPositions, SpreadsOkAndCloseWithEqualGaps) {
    struct Case {
        int bar, ok, close, okLeft, closeLeft;
    } cases[] = {
        {430, 104, 104, 74, 252}, {300, 75, 75, 50, 175}, {301, 75, 75, 50, 175}, {200, 90, 90, 6, 102}};
    for (const Case& c : cases) {
        const ManagerButtonLefts lefts = ManagerButtonPositions(c.bar, c.ok, c.close);
        EXPECT_EQ(lefts.ok, c.okLeft) << c.bar;
        EXPECT_EQ(lefts.close, c.closeLeft) << c.bar;
    }
}

// Adds nothing to the fixture; it gives the dialog tests a suite name of their own.
class PrinterManageDialog : public MainWindowFixture {};

TEST_F(PrinterManageDialog, EveryCaptionComesFromTheLanguageFile) {
    Open({"Dulo-330|USB|USB||"});
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        const Localization& texts = app->Texts();
        EXPECT_EQ(dialog->windowTitle().toStdString(), texts.TextOf("FormPrinterManage_Caption"));
        const std::pair<const char*, const char*> labels[] = {
            {"lblPrinterName", "FormPrinterManage_lblPrinterName"},
            {"lblPortType", "FormPrinterManage_lblPortType"},
            {"lblUSB", "FormPrinterManage_lblUSB"},
            {"lblSerial", "FormPrinterManage_lblSerial"},
            {"lblBaudrate", "FormPrinterManage_lblBaudrate"},
            {"lblParallelList", "FormPrinterManage_lblParallelList"},
            {"lblIPAddress", "FormPrinterManage_lblIPAddress"}};
        for (const auto& [name, key] : labels)
            EXPECT_EQ(Find<QLabel>(dialog, name)->text().toStdString(), texts.TextOf(key)) << name;
        EXPECT_EQ(Find<QGroupBox>(dialog, "gpbPortInformation")->title().toStdString(),
                  texts.TextOf("FormPrinterManage_gpbPortInformation"));
        // These two labels are only required to hold some text, as no language key is compared
        // with them here.
        for (const char* name : {"lblNotes", "lblToolVariant"})
            EXPECT_FALSE(Find<QLabel>(dialog, name)->text().isEmpty()) << name;
        EXPECT_EQ(Find<QPushButton>(dialog, "btnOK")->text().toStdString(),
                  texts.TextOf("FormPrinterManage_btnOK"));
        EXPECT_EQ(Find<QPushButton>(dialog, "btnClose")->text().toStdString(), texts.TextOf("_Close"));
        // The default edition keeps the connection test, unlike the edition in the next test.
        EXPECT_TRUE(Find<QPushButton>(dialog, "btnConnectTest")->isVisible());
        // Add mode: the first catalogue model on USB.
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText().toStdString(),
                  app->CatalogueModels().front());
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), "USB");
        EXPECT_TRUE(Find<QWidget>(dialog, "pnlUSB")->isVisible());
        // Rejecting closes the dialog as cancelled. The cast is needed because the callback
        // receives a plain QWidget.
        static_cast<QDialog*>(dialog)->reject();
    });
    // The main window's own captions are all there too.
    for (std::string_view name : FunctionButtonNames())
        EXPECT_FALSE(Button(std::string(name).c_str())->text().isEmpty()) << name;
}

TEST_F(PrinterManageDialog, EditionWithoutConnectionTestSpreadsOkAndClose) {
    // The options must be on disk before Open starts the application. The stream is a temporary,
    // so it is flushed and closed at the end of this statement.
    std::ofstream(folder.FilesDir() + "Option.ini", std::ios::trunc)
        << "[Option]\nToolType=Label\nOemCo=Label_Northwind_Retail\n";
    Open({"Dulo-330|USB|USB||"});
    // Confirms that the written options selected the mode under test; without it the geometry
    // below would prove nothing.
    ASSERT_EQ(app->VornVar()->Edition.DialogMode, 2);
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        test::SaveScreenshot(dialog, "printer_manager_dialog_mode_2");
        auto* ok = Find<QPushButton>(dialog, "btnOK");
        auto* close = Find<QPushButton>(dialog, "btnClose");
        EXPECT_FALSE(Find<QPushButton>(dialog, "btnConnectTest")->isVisible());
        const int bar = ok->parentWidget()->width();
        // Repeats the rule of ManagerButtonPositions on the widths of the live widgets, which
        // makes the check independent of the font and style in use.
        const int gap = (bar - ok->width() - close->width()) / 3;
        EXPECT_EQ(ok->x(), gap);
        EXPECT_EQ(close->x(), ok->x() + ok->width() + gap);
        static_cast<QDialog*>(dialog)->reject();
    });
}

} // namespace
} // namespace vorn
