// The windows of working with many printers, offscreen against simulated printers on loopback: the
// traffic window (Ctrl+Shift+T in the main window), the status window's automatic refresh, and the
// printer manager's network search.

#include "device/traffic_recorder.h"
#include "gui/network_search_dialog.h"
#include "gui/printer_status_window.h"
#include "gui/traffic_window.h"
#include "gui_test_support.h"
#include "integration/fleet/fleet_test_support.h"
#include "platform/text_fill.h"
#include "tools/printer_status.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QTreeWidget>
#include <fstream>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

// Runs the main window and its child windows against printers on loopback. Each test names a port
// first, because SimPort() starts the simulator on first use and the list file needs its port
// number. It then opens the window and waits with qWaitFor, which keeps the event loop running so
// that timers and finished exchanges can reach the widgets.
class FleetWindows : public MainWindowFixture {
protected:
    std::string Entry(const std::string& port) { return "Kemp-310|NET|" + port + "||"; }
};

TEST_F(FleetWindows, TheTrafficWindowShowsWhatTheLinkExchangedAndSavesIt) {
    Open({Entry(SimPort())});
    ProtocolContext ctx = MakeProtocolContext(*app);
    // This exchange ends before the traffic window exists, so the rows checked below prove that
    // recording does not depend on the window being open.
    ASSERT_TRUE(RefreshPrinterStatus(ctx).replyOk);

    auto* shortcut = Find<QShortcut>(window.get(), "scTraffic");
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    // Emitting the signal runs the connected slot without a key event, so focus and window
    // activation play no part. The key sequence itself is checked just above.
    emit shortcut->activated();
    auto* traffic = window->findChild<T_frmTraffic*>("T_frmTraffic");
    ASSERT_NE(traffic, nullptr);
    EXPECT_TRUE(traffic->isVisible());
    auto* table = Find<QTableWidget>(traffic, "lvTraffic");
    ASSERT_GE(table->rowCount(), 2);
    const QString sent = QString::fromStdString(app->Texts().TextOf("FormTraffic_DirTx"));
    const QString received = QString::fromStdString(app->Texts().TextOf("FormTraffic_DirRx"));
    // The row checks below compare against these two texts. If they were empty or equal, a request
    // could not be told from a reply.
    ASSERT_FALSE(sent.isEmpty());
    ASSERT_NE(sent, received);
    // Both flags latch once a matching row is seen, so other rows and their order do not matter.
    // Column 1 holds the direction, 3 the bytes separated by spaces, 4 the printable form. A
    // 20-byte status reply therefore splits into 20 pieces.
    bool asked = false, answered = false;
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_EQ(table->item(row, 2)->text().toStdString(), SimPort());
        asked = asked || (table->item(row, 1)->text() == sent &&
                          table->item(row, 4)->text().contains("printer_status"));
        answered = answered || (table->item(row, 1)->text() == received &&
                                table->item(row, 3)->text().split(' ').size() == 20);
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(answered);
    test::SaveScreenshot(traffic, "traffic_window");

    // A second shortcut raises the same window.
    emit shortcut->activated();
    // findChildren also counts hidden windows, so a second instance would be noticed even if it
    // were not on screen.
    EXPECT_EQ(window->findChildren<T_frmTraffic*>().size(), 1);

    // New traffic appears on the next refresh.
    const int before = table->rowCount();
    ASSERT_TRUE(RefreshPrinterStatus(ctx).replyOk);
    // The table fills from the window's own refresh, not from the exchange, so the event loop has
    // to run before the count can grow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->rowCount() > before; }, 3000));

    const std::string path = folder.UserDir() + "traffic.jsonl";
    ASSERT_TRUE(traffic->SaveTo(QString::fromStdString(path)));
    std::ifstream in(path);
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        // rfind with start position 0 can match only at the beginning of the line, which makes it
        // a prefix test.
        EXPECT_EQ(line.rfind("{\"t_ms\":", 0), 0u) << line;
    }
    // No exchange runs between saving and this check, so the file has one line for each row still
    // in the table.
    EXPECT_EQ(lines, table->rowCount());

    QTest::mouseClick(Find<QPushButton>(traffic, "btnClear"), Qt::LeftButton);
    EXPECT_EQ(table->rowCount(), 0);
    QTest::mouseClick(Find<QPushButton>(traffic, "btnClose"), Qt::LeftButton);
}

TEST(TrafficDirection, EachDirectionIsNamedInTheUsersLanguage) {
    MapTextSource texts({{"FormTraffic_DirTx", "发送"}, {"FormTraffic_DirRx", "接收"}});
    EXPECT_EQ(TrafficDirectionText(texts, TrafficDirection::Tx), "发送");
    EXPECT_EQ(TrafficDirectionText(texts, TrafficDirection::Rx), "接收");
}

TEST(TrafficPrintable, ControlBytesAreShownSafely) {
    const std::vector<std::uint8_t> bytes{'O', 'K', '\r', '\n', 0x00, 0x1B, 0xFF};
    // The seven bytes become nine characters: O and K stay, CR and LF turn into two-character
    // escapes, and 0x00, 0x1B and 0xFF become one dot each.
    EXPECT_EQ(TrafficPrintable(bytes), QStringLiteral("OK\\r\\n..."));
}

TEST_F(FleetWindows, AutoRefreshFollowsTheStatusAndBacksOffWithoutMessageBoxes) {
    Open({Entry(SimPort())});
    std::array<std::uint8_t, 20> standby{};
    // Byte 18 of the 20-byte reply carries the state. The two replies of this test differ only
    // there: 0x02 for standby, 0x04 for printing.
    standby[18] = 0x02;
    sim.setStatus(standby);
    T_frmPrinterStatus status(*app, window.get());
    status.show();
    // The runner must be idle before the box is ticked, so that the automatic rounds do not start
    // on top of an exchange still under way.
    ASSERT_TRUE(status.Runner().WaitForIdle(10000));
    auto* autoRefresh = Find<QCheckBox>(&status, "chkAutoRefresh");
    EXPECT_EQ(autoRefresh->text().toStdString(), app->Texts().TextOf("FormPrinterStatus_chkAutoRefresh"));
    autoRefresh->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.NextAutoRefreshMs() == 2000; }, 5000))
        << status.NextAutoRefreshMs();

    std::array<std::uint8_t, 20> printing{};
    printing[18] = 0x04;
    sim.setStatus(printing);
    const QString printingText = QString::fromStdString(app->Texts().TextOf("FormPrinterStatus_Printing"));
    auto* memo = Find<QPlainTextEdit>(&status, "memPrinterStatus");
    // Nothing is clicked here, so the new text can only come from an automatic round. The limit
    // leaves room for the 2000 ms delay and the exchange.
    ASSERT_TRUE(QTest::qWaitFor([&] { return memo->toPlainText().contains(printingText); }, 6000));

    // The printer goes away: the window keeps asking, less and less often, and says so.
    const std::size_t boxes = prompter.records().size();
    sim.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.NextAutoRefreshMs() == 1000; }, 6000))
        << status.NextAutoRefreshMs();
    // The delay grows from 1000 to 2000 ms while the printer stays silent. The waits have to
    // follow that order, since the smaller value is passed on the way to the larger.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status.NextAutoRefreshMs() == 2000; }, 6000))
        << status.NextAutoRefreshMs();
    EXPECT_TRUE(Find<QLabel>(&status, "lblReadTime")->text().contains("2"));
    EXPECT_EQ(prompter.records().size(), boxes) << "no message box for an automatic round";
    test::SaveScreenshot(&status, "printer_status_auto_refresh");

    autoRefresh->setChecked(false);
    // Zero means that no round is scheduled. It holds right after unticking, without another turn
    // of the event loop.
    EXPECT_EQ(status.NextAutoRefreshMs(), 0);
    status.reject();
}

TEST_F(FleetWindows, SearchNetworkListsLoopbackPrintersAndFillsTheAddress) {
    fleet_test::LoopbackPrinters printers({"127.0.0.81", "127.0.0.82"}, {1, 3});
    ASSERT_TRUE(printers.Started()) << printers.Error();
    Open({Entry(SimPort())});
    DiscoveryOptions options;
    options.subnets = {*ParseSubnet("127.0.0.80/29")};
    options.sweep.port = printers.Port();
    options.sweep.connectTimeoutMs = 500;
    options.sweep.probeTimeoutMs = 500;
    options.dnsSd = false;
    window->PrinterManager().SetNetworkSearchOptions(options);

    // A failed ASSERT in a lambda leaves only that lambda. This flag is set on the last line of
    // the inner one, so the final check also fails when the search was cut short or never shown.
    bool searched = false;
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        test::Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
        auto* search = Find<QPushButton>(dialog, "btnSearchNetwork");
        EXPECT_TRUE(search->isVisible());
        EXPECT_EQ(search->text().toStdString(), app->Texts().TextOf("FormPrinterManage_btnSearchNetwork"));
        // Armed before the click, because the click does not return until the search window
        // closes. The handler takes whichever modal widget is active, and that is still the add
        // dialog until the search opens. Nothing that runs the event loop may therefore come
        // between here and the click.
        test::WhenModalShown([&](QWidget* modal) {
            auto* found = qobject_cast<T_frmNetworkSearch*>(modal);
            ASSERT_NE(found, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !found->Searching(); }, 10000));
            auto* list = Find<QTreeWidget>(found, "lvFound");
            ASSERT_EQ(list->topLevelItemCount(), 2);
            test::SaveScreenshot(found, "network_search");
            // The order of the results is not assumed: the row is found by its address in column
            // 0.
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == "127.0.0.82") {
                    EXPECT_EQ(list->topLevelItem(i)->text(2), "CPCL");
                    list->setCurrentItem(list->topLevelItem(i));
                }
            QTest::mouseClick(Find<QPushButton>(found, "btnUse"), Qt::LeftButton);
            searched = true;
        });
        QTest::mouseClick(search, Qt::LeftButton);
        EXPECT_EQ(Find<QLineEdit>(dialog, "txtIPAddress")->text().toStdString(),
                  "127.0.0.82:" + std::to_string(printers.Port()));
        // Ends the outer dialog without accepting it. Until it closes, the click that opened it
        // cannot return.
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_TRUE(searched);
}

TEST_F(FleetWindows, ASearchWithoutDnsSdSaysSoAndNamesEachColumnInTheUsersLanguage) {
    if (fleet_test::DnsSdDaemonRunning())
        GTEST_SKIP() << "an Avahi daemon runs here; browsing would reach real networks";
    // One printer that takes the connection and never answers the language question.
    fleet_test::SilentListener silent("127.0.0.95", 0);
    ASSERT_TRUE(silent.Listening());
    Open({Entry(SimPort())});
    // Switched before the search window is built, so the window and the expected texts below use
    // the same language.
    app->Texts().SetCurrentLangId("2052");
    DiscoveryOptions options;
    options.subnets = {*ParseSubnet("127.0.0.95")};
    options.sweep.port = silent.Port();
    options.sweep.connectTimeoutMs = 500;
    // The listener never answers, so this wait is spent in full before the printer is listed with
    // an unknown language.
    options.sweep.probeTimeoutMs = 300;
    options.dnsSd = true;
    options.dnsSdTimeoutMs = 500;
    T_frmNetworkSearch search(app->Texts(), options, window.get());
    search.show();
    // Searching() is false before the start as well as after the end. Without Started() the wait
    // could finish before the search had begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.Started() && !search.Searching(); }, 10000));
    const Localization& zh = app->Texts();
    auto* list = Find<QTreeWidget>(&search, "lvFound");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), zh.TextOf("FormNetworkSearch_LanguageUnknown"));
    EXPECT_EQ(list->topLevelItem(0)->text(3).toStdString(), zh.TextOf("FormNetworkSearch_ViaSweep"));
    const std::string unavailable = zh.TextOf("_Discover_DnsSdUnavailable");
    ASSERT_FALSE(unavailable.empty());
    EXPECT_EQ(Find<QLabel>(&search, "lblStatus")->text().toStdString(),
              FillNumbered(zh.TextOf("FormNetworkSearch_Done"), {"1"}) + "  " + unavailable);
    test::SaveScreenshot(&search, "network_search_without_dns_sd");
    QTest::mouseClick(Find<QPushButton>(&search, "btnClose"), Qt::LeftButton);

    // With DNS-SD left out on purpose, nothing is said about it.
    options.dnsSd = false;
    // The same single printer is found again, so the expected status differs from the one above
    // only by the missing DNS-SD sentence.
    T_frmNetworkSearch sweepOnly(app->Texts(), options, window.get());
    sweepOnly.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sweepOnly.Started() && !sweepOnly.Searching(); }, 10000));
    EXPECT_EQ(Find<QLabel>(&sweepOnly, "lblStatus")->text().toStdString(),
              FillNumbered(zh.TextOf("FormNetworkSearch_Done"), {"1"}));
    QTest::mouseClick(Find<QPushButton>(&sweepOnly, "btnClose"), Qt::LeftButton);
}

TEST(NetworkSearchColumns, FoundByAndLanguageComeFromTheLanguageFile) {
    MapTextSource texts({{"FormNetworkSearch_ViaDnsSd", "DNS-SD"},
                         {"FormNetworkSearch_ViaSweep", "端口扫描"},
                         {"FormNetworkSearch_LanguageUnknown", "未知"}});
    FoundPrinter announced{"192.0.2.7", 9100, 1, "dns-sd", "Shelf printer"};
    FoundPrinter swept{"192.0.2.8", 9100, std::nullopt, "sweep", ""};
    // A name is appended after a colon. The swept printer has an empty name, so its text stands
    // alone, and its missing language number selects the text for an unknown language.
    EXPECT_EQ(FoundViaText(texts, announced), "DNS-SD: Shelf printer");
    EXPECT_EQ(FoundLanguageText(texts, announced), ProtocolName(1));
    EXPECT_EQ(FoundViaText(texts, swept), "端口扫描");
    EXPECT_EQ(FoundLanguageText(texts, swept), "未知");
}

TEST_F(FleetWindows, StoppingASearchKeepsWhatCameAndClosesPromptly) {
    fleet_test::FullBacklogListener full("127.0.0.90", 0);
    ASSERT_TRUE(full.Full());
    Open({Entry(SimPort())});
    DiscoveryOptions options;
    options.subnets = {*ParseSubnet("127.0.0.90")};
    options.sweep.port = full.Port();
    // Far longer than the waits below, so a search that ends within three seconds was ended by the
    // Stop button and not by a connection timing out.
    options.sweep.connectTimeoutMs = 30000;
    options.dnsSd = false;
    T_frmNetworkSearch search(app->Texts(), options, window.get());
    search.show();
    // Stop is clicked only once the search is really running; otherwise the test would not show
    // that a pending connection is given up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return search.Searching(); }, 2000));
    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(Find<QPushButton>(&search, "btnStop"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.Searching(); }, 3000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(search.Found().empty());
    EXPECT_TRUE(Find<QLabel>(&search, "lblStatus")->text().contains("0"));
}

} // namespace
} // namespace vorn
