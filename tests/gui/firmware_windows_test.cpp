// The firmware windows offscreen against the simulated printer over TCP: the update-method chooser,
// the packet update (saved mid-update) and the package download with their outcomes, a cancel, a
// refused file, and the main window's firmware buttons down each of their routes. With
// VORN_SCREENSHOT_DIR set, the windows are saved there as PNG files.

#include "gui/firmware_windows.h"
#include "gui_test_support.h"
#include "unit/app/test_support.h"
#include "unit/transfer/firmware_fixture.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QTreeWidget>
#include <cstdlib>
#include <sys/stat.h>

namespace vorn {
namespace {

using test::Find;
using Kind = PromptRecord::Kind;

// Joins the main window, the simulated printer and a folder of firmware files. A test sets up the
// simulator and the catalogue first, then calls OpenFor, and only then builds the window it
// examines.
class FirmwareWindows : public test::MainWindowFixture {
protected:
    void SetUp() override {
        // The state is taken as a copy, changed and set back, so the simulator's other settings
        // stay as they were. The pack length of 1024 fixes the packet counts the tests expect.
        auto state = sim.state();
        state.firmware.packLength = 1024;
        state.firmware.packageEndQuietMs = 200;
        sim.setState(state);
    }

    void OpenFor(const std::string& model) { Open({model + "|NET|" + SimPort() + "||0"}); }

    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        return files.write(name, bytes);
    }

    /// Replaces `from` with `to` in the catalogue file of the program folder (before Open).
    void EditCatalogue(const std::string& from, const std::string& to) {
        const std::string path = folder.FilesDir() + "PrinterTypeList_Label.ini";
        std::string text = test::readAll(path);
        const auto at = text.find(from);
        // A fatal assertion leaves only this helper. The file is then unchanged and the calling
        // test runs on, already marked as failed.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, from.size(), to);
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before Open can read it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }

    std::string TextOf(std::string_view key) const { return app->Texts().textOf(key); }

    test::FirmwareFolder files;
};

TEST_F(FirmwareWindows, TheChooserPresetsLocksAndInsistsOnAChoice) {
    OpenFor("Kemp-310");
    // The chooser is opened with show, which returns at once, so the test can work its controls
    // directly without a modal callback.
    TfrmDownFirmwareSelType chooser(*app, window.get());
    chooser.show();
    auto* method = Find<QComboBox>(&chooser, "cmbMethod");
    auto* support = Find<QLineEdit>(&chooser, "txtSupport");
    EXPECT_EQ(chooser.windowTitle().toStdString(), TextOf("Lang_All_00210020_11"));
    ASSERT_EQ(method->count(), 2);
    EXPECT_EQ(method->itemText(0).toStdString(), TextOf("Lang_All_00010009_11"));
    EXPECT_EQ(method->itemText(1).toStdString(), TextOf("Lang_All_00010009_12"));
    // No method is picked to begin with, and the OK press below must therefore end in a message
    // and leave Chosen false.
    EXPECT_EQ(method->currentIndex(), -1);
    EXPECT_EQ(support->text().toStdString(), TextOf("Lang_All_00210029_11"));
    EXPECT_TRUE(Find<QLineEdit>(&chooser, "txtMethodLabel")->isReadOnly());
    test::SaveScreenshot(&chooser, "TfrmDownFirmwareSelType");

    QTest::mouseClick(Find<QPushButton>(&chooser, "btnOK"), Qt::LeftButton);
    EXPECT_FALSE(chooser.Chosen());
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text, "Please select an update method.");
    EXPECT_EQ(Prompts(Kind::Information)[0].caption, TextOf("_MSG_Title_Message"));

    // The second argument locks the list: the method is selected at index 1, the user cannot
    // change it, and the support text now names it. OK then accepts without a further message.
    chooser.Preselect("BIN 01", true);
    EXPECT_EQ(method->currentIndex(), 1);
    EXPECT_FALSE(method->isEnabled());
    EXPECT_NE(support->text().indexOf(method->itemText(1)), -1) << support->text().toStdString();
    test::SaveScreenshot(&chooser, "TfrmDownFirmwareSelType_locked");
    QTest::mouseClick(Find<QPushButton>(&chooser, "btnOK"), Qt::LeftButton);
    EXPECT_TRUE(chooser.Chosen());
    // The result is the method's own name as passed to Preselect, not the language text shown in
    // the list.
    EXPECT_EQ(chooser.ChosenMethod(), "BIN 01");
    EXPECT_FALSE(chooser.isVisible());
}

TEST_F(FirmwareWindows, ThePacketUpdateRunsOffTheGuiThreadAndArrivesWhole) {
    OpenFor("Tulkar-T2");
    // 48000 bytes in packets of 1024 make 46.875, rounded up to 47, which is the progress bar's
    // maximum and the total in the progress text below.
    const auto image = test::MakeImage(48000);
    TfrmDFU_Tulkar dlg(*app, PacketUpdateOptions{true}, window.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), TextOf("FormDFU_Tulkar_Caption"));
    auto* download = Find<QPushButton>(&dlg, "btnDownload");
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFont_btnDownload"));
    dlg.SelectFile(QString::fromStdString(Write("fw.bin", image)));
    // The watcher is in place before the click, so it sees the writes from the first packet on and
    // can show that none came from the GUI thread.
    test::LinkWriters writers(app->Link());
    QTest::mouseClick(download, Qt::LeftButton);

    // The window's own controls are the witness: the job belongs to the worker while a step runs.
    auto* progress = Find<QProgressBar>(&dlg, "pbDownload");
    // Waiting for 10 of 47 packets catches the update in the middle, where the running caption and
    // the progress can be seen. qWaitFor keeps the event loop turning, which the window needs to
    // be updated.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 10; }, 15000));
    EXPECT_TRUE(dlg.Transferring());
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFont_btnDownload1"));
    EXPECT_EQ(progress->maximum(), 47);
    EXPECT_GE(progress->value(), 10);
    EXPECT_NE(Find<QLabel>(&dlg, "lblProgressInfo")->text().indexOf("of 47 KB sent"), -1);
    EXPECT_TRUE(writers.NoneOnThisThread());
    test::SaveScreenshot(&dlg, "TfrmDFU_Tulkar_running");

    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.LastOutcome().has_value(); }, 20000));
    EXPECT_TRUE(dlg.LastOutcome()->succeeded()) << dlg.LastOutcome()->text;
    EXPECT_FALSE(dlg.Transferring());
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFont_btnDownload"));
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text, TextOf("_DownloadSuccess"));
    // The success message alone would not show lost or swapped bytes, so the image the simulator
    // put together is compared with the one sent.
    EXPECT_EQ(sim.state().firmware.image, image);
    EXPECT_TRUE(sim.state().firmware.imageComplete);
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(FirmwareWindows, ACancelStopsThePacketUpdateAndClosesThePort) {
    OpenFor("Tulkar-T2");
    // 60000 bytes make 59 packets of 1024, enough to leave a good part unsent when the cancel
    // comes after about five.
    const auto image = test::MakeImage(60000);
    TfrmDFU_Tulkar dlg(*app, PacketUpdateOptions{true}, window.get());
    dlg.show();
    dlg.SelectFile(QString::fromStdString(Write("fw.bin", image)));
    auto* download = Find<QPushButton>(&dlg, "btnDownload");
    QTest::mouseClick(download, Qt::LeftButton);
    auto* progress = Find<QProgressBar>(&dlg, "pbDownload");
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 5; }, 15000));
    // The same button cancels while a transfer runs. The window is back in its idle look at once,
    // though a step may still be running on the worker, hence the wait for idle that follows.
    QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_FALSE(dlg.Transferring());
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFont_btnDownload"));
    ASSERT_TRUE(dlg.Runner().WaitForIdle(10000));
    // As many disconnects as accepted connections means that none is left open, which is how the
    // test sees the port closed from the printer's side.
    const int accepted = sim.connectionsAccepted();
    EXPECT_TRUE(sim.waitForDisconnects(accepted, 3000));
    // The extra wait gives a packet sent after the cancel time to arrive, so the counts below
    // would show it.
    QTest::qWait(100);
    EXPECT_LT(dlg.Job()->PacketsSent(), 59u);
    EXPECT_LT(sim.state().firmware.image.size(), image.size());
    // A cancel is the user's own choice and ends without a box of either kind.
    EXPECT_TRUE(Prompts(Kind::Error).empty());
    EXPECT_TRUE(Prompts(Kind::Information).empty());
}

TEST_F(FirmwareWindows, ThePackageDownloadListsSectionsAndSendsThemAll) {
    OpenFor("Pesk-M4BT");
    const auto package = test::MakePackage(
        {{1, "boot.bin", "V1.02", 2500}, {7, "app.bin", "V2.10", 9000}, {9, "font.dat", "F3", 100}});
    TfrmGDL dlg(*app, PackageDownloadOptions{}, window.get());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle().toStdString(), TextOf("FormDownloadFile_TSPL_Cpation"));
    dlg.SelectFile(QString::fromStdString(Write("fw.pkg", package)));
    auto* details = Find<QTreeWidget>(&dlg, "lvDetails");
    ASSERT_EQ(details->topLevelItemCount(), 3);
    EXPECT_EQ(details->headerItem()->text(1).toStdString(), TextOf("FormGDL_lvDetails_Col2"));
    // The columns are file name, size, version and section number, while MakePackage takes the
    // number first and the size last. The middle row is checked because its four values differ
    // from those of its neighbours.
    const QStringList second = {"app.bin", "9000", "V2.10", "7"};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(details->topLevelItem(1)->text(c), second[c]);
    // The progress bar appears only once the download has started, as the check after the click
    // shows.
    EXPECT_FALSE(Find<QProgressBar>(&dlg, "pbDownload")->isVisible());
    test::SaveScreenshot(&dlg, "TfrmGDL");

    QTest::mouseClick(Find<QPushButton>(&dlg, "btnDownload"), Qt::LeftButton);
    auto* progress = Find<QProgressBar>(&dlg, "pbDownload");
    // The wait stops at 4 of the 16 steps, so the picture is taken while sections are still being
    // sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 4; }, 15000));
    EXPECT_TRUE(progress->isVisible());
    test::SaveScreenshot(&dlg, "TfrmGDL_running");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.LastOutcome().has_value(); }, 20000));
    EXPECT_TRUE(dlg.LastOutcome()->succeeded()) << dlg.LastOutcome()->text;
    EXPECT_EQ(Find<QLabel>(&dlg, "lblProgressInfo")->text().toStdString(), "Step 16 of 16");
    // The simulator must hold the package byte for byte, not just the contents of its sections.
    EXPECT_EQ(sim.state().firmware.package, package);
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text, TextOf("_DownloadSuccess"));
}

TEST_F(FirmwareWindows, ARefusedSectionAndARefusedFile) {
    auto state = sim.state();
    // The results are answered in section order: the first section is accepted and the second gets
    // a 4, which the window reports as a storage failure.
    state.firmware.sectionResults = {0, 4};
    sim.setState(state);
    OpenFor("Pesk-M4BT");
    TfrmGDL dlg(*app, PackageDownloadOptions{}, window.get());
    dlg.show();

    const auto package = test::MakePackage({{1, "a", "1", 100}, {2, "b", "2", 100}});
    // Dropping the last byte leaves section 1 whole and cuts section 2 by one byte, so the message
    // has to name section 2.
    dlg.SelectFile(QString::fromStdString(
        Write("cut.pkg", std::vector<std::uint8_t>(package.begin(), package.end() - 1))));
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the given words.
    EXPECT_EQ(Prompts(Kind::Error)[0].text.rfind("The firmware package is cut short: section 2", 0), 0u)
        << Prompts(Kind::Error)[0].text;
    EXPECT_EQ(Find<QTreeWidget>(&dlg, "lvDetails")->topLevelItemCount(), 0);
    QTest::mouseClick(Find<QPushButton>(&dlg, "btnDownload"), Qt::LeftButton); // reads the field again
    EXPECT_EQ(Prompts(Kind::Error).size(), 2u);
    // Neither the selection nor the click reached the printer: a package that is cut short is
    // refused before a connection is opened.
    EXPECT_EQ(sim.connectionsAccepted(), 0);

    dlg.SelectFile(QString::fromStdString(Write("fw.pkg", package)));
    auto* download = Find<QPushButton>(&dlg, "btnDownload");
    QTest::mouseClick(download, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.LastOutcome().has_value(); }, 15000));
    // The space at the end belongs to the key, and the comparison fails without it.
    EXPECT_EQ(dlg.LastOutcome()->key, "FormGDL_err_Storage ");
    ASSERT_EQ(Prompts(Kind::Error).size(), 3u);
    EXPECT_EQ(Prompts(Kind::Error)[2].text, "The printer could not store the firmware.");
    // The running caption stays until the button is pressed.
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFile_TSPL_btnDownload1"));
    // After a failure this press only brings back the start caption; a new transfer would show the
    // running one.
    QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_EQ(download->text().toStdString(), TextOf("FormDownloadFile_TSPL_btnDownload"));
}

class FirmwareButtonsTest : public FirmwareWindows {
protected:
    /// Clicks `button` and runs `inModal` in the window it opens, then closes that window.
    void ExpectWindow(const char* button, const char* windowName) {
        std::string opened;
        // The name is noted before the cast, so a window that is no dialog is still reported by
        // name. Rejecting the dialog ends its modal loop, without which the test would hang in it.
        ClickIntoModal(Button(button), [&](QWidget* modal) {
            opened = modal->objectName().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
        // The window may open after the click has returned, when a worker has to finish first, so
        // its name is waited for and not checked at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.empty(); }, 5000)) << button;
        EXPECT_EQ(opened, windowName) << button;
    }
};

TEST_F(FirmwareButtonsTest, EachModelGoesItsWay) {
    OpenFor("Pesk-M4BT");
    ExpectWindow("btnDFU", "TfrmGDL");
    // The main window goes before the application state that the windows work on, and both go
    // before OpenFor builds them anew for the next model.
    window.reset();
    app.reset();
    OpenFor("Tulkar-T2");
    ExpectWindow("btnDFU", "TfrmDFU_Tulkar");
    window.reset();
    app.reset();
    OpenFor("Pesk-M3N");
    ASSERT_TRUE(Button("btnDFU2")->isVisible());
    ExpectWindow("btnDFU2", "TfrmDFU_Tulkar");
    EXPECT_TRUE(sim.received().empty()); // opening the windows sends nothing
}

TEST_F(FirmwareButtonsTest, ThePrintersAnswerLeadsThroughTheChooser) {
    // Kemp-310 is added to the list of this update method before the window opens. Without the
    // edit the model takes the external route, as the last test shows.
    EditCatalogue("FTN_Dfu_UpdateMethod1=,", "FTN_Dfu_UpdateMethod1=,Kemp-310,");
    sim.setValue("update_method", "bin");
    OpenFor("Kemp-310");
    std::string second;
    bool locked = false;
    // The chooser opens inside the click; the question after its OK runs on a worker, so the click
    // returns while it runs.
    test::WhenModalShown([&](QWidget* chooser) {
        ASSERT_EQ(chooser->objectName(), "TfrmDownFirmwareSelType");
        locked = !Find<QComboBox>(chooser, "cmbMethod")->isEnabled();
        // The second callback is armed before OK is pressed, so it is ready when the next window
        // appears. It touches only `second`, a local of the test body, and so stays valid after
        // the chooser's callback has returned.
        test::WhenModalShown([&](QWidget* next) {
            second = next->objectName().toStdString();
            qobject_cast<QDialog*>(next)->reject();
        });
        QTest::mouseClick(Find<QPushButton>(chooser, "btnOK"), Qt::LeftButton);
    });
    QTest::mouseClick(Button("btnDFU"), Qt::LeftButton);
    // The question (a 200 ms pause at least) runs off the GUI thread; meanwhile the window is busy.
    EXPECT_FALSE(window->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.empty(); }, 5000));
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(locked);
    EXPECT_EQ(second, "TfrmDFU_Tulkar");
    // One question, and for this key, shows that the route came from the printer's answer and that
    // it was not asked twice.
    ASSERT_EQ(sim.eventsOf(sim::EventKind::Getval).size(), 1u);
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Getval)[0].key, "update_method");
}

TEST_F(FirmwareButtonsTest, TheExternalRouteNeedsDfuUtil) {
    // The value is copied because setenv may invalidate the pointer that getenv returned. PATH
    // belongs to the whole process and is put back from this copy after the file dialog.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("XDG_CACHE_HOME", files.path("cache").c_str(), 1);
    OpenFor("Kemp-310");
    const std::string file = Write("fw.bin", test::MakeImage(4000));

    // Missing: the message names the package, the printer hears nothing.
    ::setenv("PATH", files.path("none").c_str(), 1);
    QTest::mouseClick(Button("btnDFU"), Qt::LeftButton);
    // The check before the tool and the route (they may ask the printer and the USB bus) run on the
    // worker: the window is busy, not frozen.
    EXPECT_FALSE(window->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Prompts(Kind::Error).empty(); }, 5000));
    // The error box comes first and the window is released afterwards, so both are waited for
    // before the second click, which a disabled window would swallow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isEnabled(); }, 5000));
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_NE(Prompts(Kind::Error)[0].text.find("apt install dfu-util"), std::string::npos);
    EXPECT_TRUE(sim.received().empty());

    // Present: the file, the mode command, the tool with the image.
    std::filesystem::create_directories(files.path("tools"));
    const std::string tool = files.path("tools") + "/dfu-util";
    std::ofstream(tool) << "#!/bin/sh\n/bin/cat \"$2\" > '" << files.path("got") << "'\nexit 0\n";
    ::chmod(tool.c_str(), 0755);
    ::setenv("PATH", files.path("tools").c_str(), 1);
    ClickIntoModal(Button("btnDFU"), [&](QWidget* dialog) {
        auto* chooser = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(chooser, nullptr) << dialog->objectName().toStdString();
        chooser->selectFile(QString::fromStdString(file));
        // accept is protected in QFileDialog but public in QDialog. The cast makes the call
        // possible, and as the function is virtual the file dialog's own version still runs.
        static_cast<QDialog*>(chooser)->accept(); // QFileDialog::accept, which checks the choice
    });
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Prompts(Kind::Information).empty(); }, 15000));
    EXPECT_EQ(Prompts(Kind::Information)[0].text, TextOf("_DownloadSuccess"));
    // The printer gets a single command, the one for the mode; the image itself goes to the tool,
    // as the file comparison below shows.
    ASSERT_EQ(sim.eventsOf(sim::EventKind::Action).size(), 1u);
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Action)[0].key, "ZZZDFUMODE");
    EXPECT_EQ(test::readAll(files.path("got")), test::readAll(file));
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
} // namespace vorn
