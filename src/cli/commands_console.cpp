// vornctl print-text, send, control-codes: the test printing and the command console of the main
// window, through the same core functions as their windows.

#include "catalogue/builtin_groups.h"
#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "protocol/hex_text.h"
#include "tools/command_console.h"
#include "tools/print_text.h"
#include "tools/user_text.h"

#include <variant>

namespace vorn::cli {
namespace {

/// A text file printed as it is would never fit a label; one page of text is plenty.
constexpr std::size_t kMaxPrintTextFileBytes = 64 * 1024;
/// Loop ticks one run may ask for.
constexpr std::uint32_t kMaxLoopCount = 1000000;
/// The largest interval the console's field holds (six digits).
constexpr std::uint32_t kMaxIntervalMs = 999999;

// One struct holds the values of all three commands: the options registered below point at these
// fields, and each command reads them when it runs. Apart from the options with a Given flag, an
// empty string means the option was left out, so `--hex ""` counts as no --hex.
struct ConsoleArguments {
    // print-text
    std::string text;
    // Tells an empty TEXT from a missing one. With `print-text ""` the source check passes and the
    // blank-text check answers instead of the "exactly one of" message.
    bool textGiven = false;
    std::string file;
    std::string width, height, codePage;
    bool widthGiven = false, heightGiven = false;
    // send
    std::string hex, sendText, sendFile, read, wait, loop, interval;
    // control-codes
    std::string set;
};

// Builds the failure for `key`, then passes it through WithShownText with the first error the
// prompter recorded since `mark`. The key is therefore the fallback wording for when the core
// showed nothing during this run.
Failure ShownOrText(CliSession& session, std::size_t mark, std::string_view key) {
    return WithShownText(TextFailure(session.Texts(), key), session.Prompter().FirstErrorSince(mark));
}

// --- print-text ------------------------------------------------------------------------------------

std::variant<std::string, Failure> PrintTextOf(CliSession& session, const ConsoleArguments& args) {
    // The two sides are equal when both sources or neither is given. TEXT alone compares true with
    // false and goes on; TEXT plus --file compares true with true and is refused; with neither it
    // is false with false, also refused.
    if (args.textGiven == !args.file.empty())
        return UsageFailure("print-text needs exactly one of TEXT and --file");
    if (args.textGiven)
        return args.text;
    // The cap is passed to the read itself, so a file above 65536 bytes comes back as TooLarge and
    // is reported with the limit, not cut to fit.
    const paths::FileContents file = paths::readFile(args.file, kMaxPrintTextFileBytes);
    switch (file.status) {
    case paths::ReadStatus::Ok:
        break;
    case paths::ReadStatus::Missing:
        return MissingFile(session.Texts(), args.file);
    case paths::ReadStatus::TooLarge:
        return UsageFailure("--file " + args.file + " is larger than " +
                            std::to_string(kMaxPrintTextFileBytes) + " bytes");
    case paths::ReadStatus::NotRegularFile:
    case paths::ReadStatus::Error:
        return UsageFailure("--file " + args.file + " cannot be read as a regular file");
    }
    // A view into `file.bytes` without a copy; it is valid only while `file` lives, which covers
    // the decoding below.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.bytes.data()),
                                              file.bytes.size());
    return DecodeTextFile(bytes, session.App().SystemAnsiCodePage());
}

/// A size option as the field corrects it when it is left; nullopt with `failure` set when it is
/// empty or no number.
std::optional<std::string> SizeOption(std::string_view option, const std::string& value,
                                      const SizeFieldCheck& check, std::optional<Failure>& failure) {
    // `failure` is written only on this path. The caller therefore tests `failure`, not the
    // returned optional, to learn whether an option was bad.
    if (!check.valid) {
        failure = UsageFailure(std::string(option) + " \"" + value + "\" is not a number of millimetres");
        return std::nullopt;
    }
    return check.text;
}

// Runs from the cheapest check to the most costly: text source, blank text, code page, encoding,
// size fields, and only then PrepareTool and the print job. Keep new argument checks above
// PrepareTool, so that a usage failure costs no traffic to the printer.
CommandResult PrintTextCommand(CliSession& session, std::size_t mark, const ConsoleArguments& args) {
    const auto text = PrintTextOf(session, args);
    if (const auto* failure = std::get_if<Failure>(&text))
        return CommandResult::Failed(*failure);
    PrintTextInput input;
    input.text = std::get<std::string>(text);
    // Blank text is an argument mistake here, so the exit code is set to Usage while the key and
    // wording remain those of the window's message.
    if (PrintTextBlank(input.text)) {
        Failure failure = TextFailure(session.Texts(), "_Err_ImportNull");
        failure.exit = ExitCode::Usage;
        return CommandResult::Failed(failure);
    }
    std::optional<CodePageEntry> entry;
    if (!args.codePage.empty()) {
        // Text that is no number, or one above 65535, leaves `number` empty. No entry can then
        // match, and it ends in the same message as a number missing from the list, such as 1.
        const auto number = ParseNumber(args.codePage, 0xFFFF);
        for (const CodePageEntry& e : PrintTextLanguages(session.Texts()))
            if (number && static_cast<std::uint32_t>(e.codePage) == *number)
                entry = e;
        if (!entry)
            return CommandResult::Failed(
                UsageFailure("--codepage " + args.codePage + ": the language box has no such code page"));
    }
    // The lines travel in the ticked code page, else in the ANSI code page: a character neither holds
    // is refused before anything reaches the printer.
    const int textCodePage = entry ? entry->codePage : session.App().SystemAnsiCodePage();
    // The failure shows the detailed encoding text, but its key is set to `_Err_CodePage`, the
    // same key the CodePageFailed outcome uses below, so both routes to this problem can be
    // recognised alike.
    if (const PrinterText encoded = EncodeForPrinter(input.text, textCodePage); !encoded.ok) {
        Failure failure = UsageFailure(EncodeFailureText(session.Texts(), textCodePage, encoded));
        failure.key = "_Err_CodePage";
        return CommandResult::Failed(failure);
    }

    // The selection decides the fields without a word to the printer: bad values end here.
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    // Needs the selection made just above, because the width field is checked against the selected
    // printer's paper width.
    const std::string paperWidth = PaperWidthTextFor(session.Selection());
    std::optional<Failure> sizeFailure;
    std::optional<std::string> width, height;
    if (args.widthGiven)
        width = SizeOption("--width", args.width, CheckWidthField(args.width, paperWidth), sizeFailure);
    // Skipped once the width has failed, so the first bad option is the one reported and
    // `sizeFailure` is not overwritten.
    if (!sizeFailure && args.heightGiven)
        height = SizeOption("--height", args.height, CheckHeightField(args.height), sizeFailure);
    if (sizeFailure)
        return CommandResult::Failed(*sizeFailure);

    SimpleActionResult prepared;
    // Fills `prepared`, whose protocol helps to choose the window. That is why the checks that
    // depend on the window come after this call and not with the other argument checks.
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);
    PrinterSelection& selection = session.Selection();
    const int window = ChoosePrintTextWindow(selection, prepared.protocol);
    const PrintTextRules rules = PrintTextRulesFor(selection);
    // The code page was found in the list earlier, but the chosen window may still not offer the
    // language box on this model. Refusing here keeps the job from starting with a setting the
    // window could not have made.
    if (entry) {
        if (!LanguageBoxUsable(rules, window))
            return CommandResult::Failed(UsageFailure("--codepage: the language box of " +
                                                      std::string(PrintTextWindowClass(window)) +
                                                      " is not offered for this model"));
        input.languageTicked = true;
        input.codePage = entry->codePage;
    }
    // Fields a window hides cannot be typed into; the job keeps their defaults.
    if (window != 3 && !rules.sizeFieldsHidden) {
        // A size that was not given falls back to the field's default. When the window is 3 or
        // hides the fields, a given --width or --height has still been validated above but does
        // not reach the job.
        input.width = width.value_or(std::string(kDefaultSizeField));
        input.height = height.value_or(std::string(kDefaultSizeField));
    }

    ProtocolContext ctx = session.Context();
    FeedSettings feed;
    const PrintTextResult printed = PrintText(ctx, rules, window, input, feed);
    // Only Printed goes on to the success result. The open and write failures carry the last
    // result code; the other two prefer the text the core showed.
    switch (printed.outcome) {
    case PrintTextOutcome::Printed:
        break;
    case PrintTextOutcome::OpenFailed:
        return CommandResult::Failed(CodeFailure(session.Texts(), "_Err_OpenPort", printed.lastResult));
    case PrintTextOutcome::EmptyText:
        return CommandResult::Failed(ShownOrText(session, mark, "_Err_ImportNull"));
    case PrintTextOutcome::CodePageFailed:
        return CommandResult::Failed(ShownOrText(session, mark, "_Err_CodePage"));
    case PrintTextOutcome::WriteFailed:
        return CommandResult::Failed(CodeFailure(session.Texts(), "_Err_WriteData", printed.lastResult));
    }
    CommandResult result;
    result.json["ok"] = true;
    result.json["window"] = std::string(PrintTextWindowClass(window));
    result.lines.push_back(std::string(PrintTextWindowClass(window)) + ": " + session.Texts().textOf("_OK"));
    return result;
}

// --- send ------------------------------------------------------------------------------------------

struct SendPlan {
    // The text handed to the console, read according to `type`: hexadecimal from --hex or a loaded
    // file, plain text from --text.
    std::string page;
    ConsoleDataType type = ConsoleDataType::Hex;
    std::optional<std::uint32_t> readLength;
    // Used by the single send only; the loop branch does not pass it on. Left empty, the console's
    // own default applies.
    std::optional<int> waitMs;
    std::uint32_t loops = 0; ///< 0: one send
    int intervalMs = 1000;
};

// Turns the raw option strings into a checked plan without selecting a printer. Numbers are first
// parsed against a limit, and the read length and interval are then corrected by the console's own
// field rules.
std::variant<SendPlan, Failure> PlanSend(CliSession& session, const ConsoleArguments& args) {
    SendPlan plan;
    // Each test yields 0 or 1, so the sum counts the sources given: --hex with --text makes 2,
    // none makes 0, and both are refused.
    const int sources = !args.hex.empty() + !args.sendText.empty() + !args.sendFile.empty();
    if (sources != 1)
        return UsageFailure("send needs exactly one of --hex, --text and --file");
    if (!args.hex.empty()) {
        plan.page = args.hex;
    } else if (!args.sendText.empty()) {
        plan.page = args.sendText;
        plan.type = ConsoleDataType::Text;
    } else {
        // A file goes as the console sends it after loading it in hexadecimal: byte for byte.
        const LoadedPage loaded =
            LoadConsoleFile(args.sendFile, ConsoleDataType::Hex, session.Context().codePage);
        if (loaded.problem == ConsoleFileProblem::Missing)
            return MissingFile(session.Texts(), args.sendFile);
        if (!loaded.ok)
            return UsageFailure(ConsoleFileMessage(session.Texts(), args.sendFile, loaded.problem));
        plan.page = loaded.text;
    }
    if (!args.read.empty()) {
        const auto read = ParseNumber(args.read, 0xFFFFFFFFu);
        if (!read)
            return UsageFailure("--read \"" + args.read + "\" is not a number of bytes");
        // A number outside the field's range is corrected, not refused; a value that does not
        // parse has already failed. The corrected text must be digits, because std::stoul throws
        // on anything else.
        plan.readLength = static_cast<std::uint32_t>(std::stoul(CorrectReadLength(std::to_string(*read))));
    }
    if (!args.wait.empty()) {
        const auto wait = ParseNumber(args.wait, kMaxWaitMs);
        // Tests whether a number was parsed, not its value, so a wait of 0 is not refused here.
        if (!wait)
            return BadNumber("--wait", args.wait, kMaxWaitMs);
        plan.waitMs = static_cast<int>(*wait);
    }
    if (!args.loop.empty()) {
        const auto loops = ParseNumber(args.loop, kMaxLoopCount);
        // Zero has to be refused because `loops == 0` in the plan means a single send; `--loop 0`
        // would otherwise send once.
        if (!loops || *loops == 0)
            return UsageFailure("--loop \"" + args.loop + "\" must be a count from 1 to " +
                                std::to_string(kMaxLoopCount));
        plan.loops = *loops;
    }
    if (!args.interval.empty()) {
        // Relies on --loop having been parsed above, so these two blocks must keep their order.
        if (plan.loops == 0)
            return UsageFailure("--interval belongs to --loop");
        const auto interval = ParseNumber(args.interval, kMaxIntervalMs);
        if (!interval)
            return BadNumber("--interval", args.interval, kMaxIntervalMs);
        plan.intervalMs = std::stoi(CorrectInterval(std::to_string(*interval)));
    }
    return plan;
}

// Logs what the conversion drops and changes nothing that is sent. For a piece "1B40" the value
// 0x1B40 is masked with 0xFF, so the warning names 40 as the byte that goes out.
void WarnTruncated(const std::vector<HexPiece>& pieces) {
    for (const HexPiece& p : pieces) {
        const std::uint8_t byte = static_cast<std::uint8_t>(HexToInt(p.piece) & 0xFFu);
        logMessage(LogLevel::Warning, "send",
                   "piece " + std::to_string(p.position) + " \"" + p.piece +
                       "\" has more than two digits; only its low byte " + BytesToHex(std::span(&byte, 1)) +
                       " is sent");
    }
}

// Plans, checks the converted page, then opens the console for one send or a loop. Once the
// console has been opened, failures are stored and not returned at once, so that the printer
// object is recreated on every path.
CommandResult SendCommand(CliSession& session, std::size_t mark, const ConsoleArguments& args) {
    const auto planned = PlanSend(session, args);
    if (const auto* failure = std::get_if<Failure>(&planned))
        return CommandResult::Failed(*failure);
    const SendPlan& plan = std::get<SendPlan>(planned);

    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    AppState& app = session.App();
    // Decided by the selected model, hence after SelectPrinter. It governs both the check of the
    // page and the console itself, so placeholders are treated alike in the two.
    const bool askDpl = InBuiltinGroup(app.CurrentModel, BuiltinGroupId::GroupConsoleDpl);
    // What the page says is checked before a word goes to the printer; a DPL printer's placeholders
    // are valid whichever set it turns out to run.
    const ConsoleBytes checked =
        PageSendBytes(session.Texts(), plan.page, plan.type, askDpl ? &ControlCodeSets().front() : nullptr,
                      session.Context().codePage);
    if (!checked.ok)
        return CommandResult::Failed(UsageFailure(checked.message));
    // A page that is not empty can still convert to no bytes, so the converted result is tested as
    // well as the option.
    if (checked.bytes.empty())
        return CommandResult::Failed(UsageFailure("send has nothing to send"));

    if (!session.Selection().CheckBeforeTool())
        return CommandResult::Failed(CheckFailure(session, mark));
    ProtocolContext ctx = session.Context();
    std::optional<Failure> failure;
    std::uint32_t sent = 0;
    std::vector<std::uint8_t> received;
    {
        // The block ends the console's lifetime before RecreatePrinterObjectAfterConsole runs.
        // Keep that call outside the braces, or it would run while the console still exists.
        CommandConsole console(ctx, askDpl);
        const ConsoleShowResult shown = console.Show();
        if (shown.createResult != SdkOk || !shown.portOpened || shown.readFailed)
            failure = ShownOrText(session, mark, "_Err_OpenPort");
        else if (plan.loops == 0) {
            ConsoleSendOptions options;
            options.type = plan.type;
            options.readLength = plan.readLength;
            options.readWaitMs = plan.waitMs;
            options.showTip = false;
            const ConsoleExchange done = console.Send(plan.page, options);
            WarnTruncated(done.truncated);
            received = done.received;
            if (!done.sent || done.readFailed)
                failure = ShownOrText(session, mark, "_Err_WriteData");
            else
                sent = 1;
        } else if (!console.StartLoop(plan.page, plan.type, plan.intervalMs, plan.readLength)) {
            failure = ShownOrText(session, mark, "_Err_OpenPort");
        } else {
            // Prepared here just to collect the shortened pieces, so the warnings are logged once
            // before the first tick and not again for each repeat.
            WarnTruncated(console.Prepare(plan.page, plan.type).truncated);
            // The window's timer fires one interval after the loop starts and after every tick.
            for (std::uint32_t i = 0; i < plan.loops; ++i) {
                // The wait comes before each step, the first included: `--loop 3 --interval 200`
                // sleeps three times, 600 ms in all, besides the time the sends take.
                ctx.link.clock().sleepMs(plan.intervalMs);
                const ConsoleExchange tick = console.LoopStep();
                // Answers are joined in the order of the ticks, with no mark between them, and
                // come out as one run of bytes.
                received.insert(received.end(), tick.received.begin(), tick.received.end());
                if (!tick.sent) {
                    failure = ShownOrText(session, mark, "_Err_WriteData");
                    break;
                }
                // Takes the console's own count of loop sends, not `i`, so the reported number is
                // the one the console keeps.
                sent = static_cast<std::uint32_t>(tick.loopCount);
            }
            // Reached after a full run and after the break alike, so a started loop is stopped
            // before the console goes away.
            console.StopLoop();
        }
    }
    RecreatePrinterObjectAfterConsole(ctx, app.CurrentMapModel);
    // Checked only after the printer object has been recreated. A failed run returns the failure
    // alone, without the count or the bytes received so far.
    if (failure)
        return CommandResult::Failed(*failure);
    CommandResult result;
    result.json["sent"] = sent;
    result.json["received_hex"] = BytesToHexWords(received);
    // The JSON field is present even without an answer, while the text output gets no line in that
    // case.
    if (!received.empty())
        result.lines.push_back(BytesToHexWords(received));
    return result;
}

// --- control-codes ---------------------------------------------------------------------------------

CommandResult ControlCodesCommand(CliSession& session, std::size_t mark, const ConsoleArguments& args) {
    // Stays null when SET is left out, which makes the command report the current set instead of
    // switching.
    const ControlCodeSet* chosen = nullptr;
    if (!args.set.empty()) {
        chosen = FindControlCodeSet(args.set);
        // The found set's name must equal the argument exactly, so any looser match the lookup
        // might make is refused with the same message.
        if (chosen == nullptr || chosen->name != args.set)
            return CommandResult::Failed(
                UsageFailure("SET \"" + args.set + "\" is none of standard, alternate, alternate-2"));
    }
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    std::optional<Failure> failure;
    std::string set;
    {
        // The technician asked for it: any printer that answers "dpl" is asked, whatever its model.
        CommandConsole console(ctx, true);
        const ConsoleShowResult shown = console.Show();
        // The order decides which error is reported: a printer that is not DPL gets the protocol
        // message even if the read failed too. Without SET, a reply that matches no known set is
        // reported as it came.
        if (shown.createResult != SdkOk || !shown.portOpened)
            failure = ShownOrText(session, mark, "_Err_OpenPort");
        else if (!console.DplPrinter())
            failure = TextFailure(session.Texts(), "_Err_ProtocolFunction");
        else if (shown.readFailed)
            failure = ShownOrText(session, mark, "_Err_ReadData");
        else if (chosen == nullptr)
            set = console.CurrentSet() != nullptr ? std::string(console.CurrentSet()->name)
                                                  : console.ControlCodeReply();
        else if (!console.SwitchControlCodes(*chosen))
            failure = ShownOrText(session, mark, "_Err_WriteData");
        else
            set = std::string(chosen->name);
    }
    RecreatePrinterObjectAfterConsole(ctx, session.App().CurrentMapModel);
    if (failure)
        return CommandResult::Failed(*failure);
    CommandResult result;
    result.json["set"] = set;
    result.lines.push_back(set);
    return result;
}

using ConsoleFunction = CommandResult (*)(CliSession&, std::size_t, const ConsoleArguments&);

// Captures `args` by reference, so the values are read when the command runs, after parsing has
// filled them. The struct must outlive the returned function.
CommandFunction Bind(ConsoleFunction function, const ConsoleArguments& args) {
    return [function, &args](CliSession& session, std::size_t mark) { return function(session, mark, args); };
}

} // namespace

// Ties each command's options to the fields its function reads. A new option needs a field in
// ConsoleArguments, an entry here and its use in the function.
void RegisterConsoleCommands(CommandRegistry& registry) {
    // The options keep pointers into this struct and the bound functions a reference to it, so it
    // must stay at the same address for as long as the commands are registered.
    ConsoleArguments& args = registry.Arguments<ConsoleArguments>();

    registry.Add(
        {{"print-text"},
         "Print lines of text with the print-text window the main window picks for the model: "
         "{\"ok\":true,\"window\":...}",
         {Positional("TEXT", "The text; lines are split at LF (CR LF counts as LF)", &args.text, false,
                     &args.textGiven),
          Option("--file", "Print the text of a file instead (UTF-8, or the language's code page)",
                 &args.file, "PATH"),
          OptionSpec{"--width", "Printable width in mm, corrected as the window's field (windows 1 and 2)",
                     &args.width, "MM", false, &args.widthGiven},
          OptionSpec{"--height", "Printable height in mm, 10..210 (windows 1 and 2)", &args.height, "MM",
                     false, &args.heightGiven},
          Option("--codepage", "Tick the language box with this code page of its list (936, 65001, ...)",
                 &args.codePage, "CP")},
         Bind(PrintTextCommand, args)});
    // --text and --file write to `sendText` and `sendFile`, not to the `text` and `file` fields of
    // print-text, so the two commands do not mix their values in the shared struct.
    registry.Add(
        {{"send"},
         "Send bytes as the command console does and read the answer: {\"sent\":N,\"received_hex\":...}",
         {Option("--hex", "Hexadecimal text as the console takes it (\"0x1B,0x40\", \"1B 40\")", &args.hex,
                 "TEXT"),
          Option("--text",
                 "Text in the language's code page (DPL placeholders such as <STX> replaced for a "
                 "DPL printer)",
                 &args.sendText, "TEXT"),
          Option("--file", "A file sent byte for byte (at most 1 MiB)", &args.sendFile, "PATH"),
          Option("--read", "Read up to N bytes of answer (as the console's field: 1..256)", &args.read, "N"),
          Option("--wait", "Milliseconds to wait before a single send reads (default 1000)", &args.wait,
                 "MS"),
          Option("--loop", "Send COUNT times as the console's loop send", &args.loop, "COUNT"),
          Option("--interval", "Milliseconds between loop sends (default 1000, at least 100)", &args.interval,
                 "MS")},
         Bind(SendCommand, args)});
    registry.Add(
        {{"control-codes"},
         "The control-code set of a DPL printer: {\"set\":...}; with SET, switch to it as the console does",
         {Positional("SET", "standard, alternate or alternate-2", &args.set, false)},
         Bind(ControlCodesCommand, args)});
}

} // namespace vorn::cli
