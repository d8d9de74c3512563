/*
 * Lets the user add a printer entry or modify an existing one, choosing its model, port, notes and
 * tool variant, and saves the result to the printer list file. The widgets are built once in the
 * constructor; SetMode then hands over the mode and entry, and has to come before the dialog is
 * shown, because PrepareForShow fills the controls from them on showing. The lists and variants_
 * are kept in step by position, so a list index also finds the matching port kind or variant.
 * While the dialog is open, the change handlers refresh the dependent controls. OK and the
 * connection test both take the port from CurrentPortControls, but only OK writes to the file.
 */
#include "gui/printer_manage_dialog.h"

#include "app/app_state.h"
#include "gui/language_font.h"
#include "gui/network_search_dialog.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace vorn {
namespace {

constexpr int kClientWidth = 430;
constexpr int kMargin = 16;
constexpr int kRowHeight = 26;
constexpr int kInputLeft = 150;                             // inputs of the rows outside the port group
// The port group starts at x = kMargin - 4 = 12, so 150 - 12 = 138 inside it falls on x = 150 of
// the dialog, in line with the inputs outside the group.
constexpr int kGroupInputLeft = kInputLeft - (kMargin - 4); // the same column inside the port group
constexpr int kInputWidth = 190;
constexpr int kButtonWidth = 104;
constexpr int kButtonHeight = 30;
// Height of the button row alone; buildControls later adds kRowHeight for the status line, which
// makes the bar 50 + 26 = 76 high.
constexpr int kButtonBarHeight = 50;

// The label ends 4 pixels before kInputLeft, measured in the coordinates of its own parent: at
// left 16 it is 150 - 16 - 4 = 130 wide. PrepareForShow sets the narrower columns of the port
// group later, through KeepLabelColumn.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(name);
    label->setGeometry(left, top, kInputLeft - left - 4, kRowHeight);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Because the box is pick-only, the text read back from it is one of its items, or empty when the
// current index is -1.
QComboBox* MakePickList(QWidget* parent, const char* name, int left, int top, int width) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(false); // pick-only
    box->setGeometry(left, top, width, kRowHeight);
    // Styles that open the list centred on the current item (Fusion among them) ignore the visible
    // item count and fill the screen with a hundred models; a plain drop-down list keeps to it.
    box->setStyleSheet("QComboBox { combobox-popup: 0; }");
    return box;
}

// The port panels are stacked on the same rectangle, 430 - 32 - 16 = 382 wide, so ShowPortPanel
// has to hide the others whenever it shows one. Two rows fit: the lower one starts at 36 and ends
// at 62 of 68.
QFrame* MakePanel(QWidget* parent, const char* name) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(8, 60, kClientWidth - 2 * kMargin - 16, 68);
    return panel;
}

// Puts `label` back into its designed column after the language font resized it to its text, and
// keeps long texts readable by letting the label grow into the gap before its input.
void KeepLabelColumn(QLabel* label, int left, int inputLeft) {
    // The y position is kept and the height reset. With left 16 and inputLeft 138 the width
    // becomes 118, so the label ends at 134, 4 pixels before its input.
    label->setGeometry(left, label->y(), inputLeft - left - 4, kRowHeight);
}

} // namespace

// Splits the free width into three equal gaps: before OK, between the buttons and after Close. A
// bar of 430 with two buttons of 104 leaves 222, so the gap is 74, OK starts at 74 and Close at
// 252. A remainder of the division widens the last gap by up to 2 pixels. The buttons must fit
// into the bar together, otherwise the gap turns negative.
ManagerButtonLefts ManagerButtonPositions(int barWidth, int okWidth, int closeWidth) {
    const int gap = (barWidth - okWidth - closeWidth) / 3;
    return {gap, gap + okWidth + gap};
}

// Only creates the controls; the models, the entry's values and the translated texts follow on
// showing. An empty `ports` is allowed and yields empty port lists.
T_frmPrinterManage_Label::T_frmPrinterManage_Label(AppState& app, std::string listPath, PortLister ports,
                                                   QWidget* parent)
    : ToolDialog(parent), app_(app), listPath_(std::move(listPath)), ports_(std::move(ports)) {
    setObjectName("T_frmPrinterManage_Label");
    setModal(true);
    setWindowTitle(QString::fromUtf8("打印机管理"));
    buildControls();
}

// Each widget gets a parent, so Qt deletes it with the dialog. Positions run from top to bottom,
// each block placed from the bottom edge of the one above, so a changed height moves everything
// below it. The signals are connected last, so filling the lists here runs no handler.
void T_frmPrinterManage_Label::buildControls() {
    lblPrinterName_ = new QLabel(QString::fromUtf8("打印机型号："), this);
    lblPrinterName_->setObjectName("lblPrinterName");
    lblPrinterName_->setGeometry(kMargin, kMargin, 100, kRowHeight);
    cmbPrinterName_ =
        MakePickList(this, "cmbPrinterName", kInputLeft, kMargin, kClientWidth - kMargin - kInputLeft);
    cmbPrinterName_->setMaxVisibleItems(20);

    gpbPortInformation_ = new QGroupBox(QString::fromUtf8("端口信息"), this);
    gpbPortInformation_->setObjectName("gpbPortInformation");
    gpbPortInformation_->setGeometry(kMargin - 4, 52, kClientWidth - 2 * kMargin + 8, 138);
    lblPortType_ = MakeLabel(gpbPortInformation_, "lblPortType", "端口类别：", 16, 26);
    // The items are added in the order of PortKinds, and PrepareForShow uses one index for both
    // the list and the array, so this order must not be changed on one side only.
    cmbPortType_ = MakePickList(gpbPortInformation_, "cmbPortType", kGroupInputLeft, 26, 120);
    for (std::string_view kind : PortKinds)
        cmbPortType_->addItem(Q(kind));

    pnlUSB_ = MakePanel(gpbPortInformation_, "pnlUSB");
    lblUSB_ = new QLabel(QString::fromUtf8("USB端口自动识别。"), pnlUSB_);
    lblUSB_->setObjectName("lblUSB");
    lblUSB_->setGeometry(8, 4, pnlUSB_->width() - 16, kRowHeight);

    pnlSerial_ = MakePanel(gpbPortInformation_, "pnlSerial");
    lblSerial_ = MakeLabel(pnlSerial_, "lblSerial", "串口：", 8, 4);
    cmbSerial_ = MakePickList(pnlSerial_, "cmbSerial", kGroupInputLeft - 8, 4, kInputWidth);
    lblBaudrate_ = MakeLabel(pnlSerial_, "lblBaudrate", "波特率：", 8, 36);
    cmbBaudrate_ = MakePickList(pnlSerial_, "cmbBaudrate", kGroupInputLeft - 8, 36, kInputWidth);
    // PrepareForShow selects the rate by position and cmbPortTypeChange by its text, so both the
    // order and the spelling of the items matter.
    for (std::string_view rate : BaudRates)
        cmbBaudrate_->addItem(Q(rate));

    pnlParallel_ = MakePanel(gpbPortInformation_, "pnlParallel");
    lblParallelList_ = MakeLabel(pnlParallel_, "lblParallelList", "并口：", 8, 4);
    cmbParallelList_ = MakePickList(pnlParallel_, "cmbParallelList", kGroupInputLeft - 8, 4, kInputWidth);

    pnlNet_ = MakePanel(gpbPortInformation_, "pnlNet");
    lblIPAddress_ = MakeLabel(pnlNet_, "lblIPAddress", "IP地址：", 8, 4);
    txtIPAddress_ = new QLineEdit(pnlNet_);
    txtIPAddress_->setObjectName("txtIPAddress");
    txtIPAddress_->setGeometry(kGroupInputLeft - 8, 4, kInputWidth, kRowHeight);
    btnSearchNetwork_ = new QPushButton(QString::fromUtf8("搜索网络"), pnlNet_);
    btnSearchNetwork_->setObjectName("btnSearchNetwork");
    btnSearchNetwork_->setGeometry(kGroupInputLeft - 8, 36, kInputWidth, kRowHeight);
    connect(btnSearchNetwork_, &QPushButton::clicked, this, [this] { btnSearchNetworkClick(); });

    // QRect::bottom() is y + height - 1, here 52 + 138 - 1 = 189, which puts the notes at 201.
    const int notesTop = gpbPortInformation_->geometry().bottom() + 12;
    lblNotes_ = MakeLabel(this, "lblNotes", "x 备注：", kMargin, notesTop);
    txtNotes_ = new QLineEdit(this);
    txtNotes_->setObjectName("txtNotes");
    txtNotes_->setGeometry(kInputLeft, notesTop, kClientWidth - kMargin - kInputLeft, kRowHeight);
    // The limit applies to setText as well, so longer notes set by PrepareForShow are cut to it.
    txtNotes_->setMaxLength(static_cast<int>(MaxNotesLength));
    // A "|" would split the stored line and shift the tool variant into a field of its own, and a
    // line break would start a new entry: neither can be typed or pasted into the notes.
    txtNotes_->setValidator(new QRegularExpressionValidator(QRegularExpression("[^|\\r\\n]*"), txtNotes_));

    const int variantTop = notesTop + kRowHeight + 8;
    lblToolVariant_ = MakeLabel(this, "lblToolVariant", "x 版本：", kMargin, variantTop);
    cmbToolVariant_ =
        MakePickList(this, "cmbToolVariant", kInputLeft, variantTop, kClientWidth - kMargin - kInputLeft);
    memoToolVariant_ = new QPlainTextEdit(this);
    memoToolVariant_->setObjectName("memoToolVariant");
    memoToolVariant_->setReadOnly(true);
    memoToolVariant_->setGeometry(kInputLeft, variantTop + kRowHeight + 6,
                                  kClientWidth - kMargin - kInputLeft, 54);

    pnlButtons_ = new QFrame(this);
    pnlButtons_->setObjectName("pnlButtons");
    pnlButtons_->setGeometry(0, memoToolVariant_->geometry().bottom() + 10, kClientWidth, kButtonBarHeight);
    btnConnectTest_ = new QPushButton(QString::fromUtf8("连接测试"), pnlButtons_);
    btnConnectTest_->setObjectName("btnConnectTest");
    btnConnectTest_->setGeometry(kMargin, 10, kButtonWidth + 16, kButtonHeight);
    btnOK_ = new QPushButton(QString::fromUtf8("确定"), pnlButtons_);
    btnOK_->setObjectName("btnOK");
    btnOK_->setDefault(true);
    btnClose_ = new QPushButton(QString::fromUtf8("关闭"), pnlButtons_);
    btnClose_->setObjectName("btnClose");
    // Close is placed first because OK is measured from it: Close at 430 - 16 - 104 = 310, OK at
    // 310 - 8 - 104 = 198.
    btnClose_->setGeometry(kClientWidth - kMargin - kButtonWidth, 10, kButtonWidth, kButtonHeight);
    btnOK_->setGeometry(btnClose_->x() - 8 - kButtonWidth, 10, kButtonWidth, kButtonHeight);
    // What the connection test is doing, on a line of its own under the buttons.
    pnlButtons_->resize(kClientWidth, kButtonBarHeight + kRowHeight);
    lblStatus_ =
        Placed<QLabel>(pnlButtons_, "lblStatus",
                       {kMargin, 10 + kButtonHeight + 4, kClientWidth - 2 * kMargin, kRowHeight - 4});
    Runner().SetStatusLabel(lblStatus_);

    // The + 1 turns the bottom coordinate back into a height: the bar runs from 330 to 405, so the
    // dialog is 406 high.
    setFixedSize(kClientWidth, pnlButtons_->geometry().bottom() + 1);
    ShowPortPanel("USB");

    // `activated` is emitted only when the user picks an item, also when it is the current one
    // again. Setting the index in PrepareForShow therefore runs neither this handler nor the port
    // type's, and it refreshes the variants and the panel itself.
    connect(cmbPrinterName_, &QComboBox::activated, this, [this] { cmbPrinterNameChange(); });
    connect(cmbPortType_, &QComboBox::activated, this, [this] { cmbPortTypeChange(); });
    // `currentIndexChanged` also follows changes made by code, so the description keeps up when
    // PrepareForShow selects the stored variant.
    connect(cmbToolVariant_, &QComboBox::currentIndexChanged, this, [this] { cmbToolVariantChange(); });
    connect(btnConnectTest_, &QPushButton::clicked, this, [this] { btnConnectTestClick(); });
    Runner().AddControl(btnConnectTest_);
    Runner().AddControl(btnOK_);
    connect(btnOK_, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::reject);
}

// Stores the values without touching a control. The index counts only for Modify and becomes -1
// otherwise, so no position of an earlier entry is carried into an addition.
void T_frmPrinterManage_Label::SetMode(ManagerMode mode, int entryIndex, PrinterEntry entry) {
    mode_ = mode;
    entryIndex_ = mode == ManagerMode::Modify ? entryIndex : -1;
    entry_ = std::move(entry);
}

// A spontaneous show event comes from the window system, for instance when a minimised window is
// restored; preparing again then would discard what the user has entered.
void T_frmPrinterManage_Label::showEvent(QShowEvent* event) {
    // Prepared on every showing, before the first paint, so the user never sees the last entry.
    if (!event->spontaneous())
        PrepareForShow();
    QDialog::showEvent(event);
}

// Resets the controls, fills them for the mode and corrects the geometry last, since the label
// widths depend on both the translated text and the font. The model has to be selected before
// RefreshToolVariants, which reads it from the list.
void T_frmPrinterManage_Label::PrepareForShow() {
    // Editions whose printers need no connection test spread OK and Close over the bar.
    const bool testHidden = app_.VornVar() && app_.VornVar()->Edition.DialogMode == 2;
    btnConnectTest_->setVisible(!testHidden);
    if (testHidden) {
        const auto lefts = ManagerButtonPositions(pnlButtons_->width(), btnOK_->width(), btnClose_->width());
        btnOK_->move(lefts.ok, btnOK_->y());
        btnClose_->move(lefts.close, btnClose_->y());
    }

    InitLanguage();

    cmbPrinterName_->clear();
    for (const std::string& model : app_.CatalogueModels())
        cmbPrinterName_->addItem(Q(model));
    // An empty catalogue leaves no model selected, and the model text is then empty.
    cmbPrinterName_->setCurrentIndex(cmbPrinterName_->count() > 0 ? 0 : -1);
    // Adding shows the USB panel along with this index, so USB has to be the first of PortKinds
    // for the list and the panel to agree.
    cmbPortType_->setCurrentIndex(0);
    txtNotes_->clear();

    if (mode_ == ManagerMode::Add) {
        RefreshToolVariants(-1);
        ShowPortPanel("USB");
    } else {
        std::vector<std::string> models;
        for (int i = 0; i < cmbPrinterName_->count(); ++i)
            models.push_back(S(cmbPrinterName_->itemText(i)));
        // A model the catalogue no longer offers stays the entry's model: it is offered as a choice.
        models = ModelChoices(std::move(models), entry_.Model);
        // A longer result means that the entry's model was added, and it is taken from the end:
        // with A and B listed and C stored, three choices face two items, so C is appended. The
        // positions in `models` and in the list then match for ModelIndex.
        if (cmbPrinterName_->count() < static_cast<int>(models.size()))
            cmbPrinterName_->addItem(Q(models.back()));
        if (!models.empty())
            cmbPrinterName_->setCurrentIndex(ModelIndex(models, entry_.Model));
        // Rebuilds the variants for the entry's model; the stored variant is looked up in them
        // further down and replaces the preselection made here.
        RefreshToolVariants(-1);

        // The machine's ports of the entry's own kind only: the other kind's list is not needed, and
        // asking for it would tell the user about ports nobody asked for.
        const std::string_view storedKind =
            PortKinds[static_cast<std::size_t>(PortKindIndex(entry_.PortKind))];
        const std::vector<std::string> serial =
            storedKind == "COM" ? PortNames("COM") : std::vector<std::string>{};
        const std::vector<std::string> parallel =
            storedKind == "LPT" ? PortNames("LPT") : std::vector<std::string>{};
        // The indices in `pre` refer to the port lists in `pre`, so the boxes below are filled
        // from those and not from `serial` or `parallel`.
        const PortPreselection pre = PreselectPort(entry_, serial, parallel);
        cmbPortType_->setCurrentIndex(pre.kindIndex);
        const std::string_view kind = PortKinds[static_cast<std::size_t>(pre.kindIndex)];
        ShowPortPanel(kind);
        if (kind == "COM") {
            FillPortList(cmbSerial_, pre.serialPorts);
            cmbSerial_->setCurrentIndex(pre.serialIndex);
            cmbBaudrate_->setCurrentIndex(pre.baudIndex);
        } else if (kind == "LPT") {
            FillPortList(cmbParallelList_, pre.parallelPorts);
            cmbParallelList_->setCurrentIndex(pre.parallelIndex);
        } else if (kind == "NET") {
            txtIPAddress_->setText(Q(pre.address));
        }
        txtNotes_->setText(Q(entry_.Notes));
        cmbToolVariant_->setCurrentIndex(ToolVariantIndex(variants_, entry_.ToolVariant));
    }

    // Cleared on each preparation; btnOKClick sets it again after a successful save.
    listChanged_ = false;
    ApplyLanguageFont(this, app_.Texts().Font());
    // The font resizes labels to their text; the columns stay as designed.
    KeepLabelColumn(lblPortType_, 16, kGroupInputLeft);
    // In panel coordinates the inputs start at 138 - 8 = 130, which leaves these labels 118 wide.
    for (QLabel* label : {lblSerial_, lblBaudrate_, lblParallelList_, lblIPAddress_})
        KeepLabelColumn(label, 8, kGroupInputLeft - 8);
    KeepLabelColumn(lblNotes_, kMargin, kInputLeft);
    KeepLabelColumn(lblToolVariant_, kMargin, kInputLeft);
    // This text has no input beside it and takes the width of the panel, 382 - 16 = 366.
    lblUSB_->setGeometry(8, 4, pnlUSB_->width() - 16, kRowHeight);
    // The model list starts where its label ends.
    lblPrinterName_->adjustSize();
    // Keeps the width that adjustSize measured but restores the row height, so the text stays
    // centred beside the model list.
    lblPrinterName_->setGeometry(kMargin, kMargin, lblPrinterName_->width(), kRowHeight);
    // With a label 100 wide, right() is 115, the list starts at 120 and gets 430 - 16 - 120 = 294,
    // so its right edge stays at the margin whatever the language.
    const int modelLeft = std::max(lblPrinterName_->geometry().right() + 5, kMargin);
    cmbPrinterName_->setGeometry(modelLeft, kMargin, kClientWidth - kMargin - modelLeft, kRowHeight);
}

// Replaces the captions given in buildControls. It runs on each preparation, so a language changed
// in between applies the next time the dialog is shown.
void T_frmPrinterManage_Label::InitLanguage() {
    const Localization& texts = app_.Texts();
    const auto text = [&](std::string_view key) { return Q(texts.TextOf(key)); };
    setWindowTitle(text("FormPrinterManage_Caption"));
    lblPrinterName_->setText(text("FormPrinterManage_lblPrinterName"));
    gpbPortInformation_->setTitle(text("FormPrinterManage_gpbPortInformation"));
    lblPortType_->setText(text("FormPrinterManage_lblPortType"));
    lblUSB_->setText(text("FormPrinterManage_lblUSB"));
    lblSerial_->setText(text("FormPrinterManage_lblSerial"));
    lblBaudrate_->setText(text("FormPrinterManage_lblBaudrate"));
    lblParallelList_->setText(text("FormPrinterManage_lblParallelList"));
    lblIPAddress_->setText(text("FormPrinterManage_lblIPAddress"));
    btnSearchNetwork_->setText(text("FormPrinterManage_btnSearchNetwork"));
    const std::string separator = texts.TextOf("Lang_All_00010002_11");
    lblNotes_->setText(Q(texts.TextOf("Lang_All_00010031_11") + separator));
    lblToolVariant_->setText(Q(texts.TextOf("Lang_All_00210351_11") + separator));
    btnConnectTest_->setText(text("FormPrinterManage_btnConnectTest"));
    btnOK_->setText(text("FormPrinterManage_btnOK"));
    btnClose_->setText(text("_Close"));
}

// Rebuilds variants_ and its list together for the selected model. A negative selectIndex asks for
// the model's own default, which is the first variant or no selection; any other value is used as
// it stands.
void T_frmPrinterManage_Label::RefreshToolVariants(int selectIndex) {
    const std::string model = S(cmbPrinterName_->currentText());
    variants_ = ToolVariantChoices(app_.FeatureRegistry(), model, app_.Texts(), app_.RowsMarker());
    // Models whose first variant is the usual one have it preselected; the others make the user
    // choose, since a wrong variant picks the wrong firmware generation.
    if (selectIndex < 0) {
        const auto object = app_.FeatureRegistry().SelectFeatureClass(model);
        // The flags are applied before PreselectFirst is read, so the choice rests on the object
        // as they leave it.
        app_.FeatureRegistry().ApplyRegistryFlags(*object, model, app_.RowsMarker());
        if (object->PreselectFirst && !variants_.empty())
            selectIndex = 0;
    }
    // Clearing and refilling would emit currentIndexChanged for passing states, such as the first
    // item added to an empty box becoming current. The signals stay blocked to the end of the
    // method, which is why cmbToolVariantChange is called directly below.
    const QSignalBlocker block(cmbToolVariant_);
    cmbToolVariant_->clear();
    for (const ToolVariantChoice& choice : variants_)
        cmbToolVariant_->addItem(Q(choice.display));
    // Needed for -1 as well: Qt has already selected the first added item, and without this line
    // the user would not be made to choose.
    cmbToolVariant_->setCurrentIndex(selectIndex);
    cmbToolVariantChange();
}

// Exactly one panel shows for a known kind; any other text hides all four.
void T_frmPrinterManage_Label::ShowPortPanel(std::string_view kind) {
    pnlUSB_->setVisible(kind == "USB");
    pnlSerial_->setVisible(kind == "COM");
    pnlParallel_->setVisible(kind == "LPT");
    pnlNet_->setVisible(kind == "NET");
}

// Calling an empty std::function would throw, so a missing lister counts as a machine without
// ports.
std::vector<std::string> T_frmPrinterManage_Label::PortNames(std::string_view kind) const {
    return ports_ ? ports_(kind) : std::vector<std::string>{};
}

// Qt selects the first item added to the emptied box, so callers set the index they want
// afterwards.
void T_frmPrinterManage_Label::FillPortList(QComboBox* box, const std::vector<std::string>& ports) {
    box->clear();
    for (const std::string& port : ports)
        box->addItem(Q(port));
}

void T_frmPrinterManage_Label::cmbPrinterNameChange() {
    RefreshToolVariants(-1);
}

// Puts the defaults of the chosen kind into its panel, replacing an earlier choice or a typed
// address even when the same kind is picked again.
void T_frmPrinterManage_Label::cmbPortTypeChange() {
    const std::string kind = S(cmbPortType_->currentText());
    ShowPortPanel(kind);
    // Only the ports of the chosen kind are asked for.
    const std::vector<std::string> serial = kind == "COM" ? PortNames("COM") : std::vector<std::string>{};
    const std::vector<std::string> parallel = kind == "LPT" ? PortNames("LPT") : std::vector<std::string>{};
    const PortControls defaults = PortKindDefaults(kind, serial, parallel);
    if (kind == "COM") {
        FillPortList(cmbSerial_, serial);
        // findText returns -1 for a port that is not listed, which leaves the box without a
        // selection and its text empty.
        cmbSerial_->setCurrentIndex(cmbSerial_->findText(Q(defaults.serialPort)));
        cmbBaudrate_->setCurrentIndex(cmbBaudrate_->findText(Q(defaults.baudRate)));
    } else if (kind == "LPT") {
        FillPortList(cmbParallelList_, parallel);
        cmbParallelList_->setCurrentIndex(cmbParallelList_->findText(Q(defaults.parallelPort)));
    } else if (kind == "NET") {
        txtIPAddress_->setText(Q(defaults.address));
    }
}

void T_frmPrinterManage_Label::cmbToolVariantChange() {
    const int index = cmbToolVariant_->currentIndex();
    // The test for a negative index comes first, because -1 cast to size_t would be a huge number.
    // Without a selection the description is emptied, so no text of an earlier variant remains.
    if (index >= 0 && static_cast<std::size_t>(index) < variants_.size())
        memoToolVariant_->setPlainText(Q(variants_[static_cast<std::size_t>(index)].description));
    else
        memoToolVariant_->clear();
}

// Reads every port control, including those on hidden panels, so values of other kinds may be
// filled in beside the chosen `kind`.
PortControls T_frmPrinterManage_Label::CurrentPortControls() const {
    PortControls controls;
    controls.kind = S(cmbPortType_->currentText());
    controls.serialPort = S(cmbSerial_->currentText());
    controls.baudRate = S(cmbBaudrate_->currentText());
    controls.parallelPort = S(cmbParallelList_->currentText());
    controls.address = S(txtIPAddress_->text());
    return controls;
}

void T_frmPrinterManage_Label::btnConnectTestClick() {
    // The controls are read here, on the GUI thread; the test itself runs on the window's runner.
    const PortControls controls = CurrentPortControls();
    // `controls` is captured by value because the click handler's local copy may be gone while the
    // test still runs.
    Runner().RunVoid(Q(app_.Texts().TextOf("FormCommon_Busy")), [this, controls] {
        DialogConnectionTest(app_.Link(), controls, app_.prompter(), app_.Texts(),
                             app_.VornVar() ? &app_.VornVar()->ConnectionFactory : nullptr);
    });
}

void T_frmPrinterManage_Label::btnOKClick() {
    // Stays without a value when no variant is selected, so PrinterManagerOk can tell a missing
    // choice from a variant whose key is empty.
    std::optional<std::string> variantKey;
    const int index = cmbToolVariant_->currentIndex();
    if (index >= 0 && static_cast<std::size_t>(index) < variants_.size())
        variantKey = variants_[static_cast<std::size_t>(index)].key;
    PrinterListFile file(listPath_);
    const ManagerOkResult result =
        PrinterManagerOk(file, mode_, entryIndex_, S(cmbPrinterName_->currentText()), CurrentPortControls(),
                         S(txtNotes_->text()), variantKey, app_.prompter(), app_.Texts());
    // When nothing was saved the dialog stays open with the user's input intact.
    if (!result.saved)
        return;
    // Set before accept(), so code reacting to the closing dialog already sees the change.
    listChanged_ = true;
    accept();
}

void T_frmPrinterManage_Label::btnSearchNetworkClick() {
    // Preset options are used as they are; otherwise the defaults are completed with the local
    // subnets, determined anew on each click.
    DiscoveryOptions options = searchOptions_.value_or(DiscoveryOptions{});
    if (!searchOptions_)
        options.subnets = LocalSubnets();
    T_frmNetworkSearch search(app_.Texts(), std::move(options), this);
    // The address changes only if the search was accepted with a pick; a cancelled search keeps
    // the typed one. The list file is not touched until OK.
    if (search.exec() == QDialog::Accepted && search.Picked())
        txtIPAddress_->setText(Q(NetworkAddressText(*search.Picked())));
}

} // namespace vorn
