#pragma once
// The main window's "参数设置" button up to the window it opens: the tool pre-check, the port and the
// command language, then the choice of window by the catalogue lists, the USB identity and the firmware
// version. The main window and vornctl `settings` both start here.

#include "app/printer_selection.h"
#include "paramset/param_window_choice.h"
#include "tools/simple_actions.h"

#include <string>

namespace vorn {

struct ParamWindowRoute {
    /// Done when a window may open; otherwise why not (the message has been shown).
    ActionOutcome outcome = ActionOutcome::Done;
    /// CurrentProtocol as the printer answered; it stays in force while the window is open.
    int protocol = 1;
    int lastResult = 0;
    /// The main window's `txtProtocolType` text after the language question ("" when not asked).
    std::string protocolText;
    ParamWindowChoice choice;
};

/// `btnParameterSettingClick` before the window is created: CheckBeforeTool, the port opened and the
/// command language asked (a port that does not open stops here outside DebugMode), the lists tested
/// on BaseModel, the USB identity asked of the connected printer for the Quil family and the firmware
/// version for the Tulk, Pavoline and Nerb families. In DebugMode the developer boxes are shown (the
/// printer's names and language, the matched list, the step number).
ParamWindowRoute RouteParameterWindow(PrinterSelection& selection);

} // namespace vorn
