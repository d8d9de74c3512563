#include "gui/printer_status_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTime>
#include <QTimer>

namespace vorn {
T_frmPrinterStatus::T_frmPrinterStatus(AppState& app, QWidget* parent) : ToolDialog(parent), app_(app) {
    setObjectName("T_frmPrinterStatus");
    setModal(true);
    setWindowTitle(QString::fromUtf8("打印机状态"));
    setFixedSize(360, 358);

    lblPrinterStatus_ = new QLabel(QString::fromUtf8("状态："), this);
    lblPrinterStatus_->setObjectName("lblPrinterStatus");
    lblPrinterStatus_->setGeometry(12, 10, 200, 21);

    memPrinterStatus_ = new QPlainTextEdit(this);
    memPrinterStatus_->setObjectName("memPrinterStatus");
    memPrinterStatus_->setReadOnly(true);
    memPrinterStatus_->setGeometry(12, 36, 336, 206);

    // Two lines: the time alone fits one, the note of a failed refresh needs the second.
    lblReadTime_ = new QLabel(this);
    lblReadTime_->setObjectName("lblReadTime");
    lblReadTime_->setWordWrap(true);
    lblReadTime_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblReadTime_->setGeometry(12, 246, 336, 42);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->setGeometry(12, 292, 144, 27);
    Runner().SetStatusLabel(lblStatus_);

    btnRefresh_ = new QPushButton(QString::fromUtf8("刷新"), this);
    btnRefresh_->setObjectName("btnRefresh");
    btnRefresh_->setGeometry(162, 292, 90, 27);
    connect(btnRefresh_, &QPushButton::clicked, this, [this] { RefreshStatus(); });
    Runner().AddControl(btnRefresh_);

    btnClose_ = new QPushButton(QString::fromUtf8("关闭"), this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(258, 292, 90, 27);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    chkAutoRefresh_ = new QCheckBox(QString::fromUtf8("自动刷新"), this);
    chkAutoRefresh_->setObjectName("chkAutoRefresh");
    chkAutoRefresh_->setGeometry(12, 326, 336, 24);
    autoTimer_ = new QTimer(this);
    autoTimer_->setSingleShot(true);
    connect(autoTimer_, &QTimer::timeout, this, [this] { AutoRefresh(); });
    connect(chkAutoRefresh_, &QCheckBox::toggled, this, [this](bool on) {
        autoTimer_->stop();
        nextAutoMs_ = 0;
        if (on) {
            watch_ = StatusWatch(kAutoRefreshIntervalMs);
            AutoRefresh();
        }
    });
}

void T_frmPrinterStatus::AutoRefresh() {
    if (!chkAutoRefresh_->isChecked())
        return;
    // A refresh the user started is still running: look again shortly.
    const bool started = Runner().Run<PrinterStatus>(
        Q(app_.Texts().TextOf("FormCommon_Busy")),
        [this] {
            ProtocolContext app = MakeProtocolContext(app_);
            ProtocolContext ctx{app.link, quiet_, app.texts, app.codePage};
            return RefreshPrinterStatus(ctx);
        },
        [this](PrinterStatus status) {
            const StatusWatchStep step = watch_.Observe(status);
            quiet_.clear();
            ShowStatus(std::move(status));
            if (!step.answering)
                lblReadTime_->setText(
                    Q(app_.Texts().TextOf("FormPrinterStatus_AutoNoAnswer"))
                        .replace(QStringLiteral("{0}"), QString::number(step.nextDelayMs / 1000)));
            if (!chkAutoRefresh_->isChecked())
                return;
            nextAutoMs_ = step.nextDelayMs;
            autoTimer_->start(nextAutoMs_);
        });
    if (!started)
        autoTimer_->start(200);
}

void T_frmPrinterStatus::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormPrinterStatus_Caption")));
    lblPrinterStatus_->setText(Q(texts.TextOf("FormPrinterStatus_lblPrinterStatus")));
    btnRefresh_->setText(Q(texts.TextOf("FormPrinterStatus_btnRefresh")));
    chkAutoRefresh_->setText(Q(texts.TextOf("FormPrinterStatus_chkAutoRefresh")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    ApplyLanguageFont(this, texts.Font());
    ShowReadTime();
}

void T_frmPrinterStatus::RefreshStatus() {
    Runner().Run<PrinterStatus>(
        Q(app_.Texts().TextOf("FormCommon_Busy")),
        [this] {
            ProtocolContext ctx = MakeProtocolContext(app_);
            return RefreshPrinterStatus(ctx);
        },
        [this](PrinterStatus status) { ShowStatus(std::move(status)); });
}

void T_frmPrinterStatus::ShowStatus(PrinterStatus status) {
    // A refresh that did not open the port (its message has been shown), or that got no status word
    // after an earlier good read: what the area showed is what the printer said before, kept,
    // dimmed and dated, never passed off as its state now.
    if (!status.portOpened || (!status.replyOk && !readAt_.isNull())) {
        stale_ = !memPrinterStatus_->toPlainText().isEmpty();
        memPrinterStatus_->setEnabled(!stale_);
        ShowReadTime();
        return;
    }
    status_ = std::move(status);
    stale_ = false;
    // Only a status word dates the area; the read error of a first refresh is shown without a time.
    readAt_ = status_.replyOk ? QTime::currentTime() : QTime();
    memPrinterStatus_->setEnabled(true);
    // The lines end with CR LF as the printer's other tools write them; the text control wants LF.
    QString text = Q(status_.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memPrinterStatus_->setPlainText(text);
    ShowReadTime();
}

void T_frmPrinterStatus::ShowReadTime() {
    if (readAt_.isNull()) {
        lblReadTime_->clear();
        return;
    }
    const std::string key = stale_ ? "FormPrinterStatus_ReadAtStale" : "FormPrinterStatus_ReadAt";
    lblReadTime_->setText(Q(app_.Texts().TextOf(key))
                              .replace(QStringLiteral("{0}"), readAt_.toString(QStringLiteral("HH:mm:ss"))));
}

void T_frmPrinterStatus::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
    RefreshStatus();
}

void ShowPrinterStatusWindow(AppState& app, QWidget* parent) {
    T_frmPrinterStatus window(app, parent);
    window.exec();
}

} // namespace vorn
