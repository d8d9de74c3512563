#pragma once
// The printer storage manager windows: TfrmDLFile and its compact variant TfrmDLFile_Lirn. Every
// printer exchange is a call of the StorageManager run by the window's ExchangeRunner; a download
// runs the same way while a 20 ms timer shows the transfer counters, and the download button (left
// enabled) cancels it. The window fills its lists and labels from the results.

#include "gui/tool_dialog.h"
#include "transfer/storage_manager.h"

#include <QString>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vorn {

class AppState;
class PrinterSelection;

/// Opens the storage manager of the current printer modally: TfrmDLFile_Lirn for the models of
/// "DLFile_Lirn", TfrmDLFile for every other.
void ShowStorageWindow(AppState& app, PrinterSelection& selection, QWidget* parent);

class TfrmDLFile : public ToolDialog {
    Q_OBJECT
public:
    /// `manager` (and the transfer state it watches) must outlive the window.
    TfrmDLFile(AppState& app, StorageManager& manager, QWidget* parent = nullptr);

    /// The file choice after the open dialog: the name rules, then the path into `txtFilePath`.
    /// False (after the message) when the name is refused.
    bool ChooseFile(const QString& path);
    /// `btnDLFileClick`: starts a download, or cancels the one that runs.
    void DownloadOrCancel();
    /// True while a download runs.
    bool Downloading() const { return downloading_; }
    /// The outcome of the last download that ended.
    std::optional<DownloadOutcome> LastDownload() const { return lastDownload_; }
    /// The runner of this window's exchanges (tests wait on it).
    using ToolDialog::Runner;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

    /// The compact window's differences, applied once at construction.
    void MakeCompact();

private:
    void buildControls();
    void LanguageIni();
    StorageFileType FileType() const;
    StorageArea Area() const;
    void cmbFileTypeChange();
    void ComboBox1Change();
    void ShowCapacity(const Capacity& capacity);
    void FillList(StorageFileType type, const StorageListing& listing);
    std::optional<StorageEntry> SelectedEntry(StorageFileType type) const;
    std::vector<StorageEntry> Rows(StorageFileType type) const;
    void SectionAction(StorageFileType type, int action);
    void SwitchAutoform();
    void ShowProgress(bool shown);
    void RefreshProgress();
    void DownloadEnded(const DownloadResult& result);
    PictureSettings Settings() const;

    AppState& app_;
    StorageManager& manager_;
    bool shownOnce_ = false;
    bool downloading_ = false;
    bool closing_ = false;
    bool autoformOn_ = false;
    std::optional<DownloadOutcome> lastDownload_;
    QString textRam_, textFlash_, textDL_, textCC_;

    QGroupBox* gpbDLFiles_;
    QLabel* lblDFUType_;
    QComboBox* cmbFileType_;
    QLabel* lblCarPosi_;
    QComboBox* ComboBox1_;
    QLabel* lblImageTimes_;
    QComboBox* cmbImageTimes_;
    QLabel* lblPPL_File_;
    QComboBox* cmbPPL_;
    QLabel* lblSelectFile_;
    QLineEdit* txtFilePath_;
    QPushButton* Button7_;
    QPushButton* btnDLFile_;
    QWidget* pnlPrintSettings_;
    QLabel* lblPrintWidth_;
    QLineEdit* txtPrintWidth_;
    QLabel* lblPrintHeight_;
    QLineEdit* txtPrintHeight_;
    QLabel* lblColumnOffset_;
    QLineEdit* txtColumnOffset_;
    QLabel* lblRowOffset_;
    QLineEdit* txtRowOffset_;
    QLabel* lblUnitWidth_;
    QLabel* lblUnitHeight_;
    QLabel* lblPrintImagePosition_;
    QLineEdit* edtPrintImagePosition_;
    QLabel* lblProgressInfo_F_;
    QProgressBar* ProgressBar2_;
    QLabel* Label1_;
    QLabel* Label2_;
    QLabel* lblSpace_File_;

    QLabel* lblImages_;
    QTreeWidget* lvFonts_;
    QPushButton* btnGetAllImage_;
    QPushButton* btnPrintImage_;
    QPushButton* btnDelCurImage_;
    QPushButton* btnDelAllImage_;
    QLabel* lblTemplates_;
    QTreeWidget* ListView1_;
    QPushButton* btnGetAllTmp_;
    QPushButton* btnPrintTmp_;
    QPushButton* btnDelCurTmp_;
    QPushButton* btnDelAllTmp_;
    QLabel* lblAutoTemplates_;
    QListWidget* lsbAutoTmp_;
    QPushButton* btnGetAutoTmp_;
    QPushButton* btnPrintAutoTmp_;
    QPushButton* btnDeleteAutoTmp_;
    QPushButton* btnSwitchAutoform_;

    QTimer* progressTimer_;
};

/// The compact storage manager of the Lirn family: pictures only, the picture start position.
class TfrmDLFile_Lirn : public TfrmDLFile {
    Q_OBJECT
public:
    TfrmDLFile_Lirn(AppState& app, StorageManager& manager, QWidget* parent = nullptr);
};

} // namespace vorn
