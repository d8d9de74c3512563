// The storage manager windows offscreen against the simulated printer: the opening, a listing, a
// download whose progress shows while the window goes on working, cancelling, closing during a
// transfer, the compact window, and the main window's button that opens it. With
// VORN_SCREENSHOT_DIR set, the windows are saved there as PNG files (one in the middle of a transfer).

#include "device/system_sdk.h"
#include "gui/main_window.h"
#include "gui/storage_window.h"
#include "gui_test_support.h"
#include "sim/simulator.h"
#include "tools/simple_actions.h"
#include "unit/app/selection_fixture.h"
#include "unit/platform/scoped_env.h"
#include "unit/transfer/picture_fixtures.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::Bytes;

// Draws a checkerboard of 16-pixel squares, black at the top left. Pixel (16, 0) gives 1 + 0,
// which is odd, so it is white; (16, 16) gives 1 + 1 and is black again. The rows are appended in
// order with three equal bytes for each pixel, so width times height times 3 bytes reach the
// encoder.
Bytes PicturePng(std::uint32_t width, std::uint32_t height) {
    test::RgbPicture pic;
    pic.width = width;
    pic.height = height;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t v = ((x / 16 + y / 16) % 2 == 0) ? 0 : 255;
            pic.rgb.insert(pic.rgb.end(), {v, v, v});
        }
    return test::MakePng(pic);
}

// Puts one picture in each memory, so that a listing has something to show from both and a
// download can be seen as an added entry.
sim::Profile StorageProfile() {
    sim::Profile p = sim::defaultProfile();
    p.state.storage.flash.files["SHIP.GRF"] = {sim::StoredKind::Picture, Bytes(512, 1), "profile"};
    p.state.storage.ram.files["BOX.GRF"] = {sim::StoredKind::Picture, Bytes(256, 2), "profile"};
    return p;
}

/// The user's cache folder of one test (where the working bitmap goes), set before the application.
struct CacheFolder {
    // Must stay before the variable below, whose value is built from this folder's path.
    test::TempDir dir;
    test::ScopedEnv env{"XDG_CACHE_HOME", (dir.str() + "cache").c_str()};
};

class StorageWindowTest : public ::testing::Test {
protected:
    // The members are already built here: the cache variable is set and the application exists,
    // but no printer is selected. The simulator has to listen before Select can ask for its port.
    // EXPECT is used because a constructor cannot return from an ASSERT.
    StorageWindowTest() : sim(StorageProfile()) {
        test::GuiApp();
        std::string error;
        EXPECT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
    }

    // Call this before creating a StorageManager. It points the selection at the simulator and
    // requires the preparation for a tool window to succeed.
    void Select(const std::string& model) {
        shipped.select(model, "NET", "NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(PrepareToolWindow(*shipped.selection).outcome, ActionOutcome::Done);
    }

    // Builds the string from the byte range, so zero bytes inside a PNG do not cut it short. The
    // path it returns is what ChooseFile is given.
    std::string File(const std::string& name, const Bytes& bytes) {
        return dir.dir.write(name, std::string(bytes.begin(), bytes.end()));
    }

    /// Processes events until `done` holds or `ms` passed.
    static bool Until(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer timer;
        timer.start();
        // The condition is tested before the time limit, so one that already holds succeeds
        // without processing events. Keep the event processing in the loop: results from the
        // worker reach the window through it, and a plain sleep would wait for them in vain.
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }

    std::vector<std::string> Texts(PromptRecord::Kind kind) const {
        std::vector<std::string> out;
        for (const auto& r : shipped.prompter.recordsOf(kind))
            out.push_back(r.text);
        return out;
    }

    // The order of the members matters. The cache folder comes first so that its variable is set
    // before the application is built, and the kits and the USB list come before it because it is
    // built from them. Destruction runs the other way round.
    CacheFolder dir;
    sim::Simulator sim;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    test::ShippedApp shipped{sdks.set(), systemClock(), usb};
    TransferState transfer;
};

TEST_F(StorageWindowTest, OpensListsAndDownloadsWhileTheWindowKeepsWorking) {
    Select("Kemp-310");
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
    TfrmDLFile window(*shipped.app, manager);
    window.show();
    // Showing the window starts an exchange of its own, which must end before the space is checked
    // or another button is clicked.
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    auto* space = test::Find<QLabel>(&window, "lblSpace_File");
    EXPECT_TRUE(space->isVisible());
    EXPECT_NE(space->text().toStdString().find("8,388,096"), std::string::npos)
        << space->text().toStdString();
    EXPECT_EQ(test::Find<QComboBox>(&window, "ComboBox1")->currentText(), "Flash");
    EXPECT_EQ(window.windowTitle(), "Storage Manager");

    QTest::mouseClick(test::Find<QPushButton>(&window, "btnGetAllImage"), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    auto* images = test::Find<QTreeWidget>(&window, "lvFonts");
    // The two pictures of StorageProfile, with the one in RAM listed before the one in flash.
    ASSERT_EQ(images->topLevelItemCount(), 2);
    EXPECT_EQ(images->topLevelItem(0)->text(0), "RAM");
    EXPECT_EQ(images->topLevelItem(0)->text(1), "BOX.GRF");
    EXPECT_EQ(images->topLevelItem(1)->text(0), "Flash");
    test::SaveScreenshot(&window, "TfrmDLFile");

    // 400 x 160: R = 50, V = 20, 8004 bytes in 8 blocks.
    ASSERT_TRUE(window.ChooseFile(QString::fromStdString(File("TILES.png", PicturePng(400, 160)))));
    auto* download = test::Find<QPushButton>(&window, "btnDLFile");
    // Created before the click, so that the first block is watched too.
    test::LinkWriters writers(shipped.app->Link());
    QTest::mouseClick(download, Qt::LeftButton);
    // Checked without processing events: the click itself turns the button into the cancel button.
    EXPECT_EQ(download->text(), "Cancel");
    auto* progress = test::Find<QProgressBar>(&window, "ProgressBar2");
    auto* sent = test::Find<QLabel>(&window, "Label1");
    // Two blocks sent out of eight prove that the transfer is under way while enough remains for
    // the checks below.
    ASSERT_TRUE(Until([&] { return progress->isVisible() && sent->text().toInt() >= 2; }));
    // Mid-transfer: the progress is shown, the transfer runs off the GUI thread, the buttons that
    // would start another exchange are off and the download button (cancel) is on.
    EXPECT_EQ(progress->maximum(), 8);
    EXPECT_EQ(test::Find<QLabel>(&window, "Label2")->text(), "/ 8 KB");
    EXPECT_TRUE(window.Downloading());
    EXPECT_TRUE(writers.NoneOnThisThread());
    EXPECT_FALSE(test::Find<QPushButton>(&window, "btnGetAllImage")->isEnabled());
    EXPECT_TRUE(download->isEnabled());
    test::SaveScreenshot(&window, "TfrmDLFile_downloading");

    // Allows more time than the default, as the rest of the transfer has to finish.
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }, 30000));
    EXPECT_EQ(window.LastDownload(), DownloadOutcome::Completed);
    EXPECT_EQ(download->text(), "Download");
    EXPECT_EQ(Texts(PromptRecord::Kind::Information),
              std::vector<std::string>{shipped.text("_DownloadSuccess")});
    // The list gained the new picture without another click on the list button.
    EXPECT_EQ(images->topLevelItemCount(), 3);
    // 400 x 160 pixels at one bit each are 8000 bytes, and the stored picture has four more. In
    // blocks of 1024 bytes that rounds up to the 8 shown as the maximum.
    EXPECT_EQ(sim.state().storage.flash.files.at("TILES.GRF").bytes.size(), 8004u);
    window.close();
}

TEST_F(StorageWindowTest, CancelAndCloseStopTheTransfer) {
    Select("Kemp-310");
    // By the same count, 800 x 200 pixels give 20000 + 4 bytes, which is 19.5 blocks rounded up.
    // The length leaves time to interrupt the transfer after its second block.
    const QString big = QString::fromStdString(File("BIG.png", PicturePng(800, 200))); // 20 blocks
    {
        StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
        TfrmDLFile window(*shipped.app, manager);
        window.show();
        ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
        ASSERT_TRUE(window.ChooseFile(big));
        auto* download = test::Find<QPushButton>(&window, "btnDLFile");
        QTest::mouseClick(download, Qt::LeftButton);
        // Waits on the shared transfer state and not on the labels, so that the click below falls
        // into a running transfer.
        ASSERT_TRUE(Until([&] { return transfer.totalBlocks > 0 && transfer.sentBlocks >= 2; }));
        QTest::mouseClick(download, Qt::LeftButton); // cancel
        // The window goes back to its idle look at once, though the worker may still be finishing
        // a block. The outcome is therefore read only after the runner is idle.
        EXPECT_EQ(download->text(), "Download");
        EXPECT_FALSE(test::Find<QProgressBar>(&window, "ProgressBar2")->isVisible());
        ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
        EXPECT_EQ(window.LastDownload(), DownloadOutcome::Cancelled);
        // Far below the 20 blocks of the file, so the transfer was really cut and did not run to
        // its end.
        EXPECT_LT(transfer.sentBlocks, 8);
        // Cancelling is the user's own choice and brings no warning, whereas closing during a
        // transfer does, as the second half shows.
        EXPECT_TRUE(Texts(PromptRecord::Kind::Warning).empty());
        window.close();
    }
    {
        // A new manager and window work on the same selection and transfer state, which also shows
        // that a cancelled transfer does not block the next one.
        StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
        TfrmDLFile window(*shipped.app, manager);
        window.show();
        ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
        ASSERT_TRUE(window.ChooseFile(big));
        QTest::mouseClick(test::Find<QPushButton>(&window, "btnDLFile"), Qt::LeftButton);
        ASSERT_TRUE(Until([&] { return transfer.totalBlocks > 0 && transfer.sentBlocks >= 2; }));
        window.close(); // waits for the worker, which stops before its next block
        EXPECT_FALSE(window.isVisible());
        // Holds as soon as close returns, with no events processed in between; the window can then
        // be destroyed without a worker still using it.
        EXPECT_FALSE(window.Runner().Busy());
        EXPECT_EQ(window.LastDownload(), DownloadOutcome::Cancelled);
        EXPECT_EQ(Texts(PromptRecord::Kind::Warning),
                  std::vector<std::string>{shipped.text("FormDLFile_TransferCut")});
    }
    // Checked after both interruptions: a partly sent picture never appears among the stored
    // files.
    EXPECT_FALSE(sim.state().storage.flash.files.contains("BIG.GRF"));
    EXPECT_TRUE(Texts(PromptRecord::Kind::Information).empty());
    // The port was given back, so another window could use the printer.
    EXPECT_FALSE(shipped.app->Link().PortHeld());
}

TEST_F(StorageWindowTest, TheCompactWindow) {
    Select("Lirn-612");
    // The variant given to the manager has to match the window class built on it.
    StorageManager manager(*shipped.selection, transfer, StorageVariant::Lirn);
    TfrmDLFile_Lirn window(*shipped.app, manager);
    window.show();
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    EXPECT_EQ(window.objectName(), "TfrmDLFile_Lirn");
    // For this model the file type cannot be changed, and the two buttons checked below are off
    // although no exchange is running.
    EXPECT_FALSE(test::Find<QComboBox>(&window, "cmbFileType")->isEnabled());
    EXPECT_TRUE(test::Find<QLineEdit>(&window, "edtPrintImagePosition")->isVisible());
    EXPECT_FALSE(test::Find<QPushButton>(&window, "btnGetAllTmp")->isEnabled());
    EXPECT_FALSE(test::Find<QPushButton>(&window, "btnSwitchAutoform")->isEnabled());
    QTest::mouseClick(test::Find<QPushButton>(&window, "btnGetAllImage"), Qt::LeftButton);
    ASSERT_TRUE(Until([&] { return !window.Runner().Busy(); }));
    test::SaveScreenshot(&window, "TfrmDLFile_Lirn");
    window.close();
}

// Adds nothing to the fixture; it gives the test a suite name of its own.
class StorageFromMainWindow : public test::MainWindowFixture {};

TEST_F(StorageFromMainWindow, Button2OpensTheStorageManager) {
    // Set before Open, so that the application started there puts its working files below the
    // test's folder. The variable is restored when the test ends.
    test::ScopedEnv cache("XDG_CACHE_HOME", (folder.UserDir() + "cache").c_str());
    Open({"Kemp-310|NET|" + SimPort() + "||"});
    QString opened;
    ClickIntoModal(Button("Button2"), [&](QWidget* modal) {
        opened = modal->objectName();
        // The dialog is rejected on a later pass of the event loop, after this callback has
        // returned. With the dialog as the timer's context, the call is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, modal, [modal] {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
        });
    });
    // Compared after the dialog has closed. The name stays empty if no window was opened, which
    // fails the check as well.
    EXPECT_EQ(opened, "TfrmDLFile");
}

} // namespace
} // namespace vorn
