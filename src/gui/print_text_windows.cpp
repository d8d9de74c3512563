/*
 * Builds the modal print-text dialogs, collects what the user typed and hands it to a print job on
 * the window's runner. The base class creates the shared controls, the derived constructors place
 * them, and texts, fonts and switches follow on the first show, when the layout is computed again.
 * A click on Print goes through the window's CollectInput, PrintText inside the job, then
 * ShowPrinted and lastPrint_. The rules taken from the selected printer at construction steer
 * which fields appear and which are enabled. The window number picks the dialog and also travels
 * with the job.
 */
#include "gui/print_text_windows.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/language_font.h"
#include "gui/placed_widget.h"
#include "gui/qt_text.h"
#include "platform/text_fill.h"
#include "tools/simple_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

namespace vorn {
namespace {

constexpr int kMargin = 12;
constexpr int kClientWidth = 480;
// 480 - 2 * 12 = 456 pixels, the width shared by the text box and the language group.
constexpr int kInnerWidth = kClientWidth - 2 * kMargin;
constexpr int kRowHeight = 23;
constexpr int kButtonWidth = 90;
constexpr int kButtonHeight = 27;
constexpr int kCaptionWidth = 120;

/// The language group's caption: the text after the spaces the check box stands on.
QString GroupCaption(const std::string& text, int spaces) {
    // The round brackets pick the constructor that repeats one character: 5 and "Text" give five
    // spaces and then "Text". The count is cast to an unsigned type, so it must not be negative.
    return Q(std::string(static_cast<std::size_t>(spaces), ' ') + text);
}

} // namespace

// --- shared ----------------------------------------------------------------------------------------

PrintTextWindowBase::PrintTextWindowBase(AppState& app, PrinterSelection& selection, int window,
                                         QWidget* parent)
    : ToolDialog(parent), app_(app), window_(window), rules_(PrintTextRulesFor(selection)) {
    // rules_ was taken from the selection once, in the initializer list. The layout and each print
    // of this window use that same set.
    setModal(true);
    lblContent_ = Placed<QLabel>(this, "lblContent", {kMargin, 10, kInnerWidth, kRowHeight});
    txtContent_ = new QPlainTextEdit(this);
    txtContent_->setObjectName("txtContent");
    txtContent_->setGeometry(kMargin, 36, kInnerWidth, 150);

    // The group, the status label and the buttons get no position here, because where they stand
    // depends on the rows each derived window shows. The language box is a child of the group, so
    // its coordinates count from the group's corner and disabling the group disables it too.
    gpbLanguage_ = new QGroupBox(this);
    gpbLanguage_->setObjectName("gpbLanguage");
    cmbLanguage_ = new QComboBox(gpbLanguage_);
    cmbLanguage_->setObjectName("cmbLanguage");

    lblStatus_ = new QLabel(this);
    lblStatus_->setObjectName("lblStatus");
    btnPrint_ = new QPushButton(this);
    btnPrint_->setObjectName("btnPrint");
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("btnClose");
    connect(btnPrint_, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);

    Runner().SetStatusLabel(lblStatus_);
    Runner().AddControl(btnPrint_);
    Runner().AddControl(txtContent_);
    Runner().AddControl(gpbLanguage_);
}

// FormShow is pure virtual and cannot be reached from the base constructor, so the first show
// event starts it. Show events can come again, for instance after the window was hidden; the flag
// stops a second FormShow, which would refill the language box and drop the user's choice.
void PrintTextWindowBase::showEvent(QShowEvent* event) {
    ToolDialog::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    FormShow();
}

// languages_ and the entries of the box are filled in the same order, so a box index is also an
// index into languages_. SelectedCodePage relies on this; sorting or filtering one without the
// other would print with the wrong code page.
void PrintTextWindowBase::FillLanguages() {
    languages_ = PrintTextLanguages(app_.Texts());
    cmbLanguage_->clear();
    for (const CodePageEntry& entry : languages_)
        cmbLanguage_->addItem(Q(entry.name), entry.codePage);
    // QComboBox selects the first entry by itself when it is added to an empty box. Going back to
    // -1 keeps "nothing chosen" distinct until LanguageTicked picks an entry.
    cmbLanguage_->setCurrentIndex(-1);
}

// The index is -1 without a selection, and the second test keeps it inside languages_, so an empty
// list also gives 0.
int PrintTextWindowBase::SelectedCodePage() const {
    const int index = cmbLanguage_->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= languages_.size())
        return 0;
    return languages_[static_cast<std::size_t>(index)].codePage;
}

// Unticking only disables the box and keeps its selection, so ticking again brings back the
// language chosen before. With an empty list nothing is selected and the code page stays 0.
void PrintTextWindowBase::LanguageTicked(bool ticked) {
    cmbLanguage_->setEnabled(ticked);
    if (ticked && cmbLanguage_->currentIndex() < 0 && cmbLanguage_->count() > 0)
        cmbLanguage_->setCurrentIndex(0);
}

// Returns false without touching the runner when CollectInput refuses the input; otherwise the
// answer is that of Run.
bool PrintTextWindowBase::btnPrintClick() {
    std::optional<PrintTextInput> input = CollectInput();
    if (!input)
        return false;
    // The job gets its own copies of the rules, the window number and the input, so it does not
    // read widgets or other members of the dialog. The application state and feed_ go in as
    // pointers: both must live until the job ends, and feed_ carries its settings from one print
    // to the next.
    AppState* app = &app_;
    const PrintTextRules rules = rules_;
    const int window = window_;
    FeedSettings* feed = &feed_;
    return Runner().Run<PrintTextResult>(
        Q(app_.Texts().TextOf("_Print")) + QStringLiteral("..."),
        [app, rules, window, feed, input = std::move(*input)] {
            ProtocolContext ctx = MakeProtocolContext(*app);
            return PrintText(ctx, rules, window, input, *feed);
        },
        [this](PrintTextResult result) {
            // ShowPrinted reads the result before it is moved into lastPrint_; in the other order
            // it would see emptied values.
            ShowPrinted(result);
            lastPrint_ = std::move(result);
        });
}

// --- windows 1 and 2 -------------------------------------------------------------------------------

PrintTextLabelWindow::PrintTextLabelWindow(AppState& app, PrinterSelection& selection, int window,
                                           const std::string& paperWidth, const char* className,
                                           QWidget* parent)
    : PrintTextWindowBase(app, selection, window, parent), paperWidth_(paperWidth) {
    setObjectName(className);
    // One validator, owned by the window, serves both size fields. The pattern accepts the empty
    // text on purpose: QLineEdit emits editingFinished only for acceptable input, so with {1,3} an
    // emptied field would be left without CheckValue being called.
    const auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), this);
    auto field = [&](const char* name, int y) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(kMargin + kCaptionWidth + 4, y, 60, kRowHeight);
        edit->setMaxLength(kSizeFieldDigits);
        edit->setValidator(digits);
        edit->setText(Q(kDefaultSizeField));
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit] { CheckValue(edit); });
        // textEdited fires for the user's changes only, not for setText, so a correction written
        // by CheckValue does not count as an edit. Once the user changes a reported field, a new
        // mistake in it is reported again.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            if (reported_ == edit)
                reported_ = nullptr;
        });
        Runner().AddControl(edit);
        return edit;
    };
    lblPrintableWidth_ = Placed<QLabel>(this, "lblPrintableWidth", {kMargin, 196, kCaptionWidth, kRowHeight});
    txtPrintableWidth_ = field("txtPrintableWidth", 196);
    lblWidthRange_ =
        Placed<QLabel>(this, "lblWidthRange", {kMargin + kCaptionWidth + 70, 196, 120, kRowHeight});
    lblPrintableHeight_ =
        Placed<QLabel>(this, "lblPrintableHeight", {kMargin, 226, kCaptionWidth, kRowHeight});
    txtPrintableHeight_ = field("txtPrintableHeight", 226);
    lblHeightRange_ =
        Placed<QLabel>(this, "lblHeightRange", {kMargin + kCaptionWidth + 70, 226, 120, kRowHeight});

    gpbLanguage_->setGeometry(kMargin, 258, kInnerWidth, 62);
    cbxLanguage_ = new QCheckBox(gpbLanguage_);
    cbxLanguage_->setObjectName("cbxLanguage");
    // The check box stands on the group's title line; the spaces GroupCaption puts before the
    // title keep the text clear of it.
    cbxLanguage_->setGeometry(8, 0, 20, 18);
    cmbLanguage_->setGeometry(16, 26, 300, kRowHeight);
    connect(cbxLanguage_, &QCheckBox::toggled, this, [this](bool on) { LanguageTicked(on); });

    LayOut();
}

// Stacks the visible blocks from y = 196 down. With both shown, the size rows sit at 196 and 226,
// the group at 258 and the buttons at 258 + 62 + 12 = 332, which makes the window 332 + 27 + 12 =
// 371 high. With both hidden the buttons move up to 196 and the height is 235. It only moves
// controls; FormShow sets their visibility from the same rules, so the two must agree.
void PrintTextLabelWindow::LayOut() {
    // The size fields and the language group take room only when the model shows them.
    int y = 196;
    if (!rules_.sizeFieldsHidden) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{lblPrintableWidth_, txtPrintableWidth_, lblWidthRange_})
            w->move(w->x(), y);
        for (QWidget* w :
             std::initializer_list<QWidget*>{lblPrintableHeight_, txtPrintableHeight_, lblHeightRange_})
            w->move(w->x(), y + 30);
        y += 62;
    }
    if (!rules_.languageHidden) {
        gpbLanguage_->move(kMargin, y);
        y += gpbLanguage_->height() + 12;
    }
    const int buttonsTop = y;
    lblStatus_->setGeometry(kMargin, buttonsTop, 250, kButtonHeight);
    // Print starts at 480 - 12 - 180 - 6 = 282 and ends at 372; Close starts 6 pixels further, at
    // 378, and ends at the right margin.
    btnPrint_->setGeometry(kClientWidth - kMargin - 2 * kButtonWidth - 6, buttonsTop, kButtonWidth,
                           kButtonHeight);
    btnClose_->setGeometry(kClientWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(kClientWidth, buttonsTop + kButtonHeight + kMargin);
}

void PrintTextLabelWindow::FormShow() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormPrintTextLabel_Caption")));
    lblContent_->setText(Q(texts.TextOf("FormPrintTextLabel_lblContent")));
    lblPrintableWidth_->setText(Q(texts.TextOf("FormPrintTextLabel_lblPrintableWidth")));
    lblPrintableHeight_->setText(Q(texts.TextOf("FormPrintTextLabel_lblPrintableHeight")));
    // The asterisk in the language text stands for the model's paper width: "1-*" with a width of
    // "80" would read "1-80".
    lblWidthRange_->setText(
        Q(ReplaceAll(texts.TextOf("FormPrintTextLabel_lblWidthRange"), "*", paperWidth_)));
    lblHeightRange_->setText(Q(texts.TextOf("FormPrintTextLabel_lblHeightRange")));
    gpbLanguage_->setTitle(GroupCaption(texts.TextOf("FormPrintText_gpbLanguage"), 5));
    btnPrint_->setText(Q(texts.TextOf("_Print")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    FillLanguages();
    cbxLanguage_->setChecked(false);
    // The check box is already unticked when the window first opens, so setChecked(false) emits no
    // toggled signal and LanguageTicked does not run. The language box has to be disabled here
    // directly.
    cmbLanguage_->setEnabled(false);
    ApplyLanguageFont(this, texts.Font());

    for (QWidget* w :
         std::initializer_list<QWidget*>{lblPrintableWidth_, txtPrintableWidth_, lblWidthRange_,
                                         lblPrintableHeight_, txtPrintableHeight_, lblHeightRange_})
        w->setVisible(!rules_.sizeFieldsHidden);
    gpbLanguage_->setVisible(!rules_.languageHidden);
    gpbLanguage_->setEnabled(!rules_.languageDisabled);
    // The font resized the labels to their text; the columns stay as designed.
    for (QLabel* label : {lblPrintableWidth_, lblPrintableHeight_})
        label->resize(kCaptionWidth, kRowHeight);
    // The range labels keep a larger width if their text needs it, but never go below 120. The
    // status label gets its final 250 by 27 from LayOut.
    for (QLabel* label : {lblWidthRange_, lblHeightRange_, lblStatus_})
        label->resize(std::max(label->width(), 120), kRowHeight);
    LayOut();
}

// Returning true swallows the key before the field sees it. Ctrl combinations pass, so copy and
// paste work; pasted text is then held back only by the validator and the length limit. Backspace
// and Enter carry a control character as their text, so they too depend on AcceptsSizeFieldKey.
bool PrintTextLabelWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == txtPrintableWidth_ || watched == txtPrintableHeight_) &&
        event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text (arrows, Home) move the caret and stay.
        if (!text.isEmpty() && !(key->modifiers() & Qt::ControlModifier) &&
            !AcceptsSizeFieldKey(text.at(0).unicode()))
            return true;
    }
    return PrintTextWindowBase::eventFilter(watched, event);
}

// Any field other than the width field is checked as a height. A valid value is written back in
// the form the check returns, so CollectInput reads the corrected text.
bool PrintTextLabelWindow::CheckValue(QLineEdit* field) {
    const std::string typed = S(field->text());
    const SizeFieldCheck check =
        field == txtPrintableWidth_ ? CheckWidthField(typed, paperWidth_) : CheckHeightField(typed);
    if (check.valid) {
        field->setText(Q(check.text));
        if (reported_ == field)
            reported_ = nullptr;
        return true;
    }
    if (reported_ != field) {
        // The field is marked before the message appears, because a message box can take the
        // focus, fire editingFinished again and re-enter this method. When the user goes from a
        // wrong field straight to Print, the second check therefore fails silently and
        // CollectInput only returns the focus to the field.
        reported_ = field;
        app_.prompter().error(app_.Texts().TextOf("_MSG_Title_Error"),
                              app_.Texts().TextOf("FormPrintTextLabel_MSGInvalidNumber"));
    }
    return false;
}

std::optional<PrintTextInput> PrintTextLabelWindow::CollectInput() {
    if (!rules_.sizeFieldsHidden) {
        // A field left empty has been reported when it was left; it is asked again rather than
        // printed with an empty size.
        for (QLineEdit* field : {txtPrintableWidth_, txtPrintableHeight_}) {
            if (!CheckValue(field)) {
                field->setFocus();
                return std::nullopt;
            }
        }
    }
    PrintTextInput input;
    input.text = S(txtContent_->toPlainText());
    // Hidden size fields still hold the default the constructor gave them, so width and height are
    // filled in either case. The code page is also sent while the check box is unticked;
    // languageTicked tells the two cases apart.
    input.width = S(txtPrintableWidth_->text());
    input.height = S(txtPrintableHeight_->text());
    input.languageTicked = cbxLanguage_->isChecked();
    input.codePage = SelectedCodePage();
    return input;
}

// Differs from the window 2 class only in the number passed to PrintText and in the object name.
T_frmPrintTextLabelCpclPeskbt::T_frmPrintTextLabelCpclPeskbt(AppState& app, PrinterSelection& selection,
                                                             const std::string& paperWidth, QWidget* parent)
    : PrintTextLabelWindow(app, selection, 1, paperWidth, "T_frmPrintTextLabelCpclPeskbt", parent) {}

T_frmPrintTextLabel::T_frmPrintTextLabel(AppState& app, PrinterSelection& selection,
                                         const std::string& paperWidth, QWidget* parent)
    : PrintTextLabelWindow(app, selection, 2, paperWidth, "T_frmPrintTextLabel", parent) {}

// --- window 3 ----------------------------------------------------------------------------------------

T_frmPrintText::T_frmPrintText(AppState& app, PrinterSelection& selection, QWidget* parent)
    : PrintTextWindowBase(app, selection, 3, parent),
      rows_([&app](std::string_view report) { app.WriteLog(report); }) {
    setObjectName("T_frmPrintText");
    CheckBox1_ = new QCheckBox(gpbLanguage_);
    CheckBox1_->setObjectName("CheckBox1");
    CheckBox1_->setGeometry(16, 0, 300, kRowHeight);
    // The y values of 0 in this group, and its height of 60 below, are placeholders that
    // LayOutRows replaces at the end of the constructor.
    lblLanguage_ = Placed<QLabel>(gpbLanguage_, "lblLanguage", {16, 0, kCaptionWidth, kRowHeight});
    cmbLanguage_->setGeometry(16 + kCaptionWidth, 0, 280, kRowHeight);
    lblPrintableHeight_ =
        Placed<QLabel>(gpbLanguage_, "lblPrintableHeight", {16, 0, kCaptionWidth, kRowHeight});
    cmbPrintableHeight_ = new QComboBox(gpbLanguage_);
    cmbPrintableHeight_->setObjectName("cmbPrintableHeight");
    // Editable, with no validator: the user may type a height that is not in the list, and
    // ShowPrinted can put back a value the list does not have.
    cmbPrintableHeight_->setEditable(true);
    cmbPrintableHeight_->setGeometry(16 + kCaptionWidth, 0, 100, kRowHeight);
    for (std::string_view choice : kPrintableHeightChoices)
        cmbPrintableHeight_->addItem(Q(choice));
    cmbPrintableHeight_->setCurrentText(Q(kDefaultPrintableHeight));
    lblRowHeight_ = Placed<QLabel>(gpbLanguage_, "lblRowHeight", {16, 0, kCaptionWidth, kRowHeight});
    cmbRowHeight_ = new QComboBox(gpbLanguage_);
    cmbRowHeight_->setObjectName("cmbRowHeight");
    cmbRowHeight_->setEditable(true);
    cmbRowHeight_->setGeometry(16 + kCaptionWidth, 0, 100, kRowHeight);
    cmbRowHeight_->addItem(Q(kDefaultRowHeight));
    cmbRowHeight_->setCurrentText(Q(kDefaultRowHeight));
    connect(CheckBox1_, &QCheckBox::toggled, this, [this](bool on) { LanguageTicked(on); });

    gpbLanguage_->setGeometry(kMargin, 196, kInnerWidth, 60);
    LayOutRows();
}

void T_frmPrintText::LayOutRows() {
    // The constructor and FormShow both lay out the rows; without clearing, the second call would
    // add the same rows again.
    rows_.ClearRows();
    const auto addRow = [&](std::initializer_list<QWidget*> controls, bool visible, const char* title) {
        TObj_Ult_PrtPara& row = rows_.AddRow();
        for (QWidget* control : controls)
            row.AddControl(widgetRows_.of(control));
        row.Visible = visible;
        row.Title = title;
        row.Height = kRowHeight;
    };
    addRow({CheckBox1_}, true, "chkLanguage");
    addRow({lblLanguage_, cmbLanguage_}, true, "Language");
    // These two rows depend on the model, while the check box and language rows are always marked
    // visible.
    addRow({lblPrintableHeight_, cmbPrintableHeight_}, rules_.heightChoice, "PrintableHeight");
    addRow({lblRowHeight_, cmbRowHeight_}, rules_.rowHeightChoice, "RowHeight");

    // The designed positions stay in DebugMode, so a developer sees every row.
    constexpr int kRowsTop = 24;
    int rowsBottom = kRowsTop;
    if (rules_.debugMode) {
        for (std::size_t i = 0; i < rows_.RowCount(); ++i) {
            for (RowControl* control : rows_.Row(i).Controls()) {
                control->setVisible(true);
                control->setTop(rowsBottom);
            }
            rowsBottom += kRowHeight + TObj_Ult_PrtParaManage::RowGap;
        }
    } else {
        // The row manager returns where the rows end, so the group and the buttons below follow
        // the number of visible rows.
        rowsBottom = rows_.LayOut(kRowsTop);
    }
    const int groupHeight = rowsBottom + 4;
    gpbLanguage_->setGeometry(kMargin, 196, kInnerWidth, groupHeight);

    // QRect::bottom() is top + height - 1, hence the + 1 before the gap of 10. A group 120 high
    // ends at 315, so the buttons start at 326 and the window is 326 + 27 + 12 = 365 high.
    const int buttonsTop = gpbLanguage_->geometry().bottom() + 1 + 10;
    lblStatus_->setGeometry(kMargin, buttonsTop, 250, kButtonHeight);
    btnPrint_->setGeometry(kClientWidth - kMargin - 2 * kButtonWidth - 6, buttonsTop, kButtonWidth,
                           kButtonHeight);
    btnClose_->setGeometry(kClientWidth - kMargin - kButtonWidth, buttonsTop, kButtonWidth, kButtonHeight);
    setFixedSize(kClientWidth, buttonsTop + kButtonHeight + kMargin);
}

void T_frmPrintText::FormShow() {
    const Localization& texts = app_.Texts();
    setWindowTitle(Q(texts.TextOf("FormPrintText_Caption")));
    lblContent_->setText(Q(texts.TextOf("FormPrintText_lblContent")));
    const std::string& lang = texts.CurrentLangId();
    gpbLanguage_->setTitle(
        GroupCaption(texts.TextOf("FormPrintText_gpbLanguage"), lang == "2052" || lang == "1028" ? 3 : 5));
    CheckBox1_->setText(Q(texts.TextOf("FormPrintText_chkLanguage")));
    lblLanguage_->setText(Q(texts.TextOf("FormPrintText_lblLanguage")));
    lblPrintableHeight_->setText(Q(texts.TextOf("FormPrintTextLabel_lblPrintableHeight")));
    lblRowHeight_->setText(Q(texts.SharedText("Lang_All_00010040_11")));
    btnPrint_->setText(Q(texts.TextOf("_Print")));
    btnClose_->setText(Q(texts.TextOf("_Close")));
    FillLanguages();
    CheckBox1_->setChecked(false);
    cmbLanguage_->setEnabled(false);
    if (rules_.sampleText)
        txtContent_->setPlainText(Q(kPrintTextSample));
    ApplyLanguageFont(this, texts.Font());
    // The font resizes labels to their text; the rows keep their columns.
    for (QLabel* label : {lblLanguage_, lblPrintableHeight_, lblRowHeight_})
        label->resize(kCaptionWidth, kRowHeight);
    // Has to follow the font and the label sizes, so that the final positions and the window
    // height come from the finished controls.
    LayOutRows();

    if (rules_.languageDisabled) {
        gpbLanguage_->setEnabled(false);
        // Disabling the group already greys out its children. Setting the flag on these two as
        // well keeps them disabled even if the group, which is registered with the runner, is
        // enabled again.
        CheckBox1_->setEnabled(false);
        cmbLanguage_->setEnabled(false);
    }
}

// Never refuses: the heights go to the job as typed, and corrections come back through
// ShowPrinted. The width and height of the label windows are left at their initial values.
std::optional<PrintTextInput> T_frmPrintText::CollectInput() {
    PrintTextInput input;
    input.text = S(txtContent_->toPlainText());
    input.languageTicked = CheckBox1_->isChecked();
    input.codePage = SelectedCodePage();
    input.printableHeight = S(cmbPrintableHeight_->currentText());
    input.rowHeight = S(cmbRowHeight_->currentText());
    return input;
}

// A value the job did not return leaves the user's text in the box. A corrected one replaces it,
// so the next print starts from the correction.
void T_frmPrintText::ShowPrinted(const PrintTextResult& result) {
    if (result.printableHeight)
        cmbPrintableHeight_->setCurrentText(Q(*result.printableHeight));
    if (result.rowHeight)
        cmbRowHeight_->setCurrentText(Q(*result.rowHeight));
}

// --- opening -----------------------------------------------------------------------------------------

void ShowPrintTextWindow(AppState& app, PrinterSelection& selection, int window,
                         const std::string& paperWidth, QWidget* parent) {
    // Each dialog lives on the stack and exec() blocks until it is closed, so its results are gone
    // when this function returns. Any number other than 1 or 2 opens the receipt window, which
    // does not use the paper width.
    switch (window) {
    case 1: {
        T_frmPrintTextLabelCpclPeskbt form(app, selection, paperWidth, parent);
        form.exec();
        break;
    }
    case 2: {
        T_frmPrintTextLabel form(app, selection, paperWidth, parent);
        form.exec();
        break;
    }
    default: {
        T_frmPrintText form(app, selection, parent);
        form.exec();
        break;
    }
    }
}

void OpenPrintTextWindow(PrinterSelection& selection, int protocol, QWidget* parent) {
    // The number chosen here selects both the dialog class and, through the dialog's window_, the
    // way PrintText is called.
    const int window = ChoosePrintTextWindow(selection, protocol);
    ShowPrintTextWindow(selection.App(), selection, window, PaperWidthTextFor(selection), parent);
}

} // namespace vorn
