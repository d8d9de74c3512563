/*
 * Lets the user write, read, set up and calibrate the RFID unit of the current printer. A click
 * copies the inputs it needs out of the widgets and hands the runner a job that builds its own
 * ProtocolContext; the result comes back to ShowOutcome, or to the handler of the parameter read,
 * which update the fields and the log. Jobs do not touch widgets; they share only app_ and, where
 * it is passed, cancel_, which closing the window sets. The model's rules are taken once at
 * construction, so they hold for the life of the window.
 */
#include "gui/rfid_settings_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QShowEvent>

namespace vorn {
namespace {

// The smallest size is also the starting size. Its height just fits the three groups, which end at
// 204 + 110 = 314, and the row with the close button below them.
constexpr int kMinWidth = 591;
constexpr int kMinHeight = 359;
/// What the log memo adds below the groups while it is shown.
constexpr int kLogHeight = 150;
constexpr int kRowHeight = 24;
constexpr int kButtonWidth = 110;
constexpr int kButtonHeight = 26;

} // namespace

TfrmRfidSet::TfrmRfidSet(AppState& app, QWidget* parent)
    : ToolDialog(parent), app_(app), rules_(RfidRulesFor(app.CurrentModel)) {
    setObjectName("TfrmRfidSet");
    setModal(true);
    setWindowTitle(QString::fromUtf8("RFID"));
    setMinimumSize(kMinWidth, kMinHeight);
    // Qt holds back the resize event of a window not yet shown, so resizeEvent does not run here,
    // before the children it moves exist.
    resize(kMinWidth, kMinHeight);

    gpbWrite_ = new QGroupBox(this);
    gpbWrite_->setObjectName("gpbWrite");
    gpbWrite_->setGeometry(12, 8, 567, 100);
    edtWriteData_ = Placed<QLineEdit>(gpbWrite_, "edtWriteData", {12, 24, 400, kRowHeight});
    edtWriteData_->setMaxLength(static_cast<int>(kRfidMaxWriteLength));
    btnWrite_ = Placed<QPushButton>(gpbWrite_, "btnWrite", {445, 23, kButtonWidth, kButtonHeight});
    lblInputLength_ = Placed<QLabel>(gpbWrite_, "lblInputLength", {12, 50, 400, 20});
    chkSimultaneous_ = new QCheckBox(gpbWrite_);
    chkSimultaneous_->setObjectName("chkSimultaneous");
    chkSimultaneous_->setGeometry(12, 72, 300, 22);

    gpbRead_ = new QGroupBox(this);
    gpbRead_->setObjectName("gpbRead");
    gpbRead_->setGeometry(12, 114, 567, 84);
    lblReadLength_ = Placed<QLabel>(gpbRead_, "lblReadLength", {12, 24, 110, kRowHeight});
    edtReadLength_ = Placed<QLineEdit>(gpbRead_, "edtReadLength", {126, 24, 60, kRowHeight});
    DigitsOnly(edtReadLength_, 2);
    edtReadLength_->setText(Q(kRfidDefaultReadLength));
    btnRead_ = Placed<QPushButton>(gpbRead_, "btnRead", {445, 23, kButtonWidth, kButtonHeight});
    edtReadResult_ = Placed<QLineEdit>(gpbRead_, "edtReadResult", {12, 54, 543, kRowHeight});
    edtReadResult_->setReadOnly(true);

    gpbParams_ = new QGroupBox(this);
    gpbParams_->setObjectName("gpbParams");
    gpbParams_->setGeometry(12, 204, 567, 110);
    lblPower_ = Placed<QLabel>(gpbParams_, "lblPower", {12, 22, 110, kRowHeight});
    edtPower_ = Placed<QLineEdit>(gpbParams_, "edtPower", {126, 22, 60, kRowHeight});
    DigitsOnly(edtPower_, 3);
    lblPowerRange_ = Placed<QLabel>(gpbParams_, "lblPowerRange", {192, 22, 50, kRowHeight});
    lblPowerRange_->setText("0-150");
    btnWritePower_ = Placed<QPushButton>(gpbParams_, "btnWritePower", {248, 21, 90, kButtonHeight});
    lblRssi_ = Placed<QLabel>(gpbParams_, "lblRssi", {12, 50, 110, kRowHeight});
    edtRssi_ = Placed<QLineEdit>(gpbParams_, "edtRssi", {126, 50, 60, kRowHeight});
    DigitsOnly(edtRssi_, 3);
    lblRssiRange_ = Placed<QLabel>(gpbParams_, "lblRssiRange", {192, 50, 50, kRowHeight});
    lblRssiRange_->setText("0-255");
    btnWriteRssi_ = Placed<QPushButton>(gpbParams_, "btnWriteRssi", {248, 49, 90, kButtonHeight});
    lblRfidVersion_ = Placed<QLabel>(gpbParams_, "lblRfidVersion", {12, 78, 110, kRowHeight});
    edtRfidVersion_ = Placed<QLineEdit>(gpbParams_, "edtRfidVersion", {126, 78, 212, kRowHeight});
    edtRfidVersion_->setReadOnly(true);
    btnReadParams_ = Placed<QPushButton>(gpbParams_, "btnReadParams", {445, 21, kButtonWidth, kButtonHeight});
    btnCalibrate_ = Placed<QPushButton>(gpbParams_, "btnCalibrate", {445, 49, kButtonWidth, kButtonHeight});

    // The zero positions of the status line and the close button are placeholders; resizeEvent
    // places both before the window appears.
    lblStatus_ = Placed<QLabel>(this, "lblStatus", {12, 0, 200, 20});
    memLog_ = new QPlainTextEdit(this);
    memLog_->setObjectName("memLog");
    memLog_->setReadOnly(true);
    memLog_->hide();
    btnClose_ = Placed<QPushButton>(this, "btnClose", {0, 0, 100, 28});

    // The DebugMode test data keeps its letters as they are: it is set, not typed.
    if (app_.DebugMode)
        edtWriteData_->setText(Q(kRfidDebugWriteData));

    // textEdited fires for user input only, so the setText inside edtWriteDataEdited does not call
    // it again. textChanged also fires for setText, which keeps the length hint right in both
    // cases.
    connect(edtWriteData_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edtWriteDataEdited(text); });
    connect(edtWriteData_, &QLineEdit::textChanged, this, [this] { UpdateLengthHint(); });
    connect(btnWrite_, &QPushButton::clicked, this, [this] { btnWriteClick(); });
    connect(btnRead_, &QPushButton::clicked, this, [this] { btnReadClick(); });
    connect(btnReadParams_, &QPushButton::clicked, this, [this] { btnReadParamsClick(); });
    connect(btnWritePower_, &QPushButton::clicked, this, [this] { btnWritePowerClick(); });
    connect(btnWriteRssi_, &QPushButton::clicked, this, [this] { btnWriteRssiClick(); });
    connect(btnCalibrate_, &QPushButton::clicked, this, [this] { btnCalibrateClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    // While a job runs its inputs and buttons rest; the close button stays, to stop the job.
    ExchangeRunner& runner = Runner();
    runner.SetStatusLabel(lblStatus_);
    for (QWidget* control : std::initializer_list<QWidget*>{
             edtWriteData_, chkSimultaneous_, btnWrite_, edtReadLength_, btnRead_, edtPower_, btnWritePower_,
             edtRssi_, btnWriteRssi_, btnReadParams_, btnCalibrate_})
        runner.AddControl(control);
    UpdateLengthHint();
}

// Must run after the constructor has created the controls. The texts are set before the font is
// applied, and the hint is rebuilt last because it comes from the same language texts.
void TfrmRfidSet::InitLanguage() {
    const Localization& texts = app_.Texts();
    const auto text = [&](std::string_view key) { return Q(texts.TextOf(key)); };
    setWindowTitle(text("Lang00010014"));
    gpbWrite_->setTitle(text("Lang00010015"));
    chkSimultaneous_->setText(text("Lang00010016"));
    btnWrite_->setText(text("Lang00010021"));
    gpbRead_->setTitle(text("Lang00010018"));
    lblReadLength_->setText(text("Lang00010013"));
    btnRead_->setText(text("Lang00010022"));
    gpbParams_->setTitle(text("_ParaSet"));
    lblPower_->setText(text("Lang00010019"));
    lblRssi_->setText(text("Lang00010020"));
    btnWritePower_->setText(text("_Set"));
    btnWriteRssi_->setText(text("_Set"));
    lblRfidVersion_->setText(text("Lang_All_00210121_12"));
    // The tooltip depends on whether the rules say the model has a version.
    edtRfidVersion_->setToolTip(text(RfidVersionHintKey(rules_.hasVersion)));
    btnReadParams_->setText(text("_Read"));
    btnCalibrate_->setText(text("Lang00010025"));
    btnClose_->setText(text("Lang00010023"));
    ApplyLanguageFont(this, texts.Font());
    // The hint and the status line keep their widths: their texts change after the font is set.
    lblInputLength_->setGeometry(12, 50, 400, 20);
    lblStatus_->resize(200, 20);
    UpdateLengthHint();
}

void TfrmRfidSet::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    // A dialog can be shown more than once; the texts and the font are applied the first time
    // only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
}

void TfrmRfidSet::resizeEvent(QResizeEvent* event) {
    ToolDialog::resizeEvent(event);
    // The close button stays centred at the bottom; the log memo takes the room above it.
    const int w = width();
    const int h = height();
    // At the smallest size, 591 by 359, the button goes to x = (591 - 100) / 2 = 245 and y = 359 -
    // 28 - 8 = 323. The status line, 20 high at y = 327, shares its vertical centre of 337.
    btnClose_->move((w - btnClose_->width()) / 2, h - btnClose_->height() - 8);
    lblStatus_->move(12, h - btnClose_->height() - 4);
    // 320 is the memo's top, just under the groups. At height 359 the room would be 359 - 28 - 16
    // - 320 = -5, which is raised to 0; with the log shown, at 509, it is 145.
    memLog_->setGeometry(12, 320, w - 24, std::max(0, h - btnClose_->height() - 16 - 320));
}

void TfrmRfidSet::mouseDoubleClickEvent(QMouseEvent* event) {
    // The panel's double-click shows or hides the log memo (a developer's view of the exchanges).
    const bool show = memLog_->isHidden();
    memLog_->setVisible(show);
    const int minHeight = kMinHeight + (show ? kLogHeight : 0);
    // The minimum has to change before the resize: when hiding, the old minimum of 509 would
    // otherwise stop the window from shrinking to 359. Showing keeps a height already above 509,
    // while hiding returns to 359 whatever the height was.
    setMinimumHeight(minHeight);
    resize(width(), show ? std::max(height(), minHeight) : kMinHeight);
    event->accept();
}

void TfrmRfidSet::edtWriteDataEdited(const QString& text) {
    // Letters and digits only, letters raised, as the user types; the cursor stays where it was
    // relative to the characters kept.
    const int cursor = edtWriteData_->cursorPosition();
    const QString filtered = Q(FilterRfidWriteData(S(text)));
    if (filtered == text)
        return;
    // Filtering only the part left of the cursor tells how many characters before it survive.
    // Typing "-" into "ab1" after "ab" gives "ab-1" with the cursor at 3; "ab-" filters to "AB",
    // so the cursor goes to 2 in "AB1". It must be computed before setText, which moves the cursor
    // to the end.
    const int kept = static_cast<int>(FilterRfidWriteData(S(text.left(cursor))).size());
    edtWriteData_->setText(filtered);
    edtWriteData_->setCursorPosition(std::min(kept, static_cast<int>(filtered.size())));
}

void TfrmRfidSet::UpdateLengthHint() {
    lblInputLength_->setText(Q(RfidTypedLengthHint(app_.Texts(), S(edtWriteData_->text()))));
}

void TfrmRfidSet::RunJob(std::function<RfidOutcome()> job) {
    // Clears what an earlier close left behind; otherwise a job that is given the flag would start
    // out cancelled when the same window is used again.
    cancel_ = false;
    Runner().Run<RfidOutcome>(Q(app_.Texts().TextOf("_Working")), std::move(job),
                              [this](RfidOutcome out) { ShowOutcome(out); });
}

void TfrmRfidSet::ShowOutcome(const RfidOutcome& out) {
    // The log and the result are filled in first, so they already stand in the window when the
    // message appears. An absent readResult leaves the field as it was, while an empty one clears
    // it.
    AddLog(out.log);
    if (out.readResult)
        edtReadResult_->setText(Q(*out.readResult));
    if (out.message)
        ShowToolMessage(app_.prompter(), app_.Texts(), *out.message);
}

void TfrmRfidSet::AddLog(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string numbered = log_.Add(line);
        // Cleared has to be asked after each Add and before the append: the memo is then emptied
        // first, and the line that caused it becomes the first of the new content.
        if (log_.Cleared())
            memLog_->clear();
        memLog_->appendPlainText(Q(numbered));
    }
}

void TfrmRfidSet::btnWriteClick() {
    UpdateLengthHint();
    const std::string data = S(edtWriteData_->text());
    const std::string length = S(edtReadLength_->text());
    // Copies of the texts and rules go into the job, so it needs no widget while it runs and later
    // edits cannot change it.
    const RfidModelRules rules = rules_;
    // The combined job takes the read length as well. The old result is cleared only when that
    // length parses, so that data from an earlier read is not taken for the new one; with a length
    // that does not parse it stays. The return keeps the plain write below from being started too.
    if (chkSimultaneous_->isChecked()) {
        if (ParseRfidReadLength(length))
            edtReadResult_->clear();
        RunJob([this, rules, data, length] {
            ProtocolContext ctx = MakeProtocolContext(app_);
            return RunRfidWriteAndRead(ctx, rules, data, length, &cancel_);
        });
        return;
    }
    RunJob([this, rules, data] {
        ProtocolContext ctx = MakeProtocolContext(app_);
        return RunRfidWrite(ctx, rules, data, &cancel_);
    });
}

void TfrmRfidSet::btnReadClick() {
    const std::string length = S(edtReadLength_->text());
    const RfidModelRules rules = rules_;
    RunJob([this, rules, length] {
        ProtocolContext ctx = MakeProtocolContext(app_);
        return RunRfidRead(ctx, rules, length, &cancel_);
    });
}

void TfrmRfidSet::btnReadParamsClick() {
    const RfidModelRules rules = rules_;
    // Uses the runner directly because the result is an RfidParams, which ShowOutcome cannot take.
    Runner().Run<RfidParams>(
        Q(app_.Texts().TextOf("_Working")),
        [this, rules] {
            ProtocolContext ctx = MakeProtocolContext(app_);
            return ReadRfidParams(ctx, rules);
        },
        [this](RfidParams params) {
            // The log is added even when the port did not open. In that case the three fields keep
            // their contents, so typed values are not lost; otherwise they are overwritten, and a
            // missing version empties its field.
            AddLog(params.log);
            if (!params.portOpened)
                return;
            edtPower_->setText(Q(params.power));
            edtRssi_->setText(Q(params.rssi));
            edtRfidVersion_->setText(Q(params.version.value_or("")));
        });
}

void TfrmRfidSet::btnWritePowerClick() {
    const std::string value = S(edtPower_->text());
    // The value goes over as text, leaving its conversion to WriteRfidLevel. The job is not given
    // the cancel flag, so closing the window does not signal it; the same holds for the RSSI and
    // calibration jobs.
    RunJob([this, value] {
        ProtocolContext ctx = MakeProtocolContext(app_);
        return WriteRfidLevel(ctx, RfidLevel::Power, value);
    });
}

void TfrmRfidSet::btnWriteRssiClick() {
    const std::string value = S(edtRssi_->text());
    RunJob([this, value] {
        ProtocolContext ctx = MakeProtocolContext(app_);
        return WriteRfidLevel(ctx, RfidLevel::Rssi, value);
    });
}

void TfrmRfidSet::btnCalibrateClick() {
    RunJob([this] {
        ProtocolContext ctx = MakeProtocolContext(app_);
        return RunRfidCalibrate(ctx);
    });
}

void TfrmRfidSet::done(int result) {
    // Accepting, rejecting and closing a QDialog all end here, so this one place covers every way
    // out. The flag is set before the base class closes the window, so a running write or read can
    // already see it.
    cancel_ = true;
    ToolDialog::done(result);
}

void ShowRfidSetWindow(AppState& app, QWidget* parent) {
    // The window lives on the stack and its jobs hold `this`, so none may still be running when
    // the function returns.
    TfrmRfidSet window(app, parent);
    window.exec();
}

} // namespace vorn
