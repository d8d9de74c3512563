// The Qt pieces of the localization: the language font on a window, the message box window and the
// Qt prompter, on real widgets (offscreen).

#include "app/holders.h"
#include "gui/form_msg_box.h"
#include "gui/language_font.h"
#include "gui/qt_prompter.h"
#include "gui_test_support.h"
#include "platform/text_source.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace vorn {

namespace {

// A scratch folder that lives as long as the object. The process id in its name keeps test
// programs running at the same time apart, but two objects in one process would share the folder,
// and the first to go would delete it for both.
struct TempFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vorn-gui-app-" + std::to_string(::getpid()));
    TempFolder() { std::filesystem::create_directories(path); }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string str() const { return path.string() + "/"; }
};
} // namespace

// The widgets cover the kinds that take the font and two that do not. The tree sits inside the
// group box, so the walk has to go deeper than the window's direct children. QScrollArea inherits
// QFrame, as the plain panel is one, so a bare check for QFrame would wrongly take the scroll area
// as well.
TEST(ApplyLanguageFont, ReachesTextControlsAndSparesTheOthers) {
    test::GuiApp();
    QDialog window;
    auto* label = new QLabel("x", &window);
    auto* button = new QPushButton("b", &window);
    auto* check = new QCheckBox("c", &window);
    auto* edit = new QLineEdit(&window);
    auto* combo = new QComboBox(&window);
    auto* group = new QGroupBox("g", &window);
    auto* list = new QTreeWidget(group);
    auto* panel = new QFrame(&window);
    auto* progress = new QProgressBar(&window);
    auto* scroll = new QScrollArea(&window);
    // Only the family is set on this font. Qt may still pass the window's point size down to the
    // bar, which is why the check below looks at the family alone.
    QFont own = progress->font();
    own.setFamily("Monospace");
    progress->setFont(own); // a control of another kind with a font of its own keeps it

    ApplyLanguageFont(&window, LanguageFont{"DejaVu Sans", 13, 134});

    for (QWidget* w :
         std::initializer_list<QWidget*>{&window, label, button, check, edit, combo, group, list, panel}) {
        EXPECT_EQ(w->font().family(), "DejaVu Sans") << w->metaObject()->className();
        EXPECT_EQ(w->font().pointSize(), 13) << w->metaObject()->className();
    }
    EXPECT_EQ(progress->font().family(), "Monospace");
    EXPECT_FALSE(TakesLanguageFont(progress));
    EXPECT_FALSE(TakesLanguageFont(scroll));
    EXPECT_TRUE(TakesLanguageFont(panel));
}

// The label gets a size of 17 of its own first, so the test can tell a size that was kept from one
// that was reset while the family changed.
TEST(ApplyLanguageFont, MissingSizeKeepsTheDesignedSize) {
    test::GuiApp();
    QDialog window;
    auto* label = new QLabel("x", &window);
    QFont f = label->font();
    f.setPointSize(17);
    label->setFont(f);
    ApplyLanguageFont(&window, LanguageFont{"DejaVu Sans", std::nullopt, std::nullopt});
    EXPECT_EQ(label->font().family(), "DejaVu Sans");
    EXPECT_EQ(label->font().pointSize(), 17);
}

// The two buttons and the gap of 64 are centred as one group: 75 + 64 + 75 = 214, so at width 380
// OK starts at (380 - 214) / 2 = 83 and Cancel at 83 + 75 + 64 = 222. At width 214 the group just
// fits and OK starts at 0.
TEST(TfrmFormMsgBox, ButtonsAreCentredWithTheirGap) {
    struct Case {
        int width, ok, cancel;
    } cases[] = {{380, 83, 222}, {600, 193, 332}, {214, 0, 139}};
    for (const auto& c : cases) {
        const auto lefts = MsgBoxButtonPositions(c.width, 75);
        EXPECT_EQ(lefts.ok, c.ok) << c.width;
        EXPECT_EQ(lefts.cancel, c.cancel) << c.width;
    }
}

TEST(TfrmFormMsgBox, TakesTheHolderTextsAndClosesOnEitherButton) {
    test::GuiApp();
    TempFolder dir;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the holder below is built on the folder.
    std::ofstream(dir.path / "UtilityForLabelLanguage.ini")
        << "[LanguageCollect]\nList=2052,1033\nDefaultLanguageID=1033\n"
           "[1033]\n_MSG_Title_Message=Message\n_OK=OK\n_Cancel=Cancel\n";
    TConstLangV holder({dir.str(), dir.str(), "Label", "", 1033});
    for (const char* button : {"btnOK", "btnCancel"}) {
        TfrmFormMsgBox box(holder);
        EXPECT_EQ(box.windowTitle(), "Message");
        EXPECT_EQ(box.findChild<QPushButton*>("btnOK")->text(), "OK");
        EXPECT_EQ(box.findChild<QPushButton*>("btnCancel")->text(), "Cancel");
        // The checks in the callback count only if it ran; this flag makes the test fail when no
        // modal window came up.
        bool clicked = false;
        test::WhenModalShown([&](QWidget* modal) {
            EXPECT_EQ(modal, &box);
            auto* ok = box.findChild<QPushButton*>("btnOK");
            auto* cancel = box.findChild<QPushButton*>("btnCancel");
            // The position is worked out from the button's real width, so the check holds even
            // when that is not the 75 of the pure test above.
            EXPECT_EQ(ok->x(), MsgBoxButtonPositions(box.width(), ok->width()).ok);
            EXPECT_EQ(cancel->x(), ok->x() + ok->width() + 64);
            box.findChild<QPushButton*>(button)->click();
            clicked = true;
        });
        box.ShowText("configuration differs");
        EXPECT_TRUE(clicked);
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(QtPrompter, ConfirmDefaultsToCancelAndUsesTheLanguageButtons) {
    test::GuiApp();
    MapTextSource texts({{"_OK", "确定"}, {"_Cancel", "取消"}});
    QtPrompter prompter(nullptr, &texts);
    struct Case {
        bool pressOk;
        bool expected;
    } cases[] = {{true, true}, {false, false}};
    // The callback is armed before confirm, because confirm returns only after a button is
    // pressed. Each round presses one button and compares the returned answer with it.
    for (const auto& c : cases) {
        test::WhenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Warn");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
            EXPECT_EQ(box->button(QMessageBox::Ok)->text(), "确定");
            EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), "取消");
            EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
            box->button(c.pressOk ? QMessageBox::Ok : QMessageBox::Cancel)->click();
        });
        EXPECT_EQ(prompter.confirm("Warn", "Go on?"), c.expected);
    }
}

TEST(QtPrompter, BoxesCarryTheirIcons) {
    test::GuiApp();
    QtPrompter prompter;
    struct Case {
        // Pointers to the member functions let one loop drive the three kinds of box, which share
        // a signature.
        void (QtPrompter::*call)(const std::string&, const std::string&);
        QMessageBox::Icon icon;
    } cases[] = {{&QtPrompter::information, QMessageBox::Information},
                 {&QtPrompter::error, QMessageBox::Critical},
                 {&QtPrompter::warning, QMessageBox::Warning}};
    for (const auto& c : cases) {
        // Starting from NoIcon, which no case expects, makes a box that was not shown fail the
        // comparison. The text looks like a key with a code and must come through unchanged.
        QMessageBox::Icon seen = QMessageBox::NoIcon;
        QString text;
        test::WhenModalShown([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            seen = box->icon();
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        (prompter.*c.call)("Caption", "_Err_OpenPort:-11");
        EXPECT_EQ(seen, c.icon);
        EXPECT_EQ(text, "_Err_OpenPort:-11");
    }
}

} // namespace vorn
