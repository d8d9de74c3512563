// The font windows offscreen against the simulated printer: the font manager's listing, a download
// shown while it runs, the test print and deleting, its DPL controls; the user-font download driven
// step by step by its timer; and the main window's buttons that open them (Button1 carries the
// font-library caption and opens the user-font download). With VORN_SCREENSHOT_DIR set, the windows
// are saved as PNG files, one of each in the middle of a download.

#include "device/system_sdk.h"
#include "gui/font_window.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "sim/simulator.h"
#include "tools/simple_actions.h"
#include "unit/app/selection_fixture.h"
#include "unit/platform/scoped_env.h"
#include "unit/transfer/font_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the simulated printer one font in flash before any test starts, so the font manager's
// first listing has exactly one row, and a download or a deletion shows as a change from one.
sim::Profile FontProfile() {
    sim::Profile p = sim::defaultProfile();
    p.state.storage.flash.files["SERIF.ttf"] = {sim::StoredKind::Font, test::MinimalFont(1, 100), "profile"};
    return p;
}

// Holds the simulated printer and the application that talks to it over loopback TCP. Tests call
// Select first, which points the selection at the simulator's port and prepares it for a tool
// window. They then build the window on that selection, pump events with Until while work runs,
// and compare the simulator's storage with what was sent.
class FontWindows : public ::testing::Test {
protected:
    FontWindows() : sim(FontProfile()) {
        test::GuiApp();
        std::string error;
        // EXPECT is used because ASSERT returns from the function, which a constructor does not
        // allow.
        EXPECT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
    }

    void Select(const std::string& model) {
        shipped.select(model, "NET", "NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(PrepareToolWindow(*shipped.selection).outcome, ActionOutcome::Done);
    }

    std::string File(const std::string& name, const Bytes& bytes) {
        return dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // The condition is tested before the time, so one that already holds succeeds without
    // processing any event. Events run on this thread in slices of up to 10 ms, which lets timers
    // and queued results reach the windows. False means the time ran out.
    static bool Until(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    // Keeps the prompter's order and duplicates, so comparing with a list of one text also proves
    // that the message appeared exactly once.
    std::vector<std::string> Texts(PromptRecord::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& r : shipped.prompter.recordsOf(kind))
            out.push_back(r.text);
        return out;
    }

    test::TempDir dir;
    sim::Simulator sim;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    // Declared last because it is built from sdks and usb. Members are destroyed in reverse order,
    // so the application goes before the things it uses.
    test::ShippedApp shipped{sdks.set(), systemClock(), usb};
};

TEST_F(FontWindows, TheFontManagerListsDownloadsPrintsAndDeletes) {
    Select("Kemp-310");
    TransferState transfer;
    FontManager manager(*shipped.selection, transfer);
    TfrmDLF window(*shipped.app, manager);
    window.show();
    // Showing the window starts its first listing, and the rows can be counted only after that has
    // ended.
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    auto* fonts = test::Find<QTreeWidget>(&window, "lvFonts");
    ASSERT_EQ(fonts->topLevelItemCount(), 1);
    EXPECT_EQ(fonts->topLevelItem(0)->text(1), "SERIF.ttf");
    EXPECT_FALSE(test::Find<QLineEdit>(&window, "txtId")->isVisible()); // not a DPL printer
    EXPECT_FALSE(test::Find<QPushButton>(&window, "btnTestFont")->isEnabled());

    const Bytes font = test::MinimalFont(4, 1500); // 6076 bytes, 6 blocks
    ASSERT_TRUE(window.ChooseFile(QString::fromStdString(File("SANS.ttf", font))));
    auto* download = test::Find<QPushButton>(&window, "btnDLFont");
    // Installed before the click so that the download's first write is recorded too. The recorder
    // the link had before returns when this object goes out of scope.
    test::LinkWriters writers(shipped.app->Link());
    QTest::mouseClick(download, Qt::LeftButton);
    auto* progress = test::Find<QProgressBar>(&window, "ProgressBar2");
    // Stops in the middle of the transfer, after at least 2 of 6 blocks. The checks up to the next
    // wait hold only while the download runs. A label without a number converts to 0 and keeps the
    // wait going.
    ASSERT_TRUE(Until(
        [&] { return progress->isVisible() && test::Find<QLabel>(&window, "Label1")->text().toInt() >= 2; }));
    EXPECT_EQ(progress->maximum(), 6);
    EXPECT_EQ(download->text(), "Cancel");
    // Fails as well when nothing has been written yet, so it has to come after the wait for the
    // first blocks.
    EXPECT_TRUE(writers.NoneOnThisThread());
    test::SaveScreenshot(&window, "TfrmDLF_downloading");
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }, 30000));
    EXPECT_EQ(window.LastDownload(), DownloadOutcome::Completed);
    EXPECT_EQ(download->text(), "Download");
    EXPECT_EQ(sim.state().storage.flash.files.at("SANS.ttf").bytes, font);
    // The second row appears without another request from the test, so the window lists the fonts
    // again after a download.
    ASSERT_EQ(fonts->topLevelItemCount(), 2);
    test::SaveScreenshot(&window, "TfrmDLF");

    // A click on a font enables the test print for a TSPL printer.
    QTreeWidgetItem* sans = fonts->findItems("SANS.ttf", Qt::MatchExactly, 1).value(0);
    ASSERT_NE(sans, nullptr);
    fonts->setCurrentItem(sans);
    // setCurrentItem selects the row but does not emit itemClicked, so the click handler is
    // triggered by hand.
    emit fonts->itemClicked(sans, 1);
    // From here `test` is also the button. `test::Find` still compiles, because the name before
    // `::` is looked up only among namespaces, types and templates.
    auto* test = test::Find<QPushButton>(&window, "btnTestFont");
    ASSERT_TRUE(test->isEnabled());
    sim.clearLog();
    QTest::mouseClick(test, Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    // An idle runner means that the sending side is done. The simulator handles the bytes on its
    // own side of the connection, so the job is waited for separately.
    ASSERT_TRUE(Until([&] { return !sim.jobs().empty(); }, 3000));
    EXPECT_NE(sim.jobs().back().value.find("TEXT 10,10,\"SANS.ttf\""), std::string::npos);

    // Deletes the current row, which is still SANS.ttf from the selection above.
    QTest::mouseClick(test::Find<QPushButton>(&window, "btnDeleteCurFont"), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    EXPECT_EQ(fonts->topLevelItemCount(), 1);
    EXPECT_FALSE(sim.state().storage.flash.files.contains("SANS.ttf"));
    // Covers the whole test: the download reports success once, while the test print and the
    // deletion add no message.
    EXPECT_EQ(Texts(PromptRecord::Kind::Information),
              std::vector<std::string>{shipped.text("_DownloadSuccess")});
    EXPECT_TRUE(Texts(PromptRecord::Kind::Error).empty());
    window.close();
}

TEST_F(FontWindows, ADplPrinterShowsItsControls) {
    // Set before Select, so the simulator already acts as a DPL printer when the selection is
    // prepared.
    sim.setValue("ppl", "dpl");
    Select("Lirn-412");
    TransferState transfer;
    FontManager manager(*shipped.selection, transfer);
    TfrmDLF window(*shipped.app, manager);
    window.show();
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    EXPECT_TRUE(test::Find<QLineEdit>(&window, "txtId")->isVisible());
    EXPECT_EQ(test::Find<QLineEdit>(&window, "txtId")->text(), "51");
    EXPECT_TRUE(test::Find<QLineEdit>(&window, "txtYPosition")->isVisible());
    EXPECT_EQ(test::Find<QLineEdit>(&window, "txtPrintableWidth")->text(), "10");
    EXPECT_EQ(test::Find<QLabel>(&window, "lblPrintableWidthRange")->text(), "(1-999)mm");
    // A size field left out of its range takes the nearest value of it.
    auto* y = test::Find<QLineEdit>(&window, "txtYPosition");
    y->setText("0");
    // setText does not emit editingFinished, and the range is applied in answer to that signal.
    emit y->editingFinished();
    EXPECT_EQ(y->text(), "1");
    test::SaveScreenshot(&window, "TfrmDLF_dpl");
    window.close();
}

TEST_F(FontWindows, TheUserFontDownloadRunsStepByStep) {
    Select("Kemp-310");
    UserFontDownload download(*shipped.selection);
    TfrmDLUF window(*shipped.app, download);
    window.show();
    // A library of 3133441 bytes or more is refused when it is chosen.
    const std::string big = dir.str() + "big.lib";
    // Created empty and then extended to exactly the smallest refused size, so the test never
    // holds those bytes in memory.
    std::filesystem::resize_file(File("big.lib", {}), 3133441);
    EXPECT_FALSE(window.ChooseFile(QString::fromStdString(big)));
    EXPECT_EQ(Texts(PromptRecord::Kind::Error), std::vector<std::string>{shipped.text("_Err_FileToBig")});
    shipped.prompter.clear();

    Bytes library(5000);
    for (std::size_t i = 0; i < library.size(); ++i)
        library[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(window.ChooseFile(QString::fromStdString(File("jis.lib", library))));
    test::Choose(test::Find<QComboBox>(&window, "cmbFontID"), "JIS");
    auto* button = test::Find<QPushButton>(&window, "btnDownload");
    QTest::mouseClick(button, Qt::LeftButton);
    auto* bar = test::Find<QProgressBar>(&window, "ProgressBar1");
    ASSERT_TRUE(Until([&] { return bar->value() >= 2; }));
    // 5000 bytes make five steps of 1 KB: four full ones cover 4096 bytes, and the last carries
    // the remaining 904.
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_EQ(button->text(), "Stop");
    EXPECT_NE(test::Find<QLabel>(&window, "lblProgressInfo")->text().toStdString().find("of 5 KB"),
              std::string::npos);
    test::SaveScreenshot(&window, "TfrmDLUF_downloading");
    // LastEnd stays empty until the download has ended, so waiting on it cannot mistake a download
    // still running for a finished one.
    ASSERT_TRUE(Until([&] { return window.LastEnd().has_value(); }, 30000));
    EXPECT_EQ(window.LastEnd(), UserFontStep::Next::Finished);
    EXPECT_EQ(button->text(), "Download");
    EXPECT_EQ(sim.state().storage.userFontEncoding, "jis");
    EXPECT_EQ(sim.state().storage.userFont, library);
    EXPECT_EQ(Texts(PromptRecord::Kind::Information),
              std::vector<std::string>{shipped.text("_DownloadSuccess")});
    test::SaveScreenshot(&window, "TfrmDLUF");
    window.close();
    EXPECT_FALSE(shipped.app->Link().OpenSdkKind());
}

TEST_F(FontWindows, ClosingTheUserFontWindowStopsItsDownload) {
    Select("Kemp-310");
    UserFontDownload download(*shipped.selection);
    TfrmDLUF window(*shipped.app, download);
    window.show();
    // The parentheses mean 20000 bytes of value 3. At 1 KB a step that is 20 steps, so the
    // download is far from done when the window closes after the second.
    ASSERT_TRUE(window.ChooseFile(QString::fromStdString(File("big.lib", Bytes(20000, 3)))));
    QTest::mouseClick(test::Find<QPushButton>(&window, "btnDownload"), Qt::LeftButton);
    auto* bar = test::Find<QProgressBar>(&window, "ProgressBar1");
    ASSERT_TRUE(Until([&] { return bar->value() >= 2; }));
    QTest::mouseClick(test::Find<QPushButton>(&window, "btnClose"), Qt::LeftButton);
    // Nothing is waited for from here on: when the click returns, the window is hidden, the
    // download stopped and the link closed.
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(download.Running());
    EXPECT_FALSE(shipped.app->Link().OpenSdkKind());
    EXPECT_EQ(Texts(PromptRecord::Kind::Warning),
              std::vector<std::string>{shipped.text("FormDLFile_TransferCut")});
    EXPECT_TRUE(Texts(PromptRecord::Kind::Information).empty());
    // The part already sent is not kept as a font: the simulator's user font is still empty.
    EXPECT_TRUE(sim.state().storage.userFont.empty());
}

class FontsFromMainWindow : public test::MainWindowFixture {};

TEST_F(FontsFromMainWindow, Button1OpensTheUserFontDownloadAndButton3TheFontManager) {
    Open({"Lirn-412|NET|" + SimPort() + "||"});
    const std::pair<const char*, const char*> cases[] = {{"Button1", "TfrmDLUF"}, {"Button3", "TfrmDLF"}};
    for (const auto& [button, window] : cases) {
        QString opened;
        ClickIntoModal(Button(button), [&](QWidget* modal) {
            opened = modal->objectName();
            // Rejected on a later turn of the event loop, after this handler has returned. With
            // the dialog as context object, the call is dropped if the dialog is destroyed first.
            QTimer::singleShot(0, modal, [modal] {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
            });
        });
        // `opened` is new for each button and stays empty if no window came, so one button's
        // result cannot pass for the other's.
        EXPECT_EQ(opened, window) << button;
    }
}

} // namespace
} // namespace vorn
