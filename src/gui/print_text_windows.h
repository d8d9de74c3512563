#pragma once
// The three print-text windows. What a model gets (fields, language box, job) is decided by
// tools/print_text (PrintTextRulesFor), the job is built and sent by PrintText on the window's worker;
// the windows collect what the user typed and show the result.
//
//   T_frmPrintTextLabelCpclPeskbt  window 1: portable label printers with a CPCL label mode
//   T_frmPrintTextLabel            window 2: TSPL label printers
//   T_frmPrintText                 window 3: receipt and mixed printers

#include "gui/tool_dialog.h"
#include "gui/widget_rows.h"
#include "paramset/row_layout.h"
#include "tools/print_text.h"

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class AppState;
class PrinterSelection;

/// Opens print-text window `window` (1, 2 or 3, as the main window chose it) modally for the current
/// printer; windows 1 and 2 get the model's paper width text.
void ShowPrintTextWindow(AppState& app, PrinterSelection& selection, int window,
                         const std::string& paperWidth, QWidget* parent);

/// `btnPrintText` after the tool button's first steps asked the printer's language `protocol`: the
/// window the model gets (ChoosePrintTextWindow), opened with the model's paper width.
void OpenPrintTextWindow(PrinterSelection& selection, int protocol, QWidget* parent);

/// What every print-text window shares: the text box, the language box, Print and Close, and the
/// print on the worker.
class PrintTextWindowBase : public ToolDialog {
    Q_OBJECT
public:
    /// The last print's result (nullopt before the first).
    const std::optional<PrintTextResult>& LastPrint() const { return lastPrint_; }
    const PrintTextRules& Rules() const { return rules_; }
    /// `btnPrintClick`: collects the input and prints on the worker. False when it did not start.
    bool btnPrintClick();

protected:
    PrintTextWindowBase(AppState& app, PrinterSelection& selection, int window, QWidget* parent);
    void showEvent(QShowEvent* event) override;

    /// Texts, fonts and switches, once when the window is first shown.
    virtual void FormShow() = 0;
    /// The window's input; nullopt when a field must be corrected first (reported).
    virtual std::optional<PrintTextInput> CollectInput() = 0;
    /// After the print: boxes the job corrected.
    virtual void ShowPrinted(const PrintTextResult&) {}

    /// Fills the language box from the language texts.
    void FillLanguages();
    /// The code page of the language box's entry; 0 when none is selected.
    int SelectedCodePage() const;
    /// Ticking the box with no selection selects the first entry; the box follows the check box.
    void LanguageTicked(bool ticked);

    AppState& app_;
    int window_;
    PrintTextRules rules_;
    FeedSettings feed_;
    std::vector<CodePageEntry> languages_;
    std::optional<PrintTextResult> lastPrint_;
    bool shownOnce_ = false;

    QLabel* lblContent_;
    QPlainTextEdit* txtContent_;
    QGroupBox* gpbLanguage_;
    QComboBox* cmbLanguage_;
    QPushButton* btnPrint_;
    QPushButton* btnClose_;
    QLabel* lblStatus_;
};

/// Windows 1 and 2: the label windows with the printable size fields.
class PrintTextLabelWindow : public PrintTextWindowBase {
    Q_OBJECT
public:
    /// `CheckValue` of a size field when it is left: corrected, or "invalid number" reported.
    bool CheckValue(QLineEdit* field);
    QLineEdit* WidthField() const { return txtPrintableWidth_; }
    QLineEdit* HeightField() const { return txtPrintableHeight_; }

protected:
    PrintTextLabelWindow(AppState& app, PrinterSelection& selection, int window,
                         const std::string& paperWidth, const char* className, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormShow() override;
    std::optional<PrintTextInput> CollectInput() override;

private:
    void LayOut();

    std::string paperWidth_;
    /// The field whose invalid text was reported last (so one mistake gives one message).
    QLineEdit* reported_ = nullptr;

    QLabel* lblPrintableWidth_;
    QLineEdit* txtPrintableWidth_;
    QLabel* lblWidthRange_;
    QLabel* lblPrintableHeight_;
    QLineEdit* txtPrintableHeight_;
    QLabel* lblHeightRange_;
    QCheckBox* cbxLanguage_;
};

class T_frmPrintTextLabelCpclPeskbt : public PrintTextLabelWindow {
    Q_OBJECT
public:
    T_frmPrintTextLabelCpclPeskbt(AppState& app, PrinterSelection& selection, const std::string& paperWidth,
                                  QWidget* parent = nullptr);
};

class T_frmPrintTextLabel : public PrintTextLabelWindow {
    Q_OBJECT
public:
    T_frmPrintTextLabel(AppState& app, PrinterSelection& selection, const std::string& paperWidth,
                        QWidget* parent = nullptr);
};

/// Window 3: the receipt window with its option rows.
class T_frmPrintText : public PrintTextWindowBase {
    Q_OBJECT
public:
    T_frmPrintText(AppState& app, PrinterSelection& selection, QWidget* parent = nullptr);
    const FeedSettings& Feed() const { return feed_; }

protected:
    void FormShow() override;
    std::optional<PrintTextInput> CollectInput() override;
    void ShowPrinted(const PrintTextResult& result) override;

private:
    void LayOutRows();

    TObj_Ult_PrtParaManage rows_;
    WidgetRows widgetRows_;
    QCheckBox* CheckBox1_;
    QLabel* lblLanguage_;
    QLabel* lblPrintableHeight_;
    QComboBox* cmbPrintableHeight_;
    QLabel* lblRowHeight_;
    QComboBox* cmbRowHeight_;
};

} // namespace vorn
