// The RFID window, the advanced settings panel, the Ethernet window and the scan test window,
// offscreen, against the simulated printer over TCP: their controls, what they send, what they show,
// that a job runs off the GUI thread while the window stays usable, and that the main window opens
// them. With VORN_SCREENSHOT_DIR set, each window is saved there as a PNG.

#include "app/app_state.h"
#include "device/system_sdk.h"
#include "gui/net_settings_window.h"
#include "gui/rfid_settings_window.h"
#include "gui/scan_test_window.h"
#include "gui_test_support.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "sim/simulator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace vorn {
namespace {

using test::Find;
using Kind = PromptRecord::Kind;

/// An application started as the main window starts it (English texts, shipped catalogue), whose
/// current printer is the simulator.
class ToolWindows : public ::testing::Test {
protected:
    // The Qt application comes first because widgets cannot exist without it. The process id in
    // the folder name keeps test programs that run at the same time out of each other's files.
    ToolWindows() {
        test::GuiApp();
        folder = std::filesystem::temp_directory_path() / ("vorn-gui-rfid-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "prog");
        std::filesystem::create_directories(folder / "user");
        // The catalogue and language files are read from the source tree, while the program,
        // developer and user folders all lie below the temporary folder.
        AppEnvironment env{
            {"vorn-utility", "-EN"},
            (folder / "prog").string() + "/",
            VORN_SOURCE_DIR "/data/files/",
            DeveloperMarkers::Below((folder / "dev").string() + "/", (folder / "prog").string() + "/"),
            (folder / "user").string() + "/",
            1033,
            sdks.set(),
            prompter,
            systemClock(),
            systemWallClock()};
        // The two calls that follow stand in for a main window, which these tests never create;
        // the tool windows get a state that has been through the same start.
        state = std::make_unique<AppState>(env);
        state->MainWindowCreated();
        state->MainWindowFirstShow();
    }
    // Mirrors the constructor: the window is reported gone, then the state is destroyed, and the
    // folder is deleted last, when the state can no longer use it.
    ~ToolWindows() override {
        state->MainWindowDestroyed();
        state.reset();
        std::filesystem::remove_all(folder);
    }

    // Port 0 lets the system pick a free port, so the port string can be built only after the
    // simulator has started. The checks are here and not in the constructor because ASSERT needs a
    // function it can return from, and a fatal failure here skips the test body.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        state->Link().SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(state->Link().CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    // Both names are set together, so the listed model and the current one cannot differ in these
    // tests.
    void Select(const std::string& model) {
        state->ListedModel = model;
        state->CurrentModel = model;
    }

    // Takes a copy of the simulator's state, changes it and puts the whole copy back. Call it
    // before a job starts: anything the printer changed between the two steps would be
    // overwritten.
    void EditSim(const std::function<void(sim::PrinterState&)>& edit) {
        sim::PrinterState s = sim.state();
        edit(s);
        sim.setState(s);
    }

    /// Clicks `button` and waits for the exchange it started to end; true when one ran.
    static bool ClickAndWait(ToolDialog& window, QPushButton* button) {
        // Busy is read straight after the click, before the wait, since afterwards a finished job
        // and a refused one look the same. A window that refuses its input starts no job, and the
        // result is then false.
        QTest::mouseClick(button, Qt::LeftButton);
        const bool started = window.Runner().Busy();
        EXPECT_TRUE(window.Runner().WaitForIdle(20000));
        return started;
    }

    std::vector<std::string> Texts(Kind kind) const {
        std::vector<std::string> texts;
        for (const auto& r : prompter.recordsOf(kind))
            texts.push_back(r.text);
        return texts;
    }

    // The state is declared last because it is built from the kits and the prompter above it,
    // which must outlive it.
    std::filesystem::path folder;
    SystemSdks sdks;
    RecordingPrompter prompter;
    sim::Simulator sim;
    std::unique_ptr<AppState> state;
};

TEST_F(ToolWindows, RfidWindowReadsAndWritesOffTheGuiThread) {
    Select("Lirn-612");
    // The delay keeps the job running long enough for the checks of the busy window below.
    EditSim([](sim::PrinterState& s) { s.rfid.delayMs = 100; });
    TfrmRfidSet window(*state);
    window.show();
    EXPECT_EQ(window.windowTitle(), "RFID Settings");
    EXPECT_GE(window.width(), 591);
    EXPECT_GE(window.height(), 359);
    auto* close = Find<QPushButton>(&window, "btnClose");
    // Close is centred: its middle is compared with the middle of the window, both rounded down by
    // integer division.
    EXPECT_EQ(close->x() + close->width() / 2, window.width() / 2);

    auto* read = Find<QPushButton>(&window, "btnRead");
    // Set up before the click, so that the job's traffic is watched from its start.
    test::LinkWriters writers(state->Link());
    QTest::mouseClick(read, Qt::LeftButton);
    // The job runs on the worker: the window is free to repaint, its buttons rest meanwhile.
    EXPECT_TRUE(window.Runner().Busy());
    // While a job runs, Read is off so that a second one cannot be started, but Close stays on so
    // that the user can leave.
    EXPECT_FALSE(read->isEnabled());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_EQ(Find<QLabel>(&window, "lblStatus")->text(), "Talking to the printer…");
    QApplication::processEvents();
    window.repaint();
    // An ASSERT, because the result field and the messages below mean nothing until the job has
    // ended.
    ASSERT_TRUE(window.Runner().WaitForIdle(20000));
    EXPECT_TRUE(writers.NoneOnThisThread());
    EXPECT_TRUE(read->isEnabled());
    // 24 hex digits, which is 12 bytes.
    EXPECT_EQ(Find<QLineEdit>(&window, "edtReadResult")->text(), "E28011700000020A1B2C3D4E");
    EXPECT_EQ(Texts(Kind::Information), std::vector<std::string>{"Read complete!"});

    // Write and read back on one label (the model's two jobs).
    auto* data = Find<QLineEdit>(&window, "edtWriteData");
    // Real key events are used so that the field's filter is exercised: letters become capitals
    // and the hyphen is dropped.
    QTest::keyClicks(data, "aabb-ccdd");
    EXPECT_EQ(data->text(), "AABBCCDD");
    // The length counts bytes, not digits: the eight digits AABBCCDD are 4 bytes.
    Find<QLineEdit>(&window, "edtReadLength")->setText("4");
    auto* simultaneous = Find<QCheckBox>(&window, "chkSimultaneous");
    // Clicks near the left edge, on the box itself. A check box reacts only on its box and text,
    // so a click in the middle of a wide one could miss.
    QTest::mouseClick(simultaneous, Qt::LeftButton, {}, QPoint(8, simultaneous->height() / 2));
    ASSERT_TRUE(simultaneous->isChecked());
    // Drops the message of the first read, so that the list below holds what the write says and
    // nothing else.
    prompter.clear();
    ClickAndWait(window, Find<QPushButton>(&window, "btnWrite"));
    // The field still held the 24 digits of the first read, so the new value shows that the label
    // was read again after the write.
    EXPECT_EQ(Find<QLineEdit>(&window, "edtReadResult")->text(), "AABBCCDD");
    EXPECT_EQ(Texts(Kind::Information), std::vector<std::string>{"Write succeeded!"});
    test::SaveScreenshot(&window, "rfid_settings");
}

TEST_F(ToolWindows, RfidWindowFiltersItsFieldsAndRefusesBadValuesBeforeSending) {
    Select("Lirn-412");
    TfrmRfidSet window(*state);
    window.show();
    auto* data = Find<QLineEdit>(&window, "edtWriteData");
    auto* hint = Find<QLabel>(&window, "lblInputLength");
    // Three digits are not whole bytes, so the hint stays empty. The fourth digit completes AB12,
    // two bytes, and the hint shows 2.
    QTest::keyClicks(data, "ab1");
    EXPECT_EQ(data->text(), "AB1");
    EXPECT_EQ(hint->text(), "");
    QTest::keyClicks(data, "2");
    EXPECT_EQ(hint->text(), "Current input length: 2");
    // Typing stops at 24 digits: the four already there leave room for 20 of these 30.
    QTest::keyClicks(data, std::string(30, 'F').c_str());
    EXPECT_EQ(data->text().size(), 24);

    auto* length = Find<QLineEdit>(&window, "edtReadLength");
    length->clear();
    // The x is filtered out, which leaves 13. That value breaks both parts of the rule, being odd
    // and above 12.
    QTest::keyClicks(length, "1x3");
    EXPECT_EQ(length->text(), "13");
    ClickAndWait(window, Find<QPushButton>(&window, "btnRead"));
    EXPECT_EQ(Texts(Kind::Error),
              std::vector<std::string>{"The read length must be a whole, even number no greater than 12!"});

    auto* power = Find<QLineEdit>(&window, "edtPower");
    // One above the upper limit. This refusal is shown as information, whereas the read length
    // above is refused with an error.
    QTest::keyClicks(power, "151");
    ClickAndWait(window, Find<QPushButton>(&window, "btnWritePower"));
    EXPECT_EQ(Texts(Kind::Information), std::vector<std::string>{"Transmit power ranges from 0 to 150"});
    // Covers both refusals: neither the read nor the power write reached the printer.
    EXPECT_TRUE(sim.received().empty());

    // The version is not this model's: its field stays empty and says so.
    ClickAndWait(window, Find<QPushButton>(&window, "btnReadParams"));
    // The printer's value replaces the refused 151 that was still in the field.
    EXPECT_EQ(Find<QLineEdit>(&window, "edtPower")->text(), "100");
    EXPECT_EQ(Find<QLineEdit>(&window, "edtRssi")->text(), "120");
    EXPECT_EQ(Find<QLineEdit>(&window, "edtRfidVersion")->text(), "");
    EXPECT_EQ(Find<QLineEdit>(&window, "edtRfidVersion")->toolTip(), "Not supported");
}

TEST_F(ToolWindows, RfidParametersAndTheNumberedLog) {
    Select("Lirn-612");
    TfrmRfidSet window(*state);
    window.show();
    auto* memo = Find<QPlainTextEdit>(&window, "memLog");
    EXPECT_FALSE(memo->isVisible());
    // A double click on the window toggles the log, which starts hidden; the same gesture at the
    // end of the test hides it again.
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(300, 330));
    EXPECT_TRUE(memo->isVisible());
    test::SaveScreenshot(&window, "rfid_settings_log");

    ClickAndWait(window, Find<QPushButton>(&window, "btnReadParams"));
    EXPECT_EQ(Find<QLineEdit>(&window, "edtRfidVersion")->text(), "RFID V1.0.3");
    EXPECT_EQ(Find<QLineEdit>(&window, "edtRfidVersion")->toolTip(), "Supported");
    Find<QLineEdit>(&window, "edtRssi")->setText("200");
    ClickAndWait(window, Find<QPushButton>(&window, "btnWriteRssi"));
    EXPECT_EQ(sim.state().rfid.rssi, "200");
    // Calibration reports that the command was sent, not that it succeeded. The list below has two
    // messages for three clicks, since reading the parameters shows none.
    ClickAndWait(window, Find<QPushButton>(&window, "btnCalibrate"));
    EXPECT_EQ(Texts(Kind::Information),
              (std::vector<std::string>{"Write succeeded!",
                                        "Command sent; please wait for the printer to finish it!"}));
    ASSERT_FALSE(window.Log().Lines().empty());
    // Entries are numbered from 1 and padded to three digits.
    EXPECT_TRUE(memo->toPlainText().startsWith("001:"));

    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(300, 330));
    EXPECT_FALSE(memo->isVisible());
}

TEST_F(ToolWindows, ClosingTheRfidWindowStopsASilentJob) {
    Select("Lirn-612");
    // With a silent encoder the job would keep polling for an answer, which leaves time to close
    // the window in the middle of it.
    EditSim([](sim::PrinterState& s) { s.rfid.silent = true; });
    TfrmRfidSet window(*state);
    window.show();
    QTest::mouseClick(Find<QPushButton>(&window, "btnRead"), Qt::LeftButton);
    ASSERT_TRUE(window.Runner().Busy());
    QTest::qWait(1500); // into the first wait of the job
    QElapsedTimer closing;
    closing.start();
    QTest::mouseClick(Find<QPushButton>(&window, "btnClose"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    // Checked right after the click, with no wait in between: closing returns only when the worker
    // has stopped.
    EXPECT_FALSE(window.Runner().Busy());
    // Well before the 5 s of polls the silent encoder would otherwise cost.
    EXPECT_LT(closing.elapsed(), 1500);
    EXPECT_TRUE(sim.waitForDisconnects(1, 2000)); // the port was released
    // Covers messages of every kind: a job stopped by closing ends without reporting a failure.
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ToolWindows, AdvancedPanelLeadsToTheEthernetWindow) {
    Select("Pavoline-420");
    TfrmAdvancedSettings panel(*state);
    panel.show();
    EXPECT_EQ(panel.windowTitle(), "Advanced Settings");
    auto* bt = Find<QPushButton>(&panel, "btnBTFunction");
    auto* factory = Find<QPushButton>(&panel, "btnFactoryPara");
    auto* ethernet = Find<QPushButton>(&panel, "btnEthernet");
    EXPECT_FALSE(bt->isVisible());
    // Margins and gaps are 30 and the hidden Bluetooth button takes no room. If a button were 120
    // wide, the second would start at 60 + 120 = 180 and the panel would be 90 + 240 = 330 wide,
    // which is three gaps and two buttons.
    EXPECT_EQ(factory->pos(), QPoint(30, 30));
    EXPECT_EQ(ethernet->pos(), QPoint(60 + factory->width(), 30));
    EXPECT_EQ(panel.width(), 90 + 2 * factory->width());
    EXPECT_EQ(ethernet->text(), "Ethernet Settings");
    test::SaveScreenshot(&panel, "advanced_settings");

    // Shared, so that the flag stays valid for the helper and for this test alike. The callback is
    // set up before the click, since the click is what opens the modal window.
    auto missed = std::make_shared<bool>(false);
    test::WhenModalShown(
        [&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), "TFormNet");
            auto* net = static_cast<TFormNet*>(modal);
            // The address fields are filled by a read that runs after the window opens, so they
            // are checked once it is done.
            ASSERT_TRUE(QTest::qWaitFor([&] { return net->ReadDone(); }, 10000));
            EXPECT_EQ(Find<QLineEdit>(net, "edtIP4")->text(), "100");
            net->reject();
        },
        missed);
    QTest::mouseClick(ethernet, Qt::LeftButton);
    ASSERT_TRUE(panel.Runner().WaitForIdle(10000));
    // The panel is modal itself: once the Ethernet window closed, it is the modal window again.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QApplication::activeModalWidget() == &panel || *missed; }, 10000));
    EXPECT_FALSE(*missed);
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ToolWindows, TheBluetoothButtonSaysItHasNoFunction) {
    Select("Kemp-310BT");
    TfrmAdvancedSettings panel(*state);
    panel.show();
    // For this model the panel has this one button and no other.
    EXPECT_EQ(panel.Shown(), std::vector<AdvancedButton>{AdvancedButton::BtFunction});
    QTest::mouseClick(Find<QPushButton>(&panel, "btnBTFunction"), Qt::LeftButton);
    EXPECT_EQ(Texts(Kind::Information),
              std::vector<std::string>{"This function is not available in this version."});
    // The message is the whole effect of the button: nothing goes to the printer.
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(ToolWindows, EthernetWindowReadsChecksAndSets) {
    Select("Pavoline-420");
    TFormNet window(*state);
    window.show();
    // The window starts reading by itself when shown. Waiting here keeps that read from mixing
    // with the edits and the log checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.ReadDone(); }, 10000));
    EXPECT_EQ(window.windowTitle(), "Ethernet Settings");
    auto* dhcp = Find<QComboBox>(&window, "cmbDHCP");
    EXPECT_EQ(dhcp->currentText(), "ON");
    auto* ip1 = Find<QLineEdit>(&window, "edtIP1");
    EXPECT_EQ(ip1->text(), "192");
    EXPECT_FALSE(ip1->isEnabled()); // DHCP on: the numbers are the printer's to choose
    test::Choose(dhcp, "OFF");
    EXPECT_TRUE(ip1->isEnabled());
    test::SaveScreenshot(&window, "ethernet_settings");

    // An address part out of range is refused by its field's name, and nothing is sent.
    sim.clearLog();
    auto* ip4 = Find<QLineEdit>(&window, "edtIP4");
    // One above the largest value of an address part. The other three come from the printer, which
    // is why the message quotes 192.168.1.256.
    ip4->setText("256");
    ClickAndWait(window, Find<QPushButton>(&window, "btnSet"));
    EXPECT_EQ(Texts(Kind::Error),
              std::vector<std::string>{
                  "IP address \"192.168.1.256\" is not a valid IPv4 address: four numbers from 0 to 255."});
    EXPECT_TRUE(sim.received().empty());

    ip1->setText("10");
    Find<QLineEdit>(&window, "edtIP2")->setText("0");
    Find<QLineEdit>(&window, "edtIP3")->setText("0");
    ip4->setText("5");
    Find<QLineEdit>(&window, "edtGateway3")->clear(); // an incomplete gateway stays as it is
    ClickAndWait(window, Find<QPushButton>(&window, "btnSet"));
    // Waits until the printer has seen the connections end; its values could otherwise be compared
    // before the setting has arrived.
    ASSERT_TRUE(sim.waitForDisconnects(2, 2000));
    EXPECT_EQ(sim.value("eth_dhcp"), "off");
    EXPECT_EQ(sim.value("eth_ip"), "10.0.0.5");
    // The gateway keeps its former value even though its third part was emptied, and the address
    // is set all the same.
    EXPECT_EQ(sim.value("eth_gateway"), "192.168.1.1");
    EXPECT_TRUE(ip1->isEnabled());
    // The count is still the one error of the refused address, so the incomplete gateway was
    // skipped without a message.
    EXPECT_EQ(Texts(Kind::Error).size(), 1u);
}

TEST_F(ToolWindows, ScanTestPrintsTheScanAndRefusesAWideLabel) {
    Select("Holt-520");
    EditSim([](sim::PrinterState& s) {
        // Two lines in one scan, to show how the line break is treated on screen and on the label.
        s.scanner.text = "ABC\r\n123";
        s.scanner.delayMs = 150;
    });
    T_frmScanTest window(*state);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Scan Test");
    auto* button = Find<QPushButton>(&window, "btnScanTest");
    auto* width = Find<QLineEdit>(&window, "edtPrintWidth");
    EXPECT_EQ(width->text(), "50");
    EXPECT_EQ(Find<QLineEdit>(&window, "edtPrintHeight")->text(), "30");

    // One above the limit, and refused; 108 itself is accepted below.
    width->setText("109");
    ClickAndWait(window, button);
    EXPECT_EQ(Texts(Kind::Error), std::vector<std::string>{"The print width cannot exceed 108mm"});
    EXPECT_TRUE(button->isEnabled());

    width->setText("108");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->isEnabled()); // disabled while the test runs
    // The button coming back on marks the end of the test. The wait processes events, which a test
    // running off the GUI thread needs to report back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 15000));
    // Guards the next line, which reads the optional text.
    ASSERT_TRUE(window.LastStep().scanned);
    EXPECT_EQ(*window.LastStep().scanned, "ABC\r\n123");
    // The label shows the scan on one line, with its line break turned into a slash.
    EXPECT_EQ(Find<QLabel>(&window, "lblScanned")->text(), "ABC / 123");
    ASSERT_TRUE(sim.waitForDisconnects(2, 2000));
    const auto jobs = sim.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The scan is split at its line break into one TEXT command for each line, the second 40 lower
    // than the first. The size combines the entered width with the unchanged default height.
    EXPECT_EQ(jobs[0].value, "CLS\r\nSIZE 108 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
                             "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nPRINT 1\r\n");
    test::SaveScreenshot(&window, "scan_test");
}

/// The main window's buttons open the windows for the models that have them.
class MainWindowTools : public test::MainWindowFixture {};

TEST_F(MainWindowTools, TheFunctionButtonsOpenTheirWindows) {
    const struct {
        const char* model;
        const char* button;
        const char* window;
    } cases[] = {
        {"Lirn-612", "btnRfidSet", "TfrmRfidSet"},
        {"Pavoline-420", "btnAdvancedSettings", "TfrmAdvancedSettings"},
        {"Holt-520", "btnScanTest", "T_frmScanTest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // The window goes before the application it works on, and both before Open builds new
        // ones. On the first pass both are still empty and the resets do nothing.
        window.reset();
        app.reset();
        Open({std::string(c.model) + "|NET|" + SimPort() + "||"});
        // A hidden button would make the click meaningless, so the test stops here for a model
        // that lacks it.
        ASSERT_TRUE(Button(c.button)->isVisible());
        ClickIntoModal(Button(c.button), [&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), c.window);
            test::SaveScreenshot(modal, std::string(c.window) + "_from_main");
            static_cast<QDialog*>(modal)->reject();
        });
        // The window was opened and dismissed without an error message.
        EXPECT_TRUE(Prompts(Kind::Error).empty());
    }
}

} // namespace
} // namespace vorn
