/*
 * Builds a modal console window and drives every printer exchange from the GUI thread without
 * blocking it. A handler copies what it needs out of the widgets, hands a job on the console
 * object to the runner's worker thread, and shows the result in a completion that runs back on the
 * GUI thread. Repeated sending is a chain: a single-shot timer starts one step, and that step's
 * completion arms the timer again. The flags for looping, a requested stop and closing are shared
 * by these handlers and decide whether the chain goes on. The console must outlive any running
 * job, because jobs hold a raw pointer to it.
 */
#include "gui/command_test_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "catalogue/builtin_groups.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"
#include "platform/text_fill.h"
#include "protocol/hex_text.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>

namespace vorn {
namespace {

constexpr int kMargin = 12;
constexpr int kClientWidth = 640;
// 640 - 2 * 12 = 616 pixels, the width shared by the tabs, the code panels and the receive box.
constexpr int kInnerWidth = kClientWidth - 2 * kMargin;
constexpr int kRowHeight = 23;
constexpr int kButtonHeight = 27;
/// The "sent" label shows this long after a send.
constexpr int kSendOkShownMs = 3000;
/// Longer than any single exchange of the console may take (the read waits are a second at most).
constexpr int kCloseWaitMs = 60000;

// The order matters: a button's index here also picks its caption in kControlPlaceholders and is
// the number CodeButtonClick passes on to ControlCodeInsertion.
constexpr std::array<const char*, 5> kCodeButtonNames = {"btnSOH", "btnSTX", "btnCR", "btnESC", "btnCountBy"};
// Same order as ControlCodeSets(): index i names the button that switches to set i and takes its
// caption from that set's buttonKey.
constexpr std::array<const char*, 3> kSetButtonNames = {"btnStandard", "btnAlternate", "btnAlternate2"};

} // namespace

// Creates the console first, then the widgets from top to bottom, and registers controls with the
// runner last, once they exist. Captions are not set here, apart from the tab numbers, the code
// placeholders and two menu texts; InitLanguage fills in the rest when the window is first shown.
// No exchange with the printer is started through the runner until then.
T_frmCommandTest::T_frmCommandTest(AppState& app, QWidget* parent)
    : ToolDialog(parent), app_(app),
      console_(std::make_unique<CommandConsole>(
          MakeProtocolContext(app), InBuiltinGroup(app.CurrentModel, BuiltinGroupId::GroupConsoleDpl))) {
    setObjectName("T_frmCommandTest");
    setModal(true);

    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName("PageControl1");
    PageControl1_->setGeometry(kMargin, kMargin, kInnerWidth, 190);
    PopMenu_ = new QMenu(this);
    PopMenu_->setObjectName("PopMenu");
    // Copy has to be added before Paste, because InitLanguage finds the two actions by their
    // position in the menu.
    QAction* copy = PopMenu_->addAction(QStringLiteral("Copy"));
    copy->setObjectName("PopMenu_Copy");
    QAction* paste = PopMenu_->addAction(QStringLiteral("Paste"));
    paste->setObjectName("PopMenu_Paste");
    connect(copy, &QAction::triggered, this, [this] { CurrentPage()->copy(); });
    connect(paste, &QAction::triggered, this, [this] { CurrentPage()->paste(); });
    // Tab order and array order are the same, which is what lets CurrentPage turn the tab index
    // straight into an index of pages_. The event filter installed on each page is what limits
    // typing in hexadecimal mode.
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        auto* page = new QPlainTextEdit;
        page->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        page->setContextMenuPolicy(Qt::CustomContextMenu);
        page->installEventFilter(this);
        connect(page, &QWidget::customContextMenuRequested, this,
                [this, page](const QPoint& at) { PopMenu_->popup(page->mapToGlobal(at)); });
        PageControl1_->addTab(page, QString::number(i + 1));
        pages_[i] = page;
    }

    const int optionsTop = 210;
    gpbDataType_ = new QGroupBox(this);
    gpbDataType_->setObjectName("gpbDataType");
    gpbDataType_->setGeometry(kMargin, optionsTop, 206, 56);
    rdoHex_ = new QRadioButton(gpbDataType_);
    rdoHex_->setObjectName("rdoHex");
    rdoHex_->setGeometry(8, 24, 112, kRowHeight);
    // Has to agree with the initial value of dataType_, which is Hex; the handlers read that field
    // and not the radio buttons.
    rdoHex_->setChecked(true);
    rdoChar_ = new QRadioButton(gpbDataType_);
    rdoChar_->setObjectName("rdoChar");
    rdoChar_->setGeometry(122, 24, 80, kRowHeight);
    // Uses clicked and not toggled: clicked comes from the user only, so setting a button from
    // code never starts a conversion of the page.
    connect(rdoHex_, &QRadioButton::clicked, this, [this] { DataTypeClick(ConsoleDataType::Hex); });
    connect(rdoChar_, &QRadioButton::clicked, this, [this] { DataTypeClick(ConsoleDataType::Text); });

    const int left = kMargin + 212;
    chkRecycle_ = new QCheckBox(this);
    chkRecycle_->setObjectName("chkRecycle");
    chkRecycle_->setGeometry(left, optionsTop + 4, 130, kRowHeight);
    txtRecycleTime_ =
        new QLineEdit(QString::fromUtf8(kDefaultInterval.data(), kDefaultInterval.size()), this);
    txtRecycleTime_->setObjectName("txtRecycleTime");
    txtRecycleTime_->setGeometry(left + 134, optionsTop + 4, 70, kRowHeight);
    txtRecycleTime_->setMaxLength(kIntervalDigits);
    // Starts disabled because the loop checkbox starts unchecked; afterwards the toggled handler
    // and SetLoopControls keep the two in step.
    txtRecycleTime_->setEnabled(false);
    txtRecycleTime_->installEventFilter(this);
    lblRecycleTerTime_ =
        Placed<QLabel>(this, "lblRecycleTerTime", {left + 208, optionsTop + 4, 70, kRowHeight});
    lblRecycleTimes_ = Placed<QLabel>(this, "lblRecycleTimes", {left + 282, optionsTop + 4, 120, kRowHeight});
    connect(chkRecycle_, &QCheckBox::toggled, this,
            [this](bool on) { txtRecycleTime_->setEnabled(on && !looping_); });
    // The key filter sees typed characters only, so text that was pasted is corrected here, when
    // the field loses focus or Enter is pressed.
    connect(txtRecycleTime_, &QLineEdit::editingFinished, this,
            [this] { txtRecycleTime_->setText(Q(CorrectInterval(S(txtRecycleTime_->text())))); });

    chkSendAndRead_ = new QCheckBox(this);
    chkSendAndRead_->setObjectName("chkSendAndRead");
    chkSendAndRead_->setGeometry(left, optionsTop + 32, 170, kRowHeight);
    lblReadDataLen_ = Placed<QLabel>(this, "lblReadDataLen", {left + 174, optionsTop + 32, 100, kRowHeight});
    txtReadDataLen_ =
        new QLineEdit(QString::fromUtf8(kDefaultReadLength.data(), kDefaultReadLength.size()), this);
    txtReadDataLen_->setObjectName("txtReadDataLen");
    txtReadDataLen_->setGeometry(left + 282, optionsTop + 32, 50, kRowHeight);
    txtReadDataLen_->setMaxLength(kReadLengthDigits);
    txtReadDataLen_->installEventFilter(this);
    connect(txtReadDataLen_, &QLineEdit::editingFinished, this,
            [this] { txtReadDataLen_->setText(Q(CorrectReadLength(S(txtReadDataLen_->text())))); });

    const int buttonsTop = optionsTop + 66;
    btnLoadFilee_ = Placed<QPushButton>(this, "btnLoadFilee", {kMargin, buttonsTop, 100, kButtonHeight});
    txtFileName_ = new QLineEdit(this);
    txtFileName_->setObjectName("txtFileName");
    txtFileName_->setReadOnly(true);
    txtFileName_->setGeometry(kMargin + 106, buttonsTop + 2, 290, kRowHeight);
    btnSend_ =
        Placed<QPushButton>(this, "btnSend", {kClientWidth - kMargin - 196, buttonsTop, 96, kButtonHeight});
    btnReadData_ = Placed<QPushButton>(this, "btnReadData",
                                       {kClientWidth - kMargin - 96, buttonsTop, 96, kButtonHeight});
    btnClearCurTab_ =
        Placed<QPushButton>(this, "btnClearCurTab", {kMargin, buttonsTop + 34, 130, kButtonHeight});
    btnClearAllTab_ =
        Placed<QPushButton>(this, "btnClearAllTab", {kMargin + 136, buttonsTop + 34, 130, kButtonHeight});
    lblSendOK_ = Placed<QLabel>(this, "lblSendOK", {kMargin + 280, buttonsTop + 36, 200, kRowHeight});
    lblSendOK_->hide();
    lblSendTip_ = Placed<QLabel>(this, "lblSendTip", {kMargin, buttonsTop + 66, kInnerWidth, kRowHeight});

    const int codesTop = buttonsTop + 94;
    gpbControlCode_ = new QGroupBox(this);
    gpbControlCode_->setObjectName("gpbControlCode");
    gpbControlCode_->setGeometry(kMargin, codesTop, kInnerWidth, 58);
    for (std::size_t i = 0; i < setButtons_.size(); ++i) {
        setButtons_[i] = Placed<QPushButton>(gpbControlCode_, kSetButtonNames[i],
                                             {10 + static_cast<int>(i) * 100, 22, 94, kButtonHeight});
        // The click handler keeps a reference to this set, and ControlCodeSetClick passes its
        // address to the worker, so the set must live at least as long as the window.
        const ControlCodeSet& set = ControlCodeSets()[i];
        connect(setButtons_[i], &QPushButton::clicked, this, [this, &set] { ControlCodeSetClick(set); });
    }
    pnlCodeButtons_ = new QWidget(this);
    pnlCodeButtons_->setObjectName("pnlCodeButtons");
    pnlCodeButtons_->setGeometry(kMargin, codesTop + 62, kInnerWidth, kButtonHeight);
    for (std::size_t i = 0; i < codeButtons_.size(); ++i) {
        codeButtons_[i] = Placed<QPushButton>(pnlCodeButtons_, kCodeButtonNames[i],
                                              {static_cast<int>(i) * 100, 0, 94, kButtonHeight});
        codeButtons_[i]->setText(Q(kControlPlaceholders[i]));
        connect(codeButtons_[i], &QPushButton::clicked, this, [this, i] { CodeButtonClick(i); });
    }
    // Shown once the printer said it runs DPL.
    gpbControlCode_->hide();
    pnlCodeButtons_->hide();

    // The vertical positions chain from optionsTop: 210 + 66 = 276 for the buttons, + 94 = 370 for
    // the codes, + 96 = 466 here. Moving one block shifts everything below it.
    const int receiveTop = codesTop + 96;
    lblReadData_ = Placed<QLabel>(this, "lblReadData", {kMargin, receiveTop, 300, kRowHeight});
    memReadData_ = new QPlainTextEdit(this);
    memReadData_->setObjectName("memReadData");
    memReadData_->setReadOnly(true);
    memReadData_->setGeometry(kMargin, receiveTop + 24, kInnerWidth, 100);
    lblStatus_ = Placed<QLabel>(this, "lblStatus", {kMargin, receiveTop + 130, kInnerWidth, kRowHeight});
    // With receiveTop at 466 the height is 466 + 130 + 23 + 12 = 631. The space of the control
    // codes is reserved even while they are hidden, so showing them moves nothing.
    setFixedSize(kClientWidth, receiveTop + 130 + kRowHeight + kMargin);

    connect(btnSend_, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnReadData_, &QPushButton::clicked, this, [this] { btnReadDataClick(); });
    connect(btnLoadFilee_, &QPushButton::clicked, this, [this] { btnLoadFileeClick(); });
    connect(btnClearCurTab_, &QPushButton::clicked, this, [this] { btnClearCurTabClick(); });
    connect(btnClearAllTab_, &QPushButton::clicked, this, [this] { btnClearAllTabClick(); });

    // Single shot, so that a step which takes longer than the interval can't be overtaken by the
    // next timeout; the step's completion arms the timer again.
    loopTimer_.setSingleShot(true);
    connect(&loopTimer_, &QTimer::timeout, this, [this] { LoopTimerTick(); });
    sendOkTimer_.setSingleShot(true);
    connect(&sendOkTimer_, &QTimer::timeout, this, [this] { lblSendOK_->hide(); });

    // Send stays usable while a loop step runs: it is the loop's stop button.
    Runner().SetStatusLabel(lblStatus_);
    // The runner disables these for the length of an exchange and enables again just those it
    // disabled itself. Controls that SetLoopControls has already turned off therefore stay off
    // between the steps of a loop.
    for (QWidget* control : std::initializer_list<QWidget*>{btnReadData_, btnLoadFilee_, gpbDataType_,
                                                            gpbControlCode_, pnlCodeButtons_, chkRecycle_})
        Runner().AddControl(control);
}

T_frmCommandTest::~T_frmCommandTest() {
    // Stopped before the wait below, which processes events: a pending timeout could otherwise
    // start another step on the console.
    loopTimer_.stop();
    // A window destroyed without closing: the console goes only after its step ended.
    if (Runner().Busy())
        Runner().WaitForIdle(kCloseWaitMs);
    console_.reset();
}

void T_frmCommandTest::done(int result) {
    // Must be set before ToolDialog::done, since events keep flowing while it waits for a running
    // exchange. The completion that arrives then sees the flag and neither starts a loop nor arms
    // the timer again.
    closing_ = true;
    loopTimer_.stop();
    sendOkTimer_.stop();
    ToolDialog::done(result);
    if (Runner().Busy())
        return; // the window stayed open: a step is still running past every bound
    // The loop's timer died with the close; the port goes now.
    console_->Close();
    looping_ = false;
}

void T_frmCommandTest::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    // Qt sends a show event each time the window becomes visible, for instance after it was
    // minimised; the opening exchange must run once.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

void T_frmCommandTest::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormCommandTest_Caption")));
    btnLoadFilee_->setText(Q(texts.TextOf("FormCommandTest_btnLoadFilee")));
    lblReadData_->setText(Q(texts.TextOf("FormCommandTest_lblReadData")));
    btnReadData_->setText(Q(texts.TextOf("FormCommandTest_btnReadData")));
    gpbDataType_->setTitle(Q(texts.TextOf("FormCommandTest_gpbDataType")));
    rdoChar_->setText(Q(texts.TextOf("FormCommandTest_rdoChar")));
    rdoHex_->setText(Q(texts.TextOf("FormCommandTest_rdoHex")));
    chkRecycle_->setText(Q(texts.TextOf("FormCommandTest_chkRecycle")));
    lblRecycleTerTime_->setText(Q(texts.TextOf("FormCommandTest_lblRecycleTerTime")));
    chkSendAndRead_->setText(Q(texts.TextOf("FormCommandTest_chkSendAndRead")));
    lblReadDataLen_->setText(Q(texts.TextOf("FormCommandTest_lblReadDataLen")));
    lblSendTip_->setText(Q(texts.TextOf("FormCommandTest_lblSendTip")));
    // Positions 0 and 1 are Copy and Paste, in the order the constructor added them. An action put
    // in front of them would get the wrong text.
    PopMenu_->actions().at(0)->setText(Q(texts.TextOf("FormCommandTest_PopMenu_Copy")));
    PopMenu_->actions().at(1)->setText(Q(texts.TextOf("FormCommandTest_PopMenu_Paste")));
    btnClearCurTab_->setText(Q(texts.TextOf("FormCommandTest_btnClearCurTab")));
    btnClearAllTab_->setText(Q(texts.TextOf("FormCommandTest_btnClearAllTab")));
    // Depends on the loop state, because the same button sends and stops.
    btnSend_->setText(Q(texts.TextOf(looping_ ? "FormCommandTest_btnSend2" : "FormCommandTest_btnSend1")));
    lblSendOK_->setText(Q(texts.TextOf("FormCommandTest_lblSendOK")));
    for (std::size_t i = 0; i < setButtons_.size(); ++i)
        setButtons_[i]->setText(Q(texts.TextOf(ControlCodeSets()[i].buttonKey)));
    UpdateControlCodeCaption();
    ApplyLanguageFont(this, texts.Font());
    // The font resized the labels to their text of the moment; these change their text later.
    lblRecycleTimes_->resize(120, kRowHeight);
    lblSendOK_->resize(200, kRowHeight);
    lblStatus_->resize(kInnerWidth, kRowHeight);
}

// Texts come first so that the window is readable while the printer is still being asked, and the
// count shows 0 until ShowOpened replaces it with the console's own. The job captures the console
// pointer instead of the window, which keeps widgets out of the worker thread.
void T_frmCommandTest::FormShow() {
    InitLanguage();
    ShowLoopCount(0);
    CommandConsole* console = console_.get();
    Runner().Run<ConsoleShowResult>(
        Q(app_.Texts().TextOf("FormCommon_Busy")), [console] { return console->Show(); },
        [this](ConsoleShowResult shown) { ShowOpened(shown); });
}

void T_frmCommandTest::ShowOpened(const ConsoleShowResult& shown) {
    showDone_ = true;
    // Only a printer that runs DPL gets the control codes: the set buttons would send a DPL
    // command and a restart to any other printer.
    gpbControlCode_->setVisible(shown.showControlCodes);
    pnlCodeButtons_->setVisible(shown.showControlCodes);
    // Completions run after the runner has joined the worker, so the console's state can be read
    // here without a lock.
    ShowLoopCount(console_->LoopCount());
    UpdateControlCodeCaption();
}

void T_frmCommandTest::UpdateControlCodeCaption() {
    // Takes the set from the console and not from the button that was clicked, so the caption
    // shows what the console currently holds.
    gpbControlCode_->setTitle(Q(ControlCodeCaption(app_.Texts(), console_->CurrentSet())));
}

ConsoleDataType T_frmCommandTest::DataType() const {
    return dataType_;
}

QPlainTextEdit* T_frmCommandTest::CurrentPage() const {
    // A tab widget reports -1 when no tab is current; max turns that into page 0 instead of
    // letting the cast produce a huge index.
    const int index = std::max(0, PageControl1_->currentIndex());
    return pages_.at(static_cast<std::size_t>(index));
}

QString T_frmCommandTest::PageText(int index) const {
    return pages_.at(static_cast<std::size_t>(index))->toPlainText();
}

std::string T_frmCommandTest::CurrentPageText() const {
    return S(CurrentPage()->toPlainText());
}

void T_frmCommandTest::AppendReceived(const std::vector<std::uint8_t>& bytes) {
    // An exchange that brought nothing back leaves the cursor and the scroll position of the box
    // alone.
    if (bytes.empty())
        return;
    // insertPlainText writes at the cursor, and a click into the read-only box may have moved it;
    // without this step new bytes could land in the middle of older ones. Unlike appendPlainText
    // it starts no new paragraph, so answers follow each other on the same line.
    memReadData_->moveCursor(QTextCursor::End);
    memReadData_->insertPlainText(Q(BytesToHexSpaced(bytes)));
}

void T_frmCommandTest::ShowLoopCount(int count) {
    lblRecycleTimes_->setText(QString::number(count) +
                              Q(app_.Texts().TextOf("FormCommandTest_lblRecycleTimes")));
}

// The one place that switches the window between looping and idle. Send is left out of the list
// because it has to stay clickable as the stop button. The interval field is handled apart: after
// a loop it becomes editable again only if the loop checkbox is still checked.
void T_frmCommandTest::SetLoopControls(bool looping) {
    looping_ = looping;
    btnSend_->setText(
        Q(app_.Texts().TextOf(looping ? "FormCommandTest_btnSend2" : "FormCommandTest_btnSend1")));
    txtRecycleTime_->setEnabled(!looping && chkRecycle_->isChecked());
    for (QWidget* control :
         std::initializer_list<QWidget*>{btnReadData_, btnLoadFilee_, gpbDataType_, gpbControlCode_,
                                         pnlCodeButtons_, chkRecycle_, chkSendAndRead_, txtReadDataLen_})
        control->setEnabled(!looping);
}

// Swallows characters that don't fit the field they are typed into, before the widget sees them.
// Returning true ends the event; everything else goes on to the base class. Pages are restricted
// in hexadecimal mode only, the two number fields at all times.
bool T_frmCommandTest::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text (arrows, Home) and shortcuts (Ctrl+C, Ctrl+V) pass.
        if (!text.isEmpty() && !(key->modifiers() & Qt::ControlModifier)) {
            // Editing keys can carry text too: Backspace usually arrives as code 8, so
            // AcceptsHexKey and AcceptsDigitKey are asked about such codes as well as about
            // printable characters.
            const int code = text.at(0).unicode();
            const bool page = std::find(pages_.begin(), pages_.end(), watched) != pages_.end();
            if (page && dataType_ == ConsoleDataType::Hex && !AcceptsHexKey(code))
                return true;
            if ((watched == txtRecycleTime_ || watched == txtReadDataLen_) && !AcceptsDigitKey(code))
                return true;
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

void T_frmCommandTest::btnSendClick() {
    // Has to come before the busy test. During a loop step the runner is busy, and in the other
    // order a click meant to stop the loop would be dropped.
    if (looping_) {
        StopLoop();
        return;
    }
    if (Runner().Busy())
        return;
    // Read here by value because the worker must not touch widgets; edits made while the job runs
    // don't change what is sent.
    const std::string page = CurrentPageText();
    if (page.empty())
        return;
    const ConsoleDataType type = dataType_;
    // Stays empty when the read checkbox is off, which tells the console apart from a request with
    // a length.
    std::optional<std::uint32_t> readLength;
    if (chkSendAndRead_->isChecked()) {
        // Corrected again although editingFinished does the same, since that signal comes only
        // when the field loses focus or Enter is pressed. The corrected text is also what the user
        // then sees in the field.
        txtReadDataLen_->setText(Q(CorrectReadLength(S(txtReadDataLen_->text()))));
        readLength = static_cast<std::uint32_t>(txtReadDataLen_->text().toUInt());
    }
    CommandConsole* console = console_.get();
    const QString status = Q(app_.Texts().TextOf("FormCommandTest_btnSend1")) + QStringLiteral("...");

    if (chkRecycle_->isChecked()) {
        txtRecycleTime_->setText(Q(CorrectInterval(S(txtRecycleTime_->text()))));
        // toInt gives 0 for text that isn't a number, so the correction has to come first.
        const int interval = txtRecycleTime_->text().toInt();
        Runner().Run<bool>(
            status,
            [console, page, type, interval, readLength] {
                return console->StartLoop(page, type, interval, readLength);
            },
            [this, interval](bool started) {
                // Closing may have begun while the start was running; arming the timer now would
                // bring the loop back to life in a closing window.
                if (!started || closing_)
                    return;
                // A loop that ended by itself while a stop was waiting leaves this flag set;
                // without the reset the first tick of the new loop would return at once.
                stopRequested_ = false;
                SetLoopControls(true);
                // The first wait is the interval from the field; each later one is the nextMs that
                // the previous step returned.
                loopTimer_.start(interval);
            });
        return;
    }
    ConsoleSendOptions options;
    options.type = type;
    options.readLength = readLength;
    Runner().Run<ConsoleExchange>(
        status, [console, page, options] { return console->Send(page, options); },
        [this](ConsoleExchange done) {
            if (done.sent) {
                lblSendOK_->show();
                // Starting a running timer restarts it: a second send 2000 ms after the first
                // keeps the label visible until 5000 ms after the first.
                sendOkTimer_.start(kSendOkShownMs);
            }
            AppendReceived(done.received);
        });
}

// Runs one step of the loop. The next timeout is armed only in the completion, so steps can't
// overlap: with a step of 200 ms and a nextMs of 1000, steps start about 1200 ms apart.
void T_frmCommandTest::LoopTimerTick() {
    if (!looping_ || stopRequested_ || closing_)
        return;
    CommandConsole* console = console_.get();
    // No status text for a loop step: it would flash on every send; the loop count says enough.
    const bool started = Runner().Run<ConsoleExchange>(
        QString(), [console] { return console->LoopStep(); },
        [this](ConsoleExchange tick) {
            // Comes before the checks on closing and stopping, so bytes the printer already
            // returned are shown even when this was the last step.
            AppendReceived(tick.received);
            ShowLoopCount(console_->LoopCount());
            if (closing_)
                return;
            // Checked before a waiting stop: the console has already ended its loop, so there is
            // nothing left for StopLoop to do and only the controls change back.
            if (!tick.again) {
                // The console ended the loop itself (a write failed; it has said so).
                SetLoopControls(false);
                return;
            }
            // A click on stop during the step could only set the flag. The runner clears its busy
            // state before it calls a completion, so StopLoop can now start its own job.
            if (stopRequested_) {
                StopLoop();
                return;
            }
            loopTimer_.start(tick.nextMs);
        });
    // The runner refused because another exchange is running. Without a new timeout no completion
    // would arm the timer, and the loop would stand still while the window still showed it as
    // running.
    if (!started)
        loopTimer_.start(kMinIntervalMs);
}

// Works in two stages if a step is running: the first call sets the flag and returns, and the
// step's completion calls again. The window counts as looping until the console's stop has
// finished, so Send can't start a new loop in between; a further click in that time only sets the
// flag again.
void T_frmCommandTest::StopLoop() {
    stopRequested_ = true;
    loopTimer_.stop();
    if (Runner().Busy())
        return; // the running step's end stops the loop
    CommandConsole* console = console_.get();
    Runner().RunVoid(
        Q(app_.Texts().TextOf("FormCommon_Busy")), [console] { console->StopLoop(); },
        [this] {
            // Cleared only now, because until this point a late tick has to be turned away.
            stopRequested_ = false;
            SetLoopControls(false);
        });
}

// Needs no busy test of its own: the runner starts nothing while another exchange runs, and this
// button is disabled then.
void T_frmCommandTest::btnReadDataClick() {
    txtReadDataLen_->setText(Q(CorrectReadLength(S(txtReadDataLen_->text()))));
    const auto length = static_cast<std::uint32_t>(txtReadDataLen_->text().toUInt());
    CommandConsole* console = console_.get();
    Runner().Run<ConsoleExchange>(
        Q(app_.Texts().TextOf("FormCommandTest_btnReadData")) + QStringLiteral("..."),
        [console, length] { return console->Read(length); },
        [this](ConsoleExchange read) { AppendReceived(read.received); });
}

void T_frmCommandTest::btnLoadFileeClick() {
    const QString path = QFileDialog::getOpenFileName(this, btnLoadFilee_->text());
    // The path is empty when the user cancels the dialog, and the page then keeps its text.
    if (!path.isEmpty())
        LoadFile(path);
}

void T_frmCommandTest::LoadFile(const QString& path) {
    // The current data type decides how the file becomes page text, so the same file can load
    // differently in the two modes. On failure the method leaves before it changes the page or the
    // file name.
    const LoadedPage page = LoadConsoleFile(S(path), dataType_, app_.SystemAnsiCodePage());
    if (!page.ok) {
        app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"),
                              ConsoleFileMessage(app_.Texts(), S(path), page.problem));
        return;
    }
    txtFileName_->setText(QFileInfo(path).fileName());
    // The page keeps LF; the text mode sends every line break as CR LF.
    CurrentPage()->setPlainText(Q(ReplaceAll(page.text, "\r\n", "\n")));
}

void T_frmCommandTest::btnClearCurTabClick() {
    CurrentPage()->clear();
    // The received bytes share one box for all the pages, so clearing a single page empties it as
    // well.
    memReadData_->clear();
}

void T_frmCommandTest::btnClearAllTabClick() {
    for (QPlainTextEdit* page : pages_)
        page->clear();
    memReadData_->clear();
}

// Converts the page first and changes dataType_ last, so a failed conversion leaves text and type
// matching. An empty page has nothing to convert and just switches.
void T_frmCommandTest::DataTypeClick(ConsoleDataType to) {
    // Clicking the button that is already chosen also emits clicked; without this test, text
    // already in that form would be converted a second time.
    if (to == dataType_)
        return;
    QPlainTextEdit* page = CurrentPage();
    const std::string text = S(page->toPlainText());
    if (!text.empty()) {
        const PageConversion converted =
            ConvertPage(app_.Texts(), text, to, console_->DplPrinter(), app_.SystemAnsiCodePage());
        // The click has already moved the radio mark to the new type, so a failure must also put
        // it back on the button that matches dataType_.
        if (!converted.ok) {
            app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"), converted.message);
            // The page stays as it was, and so does its data type.
            const QSignalBlocker blockHex(rdoHex_), blockChar(rdoChar_);
            (dataType_ == ConsoleDataType::Hex ? rdoHex_ : rdoChar_)->setChecked(true);
            return;
        }
        page->setPlainText(Q(converted.text));
    }
    dataType_ = to;
}

void T_frmCommandTest::CodeButtonClick(std::size_t button) {
    // The text to insert depends on the set in use, the button and the data type. No value means
    // nothing can be inserted; the page is left alone and the message ends with the link's last
    // result number.
    const auto insertion = ControlCodeInsertion(console_->CurrentSet(), button, dataType_);
    if (!insertion) {
        app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"),
                              app_.Texts().TextOf("FormCommandTest_MSGSelectControlCode") +
                                  std::to_string(app_.Link().LastResult()));
        return;
    }
    QPlainTextEdit* page = CurrentPage();
    // Goes in at the cursor and replaces a selection, as typing would.
    page->insertPlainText(Q(*insertion));
    // The click took the focus to the button; giving it back lets the user go on typing right
    // after the inserted code.
    page->setFocus();
}

void T_frmCommandTest::ControlCodeSetClick(const ControlCodeSet& set) {
    CommandConsole* console = console_.get();
    // A pointer is copied into the job, so the job doesn't refer to this method's parameter after
    // the method has returned.
    const ControlCodeSet* chosen = &set;
    // The result is ignored on purpose in the completion: the caption is read back from the
    // console, so it is right whether or not the switch succeeded.
    Runner().Run<bool>(
        Q(app_.Texts().TextOf("FormCommon_Busy")),
        [console, chosen] { return console->SwitchControlCodes(*chosen); },
        [this](bool) { UpdateControlCodeCaption(); });
}

void ShowCommandTestWindow(AppState& app, QWidget* parent) {
    {
        // The inner block ends the window's life, and with it the console's, before the printer
        // object is created again below. Without the block both would exist at the same time.
        T_frmCommandTest window(app, parent);
        window.exec();
    }
    // A new context is made after the window is gone, not one kept from before the console ran.
    ProtocolContext ctx = MakeProtocolContext(app);
    RecreatePrinterObjectAfterConsole(ctx, app.CurrentMapModel);
}

} // namespace vorn
