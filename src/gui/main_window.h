#pragma once
// T_frmMain_Label: the main window. It shows the printer list, makes the selected printer current,
// shows the function buttons the model gets and runs or opens the printer tools. What is selected,
// shown, placed and sent is decided by the core (app/printer_selection.h, app/main_layout.h,
// app/printer_manager.h, tools/simple_actions.h); the window fills controls and shows results.
//
// Lifetime as the program has it: construction is the window's creation (companion libraries
// loaded), the first show builds the window (options, language, edition, printer list, first
// selection), destruction takes the application's holders down.

#include "app/main_layout.h"
#include "app/printer_selection.h"
#include "gui/exchange_runner.h"
#include "gui/printer_manage_dialog.h"
#include "gui/traffic_window.h"
#include "gui/widget_rows.h"
#include "paramset/row_layout.h"
#include "printers/printer_list.h"
#include "protocol/traffic_mask.h"
#include "tools/simple_actions.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QFrame;

namespace vorn {

class AppState;
class FirmwareButtons;
class UsbDeviceList;

/// The program's icon: "icon.ico" of the icons folder when it is there, else the desktop theme's
/// (the installed program's), else "vorn-utility.png" of the icons folder; null when none is found.
QIcon ProgramIcon(const std::string& iconsDir);

class T_frmMain_Label : public QWidget {
    Q_OBJECT
public:
    /// The window's creation: the application's MainWindowCreated runs here. `usbDevices` is the
    /// machine's USB device list (the scans of the model check); `ports` lists serial and parallel
    /// ports for the printer manager. Both must outlive the window.
    T_frmMain_Label(AppState& app, UsbDeviceList& usbDevices, PortLister ports, QWidget* parent = nullptr);
    /// The window's destruction: the application's MainWindowDestroyed.
    ~T_frmMain_Label() override;

    /// `LoadPrinterList`: rebuilds the list from the file (recreating an empty one with the default
    /// line), selects the remembered row and makes it the current printer.
    void LoadPrinterList();
    /// `SetBtnPosi`: places `button` in the next free cell of the function page and shows it.
    void SetBtnPosi(QPushButton* button);
    /// `ApplySelection` of the list's selected row (the remembered row when none is selected).
    void ApplySelection();

    // --- what tests and the other windows read ---------------------------------------------------
    int LastSelectedIndex() const { return lastSelectedIndex_; }
    bool Loading() const { return loading_; }
    PrinterSelection& Selection() { return selection_; }
    const std::vector<PrinterEntry>& Entries() const { return entries_; }
    const std::string& PrinterListPath() const { return listPath_; }
    /// The printer manager, created on first use (most runs never add or modify a printer).
    T_frmPrinterManage_Label& PrinterManager();
    const std::vector<std::string>& ToolLanguages() const { return toolLanguages_; }
    /// The function buttons placed by the last layout, in placing order.
    const std::vector<QPushButton*>& PlacedButtons() const { return placed_; }
    /// True once the first show built the window.
    bool Built() const { return built_; }
    /// The runner of the window's own printer exchanges (actions, connection test, language query).
    ExchangeRunner& Runner() { return *runner_; }
    /// What the printer link exchanged lately (the traffic window, Ctrl+Shift+T, shows it).
    TrafficRecorder& Traffic() { return *traffic_; }

protected:
    void showEvent(QShowEvent* event) override;
    /// Waits for a running exchange before the window (and the application with it) goes.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QPushButton* makeFunctionButton(const char* name, const char* caption);
    /// The window build of the first show, then the language font, the saved tool language and the
    /// SDK start-up check.
    void FormShow();
    void BuildSystemOptionRows();
    void InitLanguage();
    void RebuildToolLanguageList();
    void ApplyToolLanguage();
    void ApplyButtonVisibility();
    void LayoutWindow();
    void reloadPrinterList(int rowToSelect);
    int selectedRow() const;
    void selectRow(int row);
    void updateDeleteButton();
    void showProtocolText(const std::string& text);
    void showAnswer(const SimpleActionResult& result);
    /// A tool button's check may resolve the printer to another model (the USB identity): the
    /// buttons and the layout follow the model the tools now work with.
    void followResolvedModel();
    /// The text shown while the window's own exchanges run.
    QString busyText() const;

    // Event handlers, named as the program names them.
    void lvPrinterListClick();
    void MouseClick(QPushButton* button);
    void Button4Click();
    void btnScanTestClick();
    void btnAdvancedSettingsClick();
    void btnRfidSetClick();
    void btnParameterSettingClick();
    void btnAddPrinterClick();
    void btnModifyPrinterClick();
    void btnDeletePrinterClick();
    void btnConnectTestClick();
    void btnMoreClick();
    void mitemGetPrtBasNameClick();
    void sbtnFunctionClick();
    void sbtnSysParaClick();
    void btnSetToolLangOrOtherClick();
    void btnGetToolLangOrOtherClick();
    void btnGetProtocolTypeClick();

    AppState& app_;
    PrinterSelection selection_;
    std::string listPath_;
    std::vector<PrinterEntry> entries_;
    int lastSelectedIndex_ = 0;
    bool loading_ = false;
    bool built_ = false;
    std::vector<std::string> toolLanguages_;
    TObj_Ult_PrtParaManage systemOptionRows_;
    WidgetRows widgetRows_;
    std::vector<QPushButton*> placed_;
    int cellCounter_ = 0;
    /// The model the function buttons were laid out for.
    std::string layoutModel_;
    ExchangeRunner* runner_ = nullptr;
    SecretTrafficMasker trafficMasker_;
    std::unique_ptr<TrafficRecorder> traffic_;
    QPointer<T_frmTraffic> trafficWindow_;

    QLabel* lblPrinterList_;
    QTreeWidget* lvPrinterList_;
    QPushButton* btnAddPrinter_;
    QPushButton* btnModifyPrinter_;
    QPushButton* btnDeletePrinter_;
    QPushButton* btnConnectTest_;
    QFrame* scrollboxA_;
    QToolButton* sbtnFunction_;
    QToolButton* sbtnSysPara_;
    QGroupBox* gpbFunction_;
    std::map<std::string, QPushButton*, std::less<>> functionButtons_;
    QScrollArea* sboxSysPara_;
    QWidget* sysParaPanel_;
    QLineEdit* txtlbl_PrtBasName_;
    QLineEdit* edtPrtBasName_;
    QLineEdit* txtlbl_ToolLang_;
    QComboBox* cmbToolLang_;
    QLineEdit* txtlbl_LangID_;
    QLineEdit* txtLangID_;
    QPushButton* btnVpidMg_;
    QLineEdit* txtlbl_Map_;
    QLineEdit* txtMap_;
    QLineEdit* txtlbl_ProtocolType_;
    QLineEdit* txtProtocolType_;
    QPushButton* btnGetProtocolType_;
    QFrame* pnlSetOrOther_;
    QPushButton* btnSetToolLangOrOther_;
    QPushButton* btnGetToolLangOrOther_;
    QPushButton* btnDFU_;
    QPushButton* btnDFU2_;
    FirmwareButtons* firmware_;
    QPushButton* btnQuit_;
    QPushButton* btnMore_;
    QLabel* lblStatus_;
    QMenu* PMenuMore_;
    QAction* mitemTest_;
    QAction* mitemGetPrtBasName_;

    // Child of the window, created by PrinterManager() and reused for every add and modify.
    T_frmPrinterManage_Label* printerManager_ = nullptr;
    PortLister ports_; // for the printer manager
};

} // namespace vorn
