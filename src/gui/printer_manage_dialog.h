#pragma once
// T_frmPrinterManage_Label: the add/modify dialog of the printer list. It collects a model, a port,
// a note and a tool variant; the port strings, the preselection of a modified entry, the stored
// line and the connection test are computed by the core (app/printer_manager.h). Created once by the
// main window and reused: the main window sets the mode and the entry before each showing.

#include "app/printer_manager.h"
#include "fleet/network_discovery.h"
#include "gui/tool_dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class AppState;

/// The serial ("COM") or parallel ("LPT") port names of the machine. The main window hands the
/// dialog the discovery of device/discovery.h; tests hand it a fixed list.
using PortLister = std::function<std::vector<std::string>(std::string_view kind)>;

/// Left edges of OK and Close when the edition's dialog mode hides the connection test: both spread
/// over the button bar with equal gaps, gap = (bar width - OK width - Close width) div 3.
struct ManagerButtonLefts {
    int ok;
    int close;
};
ManagerButtonLefts ManagerButtonPositions(int barWidth, int okWidth, int closeWidth);

class T_frmPrinterManage_Label : public ToolDialog {
    Q_OBJECT
public:
    /// `listPath` is the printer list file OK writes to.
    T_frmPrinterManage_Label(AppState& app, std::string listPath, PortLister ports,
                             QWidget* parent = nullptr);

    /// Sets what the next showing does: Add, or Modify of the entry at `entryIndex` (its position
    /// among the non-empty lines of the file).
    void SetMode(ManagerMode mode, int entryIndex = -1, PrinterEntry entry = {});
    void SetPortLister(PortLister ports) { ports_ = std::move(ports); }
    void SetListPath(std::string listPath) { listPath_ = std::move(listPath); }

    /// `ListChanged`: cleared when the dialog is shown, set when OK saved the file.
    bool ListChanged() const { return listChanged_; }
    ManagerMode Mode() const { return mode_; }
    int EntryIndex() const { return entryIndex_; }

    /// The port controls as they stand now (what BuildPortString and the connection test read).
    PortControls CurrentPortControls() const;

    /// What "Search network" searches; without it, the local networks (each at most a /24) and DNS-SD.
    void SetNetworkSearchOptions(DiscoveryOptions options) { searchOptions_ = std::move(options); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    /// The on-showing steps: dialog mode, texts, model and port kind boxes, the entry of Modify.
    void PrepareForShow();
    void InitLanguage();
    void RefreshToolVariants(int selectIndex);
    void ShowPortPanel(std::string_view kind);
    /// The machine's ports of `kind` ("COM", "LPT"); none without a port lister.
    std::vector<std::string> PortNames(std::string_view kind) const;
    void FillPortList(QComboBox* box, const std::vector<std::string>& ports);

    void cmbPrinterNameChange();
    void cmbPortTypeChange();
    void cmbToolVariantChange();
    void btnConnectTestClick();
    void btnOKClick();
    /// Searches the network; the printer picked fills the IP address.
    void btnSearchNetworkClick();

    AppState& app_;
    std::string listPath_;
    PortLister ports_;
    ManagerMode mode_ = ManagerMode::Add;
    int entryIndex_ = -1;
    PrinterEntry entry_;
    bool listChanged_ = false;
    std::vector<ToolVariantChoice> variants_;

    QLabel* lblPrinterName_;
    QComboBox* cmbPrinterName_;
    QGroupBox* gpbPortInformation_;
    QLabel* lblPortType_;
    QComboBox* cmbPortType_;
    QFrame* pnlUSB_;
    QLabel* lblUSB_;
    QFrame* pnlSerial_;
    QLabel* lblSerial_;
    QComboBox* cmbSerial_;
    QLabel* lblBaudrate_;
    QComboBox* cmbBaudrate_;
    QFrame* pnlParallel_;
    QLabel* lblParallelList_;
    QComboBox* cmbParallelList_;
    QFrame* pnlNet_;
    QLabel* lblIPAddress_;
    QLineEdit* txtIPAddress_;
    QPushButton* btnSearchNetwork_;
    std::optional<DiscoveryOptions> searchOptions_;
    QLabel* lblNotes_;
    QLineEdit* txtNotes_;
    QLabel* lblToolVariant_;
    QComboBox* cmbToolVariant_;
    QPlainTextEdit* memoToolVariant_;
    QFrame* pnlButtons_;
    QPushButton* btnConnectTest_;
    QLabel* lblStatus_ = nullptr; ///< the connection test's status text
    QPushButton* btnOK_;
    QPushButton* btnClose_;
};

} // namespace vorn
