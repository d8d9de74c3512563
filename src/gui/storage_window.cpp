#include "gui/storage_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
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
constexpr int kListWidth = 460;
constexpr int kProgressIntervalMs = 20;

enum SectionAction { kList = 0, kPrint = 1, kDeleteSelected = 2, kDeleteAll = 3 };

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setGeometry(x, y, w, kRow);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, int x, int y,
                        int w = kButtonWidth) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(x, y, w, kButtonHeight);
    return button;
}

QTreeWidget* MakeList(QWidget* parent, const char* name, int x, int y, int h) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setGeometry(x, y, kListWidth, h);
    list->setColumnCount(2);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->header()->resizeSection(0, 120);
    return list;
}

/// A print-setting field: digits only (Backspace, Enter and Delete edit as usual), at most four; an
/// empty field or a value below 0 becomes "0" when it is left.
QLineEdit* MakeNumberField(QWidget* parent, const char* name, const char* text, int x) {
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(name);
    edit->setGeometry(x, 0, 48, kRow);
    edit->setMaxLength(4);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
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
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] { RefreshProgress(); });
}

void TfrmDLFile::buildControls() {
    gpbDLFiles_ = new QGroupBox(QString::fromUtf8("文件下载"), this);
    gpbDLFiles_->setObjectName("gpbDLFiles");
    gpbDLFiles_->setGeometry(8, 8, 644, 206);
    QWidget* g = gpbDLFiles_;

    lblDFUType_ = MakeLabel(g, "lblDFUType", "文件类型：", 12, 22, 100);
    cmbFileType_ = new QComboBox(g);
    cmbFileType_->setObjectName("cmbFileType");
    cmbFileType_->setGeometry(116, 22, 150, kRow);
    lblCarPosi_ = MakeLabel(g, "lblCarPosi", "存储器：", 290, 22, 90);
    ComboBox1_ = new QComboBox(g);
    ComboBox1_->setObjectName("ComboBox1");
    ComboBox1_->setGeometry(384, 22, 120, kRow);

    lblImageTimes_ = MakeLabel(g, "lblImageTimes", "放大倍数：", 12, 52, 100);
    cmbImageTimes_ = new QComboBox(g);
    cmbImageTimes_->setObjectName("cmbImageTimes");
    cmbImageTimes_->setGeometry(116, 52, 80, kRow);
    for (std::string_view factor : kScaleFactorTexts)
        cmbImageTimes_->addItem(Q(factor));
    lblPPL_File_ = MakeLabel(g, "lblPPL_File", "指令集：", 12, 52, 100);
    cmbPPL_ = new QComboBox(g);
    cmbPPL_->setObjectName("cmbPPL");
    cmbPPL_->setGeometry(116, 52, 80, kRow);

    lblSelectFile_ = MakeLabel(g, "lblSelectFile", "文件名：", 12, 82, 100);
    txtFilePath_ = new QLineEdit(g);
    txtFilePath_->setObjectName("txtFilePath");
    txtFilePath_->setGeometry(116, 82, 340, kRow);
    txtFilePath_->setReadOnly(true);
    Button7_ = MakeButton(g, "Button7", "...", 460, 81, 32);
    btnDLFile_ = MakeButton(g, "btnDLFile", "下载", 500, 81, 130);

    pnlPrintSettings_ = new QWidget(g);
    pnlPrintSettings_->setObjectName("pnlPrintSettings");
    pnlPrintSettings_->setGeometry(12, 112, 620, kRow);
    lblPrintWidth_ = MakeLabel(pnlPrintSettings_, "lblPrintableWidth", "打印宽度", 0, 0, 70);
    txtPrintWidth_ = MakeNumberField(pnlPrintSettings_, "txtPrintWidth", "100", 72);
    lblUnitWidth_ = MakeLabel(pnlPrintSettings_, "lblUnitWidth", "mm", 122, 0, 26);
    lblPrintHeight_ = MakeLabel(pnlPrintSettings_, "lblPrintableHeight", "打印高度", 152, 0, 70);
    txtPrintHeight_ = MakeNumberField(pnlPrintSettings_, "txtPrintHeight", "80", 224);
    lblUnitHeight_ = MakeLabel(pnlPrintSettings_, "lblUnitHeight", "mm", 274, 0, 26);
    lblColumnOffset_ = MakeLabel(pnlPrintSettings_, "lblDColumnOffset", "列偏移", 304, 0, 90);
    txtColumnOffset_ = MakeNumberField(pnlPrintSettings_, "txtColumnOffset", "0", 396);
    lblRowOffset_ = MakeLabel(pnlPrintSettings_, "lblDRowOffset", "行偏移", 452, 0, 90);
    txtRowOffset_ = MakeNumberField(pnlPrintSettings_, "txtRowOffset", "0", 546);

    lblPrintImagePosition_ = MakeLabel(g, "lblPrintImagePosition", "图片起始位置：", 12, 112, 130);
    edtPrintImagePosition_ = MakeNumberField(g, "edtPrintImagePosition", "0", 146);
    edtPrintImagePosition_->move(146, 112);
    lblPrintImagePosition_->hide();
    edtPrintImagePosition_->hide();

    lblProgressInfo_F_ = MakeLabel(g, "lblProgressInfo_F", "Download:", 12, 144, 100);
    ProgressBar2_ = new QProgressBar(g);
    ProgressBar2_->setObjectName("ProgressBar2");
    ProgressBar2_->setGeometry(116, 146, 330, 20);
    ProgressBar2_->setTextVisible(false);
    Label1_ = MakeLabel(g, "Label1", "0", 452, 144, 60);
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2_ = MakeLabel(g, "Label2", "", 516, 144, 116);
    lblSpace_File_ = MakeLabel(g, "lblSpace_File", "", 12, 174, 620);
    // Texts that change while the window is open keep their room when the language font fits the
    // labels to the texts they had then.
    for (QLabel* label : {Label1_, Label2_, lblSpace_File_})
        label->setMinimumWidth(label->width());
    lblSpace_File_->hide();
    ShowProgress(false);

    const int sectionX = 8;
    const int buttonX = 480;
    lblImages_ = MakeLabel(this, "lblImages", "图片：", sectionX, 220, 200);
    lvFonts_ = MakeList(this, "lvFonts", sectionX, 244, 118);
    btnGetAllImage_ = MakeButton(this, "btnGetAllImage", "获取所有图片", buttonX, 244);
    btnPrintImage_ = MakeButton(this, "btnPrintImage", "打印选定图片", buttonX, 274);
    btnDelCurImage_ = MakeButton(this, "btnDelCurImage", "删除选定图片", buttonX, 304);
    btnDelAllImage_ = MakeButton(this, "btnDelAllImage", "删除所有图片", buttonX, 334);

    lblTemplates_ = MakeLabel(this, "lblTemplates", "模板：", sectionX, 368, 200);
    ListView1_ = MakeList(this, "ListView1", sectionX, 392, 118);
    btnGetAllTmp_ = MakeButton(this, "btnGetAllTmp", "获取所有模板", buttonX, 392);
    btnPrintTmp_ = MakeButton(this, "btnPrintTmp", "打印选定模板", buttonX, 422);
    btnDelCurTmp_ = MakeButton(this, "btnDelCurTmp", "删除选定模板", buttonX, 452);
    btnDelAllTmp_ = MakeButton(this, "btnDelAllTmp", "删除所有模板", buttonX, 482);

    lblAutoTemplates_ = MakeLabel(this, "lblAutoTemplates", "自动模板：", sectionX, 516, 200);
    lsbAutoTmp_ = new QListWidget(this);
    lsbAutoTmp_->setObjectName("lsbAutoTmp");
    lsbAutoTmp_->setGeometry(sectionX, 540, kListWidth, 76);
    btnGetAutoTmp_ = MakeButton(this, "btnGetAutoTmp", "获取自动模板", buttonX, 528);
    btnPrintAutoTmp_ = MakeButton(this, "btnPrintAutoTmp", "打印自动模板", buttonX, 558);
    btnDeleteAutoTmp_ = MakeButton(this, "btnDeleteAutoTmp", "删除自动模板", buttonX, 588);
    btnSwitchAutoform_ = MakeButton(this, "btnSwitchAutoform", "开启自动标签模式", sectionX + 250, 516, 210);
    btnSwitchAutoform_->setFixedHeight(22);

    // Every control that starts an exchange is off while one runs; the download button stays on, as
    // it cancels a running download.
    for (QWidget* control : std::initializer_list<QWidget*>{
             cmbFileType_, ComboBox1_, cmbImageTimes_, cmbPPL_, Button7_, btnGetAllImage_, btnPrintImage_,
             btnDelCurImage_, btnDelAllImage_, btnGetAllTmp_, btnPrintTmp_, btnDelCurTmp_, btnDelAllTmp_,
             btnGetAutoTmp_, btnPrintAutoTmp_, btnDeleteAutoTmp_, btnSwitchAutoform_})
        Runner().AddControl(control);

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
        if (!path.isEmpty())
            ChooseFile(path);
    });
    connect(btnDLFile_, &QPushButton::clicked, this, [this] { DownloadOrCancel(); });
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
        const auto [type, action] = what;
        connect(button, &QPushButton::clicked, this, [this, type, action] { SectionAction(type, action); });
    }
    connect(btnSwitchAutoform_, &QPushButton::clicked, this, [this] { SwitchAutoform(); });
}

void TfrmDLFile::MakeCompact() {
    setObjectName("TfrmDLFile_Lirn");
    cmbFileType_->setEnabled(false);
    lblPrintImagePosition_->show();
    edtPrintImagePosition_->show();
}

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
    textRam_ = q("FormDLFile_cmbLakeBoart1");
    textFlash_ = q("FormDLFile_cmbLakeBoart2");
    textDL_ = q("msgDL");
    textCC_ = q("msgCC");
    btnDLFile_->setText(textDL_);

    cmbFileType_->clear();
    cmbFileType_->addItems(
        {q("FormDLFile_cmbFileType_1"), q("FormDLFile_cmbFileType_2"), q("FormDLFile_cmbFileType_3")});
    ComboBox1_->clear();
    ComboBox1_->addItems({textRam_, textFlash_});
    cmbPPL_->clear();
    for (std::string_view language : kTemplateLanguages)
        cmbPPL_->addItem(Q(language));
    ApplyLanguageFont(this, app_.Texts().Font());
}

void TfrmDLFile::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // SetTemplateStatus: the template sections are on only for the models that keep templates.
    const bool templates = manager_.TemplatesEnabled();
    for (QWidget* w : std::initializer_list<QWidget*>{
             lblTemplates_, btnGetAllTmp_, btnPrintTmp_, btnDelCurTmp_, btnDelAllTmp_, lblAutoTemplates_,
             btnGetAutoTmp_, btnPrintAutoTmp_, btnDeleteAutoTmp_, btnSwitchAutoform_})
        w->setEnabled(templates);
    LanguageIni();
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
    return static_cast<StorageFileType>(std::max(0, cmbFileType_->currentIndex()));
}

StorageArea TfrmDLFile::Area() const {
    return ComboBox1_->currentIndex() == 0 ? StorageArea::Ram : StorageArea::Flash;
}

void TfrmDLFile::cmbFileTypeChange() {
    const StorageFileType type = FileType();
    const bool picture = type == StorageFileType::Picture;
    lblPPL_File_->setVisible(!picture);
    cmbPPL_->setVisible(!picture);
    lblImageTimes_->setVisible(picture);
    cmbImageTimes_->setVisible(picture);
    txtFilePath_->clear();
    const bool settings = manager_.PrintSettingsShown(type);
    pnlPrintSettings_->setVisible(settings);
    const QString unit = Q(manager_.PrintSettingsUnit());
    lblUnitWidth_->setText(unit);
    lblUnitHeight_->setText(unit);
}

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
    if (!listing.replace)
        return;
    if (type == StorageFileType::AutoTemplate) {
        lsbAutoTmp_->clear();
        if (!listing.autoLine.empty())
            lsbAutoTmp_->addItem(Q(listing.autoLine));
        if (listing.autoformOn) {
            autoformOn_ = *listing.autoformOn;
            btnSwitchAutoform_->setText(Q(app_.Texts().textOf(
                autoformOn_ ? "FormDLFile_btnSwitchAutoform2" : "FormDLFile_btnSwitchAutoform1")));
        }
        return;
    }
    QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
    list->clear();
    for (const StorageEntry& entry : listing.entries) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, entry.area == StorageArea::Ram ? textRam_ : textFlash_);
        item->setText(1, Q(entry.name));
    }
}

std::optional<StorageEntry> TfrmDLFile::SelectedEntry(StorageFileType type) const {
    const QTreeWidget* list = type == StorageFileType::Picture ? lvFonts_ : ListView1_;
    const QTreeWidgetItem* item = list->currentItem();
    if (type == StorageFileType::AutoTemplate || item == nullptr || !item->isSelected())
        return std::nullopt;
    return StorageEntry{item->text(0) == textRam_ ? StorageArea::Ram : StorageArea::Flash, S(item->text(1))};
}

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

void TfrmDLFile::SectionAction(StorageFileType type, int action) {
    const StorageArea area = Area();
    if (action == kList) {
        Runner().Run<StorageListing>(
            QString(), [this, type, area] { return manager_.List(type, area); },
            [this, type](StorageListing listing) { FillList(type, listing); });
        return;
    }
    if (action == kPrint) {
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

void TfrmDLFile::RefreshProgress() {
    TransferState& transfer = manager_.Transfer();
    const int total = transfer.totalBlocks;
    if (total <= 0 || !downloading_)
        return;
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
    if (btnDLFile_->text() == textCC_) {
        manager_.Transfer().cancelFlag = true;
        progressTimer_->stop();
        btnDLFile_->setText(textDL_);
        ShowProgress(false);
        return;
    }
    if (Runner().Busy())
        return;
    DownloadRequest request;
    request.path = S(txtFilePath_->text());
    request.type = FileType();
    request.area = Area();
    request.scale = ScaleFactorOf(S(cmbImageTimes_->currentText())).value_or(1.0f);
    request.templateLanguage = S(cmbPPL_->currentText());
    if (request.path.empty() && request.type != StorageFileType::AutoTemplate)
        return; // nothing chosen: nothing happens
    manager_.Transfer().totalBlocks = 0;
    manager_.Transfer().cancelFlag = false;
    downloading_ = true;
    btnDLFile_->setText(textCC_);
    progressTimer_->start();
    Runner().Run<DownloadResult>(
        QString(), [this, request] { return manager_.Download(request); },
        [this](DownloadResult result) { DownloadEnded(result); });
}

void TfrmDLFile::DownloadEnded(const DownloadResult& result) {
    if (progressTimer_->isActive()) {
        progressTimer_->stop();
        RefreshProgress(); // the final value once more
    }
    downloading_ = false;
    lastDownload_ = result.outcome;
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
        if (closing_)
            app_.prompter().warning(app_.Texts().textOf("_MSG_Title_Warn"),
                                    app_.Texts().textOf("FormDLFile_TransferCut"));
        break;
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
    if (!isVisible())
        manager_.Close();
}

TfrmDLFile_Lirn::TfrmDLFile_Lirn(AppState& app, StorageManager& manager, QWidget* parent)
    : TfrmDLFile(app, manager, parent) {
    MakeCompact();
}

void ShowStorageWindow(AppState& app, PrinterSelection& selection, QWidget* parent) {
    TransferState transfer;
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
