/*
 * Lets the user enter a printable width and height, starts a scan test with them and repeats
 * trigger attempts until one reports that it has finished. The button starts the test through the
 * exchange runner; its result arms a one-shot timer, and each timeout runs one attempt, whose
 * result either arms the timer again or ends the test. Closing sets a flag and stops the timer, so
 * a result that arrives late cannot begin another attempt.
 */
#include "gui/scan_test_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"

#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace vorn {

// test_ is built from ctx_, so ctx_ has to stay declared before test_ in the class: members are
// initialised in declaration order.
T_frmScanTest::T_frmScanTest(AppState& app, QWidget* parent)
    : ToolDialog(parent), app_(app), ctx_(MakeProtocolContext(app)), test_(ctx_) {
    setObjectName("T_frmScanTest");
    setModal(true);
    setWindowTitle(QString::fromUtf8("扫描测试"));
    setFixedSize(330, 170);

    lblPrintWidth_ = Placed<QLabel>(this, "lblPrintWidth", {16, 18, 110, 24});
    lblPrintWidth_->setText(QString::fromUtf8("可打印宽度："));
    edtPrintWidth_ = new QLineEdit(Q(kScanDefaultWidth), this);
    edtPrintWidth_->setObjectName("edtPrintWidth");
    edtPrintWidth_->setGeometry(130, 18, 70, 24);
    lblWidthHint_ = Placed<QLabel>(this, "lblWidthHint", {206, 18, 100, 24});
    lblWidthHint_->setText("(<=108mm)");
    lblPrintHeight_ = Placed<QLabel>(this, "lblPrintHeight", {16, 52, 110, 24});
    lblPrintHeight_->setText(QString::fromUtf8("可打印高度："));
    edtPrintHeight_ = new QLineEdit(Q(kScanDefaultHeight), this);
    edtPrintHeight_->setObjectName("edtPrintHeight");
    edtPrintHeight_->setGeometry(130, 52, 70, 24);
    lblHeightUnit_ = Placed<QLabel>(this, "lblHeightUnit", {206, 52, 40, 24});
    lblHeightUnit_->setText("mm");
    btnScanTest_ = new QPushButton(QString::fromUtf8("扫描测试"), this);
    btnScanTest_->setObjectName("btnScanTest");
    btnScanTest_->setGeometry(115, 90, 100, 30);
    lblScanned_ = Placed<QLabel>(this, "lblScanned", {16, 130, 298, 30});
    lblScanned_->setAlignment(Qt::AlignCenter);

    tmrScanTest_ = new QTimer(this);
    tmrScanTest_->setObjectName("tmrScanTest");
    tmrScanTest_->setInterval(kScanAttemptIntervalMs);
    // Single shot, because the result of one attempt arms the timer for the next; a repeating
    // timer could fire while an attempt is still waiting.
    tmrScanTest_->setSingleShot(true);

    connect(btnScanTest_, &QPushButton::clicked, this, [this] { btnScanTestClick(); });
    connect(tmrScanTest_, &QTimer::timeout, this, [this] { tmrScanTestTimer(); });
    Runner().SetStatusLabel(lblScanned_);
    Runner().AddControl(edtPrintWidth_);
    Runner().AddControl(edtPrintHeight_);
}

void T_frmScanTest::InitLanguage() {
    const Localization& texts = app_.Texts();
    const auto text = [&](std::string_view key) { return Q(texts.TextOf(key)); };
    setWindowTitle(text("FormScanTest_Caption"));
    lblPrintWidth_->setText(text("FormScanTest_lblPrintWidth"));
    lblWidthHint_->setText(text("FormScanTest_lblWidthHint"));
    lblPrintHeight_->setText(text("FormScanTest_lblPrintHeight"));
    lblHeightUnit_->setText(text("FormScanTest_lblHeightUnit"));
    btnScanTest_->setText(text("FormScanTest_btnScanTest"));
    ApplyLanguageFont(this, texts.Font());
    // The line under the button keeps its width: the texts it shows come later than the font.
    lblScanned_->setGeometry(16, 130, 298, 30);
}

void T_frmScanTest::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    // A dialog can get further show events, and the texts need loading only once.
    shownOnce_ = true;
    InitLanguage();
}

void T_frmScanTest::btnScanTestClick() {
    // The fields are read here, before the exchange, and the job gets copies, so it never touches
    // the widgets.
    const std::string width = S(edtPrintWidth_->text());
    const std::string height = S(edtPrintHeight_->text());
    // The button stays off through the start and the attempts; a failed start or a finished
    // attempt turns it on again.
    btnScanTest_->setEnabled(false);
    lblScanned_->clear();
    Runner().Run<ScanTest::StartResult>(
        Q(app_.Texts().TextOf("_Working")), [this, width, height] { return test_.Start(width, height); },
        [this](ScanTest::StartResult result) {
            if (result != ScanTest::StartResult::Started) {
                btnScanTest_->setEnabled(true);
                if (result == ScanTest::StartResult::WidthRefused && test_.Refusal())
                    ShowToolMessage(app_.prompter(), app_.Texts(), *test_.Refusal());
                return; // an open failure was shown by the link
            }
            tmrScanTest_->start(kScanAttemptIntervalMs);
        });
}

void T_frmScanTest::tmrScanTestTimer() {
    Runner().Run<ScanStep>(
        Q(app_.Texts().TextOf("FormScanTest_Scanning")), [this] { return test_.Step(); },
        [this](ScanStep step) {
            lastStep_ = step;
            if (closing_)
                return; // the window is closing: no further attempt
            // The step itself names the pause before its successor; the button stays off
            // meanwhile.
            if (!step.finished) {
                tmrScanTest_->start(step.nextDelayMs);
                return;
            }
            btnScanTest_->setEnabled(true);
            // Line breaks are flattened to fit the label: "A", CR LF, "B" shows as "A / B". A
            // finish without text writes nothing here.
            if (step.scanned)
                lblScanned_->setText(Q(*step.scanned).replace(QStringLiteral("\r\n"), QStringLiteral(" / ")));
        });
}

void T_frmScanTest::done(int result) {
    // The flag is set before the base call, since an attempt's result may still arrive during the
    // close and would otherwise arm the stopped timer again.
    closing_ = true;
    tmrScanTest_->stop();
    ToolDialog::done(result);
}

void ShowScanTestWindow(AppState& app, QWidget* parent) {
    T_frmScanTest window(app, parent);
    window.exec();
}

} // namespace vorn
