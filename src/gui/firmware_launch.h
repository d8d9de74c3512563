#pragma once
// The main window's firmware buttons: `btnDFU` decides the way the selected printer is updated (the
// printer's own answer through the chooser, the catalogue lists, the USB identity) and opens the
// package or packet window or runs the external DFU route; `btnDFU2` opens the packet window. The
// decision is the core's (transfer/firmware_route); the printer exchanges run off the GUI thread.

#include "gui/exchange_runner.h"
#include "transfer/firmware_route.h"

#include <QObject>
#include <string>

class QWidget;

namespace vorn {

class AppState;
class PrinterSelection;

class FirmwareButtons : public QObject {
public:
    /// `window` is the main window (parent of the dialogs, busy cursor); `controls` are disabled
    /// while an exchange of the buttons runs.
    FirmwareButtons(AppState& app, PrinterSelection& selection, QWidget* window,
                    std::initializer_list<QWidget*> controls);

    /// `btnDFUClick`.
    void btnDFUClick();
    /// `btnDFU2Click`: CheckBeforeTool, then the packet window.
    void btnDFU2Click();

    ExchangeRunner& Runner() { return *runner_; }

private:
    /// Goes on with the method the chooser gave ("BIN" or "DFU"), or "DFU" when nothing was asked.
    void continueWith(const FirmwareRouteInputs& inputs, std::string_view method);
    /// The external route: the tool, the file, the mode command and the tool's run.
    void runExternal(DfuModeCommand mode);

    AppState& app_;
    PrinterSelection& selection_;
    QWidget* window_;
    ExchangeRunner* runner_;
};

} // namespace vorn
