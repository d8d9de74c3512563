// The main window's printer list: loading, selection, the connection test, add, modify and delete,
// against the simulator over TCP.

#include "app/printer_manager.h"
#include "gui/tool_dialog.h"
#include "gui_test_support.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QTreeWidget>
#include <thread>

namespace vorn {
namespace {

using test::Choose;
using test::Find;
using test::MainWindowFixture;
using Kind = PromptRecord::Kind;

using MainWindowList = MainWindowFixture;

// Covers a file without lines and one holding only blank lines. Neither counts as an entry, so
// both have to end in the same single USB entry, written to the file as well as shown.
TEST_F(MainWindowList, EmptyListFileIsRecreatedWithTheFirstCatalogueModelOnUsb) {
    for (const std::vector<std::string>& content :
         {std::vector<std::string>{}, std::vector<std::string>{"", "   ", "\t"}}) {
        // The app of the previous pass must be gone before the file is rewritten, so that the next
        // Open starts from the new content.
        window.reset();
        app.reset();
        folder.WriteList(content);
        Open({});
        // Taken from the catalogue at run time, so a change in its order does not break the test.
        const std::string first = app->CatalogueModels().front();
        EXPECT_EQ(folder.ListLines(), std::vector<std::string>{first + "|USB|USB||"});
        ASSERT_EQ(List()->topLevelItemCount(), 1);
        EXPECT_EQ(SelectedRow(), 0);
        EXPECT_EQ(app->ListedModel, first);
        EXPECT_EQ(app->Link().CurrentPortString(), "USB");
        // A single entry cannot be deleted, which is how the list keeps at least one row.
        EXPECT_FALSE(Button("btnDeletePrinter")->isEnabled());
    }
}

TEST_F(MainWindowList, RowsShowTheFiveFieldsAndShortLinesGiveEmptyColumns) {
    Open({"Dulo-330|NET|NET,10.0.0.9||", "Kemp-310|USB|USB", "Lirn-412|USB|USB|desk 2|1"});
    QTreeWidget* list = List();
    // An assert, because topLevelItem returns null past the last row and the loop below would
    // dereference it.
    ASSERT_EQ(list->topLevelItemCount(), 3);
    const QStringList expected[] = {{"Dulo-330", "NET", "NET,10.0.0.9", "", ""},
                                    {"Kemp-310", "USB", "USB", "", ""},
                                    {"Lirn-412", "USB", "USB", "desk 2", "1"}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(list->topLevelItem(row)->text(column), expected[row][column]) << row << "," << column;
    EXPECT_EQ(list->columnWidth(0), 120);
    EXPECT_EQ(list->columnWidth(1), 40);
    EXPECT_EQ(list->columnWidth(2), 140);
    EXPECT_EQ(list->columnWidth(3), 140);
    EXPECT_TRUE(list->isHeaderHidden());
}

TEST_F(MainWindowList, ClickingAnEmptyAreaKeepsTheSelectedPrinter) {
    Open({"Dulo-330|USB|USB||", "Kemp-310|NET|NET,10.0.0.7||"});
    // Moves off row 0 first. If the click on the empty area fell back to the first row, a test
    // that had stayed on row 0 would not notice.
    ClickRow(1);
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(window->LastSelectedIndex(), 1);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
    EXPECT_EQ(app->Link().CurrentPortString(), "NET,10.0.0.7");

    QTreeWidget* list = List();
    // Five pixels above the lower edge of the viewport, well below two rows. The assert after it
    // makes sure that no item lies there, otherwise the click would be an ordinary selection.
    const QPoint empty(10, list->viewport()->height() - 5);
    ASSERT_EQ(list->itemAt(empty), nullptr);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, empty);
    // Lets queued events run first, so that a selection change arriving late would still be caught
    // by the checks below.
    QCoreApplication::processEvents();
    // Tree selection, remembered index, listed model and link port must still agree; if one of
    // them changed alone, commands could go to a printer other than the one highlighted.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(window->LastSelectedIndex(), 1);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
    EXPECT_EQ(app->Link().CurrentPortString(), "NET,10.0.0.7");
}

TEST_F(MainWindowList, KeyUpInTheListSelectsLikeAClick) {
    Open({"Dulo-330|USB|USB||", "Kemp-310|USB|USB||"});
    List()->setFocus();
    // Sends press and release. The tree moves its current row from 0 to 1, and the app has to take
    // over the model without a mouse event.
    QTest::keyClick(List(), Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
}

TEST_F(MainWindowList, ConnectionTestOpensTheSelectedPortAndAsksOneQuestion) {
    Open({"Dulo-330|NET|" + SimPort() + "||0"});
    // Watches which threads write to the link. This thread is the GUI thread, and NoneOnThisThread
    // below demands that the connection test did its writing on another one.
    test::LinkWriters writers(app->Link());
    Click("btnConnectTest");
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    // Line one says that the port opened, line two whether the printer replied, so the two results
    // can be told apart.
    EXPECT_EQ(Prompts(Kind::Information)[0].text,
              app->Texts().TextOf("_ConnectOK") + "\n" + app->Texts().TextOf("_ConnectAnswered"));
    EXPECT_EQ(Prompts(Kind::Information)[0].caption, app->Texts().TextOf("_MSG_Title_Message"));
    EXPECT_TRUE(writers.NoneOnThisThread());
    // The simulator notices the closing a little later than the window does, hence the wait of up
    // to 2000 ms. It also shows that the test closes its connection.
    EXPECT_TRUE(sim.waitForDisconnects(1, 2000));
    EXPECT_EQ(sim.connectionsAccepted(), 1);
    const auto events = sim.events();
    // One event, the language query, is all the printer may receive: the test must not send
    // anything that prints or changes settings.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, sim::EventKind::LanguageQuery);
    test::SaveScreenshot(window.get(), "connection_test_answered");

    // A printer that takes the connection and never answers: connected, and said so on line two.
    prompter.clear();
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    Click("btnConnectTest");
    // Silence after a successful open is still reported as information, not as an error. The
    // prompter was cleared above, so the count of one belongs to this second run.
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text,
              app->Texts().TextOf("_ConnectOK") + "\n" + app->Texts().TextOf("_ConnectNoAnswer"));
}

TEST_F(MainWindowList, ConnectionTestOfAnAbsentPrinterShowsTheOpenError) {
    // Called for its effect, not its result: it gives the simulator a port number, which the next
    // line reads before stop() closes it.
    SimPort();
    const std::string port = "NET,127.0.0.1:" + std::to_string(sim.port());
    sim.stop(); // nobody listens any more
    Open({"Dulo-330|NET|" + port + "||0"});
    Click("btnConnectTest");
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Error)[0].caption, app->Texts().TextOf("_MSG_Title_Error"));
    // rfind with start 0 yields 0 only if the text begins with the given string. What follows the
    // colon is left open and goes into the failure output.
    EXPECT_EQ(Prompts(Kind::Error)[0].text.rfind(app->Texts().TextOf("_Err_OpenPort") + ":", 0), 0u)
        << Prompts(Kind::Error)[0].text;
    EXPECT_TRUE(Prompts(Kind::Information).empty());
}

TEST_F(MainWindowList, OnlySerialAndParallelPortsAreAskedOfTheSystem) {
    Open({"Kemp-310|USB|USB||"});
    serialPorts = {"/dev/ttyS0"};
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        auto* type = Find<QComboBox>(dialog, "cmbPortType");
        // Passes through USB and NET twice, also right after COM and LPT, yet just the two kinds
        // that need the machine's ports may turn up in portKindsListed, once each and in this
        // order.
        for (const char* kind : {"USB", "NET", "COM", "NET", "LPT", "USB"})
            Choose(type, kind);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    });
    // USB and network entries need no look at the machine's ports, so they never bring the
    // message about missing ports.
    EXPECT_EQ(portKindsListed, (std::vector<std::string>{"COM", "LPT"}));
}

TEST_F(MainWindowList, AddANetPrinterForTheSimulatorSelectItAndTestTheConnection) {
    Open({"Kemp-310|USB|USB||"});
    const std::string address = SimPort().substr(4);
    // The dialog is modal, so the click does not come back until it closes. The lambda works the
    // dialog in the meantime and has to end by closing it.
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        test::SaveScreenshot(dialog, "printer_manager_add");
        Choose(Find<QComboBox>(dialog, "cmbPrinterName"), "Dulo-330");
        Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
        auto* address_ = Find<QLineEdit>(dialog, "txtIPAddress");
        EXPECT_EQ(address_->text(), "192.168.0.33");
        address_->setText(QString::fromStdString(address));
        Find<QLineEdit>(dialog, "txtNotes")->setText("shelf 3");
        test::SaveScreenshot(dialog, "printer_manager_add_net");

        // No variant chosen yet: OK explains and the dialog stays.
        QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        // The refused OK must leave the dialog open with its input, because the second OK below
        // relies on the model, address and notes entered before.
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
        EXPECT_EQ(Prompts(Kind::Information)[0].text, MissingVariantMessage(app->Texts()));

        // The index of the variant becomes the last field of the line: index 0 gives the "|0" in
        // the expected text.
        Find<QComboBox>(dialog, "cmbToolVariant")->setCurrentIndex(0);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
    EXPECT_TRUE(window->PrinterManager().ListChanged());
    const std::string line = "Dulo-330|NET|NET," + address + "|shelf 3|0";
    // The new entry goes after the existing one, whose line stays as it was, and is selected at
    // once: row, listed model and link port all follow without a click.
    EXPECT_EQ(folder.ListLines(), (std::vector<std::string>{"Kemp-310|USB|USB||", line}));
    ASSERT_EQ(List()->topLevelItemCount(), 2);
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(app->ListedModel, "Dulo-330");
    EXPECT_EQ(app->Link().CurrentPortString(), "NET," + address);
    EXPECT_TRUE(Button("btnDeletePrinter")->isEnabled());

    // Drops the message about the missing variant, which would otherwise count in the check for
    // one prompt.
    prompter.clear();
    Click("btnConnectTest");
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text.rfind(app->Texts().TextOf("_ConnectOK") + "\n", 0), 0u);
    EXPECT_TRUE(sim.waitForDisconnects(1, 2000));
    EXPECT_EQ(sim.connectionsAccepted(), 1);
}

// The selected entry is on USB while the dialog's controls name the simulator. A connection
// arriving there proves that the test took its port from the controls.
TEST_F(MainWindowList, DialogConnectionTestUsesTheControlsNotTheList) {
    Open({"Kemp-310|USB|USB||"});
    const std::string address = SimPort().substr(4);
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        Choose(Find<QComboBox>(dialog, "cmbPortType"), "NET");
        Find<QLineEdit>(dialog, "txtIPAddress")->setText(QString::fromStdString(address));
        test::LinkWriters writers(app->Link());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnConnectTest"), Qt::LeftButton);
        // The test is running: the dialog says so, whole, under its buttons.
        EXPECT_TRUE(static_cast<ToolDialog*>(dialog)->Runner().Busy());
        EXPECT_EQ(Find<QLabel>(dialog, "lblStatus")->text().toStdString(),
                  app->Texts().TextOf("FormCommon_Busy"));
        // CutText gives the part of a text that does not fit its control, so an empty result means
        // the whole status line can be read.
        EXPECT_EQ(test::CutText(dialog, "lblStatus"), "");
        // The dialog may be closed only after the runner is idle, and the writers can be judged
        // only once the work is done.
        EXPECT_TRUE(static_cast<ToolDialog*>(dialog)->Runner().WaitForIdle(20000));
        EXPECT_TRUE(writers.NoneOnThisThread());
        EXPECT_TRUE(dialog->isVisible());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    });
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text,
              app->Texts().TextOf("_ConnectOK") + "\n" + app->Texts().TextOf("_ConnectAnswered"));
    EXPECT_TRUE(sim.waitForDisconnects(1, 2000));
    EXPECT_EQ(sim.connectionsAccepted(), 1);
    // Closed without OK, so a connection test alone must leave neither a change flag nor a new
    // line behind.
    EXPECT_FALSE(window->PrinterManager().ListChanged());
    EXPECT_EQ(folder.ListLines(), std::vector<std::string>{"Kemp-310|USB|USB||"});
}

// "|" separates the fields of a list line, so one inside the notes would push the rest into the
// variant field when the line is read again.
TEST_F(MainWindowList, NotesRefuseTheFieldSeparator) {
    Open({"Kemp-310|USB|USB||"});
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        auto* notes = Find<QLineEdit>(dialog, "txtNotes");
        notes->setFocus();
        // Typed as key events, because setText would bypass the checks a line edit makes on input.
        // The separator is dropped and the letters around it stay.
        QTest::keyClicks(notes, "a|b");
        EXPECT_EQ(notes->text(), "ab");
        EXPECT_EQ(notes->maxLength(), 64);
        QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    });
}

// Modify of an entry without changes preselects its port and writes the same line back.
TEST_F(MainWindowList, ModifyWithoutChangesPreselectsThePortAndWritesTheSameLine) {
    // The line is both the input and the expected output. Box and shown are null for USB, which
    // has no port to choose.
    struct Case {
        std::string line;
        const char* kind;
        const char* box;      // the control that shows the port
        const char* shown;    // what it shows
        const char* baudRate; // COM only
    } cases[] = {
        {"Dulo-330|NET|NET,192.168.7.40||0", "NET", "txtIPAddress", "192.168.7.40", nullptr},
        {"Dulo-330|NET|NET,127.0.0.1:9101|front desk|1", "NET", "txtIPAddress", "127.0.0.1:9101", nullptr},
        {"Kemp-310|LPT|/dev/lp1||0", "LPT", "cmbParallelList", "/dev/lp1", nullptr},
        {"Kemp-310|COM|/dev/ttyUSB0,BAUDRATE_9600||0", "COM", "cmbSerial", "/dev/ttyUSB0", "9600"},
        {"Lirn-412|USB|USB||0", "USB", nullptr, nullptr, nullptr},
        // What the machine or the catalogue no longer offers stays the entry's own: an adapter that is
        // unplugged now, a model gone from the catalogue. OK with nothing changed writes them back.
        {"Dulo-330|COM|/dev/ttyUSB9,BAUDRATE_9600|note|0", "COM", "cmbSerial", "/dev/ttyUSB9", "9600"},
        {"Kemp-310|LPT|/dev/lp7||0", "LPT", "cmbParallelList", "/dev/lp7", nullptr},
        {"Gone-100|NET|NET,10.0.0.5|n|0", "NET", "txtIPAddress", "10.0.0.5", nullptr},
    };
    // /dev/ttyUSB9 and /dev/lp7 are left out on purpose: two cases name them, and the dialog has
    // to show them although the system does not list them.
    serialPorts = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"};
    parallelPorts = {"/dev/lp0", "/dev/lp1", "/dev/usb/lp0"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        window.reset();
        app.reset();
        // The entry under test stands in row 1 behind another one, so a dialog that always read or
        // wrote the first row would fail.
        Open({"Ossa-80|USB|USB||", c.line});
        ClickRow(1);
        ClickIntoModal(Button("btnModifyPrinter"), [&](QWidget* dialog) {
            if (std::string(c.kind) != "USB")
                test::SaveScreenshot(dialog, std::string("printer_manager_modify_") + c.kind);
            EXPECT_EQ(Find<QComboBox>(dialog, "cmbPortType")->currentText(), c.kind);
            const PrinterEntry entry = ParsePrinterLine(c.line);
            EXPECT_EQ(Find<QComboBox>(dialog, "cmbPrinterName")->currentText().toStdString(), entry.Model);
            EXPECT_EQ(Find<QLineEdit>(dialog, "txtNotes")->text().toStdString(), entry.Notes);
            // A network address sits in a line edit, the serial and parallel ports in combo boxes,
            // hence the two lookups by type.
            if (c.box && std::string(c.kind) == "NET") {
                EXPECT_EQ(Find<QLineEdit>(dialog, c.box)->text(), c.shown);
            } else if (c.box) {
                EXPECT_EQ(Find<QComboBox>(dialog, c.box)->currentText(), c.shown);
            }
            // A serial port string is spread over two boxes: "/dev/ttyUSB0,BAUDRATE_9600" shows as
            // "/dev/ttyUSB0" and "9600", and OK has to join them again in the same form.
            if (c.baudRate) {
                EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->currentText(), c.baudRate);
            }
            // Exactly one of the four panels may show. isVisibleTo asks for the panel's state
            // within the dialog, whether or not the dialog itself is on screen.
            for (const char* panel : {"pnlUSB", "pnlSerial", "pnlParallel", "pnlNet"}) {
                const bool mine = (std::string(c.kind) == "USB" && std::string(panel) == "pnlUSB") ||
                                  (std::string(c.kind) == "COM" && std::string(panel) == "pnlSerial") ||
                                  (std::string(c.kind) == "LPT" && std::string(panel) == "pnlParallel") ||
                                  (std::string(c.kind) == "NET" && std::string(panel) == "pnlNet");
                EXPECT_EQ(Find<QWidget>(dialog, panel)->isVisibleTo(dialog), mine) << panel;
            }
            QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
        });
        // OK counts as a change even if the line written is identical.
        EXPECT_TRUE(window->PrinterManager().ListChanged());
        EXPECT_EQ(folder.ListLines(), (std::vector<std::string>{"Ossa-80|USB|USB||", c.line}));
        EXPECT_EQ(SelectedRow(), 1);
        EXPECT_EQ(app->Link().CurrentPortString(), ParsePrinterLine(c.line).PortString);
    }
}

TEST_F(MainWindowList, ChangingThePortKindFillsThatPanel) {
    serialPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};
    parallelPorts = {"/dev/usb/lp0"};
    Open({"Kemp-310|USB|USB||"});
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        auto* kind = Find<QComboBox>(dialog, "cmbPortType");
        Choose(kind, "COM");
        // Nothing was chosen in this box: the first port the system lists is preselected, and
        // 115200 out of the six rates.
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbSerial")->currentText(), "/dev/ttyS0");
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->currentText(), "115200");
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbBaudrate")->count(), 6);
        test::SaveScreenshot(dialog, "printer_manager_add_com");
        Choose(kind, "LPT");
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbParallelList")->currentText(), "/dev/usb/lp0");
        EXPECT_FALSE(Find<QWidget>(dialog, "pnlSerial")->isVisibleTo(dialog));
        EXPECT_TRUE(Find<QWidget>(dialog, "pnlParallel")->isVisibleTo(dialog));
        // A variant is chosen and its description shown below the box.
        auto* variants = Find<QComboBox>(dialog, "cmbToolVariant");
        // Index 1 here is the "1" at the end of the line checked below.
        variants->setCurrentIndex(1);
        EXPECT_FALSE(Find<QPlainTextEdit>(dialog, "memoToolVariant")->toPlainText().isEmpty());
        QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
    // The model was never touched in the dialog, so the new line carries the first of the
    // catalogue. The notes stay empty, which gives the two bars in a row.
    EXPECT_EQ(folder.ListLines().back(), app->CatalogueModels().front() + "|LPT|/dev/usb/lp0||1");
}

TEST_F(MainWindowList, DeleteKeepsThePositionAndNeverEmptiesTheList) {
    Open({"Dulo-330|USB|USB||", "Kemp-310|USB|USB||", "Lirn-412|USB|USB||"});
    ClickRow(2);

    // Cancelled: nothing changes.
    prompter.queueConfirm(false);
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    QTest::mouseClick(Button("btnDeletePrinter"), Qt::LeftButton);
    ASSERT_EQ(Prompts(Kind::Confirm).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Confirm)[0].text, app->Texts().TextOf("FormMain_Label_MSGDeletePrinter") + "\n" +
                                                  QuestionPrinterLine(app->Texts(), "Lirn-412", "USB"));
    // The comparison above builds its expected text with QuestionPrinterLine itself; this check
    // makes sure independently that the model is named to the user.
    EXPECT_NE(Prompts(Kind::Confirm)[0].text.find("Lirn-412"), std::string::npos);
    EXPECT_EQ(Prompts(Kind::Confirm)[0].caption, app->Texts().TextOf("_MSG_Title_Warn"));
    EXPECT_EQ(List()->topLevelItemCount(), 3);

    // The last row goes: the new last row is selected and current; the file starts with an empty line.
    prompter.queueConfirm(true);
    QTest::mouseClick(Button("btnDeletePrinter"), Qt::LeftButton);
    EXPECT_EQ(folder.ListLines(), (std::vector<std::string>{"Dulo-330|USB|USB||", "Kemp-310|USB|USB||"}));
    // ListLines leaves out empty lines, so the leading one shows only in the raw text from
    // ReadList.
    EXPECT_EQ(folder.ReadList().rfind("\r\n", 0), 0u);
    // Row 2 of three was deleted, so that index no longer exists and the selection falls back to
    // row 1.
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
    EXPECT_TRUE(Button("btnDeletePrinter")->isEnabled());

    // A middle row goes: the row that takes its place is selected.
    ClickRow(0);
    prompter.queueConfirm(true);
    QTest::mouseClick(Button("btnDeletePrinter"), Qt::LeftButton);
    EXPECT_EQ(folder.ListLines(), std::vector<std::string>{"Kemp-310|USB|USB||"});
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
    EXPECT_FALSE(Button("btnDeletePrinter")->isEnabled());

    // The entries stay aligned with the rows after the leading empty line: modify writes row 0.
    ClickIntoModal(Button("btnModifyPrinter"), [&](QWidget* dialog) {
        Find<QLineEdit>(dialog, "txtNotes")->setText("kept");
        QTest::mouseClick(Find<QPushButton>(dialog, "btnOK"), Qt::LeftButton);
    });
    // The entry had no variant before; OK writes 0 in its place, so the empty last field becomes
    // "0".
    EXPECT_EQ(folder.ListLines(), std::vector<std::string>{"Kemp-310|USB|USB|kept|0"});
}

TEST_F(MainWindowList, ListDrawsTheSelectedRowWhiteOnNavy) {
    Open({"Dulo-330|USB|USB||", "Kemp-310|USB|USB||"});
    QTreeWidget* list = List();
    // Grabbed from the viewport, since visualItemRect gives its rectangles in viewport
    // coordinates. Row 0 is selected by Open alone, without a click.
    const QImage image = list->viewport()->grab().toImage();
    const QRect selected = list->visualItemRect(list->topLevelItem(0));
    const QRect other = list->visualItemRect(list->topLevelItem(1));
    // A pixel of the first column right of the model name shows the row's background.
    EXPECT_EQ(image.pixelColor(110, selected.center().y()), QColor(0, 0, 128));
    EXPECT_EQ(image.pixelColor(110, other.center().y()), QColor(Qt::white));
}

TEST_F(MainWindowList, ThePageBarStandsUnderTheListFromTheFirstShow) {
    Open({"Kemp-310|USB|USB||"});
    auto* bar = window->findChild<QWidget*>("scrollboxA");
    ASSERT_NE(bar, nullptr);
    // Keeps the next check meaningful: if neither had been placed yet, both would stand at 0 and
    // be equal.
    EXPECT_GT(List()->x(), 0);
    EXPECT_EQ(bar->x(), List()->x()) << "placed before any click in the list";
    test::SaveScreenshot(window.get(), "main_window_first_show");
}

TEST_F(MainWindowList, ACutCellShowsItsWholeTextAsATooltip) {
    const std::string note = "shelf 3, left of the packing table, next to the scales in hall B";
    Open({"Kemp-310|COM|/dev/ttyS0,BAUDRATE_115200|" + note + "|"});
    QTreeWidgetItem* item = List()->topLevelItem(0);
    ASSERT_NE(item, nullptr);
    // Sends the tooltip event itself instead of hovering and waiting. It goes to the viewport,
    // where item views handle tooltips, at a point three pixels inside the column; an empty result
    // means that no tooltip appeared.
    auto tooltipAt = [&](int column) {
        const QRect row = List()->visualItemRect(item);
        const QPoint at(List()->header()->sectionViewportPosition(column) + 3, row.center().y());
        QHelpEvent event(QEvent::ToolTip, at, List()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(List()->viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    // (Qt hides a shown tooltip on a timer, so the cell that fits is asked first.)
    EXPECT_EQ(tooltipAt(0), "") << "a model name that fits needs no tooltip";
    EXPECT_EQ(tooltipAt(3), note) << "the note is cut in its column";
    // The tooltip is shared by the whole application and would otherwise stay up for the next
    // test.
    QToolTip::hideText();
}

TEST_F(MainWindowList, TheModelListOfThePrinterManagerKeepsToTwentyRows) {
    Open({"Kemp-310|USB|USB||"});
    ClickIntoModal(Button("btnAddPrinter"), [&](QWidget* dialog) {
        auto* models = Find<QComboBox>(dialog, "cmbPrinterName");
        // Only a list much longer than the limit shows that the limit works.
        ASSERT_GT(models->count(), 40) << "the catalogue offers many models";
        models->showPopup();
        QCoreApplication::processEvents();
        const int row = models->view()->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        // Two rows are allowed for frame and margins. With 20 visible rows of 18 pixels the limit
        // is 396, while more than 40 entries shown in full would need over 720.
        EXPECT_LE(models->view()->height(), row * models->maxVisibleItems() + 2 * row)
            << "the drop-down fills the screen";
        models->hidePopup();
        QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
    });
}

} // namespace
} // namespace vorn
