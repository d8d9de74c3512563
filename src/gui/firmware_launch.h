#pragma once
// The main window's firmware buttons: `btnDFU` decides the way the selected printer is updated (the
// printer's own answer through the chooser, the catalogue lists, the USB identity) and opens the
// package or packet window or runs the external DFU route; `btnDFU2` opens the packet window. The
// decision is the core's (transfer/firmware_route); the printer exchanges run off the GUI thread.

#include "gui/exchange_runner.h"
#include "transfer/firmware_route.h"

#include <QObject>
#include <string>

class QLabel;
class QWidget;

namespace vorn {

class AppState;
class PrinterSelection;

class FirmwareButtons : public QObject {
public:
    /// `window` is the main window (parent of the dialogs, busy cursor); `status` shows the busy
    /// text; `controls` are disabled while an exchange of the buttons runs.
    FirmwareButtons(AppState& app, PrinterSelection& selection, QWidget* window, QLabel* status,
                    std::initializer_list<QWidget*> controls);

    /// `btnDFUClick`.
    void btnDFUClick();
    /// `btnDFU2Click`: CheckBeforeTool, then the packet window.
    void btnDFU2Click();

    ExchangeRunner& Runner() { return *runner_; }

private:
    /// The plan for a method ("BIN" or "DFU"); may read the USB identity, so it runs on the worker.
    FirmwarePlan planFor(std::string_view method, const FirmwareRouteInputs& inputs);
    /// Opens the plan's window or runs the external route.
    void follow(const FirmwarePlan& plan);
    QString busyText() const;
    /// The external route: the tool, the file, the mode command and the tool's run.
    void runExternal(DfuModeCommand mode);

    AppState& app_;
    PrinterSelection& selection_;
    QWidget* window_;
    ExchangeRunner* runner_;
};

} // namespace vorn
