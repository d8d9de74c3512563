/*
 * Carries the clicks of two modal dialogs to the printer core. A handler copies what it needs out
 * of the widgets, the window's runner executes one lambda that calls the core object, and a second
 * lambda puts the result back into the widgets. In TfrmDLF a download is one long run: a timer
 * polls the counters in the shared TransferState, and cancelling means raising its cancelFlag. In
 * TfrmDLUF a start run is followed by a chain of timer tick, step run and new tick until a step
 * asks for no more. Both load their texts on the first show, and TfrmDLF later compares some of
 * them to recognise its own state.
 */
#include "gui/font_window.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"
#include "transfer/transfer_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

namespace vorn {
namespace {

constexpr int kRow = 24;
constexpr int kButtonHeight = 27;
constexpr int kProgressIntervalMs = 20;
// Counted as QString::size() counts, in UTF-16 units, so a character outside the basic plane uses
// two.
constexpr int kMaxTestText = 255;

// The field gets its start text first and its digit rule and length after that. The value range is
// not checked here: buildControls attaches a correction to the fields that have one.
QLineEdit* MakeNumberField(QWidget* parent, const char* name, const char* text, int x, int y, int maxLength) {
    auto* edit = Placed<QLineEdit>(parent, name, {x, y, 48, kRow}, text);
    DigitsOnly(edit, maxLength);
    return edit;
}

} // namespace

// --- TfrmDLF ----------------------------------------------------------------------------------------

TfrmDLF::TfrmDLF(AppState& app, FontManager& manager, QWidget* parent)
    : ToolDialog(parent), app_(app), manager_(manager) {
    setObjectName("TfrmDLF");
    setModal(true);
    // The Chinese captions set during construction are placeholders that LanguageIni replaces on
    // the first show.
    setWindowTitle(QString::fromUtf8("字体管理"));
    setFixedSize(620, 540);
    buildControls();
    // Created stopped. DownloadOrCancel starts it, and a cancel or DownloadEnded stops it.
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressIntervalMs);
    connect(progressTimer_, &QTimer::timeout, this, [this] { RefreshProgress(); });
}

// Places each control at fixed coordinates and then connects the signals. Every widget has a Qt
// parent that deletes it, so the member pointers do not own anything.
void TfrmDLF::buildControls() {
    gpbDLFont_ = new QGroupBox(this);
    gpbDLFont_->setObjectName("gpbDLFont");
    gpbDLFont_->setGeometry(8, 8, 604, 160);
    QWidget* g = gpbDLFont_;
    lblCarPosi_ = Placed<QLabel>(g, "lblCarPosi", {12, 20, 100, kRow}, "存储器：");
    cmbFontID_ = new QComboBox(g);
    cmbFontID_->setObjectName("cmbFontID");
    cmbFontID_->setGeometry(116, 20, 120, kRow);
    cmbFontID_->setEnabled(false);
    lblId_ = Placed<QLabel>(g, "lblId", {260, 20, 90, kRow}, "字体编号：");
    txtId_ = new QLineEdit(QStringLiteral("51"), g);
    txtId_->setObjectName("txtId");
    txtId_->setGeometry(352, 20, 40, kRow);
    txtId_->setMaxLength(2);
    lblIdHint_ = Placed<QLabel>(g, "lblIdHint", {398, 20, 190, kRow}, "( 51-99, 9A-9Z, 9a-9z)");
    lblFile_ = Placed<QLabel>(g, "lblFile", {12, 52, 100, kRow}, "字体文件：");
    txtFilePath_F_ = new QLineEdit(g);
    txtFilePath_F_->setObjectName("txtFilePath_F");
    txtFilePath_F_->setGeometry(116, 52, 320, kRow);
    txtFilePath_F_->setReadOnly(true);
    Button2_ = Placed<QPushButton>(g, "Button2", {440, 51, 32, kButtonHeight}, "...");
    btnDLFont_ = Placed<QPushButton>(g, "btnDLFont", {480, 51, 112, kButtonHeight}, "下载");
    lblProgressInfo_F_ = Placed<QLabel>(g, "lblProgressInfo_F", {12, 88, 100, kRow}, "Download:");
    ProgressBar2_ = new QProgressBar(g);
    ProgressBar2_->setObjectName("ProgressBar2");
    ProgressBar2_->setGeometry(116, 90, 320, 20);
    // The bar shows no percentage because Label1_ and Label2_ give the sent and total amounts
    // beside it.
    ProgressBar2_->setTextVisible(false);
    Label1_ = Placed<QLabel>(g, "Label1", {440, 88, 50, kRow}, "0");
    Label1_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2_ = Placed<QLabel>(g, "Label2", {494, 88, 100, kRow}, "");
    lblSpace_File_ = Placed<QLabel>(g, "lblSpace_File", {12, 120, 580, kRow}, "");
    // These labels start with "0" or an empty text and are filled later, so their placed width is
    // kept as the minimum.
    for (QLabel* label : {Label1_, Label2_, lblSpace_File_})
        label->setMinimumWidth(label->width());
    // The hidden bar is also a signal: RefreshProgress takes it to mean that the total has not
    // been set up yet.
    ShowProgress(false);

    lvFonts_ = new QTreeWidget(this);
    lvFonts_->setObjectName("lvFonts");
    lvFonts_->setGeometry(8, 178, 440, 160);
    lvFonts_->setColumnCount(2);
    lvFonts_->setRootIsDecorated(false);
    lvFonts_->header()->resizeSection(0, 110);
    btnDeleteCurFont_ =
        Placed<QPushButton>(this, "btnDeleteCurFont", {456, 178, 156, kButtonHeight}, "删除选定字体");
    btnDeleteAllFont_ =
        Placed<QPushButton>(this, "btnDeleteAllFont", {456, 210, 156, kButtonHeight}, "删除所有字体");
    btnTestFont_ = Placed<QPushButton>(this, "btnTestFont", {456, 242, 156, kButtonHeight}, "测试打印");
    // Stays off until a row is clicked and the manager allows a test print.
    btnTestFont_->setEnabled(false);

    lblTestText_ = Placed<QLabel>(this, "lblTestText", {8, 346, 120, kRow}, "测试文字：");
    rtTestText_ = new QPlainTextEdit(QStringLiteral("ABC abc 123"), this);
    rtTestText_->setObjectName("rtTestText");
    rtTestText_->setGeometry(8, 372, 440, 60);
    lblPrintableWidth_ = Placed<QLabel>(this, "lblPrintableWidth", {8, 440, 96, kRow}, "打印宽度");
    // The 48 is only a first value. showEvent puts the manager's paper width here, and
    // showComponents may then replace that with 10.
    txtPrintableWidth_ = MakeNumberField(this, "txtPrintableWidth", "48", 108, 440, 4);
    lblPrintableWidthRange_ = Placed<QLabel>(this, "lblPrintableWidthRange", {160, 440, 70, kRow}, "mm");
    lblPrintableHeight_ = Placed<QLabel>(this, "lblPrintableHeight", {232, 440, 96, kRow}, "打印高度");
    txtPrintableHeight_ = MakeNumberField(this, "txtPrintableHeight", "30", 330, 440, 4);
    lblPrintableHeightRange_ = Placed<QLabel>(this, "lblPrintableHeightRange", {382, 440, 70, kRow}, "mm");
    for (QLabel* label : {lblPrintableWidthRange_, lblPrintableHeightRange_})
        label->setMinimumWidth(label->width());

    // The offset and paper size fields share this parent, so one setVisible call in showComponents
    // switches them all.
    pnlDpl_ = new QWidget(this);
    pnlDpl_->setObjectName("pnlDpl");
    pnlDpl_->setGeometry(8, 470, 440, 60);
    lblYPosition_ = Placed<QLabel>(pnlDpl_, "lblYPosition", {0, 0, 96, kRow}, "行偏移");
    txtYPosition_ = MakeNumberField(pnlDpl_, "txtYPosition", "20", 100, 0, 4);
    lblXPosition_ = Placed<QLabel>(pnlDpl_, "lblXPosition", {170, 0, 116, kRow}, "列偏移");
    txtXPosition_ = MakeNumberField(pnlDpl_, "txtXPosition", "20", 290, 0, 4);
    lblWidth_ = Placed<QLabel>(pnlDpl_, "lblWidth", {0, 30, 96, kRow}, "纸张宽度");
    txtWidth_ = MakeNumberField(pnlDpl_, "txtWidth", "100", 100, 30, 4);
    Placed<QLabel>(pnlDpl_, "lblWidthUnit", {152, 30, 16, kRow}, "m");
    lblHeight_ = Placed<QLabel>(pnlDpl_, "lblHeight", {170, 30, 116, kRow}, "纸张高度");
    txtHeight_ = MakeNumberField(pnlDpl_, "txtHeight", "80", 290, 30, 4);
    Placed<QLabel>(pnlDpl_, "lblHeightUnit", {342, 30, 16, kRow}, "m");

    gpbEncoding_ = new QGroupBox(this);
    gpbEncoding_->setObjectName("gpbEncoding");
    gpbEncoding_->setGeometry(456, 346, 156, 86);
    cbxLanguage_ = new QCheckBox(gpbEncoding_);
    cbxLanguage_->setObjectName("cbxLanguage");
    cbxLanguage_->setGeometry(8, 22, 140, kRow);
    cmbEncoding_ = new QComboBox(gpbEncoding_);
    cmbEncoding_->setObjectName("cmbEncoding");
    cmbEncoding_->setGeometry(8, 52, 140, kRow);
    cmbEncoding_->setEnabled(false);
    // The encoding list follows the check box. It starts disabled because the box starts
    // unchecked.
    connect(cbxLanguage_, &QCheckBox::toggled, cmbEncoding_, &QWidget::setEnabled);

    // The size fields take their range when they are left.
    const int paperWidth = QString::fromStdString(manager_.PaperWidth()).toInt();
    // Pairs each field with its correction rule; both offsets share one. The paper width above is
    // read once, during construction, and toInt makes it 0 if the text is not a number.
    const std::pair<QLineEdit*, FontSizeField> fields[] = {
        {txtPrintableWidth_, FontSizeField::PrintableWidth},
        {txtPrintableHeight_, FontSizeField::PrintableHeight},
        {txtYPosition_, FontSizeField::Offset},
        {txtXPosition_, FontSizeField::Offset}};
    for (const auto& [edit, field] : fields) {
        // The lambda outlives this loop and the local table, so edit and field are captured by
        // value. dpl_ is read through this at each edit and therefore follows a later
        // showComponents call, while paperWidth stays the number read at construction.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, field, paperWidth] {
            edit->setText(Q(CorrectFontSizeField(field, S(edit->text()), dpl_, paperWidth)));
        });
    }
    connect(rtTestText_, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = rtTestText_->toPlainText();
        // setPlainText emits textChanged again, so this handler is entered a second time. Pasting
        // 300 units cuts the text to 255, and the nested call finds 255 > 255 false and ends.
        // Without the test the handler would call itself endlessly.
        if (text.size() > kMaxTestText)
            rtTestText_->setPlainText(text.left(kMaxTestText));
    });

    // btnDLFont_ is not handed to the runner with these buttons: it doubles as the cancel button
    // and has to take clicks while a download runs.
    for (QWidget* control :
         std::initializer_list<QWidget*>{Button2_, btnDeleteCurFont_, btnDeleteAllFont_, btnTestFont_})
        Runner().AddControl(control);
    connect(Button2_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.ttf *.prtf"));
        // An empty path means the dialog was cancelled, and the earlier choice stays.
        if (!path.isEmpty())
            ChooseFile(path);
    });
    connect(btnDLFont_, &QPushButton::clicked, this, [this] { DownloadOrCancel(); });
    connect(btnDeleteCurFont_, &QPushButton::clicked, this, [this] { DeleteFonts(false); });
    connect(btnDeleteAllFont_, &QPushButton::clicked, this, [this] { DeleteFonts(true); });
    connect(btnTestFont_, &QPushButton::clicked, this, [this] { TestPrint(); });
    connect(lvFonts_, &QTreeWidget::itemClicked, this,
            [this] { btnTestFont_->setEnabled(manager_.TestPrintAllowed()); });
    // activated comes from a choice by the user and not from setCurrentIndex, so refilling the
    // list in LanguageIni starts no printer run.
    connect(cmbFontID_, &QComboBox::activated, this, [this] {
        const StorageArea area = Area();
        Runner().Run<Capacity>(
            QString(), [this, area] { return manager_.GetSpace(area); },
            [this](Capacity capacity) { ShowCapacity(capacity); });
    });
}

// Sets the visible captions and also loads four texts that serve as markers later, so it has to
// run before the font list is filled or a download is started.
void TfrmDLF::LanguageIni() {
    const TextSource& t = app_.Texts();
    auto q = [&t](std::string_view key) { return Q(t.textOf(key)); };
    setWindowTitle(q("FormDLF_Caption"));
    lblCarPosi_->setText(q("FormDLFile_lblCarPosi"));
    lblFile_->setText(q("FormDLF_lblFile"));
    lblId_->setText(q("FormDLF_lblId"));
    lblIdHint_->setText(q("FormDLF_lblIdHint"));
    lblProgressInfo_F_->setText(q("FormDLF_ProgressInfo"));
    btnDeleteCurFont_->setText(q("FormDLF_btnDeleteCurFont"));
    btnDeleteAllFont_->setText(q("FormDLF_btnDeleteAllFont"));
    btnTestFont_->setText(q("FormDLF_btnTestFont"));
    lblTestText_->setText(q("FormDLF_lblTestText"));
    lblPrintableWidth_->setText(q("FormPrintTextLabel_lblPrintableWidth"));
    lblPrintableHeight_->setText(q("FormPrintTextLabel_lblPrintableHeight"));
    lblYPosition_->setText(q("FormPrintTextLabel_lblDRowOffset"));
    lblXPosition_->setText(q("FormPrintTextLabel_lblDColumnOffset"));
    lblWidth_->setText(q("FormDLF_lblWidth"));
    lblHeight_->setText(q("FormDLF_lblHeight"));
    gpbEncoding_->setTitle(q("FormDLF_gpbEncoding"));
    cbxLanguage_->setText(q("FormDLF_cbxLanguage"));
    lvFonts_->setHeaderLabels({q("FormDLF_lvFontsItem0"), q("FormDLF_lvFontsItem1")});
    // textRam_ and textFlash_ mark the storage area of a list row, and textDL_ and textCC_ mark
    // what the download button does next. Code that compares with them needs the same strings that
    // were put into the widgets.
    textRam_ = q("FormDLFile_cmbLakeBoart1");
    textFlash_ = q("FormDLFile_cmbLakeBoart2");
    textDL_ = q("msgDL");
    textCC_ = q("msgCC");
    btnDLFont_->setText(textDL_);
    // Clearing first keeps a repeated call from appending the two rows again. Ram has to be row 0,
    // because Area() depends on that position.
    cmbFontID_->clear();
    cmbFontID_->addItems({textRam_, textFlash_});
    cmbFontID_->setCurrentIndex(static_cast<int>(StorageArea::Flash));
    ApplyLanguageFont(this, app_.Texts().Font());
}

// Qt sends a show event each time the window appears. The flag limits the setup to the first one,
// so a later show neither resets the user's input nor opens the manager again.
void TfrmDLF::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    LanguageIni();
    txtPrintableWidth_->setText(Q(manager_.PaperWidth()));
    // Gives the window a defined layout from default components while Open is pending. The result
    // handler calls showComponents again with the reported ones.
    showComponents(FontComponents{});
    Runner().Run<FontOpening>(
        QString(), [this] { return manager_.Open(); },
        [this](FontOpening opening) {
            // Capacity and listing keep what is shown if they carry nothing new, whereas
            // showComponents always applies its argument.
            ShowCapacity(opening.capacity);
            FillList(opening.listing);
            showComponents(opening.components);
        });
}

// Index 0 is Ram. Every other index counts as Flash, including the -1 of an empty combo box.
StorageArea TfrmDLF::Area() const {
    return cmbFontID_->currentIndex() == 0 ? StorageArea::Ram : StorageArea::Flash;
}

// Stores the mode in dpl_, which the field corrections and TestPrint read later. A true value also
// rewrites the size fields, their limits and the encoding list; a false one only hides the
// controls.
void TfrmDLF::showComponents(const FontComponents& components) {
    dpl_ = components.dplSettings;
    pnlDpl_->setVisible(dpl_);
    lblId_->setVisible(dpl_);
    txtId_->setVisible(dpl_);
    lblIdHint_->setVisible(dpl_);
    gpbEncoding_->setVisible(dpl_);
    if (dpl_) {
        txtPrintableWidth_->setText(QStringLiteral("10"));
        txtPrintableHeight_->setText(QStringLiteral("10"));
        // Three digits match the range shown beside the fields, as 999 is the largest number that
        // fits.
        txtPrintableWidth_->setMaxLength(3);
        txtPrintableHeight_->setMaxLength(3);
        lblPrintableWidthRange_->setText(QStringLiteral("(1-999)mm"));
        lblPrintableHeightRange_->setText(QStringLiteral("(1-999)mm"));
        // Emptied first, so a second call with dplSettings does not leave the entry in the list
        // twice.
        cmbEncoding_->clear();
        cmbEncoding_->addItem(Q(app_.Texts().textOf("FormMain_Label_doubleByte")));
    }
}

// A failed query leaves the last capacity text on screen.
void TfrmDLF::ShowCapacity(const Capacity& capacity) {
    if (!capacity.ok)
        return;
    lblSpace_File_->setText(Q(capacity.text));
}

// A listing without replace leaves the rows as they are. One with replace and no entries empties
// the list.
void TfrmDLF::FillList(const StorageListing& listing) {
    if (!listing.replace)
        return;
    lvFonts_->clear();
    for (const StorageEntry& entry : listing.entries) {
        auto* item = new QTreeWidgetItem(lvFonts_);
        // The row keeps its area only as this label. SelectedEntry and DeleteFonts turn it back by
        // comparing with textRam_, and any other label counts as Flash.
        item->setText(0, entry.area == StorageArea::Ram ? textRam_ : textFlash_);
        item->setText(1, Q(entry.name));
    }
}

// The current item can exist without being selected, for example after a Ctrl-click has deselected
// it. That case gives nullopt, just like an empty list.
std::optional<StorageEntry> TfrmDLF::SelectedEntry() const {
    const QTreeWidgetItem* item = lvFonts_->currentItem();
    if (item == nullptr || !item->isSelected())
        return std::nullopt;
    return StorageEntry{item->text(0) == textRam_ ? StorageArea::Ram : StorageArea::Flash, S(item->text(1))};
}

void TfrmDLF::DeleteFonts(bool all) {
    const StorageArea area = Area();
    const auto entry = SelectedEntry();
    if (!all && !entry)
        return; // only with a selected font
    // The rows are copied into plain values before the run starts, so the work lambda does not
    // touch the tree widget. DeleteAll takes these rows, Delete takes the single entry.
    std::vector<StorageEntry> rows;
    for (int i = 0; i < lvFonts_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvFonts_->topLevelItem(i);
        rows.push_back({item->text(0) == textRam_ ? StorageArea::Ram : StorageArea::Flash, S(item->text(1))});
    }
    Runner().Run<std::optional<Capacity>>(
        QString(),
        [this, all, entry, rows, area] {
            return all ? manager_.DeleteAll(rows, area) : manager_.Delete(entry, area);
        },
        [this, all](std::optional<Capacity> capacity) {
            // The rows are taken out of the widget here without a new listing. Deleting a
            // QTreeWidgetItem also removes it from its tree, and delete on a null pointer does
            // nothing.
            if (all)
                lvFonts_->clear();
            else
                delete lvFonts_->currentItem();
            if (capacity)
                ShowCapacity(*capacity);
        });
}

// Does nothing without a selected font. The sizes and offsets travel as the text of their fields,
// captured by value when the button is pressed, so later edits do not affect a print under way.
void TfrmDLF::TestPrint() {
    const auto entry = SelectedEntry();
    if (!entry)
        return;
    FontTestPrint print;
    print.text = S(rtTestText_->toPlainText());
    print.printableWidth = S(txtPrintableWidth_->text());
    print.printableHeight = S(txtPrintableHeight_->text());
    // These fields are read even while pnlDpl_ is hidden; unless edited they then hold 100 and 80.
    print.paperWidth = S(txtWidth_->text());
    print.paperHeight = S(txtHeight_->text());
    print.rowOffset = S(txtYPosition_->text());
    print.columnOffset = S(txtXPosition_->text());
    // The check counts only with dpl_ set, since otherwise the box is hidden.
    print.doubleByte = dpl_ && cbxLanguage_->isChecked();
    Runner().RunVoid(QString(), [this, entry, print] { manager_.TestPrint(entry, print); });
}

// Only the bare file name is judged: for "/fonts/a.ttf" the manager sees "a.ttf". After a refusal
// the field keeps the earlier path.
bool TfrmDLF::ChooseFile(const QString& path) {
    if (!manager_.CheckChosenName(S(QFileInfo(path).fileName())))
        return false;
    txtFilePath_F_->setText(path);
    return true;
}

void TfrmDLF::ShowProgress(bool shown) {
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar2_, lblProgressInfo_F_, Label1_, Label2_})
        w->setVisible(shown);
}

// Runs on each timer tick and once more from DownloadEnded. A total of 0 means that the block
// count is not known yet, so nothing is shown.
void TfrmDLF::RefreshProgress() {
    TransferState& transfer = manager_.Transfer();
    const int total = transfer.totalBlocks;
    if (total <= 0 || !downloading_)
        return;
    // The count is capped at the total so that bar and label cannot pass the end: 11 sent of 10 is
    // shown as 10.
    const int sent = std::min(transfer.sentBlocks.load(), total);
    // First tick with a known total: sets the scale and the total text before the bar appears.
    // With 25 blocks of 4 kB the total amounts to 100.
    if (!ProgressBar2_->isVisible()) {
        ProgressBar2_->setMaximum(total);
        Label2_->setText(Q(ReplaceAll(app_.Texts().textOf("FormDLF_DLI2"), "{1}",
                                      std::to_string(total * transfer.kbPerBlock))));
        ShowProgress(true);
    }
    ProgressBar2_->setValue(sent);
    Label1_->setText(QString::number(sent * transfer.kbPerBlock));
}

// The button's caption is the state: textCC_ means that this press cancels, anything else that it
// starts.
void TfrmDLF::DownloadOrCancel() {
    if (btnDLFont_->text() == textCC_) {
        // Only raises the flag; the run goes on until Download returns. The timer has to stop
        // here, as downloading_ is still true and the next tick would bring the bar back. A new
        // press before the run has ended is turned away by the Busy() test.
        manager_.Transfer().cancelFlag = true;
        progressTimer_->stop();
        btnDLFont_->setText(textDL_);
        ShowProgress(false);
        return;
    }
    const std::string path = S(txtFilePath_F_->text());
    if (path.empty() || Runner().Busy())
        return;
    const StorageArea area = Area();
    const std::string id = S(txtId_->text());
    // Both values are reset before the timer starts. An old total would make the first tick show
    // the bar with the previous file's size, and a flag left from an earlier cancel would still be
    // raised.
    manager_.Transfer().totalBlocks = 0;
    manager_.Transfer().cancelFlag = false;
    downloading_ = true;
    btnDLFont_->setText(textCC_);
    progressTimer_->start();
    Runner().Run<FontDownloadResult>(
        QString(), [this, path, area, id] { return manager_.Download(path, area, id); },
        [this](FontDownloadResult result) { DownloadEnded(result); });
}

void TfrmDLF::DownloadEnded(const FontDownloadResult& result) {
    // An active timer means that the button did not cancel the run, so the bar gets its final
    // value. This comes before downloading_ is cleared, because RefreshProgress returns at once
    // when it is false. After a cancel by the button the bar stays hidden.
    if (progressTimer_->isActive()) {
        progressTimer_->stop();
        RefreshProgress();
    }
    downloading_ = false;
    lastDownload_ = result.outcome;
    if (result.listing)
        FillList(*result.listing);
    if (result.capacity)
        ShowCapacity(*result.capacity);
    // The button and bar are reset here too, because done() raises the cancel flag without
    // touching them. The warning appears only when closing the window cut the transfer, not after
    // a press on cancel.
    if (result.outcome == DownloadOutcome::Cancelled) {
        ShowProgress(false);
        btnDLFont_->setText(textDL_);
        if (closing_)
            app_.prompter().warning(app_.Texts().textOf("_MSG_Title_Warn"),
                                    app_.Texts().textOf("FormDLFile_TransferCut"));
        return;
    }
    // A download that did not start (no room, no "OK", no port) leaves the button on cancel until it
    // is pressed; one that ran gives it back.
    if (result.outcome == DownloadOutcome::Completed || result.blocks > 0)
        btnDLFont_->setText(textDL_);
}

// Accept, reject and closing the window all arrive here. closing_ is set before the flag is
// raised, so DownloadEnded can tell this cancel from one by the button.
void TfrmDLF::done(int result) {
    if (downloading_) {
        closing_ = true;
        manager_.Transfer().cancelFlag = true;
    }
    ToolDialog::done(result);
}

// --- TfrmDLUF ---------------------------------------------------------------------------------------

TfrmDLUF::TfrmDLUF(AppState& app, UserFontDownload& download, QWidget* parent)
    : ToolDialog(parent), app_(app), download_(download) {
    setObjectName("TfrmDLUF");
    setModal(true);
    setWindowTitle(QString::fromUtf8("字库下载"));
    setFixedSize(460, 200);
    lblFile_ = Placed<QLabel>(this, "lblFile", {12, 16, 100, kRow}, "字库文件：");
    txtFilePath_ = new QLineEdit(this);
    txtFilePath_->setObjectName("txtFilePath");
    txtFilePath_->setGeometry(116, 16, 290, kRow);
    txtFilePath_->setReadOnly(true);
    Button2_ = Placed<QPushButton>(this, "Button2", {412, 15, 36, kButtonHeight}, "...");
    lblEncoding_ = Placed<QLabel>(this, "lblEncoding", {12, 50, 100, kRow}, "编码：");
    cmbFontID_ = new QComboBox(this);
    cmbFontID_->setObjectName("cmbFontID");
    cmbFontID_->setGeometry(116, 50, 120, kRow);
    // The row text itself is passed to Start as the encoding, which is why LanguageIni leaves
    // these rows untranslated.
    for (std::string_view encoding : kUserFontEncodings)
        cmbFontID_->addItem(Q(encoding));
    ProgressBar1_ = new QProgressBar(this);
    ProgressBar1_->setObjectName("ProgressBar1");
    ProgressBar1_->setGeometry(12, 90, 436, 20);
    ProgressBar1_->setTextVisible(false);
    lblProgressInfo_ = Placed<QLabel>(this, "lblProgressInfo", {12, 114, 436, kRow}, "");
    lblProgressInfo_->setMinimumWidth(436);
    btnDownload_ = Placed<QPushButton>(this, "btnDownload", {240, 156, 100, kButtonHeight}, "下载");
    btnClose_ = Placed<QPushButton>(this, "btnClose", {348, 156, 100, kButtonHeight}, "关闭");
    timSend_ = new QTimer(this);
    // Single shot, so a tick cannot arrive while the previous step is still running: the result
    // handler of a step arms the next one.
    timSend_->setSingleShot(true);
    timSend_->setInterval(10);
    connect(timSend_, &QTimer::timeout, this, [this] { timSendTimer(); });
    Runner().AddControl(Button2_);
    Runner().AddControl(cmbFontID_);
    connect(Button2_, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this);
        if (!path.isEmpty())
            ChooseFile(path);
    });
    connect(btnDownload_, &QPushButton::clicked, this, [this] { DownloadOrStop(); });
    connect(btnClose_, &QPushButton::clicked, this, [this] { reject(); });
}

void TfrmDLUF::LanguageIni() {
    const TextSource& t = app_.Texts();
    setWindowTitle(Q(t.textOf("FormDownloadFont_Caption")));
    lblFile_->setText(Q(t.textOf("FormDownloadFont_lblFile")));
    lblEncoding_->setText(Q(t.textOf("FormDownloadFont_lblEncoding")));
    btnDownload_->setText(Q(t.textOf("FormDownloadFont_btnDownload")));
    btnClose_->setText(Q(t.textOf("_Close")));
    ApplyLanguageFont(this, app_.Texts().Font());
}

// Unlike the font manager, the first show starts no printer run; the first exchange comes with the
// download button.
void TfrmDLUF::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    cmbFontID_->setCurrentIndex(0);
    LanguageIni();
}

// The size decides, and the check gets the prompter and texts for its message. QFileInfo::size()
// is 0 for a file that does not exist. A refusal keeps the earlier path.
bool TfrmDLUF::ChooseFile(const QString& path) {
    if (!CheckUserFontSize(static_cast<std::uintmax_t>(QFileInfo(path).size()), app_.prompter(),
                           app_.Texts()))
        return false;
    txtFilePath_->setText(path);
    return true;
}

// The runner is asked as well, so a start that is still under way already counts as running.
bool TfrmDLUF::Running() {
    return download_.Running() || Runner().Busy();
}

// Only the caption goes back; the bar and progress text keep their last state.
void TfrmDLUF::SetIdle() {
    btnDownload_->setText(Q(app_.Texts().textOf("FormDownloadFont_btnDownload")));
}

// Covers three situations: a download in progress is stopped, a press during some other run is
// ignored, and otherwise a new download starts.
void TfrmDLUF::DownloadOrStop() {
    if (download_.Running() || timSend_->isActive()) {
        // Stop: no further step runs; a step on its way ends first, then the port is closed.
        timSend_->stop();
        stopping_ = true;
        // Between two steps the port can be closed at once. During a step stopping_ stays set, and
        // the result handler in timSendTimer makes the Stop call when the step is over.
        if (!Runner().Busy()) {
            download_.Stop();
            stopping_ = false;
        }
        SetIdle();
        return;
    }
    if (Runner().Busy())
        return;
    const std::string path = S(txtFilePath_->text());
    const std::string encoding = S(cmbFontID_->currentText());
    // Cleared so that LastEnd() does not report the previous download. A stopped download leaves
    // it empty as well.
    lastEnd_.reset();
    Runner().Run<bool>(
        QString(), [this, path, encoding] { return download_.Start(path, encoding); },
        [this](bool started) {
            if (!started)
                return;
            // The caption, bar and timer change only after Start has succeeded, so a failed start
            // leaves the window ready for another try. Blocks() is read here, after Start, to
            // scale the bar.
            btnDownload_->setText(Q(app_.Texts().textOf("FormDownloadFont_btnDownload1")));
            ProgressBar1_->setMaximum(download_.Blocks());
            ProgressBar1_->setValue(0);
            lblProgressInfo_->setText(Q(download_.ProgressText()));
            timSend_->start(10);
        });
}

void TfrmDLUF::timSendTimer() {
    Runner().Run<UserFontStep>(
        QString(), [this] { return download_.Step(); },
        [this](UserFontStep step) {
            // Progress is updated before the stop test, so the step that has just ended is still
            // counted.
            ProgressBar1_->setValue(download_.Sent());
            lblProgressInfo_->setText(Q(download_.ProgressText()));
            if (stopping_) {
                download_.Stop();
                stopping_ = false;
                return;
            }
            if (step.next == UserFontStep::Next::Again) {
                // The step itself names the pause before the next one, which replaces the timer's
                // default interval.
                timSend_->start(step.delayMs);
                return;
            }
            lastEnd_ = step.next;
            SetIdle();
        });
}

void TfrmDLUF::done(int result) {
    // The close button: the timer stops, the port is closed, the window goes.
    const bool cut = download_.Running();
    timSend_->stop();
    // Set before the base call so that a step ending in the meantime does not arm the timer again.
    stopping_ = true;
    ToolDialog::done(result);
    // The port is closed only if the window has really gone. If ToolDialog::done leaves it open,
    // stopping_ stays set and the step on its way makes the Stop call. The warning depends on cut,
    // which was read before Stop could change the state.
    if (!isVisible()) {
        download_.Stop();
        stopping_ = false;
        if (cut)
            app_.prompter().warning(app_.Texts().textOf("_MSG_Title_Warn"),
                                    app_.Texts().textOf("FormDLFile_TransferCut"));
    }
}

// --- opening ----------------------------------------------------------------------------------------

void ShowFontManagerWindow(AppState& app, PrinterSelection& selection, QWidget* parent) {
    // The order of declaration matters: the manager uses the transfer and the window uses the
    // manager, and destruction runs in reverse, so each outlives its user.
    TransferState transfer;
    FontManager manager(selection, transfer);
    TfrmDLF window(app, manager, parent);
    window.exec();
    // Reached after exec() returns, however the window was closed.
    app.Link().UnholdPort();
}

void ShowUserFontWindow(AppState& app, PrinterSelection& selection, QWidget* parent) {
    // Declared before the window, which keeps a reference to it.
    UserFontDownload download(selection);
    TfrmDLUF window(app, download, parent);
    window.exec();
}

} // namespace vorn
