#pragma once
// The firmware windows: the update-method chooser (TfrmDownFirmwareSelType), the package download
// (TfrmGDL) and the packet update (TfrmDFU_Tulkar). The transfers live in transfer/firmware_update;
// each window runs their start and every step through its ExchangeRunner (a QTimer paces the steps,
// as the send timer does), fills its progress controls from the step results and shows the outcome.

#include "gui/tool_dialog.h"
#include "transfer/firmware_file.h"
#include "transfer/firmware_update.h"

#include <QDialog>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace vorn {

class AppState;
class PrinterSelection;

/// The file dialog of the firmware windows: a Qt dialog (the same under every platform plugin), in
/// `folder` when given. An empty text when the user cancels.
QString ChooseFirmwareFile(QWidget* parent, const TextSource& texts, const QString& filter);

/// The update-method chooser: the two methods with their display texts, the printer's method
/// preselected (and locked) when it named one.
class TfrmDownFirmwareSelType : public QDialog {
public:
    TfrmDownFirmwareSelType(AppState& app, QWidget* parent = nullptr);

    /// Selects `method` ("DFU 01" or "BIN 01"); with `lock` the choice cannot be changed. The support
    /// line then names the method.
    void Preselect(const std::string& method, bool lock);
    /// OK pressed with a method selected.
    bool Chosen() const { return chosen_; }
    /// The method chosen ("DFU 01" or "BIN 01"); "" before.
    const std::string& ChosenMethod() const { return chosenMethod_; }

private:
    void InitLanguage();
    void btnOKClick();
    std::string selectedMethod() const;

    AppState& app_;
    bool chosen_ = false;
    std::string chosenMethod_;
    QLineEdit* txtMethodLabel_;
    QComboBox* cmbMethod_;
    QLineEdit* txtSupport_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};

/// The packet update window ("BIN").
class TfrmDFU_Tulkar : public ToolDialog {
public:
    TfrmDFU_Tulkar(AppState& app, PacketUpdateOptions options, QWidget* parent = nullptr);
    ~TfrmDFU_Tulkar() override;

    /// The file field, as the "..." button fills it.
    void SelectFile(const QString& path);
    /// True while a transfer runs (the button shows the cancel text).
    bool Transferring() const { return running_; }
    /// The job of the last start (null before).
    const PacketUpdate* Job() const { return job_.get(); }
    /// The end of the last transfer (nullopt while it runs or before the first).
    const std::optional<FirmwareOutcome>& LastOutcome() const { return lastOutcome_; }

    void done(int result) override;

private:
    void InitLanguage();
    void Button2Click();
    void btnDownloadClick();
    void timSendTimer();
    void showProgress(const FirmwareProgress& progress);
    void finish(const FirmwareOutcome& outcome);

    AppState& app_;
    PacketUpdateOptions options_;
    std::unique_ptr<PacketUpdate> job_;
    bool running_ = false;
    bool closing_ = false;
    std::optional<FirmwareOutcome> lastOutcome_;

    QLabel* lblSelectFile_;
    QLineEdit* txtFile_;
    QPushButton* Button2_;
    QProgressBar* pbDownload_;
    QLabel* lblProgressInfo_;
    QPushButton* btnDownload_;
    QPushButton* btnClose_;
    QTimer* timSend_;
};

/// The package download window.
class TfrmGDL : public ToolDialog {
public:
    TfrmGDL(AppState& app, PackageDownloadOptions options, QWidget* parent = nullptr);
    ~TfrmGDL() override;

    /// What the "..." button does with the chosen file: reads and checks it and lists its sections;
    /// a file that is refused is shown as an error and not kept.
    void SelectFile(const QString& path);
    bool Transferring() const { return running_; }
    const PackageDownload* Job() const { return job_.get(); }
    const std::optional<FirmwareOutcome>& LastOutcome() const { return lastOutcome_; }

    void done(int result) override;

private:
    void InitLanguage();
    void Button2Click();
    void btnDownloadClick();
    void timSendTimer();
    void showProgress(const FirmwareProgress& progress);
    void finish(const FirmwareOutcome& outcome);

    AppState& app_;
    PackageDownloadOptions options_;
    std::optional<FirmwareFile> package_;
    std::unique_ptr<PackageDownload> job_;
    bool running_ = false;
    bool closing_ = false;
    std::optional<FirmwareOutcome> lastOutcome_;

    QGroupBox* gpbSelectFile_;
    QLabel* lblImagesList_;
    QLineEdit* txtFile_;
    QPushButton* Button2_;
    QTreeWidget* lvDetails_;
    QProgressBar* pbDownload_;
    QLabel* lblProgressInfo_;
    QPushButton* btnDownload_;
    QPushButton* btnClose_;
    QTimer* timSend_;
};

/// Opens the windows modally for the current printer of `selection`.
void ShowPacketUpdateWindow(AppState& app, const PrinterSelection& selection, QWidget* parent);
void ShowPackageDownloadWindow(AppState& app, const PrinterSelection& selection, QWidget* parent);

} // namespace vorn
