#pragma once
// The font windows: the font manager TfrmDLF (fonts in the printer's storage, download, delete, test
// print) and the user-font download TfrmDLUF (one font library for an encoding). Every printer
// exchange is a call of the core (FontManager, UserFontDownload) run by the window's ExchangeRunner;
// the font download is watched through the transfer counters on a 20 ms timer, the user-font
// download is driven one step at a time from a timer.

#include "gui/tool_dialog.h"
#include "transfer/font_manager.h"
#include "transfer/user_font_download.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vorn {

class AppState;
class PrinterSelection;

/// Opens the font manager of the current printer modally.
void ShowFontManagerWindow(AppState& app, PrinterSelection& selection, QWidget* parent);
/// Opens the user-font download of the current printer modally.
void ShowUserFontWindow(AppState& app, PrinterSelection& selection, QWidget* parent);

class TfrmDLF : public ToolDialog {
    Q_OBJECT
public:
    TfrmDLF(AppState& app, FontManager& manager, QWidget* parent = nullptr);

    /// The file choice after the open dialog: the name rules, then the path into `txtFilePath_F`.
    bool ChooseFile(const QString& path);
    /// `btnDLFontClick`: starts a download, or cancels the one that runs.
    void DownloadOrCancel();
    bool Downloading() const { return downloading_; }
    std::optional<DownloadOutcome> LastDownload() const { return lastDownload_; }
    using ToolDialog::Runner;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void LanguageIni();
    StorageArea Area() const;
    void ShowCapacity(const Capacity& capacity);
    void FillList(const StorageListing& listing);
    std::optional<StorageEntry> SelectedEntry() const;
    void showComponents(const FontComponents& components);
    void DeleteFonts(bool all);
    void TestPrint();
    void ShowProgress(bool shown);
    void RefreshProgress();
    void DownloadEnded(const FontDownloadResult& result);

    AppState& app_;
    FontManager& manager_;
    bool shownOnce_ = false;
    bool downloading_ = false;
    bool closing_ = false;
    bool dpl_ = false;
    std::optional<DownloadOutcome> lastDownload_;
    QString textRam_, textFlash_, textDL_, textCC_;

    QGroupBox* gpbDLFont_;
    QLabel* lblCarPosi_;
    QComboBox* cmbFontID_;
    QLabel* lblFile_;
    QLineEdit* txtFilePath_F_;
    QPushButton* Button2_;
    QPushButton* btnDLFont_;
    QLabel* lblId_;
    QLineEdit* txtId_;
    QLabel* lblIdHint_;
    QLabel* lblProgressInfo_F_;
    QProgressBar* ProgressBar2_;
    QLabel* Label1_;
    QLabel* Label2_;
    QLabel* lblSpace_File_;
    QTreeWidget* lvFonts_;
    QPushButton* btnDeleteCurFont_;
    QPushButton* btnDeleteAllFont_;
    QPushButton* btnTestFont_;
    QLabel* lblTestText_;
    QPlainTextEdit* rtTestText_;
    QLabel* lblPrintableWidth_;
    QLineEdit* txtPrintableWidth_;
    QLabel* lblPrintableWidthRange_;
    QLabel* lblPrintableHeight_;
    QLineEdit* txtPrintableHeight_;
    QLabel* lblPrintableHeightRange_;
    QWidget* pnlDpl_;
    QLabel* lblYPosition_;
    QLineEdit* txtYPosition_;
    QLabel* lblXPosition_;
    QLineEdit* txtXPosition_;
    QLabel* lblWidth_;
    QLineEdit* txtWidth_;
    QLabel* lblHeight_;
    QLineEdit* txtHeight_;
    QGroupBox* gpbEncoding_;
    QCheckBox* cbxLanguage_;
    QComboBox* cmbEncoding_;
    QTimer* progressTimer_;
};

class TfrmDLUF : public ToolDialog {
    Q_OBJECT
public:
    TfrmDLUF(AppState& app, UserFontDownload& download, QWidget* parent = nullptr);

    /// The file choice after the open dialog: a file of 3133441 bytes or more is refused.
    bool ChooseFile(const QString& path);
    /// `btnDownloadClick`: starts the download, or stops the one that runs.
    void DownloadOrStop();
    bool Running();
    /// How the last download ended (Finished or Failed), or nullopt while none ended.
    std::optional<UserFontStep::Next> LastEnd() const { return lastEnd_; }
    using ToolDialog::Runner;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LanguageIni();
    void timSendTimer();
    void SetIdle();

    AppState& app_;
    UserFontDownload& download_;
    bool shownOnce_ = false;
    bool stopping_ = false;
    std::optional<UserFontStep::Next> lastEnd_;

    QLabel* lblFile_;
    QLineEdit* txtFilePath_;
    QPushButton* Button2_;
    QLabel* lblEncoding_;
    QComboBox* cmbFontID_;
    QProgressBar* ProgressBar1_;
    QLabel* lblProgressInfo_;
    QPushButton* btnDownload_;
    QPushButton* btnClose_;
    QTimer* timSend_;
};

} // namespace vorn
