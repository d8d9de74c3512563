/*
 * Manages the files kept in a printer's storage: downloads a file with progress and cancel, and
 * lists, prints and deletes pictures, templates and automatic templates. Each button reads the
 * widgets first, passes copies to a StorageManager call on the exchange runner, and updates the
 * lists, the capacity line or the captions from the result. A download shares a TransferState with
 * the window: a timer polls its block counters, and its cancel flag stops the sender. The download
 * button's caption is itself state, telling whether a press starts or cancels. Texts are loaded on
 * the first show, before the storage is opened.
 */
#include "gui/storage_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"
#include "tools/simple_actions.h"
#include "transfer/picture_conversion.h"
#include "transfer/transfer_messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

namespace vorn {
namespace {

constexpr int kRow = 24;
constexpr int kButtonWidth = 170;
constexpr int kButtonHeight = 27;
// Lists begin at x 8 and so end at 468, which leaves 12 pixels before the button column at 480.
constexpr int kListWidth = 460;
constexpr int kProgressIntervalMs = 20;

// The values travel as plain int through the button table in buildControls to the method
// SectionAction.
enum SectionAction { kList = 0, kPrint = 1, kDeleteSelected = 2, kDeleteAll = 3 };

// Column 0 holds the storage area and column 1 the file name. SelectedEntry and Rows read entries
// back from these cells, so the column order matters beyond display. Headers come later, from
// LanguageIni.
QTreeWidget* MakeList(QWidget* parent, const char* name, int x, int y, int h) {
    auto* list = Placed<QTreeWidget>(parent, name, {x, y, kListWidth, h});
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->resizeSection(0, 120);
    return list;
}

/// A print-setting field: digits only (Backspace, Enter and Delete edit as usual), at most four; an
/// empty field or a value below 0 becomes "0" when it is left.
QLineEdit* MakeNumberField(QWidget* parent, const char* name, const char* text, int x) {
    auto* edit = Placed<QLineEdit>(parent, name, {x, 0, 48, kRow}, text);
    DigitsOnly(edit, 4);
    // editingFinished comes on Enter or when the field loses focus, so the field may be empty
    // while the user is still typing.
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        if (edit->text().isEmpty() || edit->text().toInt() < 0)
            edit->setText(QStringLiteral("0"));
    });
    return edit;
}

} // namespace

TfrmDLFile::TfrmDLFile(AppState& app, StorageManager& manager, QWidget* parent)
    : ToolDialog(parent), app_(app), manager_(manager) {
    setObjectName("TfrmDLFile");
    setModal(true);
    setWindowTitle(QString::fromUtf8("文件管理"));
    setFixedSize(660, 624);
    buildControls();
    // The timer is only prepared here; DownloadOrCancel starts it and the end of a download or a
    // cancel stops it.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] { RefreshProgress(); });
}

// Creates the controls with built-in texts, which LanguageIni replaces on the first show.
// Positions inside the group box and the settings panel are relative to those parents, not to the
// window.
void TfrmDLFile::buildControls() {
    gpbDLFiles_ = new QGroupBox(QString::fromUtf8("文件下载"), this);
    gpbDLFiles_->setObjectName("gpbDLFiles");
    gpbDLFiles_->setGeometry(8, 8, 644, 206);
    QWidget* g = gpbDLFiles_;

    lblDFUType_ = Placed<QLabel>(g, "lblDFUType", {12, 22, 100, kRow}, "文件类型：");
    cmbFileType_ = new QComboBox(g);
    cmbFileType_->setObjectName("cmbFileType");
    cmbFileType_->setGeometry(116, 22, 150, kRow);
    lblCarPosi_ = Placed<QLabel>(g, "lblCarPosi", {290, 22, 90, kRow}, "存储器：");
    ComboBox1_ = new QComboBox(g);
    ComboBox1_->setObjectName("ComboBox1");
    ComboBox1_->setGeometry(384, 22, 120, kRow);

    // The scale pair and the command-set pair below occupy the same place at y 52;
    // cmbFileTypeChange shows one and hides the other.
    lblImageTimes_ = Placed<QLabel>(g, "lblImageTimes", {12, 52, 100, kRow}, "放大倍数：");
    cmbImageTimes_ = new QComboBox(g);
    cmbImageTimes_->setObjectName("cmbImageTimes");
    cmbImageTimes_->setGeometry(116, 52, 80, kRow);
    for (std::string_view factor : kScaleFactorTexts)
        cmbImageTimes_->addItem(Q(factor));
    lblPPL_File_ = Placed<QLabel>(g, "lblPPL_File", {12, 52, 100, kRow}, "指令集：");
    cmbPPL_ = new QComboBox(g);
    cmbPPL_->setObjectName("cmbPPL");
    cmbPPL_->setGeometry(116, 52, 80, kRow);

    lblSelectFile_ = Placed<QLabel>(g, "lblSelectFile", {12, 82, 100, kRow}, "文件名：");
    txtFilePath_ = new QLineEdit(g);
    txtFilePath_->setObjectName("txtFilePath");
    txtFilePath_->setGeometry(116, 82, 340, kRow);
    // Read-only, so that a path gets in through ChooseFile, which has the name checked first.
    txtFilePath_->setReadOnly(true);
    Button7_ = Placed<QPushButton>(g, "Button7", {460, 81, 32, kButtonHeight}, "...");
    btnDLFile_ = Placed<QPushButton>(g, "btnDLFile", {500, 81, 130, kButtonHeight}, "下载");

    // The print settings sit on a panel of their own, so one setVisible call shows or hides the
    // whole row.
    pnlPrintSettings_ = new QWidget(g);
    pnlPrintSettings_->setObjectName("pnlPrintSettings");
    pnlPrintSettings_->setGeometry(12, 112, 620, kRow);
    lblPrintWidth_ = Placed<QLabel>(pnlPrintSettings_, "lblPrintableWidth", {0, 0, 70, kRow}, "打印宽度");
    txtPrintWidth_ = MakeNumberField(pnlPrintSettings_, "txtPrintWidth", "100", 72);
    lblUnitWidth_ = Placed<QLabel>(pnlPrintSettings_, "lblUnitWidth", {122, 0, 26, kRow}, "mm");
    lblPrintHeight_ = Placed<QLabel>(pnlPrintSettings_, "lblPrintableHeight", {152, 0, 70, kRow}, "打印高度");
    txtPrintHeight_ = MakeNumberField(pnlPrintSettings_, "txtPrintHeight", "80", 224);
    lblUnitHeight_ = Placed<QLabel>(pnlPrintSettings_, "lblUnitHeight", {274, 0, 26, kRow}, "mm");
    lblColumnOffset_ = Placed<QLabel>(pnlPrintSettings_, "lblDColumnOffset", {304, 0, 90, kRow}, "列偏移");
    txtColumnOffset_ = MakeNumberField(pnlPrintSettings_, "txtColumnOffset", "0", 396);
    lblRowOffset_ = Placed<QLabel>(pnlPrintSettings_, "lblDRowOffset", {452, 0, 90, kRow}, "行偏移");
    txtRowOffset_ = MakeNumberField(pnlPrintSettings_, "txtRowOffset", "0", 546);

    lblPrintImagePosition_ =
        Placed<QLabel>(g, "lblPrintImagePosition", {12, 112, 130, kRow}, "图片起始位置：");
    edtPrintImagePosition_ = MakeNumberField(g, "edtPrintImagePosition", "0", 146);
    // MakeNumberField places its field at y 0, which suits the panel; this one belongs directly to
    // the group box and has to be moved down to its label's row.
    edtPrintImagePosition_->move(146, 112);
    lblPrintImagePosition_->hide();
    edtPrintImagePosition_->hide();

    lblProgressInfo_F_ = Placed<QLabel>(g, "lblProgressInfo_F", {12, 144, 100, kRow}, "Download:");
    ProgressBar2_ = new QProgressBar(g);
    ProgressBar2_->setObjectName("ProgressBar2");
    ProgressBar2_->setGeometry(116, 146, 330, 20);
    ProgressBar2_->setTextVisible(false);
    Label1_ = Placed<QLabel>(g, "Label1", {452, 144, 60, kRow}, "0");
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2_ = Placed<QLabel>(g, "Label2", {516, 144, 116, kRow}, "");
    lblSpace_File_ = Placed<QLabel>(g, "lblSpace_File", {12, 174, 620, kRow}, "");
    // Texts that change while the window is open keep their room when the language font fits the
    // labels to the texts they had then.
    for (QLabel* label : {Label1_, Label2_, lblSpace_File_})
        label->setMinimumWidth(label->width());
    lblSpace_File_->hide();
    // The progress row has to start hidden: RefreshProgress takes a hidden bar as the sign that
    // its maximum and total text are not set yet.
    ShowProgress(false);

    const int sectionX = 8;
    // Buttons in a section are 30 pixels apart and 27 high. The fourth picture button ends at 334
    // + 27 = 361, just inside the list, which ends at 244 + 118 = 362.
    const int buttonX = 480;
    lblImages_ = Placed<QLabel>(this, "lblImages", {sectionX, 220, 200, kRow}, "图片：");
    lvFonts_ = MakeList(this, "lvFonts", sectionX, 244, 118);
    btnGetAllImage_ = Placed<QPushButton>(this, "btnGetAllImage", {buttonX, 244, kButtonWidth, kButtonHeight},
                                          "获取所有图片");
    btnPrintImage_ = Placed<QPushButton>(this, "btnPrintImage", {buttonX, 274, kButtonWidth, kButtonHeight},
                                         "打印选定图片");
    btnDelCurImage_ = Placed<QPushButton>(this, "btnDelCurImage", {buttonX, 304, kButtonWidth, kButtonHeight},
                                          "删除选定图片");
    btnDelAllImage_ = Placed<QPushButton>(this, "btnDelAllImage", {buttonX, 334, kButtonWidth, kButtonHeight},
                                          "删除所有图片");

    lblTemplates_ = Placed<QLabel>(this, "lblTemplates", {sectionX, 368, 200, kRow}, "模板：");
    ListView1_ = MakeList(this, "ListView1", sectionX, 392, 118);
    btnGetAllTmp_ = Placed<QPushButton>(this, "btnGetAllTmp", {buttonX, 392, kButtonWidth, kButtonHeight},
                                        "获取所有模板");
    btnPrintTmp_ =
        Placed<QPushButton>(this, "btnPrintTmp", {buttonX, 422, kButtonWidth, kButtonHeight}, "打印选定模板");
    btnDelCurTmp_ = Placed<QPushButton>(this, "btnDelCurTmp", {buttonX, 452, kButtonWidth, kButtonHeight},
                                        "删除选定模板");
    btnDelAllTmp_ = Placed<QPushButton>(this, "btnDelAllTmp", {buttonX, 482, kButtonWidth, kButtonHeight},
                                        "删除所有模板");

    lblAutoTemplates_ = Placed<QLabel>(this, "lblAutoTemplates", {sectionX, 516, 200, kRow}, "自动模板：");
    lsbAutoTmp_ = new QListWidget(this);
    lsbAutoTmp_->setObjectName("lsbAutoTmp");
    lsbAutoTmp_->setGeometry(sectionX, 540, kListWidth, 76);
    btnGetAutoTmp_ = Placed<QPushButton>(this, "btnGetAutoTmp", {buttonX, 528, kButtonWidth, kButtonHeight},
                                         "获取自动模板");
    btnPrintAutoTmp_ = Placed<QPushButton>(this, "btnPrintAutoTmp",
                                           {buttonX, 558, kButtonWidth, kButtonHeight}, "打印自动模板");
    btnDeleteAutoTmp_ = Placed<QPushButton>(this, "btnDeleteAutoTmp",
                                            {buttonX, 588, kButtonWidth, kButtonHeight}, "删除自动模板");
    btnSwitchAutoform_ = Placed<QPushButton>(this, "btnSwitchAutoform",
                                             {sectionX + 250, 516, 210, kButtonHeight}, "开启自动标签模式");
    // The button starts at y 516 and the list below it at 540. At 22 pixels it ends at 538; the
    // usual 27 would reach 543 and overlap the list.
    btnSwitchAutoform_->setFixedHeight(22);

    // Every control that starts an exchange is off while one runs; the download button stays on, as
    // it cancels a running download.
    for (QWidget* control : std::initializer_list<QWidget*>{
             cmbFileType_, ComboBox1_, cmbImageTimes_, cmbPPL_, Button7_, btnGetAllImage_, btnPrintImage_,
             btnDelCurImage_, btnDelAllImage_, btnGetAllTmp_, btnPrintTmp_, btnDelCurTmp_, btnDelAllTmp_,
             btnGetAutoTmp_, btnPrintAutoTmp_, btnDeleteAutoTmp_, btnSwitchAutoform_})
        Runner().AddControl(control);

    // activated fires when the user picks an entry, not on setCurrentIndex, so code that sets an
    // index must call the handler itself, as showEvent does.
    connect(cmbFileType_, &QComboBox::activated, this, [this] { cmbFileTypeChange(); });
    connect(ComboBox1_, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(cmbPPL_, &QComboBox::activated, this, [this] {
        // Another command set: what the lists show no longer belongs to it.
        lvFonts_->clear();
        ListView1_->clear();
        lsbAutoTmp_->clear();
    });
    connect(Button7_, &QPushButton::clicked, this, [this] {
        const QString filter =
            FileType() == StorageFileType::Picture ? QStringLiteral("*.bmp") : QStringLiteral("*.prn");
        const QString path = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
        // The path is empty when the file dialog was cancelled; the earlier choice then stays.
        if (!path.isEmpty())
            ChooseFile(path);
    });
    connect(btnDLFile_, &QPushButton::clicked, this, [this] { DownloadOrCancel(); });
    // Each row ties a button to a file type and an action. The automatic templates have no
    // delete-all row.
    const std::pair<QPushButton*, std::pair<StorageFileType, int>> sections[] = {
        {btnGetAllImage_, {StorageFileType::Picture, kList}},
        {btnPrintImage_, {StorageFileType::Picture, kPrint}},
        {btnDelCurImage_, {StorageFileType::Picture, kDeleteSelected}},
        {btnDelAllImage_, {StorageFileType::Picture, kDeleteAll}},
        {btnGetAllTmp_, {StorageFileType::Template, kList}},
        {btnPrintTmp_, {StorageFileType::Template, kPrint}},
        {btnDelCurTmp_, {StorageFileType::Template, kDeleteSelected}},
        {btnDelAllTmp_, {StorageFileType::Template, kDeleteAll}},
        {btnGetAutoTmp_, {StorageFileType::AutoTemplate, kList}},
        {btnPrintAutoTmp_, {StorageFileType::AutoTemplate, kPrint}},
        {btnDeleteAutoTmp_, {StorageFileType::AutoTemplate, kDeleteSelected}},
    };
    for (const auto& [button, what] : sections) {
        // Type and action are copied into the handler, because the table is local and gone by the
        // time a button is clicked.
        const auto [type, action] = what;
        connect(button, &QPushButton::clicked, this, [this, type, action] { SectionAction(type, action); });
    }
    connect(btnSwitchAutoform_, &QPushButton::clicked, this, [this] { SwitchAutoform(); });
}

// Call it after buildControls, as it changes existing controls. The file type is locked, and
// showEvent selects the first one, pictures. The start position appears here; its text goes to
// Print in both kinds of window, starting as "0".
void TfrmDLFile::MakeCompact() {
    setObjectName("TfrmDLFile_Lirn");
    cmbFileType_->setEnabled(false);
    lblPrintImagePosition_->show();
    edtPrintImagePosition_->show();
}

// Loads the texts and refills three combo boxes, which loses their selection; showEvent therefore
// sets the indexes afterwards.
void TfrmDLFile::LanguageIni() {
    const TextSource& t = app_.Texts();
    auto q = [&t](std::string_view key) { return Q(t.textOf(key)); };
    setWindowTitle(q("FormDLFile_Caption"));
    gpbDLFiles_->setTitle(q("FormDLFile_gpbDLFiles"));
    lblImageTimes_->setText(q("FormDLFile_lblImageTimes"));
    lblPPL_File_->setText(q("FormDLFile_lblPPL_File"));
    lblDFUType_->setText(q("FormDLFile_lblDFUType"));
    lblSelectFile_->setText(q("FormDLFile_lblSelectFile"));
    lblCarPosi_->setText(q("FormDLFile_lblCarPosi"));
    lblProgressInfo_F_->setText(q("FormDLF_ProgressInfo"));
    lblImages_->setText(q("FormDLFile_cmbFileType_1"));
    lblTemplates_->setText(q("FormDLFile_cmbFileType_2"));
    lblAutoTemplates_->setText(q("FormDLFile_cmbFileType_3"));
    const std::pair<QPushButton*, const char*> buttons[] = {
        {btnGetAllImage_, "FormDLFile_btnGetAllImage"},    {btnPrintImage_, "FormDLFile_btnPrintImage"},
        {btnDelCurImage_, "FormDLFile_btnDelCurImage"},    {btnDelAllImage_, "FormDLFile_btnDelAllImage"},
        {btnGetAllTmp_, "FormDLFile_btnGetAllTmp"},        {btnPrintTmp_, "FormDLFile_btnPrintTmp"},
        {btnDelCurTmp_, "FormDLFile_btnDelCurTmp"},        {btnDelAllTmp_, "FormDLFile_btnDelAllTmp"},
        {btnGetAutoTmp_, "FormDLFile_btnGetAutoTmp"},      {btnPrintAutoTmp_, "FormDLFile_btnPrintAutoTmp"},
        {btnDeleteAutoTmp_, "FormDLFile_btnDeleteAutoTmp"}};
    for (const auto& [button, key] : buttons)
        button->setText(q(key));
    btnSwitchAutoform_->setText(q("FormDLFile_btnSwitchAutoform1"));
    lvFonts_->setHeaderLabels({q("FormDLF_lvFontsItem0"), q("FormDLFile_lvImagesItem1")});
    ListView1_->setHeaderLabels({q("FormDLF_lvFontsItem0"), q("FormDLFile_lvModulItem1")});
    lblPrintWidth_->setText(q("FormPrintTextLabel_lblPrintableWidth"));
    lblPrintHeight_->setText(q("FormPrintTextLabel_lblPrintableHeight"));
    lblColumnOffset_->setText(q("FormPrintTextLabel_lblDColumnOffset"));
    lblRowOffset_->setText(q("FormPrintTextLabel_lblDRowOffset"));
    lblPrintImagePosition_->setText(q("FormDLFile_lblPrintImagePosition"));
    // These two texts are also keys: rows are written with them and SelectedEntry and Rows compare
    // column 0 with textRam_. Changing them while a list has rows would make RAM entries read back
    // as flash.
    textRam_ = q("FormDLFile_cmbLakeBoart1");
    textFlash_ = q("FormDLFile_cmbLakeBoart2");
    // The download button shows one of these two texts, and DownloadOrCancel compares the caption
    // with textCC_ to know its state. The two must therefore differ in each language.
    textDL_ = q("msgDL");
    textCC_ = q("msgCC");
    btnDLFile_->setText(textDL_);

    // The order of the items must match the values of StorageFileType, because FileType casts the
    // index directly.
    cmbFileType_->clear();
    cmbFileType_->addItems(
        {q("FormDLFile_cmbFileType_1"), q("FormDLFile_cmbFileType_2"), q("FormDLFile_cmbFileType_3")});
    ComboBox1_->clear();
    ComboBox1_->addItems({textRam_, textFlash_});
    cmbPPL_->clear();
    // These entries are not translated, since the chosen text itself is sent along as the
    // request's template language.
    for (std::string_view language : kTemplateLanguages)
        cmbPPL_->addItem(Q(language));
    // Comes after the texts, as the labels are fitted to the texts they hold at this moment.
    ApplyLanguageFont(this, app_.Texts().Font());
}

void TfrmDLFile::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    // A later show event must not refill the combo boxes or open the storage again.
    shownOnce_ = true;
    // SetTemplateStatus: the template sections are on only for the models that keep templates.
    const bool templates = manager_.TemplatesEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblTemplates_, btnGetAllTmp_, btnPrintTmp_, btnDelCurTmp_, btnDelAllTmp_, lblAutoTemplates_,
             btnGetAutoTmp_, btnPrintAutoTmp_, btnDeleteAutoTmp_, btnSwitchAutoform_})
        w->setEnabled(templates);
    LanguageIni();
    // Has to follow LanguageIni, which has just refilled the boxes. Setting an index fires no
    // activated signal, hence the direct call of cmbFileTypeChange below.
    ComboBox1_->setCurrentIndex(static_cast<int>(StorageArea::Flash));
    cmbImageTimes_->setCurrentIndex(0);
    cmbPPL_->setCurrentIndex(0);
    cmbFileType_->setCurrentIndex(0);
    cmbFileTypeChange();
    Runner().Run<Capacity>(
        QString(), [this] { return manager_.Open(); },
        [this](Capacity capacity) {
            ShowCapacity(capacity);
            cmbFileTypeChange(); // the printer's language decides the print-setting row
        });
}

StorageFileType TfrmDLFile::FileType() const {
    // An empty combo box has index -1; the lower bound turns that into 0, the first file type.
    return static_cast<StorageFileType>(std::max(0, cmbFileType_->currentIndex()));
}

StorageArea TfrmDLFile::Area() const {
    // Everything but index 0 counts as flash, including the -1 of an empty box.
    return ComboBox1_->currentIndex() == 0 ? StorageArea::Ram : StorageArea::Flash;
}

void TfrmDLFile::cmbFileTypeChange() {
    const StorageFileType type = FileType();
    const bool picture = type == StorageFileType::Picture;
    lblPPL_File_->setVisible(!picture);
    cmbPPL_->setVisible(!picture);
    lblImageTimes_->setVisible(picture);
    cmbImageTimes_->setVisible(picture);
    // A path chosen for the former type no longer fits: a *.bmp picked as a picture must not go
    // out as a template.
    txtFilePath_->clear();
    const bool settings = manager_.PrintSettingsShown(type);
    pnlPrintSettings_->setVisible(settings);
    const QString unit = Q(manager_.PrintSettingsUnit());
    lblUnitWidth_->setText(unit);
    lblUnitHeight_->setText(unit);
}

// Asks for the space and the picture list of the chosen area in one job, so both results arrive
// together. The template lists keep their rows.
void TfrmDLFile::ComboBox1Change() {
    const StorageArea area = Area();
    struct Both {
        Capacity capacity;
        StorageListing listing;
    };
    Runner().Run<Both>(
        QString(),
        [this, area] {
            Both both;
            both.capacity = manager_.GetSpace(area);
            both.listing = manager_.List(StorageFileType::Picture, area);
            return both;
        },
        [this](Both both) {
            ShowCapacity(both.capacity);
            FillList(StorageFileType::Picture, both.listing);
        });
}

void TfrmDLFile::ShowCapacity(const Capacity& capacity) {
    if (!capacity.ok)
        return; // the label keeps what it showed
    lblSpace_File_->setText(Q(capacity.text));
    lblSpace_File_->show();
}

void TfrmDLFile::FillList(StorageFileType type, const StorageListing& listing) {
    // Without the replace mark the listing leaves the rows on screen as they are.
    if (!listing.replace)
        return;
    if (type == StorageFileType::AutoTemplate) {
        lsbAutoTmp_->clear();
        if (!listing.autoLine.empty())
            lsbAutoTmp_->addItem(Q(listing.autoLine));
        // The mode is optional in a listing. When it is absent, the flag and the switch button's
        // caption keep their last state.
        if (listing.autoformOn) {
            autoformOn_ = *listing.autoformOn;
            btnSwitchAutoform_->setText(Q(app_.Texts().textOf(
                autoformOn_ ? "FormDLFile_btnSwitchAutoform2" : "FormDLFile_btnSwitchAutoform1")));
        }
        return;
    }
    // Automatic templates have returned above, so whatever is not a picture here is a template.
    QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
    list->clear();
    for (const StorageEntry& entry : listing.entries) {
        // Giving the list as parent appends the row and makes the list its owner.
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, entry.area == StorageArea::Ram ? textRam_ : textFlash_);
        item->setText(1, Q(entry.name));
    }
}

// Turns the selected row back into an area and a name. Automatic templates have no rows of this
// kind, so for them the result is empty.
std::optional<StorageEntry> TfrmDLFile::SelectedEntry(StorageFileType type) const {
    const QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
    const QTreeWidgetItem* item = list->currentItem();
    // A tree can have a current item that is not selected, so both are tested; otherwise an entry
    // the user has not highlighted could be printed or deleted.
    if (type == StorageFileType::AutoTemplate || item == nullptr || !item->isSelected())
        return std::nullopt;
    return StorageEntry{item->text(0) == textRam_ ? StorageArea::Ram : StorageArea::Flash, S(item->text(1))};
}

// Reads the rows shown back into entries. DeleteAll receives this snapshot of the list rather than
// a new listing.
std::vector<StorageEntry> TfrmDLFile::Rows(StorageFileType type) const {
    std::vector<StorageEntry> rows;
    const QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.push_back({item->text(0) == textRam_ ? StorageArea::Ram : StorageArea::Flash, S(item->text(1))});
    }
    return rows;
}

PictureSettings TfrmDLFile::Settings() const {
    return {S(txtPrintWidth_->text()), S(txtPrintHeight_->text()), S(txtColumnOffset_->text()),
            S(txtRowOffset_->text())};
}

// Runs one section button. The widgets are read before the job starts, and the job works on copies
// of what was read.
void TfrmDLFile::SectionAction(StorageFileType type, int action) {
    const StorageArea area = Area();
    if (action == kList) {
        Runner().Run<StorageListing>(
            QString(), [this, type, area] { return manager_.List(type, area); },
            [this, type](StorageListing listing) { FillList(type, listing); });
        return;
    }
    if (action == kPrint) {
        // With nothing selected the entry is empty and still goes to the manager, which gets to
        // handle that case.
        const auto entry = SelectedEntry(type);
        const PictureSettings settings = Settings();
        const std::string position = S(edtPrintImagePosition_->text());
        Runner().RunVoid(QString(), [this, type, entry, settings, position] {
            manager_.Print(type, entry, settings, position);
        });
        return;
    }
    const auto entry = SelectedEntry(type);
    const std::vector<StorageEntry> rows = Rows(type);
    const bool all = action == kDeleteAll;
    Runner().Run<std::optional<Capacity>>(
        QString(),
        [this, type, entry, rows, area, all] {
            return all ? manager_.DeleteAll(type, rows, area) : manager_.Delete(type, entry, area);
        },
        [this, type, entry, all](std::optional<Capacity> capacity) {
            if (capacity)
                ShowCapacity(*capacity);
            if (type == StorageFileType::AutoTemplate) {
                // This section shows a single line rather than rows, so a deletion empties the
                // box.
                lsbAutoTmp_->clear();
                return;
            }
            QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
            if (all) {
                list->clear();
            } else if (entry) {
                delete list->currentItem();
            }
        });
}

// Passes the present mode to the manager and takes the new one from the result instead of flipping
// the flag itself. If the switch was not done, flag and caption stay.
void TfrmDLFile::SwitchAutoform() {
    const bool on = autoformOn_;
    Runner().Run<AutoformSwitchResult>(
        QString(), [this, on] { return manager_.SwitchAutoform(on); },
        [this](AutoformSwitchResult result) {
            if (!result.done)
                return;
            autoformOn_ = result.nowOn;
            btnSwitchAutoform_->setText(Q(app_.Texts().textOf(
                autoformOn_ ? "FormDLFile_btnSwitchAutoform2" : "FormDLFile_btnSwitchAutoform1")));
        });
}

bool TfrmDLFile::ChooseFile(const QString& path) {
    // The check sees the bare file name: for "C:/labels/a.bmp" it gets "a.bmp". A refused name
    // leaves the former path in the field.
    const std::string name = S(QFileInfo(path).fileName());
    if (!manager_.CheckChosenName(name))
        return false;
    txtFilePath_->setText(path);
    return true;
}

void TfrmDLFile::ShowProgress(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar2_, lblProgressInfo_F_, Label1_, Label2_})
        w->setVisible(shown);
}

// Called by the timer while the download job counts blocks. With 10 blocks of 4 KB the bar runs
// from 0 to 10 and the total reads 40; after 3 blocks the bar stands at 3 and the label at 12.
void TfrmDLFile::RefreshProgress() {
    TransferState& transfer = manager_.Transfer();
    const int total = transfer.totalBlocks;
    // The total is 0 until the job has set it, so the bar stays hidden while the size is unknown.
    if (total <= 0 || !downloading_)
        return;
    // Read once, so that bar and label show the same count, and capped so neither passes the
    // total.
    const int sent = std::min(transfer.sentBlocks.load(), total);
    if (!ProgressBar2_->isVisible()) {
        ProgressBar2_->setMaximum(total);
        Label2_->setText(Q(ReplaceAll(app_.Texts().textOf("FormDLF_DLI2"), "{1}",
                                      std::to_string(total * transfer.kbPerBlock))));
        ShowProgress(true);
    }
    ProgressBar2_->setValue(sent);
    Label1_->setText(QString::number(sent * transfer.kbPerBlock));
}

void TfrmDLFile::DownloadOrCancel() {
    // The cancel caption also remains after an unconfirmed download, when no job is running; the
    // press then just resets the button and the progress row. During a download it only raises the
    // flag, and DownloadEnded follows when the job returns.
    if (btnDLFile_->text() == textCC_) {
        manager_.Transfer().cancelFlag = true;
        progressTimer_->stop();
        btnDLFile_->setText(textDL_);
        ShowProgress(false);
        return;
    }
    // The download button is not among the controls switched off during an exchange, so another
    // running job has to be checked for here.
    if (Runner().Busy())
        return;
    DownloadRequest request;
    request.path = S(txtFilePath_->text());
    request.type = FileType();
    request.area = Area();
    // A text that is no known factor falls back to 1.0, the unscaled size.
    request.scale = ScaleFactorOf(S(cmbImageTimes_->currentText())).value_or(1.0f);
    request.templateLanguage = S(cmbPPL_->currentText());
    // Automatic templates may go on without a path; the other types need a chosen file.
    if (request.path.empty() && request.type != StorageFileType::AutoTemplate)
        return; // nothing chosen: nothing happens
    // Both must be reset before the timer and the job start: an old total would show the last
    // download's figures, and a cancel flag still set would stop the new download.
    manager_.Transfer().totalBlocks = 0;
    manager_.Transfer().cancelFlag = false;
    // Set before the timer starts, because RefreshProgress does nothing while it is false.
    downloading_ = true;
    btnDLFile_->setText(textCC_);
    progressTimer_->start();
    Runner().Run<DownloadResult>(
        QString(), [this, request] { return manager_.Download(request); },
        [this](DownloadResult result) { DownloadEnded(result); });
}

void TfrmDLFile::DownloadEnded(const DownloadResult& result) {
    // An inactive timer means that cancel was pressed and the progress row hidden; refreshing then
    // would bring the row back. The refresh also has to come before downloading_ is cleared, or it
    // would return at once.
    if (progressTimer_->isActive()) {
        progressTimer_->stop();
        RefreshProgress(); // the final value once more
    }
    downloading_ = false;
    lastDownload_ = result.outcome;
    // The type comes from the transfer state, which tells what the download was for, not from the
    // combo box.
    if (result.listing && result.outcome == DownloadOutcome::Completed)
        FillList(static_cast<StorageFileType>(manager_.Transfer().fileType), *result.listing);
    if (result.capacity)
        ShowCapacity(*result.capacity);
    switch (result.outcome) {
    case DownloadOutcome::Unconfirmed:
        // The language download's listing did not show the file: the button stays on cancel until
        // it is pressed.
        return;
    case DownloadOutcome::Cancelled:
        ShowProgress(false);
        // The warning is for a download cut off by closing the window; a press on the cancel
        // button needs no message.
        if (closing_)
            app_.prompter().warning(app_.Texts().textOf("_MSG_Title_Warn"),
                                    app_.Texts().textOf("FormDLFile_TransferCut"));
        break;
    // These outcomes leave the progress row as it stands and only give the button its download
    // caption back.
    case DownloadOutcome::NothingToDo:
    case DownloadOutcome::Refused:
    case DownloadOutcome::Failed:
    case DownloadOutcome::Completed:
        break;
    }
    btnDLFile_->setText(textDL_);
}

void TfrmDLFile::done(int result) {
    if (downloading_) {
        // Closing stops the sender before its next block; the end of the download says so.
        closing_ = true;
        manager_.Transfer().cancelFlag = true;
    }
    ToolDialog::done(result);
    // The manager is closed only once the window has really gone; if the base call left it
    // visible, the storage is still needed.
    if (!isVisible())
        manager_.Close();
}

TfrmDLFile_Lirn::TfrmDLFile_Lirn(AppState& app, StorageManager& manager, QWidget* parent)
    : TfrmDLFile(app, manager, parent) {
    // The base constructor has already built the controls, so they can be adapted here; this also
    // replaces the object name it set.
    MakeCompact();
}

void ShowStorageWindow(AppState& app, PrinterSelection& selection, QWidget* parent) {
    // The order of the locals matters: the window uses the manager and the manager the transfer
    // state. They are destroyed in reverse, so the window goes first.
    TransferState transfer;
    // One test picks both the manager's variant and the window class, which keeps the two matched.
    const bool compact = StorageManagerLirnVariant(selection);
    StorageManager manager(selection, transfer, compact ? StorageVariant::Lirn : StorageVariant::Full);
    if (compact) {
        TfrmDLFile_Lirn window(app, manager, parent);
        window.exec();
    } else {
        TfrmDLFile window(app, manager, parent);
        window.exec();
    }
}

} // namespace vorn
