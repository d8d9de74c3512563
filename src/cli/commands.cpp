/*
 * Runs vornctl's commands against the printer list, the attached ports or one selected printer.
 * RunCommand notes the prompter's position as `mark`, and Dispatch picks the handler for the
 * Command value. Handlers that send something the user typed check it first, then make the printer
 * current, open the port, do the exchange and build a CommandResult. That order keeps exit code 2
 * truthful, since it promises that nothing was sent. Back in RunCommand, the first error box shown
 * since `mark` replaces the handler's failure, so a handler may return a general text where the
 * core has already reported the detail.
 */
#include "cli/commands.h"

#include "app/wall_clock.h"
#include "device/discovery.h"
#include "device/sdk.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "protocol/frames.h"
#include "protocol/hex_text.h"
#include "protocol/key_exchange.h"
#include "protocol/param_block.h"
#include "protocol/param_block_transport.h"
#include "protocol/text_exchange.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"
#include "tools/simple_actions.h"

#include <algorithm>
#include <span>
#include <variant>

namespace vorn::cli {
namespace {

/// The console's send-and-read wait: a printer answering a command of its own language needs up to a
/// second before the answer is complete.
constexpr std::uint32_t kSendReadWaitMs = 1000;
/// The console reads at most this many bytes of an answer.
constexpr std::uint32_t kMaxSendRead = 256;
/// A file sent as it is: larger files belong to the storage or firmware tools.
constexpr std::size_t kMaxSendFileBytes = 1u << 20;
/// Bigger than any block file, so an oversized file is told apart from a short one.
constexpr std::size_t kMaxBlockFileBytes = 4096;

// --- failures ----------------------------------------------------------------------------------------

/// The error text and code as the windows show them: text, ":", the code and what it means.
Failure CodeFailure(const TextSource& texts, std::string_view key, int code) {
    // ErrorTextWithCode puts the code into the message; the separate member lets a script read the
    // number without parsing text in the user's language.
    return Failure{ExitCode::Failed, std::string(key), ErrorTextWithCode(texts, key, code), code, false};
}

Failure TextFailure(const TextSource& texts, std::string_view key) {
    return Failure{ExitCode::Failed, std::string(key), texts.textOf(key), std::nullopt, false};
}

/// `failure` with the text the prompter already showed for it, when it showed one.
Failure WithShownText(Failure failure, const std::optional<std::string>& shown) {
    // With no shown text the failure stays as it was and EmitResult prints it. With one, `shown`
    // stops EmitResult from repeating on stderr what the user has already seen.
    if (shown) {
        failure.text = *shown;
        failure.shown = true;
    }
    return failure;
}

/// A file named on the command line that is not there: bad usage, in the program's own words.
Failure MissingFile(const TextSource& texts, const std::string& path) {
    Failure failure = TextFailure(texts, "_Err_FileNotExist");
    // TextFailure starts with exit 1, so the exit is changed here. Both callers return this before
    // they select a printer, which the meaning of exit 2 requires.
    failure.exit = ExitCode::Usage;
    failure.text += " " + path;
    return failure;
}

/// A reply that did not come: the link's last result tells a failed write from a silent printer.
Failure MissingReply(CliSession& session) {
    const int code = session.App().Link().LastResult();
    // For SdkOk and -1 there is no code to show, so only the read text is used. Otherwise the code
    // decides the key: SdkWriteFailed means the request did not get out, and any other code is
    // reported as a failed read.
    if (code == SdkOk || code == -1)
        return TextFailure(session.Texts(), "_Err_ReadData");
    return CodeFailure(session.Texts(), code == SdkWriteFailed ? "_Err_WriteData" : "_Err_ReadData", code);
}

Failure WriteFailed(CliSession& session) {
    return CodeFailure(session.Texts(), "_Err_WriteData", session.App().Link().LastResult());
}

/// A failed CheckBeforeTool: the USB identity check's text, shown as information by the check.
Failure CheckFailure(CliSession& session, std::size_t mark) {
    return WithShownText(TextFailure(session.Texts(), "Lang_All_00210272_11"),
                         session.Prompter().LastInformationSince(mark));
}

/// Failure of an action the main window runs, by how it ended.
std::optional<Failure> OutcomeFailure(CliSession& session, std::size_t mark,
                                      const SimpleActionResult& result) {
    const TextSource& texts = session.Texts();
    switch (result.outcome) {
    case ActionOutcome::Done:
        return std::nullopt;
    case ActionOutcome::CheckFailed:
        return CheckFailure(session, mark);
    case ActionOutcome::OpenFailed:
        return CodeFailure(texts, "_Err_OpenPort", result.lastResult);
    case ActionOutcome::Cancelled:
        // The question was answered Cancel; its text says what did not happen.
        return WithShownText(TextFailure(texts, "_Cancel"), session.Prompter().LastRefusalSince(mark));
    case ActionOutcome::SendFailed:
        return CodeFailure(texts, "_Err_WriteData", result.lastResult);
    }
    return std::nullopt;
}

/// Opens the current printer's port for the length of one command, reporting a failure as the
/// windows do; closes it again whatever happened in between.
class PortScope {
public:
    // A failed open is reported by the link itself, so callers return the bare "_Err_OpenPort"
    // text and leave it to RunCommand to put the reported message in its place.
    explicit PortScope(PrinterLink& link) : link_(link), opened_(link.OpenPortOrReport()) {}
    ~PortScope() {
        // Only a port that this scope opened is closed. Because this is a destructor, every early
        // return of a handler closes the port as well.
        if (opened_)
            link_.ClosePort();
    }
    // A copy would close the same port a second time, so the scope cannot be copied.
    PortScope(const PortScope&) = delete;
    PortScope& operator=(const PortScope&) = delete;
    bool opened() const { return opened_; }

private:
    // The link is borrowed and must outlive the scope, which calls it once more on destruction.
    PrinterLink& link_;
    bool opened_;
};

/// Makes the printer current and runs CheckBeforeTool, as the command console's button does.
std::optional<Failure> PrepareConsole(CliSession& session, std::size_t mark) {
    // CheckBeforeTool works on the session's selection, so the printer has to be made current
    // first; otherwise the check would not concern the printer named on the command line.
    if (auto failure = session.SelectPrinter())
        return failure;
    if (!session.Selection().CheckBeforeTool())
        return CheckFailure(session, mark);
    return std::nullopt;
}

std::optional<std::uint32_t> OptionalNumber(const std::string& text, std::uint32_t fallback,
                                            std::uint32_t max) {
    // Callers must tell three outcomes apart. For `--read` with fallback 0 and limit 256, empty
    // text gives 0, "256" gives 256, and "257" gives nullopt, which the caller turns into
    // BadNumber. The fallback itself is not compared with `max`.
    if (text.empty())
        return fallback;
    return ParseNumber(text, max);
}

Failure BadNumber(std::string_view what, const std::string& text, std::uint32_t max) {
    return UsageFailure(std::string(what) + " \"" + text + "\" is not a number from 0 to " +
                        std::to_string(max) + " (decimal or 0x-hexadecimal)");
}

CommandResult Ok(CliSession& session, std::string_view key) {
    CommandResult result;
    result.json["ok"] = true;
    result.lines.push_back(session.Texts().textOf(key));
    return result;
}

// --- commands without a printer ------------------------------------------------------------------------

CommandResult Printers(CliSession& session) {
    CommandResult result;
    result.json["printers"] = nlohmann::json::array();
    result.lines.push_back(session.Texts().textOf("FormMain_Label_lblPrinterList"));
    int number = 0;
    for (const auto& entry : session.LoadPrinters()) {
        result.json["printers"].push_back({{"model", entry.Model},
                                           {"port_kind", entry.PortKind},
                                           {"port", entry.PortString},
                                           {"notes", entry.Notes},
                                           {"variant", entry.ToolVariant}});
        // Numbering starts at 1 because that is what `--printer` takes: entry 1 is the first
        // element of the list. The JSON rows carry no number, so a script uses the array position
        // plus one, and both outputs must keep the order of LoadPrinters.
        result.lines.push_back(std::to_string(++number) + "\t" + entry.Model + "\t" + entry.PortKind + "\t" +
                               entry.PortString + "\t" + entry.Notes + "\t" + entry.ToolVariant);
    }
    return result;
}

CommandResult Ports(CliSession& session) {
    CommandResult result;
    const auto serial = EnumeratePorts("COM", session.Prompter());
    const auto parallel = EnumeratePorts("LPT", session.Prompter());
    std::vector<std::string> usb;
    UsbDeviceList& devices = session.Sdks().usbDevices;
    const int count = devices.DevInfo_UsbDevCount();
    // Devices are asked for by index, and one whose identifier cannot be read is left out without
    // ending the command. Three devices with one failing query give two identifiers, so a position
    // in `usb` is not a device index.
    for (int i = 0; i < count; ++i) {
        std::string identifier;
        if (devices.DevInfo_UsbDevInfo_VidPid(i, identifier) == SdkOk)
            usb.push_back(identifier);
    }
    result.json = {{"serial", serial}, {"parallel", parallel}, {"usb", usb}};

    // The lambda adds to `result.lines` by reference, so the order of the three calls below is the
    // order on stdout. An empty list still prints its label, which shows that it was looked at.
    auto listLines = [&result](const std::string& label, const std::vector<std::string>& names) {
        result.lines.push_back(label);
        for (const auto& name : names)
            result.lines.push_back("  " + name);
    };
    listLines(session.Texts().textOf("FormPrinterManage_lblSerial"), serial);
    listLines(session.Texts().textOf("FormPrinterManage_lblParallelList"), parallel);
    listLines("USB:", usb);
    return result;
}

// --- the main window's tools ------------------------------------------------------------------------

/// Makes the printer current and runs the first steps of a tool button of the main window into
/// `prepared`: the check, the port, the command-language query.
std::optional<Failure> PrepareTool(CliSession& session, std::size_t mark, SimpleActionResult& prepared) {
    if (auto failure = session.SelectPrinter())
        return failure;
    prepared = PrepareToolWindow(session.Selection());
    return OutcomeFailure(session, mark, prepared);
}

CommandResult Protocol(CliSession& session, std::size_t mark) {
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);
    // Nothing more is sent here: the query that PrepareTool ran has already left the protocol
    // number in `prepared`, and only its name is looked up.
    CommandResult result;
    result.json = {{"number", prepared.protocol}, {"name", ProtocolName(prepared.protocol)}};
    result.lines.push_back(ProtocolName(prepared.protocol) + " (" + std::to_string(prepared.protocol) + ")");
    return result;
}

CommandResult Info(CliSession& session, std::size_t mark) {
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);
    AppState& app = session.App();
    // Whether the information can be asked for depends on the command language, so this test can
    // only follow PrepareTool. It also comes before ReadPrinterInformation, so a printer whose
    // protocol lacks the function is not asked.
    if (!PrinterInformationAllowed(prepared.protocol, session.Prompter(), session.Texts()))
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_ProtocolFunction"));

    // The rules depend on the model. They are worked out from the catalogue, the selection's
    // copies and the two model names that SelectPrinter has just made current, so they must not be
    // computed before PrepareTool.
    const PrinterInformationRules rules =
        InformationRulesFor(app.Catalogue(), session.Selection().Copies(), app.ListedModel, app.CurrentModel);
    ProtocolContext ctx = session.Context();
    // The year in the local time zone, as the window takes it.
    const PrinterInformation info = ReadPrinterInformation(ctx, rules, systemWallClock().now().year);
    if (!info.portOpened)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));

    const TextSource& texts = session.Texts();
    CommandResult result;
    bool failed = false;
    // Handles one row for both outputs. A row that does not apply becomes JSON null and prints no
    // line, so a script can tell it from an empty value and still finds the member. `failed`
    // gathers over the rows: once one visible row has failed, a later good row does not clear it.
    auto row = [&](const char* member, const InformationRow& value, const std::string& label) {
        if (!value.visible) {
            result.json[member] = nullptr;
            return;
        }
        result.json[member] = value.text;
        result.lines.push_back(label + " " + value.text);
        failed = failed || value.failed;
    };
    row("produce_date", info.produceDate, texts.textOf("FormPrinterInformation_lblProduceDate"));
    row("print_length", info.printLength, texts.textOf("FormPrinterInformation_lblPrintLength"));
    row("firmware_version", info.firmwareVersion,
        texts.textOf("Lang_All_00210351_11") + texts.textOf("Lang_All_00010002_11"));
    // The window shows a row that could not be read with the error text in it; for a script that is
    // a printer that failed, so the rows come with the error.
    if (failed)
        result.failure = TextFailure(texts, "_Err_ReadData");
    return result;
}

CommandResult Status(CliSession& session) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    const PrinterStatus status = RefreshPrinterStatus(ctx);
    if (!status.portOpened)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    // The port opened but no usable reply came. The key stays "_Err_ReadData" for scripts, while
    // the text is the one the status reading produced.
    if (!status.replyOk)
        return CommandResult::Failed(
            Failure{ExitCode::Failed, "_Err_ReadData", status.text, std::nullopt, false});

    CommandResult result;
    result.json["conditions"] = nlohmann::json::array();
    result.lines.push_back(session.Texts().textOf("FormPrinterStatus_lblPrinterStatus"));
    // A printer that reports no condition is still a success: the array stays empty and stdout has
    // the heading alone. The key is the stable name to test in a script, as the text changes with
    // the language.
    for (const auto& condition : status.conditions) {
        result.json["conditions"].push_back({{"key", condition.key}, {"text", condition.text}});
        result.lines.push_back(condition.text);
    }
    return result;
}

CommandResult Action(CliSession& session, std::size_t mark, SimpleAction action) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    // Unlike the exchange commands, no check or port is prepared here. RunSimpleAction takes the
    // selection and reports through `outcome` whether the check, the open, the question or the
    // send ended it, and OutcomeFailure turns that into a failure.
    const SimpleActionResult done = RunSimpleAction(session.Selection(), action);
    if (auto failure = OutcomeFailure(session, mark, done))
        return CommandResult::Failed(*failure);
    CommandResult result = Ok(session, "_OK");
    result.json["protocol"] = done.protocol;
    // A reply is shown only for a command that asks for one: a Getval command, or another with
    // `readReply` set. A missing "reply" member therefore means that none was expected, whereas an
    // empty one means that the printer's answer was empty.
    const bool readsReply = done.command.kind == ActionCommand::Kind::Getval || done.command.readReply;
    if (readsReply) {
        result.json["reply"] = done.reply;
        result.lines.push_back(done.reply);
    }
    return result;
}

// --- control-protocol exchanges ----------------------------------------------------------------------

CommandResult Getval(CliSession& session, std::size_t mark, const CommandArguments& args) {
    // The key becomes part of a protocol frame, so text that a frame cannot carry is refused here,
    // before the printer is selected or the port opened.
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    const auto wait = OptionalNumber(args.wait, kTextReplyWaitMs, kMaxWaitMs);
    if (!wait)
        return CommandResult::Failed(BadNumber("--wait", args.wait, kMaxWaitMs));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    PortScope port(ctx.link);
    if (!port.opened())
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    const int waitMs = static_cast<int>(*wait);
    const std::string reply = args.toEnd ? QueryGetvalToEnd(ctx, Quoted(args.key), waitMs)
                                         : QueryGetval(ctx, Quoted(args.key), waitMs);
    // An empty reply counts as no reply. MissingReply reads the link's last result while the port
    // is still open, because the return value is built before PortScope's destructor runs; closing
    // first could put another result in its place.
    if (reply.empty())
        return CommandResult::Failed(MissingReply(session));
    CommandResult result;
    result.json["reply"] = reply;
    result.lines.push_back(reply);
    return result;
}

CommandResult Setval(CliSession& session, std::size_t mark, const CommandArguments& args) {
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    if (auto problem = FrameTextProblem("VALUE", args.value, true))
        return CommandResult::Failed(UsageFailure(*problem));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    PortScope port(ctx.link);
    if (!port.opened())
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    // Both send functions return true when the write failed, hence the name `failed`. The key goes
    // through Quoted here, while VALUE is handed on as typed.
    const bool failed = args.lower ? SendSetvalLower(ctx, Quoted(args.key), args.value)
                                   : SendSetval(ctx, Quoted(args.key), args.value);
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

CommandResult Do(CliSession& session, std::size_t mark, const CommandArguments& args) {
    // The form of the command depends on whether a VALUE was given and not on whether it is empty,
    // so `do KEY ""` can still send an empty value while `do KEY` sends none.
    const bool hasValue = args.hasValue;
    if (auto problem = FrameTextProblem("KEY", args.key))
        return CommandResult::Failed(UsageFailure(*problem));
    if (hasValue) {
        if (auto problem = FrameTextProblem("VALUE", args.value, true))
            return CommandResult::Failed(UsageFailure(*problem));
    }
    if (!args.arg.empty()) {
        if (!hasValue)
            return CommandResult::Failed(UsageFailure("--arg needs a VALUE after the KEY"));
        if (auto problem = FrameTextProblem("--arg", args.arg))
            return CommandResult::Failed(UsageFailure(*problem));
    }
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const std::string key = Quoted(args.key);
    bool failed = false;
    // Three frames are possible: the key alone, the key with a value, and the key with an argument
    // and a value. An argument without a value was refused above, so it cannot be dropped silently
    // here.
    if (!hasValue) {
        // Opens, writes and releases by itself, as the main window's do buttons.
        failed = SendDoFrame(ctx, key, true);
    } else {
        // These leave the port open for a following exchange; this command has none.
        failed = args.arg.empty() ? SendDoWithValue(ctx, key, args.value)
                                  : SendDoWithArgs(ctx, key, Quoted(args.arg), args.value);
        ctx.link.ClosePort();
    }
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_OK");
}

// The field widths match the limits that ParseKeyAddress checks, 0xFFFF and 0xFF, so its casts
// lose nothing: 65535 fits `number`, and 65536 is refused before the cast.
struct KeyAddress {
    std::uint16_t number = 0;
    std::uint8_t access = kAccessNormal;
};

// Getkey and Setkey share this, so both accept the same range and default: without `--access`,
// kAccessNormal is used. Callers must look for the Failure alternative before they take the
// address.
std::variant<KeyAddress, Failure> ParseKeyAddress(const CommandArguments& args) {
    KeyAddress address;
    const auto number = ParseNumber(args.number, 0xFFFF);
    if (!number)
        return BadNumber("NUMBER", args.number, 0xFFFF);
    address.number = static_cast<std::uint16_t>(*number);
    const auto access = OptionalNumber(args.access, kAccessNormal, 0xFF);
    if (!access)
        return BadNumber("--access", args.access, 0xFF);
    address.access = static_cast<std::uint8_t>(*access);
    return address;
}

CommandResult Getkey(CliSession& session, std::size_t mark, const CommandArguments& args) {
    const auto address = ParseKeyAddress(args);
    if (const auto* failure = std::get_if<Failure>(&address))
        return CommandResult::Failed(*failure);
    const auto length = ParseNumber(args.length, 0xFF);
    // ParseNumber takes care of the upper bound but accepts 0, so zero is ruled out separately; it
    // would ask for an answer of no bytes.
    if (!length || *length == 0)
        return CommandResult::Failed(
            UsageFailure("LENGTH \"" + args.length + "\" must be a number from 1 to 255"));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    // This get cannot throw, since the Failure alternative has already returned above.
    const KeyAddress& key = std::get<KeyAddress>(address);
    std::vector<std::uint8_t> buffer(*length);
    const int received = GetKeyBytes(ctx, key.access, key.number, buffer);
    // The answer must fill the whole buffer. With LENGTH 4, three received bytes count as a
    // missing reply and are not shown, so a script does not take a shortened value for a complete
    // one.
    if (received != static_cast<int>(buffer.size()))
        return CommandResult::Failed(MissingReply(session));
    CommandResult result;
    result.json["reply_hex"] = BytesToHexSpaced(buffer);
    result.lines.push_back(BytesToHexSpaced(buffer));
    return result;
}

CommandResult Setkey(CliSession& session, std::size_t mark, const CommandArguments& args) {
    const auto address = ParseKeyAddress(args);
    if (const auto* failure = std::get_if<Failure>(&address))
        return CommandResult::Failed(*failure);
    // Each test gives 0 or 1, so the sum counts the options in use: `--byte` together with
    // `--word` gives 2, none gives 0, and both cases are refused. An option with an empty value
    // counts as not given.
    const int kinds = !args.byteValue.empty() + !args.wordValue.empty() + !args.text.empty();
    if (kinds != 1)
        return CommandResult::Failed(UsageFailure("setkey needs exactly one of --byte, --word and --text"));
    // One kind is certain at this point, so an empty text means `--byte` or `--word` was chosen.
    // The text options are then refused instead of being ignored, because the user expected them
    // to have an effect.
    if (args.text.empty() && (!args.length.empty() || args.lower))
        return CommandResult::Failed(UsageFailure("--length and --lower belong to --text"));
    std::optional<std::uint32_t> value;
    std::optional<std::uint32_t> length;
    // The assignment inside the condition stores the number and tests whether there is one, not
    // what it is. `--byte 0` therefore passes, and `--byte 256` fails at the 0xFF limit.
    if (!args.byteValue.empty() && !(value = ParseNumber(args.byteValue, 0xFF)))
        return CommandResult::Failed(BadNumber("--byte", args.byteValue, 0xFF));
    if (!args.wordValue.empty() && !(value = ParseNumber(args.wordValue, 0xFFFF)))
        return CommandResult::Failed(BadNumber("--word", args.wordValue, 0xFFFF));
    if (!args.text.empty()) {
        length = ParseNumber(args.length, 0xFF);
        if (!length || *length == 0)
            return CommandResult::Failed(UsageFailure("--text needs --length N with N from 1 to 255"));
    }
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const KeyAddress& key = std::get<KeyAddress>(address);
    PortScope port(ctx.link);
    if (!port.opened())
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    bool failed = false;
    // The checks above guarantee that the optional read in the chosen branch holds a number:
    // `value` for a byte or word, `length` for a text. A new kind of value must keep this, as
    // reading an empty optional is undefined. All three functions return true on failure.
    if (!args.byteValue.empty())
        failed = SetKeyByte(ctx, key.access, key.number, static_cast<std::uint8_t>(*value));
    else if (!args.wordValue.empty())
        failed = SetKeyWord(ctx, key.access, key.number, static_cast<std::uint16_t>(*value));
    else
        failed = SetKeyText(ctx, key.access, key.number, args.text, *length, args.lower);
    if (failed)
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

/// The bytes `send` writes, or the usage failure of its arguments.
std::variant<std::vector<std::uint8_t>, Failure> SendBytes(CliSession& session,
                                                           const CommandArguments& args) {
    // Counts the sources as Setkey counts its value options, so the branches below can test them
    // one after another without hiding a second source. `--text ""` counts as absent.
    const int sources = !args.hex.empty() + !args.sendText.empty() + !args.file.empty();
    if (sources != 1)
        return UsageFailure("send needs exactly one of --hex, --text and --file");
    std::vector<std::uint8_t> bytes;
    if (!args.hex.empty()) {
        auto parsed = HexTextToBytes(args.hex, HexTextByteCount(args.hex));
        if (!parsed)
            return UsageFailure("--hex \"" + args.hex +
                                "\" is not hexadecimal command text (\"1B 40 0D 0A\")");
        bytes = std::move(*parsed);
    } else if (!args.sendText.empty()) {
        // The console sends its text pages in the ANSI code page of the interface language.
        const auto encoded = codepage::fromUtf8(args.sendText, session.Context().codePage);
        // Text that cannot be converted ends the command here, before a printer is selected, so no
        // part of it is printed.
        if (!encoded.ok)
            return UsageFailure("--text: " + encoded.error);
        bytes = encoded.bytes;
    } else {
        const auto file = paths::readFile(args.file, kMaxSendFileBytes);
        switch (file.status) {
        case paths::ReadStatus::Ok:
            break;
        // A missing file gets the program's own message and the other statuses a plain usage text,
        // but each of them ends with exit 2. The switch has no default, so a compiler that checks
        // enum switches can point out a new status.
        case paths::ReadStatus::Missing:
            return MissingFile(session.Texts(), args.file);
        case paths::ReadStatus::TooLarge:
            return UsageFailure("--file " + args.file + " is larger than " +
                                std::to_string(kMaxSendFileBytes) + " bytes");
        case paths::ReadStatus::NotRegularFile:
        case paths::ReadStatus::Error:
            return UsageFailure("--file " + args.file + " cannot be read as a regular file");
        }
        // The file's bytes go out unchanged, with no code page conversion and no added line end.
        bytes.assign(file.bytes.begin(), file.bytes.end());
    }
    // An empty file passes every test above and is caught here, so Send can rely on at least one
    // byte.
    if (bytes.empty())
        return UsageFailure("send has nothing to send");
    return bytes;
}

CommandResult Send(CliSession& session, std::size_t mark, const CommandArguments& args) {
    const auto toSend = SendBytes(session, args);
    if (const auto* failure = std::get_if<Failure>(&toSend))
        return CommandResult::Failed(*failure);
    // Without `--read` the length is 0, which means send only: the wait and the read below are
    // both skipped. This and `--wait` are checked before PrepareConsole, so a mistyped number
    // stops the command while nothing has been sent.
    const auto readLength = OptionalNumber(args.read, 0, kMaxSendRead);
    if (!readLength)
        return CommandResult::Failed(BadNumber("--read", args.read, kMaxSendRead));
    const auto wait = OptionalNumber(args.wait, kSendReadWaitMs, kMaxWaitMs);
    if (!wait)
        return CommandResult::Failed(BadNumber("--wait", args.wait, kMaxWaitMs));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    PrinterLink& link = session.App().Link();
    PortScope port(link);
    if (!port.opened())
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    if (link.WritePort(std::get<std::vector<std::uint8_t>>(toSend)) != SdkOk)
        return CommandResult::Failed(WriteFailed(session));

    std::vector<std::uint8_t> received;
    if (*readLength > 0) {
        // There is one wait and then a single read, so bytes that arrive later are not collected.
        // A printer that answers slowly needs a larger `--wait`; reading without the pause could
        // return before the answer is complete.
        link.clock().sleepMs(static_cast<int>(*wait));
        received.resize(*readLength);
        std::uint32_t count = 0;
        const int rc = link.ReadPort(received.data(), *readLength, count);
        // The buffer is cut to what arrived, and the minimum keeps a larger reported count from
        // growing it with zero bytes. Asking for 16 and receiving 5 leaves 5 bytes and is a
        // success; only an error code or no bytes at all is a failure.
        received.resize(std::min(count, *readLength));
        if (rc != SdkOk || received.empty())
            return CommandResult::Failed(MissingReply(session));
    }
    CommandResult result;
    // "received_hex" is present even when no answer was asked for, so scripts find the same member
    // each time; the readable line appears only when there are bytes.
    result.json["received_hex"] = BytesToHexSpaced(received);
    if (!received.empty())
        result.lines.push_back(BytesToHexSpaced(received));
    return result;
}

// --- the parameter block -----------------------------------------------------------------------------

CommandResult ParamsRead(CliSession& session, const CommandArguments& args) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    ParamBlock block{};
    const ParamBlockReadResult read = ReadParamBlock(ctx, block);
    if (!read.ok()) {
        // With a code the message is built again from key and code, so that the number also
        // reaches the failure's `code` member. Without one, the text that came with the read
        // result is used.
        if (read.code != 0)
            return CommandResult::Failed(CodeFailure(session.Texts(), read.key, read.code));
        return CommandResult::Failed(Failure{ExitCode::Failed, read.key, read.text, std::nullopt, false});
    }
    if (!args.out.empty()) {
        // The file receives the raw bytes, while stdout shows hexadecimal text; `params write`
        // takes either form back.
        const std::string bytes(block.begin(), block.end());
        // If the file cannot be written, the command fails without showing the block. The printer
        // was only read, so the command can simply be run again.
        if (!paths::replaceFileAtomically(args.out, bytes)) {
            Failure failure = TextFailure(session.Texts(), "_Err_WriteData");
            failure.text += " " + args.out;
            return CommandResult::Failed(failure);
        }
    }
    CommandResult result;
    result.json["block_hex"] = BytesToHexSpaced(block);
    result.lines.push_back(BytesToHexSpaced(block));
    return result;
}

CommandResult ParamsWrite(CliSession& session, const CommandArguments& args) {
    const auto file = paths::readFile(args.blockFile, kMaxBlockFileBytes);
    if (file.status == paths::ReadStatus::Missing)
        return CommandResult::Failed(MissingFile(session.Texts(), args.blockFile));
    // A file that is too large, unreadable or of the wrong form ends as nullopt and gets the same
    // message. Hexadecimal text with two digits and a space per byte is about 768 characters, well
    // below the 4096-byte limit.
    const auto bytes = file.status == paths::ReadStatus::Ok ? ParamBlockFromFile(file.bytes) : std::nullopt;
    if (!bytes)
        return CommandResult::Failed(
            UsageFailure(args.blockFile +
                         " is not a parameter block: 256 bytes, or their hexadecimal text as `params read` "
                         "prints it"));
    ParamBlock block{};
    std::copy(bytes->begin(), bytes->end(), block.begin());
    // Only the sum is recomputed: a file whose first byte is not the block marker was never read
    // from a printer, and sending it would overwrite every parameter with unrelated bytes.
    if (block[0] != kParamBlockMarker)
        return CommandResult::Failed(UsageFailure(args.blockFile +
                                                  " is not a parameter block: its first byte is " +
                                                  BytesToHex(std::span(block).first(1)) + ", not 78"));
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    // True means success here, the opposite of SendSetval and the SetKey functions, where true
    // means that the write failed.
    if (!WriteParamBlock(ctx, block))
        return CommandResult::Failed(WriteFailed(session));
    return Ok(session, "_ParaSet_OK");
}

CommandResult Dispatch(CliSession& session, std::size_t mark, Command command, const CommandArguments& args) {
    // There is no default, so a compiler that checks enum switches can report a Command without a
    // case. The return after the switch covers a value outside the enum and ends with exit 2.
    switch (command) {
    case Command::Printers:
        return Printers(session);
    case Command::Ports:
        return Ports(session);
    case Command::Protocol:
        return Protocol(session, mark);
    case Command::Info:
        return Info(session, mark);
    case Command::Status:
        return Status(session);
    case Command::Getval:
        return Getval(session, mark, args);
    case Command::Setval:
        return Setval(session, mark, args);
    case Command::Do:
        return Do(session, mark, args);
    case Command::Getkey:
        return Getkey(session, mark, args);
    case Command::Setkey:
        return Setkey(session, mark, args);
    case Command::Send:
        return Send(session, mark, args);
    case Command::ParamsRead:
        return ParamsRead(session, args);
    case Command::ParamsWrite:
        return ParamsWrite(session, args);
    case Command::ConfigPage:
        // This command and the four after it differ only in the SimpleAction they pass; they use
        // no arguments, and their failures are told apart in OutcomeFailure.
        return Action(session, mark, SimpleAction::PrintConfigInfo);
    case Command::Learn:
        return Action(session, mark, SimpleAction::StartLearn);
    case Command::FrontLearn:
        return Action(session, mark, SimpleAction::FrontLearn);
    case Command::HeadTest:
        return Action(session, mark, SimpleAction::ModelTest);
    case Command::FactoryReset:
        return Action(session, mark, SimpleAction::FactorySetting);
    }
    return CommandResult::Failed(UsageFailure("unknown command"));
}

} // namespace

CommandResult RunCommand(CliSession& session, Command command, const CommandArguments& args) {
    // Must be taken before Dispatch, so that every box the command shows lies after it and
    // messages from the session's start-up lie before it.
    const std::size_t mark = session.Prompter().Mark();
    CommandResult result = Dispatch(session, mark, command, args);
    // The first error box is the cause (a port that did not open, an object that was not created);
    // what the command concluded afterwards follows from it.
    if (auto shown = session.Prompter().FirstErrorSince(mark)) {
        // A usage failure keeps exit 2 even if a box was shown. Otherwise the box wins, also over
        // a command that returned no failure, so an error the user saw cannot end as a success.
        // JSON members and lines already collected stay in the result.
        if (!result.failure || result.failure->exit != ExitCode::Usage)
            result.failure = FailureFromShownError(*shown, session.Texts());
    }
    return result;
}

} // namespace vorn::cli
