/*
 * Chooses and sends the command behind each printer action button, and runs the steps other tool
 * windows need before they open. RunSimpleAction checks the selection, asks for confirmation where
 * needed, then opens the port and learns the command language through OpenAndAsk. With that answer
 * CollectActionInputs gathers model names, lists and permissions, and ActionCommandFor turns them
 * into one command, sent while the port is still held. PrepareToolWindow takes the same opening
 * steps but sends no action. The remaining functions pick window variants and the paper width
 * text.
 */
#include "tools/simple_actions.h"

#include "app/printer_manager.h"
#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/text_fill.h"
#include "protocol/fixed_commands.h"
#include "protocol/hex_text.h"
#include "protocol/key_table.h"
#include "protocol/link_io.h"
#include "protocol/text_exchange.h"

#include <array>
#include <optional>

namespace vorn {
namespace {

// Text passed as a literal arrives without its terminating zero: "SELFTEST\r\n" becomes exactly 10
// bytes.
std::vector<std::uint8_t> TextBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Leaves reportWriteFailure false; a row that wants the error box sets it on the returned command.
ActionCommand Raw(std::vector<std::uint8_t> bytes, bool readReply = false) {
    ActionCommand command;
    command.kind = ActionCommand::Kind::Raw;
    command.bytes = std::move(bytes);
    command.readReply = readReply;
    return command;
}

ActionCommand KeyCommand(ActionCommand::Kind kind, TextKey key) {
    ActionCommand command;
    command.kind = kind;
    command.key = std::string(KeyText(key));
    return command;
}

// Converts the hex text on each call; when the conversion yields no value, the plain ZZZFRONT line
// is used, so the caller has a command either way.
std::vector<std::uint8_t> FrontRawBytes() {
    return HexTextToBytes(kFrontSensorLearnHex, HexTextByteCount(kFrontSensorLearnHex))
        .value_or(TextBytes("ZZZFRONT\r\n"));
}

bool InEither(const std::string& a, const std::string& b, std::string_view list) {
    return InGroup(a, list) || InGroup(b, list);
}

bool InEitherBuiltin(const std::string& a, const std::string& b, BuiltinGroupId group) {
    return InBuiltinGroup(a, group) || InBuiltinGroup(b, group);
}

/// The error box of a port that did not open (or a write the action reports as one):
/// "_Err_OpenPort:<code> (<meaning>)".
void ReportOpenPortError(AppState& app, int code) {
    app.prompter().error(app.Texts().textOf("_MSG_Title_Error"),
                         ErrorTextWithCode(app.Texts(), "_Err_OpenPort", code));
}

// The tool buttons' common start: the language goes back to TSPL (the language question is asked
// through the TSPL object, and the port is opened through it), the check, the open (a failure ends
// the action outside DebugMode), and the language question. Returns false when the caller must
// stop; `result` says why. The port stays open in `port` until the caller is done; every write
// and the close go through the object that opened it, whatever language the printer answered.
bool OpenAndAsk(PrinterSelection& selection, SimpleActionResult& result, bool checkDone,
                std::optional<PortGuard>& port) {
    AppState& app = selection.App();
    PrinterLink& link = app.Link();
    link.SetCurrentProtocol(ProtocolTspl);
    // RunSimpleAction passes checkDone as true because it ran the check before its question;
    // PrepareToolWindow passes false and is checked here.
    if (!checkDone && !selection.CheckBeforeTool()) {
        result.outcome = ActionOutcome::CheckFailed;
        return false;
    }
    port.emplace(link);
    if (!port->opened()) {
        ReportOpenPortError(app, port->result());
        // In DebugMode the error box is shown but the steps go on to the language question, so a
        // failed open does not end in OpenFailed there.
        if (!app.DebugMode) {
            result.outcome = ActionOutcome::OpenFailed;
            result.lastResult = port->result();
            return false;
        }
    }
    const ProtocolQueryResult query = selection.QueryProtocol(ProtocolQueryStage::ToolButton);
    if (!query.ok) {
        result.outcome = ActionOutcome::QueryFailed;
        result.lastResult = query.failure;
        return false;
    }
    // These fields are filled only after a successful query. On the earlier returns protocol keeps
    // its default of 1, which then does not mean that the printer answered TSPL.
    result.protocol = query.protocol;
    result.protocolText = query.finalText;
    result.protocolAsked = query.asked;
    return true;
}

} // namespace

// FactorySetting leaves the switch and gets its name from the final return, which also gives the
// function a value on every path.
std::string_view SimpleActionButton(SimpleAction action) {
    switch (action) {
    case SimpleAction::PrintConfigInfo:
        return "btnPrintConfigInfo";
    case SimpleAction::StartLearn:
        return "btnStartLearn";
    case SimpleAction::FrontLearn:
        return "btnFrontLearn";
    case SimpleAction::ModelTest:
        return "btnModelTest";
    case SimpleAction::FactorySetting:
        break;
    }
    return "btnFactorySetting";
}

// Leaves usbIdentity empty; RunSimpleAction fills it for the one group whose command depends on
// it. The protocol comes from the caller, because its value differs before and after the language
// question.
ActionInputs CollectActionInputs(const PrinterSelection& selection, int protocol) {
    const AppState& app = selection.App();
    ActionInputs in;
    in.listedModel = app.ListedModel;
    in.currentModel = app.CurrentModel;
    in.baseModel = app.BaseModel;
    in.protocol = protocol;
    in.gds = selection.List("GDS");
    in.ossaParameterSetting = selection.List("Ossa_ParameterSetting");
    in.modelPrintOtherCmd = selection.List("ModelPrintOtherCMD");
    in.peskPrintSelf = selection.List("Pesk_PrintSelf");
    in.peskAutoLearn = selection.List("Pesk_AutoLearn");
    in.peskFactorySetting = selection.List("Pesk_FactorySetting");
    in.permConfigPage = selection.Permission("0301000001");
    in.permFrontConfirm = selection.Permission("0302000001");
    in.permFactoryDo = selection.Permission("0304000001");
    return in;
}

// Rows are tried from the top and the first match wins, so moving a test changes the command of a
// model that stands in several lists. Some tests take the listed name, some the current or base
// one and some accept either of two; that choice is part of the rule. A gds model gets a key
// command for label learning, head test and reset, while front learning does not look at gds at
// all.
ActionCommand ActionCommandFor(SimpleAction action, const ActionInputs& in) {
    const std::string& cur = in.currentModel;
    const std::string& listed = in.listedModel;
    // The key-value printers are found with a trailing comma only, as the catalogue lists them.
    const bool gds = InGroupTrailing(cur, in.gds);
    const bool ossa = InGroupTrailing(cur, in.ossaParameterSetting);
    const auto selfTest = [] { return Raw(TextBytes("SELFTEST\r\n")); };

    switch (action) {
    case SimpleAction::PrintConfigInfo: {
        // Sends the same text as the last row of this case but without the error box on a failed
        // write, so the two rows cannot be merged.
        if (in.permConfigPage == 2 || InBuiltinGroup(listed, BuiltinGroupId::GroupRawSelfTest))
            return selfTest();
        if (InEither(listed, cur, in.peskPrintSelf) || gds)
            return KeyCommand(ActionCommand::Kind::Do, TextKey::ConfigurationPage);
        // Only the last byte varies: 1 when the current model is in the Ossa list, 2 for other
        // models.
        if (in.protocol == ProtocolEsc)
            return Raw({0x1D, 0x28, 0x41, 0x02, 0x00, 0x00, static_cast<std::uint8_t>(ossa ? 1 : 2)});
        ActionCommand command = selfTest();
        command.reportWriteFailure = true;
        return command;
    }
    case SimpleAction::StartLearn:
        if (InEither(listed, cur, in.peskAutoLearn) || gds)
            return KeyCommand(ActionCommand::Kind::Do, TextKey::CalibrateSensor);
        return Raw(TextBytes("ZZZLEARN\r\n"));
    case SimpleAction::FrontLearn:
        if (InBuiltinGroup(listed, BuiltinGroupId::GroupFrontAdOnly))
            return KeyCommand(ActionCommand::Kind::Getval, TextKey::FrontAd);
        if (InBuiltinGroup(in.baseModel, BuiltinGroupId::GroupFrontRaw))
            return Raw(FrontRawBytes(), true);
        // An identity containing UpdateUsbPrefix goes on to the getval below. One without it takes
        // the raw bytes, and so does an identity that was left empty, so the caller must read it
        // first for this group.
        if (InEitherBuiltin(cur, listed, BuiltinGroupId::GroupFrontUsbChoice) &&
            in.usbIdentity.find(UpdateUsbPrefix) == std::string::npos)
            return Raw(FrontRawBytes(), true);
        return KeyCommand(ActionCommand::Kind::Getval, TextKey::FrontAd);
    case SimpleAction::ModelTest:
        if (gds)
            return KeyCommand(ActionCommand::Kind::Do, TextKey::TphTestPage);
        // Taken before modelPrintOtherCmd is looked at, so that list only matters for a printer
        // that did not answer TSPL.
        if (in.protocol == ProtocolTspl)
            return Raw(TextBytes("ZZZDENSITYTST\r\n"));
        if (InGroupTrailing(cur, in.modelPrintOtherCmd))
            return Raw({0x1B, 0x1B, 0x04});
        return Raw({0x12, 0x56});
    case SimpleAction::FactorySetting:
        break;
    }
    if (in.permFactoryDo == 1 || InEither(listed, cur, in.peskFactorySetting) || gds)
        return KeyCommand(ActionCommand::Kind::Do, TextKey::FactoryDefault);
    // Needs both conditions: an Ossa model running TSPL falls through to the general bytes below.
    if (ossa && in.protocol == ProtocolEsc)
        return Raw({0x1B, 0x1B, 0x20});
    return Raw({0x1B, 0x21, 0x52});
}

// Looks at neither protocol nor usbIdentity, which is why RunSimpleAction can call it before the
// port is open.
bool ActionNeedsConfirmation(SimpleAction action, const ActionInputs& in) {
    if (action == SimpleAction::FactorySetting)
        return true;
    if (action == SimpleAction::FrontLearn)
        return InEitherBuiltin(in.currentModel, in.listedModel, BuiltinGroupId::GroupFrontLearnConfirm) ||
               in.permFrontConfirm == 1;
    return false;
}

SimpleActionResult RunSimpleAction(PrinterSelection& selection, SimpleAction action) {
    AppState& app = selection.App();
    PrinterLink& link = app.Link();
    SimpleActionResult result;
    link.SetCurrentProtocol(ProtocolTspl);
    // Checked here and not in OpenAndAsk, so a failing check ends the action before the user is
    // asked anything.
    if (!selection.CheckBeforeTool()) {
        result.outcome = ActionOutcome::CheckFailed;
        return result;
    }

    // The question comes before the port is opened: nothing reaches the printer when the user
    // declines, and no port is held while the question waits.
    if (ActionNeedsConfirmation(action, CollectActionInputs(selection, link.CurrentProtocol()))) {
        std::string question =
            action == SimpleAction::FactorySetting
                ? app.Texts().textOf("FormMain_Label_MSGRestore")
                : ReplaceAll(app.Texts().textOf("Lang_All_00210090_11"), "{0}", app.LineBreak);
        // A reset cannot be undone: the question names the printer it goes to.
        if (action == SimpleAction::FactorySetting)
            question += "\n" + QuestionPrinterLine(app.Texts(), app.ListedModel, link.CurrentPortString());
        if (!app.AskConfirm(question)) {
            result.outcome = ActionOutcome::Cancelled;
            return result;
        }
    }

    std::optional<PortGuard> port;
    if (!OpenAndAsk(selection, result, true, port))
        return result;

    // Collected again because the protocol is now the one found by the query. With the TSPL value
    // set at the start, a head test on an ESC printer outside gds would send ZZZDENSITYTST instead
    // of the bytes 12 56.
    ActionInputs in = CollectActionInputs(selection, result.protocol);
    // The same group test as in ActionCommandFor; the two must stay in step, or the choice there
    // would work on an empty identity.
    if (action == SimpleAction::FrontLearn &&
        InEitherBuiltin(in.currentModel, in.listedModel, BuiltinGroupId::GroupFrontUsbChoice))
        in.usbIdentity = link.ReadUsbIdentity();
    result.command = ActionCommandFor(action, in);

    ProtocolContext ctx = MakeProtocolContext(app);
    bool failed = false;
    switch (result.command.kind) {
    case ActionCommand::Kind::Raw:
        result.lastResult = link.WritePort(result.command.bytes);
        failed = result.lastResult != SdkOk;
        // The answer is read only after a successful write; otherwise reply stays empty.
        if (!failed && result.command.readReply)
            result.reply = QueryGetval(ctx, "");
        // Other failed raw writes reach the caller through outcome and lastResult alone.
        if (failed && result.command.reportWriteFailure)
            ReportOpenPortError(app, result.lastResult);
        break;
    case ActionCommand::Kind::Do:
        // SendDoCommand returns true on failure, so its result is stored without negation.
        failed = SendDoCommand(ctx, result.command.key);
        result.lastResult = link.LastResult();
        break;
    case ActionCommand::Kind::Getval:
        // Sets no failure flag: the outcome becomes Done even when lastResult holds an error, so a
        // caller must look at lastResult and reply as well.
        result.reply = QueryGetval(ctx, result.command.key);
        result.lastResult = link.LastResult();
        break;
    }

    if (action == SimpleAction::FrontLearn)
        app.ShowInfo(app.Texts().textOf("Lang_All_00210379_11"));
    port->close();
    result.outcome = failed ? ActionOutcome::SendFailed : ActionOutcome::Done;
    return result;
}

SimpleActionResult PrepareToolWindow(PrinterSelection& selection) {
    SimpleActionResult result;
    std::optional<PortGuard> port;
    // The returned bool can be dropped, since each false return has already set an outcome other
    // than Done.
    OpenAndAsk(selection, result, false, port);
    return result;
}

bool PrinterInformationAllowed(int protocol, Prompter& prompter, const TextSource& texts) {
    if (protocol != ProtocolEsc)
        return true;
    prompter.error(texts.textOf("_MSG_Title_Error"), texts.textOf("_Err_ProtocolFunction"));
    return false;
}

int PrintTextWindowChoice(bool form1SwitchOn, std::string_view listedModel, int protocol) {
    // Decided before the protocol is looked at: with the switch on, an ESC printer gets 1 unless
    // its model is excluded, and an excluded TSPL model gets 2.
    if (form1SwitchOn && !InBuiltinGroup(listedModel, BuiltinGroupId::GroupPrintTextForm1Excluded))
        return 1;
    return protocol == ProtocolTspl ? 2 : 3;
}

std::string PaperWidthText(std::string_view currentModel, bool debugMode, std::string_view paperWidth1,
                           std::string_view paperWidth56, std::string_view paperWidth80,
                           std::string_view paperWidth108) {
    // This list outranks the three below, and only its result depends on DebugMode.
    if (InGroupTrailing(currentModel, paperWidth1))
        return debugMode ? "720" : "72";
    const std::array<std::pair<std::string_view, const char*>, 3> widths = {
        {{paperWidth56, "56"}, {paperWidth80, "80"}, {paperWidth108, "108"}}};
    // The array order is the ranking: a model in both the 56 and the 80 list gets "56".
    for (const auto& [list, text] : widths)
        if (InGroupTrailing(currentModel, list))
            return text;
    return "48";
}

std::string PaperWidthTextFor(const PrinterSelection& selection) {
    const AppState& app = selection.App();
    const TCatalogue& catalogue = app.Catalogue();
    return PaperWidthText(app.CurrentModel, app.DebugMode, catalogue.ParameterList("FTN_PaperWidth_1"),
                          catalogue.ParameterList("PaperWidth56"), catalogue.ParameterList("PaperWidth80"),
                          catalogue.ParameterList("PaperWidth108"));
}

bool StorageManagerLirnVariant(const PrinterSelection& selection) {
    return InGroup(selection.App().CurrentModel, selection.List("DLFile_Lirn"));
}

} // namespace vorn
