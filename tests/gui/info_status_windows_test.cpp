// The printer information and printer status windows, offscreen, against the simulated printer
// over TCP: the rows each model shows, the texts they hold, and the refresh button.
// With VORN_SCREENSHOT_DIR set, each window is saved there as a PNG.

#include "app/app_state.h"
#include "device/system_sdk.h"
#include "gui/printer_information_window.h"
#include "gui/printer_status_window.h"
#include "gui_test_support.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "sim/simulator.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace vorn {
namespace {

/// An application started as the main window starts it (English texts, shipped catalogue), whose
/// current printer is the simulator.
class InfoStatusWindows : public ::testing::Test {
protected:
    // The process id in the folder name keeps two test processes running at the same time apart.
    // Within one process the tests run in turn, and the destructor removes the folder before the
    // next one starts.
    InfoStatusWindows() {
        test::GuiApp();
        folder = std::filesystem::temp_directory_path() / ("vorn-gui-info-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "prog");
        std::filesystem::create_directories(folder / "user");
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
        state = std::make_unique<AppState>(env);
        // These two calls stand in for the main window, which no test of this fixture creates.
        // They come in the order of a real start, and the destructor makes the matching
        // MainWindowDestroyed call.
        state->MainWindowCreated();
        state->MainWindowFirstShow();
    }
    // The state is reset by hand because the folder is deleted in this body, before member
    // destruction begins. Without the reset, the AppState would still be alive while its
    // directories disappear.
    ~InfoStatusWindows() override {
        state->MainWindowDestroyed();
        state.reset();
        std::filesystem::remove_all(folder);
    }

    // This work is here and not in the constructor because the fatal ASSERT macros return from the
    // function, which GoogleTest does not support in constructors. A failure here also keeps the
    // test body from running.
    void SetUp() override {
        std::string error;
        // Port 0 lets the system pick a free port, so the number is known only after the start and
        // has to be asked from the simulator for the port string below.
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        state->Link().SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(state->Link().CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    // The two names may differ, as in the production date test, where a listed model has been
    // recognised as another one. The tests call this before they construct a window, so that the
    // window finds the models in place.
    void Select(const std::string& listed, const std::string& current) {
        state->ListedModel = listed;
        state->CurrentModel = current;
    }

    // A label that does not exist gives a text with its name in it, so a failed comparison says
    // which label was missing instead of crashing on a null pointer.
    static QString Text(QWidget& window, const char* name) {
        auto* label = window.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
    }
    // Qt reports a widget as visible only when its parents are shown too, so this is meaningful
    // only after window.show(). A false result covers both a hidden label and an absent one.
    static bool Shown(QWidget& window, const char* name) {
        auto* label = window.findChild<QLabel*>(name);
        return label != nullptr && label->isVisible();
    }

    std::filesystem::path folder;
    SystemSdks sdks;
    RecordingPrompter prompter;
    sim::Simulator sim;
    // Declared last, so it is destroyed before the SDKs, the prompter and the simulator even
    // without the explicit reset.
    std::unique_ptr<AppState> state;
};

TEST_F(InfoStatusWindows, InformationOfAJourneyPrinter) {
    Select("Lirn-412", "Lirn-412");
    // Read with the high byte first this is 0x2710, or 10000, and the row is expected to show a
    // thousandth of it, "10 (m)".
    sim.setJourneyBytes({0x00, 0x00, 0x27, 0x10});
    sim.setVersionBytes({1, 2, 3});
    // Created before the window so that no write of the window escapes it. The check further down
    // expects the printer traffic to stay off this thread, which is the GUI thread.
    test::LinkWriters writers(state->Link());
    T_frmPrinterInformation window(*state);
    window.show();
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(window.windowTitle(), "Printer Information");
    EXPECT_FALSE(Shown(window, "lblProduceDate"));
    EXPECT_TRUE(Shown(window, "lblPrintLength"));
    EXPECT_TRUE(Shown(window, "lblFirmwareVersion"));
    EXPECT_EQ(Text(window, "lblPrintLength"), "Printed length:");
    EXPECT_EQ(Text(window, "lblFirmwareVersion"), "Firmware version: ");
    EXPECT_EQ(Text(window, "lblPrintLengthValue"), "10 (m)");
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), "V 1.2.3");
    EXPECT_TRUE(writers.NoneOnThisThread());
    // Two rows of 21 from 6 with 6 between and below: the panel is 60 high; the button follows 6
    // below it and the window ends 6 below the button.
    auto* close = window.findChild<QPushButton*>("btnClose");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(window.findChild<QLabel*>("lblPrintLength")->y(), 6);
    // With the hidden date row taking no space, the second row starts at 6 + 21 + 6 = 33. The
    // panel then ends at 33 + 21 + 6 = 60, which puts the button at 66.
    EXPECT_EQ(window.findChild<QLabel*>("lblFirmwareVersion")->y(), 33);
    EXPECT_EQ(close->y(), 66);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height, hence
    // the extra 1 before the margin of 6.
    EXPECT_EQ(window.height(), close->geometry().bottom() + 1 + 6);
    EXPECT_TRUE(prompter.records().empty());
    test::SaveScreenshot(&window, "printer_information_journey");
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(InfoStatusWindows, TheWindowAppearsAtOnceWithItsRowsPending) {
    Select("Lirn-412", "Lirn-412");
    sim::Faults faults;
    faults.replyDelayMs = 300; // a slow printer: the rows are still being read
    // The delay must be set before the window exists, or the first replies could arrive before the
    // pending texts are checked.
    sim.setFaults(faults);
    T_frmPrinterInformation window(*state);
    window.show();
    // Nothing has been read yet, and the window is already there saying so.
    const QString pending = QString::fromStdString(state->Texts().TextOf("FormCommon_Pending"));
    // An empty text here would make the comparisons below pass for labels that show nothing at
    // all.
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(Text(window, "lblPrintLengthValue"), pending);
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), pending);
    EXPECT_TRUE(window.Runner().Busy());
    EXPECT_EQ(test::CutText(&window, "lblStatus"), "");
    test::SaveScreenshot(&window, "printer_information_pending");
    ASSERT_TRUE(window.Runner().WaitForIdle(10000));
    EXPECT_NE(Text(window, "lblPrintLengthValue"), pending);
    EXPECT_NE(Text(window, "lblFirmwareVersionValue"), pending);
}

TEST_F(InfoStatusWindows, RowsAreFilledAsTheyAreRead) {
    Select("Pesk-M3", "Pesk-M3");
    // The value is expected as metres after a factor of 0.0254, the one from inches: 1000 x 0.0254
    // = 25.4.
    sim.setValue("mileage", "1000");
    sim.setValue("printer_version", "V3.1.4");
    sim::Faults faults;
    // Only this key is slowed, so the mileage is answered at once and there is a span in which one
    // row is filled and the other is not.
    faults.slowKeys["printer_version"] = 100; // answered within its 200 ms wait, which keeps the window busy
    sim.setFaults(faults);
    T_frmPrinterInformation window(*state);
    window.show();
    const QString pending = QString::fromStdString(state->Texts().TextOf("FormCommon_Pending"));
    // The length row shows its value while the version is still being read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Text(window, "lblPrintLengthValue") != pending; }, 5000));
    EXPECT_TRUE(window.Runner().Busy());
    EXPECT_EQ(Text(window, "lblPrintLengthValue"), "25.4m");
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), pending);
    ASSERT_TRUE(window.Runner().WaitForIdle(10000));
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), "V3.1.4");
}

TEST_F(InfoStatusWindows, InformationOfAKeyValuePrinter) {
    Select("Pesk-M3", "Pesk-M3");
    sim.setValue("factory_produce_time", "20250113");
    sim.setValue("mileage", "1000");
    sim.setValue("printer_version", "V3.1.4");
    T_frmPrinterInformation window(*state);
    window.show();
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_TRUE(Shown(window, "lblProduceDate"));
    EXPECT_EQ(Text(window, "lblProduceDateValue"), "20250113");
    EXPECT_EQ(Text(window, "lblPrintLengthValue"), "25.4m");
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), "V3.1.4");
    // All three rows are shown for this model, so the version is the third: 6, then 33, then 60.
    EXPECT_EQ(window.findChild<QLabel*>("lblFirmwareVersion")->y(), 60);
    test::SaveScreenshot(&window, "printer_information_keyvalue");
}

TEST_F(InfoStatusWindows, ProductionDateInTheSystemsShortFormat) {
    Select("Pesk-M3", "Pesk-M3N"); // serial number by getval, standard layout
    sim.setSerialNumber("VP5030001");
    // Not a number, so the length row has to show its read failure while the version row is still
    // filled.
    sim.setValue("mileage", "12x");
    sim.setValue("version", "V2.05");
    T_frmPrinterInformation window(*state);
    // The row is shown only for models keeping their production time; read the published method.
    ProtocolContext ctx{state->Link(), prompter, state->Texts(), 1252};
    ASSERT_TRUE(window.Rules().produceDate.serialByGetval);
    window.show();
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(Text(window, "lblPrintLengthValue"), "Could not read data");
    EXPECT_EQ(Text(window, "lblFirmwareVersionValue"), "V2.05");
    // Built with the same system locale as the code under test, so the expectation holds whatever
    // the regional settings of the machine are.
    const QString expected = QLocale::system().toString(QDate(2025, 1, 13), QLocale::ShortFormat);
    const auto format = [](std::chrono::year_month_day d) {
        return QLocale::system()
            .toString(QDate(static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                            static_cast<unsigned>(d.day())),
                      QLocale::ShortFormat)
            .toStdString();
    };
    // The port is opened by hand because GetProduceDate is called directly here, outside the
    // window's runner. This has to come after WaitForIdle, since the window reads through the same
    // Link.
    ASSERT_EQ(state->Link().OpenPort(state->Link().CurrentPortString()), SdkOk);
    const std::string shown =
        GetProduceDate(ctx, window.Rules().produceDate, QDate::currentDate().year(), format);
    state->Link().ClosePort();
    EXPECT_EQ(QString::fromStdString(shown), expected);
}

TEST_F(InfoStatusWindows, InformationWhenThePortCannotOpen) {
    Select("Lirn-412", "Lirn-412");
    // Stopped only after SetUp has stored the port string, so the address is well formed but
    // nobody listens on it.
    sim.stop();
    T_frmPrinterInformation window(*state);
    window.show();
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(prompter.records()[0].kind, PromptRecord::Kind::Error);
    // The value ends up empty; the pending text must not remain once the reading has failed.
    EXPECT_TRUE(Text(window, "lblPrintLengthValue").isEmpty());
    EXPECT_TRUE(window.isVisible()); // the window stays open with empty values
}

TEST_F(InfoStatusWindows, StatusShowsAndRefreshes) {
    Select("Pesk-M3", "Pesk-M3");
    std::array<std::uint8_t, 20> word{};
    word[17] = 0x20;
    // 0x12 is 0x10 and 0x02, so together with the 0x20 before it three bits are set, and three
    // lines are expected in the memo.
    word[18] = 0x12;
    sim.setStatus(word);
    test::LinkWriters writers(state->Link());
    T_frmPrinterStatus window(*state);
    window.show();
    auto* memo = window.findChild<QPlainTextEdit*>("memPrinterStatus");
    ASSERT_NE(memo, nullptr);
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(window.windowTitle(), "Printer Status");
    EXPECT_EQ(memo->toPlainText(), "Standby\nOut of paper\nCover open\n");
    EXPECT_TRUE(writers.NoneOnThisThread());
    test::SaveScreenshot(&window, "printer_status");

    word[17] = 0;
    word[18] = 0x01;
    sim.setStatus(word);
    QTest::mouseClick(window.findChild<QPushButton*>("btnRefresh"), Qt::LeftButton);
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    // The new text replaces the three earlier lines instead of being added to them.
    EXPECT_EQ(memo->toPlainText(), "Print head too hot\n");
    EXPECT_TRUE(memo->isEnabled());
    const QString readAt = Text(window, "lblReadTime");
    EXPECT_TRUE(readAt.startsWith("Read at ")) << readAt.toStdString();
    EXPECT_EQ(test::CutText(&window, "lblReadTime"), "");

    // A printer that stops answering: the port opens but no status word comes back. The area is
    // not redated as if it had been read now.
    sim::Faults silent;
    silent.neverReply = true;
    sim.setFaults(silent);
    QTest::mouseClick(window.findChild<QPushButton*>("btnRefresh"), Qt::LeftButton);
    // The click returns while the reading is still going on, so the busy state can be observed
    // before the wait.
    ASSERT_TRUE(window.Runner().Busy());
    EXPECT_EQ(test::CutText(&window, "lblStatus"), "");
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(memo->toPlainText(), "Print head too hot\n");
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(Text(window, "lblReadTime").contains("the refresh failed"))
        << Text(window, "lblReadTime").toStdString();
    EXPECT_EQ(test::CutText(&window, "lblReadTime"), "");
    // The fault is cleared so that the next failure comes from the stopped simulator alone.
    sim.setFaults({});

    // A refresh that cannot open the port keeps what was shown, dimmed and dated: it is not the
    // printer's state now.
    sim.stop();
    QTest::mouseClick(window.findChild<QPushButton*>("btnRefresh"), Qt::LeftButton);
    ASSERT_TRUE(window.Runner().WaitForIdle(5000));
    EXPECT_EQ(memo->toPlainText(), "Print head too hot\n");
    EXPECT_FALSE(memo->isEnabled());
    EXPECT_TRUE(Text(window, "lblReadTime").contains("the refresh failed"))
        << Text(window, "lblReadTime").toStdString();
    // "Read at " has 8 characters, so mid(8) is the time of the last successful reading. It must
    // survive both failed refreshes.
    EXPECT_TRUE(Text(window, "lblReadTime").contains(readAt.mid(8)));
    // One error for the whole test: the refresh without an answer reports itself only in the
    // window, and just the port that could not be opened raises a prompt.
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Error)[0].text, "Could not open the port");
}

} // namespace
} // namespace vorn
