// The print-text windows and the command console, opened from their main-window buttons for models of
// the shipped catalogue, printing and sending to the simulated printer over TCP. With
// VORN_SCREENSHOT_DIR set, each window is saved there as a PNG.

#include "gui/command_test_window.h"
#include "gui/print_text_windows.h"
#include "gui/qt_text.h"
#include "gui_test_support.h"
#include "platform/text_fill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <thread>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;
using Kind = PromptRecord::Kind;
using Bytes = std::vector<std::uint8_t>;

// Adds model switching and two kinds of waiting to the main-window fixture: Idle for work in the
// window, which needs the event loop, and Jobs for what the simulated printer has parsed.
class PrintTextConsoleWindows : public MainWindowFixture {
protected:
    // Can be called repeatedly in one test. The old window and app go first, then the printer log
    // and the prompts are emptied, so the checks that follow see only what this model caused.
    void OpenModel(const std::string& model) {
        window.reset();
        app.reset();
        sim.clearLog();
        prompter.clear();
        Open({model + "|NET|" + SimPort() + "||0"});
    }

    // Handles events until the dialog's runner has no work left, for up to 10 seconds. It returns
    // true at once when nothing is running, so call it after the click that starts the work.
    static bool Idle(ToolDialog* dialog) {
        return QTest::qWaitFor([dialog] { return !dialog->Runner().Busy(); }, 10000);
    }

    /// The jobs the printer parsed, once `count` arrived (plain text ends on a quiet line).
    std::vector<sim::Event> Jobs(std::size_t count = 1) {
        // At most 300 rounds of 10 ms, about 3 seconds. On a timeout it returns what is there, so
        // callers check the size before they use an entry.
        for (int i = 0; i < 300 && sim.jobs().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return sim.jobs();
    }
};

TEST_F(PrintTextConsoleWindows, EachPrintTextWindowPrintsFromItsButton) {
    struct Case {
        const char* model;
        const char* windowClass;
        const char* text;
        const char* width; ///< typed into the width field (nullptr: the field is hidden)
        const char* jobLanguage;
        std::vector<std::string> lines;
    };
    // One case for each job language: TSPL, CPCL and plain text. In the first, the two lines of
    // "A\nB" become two TEXT commands at y 10 and 64, so 54 dots apart, and the typed 40 shows up
    // in SIZE while the height 30 is what the window starts with.
    const Case cases[] = {
        {"Kemp-310",
         "T_frmPrintTextLabel",
         "A\nB",
         "40",
         "TSPL",
         {"CLS", "SIZE 40 mm,30 mm", "TEXT 10,10,\"0\",0,1,1,\"A\"", "TEXT 10,64,\"0\",0,1,1,\"B\"",
          "PRINT 1"}},
        {"Pesk-M4BT",
         "T_frmPrintTextLabelCpclPeskbt",
         "X",
         nullptr,
         "CPCL",
         {"! 0 200 200 240 1", " PW 240", "TEXT 5 0 10 10 X", "FORM", "PRINT"}},
        {"Esko-M3", "T_frmPrintText", "A\nB", nullptr, "TEXT", {"A", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        OpenModel(c.model);
        ASSERT_TRUE(Button("btnPrintText")->isVisible());
        ClickIntoModal(Button("btnPrintText"), [&](QWidget* modal) {
            EXPECT_EQ(modal->objectName(), c.windowClass);
            auto* form = qobject_cast<PrintTextWindowBase*>(modal);
            ASSERT_NE(form, nullptr);
            Find<QPlainTextEdit>(modal, "txtContent")->setPlainText(QString::fromUtf8(c.text));
            // Looked up with findChild because a null result is allowed: a window may lack the
            // field or keep it hidden, and both count as having no width to type.
            auto* width = modal->findChild<QLineEdit*>("txtPrintableWidth");
            if (c.width != nullptr) {
                ASSERT_TRUE(width != nullptr && width->isVisible());
                width->setText(c.width);
            } else if (width != nullptr) {
                EXPECT_FALSE(width->isVisible());
            }
            test::SaveScreenshot(modal, c.windowClass);
            // Created just before the click, so it watches the print alone. The job has to be
            // written by a thread other than this one.
            test::LinkWriters writers(app->Link());
            QTest::mouseClick(Find<QPushButton>(modal, "btnPrint"), Qt::LeftButton);
            ASSERT_TRUE(Idle(form));
            // The result is tested before it is dereferenced, since it is empty as long as no
            // print has ended.
            ASSERT_TRUE(form->LastPrint());
            EXPECT_EQ(form->LastPrint()->outcome, PrintTextOutcome::Printed);
            EXPECT_TRUE(writers.NoneOnThisThread());
            static_cast<QDialog*>(modal)->reject();
        });
        // The window can be finished before the printer has parsed the bytes, so the job is waited
        // for separately. The size check then also rules out a second job.
        const auto jobs = Jobs();
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].key, c.jobLanguage);
        EXPECT_EQ(jobs[0].lines, c.lines);
        EXPECT_TRUE(Prompts(Kind::Error).empty());
    }
}

// Runs through the limits, the empty field and the code page in one window. The steps build on
// each other, so the height has to be valid again before the last print.
TEST_F(PrintTextConsoleWindows, LabelWindowFieldsKeysAndLanguageBox) {
    OpenModel("Kemp-310");
    ClickIntoModal(Button("btnPrintText"), [&](QWidget* modal) {
        auto* form = qobject_cast<PrintTextLabelWindow*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(Find<QLabel>(modal, "lblWidthRange")->text(), "(10-48)mm");
        QLineEdit* width = form->WidthField();
        QLineEdit* height = form->HeightField();

        // Only digits get in; the value is corrected when the field is left.
        width->clear();
        QTest::keyClicks(width, "a5-");
        EXPECT_EQ(width->text(), "5");
        // Called directly in place of leaving the field. 5 is below the range in the label,
        // (10-48)mm, and is raised to 10; in the same way the height 250 is lowered to 210.
        form->CheckValue(width);
        EXPECT_EQ(width->text(), "10");
        height->setText("250");
        form->CheckValue(height);
        EXPECT_EQ(height->text(), "210");

        // An empty field is an invalid number, said once, and nothing is printed.
        height->clear();
        form->CheckValue(height);
        Find<QPlainTextEdit>(modal, "txtContent")->setPlainText("A");
        // False means that no print was started. The field check above and this click both meet
        // the empty height, yet only one error may be shown.
        EXPECT_FALSE(form->btnPrintClick());
        ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
        EXPECT_EQ(Prompts(Kind::Error)[0].text, app->Texts().TextOf("FormPrintTextLabel_MSGInvalidNumber"));
        height->setText("30");

        // Ticking the language box selects its first entry and lets it be chosen.
        auto* tick = Find<QCheckBox>(modal, "cbxLanguage");
        auto* box = Find<QComboBox>(modal, "cmbLanguage");
        EXPECT_FALSE(box->isEnabled());
        tick->setChecked(true);
        EXPECT_TRUE(box->isEnabled());
        EXPECT_EQ(box->currentIndex(), 0);
        // Chosen by the entry's data, not by its position or caption. 936 is the Windows code page
        // for simplified Chinese, GBK.
        box->setCurrentIndex(box->findData(936));
        Find<QPlainTextEdit>(modal, "txtContent")->setPlainText(QString::fromUtf8("测试"));
        ASSERT_TRUE(form->btnPrintClick());
        ASSERT_TRUE(Idle(form));
        EXPECT_EQ(form->LastPrint()->outcome, PrintTextOutcome::Printed);
        static_cast<QDialog*>(modal)->reject();
    });
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    // The two characters in GBK, two bytes each. They are searched for in the raw job, because
    // that is where the encoding shows.
    const Bytes gbk{0xB2, 0xE2, 0xCA, 0xD4};
    EXPECT_NE(std::search(jobs[0].raw.begin(), jobs[0].raw.end(), gbk.begin(), gbk.end()), jobs[0].raw.end());
}

TEST_F(PrintTextConsoleWindows, ReceiptWindowRefusesATextItsCodePageCannotHold) {
    OpenModel("Esko-M3");
    ClickIntoModal(Button("btnPrintText"), [&](QWidget* modal) {
        auto* form = qobject_cast<T_frmPrintText*>(modal);
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(Find<QComboBox>(modal, "cmbPrintableHeight")->isVisible()); // not in the height group
        Find<QPlainTextEdit>(modal, "txtContent")->setPlainText(QString::fromUtf8("ok 测试"));
        // Kept to compare after the failed print: a refused text must leave the feed settings as
        // they were.
        const FeedSettings feed = form->Feed();
        // True here means only that the work was started. The text is refused while it runs, so
        // the reason is found in LastPrint once the window is idle.
        ASSERT_TRUE(form->btnPrintClick());
        ASSERT_TRUE(Idle(form));
        EXPECT_EQ(form->LastPrint()->outcome, PrintTextOutcome::CodePageFailed);
        EXPECT_EQ(form->Feed(), feed);
        static_cast<QDialog*>(modal)->reject();
    });
    // The message has to contain the characters that couldn't be converted. The "ok" in front of
    // them isn't printed on its own either, as no job arrives, and the link is left with no SDK
    // open.
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_NE(Prompts(Kind::Error)[0].text.find("测试"), std::string::npos);
    EXPECT_TRUE(sim.jobs().empty());
    EXPECT_FALSE(app->Link().OpenSdkKind());
}

TEST_F(PrintTextConsoleWindows, ConsoleOfADplPrinterSendsConvertsLoopsAndSwitchesItsCodes) {
    // Set before the model is opened, so that the console finds a DPL printer with standard codes
    // when it asks.
    sim.setValue("ppl", "dpl");
    sim.setValue("control_codes", "standard");
    OpenModel("Lirn-412");
    ASSERT_TRUE(Button("btnCommandTest")->isVisible());
    // The delay starts after the main window is open and hits only the console's own questions. At
    // 300 ms each they last long enough for the busy state to be checked.
    sim::Faults slow;
    slow.replyDelayMs = 300; // the questions the console asks on opening take a while
    sim.setFaults(slow);
    ClickIntoModal(Button("btnCommandTest"), [&](QWidget* modal) {
        auto* console = qobject_cast<T_frmCommandTest*>(modal);
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(console->Runner().Busy());
        EXPECT_EQ(Find<QLabel>(modal, "lblStatus")->text().toStdString(),
                  app->Texts().TextOf("FormCommon_Busy"));
        // The control code group and the DPL flag depend on the printer's answers, so they are
        // checked only after this wait.
        ASSERT_TRUE(QTest::qWaitFor([console] { return console->Shown(); }, 10000));
        // Back to normal speed for the sends that follow.
        sim.setFaults({});
        EXPECT_TRUE(Find<QGroupBox>(modal, "gpbControlCode")->isVisible());
        EXPECT_TRUE(console->Console().DplPrinter());
        QPlainTextEdit* page = console->Page(0);

        // Hexadecimal: only hexadecimal keys get in; a code button inserts the code's digits.
        page->setFocus();
        // The g is dropped while both digits and spaces stay, so "1g b " leaves "1 b ".
        QTest::keyClicks(page, "1g b ");
        EXPECT_EQ(page->toPlainText(), "1 b ");
        page->clear();
        page->insertPlainText("1B ");
        QTest::mouseClick(Find<QPushButton>(modal, "btnCR"), Qt::LeftButton);
        EXPECT_EQ(page->toPlainText(), "1B 0D ");
        // Removes the console's opening questions from the log, so that received() holds just the
        // bytes of this send.
        sim.clearLog();
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        ASSERT_TRUE(Idle(console));
        ASSERT_TRUE(sim.waitForReceived(2, 2000));
        EXPECT_EQ(sim.received(), (Bytes{0x1B, 0x0D}));
        EXPECT_TRUE(Find<QLabel>(modal, "lblSendOK")->isVisible());
        EXPECT_EQ(Prompts(Kind::Information).size(), 1u); // the send tip

        // A DPL printer's page starts over when the data type changes; text mode sends the codes.
        QTest::mouseClick(Find<QRadioButton>(modal, "rdoChar"), Qt::LeftButton);
        EXPECT_EQ(console->DataType(), ConsoleDataType::Text);
        EXPECT_TRUE(page->toPlainText().isEmpty());
        // The name in angle brackets is sent as its control code and the L as a plain character,
        // which gives 02 4C.
        page->setPlainText("<STX>L");
        sim.clearLog();
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        ASSERT_TRUE(Idle(console));
        ASSERT_TRUE(sim.waitForReceived(2, 2000));
        EXPECT_EQ(sim.received(), (Bytes{0x02, 0x4C}));

        // Loop send: the window stays responsive and the stop button ends it.
        test::SaveScreenshot(modal, "T_frmCommandTest");
        page->setPlainText("A");
        Find<QCheckBox>(modal, "chkRecycle")->setChecked(true);
        // Below the smallest interval: 50 is raised to 100 when the loop starts, as the field
        // shows afterwards.
        Find<QLineEdit>(modal, "txtRecycleTime")->setText("50");
        sim.clearLog();
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([console] { return console->Console().LoopCount() >= 3; }, 10000));
        EXPECT_TRUE(console->Looping());
        EXPECT_EQ(Find<QLineEdit>(modal, "txtRecycleTime")->text(), "100");
        EXPECT_EQ(Find<QPushButton>(modal, "btnSend")->text(),
                  Q(app->Texts().TextOf("FormCommandTest_btnSend2")));
        // While a loop runs, the send button carries another caption and acts as the stop button.
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        // Both conditions are needed, because a send may still be running after the loop has been
        // told to stop.
        ASSERT_TRUE(
            QTest::qWaitFor([console] { return !console->Looping() && !console->Runner().Busy(); }, 10000));
        EXPECT_FALSE(console->Console().PortHeld());
        // Read only once the loop has ended, so the number is final. Each round sends one A, so a
        // count of 4 means exactly four bytes 41 at the printer, no more and no fewer.
        const int count = console->Console().LoopCount();
        ASSERT_TRUE(sim.waitForReceived(static_cast<std::size_t>(count), 2000));
        EXPECT_EQ(Find<QLabel>(modal, "lblRecycleTimes")->text(),
                  QString::number(count) + Q(app->Texts().TextOf("FormCommandTest_lblRecycleTimes")));
        EXPECT_EQ(sim.received(), Bytes(static_cast<std::size_t>(count), 'A'));
        // Turns loop mode off again before the next button is used.
        Find<QCheckBox>(modal, "chkRecycle")->setChecked(false);

        // A set button switches the printer's control codes and restarts it.
        QTest::mouseClick(Find<QPushButton>(modal, "btnAlternate"), Qt::LeftButton);
        ASSERT_TRUE(Idle(console));
        // The printer takes on the new setting in its own time, so the value is polled for up to 3
        // seconds.
        EXPECT_TRUE(QTest::qWaitFor([this] { return sim.value("control_codes") == "alternate"; }, 3000));
        EXPECT_EQ(Find<QGroupBox>(modal, "gpbControlCode")->title(),
                  Q(app->Texts().TextOf("FormPrintTextLabel_lblControlCode") + ":" +
                    app->Texts().TextOf("FormPrintTextLabel_lblAlternate")));
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_TRUE(Prompts(Kind::Error).empty()) << Prompts(Kind::Error)[0].text;
    // The main window made the TSPL object again for the selected printer.
    EXPECT_NE(app->Link().HandleOf(SdkKind::Tspl), nullptr);
    // The console has given the link back, so no SDK may still be open on it.
    EXPECT_FALSE(app->Link().OpenSdkKind());
}

TEST_F(PrintTextConsoleWindows, ConsoleLoadFileNamesAFileItCannotLoadInTheUsersLanguage) {
    OpenModel("Dulo-330");
    // Set before the console opens, so the window and the expected message below both use this
    // language.
    app->Texts().SetCurrentLangId("2052");
    ClickIntoModal(Button("btnCommandTest"), [&](QWidget* modal) {
        auto* console = qobject_cast<T_frmCommandTest*>(modal);
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([console] { return console->Shown(); }, 10000));
        prompter.clear();
        // A folder's path: it exists but isn't a regular file, which leads to the message checked
        // below.
        const std::string notAFile = folder.UserDir();
        // Gives the page a text that a failed load could destroy.
        console->Page(0)->setPlainText("1B 40");
        console->LoadFile(Q(notAFile));
        ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
        EXPECT_EQ(Prompts(Kind::Error)[0].text,
                  FillNumbered(app->Texts().TextOf("_Err_FileNotRegular"), {notAFile}));
        EXPECT_EQ(console->Page(0)->toPlainText(), "1B 40") << "the page stays as it was";
        static_cast<QDialog*>(modal)->reject();
    });
}

TEST_F(PrintTextConsoleWindows, ConsoleClosesSafelyDuringALoop) {
    OpenModel("Dulo-330");
    ClickIntoModal(Button("btnCommandTest"), [&](QWidget* modal) {
        auto* console = qobject_cast<T_frmCommandTest*>(modal);
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([console] { return console->Shown(); }, 10000));
        // Not a DPL printer: no control codes.
        EXPECT_FALSE(Find<QGroupBox>(modal, "gpbControlCode")->isVisible());
        EXPECT_FALSE(Find<QWidget>(modal, "pnlCodeButtons")->isVisible());

        // A bad piece sends nothing and names itself.
        console->Page(0)->setPlainText("1B 4G");
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        ASSERT_TRUE(Idle(console));
        ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
        EXPECT_EQ(Prompts(Kind::Error)[0].text,
                  app->Texts().TextOf("FormCommandTest_MSGCommandError") + "1|4G");
        EXPECT_TRUE(sim.received().empty());

        // 41 is the letter A in hexadecimal, a valid piece for the loop.
        console->Page(0)->setPlainText("41");
        Find<QCheckBox>(modal, "chkRecycle")->setChecked(true);
        // With reading switched on, each round also deals with a reply, so closing has to cope
        // with more than a plain send.
        Find<QCheckBox>(modal, "chkSendAndRead")->setChecked(true);
        QTest::mouseClick(Find<QPushButton>(modal, "btnSend"), Qt::LeftButton);
        // Waits for the first round, so that the window is closed with the loop under way.
        ASSERT_TRUE(QTest::qWaitFor([console] { return console->Console().LoopCount() >= 1; }, 10000));
        // Closed without pressing stop first. The window has to end the loop by itself and be gone
        // when reject() returns.
        static_cast<QDialog*>(modal)->reject();
        EXPECT_FALSE(modal->isVisible());
    });
    // Closing in the middle of the loop must not leave an SDK open, and the simulator has to
    // finish serving within 3 seconds.
    EXPECT_FALSE(app->Link().OpenSdkKind());
    EXPECT_TRUE(sim.waitUntilServed(3000));
}

} // namespace
} // namespace vorn
