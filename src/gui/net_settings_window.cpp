/*
 * Two modal dialogs for the printer's network settings: a panel of advanced buttons, and the form
 * where DHCP, address, mask and gateway are edited. The panel first checks the Ethernet port
 * through its runner, then opens the form or a message depending on the check's code, DebugMode
 * and the current model. The form asks the printer for its settings once it is on the screen,
 * fills its fields from the answer, and writes them back when Set is clicked. Printer work is
 * handed to each dialog's runner as a job plus an end handler, and the widgets are read and filled
 * outside the job. Texts and font are applied at the first show, after the constructor has built
 * the controls.
 */
#include "gui/net_settings_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"

#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>

namespace vorn {
namespace {

// Pixel grid of the form. The four fields of an address start at 190, 244, 298 and 352, so the
// last one ends at 396, inside the width of 420. Rows start at 16, 48, 80 and 112; the last ends
// at 136, above the buttons at 158.
constexpr int kCaptionLeft = 16;
constexpr int kCaptionWidth = 170;
constexpr int kFieldLeft = 190;
constexpr int kFieldWidth = 44;
constexpr int kFieldStep = 54;
constexpr int kRowHeight = 24;
constexpr int kRowStep = 32;
constexpr int kNetWidth = 420;
constexpr int kNetHeight = 220;

/// Panel buttons: the size the two-column layout is computed with.
constexpr int kPanelButtonWidth = 200;
constexpr int kPanelButtonHeight = 40;

// kRows, kRowNames and the first index of fields_ share one order: row 0 is the address, 1 the
// mask, 2 the gateway. Reordering one alone would show or send a value under the wrong caption.
constexpr std::array<EthernetAddress, 3> kRows{EthernetAddress::Ip, EthernetAddress::Mask,
                                               EthernetAddress::Gateway};
constexpr std::array<const char*, 3> kRowNames{"edtIP", "edtMask", "edtGateway"};

} // namespace

// --- TFormNet ------------------------------------------------------------------------------------

TFormNet::TFormNet(AppState& app, QWidget* parent) : ToolDialog(parent), app_(app) {
    setObjectName("TFormNet");
    setModal(true);
    // Stands until InitLanguage replaces it at the first show.
    setWindowTitle(QString::fromUtf8("以太网设置"));
    setFixedSize(kNetWidth, kNetHeight);

    lblDHCP_ = Placed<QLabel>(this, "lblDHCP", {kCaptionLeft, 16, kCaptionWidth, kRowHeight});
    cmbDHCP_ = new QComboBox(this);
    cmbDHCP_->setObjectName("cmbDHCP");
    // The order matters: index 0 means DHCP on and index 1 off in ShowSettings, Fields and
    // ApplyDhcpRule.
    cmbDHCP_->addItems({"ON", "OFF"});
    cmbDHCP_->setGeometry(kFieldLeft, 16, 90, kRowHeight);

    lblIPAddress_ =
        Placed<QLabel>(this, "lblIPAddress", {kCaptionLeft, 16 + kRowStep, kCaptionWidth, kRowHeight});
    lblSubnet_ =
        Placed<QLabel>(this, "lblSubnet", {kCaptionLeft, 16 + 2 * kRowStep, kCaptionWidth, kRowHeight});
    lblDefautGateway_ = Placed<QLabel>(this, "lblDefautGateway",
                                       {kCaptionLeft, 16 + 3 * kRowStep, kCaptionWidth, kRowHeight});
    // Row 0 is DHCP's line, so address rows are placed at row + 1. Object names count from 1: the
    // last gateway field is edtGateway4.
    for (std::size_t row = 0; row < fields_.size(); ++row) {
        for (std::size_t i = 0; i < 4; ++i) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(QString("%1%2").arg(kRowNames[row]).arg(i + 1));
            edit->setGeometry(kFieldLeft + static_cast<int>(i) * kFieldStep,
                              16 + static_cast<int>(row + 1) * kRowStep, kFieldWidth, kRowHeight);
            DigitsOnly(edit, 3);
            edit->setAlignment(Qt::AlignCenter);
            fields_[row][i] = edit;
            if (i > 0) {
                auto* dot = new QLabel(".", this);
                // The dot fills the end of the gap between two fields: the first field ends at
                // 234, the second starts at 244, and the dot covers 236 to 244.
                dot->setGeometry(kFieldLeft + static_cast<int>(i) * kFieldStep - 8,
                                 16 + static_cast<int>(row + 1) * kRowStep, 8, kRowHeight);
            }
        }
    }

    btnSet_ = new QPushButton(this);
    btnSet_->setObjectName("btnSet");
    btnSet_->setGeometry(kNetWidth / 2 - 100, 158, 90, 28);
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    btnClose_->setGeometry(kNetWidth / 2 + 10, 158, 90, 28);
    lblStatus_ = Placed<QLabel>(this, "lblStatus", {kCaptionLeft, 192, kNetWidth - 2 * kCaptionLeft, 20});

    connect(cmbDHCP_, &QComboBox::currentIndexChanged, this, [this] { ApplyDhcpRule(); });
    connect(btnSet_, &QPushButton::clicked, this, [this] { btnSetClick(); });
    // Closing sends nothing to the printer; edits not sent with Set are dropped with the window.
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    ExchangeRunner& runner = Runner();
    runner.SetStatusLabel(lblStatus_);
    runner.AddControl(cmbDHCP_);
    runner.AddControl(btnSet_);
    for (const auto& row : fields_)
        for (QLineEdit* edit : row)
            runner.AddControl(edit);
    // Index 0 became current when the items were added, before the signal was connected, so the
    // rule is applied by hand. The address fields start disabled.
    ApplyDhcpRule();
}

void TFormNet::InitLanguage() {
    const Localization& texts = app_.Texts();
    const auto text = [&](std::string_view key) { return Q(texts.TextOf(key)); };
    setWindowTitle(text("FormParaSet_Pavo_gpbEthernetSetting"));
    lblDHCP_->setText(text("FormParaSet_Rusk_lblDHCP"));
    lblIPAddress_->setText(text(AddressCaptionKey(EthernetAddress::Ip)));
    lblSubnet_->setText(text(AddressCaptionKey(EthernetAddress::Mask)));
    lblDefautGateway_->setText(text(AddressCaptionKey(EthernetAddress::Gateway)));
    btnSet_->setText(text("_Set"));
    btnClose_->setText(text("_Close"));
    ApplyLanguageFont(this, texts.Font());
    // The status line keeps its width: the texts it shows come later than the font.
    lblStatus_->setGeometry(kCaptionLeft, 192, kNetWidth - 2 * kCaptionLeft, 20);
}

// A later show of the same window keeps its texts and fields and does not ask the printer again.
void TFormNet::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
    // The window is on the screen before the printer is asked; the answers fill it in.
    QTimer::singleShot(0, this, [this] {
        // The timer is bound to this window, so Qt drops the call if the window is destroyed
        // before it fires.
        Runner().Run<EthernetReadResult>(
            Q(app_.Texts().TextOf("_Working")),
            [this] {
                ProtocolContext ctx = MakeProtocolContext(app_);
                return ReadEthernetSettings(ctx);
            },
            [this](EthernetReadResult read) {
                ShowSettings(read.settings);
                readDone_ = true;
            });
    });
}

void TFormNet::ShowSettings(const EthernetSettings& settings) {
    cmbDHCP_->setCurrentIndex(settings.dhcpOn ? 0 : 1);
    for (std::size_t row = 0; row < fields_.size(); ++row)
        for (std::size_t i = 0; i < 4; ++i)
            fields_[row][i]->setText(Q(settings.Row(kRows[row])[i]));
    // Needed although the combo box signal also applies the rule: no signal comes when the index
    // was already the right one.
    ApplyDhcpRule();
}

// Collects the fields as typed, without checking them. An index other than 1 counts as DHCP on,
// matching ApplyDhcpRule. The address texts are included even when DHCP is on and their fields are
// disabled.
EthernetSettings TFormNet::Fields() const {
    EthernetSettings settings;
    settings.dhcpOn = cmbDHCP_->currentIndex() != 1;
    for (std::size_t row = 0; row < fields_.size(); ++row)
        for (std::size_t i = 0; i < 4; ++i)
            settings.Row(kRows[row])[i] = S(fields_[row][i]->text());
    return settings;
}

void TFormNet::ApplyDhcpRule() {
    // While an exchange runs the runner holds the fields; it gives them back before its end runs,
    // which applies the rule again.
    if (Runner().Busy())
        return;
    const bool off = cmbDHCP_->currentIndex() == 1;
    for (const auto& row : fields_)
        for (QLineEdit* edit : row)
            edit->setEnabled(off);
}

void TFormNet::btnSetClick() {
    // Taken before the exchange starts and captured by value, so the job works on a fixed copy and
    // reads no widget.
    const EthernetSettings settings = Fields();
    Runner().Run<EthernetWriteResult>(
        Q(app_.Texts().TextOf("_Working")),
        [this, settings] {
            ProtocolContext ctx = MakeProtocolContext(app_);
            return WriteEthernetSettings(ctx, settings);
        },
        [this](EthernetWriteResult result) {
            // Calls made while the runner was busy returned early, so the rule is applied here
            // before a message is shown. With DHCP on, this disables the address fields again.
            ApplyDhcpRule();
            if (result.refused)
                ShowToolMessage(app_.prompter(), app_.Texts(), *result.refused);
            else if (result.failure)
                ShowToolMessage(app_.prompter(), app_.Texts(), *result.failure);
        });
}

// Blocks until the dialog is closed; the window lives on this stack frame.
void ShowNetWindow(AppState& app, QWidget* parent) {
    TFormNet window(app, parent);
    window.exec();
}

// --- TfrmAdvancedSettings ------------------------------------------------------------------------

TfrmAdvancedSettings::TfrmAdvancedSettings(AppState& app, QWidget* parent)
    : ToolDialog(parent), app_(app), shown_(AdvancedButtonsFor(app.CurrentModel, app.DebugMode)) {
    setObjectName("TfrmAdvancedSettings");
    setModal(true);
    setWindowTitle(QString::fromUtf8("高级设置"));

    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->resize(kPanelButtonWidth, kPanelButtonHeight);
        // Qt shows a parent's children along with it unless they were hidden explicitly. This
        // keeps buttons missing from shown_ invisible; LayOutButtons shows the others.
        b->hide();
        Runner().AddControl(b);
        return b;
    };
    btnBTFunction_ = button("btnBTFunction");
    btnFactoryPara_ = button("btnFactoryPara");
    btnEthernet_ = button("btnEthernet");

    // The Bluetooth settings of those models have no window in this program: the button says so
    // rather than do nothing.
    connect(btnBTFunction_, &QPushButton::clicked, this, [this] {
        ShowToolMessage(app_.prompter(), app_.Texts(),
                        MessageOf(app_.Texts(), "FormAdvancedSettings_MSGNoFunction", false));
    });
    // Both buttons share one path; OpenEthernet decides by the model what appears.
    connect(btnFactoryPara_, &QPushButton::clicked, this, [this] { OpenEthernet(); });
    connect(btnEthernet_, &QPushButton::clicked, this, [this] { OpenEthernet(); });
    LayOutButtons();
}

// Places the buttons of shown_, which is fixed at construction. places[i] belongs to shown_[i], so
// both must keep the same order. Any value other than BtFunction and FactoryPara selects the
// Ethernet button, so a new kind of button needs its own case here.
void TfrmAdvancedSettings::LayOutButtons() {
    const AdvancedLayout layout =
        LayoutAdvancedButtons(shown_, kPanelButtonWidth, kPanelButtonHeight, app_.DebugMode);
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        QPushButton* b = shown_[i] == AdvancedButton::BtFunction    ? btnBTFunction_
                         : shown_[i] == AdvancedButton::FactoryPara ? btnFactoryPara_
                                                                    : btnEthernet_;
        b->move(layout.places[i].x, layout.places[i].y);
        b->show();
    }
    setFixedSize(layout.clientWidth, layout.clientHeight);
}

void TfrmAdvancedSettings::InitLanguage() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormAdvancedSettings_Caption")));
    btnBTFunction_->setText(Q(texts.TextOf("_BTSet")));
    btnFactoryPara_->setText(Q(texts.TextOf("FormAdvancedSettings_btnFactoryPara")));
    btnEthernet_->setText(Q(texts.TextOf("FormParaSet_Pavo_gpbEthernetSetting")));
    ApplyLanguageFont(this, texts.Font());
    // The font may change the buttons' size hints; the panel keeps its computed cells.
    for (QPushButton* b : {btnBTFunction_, btnFactoryPara_, btnEthernet_})
        b->resize(kPanelButtonWidth, kPanelButtonHeight);
}

void TfrmAdvancedSettings::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    InitLanguage();
}

// Runs the port check as the runner's job and decides in the end handler. A failed check ends
// silently outside DebugMode; in DebugMode it is ignored. After that, a model with an Ethernet
// window gets the form, and another model gets the no-function message.
void TfrmAdvancedSettings::OpenEthernet() {
    Runner().Run<int>(
        Q(app_.Texts().TextOf("_Working")), [this] { return EthernetPortCheck(app_.Link()); },
        [this](int code) {
            // Outside DebugMode a printer that cannot be reached gets no window.
            if (!OpenSucceeded(code) && !app_.DebugMode)
                return;
            if (HasEthernetWindow(app_.CurrentModel))
                ShowNetWindow(app_, this);
            else
                ShowToolMessage(app_.prompter(), app_.Texts(),
                                MessageOf(app_.Texts(), "FormAdvancedSettings_MSGNoFunction", false));
        });
}

void ShowAdvancedSettingsWindow(AppState& app, QWidget* parent) {
    TfrmAdvancedSettings window(app, parent);
    window.exec();
}

} // namespace vorn
