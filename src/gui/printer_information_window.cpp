#include "gui/printer_information_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "catalogue/feature_switches.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>

namespace vorn {
namespace {

constexpr int kRowHeight = 21;
constexpr int kCaptionLeft = 12;
constexpr int kCaptionWidth = 150;
constexpr int kValueLeft = 166;
constexpr int kValueWidth = 230;
constexpr int kClientWidth = 410;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 27;
constexpr int kMargin = 6;

QLabel* MakeLabel(QWidget* parent, const char* name, int left, int width) {
    auto* label = Placed<QLabel>(parent, name, {left, 0, width, kRowHeight});
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

/// The date in the short date format of the system's locale, as the user's other programs show it.
std::string ShortDateText(std::chrono::year_month_day date) {
    const QDate day(static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                    static_cast<int>(static_cast<unsigned>(date.day())));
    return QLocale::system().toString(day, QLocale::ShortFormat).toStdString();
}

} // namespace

T_frmPrinterInformation::T_frmPrinterInformation(AppState& app, QWidget* parent)
    : ToolDialog(parent), app_(app), rows_([&app](std::string_view report) { app.WriteLog(report); }) {
    setObjectName("T_frmPrinterInformation");
    setModal(true);
    setWindowTitle(QString::fromUtf8("打印机信息"));

    pnlRows_ = new QFrame(this);
    pnlRows_->setObjectName("pnlRows");
    lblProduceDate_ = MakeLabel(pnlRows_, "lblProduceDate", kCaptionLeft, kCaptionWidth);
    lblProduceDateValue_ = MakeLabel(pnlRows_, "lblProduceDateValue", kValueLeft, kValueWidth);
    lblPrintLength_ = MakeLabel(pnlRows_, "lblPrintLength", kCaptionLeft, kCaptionWidth);
    lblPrintLengthValue_ = MakeLabel(pnlRows_, "lblPrintLengthValue", kValueLeft, kValueWidth);
    lblFirmwareVersion_ = MakeLabel(pnlRows_, "lblFirmwareVersion", kCaptionLeft, kCaptionWidth);
    lblFirmwareVersionValue_ = MakeLabel(pnlRows_, "lblFirmwareVersionValue", kValueLeft, kValueWidth);
    lblProduceDate_->setText(QString::fromUtf8("生产日期："));
    lblPrintLength_->setText(QString::fromUtf8("头片打印长度："));
    lblFirmwareVersion_->setText(QString::fromUtf8("固件版本："));

    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setText(QString::fromUtf8("关闭"));
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    Runner().SetStatusLabel(lblStatus_);

    // The switches are evaluated over the lists as the catalogue holds them now: the window is
    // created per use, so a list edited since start-up applies at the next opening.
    TCatalogueCopies switches;
    switches.CopyFtnLists(app_.Catalogue());
    rules_ = InformationRulesFor(app_.Catalogue(), switches, app_.ListedModel, app_.CurrentModel);
    LayOutRows();
}

void T_frmPrinterInformation::LayOutRows() {
    rows_.ClearRows();
    const auto addRow = [&](QLabel* caption, QLabel* value, bool visible, const char* title) {
        TObj_Ult_PrtPara& row = rows_.AddRow();
        row.AddControl(widgetRows_.of(caption));
        row.AddControl(widgetRows_.of(value));
        row.Visible = visible;
        row.Title = title;
        row.Height = kRowHeight;
    };
    addRow(lblProduceDate_, lblProduceDateValue_, rules_.showProduceDate, "ProduceDate");
    addRow(lblPrintLength_, lblPrintLengthValue_, true, "PrintLength");
    addRow(lblFirmwareVersion_, lblFirmwareVersionValue_, rules_.showFirmwareVersion, "FirmwareVersion");

    const int panelHeight = rows_.LayOut(kMargin);
    pnlRows_->setGeometry(0, 0, kClientWidth, panelHeight);
    btnClose_->setGeometry(kClientWidth - kButtonWidth - 12, panelHeight + kMargin, kButtonWidth,
                           kButtonHeight);
    lblStatus_->setGeometry(kCaptionLeft, panelHeight + kMargin, kClientWidth - kButtonWidth - 36,
                            kButtonHeight);
    setFixedSize(kClientWidth, btnClose_->geometry().bottom() + 1 + kMargin);
}

void T_frmPrinterInformation::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormPrinterInformation_Caption")));
    lblProduceDate_->setText(Q(texts.TextOf("FormPrinterInformation_lblProduceDate")));
    lblPrintLength_->setText(Q(texts.TextOf("FormPrinterInformation_lblPrintLength")));
    lblFirmwareVersion_->setText(
        Q(texts.TextOf("Lang_All_00210351_11") + texts.TextOf("Lang_All_00010002_11")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    ApplyLanguageFont(this, texts.Font());
    // The font may have resized the labels to their text; keep the designed columns.
    for (QLabel* label : {lblProduceDate_, lblPrintLength_, lblFirmwareVersion_})
        label->setGeometry(kCaptionLeft, label->y(), kCaptionWidth, kRowHeight);
    for (QLabel* label : {lblProduceDateValue_, lblPrintLengthValue_, lblFirmwareVersionValue_})
        label->setGeometry(kValueLeft, label->y(), kValueWidth, kRowHeight);
}

void T_frmPrinterInformation::ShowRows(const PrinterInformation& information) {
    const auto show = [](QLabel* value, const InformationRow& row) {
        // A row not read yet keeps its pending mark.
        if (!row.text.empty() || row.failed)
            value->setText(Q(row.text));
    };
    show(lblProduceDateValue_, information.produceDate);
    show(lblPrintLengthValue_, information.printLength);
    show(lblFirmwareVersionValue_, information.firmwareVersion);
}

void T_frmPrinterInformation::ReadInformation() {
    InitLanguage();
    // The rows still to be read say so; each is replaced by its value as soon as it is read.
    const QString pending = Q(app_.Texts().TextOf("FormCommon_Pending"));
    for (QLabel* value : {lblProduceDateValue_, lblPrintLengthValue_, lblFirmwareVersionValue_})
        value->setText(pending);
    const PrinterInformationRules rules = rules_;
    Runner().Run<PrinterInformation>(
        Q(app_.Texts().TextOf("FormCommon_Busy")),
        [this, rules] {
            ProtocolContext ctx = MakeProtocolContext(app_);
            return ReadPrinterInformation(ctx, rules, QDate::currentDate().year(), ShortDateText,
                                          [this](const PrinterInformation& soFar) {
                                              Runner().Post([this, soFar] { ShowRows(soFar); });
                                          });
        },
        [this](PrinterInformation information) {
            information_ = std::move(information);
            // Every row as it ended: empty when the port did not open (the message has been shown) or
            // a text query got no reply.
            lblProduceDateValue_->setText(Q(information_.produceDate.text));
            lblPrintLengthValue_->setText(Q(information_.printLength.text));
            lblFirmwareVersionValue_->setText(Q(information_.firmwareVersion.text));
        });
}

void T_frmPrinterInformation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // The read runs on the runner: the window appears at once and fills its rows as they come.
    ReadInformation();
}

void ShowPrinterInformationWindow(AppState& app, QWidget* parent) {
    T_frmPrinterInformation window(app, parent);
    window.exec();
}

} // namespace vorn
