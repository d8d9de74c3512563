#include "gui/printer_status_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/qt_text.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace vorn {
T_frmPrinterStatus::T_frmPrinterStatus(AppState& app, QWidget* parent) : QDialog(parent), app_(app) {
    setObjectName("T_frmPrinterStatus");
    setModal(true);
    setWindowTitle(QString::fromUtf8("打印机状态"));
    setFixedSize(360, 330);

    lblPrinterStatus_ = new QLabel(QString::fromUtf8("状态："), this);
    lblPrinterStatus_->setObjectName("lblPrinterStatus");
    lblPrinterStatus_->setGeometry(12, 10, 200, 21);

    memPrinterStatus_ = new QPlainTextEdit(this);
    memPrinterStatus_->setObjectName("memPrinterStatus");
    memPrinterStatus_->setReadOnly(true);
    memPrinterStatus_->setGeometry(12, 36, 336, 246);

    btnRefresh_ = new QPushButton(QString::fromUtf8("刷新"), this);
    btnRefresh_->setObjectName("btnRefresh");
    btnRefresh_->setGeometry(162, 292, 90, 27);
    connect(btnRefresh_, &QPushButton::clicked, this, [this] { RefreshStatus(); });

    btnClose_ = new QPushButton(QString::fromUtf8("关闭"), this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(258, 292, 90, 27);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
}

void T_frmPrinterStatus::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormPrinterStatus_Caption")));
    lblPrinterStatus_->setText(Q(texts.TextOf("FormPrinterStatus_lblPrinterStatus")));
    btnRefresh_->setText(Q(texts.TextOf("FormPrinterStatus_btnRefresh")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    ApplyLanguageFont(this, texts.Font());
}

void T_frmPrinterStatus::RefreshStatus() {
    ProtocolContext ctx = MakeProtocolContext(app_);
    PrinterStatus status = RefreshPrinterStatus(ctx);
    if (!status.portOpened)
        return; // the message has been shown; what the area showed before stays
    status_ = std::move(status);
    // The lines end with CR LF as the printer's other tools write them; the text control wants LF.
    QString text = Q(status_.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memPrinterStatus_->setPlainText(text);
}

void T_frmPrinterStatus::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
    QTimer::singleShot(0, this, [this] { RefreshStatus(); });
}

void ShowPrinterStatusWindow(AppState& app, QWidget* parent) {
    T_frmPrinterStatus window(app, parent);
    window.exec();
}

} // namespace vorn
