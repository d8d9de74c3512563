#include "gui/main_window.h"

#include "app/app_state.h"
#include "app/printer_manager.h"
#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "gui/command_test_window.h"
#include "gui/firmware_launch.h"
#include "gui/font_window.h"
#include "gui/language_font.h"
#include "gui/net_settings_window.h"
#include "gui/param_window_dialog.h"
#include "gui/print_text_windows.h"
#include "gui/printer_information_window.h"
#include "gui/printer_status_window.h"
#include "gui/qt_text.h"
#include "gui/rfid_settings_window.h"
#include "gui/scan_test_window.h"
#include "gui/storage_window.h"
#include "gui/window_settings.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "tools/param_window_route.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <array>

namespace vorn {
namespace {

// Designed geometry. The function page holds two columns of buttons 33 pixels apart and from its
// edges, so its width follows from the button width.
constexpr int kMargin = 12;
constexpr int kFunctionButtonWidth = 196;
constexpr int kFunctionButtonHeight = 32;
constexpr int kPageWidth = 33 * 3 + 2 * kFunctionButtonWidth;
constexpr int kListTop = 32;
constexpr int kListHeight = 156;
constexpr int kSideButtonWidth = 128;
constexpr int kSideButtonHeight = 32;
constexpr int kPageButtonHeight = 32;
constexpr int kBottomButtonHeight = 32;
// In DebugMode the window keeps this designed width, so the wide first column of the developer
// state has room; otherwise it shrinks to the function page.
constexpr int kDesignedWidth = 760;
constexpr int kOptionRowHeight = 26;
constexpr int kOptionLabelWidth = 150;
constexpr int kOptionInputLeft = 16 + kOptionLabelWidth + 8;
constexpr int kOptionInputWidth = 200;

constexpr QRgb kSelectedBack = 0xff000080; // navy
constexpr QRgb kSelectedText = 0xffffffff;
constexpr QRgb kRowBack = 0xffffffff;
constexpr QRgb kRowText = 0xff000000;

// `lvPrinterListCustomDrawItem`: the selected row white on navy, the others black on white, whether
// or not the list has the focus, so the current printer stays plain to see while the user works
// with the buttons.
class PrinterListDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->fillRect(option.rect, QColor::fromRgb(selected ? kSelectedBack : kRowBack));
        painter->setPen(QColor::fromRgb(selected ? kSelectedText : kRowText));
        painter->setFont(option.font);
        const QRect textRect = option.rect.adjusted(4, 0, -4, 0);
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                           Qt::ElideRight, textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

    // A cell whose text was cut (a port with its baud rate, a long note) shows it whole as a tooltip;
    // one that fits gets none, which would only repeat it.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString full = index.data(Qt::DisplayRole).toString();
        const int room = option.rect.adjusted(4, 0, -4, 0).width();
        if (option.fontMetrics.horizontalAdvance(full) > room)
            QToolTip::showText(event->globalPos(), full, view);
        else
            QToolTip::hideText();
        return true;
    }
};

// A read-only caption of a system options row: an edit without frame, so long developer values can
// be selected and copied.
QLineEdit* MakeRowCaption(QWidget* parent, const char* name, const QString& text) {
    auto* caption = new QLineEdit(text, parent);
    caption->setObjectName(name);
    caption->setReadOnly(true);
    caption->setFrame(false);
    caption->setFocusPolicy(Qt::NoFocus);
    caption->setGeometry(16, 0, kOptionLabelWidth, kOptionRowHeight);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    caption->setPalette(palette);
    return caption;
}

QLineEdit* MakeRowEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(kOptionInputLeft, 0, kOptionInputWidth, kOptionRowHeight);
    return edit;
}

// Read-only fields are locked and take the button face colour, editable ones the window colour.
void SetReadOnlyLook(QLineEdit* edit) {
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit->setPalette(palette);
}

// Caption keys of the function buttons named after their tool (the four numbered buttons take theirs
// from ButtonCaptionKey).
struct CaptionKeyRow {
    std::string_view button;
    std::string_view key;
};
constexpr std::array<CaptionKeyRow, 12> kFunctionCaptionKeys = {{
    {"btnPrinterInformation", "FormMain_Label_btnPrinterInformation"},
    {"btnPrintText", "FormMain_Label_btnPrintText"},
    {"btnPrintConfigInfo", "FormMain_Label_btnPrintConfigInfo"},
    {"btnStartLearn", "FormMain_Label_btnStartLearn"},
    {"btnFrontLearn", "FormMain_Label_btnFrontLearn"},
    {"btnParameterSetting", "FormMain_Label_btnParameterSetting"},
    {"btnFactorySetting", "FormMain_Label_btnFactorySetting"},
    {"btnModelTest", "FormMain_Label_btnModelTest"},
    {"btnCommandTest", "FormMain_Label_btnCommandTest"},
    {"btnScanTest", "FormMain_Label_btnScanTest"},
    {"btnAdvancedSettings", "FormMain_Label_btnAdvancedSettings"},
    {"btnRfidSet", "FormMain_Label_btnRfidSet"},
}};

std::string_view FunctionCaptionKey(std::string_view button) {
    if (const auto key = ButtonCaptionKey(button))
        return *key;
    for (const CaptionKeyRow& row : kFunctionCaptionKeys)
        if (row.button == button)
            return row.key;
    return {};
}

constexpr std::array<SimpleAction, 5> kSimpleActions = {
    SimpleAction::PrintConfigInfo, SimpleAction::StartLearn, SimpleAction::FrontLearn,
    SimpleAction::ModelTest, SimpleAction::FactorySetting};

std::optional<SimpleAction> SimpleActionOfButton(std::string_view name) {
    for (SimpleAction action : kSimpleActions)
        if (SimpleActionButton(action) == name)
            return action;
    return std::nullopt;
}

// The MouseClick buttons that open a tool window after the shared first steps.
bool IsMouseClickButton(std::string_view name) {
    return SimpleActionOfButton(name) || name == "btnPrinterInformation" || name == "btnPrintText" ||
           name == "Button1" || name == "Button2" || name == "Button3";
}

} // namespace

T_frmMain_Label::T_frmMain_Label(AppState& app, UsbDeviceList& usbDevices, PortLister ports, QWidget* parent)
    : QWidget(parent), app_(app), selection_(app, usbDevices),
      systemOptionRows_([&app](std::string_view report) { app.WriteLog(report); }) {
    setObjectName("T_frmMain_Label");
    // The list lives beside the program; an installed, read-only program folder keeps the user's
    // list in the user's data folder, started from the shipped one.
    listPath_ = paths::writableFileLocation(app_.FilesDir(), "PrinterList.txt");
    buildControls();
    ports_ = std::move(ports);

    // FormCreate: the application's part (companion libraries, language switch), then the
    // function page is the one shown and txtLangID shows the system's language.
    app_.MainWindowCreated();
    sbtnFunctionClick();
    txtLangID_->setText(QString::number(locale::systemDefaultLcid()));
    SetReadOnlyLook(txtLangID_);

    // Service staff follow every byte the tools exchange in the traffic window (Ctrl+Shift+T); the
    // link records from the start, so the window shows what happened before it was opened.
    traffic_ = std::make_unique<TrafficRecorder>(trafficMasker_, systemClock());
    app_.Link().SetTrafficRecorder(traffic_.get());
    auto* trafficShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this);
    trafficShortcut->setObjectName("scTraffic");
    connect(trafficShortcut, &QShortcut::activated, this,
            [this] { ShowTrafficWindow(app_, *traffic_, this, trafficWindow_); });
}

T_frmPrinterManage_Label& T_frmMain_Label::PrinterManager() {
    if (printerManager_ == nullptr)
        printerManager_ = new T_frmPrinterManage_Label(app_, listPath_, ports_, this);
    return *printerManager_;
}

T_frmMain_Label::~T_frmMain_Label() {
    // The application's state goes with the window: an exchange still using it ends first. The
    // window is whole here, so the events the wait lets through find it intact. The firmware buttons
    // run on a runner of their own.
    runner_->WaitForIdle(60000);
    firmware_->Runner().WaitForIdle(60000);
    delete trafficWindow_.data();
    app_.Link().SetTrafficRecorder(nullptr);
    app_.MainWindowDestroyed();
}

void T_frmMain_Label::buildControls() {
    lblPrinterList_ = new QLabel(QString::fromUtf8("打印机列表："), this);
    lblPrinterList_->setObjectName("lblPrinterList");
    lblPrinterList_->setGeometry(kMargin, 8, 300, 22);

    lvPrinterList_ = new QTreeWidget(this);
    lvPrinterList_->setObjectName("lvPrinterList");
    lvPrinterList_->setColumnCount(5);
    lvPrinterList_->setHeaderHidden(true);
    lvPrinterList_->setRootIsDecorated(false);
    lvPrinterList_->setSelectionMode(QAbstractItemView::SingleSelection);
    lvPrinterList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvPrinterList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvPrinterList_->setUniformRowHeights(true);
    lvPrinterList_->setAllColumnsShowFocus(true);
    lvPrinterList_->setItemDelegate(new PrinterListDelegate(lvPrinterList_));
    lvPrinterList_->installEventFilter(this);
    lvPrinterList_->viewport()->installEventFilter(this);

    const auto sideButton = [this](const char* name) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        return button;
    };
    btnAddPrinter_ = sideButton("btnAddPrinter");
    btnModifyPrinter_ = sideButton("btnModifyPrinter");
    btnDeletePrinter_ = sideButton("btnDeletePrinter");
    btnConnectTest_ = sideButton("btnConnectTest");

    scrollboxA_ = new QFrame(this);
    scrollboxA_->setObjectName("scrollboxA");
    scrollboxA_->setFrameShape(QFrame::NoFrame);
    scrollboxA_->setGeometry(kMargin, kListTop + kListHeight + 6, kPageWidth, kPageButtonHeight);
    const auto pageButton = [this](const char* name, int left) {
        auto* button = new QToolButton(scrollboxA_);
        button->setObjectName(name);
        button->setAutoRaise(true); // flat
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setGeometry(left, 0, 150, kPageButtonHeight);
        return button;
    };
    sbtnFunction_ = pageButton("sbtnFunction", 0);
    sbtnSysPara_ = pageButton("sbtnSysPara", 154);

    gpbFunction_ = new QGroupBox(this);
    gpbFunction_->setObjectName("gpbFunction");
    gpbFunction_->setGeometry(kMargin, scrollboxA_->geometry().bottom() + 7, kPageWidth, 100);
    for (std::string_view name : FunctionButtonNames()) {
        auto* button = new QPushButton(gpbFunction_);
        button->setObjectName(Q(name));
        button->resize(kFunctionButtonWidth, kFunctionButtonHeight);
        button->hide();
        functionButtons_.emplace(std::string(name), button);
    }

    sboxSysPara_ = new QScrollArea(this);
    sboxSysPara_->setObjectName("sboxSysPara");
    sboxSysPara_->setWidgetResizable(false);
    sboxSysPara_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sysParaPanel_ = new QWidget;
    sysParaPanel_->setObjectName("sysParaPanel");
    sysParaPanel_->resize(kPageWidth - 4, 200);
    sboxSysPara_->setWidget(sysParaPanel_);

    txtlbl_PrtBasName_ = MakeRowCaption(sysParaPanel_, "txtlbl_PrtBasName", "PRTBASNAME");
    edtPrtBasName_ = MakeRowEdit(sysParaPanel_, "edtPrtBasName");
    txtlbl_ToolLang_ = MakeRowCaption(sysParaPanel_, "txtlbl_ToolLang", {});
    cmbToolLang_ = new QComboBox(sysParaPanel_);
    cmbToolLang_->setObjectName("cmbToolLang");
    cmbToolLang_->setEditable(false);
    cmbToolLang_->setGeometry(kOptionInputLeft, 0, kOptionInputWidth, kOptionRowHeight);
    txtlbl_LangID_ = MakeRowCaption(sysParaPanel_, "txtlbl_LangID", {});
    txtLangID_ = MakeRowEdit(sysParaPanel_, "txtLangID");
    btnVpidMg_ = new QPushButton("VID/PID", sysParaPanel_);
    btnVpidMg_->setObjectName("btnVpidMg");
    btnVpidMg_->setGeometry(16, 0, kOptionLabelWidth, kOptionRowHeight);
    txtlbl_Map_ = MakeRowCaption(sysParaPanel_, "txtlbl_Map", "MAP");
    txtMap_ = MakeRowEdit(sysParaPanel_, "txtMap");
    txtlbl_ProtocolType_ = MakeRowCaption(sysParaPanel_, "txtlbl_ProtocolType", "ProtocolType");
    txtProtocolType_ = MakeRowEdit(sysParaPanel_, "txtProtocolType");
    txtProtocolType_->setReadOnly(true);
    btnGetProtocolType_ = new QPushButton("Get", sysParaPanel_);
    btnGetProtocolType_->setObjectName("btnGetProtocolType");
    btnGetProtocolType_->setGeometry(kOptionInputLeft + kOptionInputWidth + 6, 0, 60, kOptionRowHeight);
    pnlSetOrOther_ = new QFrame(sysParaPanel_);
    pnlSetOrOther_->setObjectName("pnlSetOrOther");
    pnlSetOrOther_->setGeometry(kOptionInputLeft, 0, kOptionInputWidth, kOptionRowHeight + 4);
    btnSetToolLangOrOther_ = new QPushButton(pnlSetOrOther_);
    btnSetToolLangOrOther_->setObjectName("btnSetToolLangOrOther");
    btnSetToolLangOrOther_->setGeometry(0, 0, (kOptionInputWidth - 8) / 2, kOptionRowHeight + 4);
    btnGetToolLangOrOther_ = new QPushButton(pnlSetOrOther_);
    btnGetToolLangOrOther_->setObjectName("btnGetToolLangOrOther");
    btnGetToolLangOrOther_->setGeometry((kOptionInputWidth + 8) / 2, 0, (kOptionInputWidth - 8) / 2,
                                        kOptionRowHeight + 4);

    const auto bottomButton = [this](const char* name, int width) {
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->resize(width, kBottomButtonHeight);
        return button;
    };
    btnDFU_ = bottomButton("btnDFU", 150);
    btnDFU_->move(kMargin, 0);
    btnDFU2_ = bottomButton("btnDFU2", 170);
    btnDFU2_->hide();
    btnQuit_ = bottomButton("btnQuit", 100);
    btnMore_ = bottomButton("btnMore", 36);
    btnMore_->setText("+");
    btnMore_->hide();
    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    lblStatus_->resize(0, kBottomButtonHeight);

    // While an exchange runs, nothing that would start another one or change the current printer
    // can be pressed; the window itself keeps painting.
    runner_ = new ExchangeRunner(this, lblStatus_);
    for (QWidget* control : std::initializer_list<QWidget*>{
             lvPrinterList_, btnAddPrinter_, btnModifyPrinter_, btnDeletePrinter_, btnConnectTest_, btnDFU_,
             btnDFU2_, cmbToolLang_, btnGetProtocolType_, btnVpidMg_, btnSetToolLangOrOther_,
             btnGetToolLangOrOther_})
        runner_->AddControl(control);
    for (auto& [name, button] : functionButtons_)
        runner_->AddControl(button);
    PMenuMore_ = new QMenu(this);
    PMenuMore_->setObjectName("PMenuMore");
    QMenu* testMenu = PMenuMore_->addMenu("Test");
    testMenu->setObjectName("mitemTest");
    mitemTest_ = testMenu->menuAction();
    mitemTest_->setObjectName("mitemTest");
    mitemGetPrtBasName_ = testMenu->addAction("GetPrtBasName");
    mitemGetPrtBasName_->setObjectName("mitemGetPrtBasName");

    // Wiring.
    connect(btnAddPrinter_, &QPushButton::clicked, this, [this] { btnAddPrinterClick(); });
    connect(btnModifyPrinter_, &QPushButton::clicked, this, [this] { btnModifyPrinterClick(); });
    connect(btnDeletePrinter_, &QPushButton::clicked, this, [this] { btnDeletePrinterClick(); });
    connect(btnConnectTest_, &QPushButton::clicked, this, [this] { btnConnectTestClick(); });
    connect(sbtnFunction_, &QToolButton::clicked, this, [this] { sbtnFunctionClick(); });
    connect(sbtnSysPara_, &QToolButton::clicked, this, [this] { sbtnSysParaClick(); });
    for (auto& [name, button] : functionButtons_) {
        QPushButton* b = button;
        if (IsMouseClickButton(name))
            connect(b, &QPushButton::clicked, this, [this, b] { MouseClick(b); });
    }
    connect(functionButtons_.at("Button4"), &QPushButton::clicked, this, [this] { Button4Click(); });
    connect(functionButtons_.at("btnCommandTest"), &QPushButton::clicked, this, [this] {
        runner_->Run<bool>(
            busyText(), [this] { return selection_.CheckBeforeTool(); },
            [this](bool passed) {
                followResolvedModel();
                if (passed)
                    ShowCommandTestWindow(app_, this);
            });
    });
    connect(functionButtons_.at("btnScanTest"), &QPushButton::clicked, this, [this] { btnScanTestClick(); });
    connect(functionButtons_.at("btnAdvancedSettings"), &QPushButton::clicked, this,
            [this] { btnAdvancedSettingsClick(); });
    connect(functionButtons_.at("btnRfidSet"), &QPushButton::clicked, this, [this] { btnRfidSetClick(); });
    connect(functionButtons_.at("btnParameterSetting"), &QPushButton::clicked, this,
            [this] { btnParameterSettingClick(); });
    connect(btnSetToolLangOrOther_, &QPushButton::clicked, this, [this] { btnSetToolLangOrOtherClick(); });
    connect(btnGetToolLangOrOther_, &QPushButton::clicked, this, [this] { btnGetToolLangOrOtherClick(); });
    connect(btnGetProtocolType_, &QPushButton::clicked, this, [this] { btnGetProtocolTypeClick(); });
    connect(btnVpidMg_, &QPushButton::clicked, this, [this] { btnGetProtocolTypeClick(); });
    connect(btnQuit_, &QPushButton::clicked, this, &QWidget::close);
    connect(btnMore_, &QPushButton::clicked, this, [this] { btnMoreClick(); });
    connect(mitemGetPrtBasName_, &QAction::triggered, this, [this] { mitemGetPrtBasNameClick(); });
    // While the firmware buttons talk to the printer, nothing else of the window may.
    firmware_ = new FirmwareButtons(app_, selection_, this, lblStatus_, {this});
    connect(btnDFU_, &QPushButton::clicked, firmware_, [this] { firmware_->btnDFUClick(); });
    connect(btnDFU2_, &QPushButton::clicked, firmware_, [this] { firmware_->btnDFU2Click(); });
}

// --- build -----------------------------------------------------------------------------------------

void T_frmMain_Label::showEvent(QShowEvent* event) {
    // The build runs before the first paint, so the user never sees the design-time texts.
    if (!built_ && !event->spontaneous())
        FormShow();
    QWidget::showEvent(event);
}

void T_frmMain_Label::FormShow() {
    built_ = true;
    app_.MainWindowFirstShow();
    // The language is settled now and no control has a text yet: the window takes the language font
    // once and its controls inherit it, so every text is measured once, in its final font. It stays
    // the window's font for the whole run.
    setFont(WithLanguageFont(font(), app_.Texts().Font()));

    // Every window of the program takes it from the application.
    QApplication::setWindowIcon(ProgramIcon(app_.IconsDir()));
    app_.Link().SetCurrentProtocol(1);
    showProtocolText(InitialProtocolText());

    selection_.CopyCatalogueLists();
    BuildSystemOptionRows();
    InitLanguage();
    loading_ = true;
    SetReadOnlyLook(txtMap_);
    SetReadOnlyLook(edtPrtBasName_);
    // The printer the last run ended on, while the list still has it.
    if (const auto last = WindowSettings().LastPrinter())
        lastSelectedIndex_ = std::max(0, RowOfPrinter(PrinterListFile(listPath_).ReadLines(), *last));
    LoadPrinterList();
    updateDeleteButton();
    loading_ = false;

    FitCaptionsToText(this);

    if (TVornVar* vorn = app_.VornVar()) {
        const int index = IndexOfToolLanguage(toolLanguages_, vorn->SavedToolLang);
        if (!vorn->SavedToolLang.empty() && index > 0) {
            cmbToolLang_->setCurrentIndex(index);
            ApplyToolLanguage();
        }
    }
    // Where the window stood when the last run closed it (its size follows from the layout).
    if (const QByteArray geometry = WindowSettings().Geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    app_.SdkStartupCheck();
    // A catalogue, language or settings file too big to read is named, so the user knows why its
    // texts or models are missing.
    for (const std::string& file : ini::takeRefusedFiles())
        app_.prompter().error(
            app_.Texts().textOf("_MSG_Title_Error"),
            Q(app_.Texts().textOf("FormMain_Label_MSGFileTooBig")).replace("{0}", Q(file)).toStdString());
}

void T_frmMain_Label::BuildSystemOptionRows() {
    systemOptionRows_.ClearRows();
    const auto addRow = [this](std::initializer_list<QWidget*> controls, const char* title) {
        TObj_Ult_PrtPara& row = systemOptionRows_.AddRow();
        for (QWidget* control : controls)
            row.AddControl(widgetRows_.of(control));
        row.Title = title;
        int height = 0;
        for (QWidget* control : controls)
            height = std::max(height, control->height());
        row.Height = height;
    };
    addRow({txtlbl_PrtBasName_, edtPrtBasName_}, "PrtBasName");
    addRow({txtlbl_ToolLang_, cmbToolLang_}, "ToolLang");
    addRow({txtlbl_LangID_, txtLangID_}, "LangID");
    addRow({btnVpidMg_}, "VpidMg");
    addRow({txtlbl_Map_, txtMap_}, "Map");
    addRow({txtlbl_ProtocolType_, txtProtocolType_, btnGetProtocolType_}, "ProtocolType");
    addRow({pnlSetOrOther_}, "SetOrOther");

    if (const TVornVar* vorn = app_.VornVar()) {
        const auto visible = SystemOptionRowsVisible(app_.RowsMarker(), vorn->Edition);
        for (std::size_t row = 0; row < visible.size(); ++row)
            systemOptionRows_.Row(row).Visible = visible[row];
    }
}

void T_frmMain_Label::InitLanguage() {
    const Localization& texts = app_.Texts();
    const auto text = [&](std::string_view key) { return Q(texts.TextOf(key)); };
    if (const TVornVar* vorn = app_.VornVar()) {
        const std::string version = app_.Catalogue().ReadIni(texts.LanguageFile(), "Global", "_Version");
        setWindowTitle(Q(MainWindowCaption(vorn->Edition, texts, version)));
    }
    lblPrinterList_->setText(text("FormMain_Label_lblPrinterList"));
    btnAddPrinter_->setText(text("FormMain_Label_btnAddPrinter"));
    btnModifyPrinter_->setText(text("FormMain_Label_btnModifyPrinter"));
    btnDeletePrinter_->setText(text("FormMain_Label_btnDeletePrinter"));
    btnConnectTest_->setText(text("FormMain_Label_btnConnectTest"));
    sbtnFunction_->setText(text("FormMain_Label_sbtnFunction"));
    sbtnSysPara_->setText(text("FormMain_Label_sbtnSysPara"));
    gpbFunction_->setTitle(text("FormMain_Label_gpbFunction"));
    for (auto& [name, button] : functionButtons_)
        button->setText(text(FunctionCaptionKey(name)));
    btnDFU_->setText(text("FormMain_Label_btnDFU"));
    btnDFU2_->setText(text("FormMain_Label_btnDFU2"));
    btnQuit_->setText(text("FormMain_Label_btnQuit"));
    const std::string toolLang = texts.TextOf("FormMain_Label_lblToolLang");
    txtlbl_ToolLang_->setText(Q(toolLang));
    txtlbl_LangID_->setText(Q(toolLang + " ID"));
    btnSetToolLangOrOther_->setText(text("FormMain_Label_btnSetToolLangOrOther"));
    btnGetToolLangOrOther_->setText(text("FormMain_Label_btnGetToolLangOrOther"));
    RebuildToolLanguageList();
}

void T_frmMain_Label::RebuildToolLanguageList() {
    const TVornVar* vorn = app_.VornVar();
    if (!vorn)
        return;
    // The user's pick survives the rebuild: the lines keep their order whatever the language.
    const int kept = cmbToolLang_->currentIndex();
    toolLanguages_ = vorn::ToolLanguages(vorn->Edition, app_.Texts());
    const QSignalBlocker block(cmbToolLang_);
    cmbToolLang_->clear();
    for (const std::string& name : ToolLanguageNames(toolLanguages_))
        cmbToolLang_->addItem(Q(name));
    cmbToolLang_->setCurrentIndex(kept < cmbToolLang_->count() ? kept : -1);
}

// --- printer list ----------------------------------------------------------------------------------

void T_frmMain_Label::LoadPrinterList() {
    reloadPrinterList(lastSelectedIndex_);
}

void T_frmMain_Label::reloadPrinterList(int rowToSelect) {
    PrinterListFile file(listPath_);
    const std::vector<std::string> models = app_.CatalogueModels();
    ListReadStatus status = ListReadStatus::Ok;
    entries_ = file.Load(models.empty() ? std::string() : models.front(), &status);
    // A list the program cannot read is left as it is; the user learns why the list is empty.
    if (status == ListReadStatus::Unreadable)
        app_.prompter().error(app_.Texts().textOf("_MSG_Title_Error"),
                              PrinterListUnreadableMessage(app_.Texts(), listPath_));

    const QSignalBlocker block(lvPrinterList_);
    lvPrinterList_->clear();
    for (const PrinterEntry& entry : entries_) {
        auto* item = new QTreeWidgetItem(lvPrinterList_);
        const std::array<const std::string*, 5> fields = {&entry.Model, &entry.PortKind, &entry.PortString,
                                                          &entry.Notes, &entry.ToolVariant};
        for (int column = 0; column < 5; ++column)
            item->setText(column, Q(*fields[static_cast<std::size_t>(column)]));
        if (lvPrinterList_->topLevelItemCount() == 1) {
            const auto widths = ColumnWidths(app_.RowsMarker());
            for (int column = 0; column < 4; ++column)
                lvPrinterList_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
        }
    }
    if (rowToSelect >= 0 && rowToSelect < lvPrinterList_->topLevelItemCount())
        selectRow(rowToSelect);
    else
        lvPrinterList_->clearSelection();
    ApplySelection();
}

int T_frmMain_Label::selectedRow() const {
    const QList<QTreeWidgetItem*> items = lvPrinterList_->selectedItems();
    return items.isEmpty() ? -1 : lvPrinterList_->indexOfTopLevelItem(items.front());
}

void T_frmMain_Label::selectRow(int row) {
    QTreeWidgetItem* item = lvPrinterList_->topLevelItem(row);
    if (!item)
        return;
    const QSignalBlocker block(lvPrinterList_);
    lvPrinterList_->setCurrentItem(item);
    item->setSelected(true);
    lvPrinterList_->scrollToItem(item);
}

void T_frmMain_Label::updateDeleteButton() {
    btnDeletePrinter_->setEnabled(DeleteEnabled(lvPrinterList_->topLevelItemCount()));
}

void T_frmMain_Label::ApplySelection() {
    const ListSelection next =
        SelectRow(selectedRow(), lastSelectedIndex_, loading_, lvPrinterList_->topLevelItemCount());
    lastSelectedIndex_ = next.lastSelectedIndex;
    if (next.row >= 0)
        selectRow(next.row);
    if (!next.apply || next.row < 0 || static_cast<std::size_t>(next.row) >= entries_.size())
        return;
    selection_.ApplySelection(entries_[static_cast<std::size_t>(next.row)]);
    edtPrtBasName_->setText(Q(app_.BaseModel));
    txtMap_->setText(Q(app_.CurrentMapModel));
    ApplyButtonVisibility();
    LayoutWindow();
}

void T_frmMain_Label::lvPrinterListClick() {
    ApplySelection();
}

bool T_frmMain_Label::eventFilter(QObject* watched, QEvent* event) {
    // A click, also one on the empty area below the rows, and a key released in the list make the
    // selected row current (or bring the remembered row back).
    // Both are handled once the list has finished with the event itself, since the list view
    // changes (or clears) its selection in its own handling of it.
    const bool click = watched == lvPrinterList_->viewport() && event->type() == QEvent::MouseButtonRelease;
    const bool keyUp = watched == lvPrinterList_ && event->type() == QEvent::KeyRelease; // lvPrinterListKeyUp
    if (click || keyUp)
        QMetaObject::invokeMethod(
            this, [this] { lvPrinterListClick(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

// --- function page ---------------------------------------------------------------------------------

void T_frmMain_Label::SetBtnPosi(QPushButton* button) {
    const ButtonCell cell = vorn::SetBtnPosi(cellCounter_, button->width(), button->height());
    button->move(cell.left, cell.top);
    ++cellCounter_;
    button->show();
    placed_.push_back(button);
}

void T_frmMain_Label::ApplyButtonVisibility() {
    layoutModel_ = app_.CurrentModel;
    const ButtonVisibility visibility = vorn::ApplyButtonVisibility(CollectButtonInputs(app_, selection_));
    cellCounter_ = 0;
    placed_.clear();
    for (auto& [name, button] : functionButtons_)
        button->hide();
    for (const std::string& name : visibility.shown)
        if (auto it = functionButtons_.find(name); it != functionButtons_.end())
            SetBtnPosi(it->second);
    sbtnSysPara_->setVisible(visibility.sbtnSysPara);
    if (!visibility.sbtnSysPara && sboxSysPara_->isVisible())
        sbtnFunctionClick();
    btnDFU_->setVisible(visibility.btnDFU);
    btnDFU2_->setVisible(visibility.btnDFU2);
    btnMore_->setVisible(visibility.btnMore);
    mitemTest_->setVisible(visibility.testMenu);
}

void T_frmMain_Label::LayoutWindow() {
    LayoutInputs in;
    in.buttonCount = static_cast<int>(placed_.size());
    in.buttonHeight = functionButtons_.at("Button4")->height();
    // The list stands at the margin; read from the widget it would be 0 before its first placing.
    in.listLeft = kMargin;
    in.listTop = kListTop;
    in.listHeight = kListHeight;
    in.scrollboxHeight = scrollboxA_->height();
    in.pageLeft = kMargin;
    in.pageWidth = kPageWidth;
    in.dfuLeft = btnDFU_->x();
    in.dfuWidth = btnDFU_->width();
    in.quitHeight = btnQuit_->height();
    in.debugMode = app_.DebugMode;
    const WindowLayout out = vorn::LayoutWindow(in);

    const int width = out.clientWidth.value_or(kDesignedWidth);
    // The list and its buttons take the width the window gets.
    const int sideLeft = width - kMargin - kSideButtonWidth;
    lvPrinterList_->setGeometry(kMargin, kListTop, sideLeft - 8 - kMargin, kListHeight);
    const int sidePitch = (kListHeight - kSideButtonHeight) / 3;
    for (int i = 0;
         QPushButton * button : {btnAddPrinter_, btnModifyPrinter_, btnDeletePrinter_, btnConnectTest_})
        button->setGeometry(sideLeft, kListTop + sidePitch * i++, kSideButtonWidth, kSideButtonHeight);

    scrollboxA_->move(out.scrollboxLeft, out.scrollboxTop);
    scrollboxA_->show();
    gpbFunction_->setGeometry(in.pageLeft, out.pageTop, in.pageWidth, out.pageHeight);
    sboxSysPara_->setGeometry(gpbFunction_->geometry());
    btnDFU_->move(btnDFU_->x(), out.dfuTop);
    btnDFU2_->move(out.dfu2Left, out.dfuTop);
    btnQuit_->move(in.pageLeft + in.pageWidth - btnQuit_->width(), out.dfuTop);
    btnMore_->move(btnQuit_->x() - 8 - btnMore_->width(), out.dfuTop);
    // The status text takes the room between the firmware buttons and the buttons on the right.
    const QPushButton* leftOfStatus = btnDFU2_->isVisibleTo(this) ? btnDFU2_ : btnDFU_;
    const int statusLeft =
        leftOfStatus->isVisibleTo(this) ? leftOfStatus->geometry().right() + 9 : in.pageLeft;
    const int statusRight = (btnMore_->isVisibleTo(this) ? btnMore_->x() : btnQuit_->x()) - 8;
    lblStatus_->setGeometry(statusLeft, out.dfuTop, std::max(0, statusRight - statusLeft),
                            kBottomButtonHeight);

    const int rowsBottom = systemOptionRows_.LayOut(6);
    // The rows take the page's width less its frame and a vertical scroll bar, whether or not the
    // scroll area has been laid out yet.
    const int scrollBar = sboxSysPara_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    sysParaPanel_->resize(in.pageWidth - 2 * sboxSysPara_->frameWidth() - scrollBar, rowsBottom + 6);
    setFixedSize(width, out.windowHeight);
}

// --- the function buttons --------------------------------------------------------------------------

void T_frmMain_Label::showProtocolText(const std::string& text) {
    txtProtocolType_->setText(Q(text));
}

void T_frmMain_Label::showAnswer(const SimpleActionResult& result) {
    if (!result.protocolText.empty())
        showProtocolText(result.protocolText);
}

QIcon ProgramIcon(const std::string& iconsDir) {
    const QString ico = Q(iconsDir + "icon.ico");
    if (QFile::exists(ico))
        return QIcon(ico);
    const QString own = Q(iconsDir + "vorn-utility.png");
    return QIcon::fromTheme(QStringLiteral("vorn-utility"), QFile::exists(own) ? QIcon(own) : QIcon());
}

QString T_frmMain_Label::busyText() const {
    return Q(app_.Texts().TextOf("FormCommon_Busy"));
}

void T_frmMain_Label::followResolvedModel() {
    if (app_.CurrentModel == layoutModel_)
        return;
    edtPrtBasName_->setText(Q(app_.BaseModel));
    txtMap_->setText(Q(app_.CurrentMapModel));
    ApplyButtonVisibility();
    LayoutWindow();
}

void T_frmMain_Label::MouseClick(QPushButton* button) {
    const std::string name = S(button->objectName());
    if (const auto action = SimpleActionOfButton(name)) {
        const SimpleAction chosen = *action;
        runner_->Run<SimpleActionResult>(
            busyText(), [this, chosen] { return RunSimpleAction(selection_, chosen); },
            [this](SimpleActionResult result) {
                showAnswer(result);
                followResolvedModel();
            });
        return;
    }
    if (name == "btnPrinterInformation") {
        runner_->Run<SimpleActionResult>(
            busyText(), [this] { return PrepareToolWindow(selection_); },
            [this](SimpleActionResult prepared) {
                showAnswer(prepared);
                followResolvedModel();
                if (prepared.outcome == ActionOutcome::Done &&
                    PrinterInformationAllowed(prepared.protocol, app_.prompter(), app_.Texts()))
                    ShowPrinterInformationWindow(app_, this);
            });
        return;
    }
    if (name == "btnPrintText") {
        runner_->Run<SimpleActionResult>(
            busyText(), [this] { return PrepareToolWindow(selection_); },
            [this](SimpleActionResult prepared) {
                showAnswer(prepared);
                followResolvedModel();
                if (prepared.outcome == ActionOutcome::Done)
                    OpenPrintTextWindow(selection_, prepared.protocol, this);
            });
        return;
    }
    // Button2 opens the storage manager; Button1 carries the font-library caption and opens the
    // user-font download; Button3 opens the font manager.
    if (name == "Button1" || name == "Button2" || name == "Button3") {
        runner_->Run<SimpleActionResult>(
            busyText(), [this] { return PrepareToolWindow(selection_); },
            [this, name](SimpleActionResult prepared) {
                showAnswer(prepared);
                followResolvedModel();
                if (prepared.outcome != ActionOutcome::Done)
                    return;
                if (name == "Button2")
                    ShowStorageWindow(app_, selection_, this);
                else if (name == "Button1")
                    ShowUserFontWindow(app_, selection_, this);
                else
                    ShowFontManagerWindow(app_, selection_, this);
            });
        return;
    }
}

void T_frmMain_Label::Button4Click() {
    ShowPrinterStatusWindow(app_, this);
}

void T_frmMain_Label::btnParameterSettingClick() {
    // The choice asks the printer (language, identity, firmware version): on the worker, like the
    // other tool buttons; the window opens on the GUI thread afterwards.
    runner_->Run<ParamWindowRoute>(
        busyText(), [this] { return RouteParameterWindow(selection_); },
        [this](ParamWindowRoute route) {
            if (!route.protocolText.empty())
                showProtocolText(route.protocolText);
            followResolvedModel();
            if (route.outcome == ActionOutcome::Done)
                ShowParameterWindow(selection_, route.choice.windowClass, this);
        });
}

void T_frmMain_Label::closeEvent(QCloseEvent* event) {
    // The application goes with this window: an exchange still running ends first (it is bounded).
    for (ExchangeRunner* runner : {runner_, &firmware_->Runner()})
        if (runner->Busy())
            runner->WaitForIdle(60000);
    // The next run starts where this one ends: the window's place and the selected printer.
    std::optional<RememberedPrinter> printer;
    if (lastSelectedIndex_ >= 0 && static_cast<std::size_t>(lastSelectedIndex_) < entries_.size())
        printer = RememberedPrinter{entries_[static_cast<std::size_t>(lastSelectedIndex_)].Model,
                                    entries_[static_cast<std::size_t>(lastSelectedIndex_)].PortString};
    if (built_)
        WindowSettings().Save(saveGeometry(), printer);
    QWidget::closeEvent(event);
}

void T_frmMain_Label::btnScanTestClick() {
    // The check and the port's open run on the worker; the window opens when both passed.
    runner_->Run<bool>(
        busyText(),
        [this] { return selection_.CheckBeforeTool() && OpenSucceeded(ScanTestPortCheck(app_.Link())); },
        [this](bool ready) {
            followResolvedModel();
            if (ready)
                ShowScanTestWindow(app_, this);
        });
}

void T_frmMain_Label::btnAdvancedSettingsClick() {
    runner_->Run<bool>(
        busyText(), [this] { return selection_.CheckBeforeTool(); },
        [this](bool ready) {
            followResolvedModel();
            if (ready)
                ShowAdvancedSettingsWindow(app_, this);
        });
}

void T_frmMain_Label::btnRfidSetClick() {
    runner_->Run<bool>(
        busyText(), [this] { return selection_.CheckBeforeTool(); },
        [this](bool ready) {
            followResolvedModel();
            if (ready)
                ShowRfidSetWindow(app_, this);
        });
}

// --- list editing ----------------------------------------------------------------------------------

void T_frmMain_Label::btnAddPrinterClick() {
    if (selectedRow() < 0)
        selectRow(lastSelectedIndex_);
    PrinterManager().SetMode(ManagerMode::Add);
    PrinterManager().exec();
    if (PrinterManager().ListChanged()) {
        PrinterListFile file(listPath_);
        reloadPrinterList(static_cast<int>(file.ReadLines().size()) - 1);
    }
    updateDeleteButton();
}

void T_frmMain_Label::btnModifyPrinterClick() {
    if (selectedRow() < 0)
        selectRow(lastSelectedIndex_);
    const int index = lastSelectedIndex_;
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        return;
    PrinterEntry entry = entries_[static_cast<std::size_t>(index)];
    if (!app_.ListedModel.empty())
        entry.Model = app_.ListedModel;
    PrinterManager().SetMode(ManagerMode::Modify, index, entry);
    PrinterManager().exec();
    if (PrinterManager().ListChanged())
        reloadPrinterList(lastSelectedIndex_);
    updateDeleteButton();
}

void T_frmMain_Label::btnDeletePrinterClick() {
    const int index = selectedRow() >= 0 ? selectedRow() : lastSelectedIndex_;
    PrinterListFile file(listPath_);
    if (const auto next = DeletePrinter(file, index, app_.prompter(), app_.Texts()))
        reloadPrinterList(*next);
    updateDeleteButton();
}

void T_frmMain_Label::btnConnectTestClick() {
    if (selectedRow() < 0)
        selectRow(lastSelectedIndex_);
    runner_->RunVoid(busyText(), [this] { MainConnectionTest(app_.Link(), app_.prompter(), app_.Texts()); });
}

// --- pages, tool language, developer functions -----------------------------------------------------

void T_frmMain_Label::sbtnFunctionClick() {
    sbtnFunction_->setChecked(true);
    sboxSysPara_->hide();
    gpbFunction_->show();
    gpbFunction_->raise();
}

void T_frmMain_Label::sbtnSysParaClick() {
    sbtnSysPara_->setChecked(true);
    gpbFunction_->hide();
    sboxSysPara_->show();
    sboxSysPara_->raise();
}

void T_frmMain_Label::btnSetToolLangOrOtherClick() {
    TVornVar* vorn = app_.VornVar();
    if (!vorn)
        return;
    vorn->SaveToolLang(LcidOfToolLanguage(toolLanguages_, S(cmbToolLang_->currentText())));
    ApplyToolLanguage();
}

void T_frmMain_Label::btnGetToolLangOrOtherClick() {
    TVornVar* vorn = app_.VornVar();
    if (!vorn)
        return;
    cmbToolLang_->setCurrentIndex(IndexOfToolLanguage(toolLanguages_, vorn->ReadSavedToolLang()));
}

void T_frmMain_Label::ApplyToolLanguage() {
    const std::string lcid = LcidOfToolLanguage(toolLanguages_, S(cmbToolLang_->currentText()));
    if (lcid.empty())
        return;
    app_.ApplyToolLanguage(lcid);
    // The window keeps the font it got at start-up; windows opened from now on take the new one.
    InitLanguage();
    lblPrinterList_->adjustSize();
}

void T_frmMain_Label::btnGetProtocolTypeClick() {
    showProtocolText(ProtocolName(ProtocolTspl) + ",ProtocolType(03_01)");
    runner_->Run<ProtocolQueryResult>(
        busyText(), [this] { return selection_.QueryProtocol(ProtocolQueryStage::SystemOptions); },
        [this](ProtocolQueryResult query) {
            // A port that did not open or a question that failed has been reported; no answer is shown.
            showProtocolText(query.ok ? query.finalText : query.firstText);
        });
}

void T_frmMain_Label::btnMoreClick() {
    PMenuMore_->popup(QCursor::pos());
}

void T_frmMain_Label::mitemGetPrtBasNameClick() {
    if (app_.DebugMode)
        app_.ShowInfo("Test - PrtDefName:" + app_.ListedModel + ",PrtBasName:" + app_.CurrentModel);
}

} // namespace vorn
