#pragma once
// The printer actions the main window runs itself (configuration page, label learning, front sensor
// learning, print-head test, factory reset) and the steps its other function buttons share before a
// tool window opens. Each action: CheckBeforeTool, open the port of the current printer, ask the
// printer's command language, send what the model's row of the action table says, close the port.
// The main window and vornctl call the same functions; questions and messages go through the
// application's Prompter, so vornctl answers them with --yes.

#include "app/printer_selection.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The simple actions of the function page.
enum class SimpleAction {
    PrintConfigInfo, ///< btnPrintConfigInfo
    StartLearn,      ///< btnStartLearn
    FrontLearn,      ///< btnFrontLearn
    ModelTest,       ///< btnModelTest (print-head test)
    FactorySetting,  ///< btnFactorySetting
};

/// The control name of an action's button.
std::string_view SimpleActionButton(SimpleAction action);

/// How an action ended.
enum class ActionOutcome {
    Done,        ///< the action ran (see lastResult for the write)
    CheckFailed, ///< CheckBeforeTool failed; nothing was opened
    OpenFailed,  ///< the port could not be opened (message shown); nothing was sent
    Cancelled,   ///< the user declined the confirmation; nothing was sent
    SendFailed,  ///< the write failed (message shown where the action shows one)
    QueryFailed, ///< the language question failed (message shown); nothing was sent
};

/// What one command of an action is.
struct ActionCommand {
    enum class Kind {
        Raw,    ///< `bytes` written with WritePort
        Do,     ///< do `key` (SendDoCommand)
        Getval, ///< getval `key` (QueryGetval), reply read
    };
    Kind kind = Kind::Raw;
    std::vector<std::uint8_t> bytes;
    std::string key;
    bool readReply = false;          ///< Raw: read the printer's answer afterwards
    bool reportWriteFailure = false; ///< Raw: a failed write shows "_Err_OpenPort:<code>"
    bool operator==(const ActionCommand&) const = default;
};

/// The models and switches an action table row is chosen by.
struct ActionInputs {
    std::string listedModel, currentModel, baseModel;
    int protocol = 1; ///< CurrentProtocol after the query
    /// Copied lists: "GDS", "Ossa_ParameterSetting", "ModelPrintOtherCMD".
    std::string gds, ossaParameterSetting, modelPrintOtherCmd;
    /// Lists read now: "Pesk_PrintSelf", "Pesk_AutoLearn", "Pesk_FactorySetting".
    std::string peskPrintSelf, peskAutoLearn, peskFactorySetting;
    /// Permissions "0301000001", "0302000001", "0304000001".
    int permConfigPage = 0, permFrontConfirm = 0, permFactoryDo = 0;
    /// The connection's USB identifier text (front learning of GroupFrontUsbChoice).
    std::string usbIdentity;
};

/// The inputs of the current selection (lists from the selection's copies or read now).
ActionInputs CollectActionInputs(const PrinterSelection& selection, int protocol);

/// The command an action sends for these inputs (the action table); pure.
ActionCommand ActionCommandFor(SimpleAction action, const ActionInputs& in);

/// True when the action asks for confirmation first: front learning for GroupFrontLearnConfirm or
/// permission "0302000001" = 1; factory reset always.
bool ActionNeedsConfirmation(SimpleAction action, const ActionInputs& in);

/// What RunSimpleAction did.
struct SimpleActionResult {
    ActionOutcome outcome = ActionOutcome::Done;
    int protocol = 1;           ///< CurrentProtocol after the query (1 when not asked)
    std::string protocolText;   ///< the final `txtProtocolType` text ("" when not asked)
    bool protocolAsked = false; ///< the printer was asked its language (a model that runs two)
    ActionCommand command;      ///< what was (or would have been) sent
    int lastResult = 0;         ///< the write's result; the open result for OpenFailed
    std::string reply;          ///< the printer's answer for commands that read one
};

/// Runs one simple action on the current printer (the selection's entry). Opens the port (a result
/// other than 0 and 5 shows "_Err_OpenPort:<code>"; outside DebugMode the action then stops),
/// asks the command language, confirms where the table asks, sends, closes the port. Front learning
/// ends with the information "Lang_All_00210379_11"; a failed configuration-page write shows
/// "_Err_OpenPort:<code>".
SimpleActionResult RunSimpleAction(PrinterSelection& selection, SimpleAction action);

/// The first steps of the other MouseClick buttons (printer information, print text, storage, fonts):
/// CheckBeforeTool, open, the protocol query, then the port is closed again. outcome Done means the
/// window may open.
SimpleActionResult PrepareToolWindow(PrinterSelection& selection);

/// `btnPrinterInformation` after PrepareToolWindow: false (after the error box "_Err_ProtocolFunction")
/// for an ESC printer (protocol 0), true otherwise.
bool PrinterInformationAllowed(int protocol, Prompter& prompter, const TextSource& texts);

/// The print-text window: 1 when "FTNNo_btnPrintText_Form1" is on and ListedModel is not in
/// GroupPrintTextForm1Excluded; else 2 for TSPL (protocol 1); else 3.
int PrintTextWindowChoice(bool form1SwitchOn, std::string_view listedModel, int protocol);

/// The paper width text given to print-text windows 1 and 2: "72" ("720" in DebugMode) when
/// CurrentModel + "," occurs in "FTN_PaperWidth_1", else "56", "80" or "108" by the first of
/// "PaperWidth56", "PaperWidth80", "PaperWidth108" that holds it the same way, else "48".
std::string PaperWidthText(std::string_view currentModel, bool debugMode, std::string_view paperWidth1,
                           std::string_view paperWidth56, std::string_view paperWidth80,
                           std::string_view paperWidth108);

/// PaperWidthText for the current selection (lists read now).
std::string PaperWidthTextFor(const PrinterSelection& selection);

/// The storage manager variant of `Button2`: true for TfrmDLFile_Lirn (CurrentModel in "DLFile_Lirn").
bool StorageManagerLirnVariant(const PrinterSelection& selection);

} // namespace vorn
