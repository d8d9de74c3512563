// What the main window's first show does and leaves for later: the language font reaches every
// control through the window, and the printer manager is only made when it is needed.

#include "gui/printer_manage_dialog.h"
#include "gui_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

class MainWindowStart : public MainWindowFixture {};

TEST_F(MainWindowStart, ControlsInheritTheLanguageFontOfTheWindow) {
    Open({"Kemp-310|USB|USB||"});
    const LanguageFont font = app->Texts().Font();
    ASSERT_FALSE(font.name.empty()) << "the shipped language files name a font";
    EXPECT_EQ(window->font().family().toStdString(), font.name);
    if (font.size) {
        EXPECT_EQ(window->font().pointSize(), *font.size);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{
             Find<QLabel>(window.get(), "lblPrinterList"), Find<QPushButton>(window.get(), "btnAddPrinter"),
             Find<QTreeWidget>(window.get(), "lvPrinterList")}) {
        EXPECT_EQ(control->font(), window->font()) << control->objectName().toStdString();
    }
    // A label is as wide as its text in that font.
    auto* label = Find<QLabel>(window.get(), "lblPrinterList");
    EXPECT_EQ(label->size(), label->sizeHint());
}

TEST_F(MainWindowStart, TheWindowHasTheProgramsIcon) {
    // The program folder of a build holds the icon the desktop entry uses, as a PNG.
    std::filesystem::create_directories(folder.ExeDir() + "icons");
    std::filesystem::copy_file(VORN_SOURCE_DIR "/packaging/icons/vorn-utility-256.png",
                               folder.ExeDir() + "icons/vorn-utility.png");
    Open({"Kemp-310|USB|USB||"});
    EXPECT_FALSE(window->windowIcon().isNull());
    EXPECT_FALSE(window->windowIcon().pixmap(32, 32).isNull());
}

TEST_F(MainWindowStart, ThePrinterManagerIsMadeOnFirstUseAndKept) {
    Open({"Kemp-310|USB|USB||"});
    EXPECT_TRUE(window->findChildren<T_frmPrinterManage_Label*>().isEmpty());
    T_frmPrinterManage_Label& first = window->PrinterManager();
    EXPECT_EQ(&window->PrinterManager(), &first);
    EXPECT_EQ(window->findChildren<T_frmPrinterManage_Label*>().size(), 1);
}

} // namespace
} // namespace vorn
