// vornctl protocol, info, status and the simple actions of the main window's function page.

#include "app/printer_manager.h"
#include "app/wall_clock.h"
#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "cli/fleet_runs.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"

namespace vorn::cli {
namespace {

// Answers the main window's questions and simple actions as commands that return JSON, text lines
// or a failure. Protocol and Info go through PrepareTool because they need the printer's language;
// Status, ConnectionTest and Action only select the printer and leave the exchange to the function
// they call. `mark` is the point in the prompter's record where the command began, which lets
// errors shown since then be told from earlier ones. A result can carry both data and a failure,
// so scripts may get partial answers with an error exit.
CommandResult Protocol(CliSession& session, std::size_t mark) {
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);
    CommandResult result;
    // "asked" false: the catalogue names the model's one language and the printer was not asked.
    result.json = {{"number", prepared.protocol},
                   {"name", ProtocolName(prepared.protocol)},
                   {"asked", prepared.protocolAsked}};
    result.lines.push_back(ProtocolName(prepared.protocol) + " (" + std::to_string(prepared.protocol) + ")");
    return result;
}

// Needs the language first, since PrinterInformationAllowed decides by it whether these questions
// may be asked at all.
CommandResult Info(CliSession& session, std::size_t mark) {
    SimpleActionResult prepared;
    if (auto failure = PrepareTool(session, mark, prepared))
        return CommandResult::Failed(*failure);
    AppState& app = session.App();
    if (!PrinterInformationAllowed(prepared.protocol, session.Prompter(), session.Texts()))
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_ProtocolFunction"));

    // The rules depend on the catalogue and on the listed and current model, and steer what
    // ReadPrinterInformation does.
    const PrinterInformationRules rules =
        InformationRulesFor(app.Catalogue(), session.Selection().Copies(), app.ListedModel, app.CurrentModel);
    ProtocolContext ctx = session.Context();
    // The year in the local time zone, as the window takes it.
    const PrinterInformation info = ReadPrinterInformation(ctx, rules, systemWallClock().now().year);
    // A port that did not open ends the command here; a single row that could not be read is
    // handled further down and keeps the other rows.
    if (!info.portOpened)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));

    const TextSource& texts = session.Texts();
    CommandResult result;
    bool failed = false;
    // Writes one row to both outputs. A hidden row becomes null in the JSON, gets no line and
    // cannot fail the command; a visible row that failed keeps its text and sets `failed`.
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
    // This label is joined from two texts, unlike the two above.
    row("firmware_version", info.firmwareVersion,
        texts.textOf("Lang_All_00210351_11") + texts.textOf("Lang_All_00010002_11"));
    // Beside the texts, the values behind them: scripts should not parse "V 1.2.3" or "30 (m)".
    const InformationRow& version = info.firmwareVersion;
    // Null when no parts were recognised, so the member is always present and a script need not
    // test for it.
    result.json["version"] =
        version.versionParts.empty() ? nlohmann::json(nullptr) : nlohmann::json(version.versionParts);
    result.json["length_m"] =
        info.printLength.metres ? nlohmann::json(*info.printLength.metres) : nlohmann::json(nullptr);
    result.json["date"] =
        info.produceDate.date ? nlohmann::json(IsoDateText(*info.produceDate.date)) : nlohmann::json(nullptr);
    // The window shows a row that could not be read with the error text in it; for a script that is
    // a printer that failed, so the rows come with the error.
    if (failed)
        result.failure = TextFailure(texts, "_Err_ReadData");
    // With `failed` set, the result still holds every row beside the error, so the readable values
    // are not lost.
    return result;
}

// Takes no `mark`: its failures are built from the status that was read, not from errors shown by
// the prompter.
CommandResult Status(CliSession& session) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    ProtocolContext ctx = session.Context();
    const PrinterStatus status = RefreshPrinterStatus(ctx);
    // The window shows these texts alone; a script also gets the code and what it means.
    auto withCode = [&](Failure failure) {
        // Code 0 means there is nothing to add, and the failure keeps only its text.
        if (status.code != 0) {
            failure.code = status.code;
            failure.hint = ResultCodeHint(session.Texts(), status.code);
        }
        return CommandResult::Failed(failure);
    };
    if (!status.portOpened)
        return withCode(TextFailure(session.Texts(), "_Err_OpenPort"));
    // Tested after the port, because a reply can only be judged once the port has opened. The text
    // comes from the status itself instead of the general message for the key.
    if (!status.replyOk)
        return withCode(Failure{ExitCode::Failed, "_Err_ReadData", status.text, std::nullopt, false});

    CommandResult result;
    // Created before the loop so that a status without conditions gives an empty array and not a
    // missing member.
    result.json["conditions"] = nlohmann::json::array();
    result.lines.push_back(session.Texts().textOf("FormPrinterStatus_lblPrinterStatus"));
    for (const auto& condition : status.conditions) {
        result.json["conditions"].push_back({{"key", condition.key}, {"text", condition.text}});
        result.lines.push_back(condition.text);
    }
    return result;
}

/// The main window's connection test: the port opens ("connected") and whether the printer answered
/// the language query.
CommandResult ConnectionTest(CliSession& session, std::size_t mark) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    // Goes straight to the link, without PrepareTool, so a printer that stays silent can still be
    // reported as connected.
    const ConnectionTestResult tested =
        MainConnectionTest(session.App().Link(), session.Prompter(), session.Texts());
    CommandResult result;
    // Filled for success and failure alike, so both flags are there even when the port did not
    // open.
    result.json = {{"connected", tested.ok}, {"answered", tested.answered}};
    // A failure is built from the result code only if the test showed no error of its own since
    // `mark`.
    if (!tested.ok && !session.Prompter().FirstErrorSince(mark))
        result.failure = CodeFailure(session.Texts(), "_Err_OpenPort", tested.code);
    // A silent printer is no failure: with the port open, the second line merely says whether an
    // answer came.
    if (tested.ok) {
        result.lines.push_back(session.Texts().textOf("_ConnectOK"));
        result.lines.push_back(
            session.Texts().textOf(tested.answered ? "_ConnectAnswered" : "_ConnectNoAnswer"));
    }
    return result;
}

// Shared by the simple actions: select the printer, run the action, then let OutcomeFailure turn
// its result into a failure, if there is one.
CommandResult Action(CliSession& session, std::size_t mark, SimpleAction action) {
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);
    const SimpleActionResult done = RunSimpleAction(session.Selection(), action);
    if (auto failure = OutcomeFailure(session, mark, done))
        return CommandResult::Failed(*failure);
    CommandResult result = Ok(session, "_OK");
    result.json["protocol"] = done.protocol;
    // The reply is reported only for commands that read one. For the others "reply" is absent,
    // which a script can tell from a reply that was empty.
    const bool readsReply = done.command.kind == ActionCommand::Kind::Getval || done.command.readReply;
    if (readsReply) {
        result.json["reply"] = done.reply;
        result.lines.push_back(done.reply);
    }
    return result;
}

// Captures the action by value, so unlike the handlers with options it depends on no argument
// object.
CommandFunction RunAction(SimpleAction action) {
    return [action](CliSession& session, std::size_t mark) { return Action(session, mark, action); };
}

} // namespace

void RegisterMainWindowCommands(CommandRegistry& registry) {
    // Protocol, ConnectionTest and Info take no options, so they are registered directly as
    // functions.
    registry.Add({{"protocol"},
                  "Ask the printer's command language as the main window does: "
                  "{\"number\",\"name\",\"asked\"} (asked false: the catalogue names the one language)",
                  {},
                  Protocol});
    registry.Add(
        {{"test"},
         "The main window's connection test: opens the port and asks one question: "
         "{\"connected\",\"answered\"}; exit 0 when the port opened (use probe to require an answer)",
         {},
         ConnectionTest});
    registry.Add({{"info"},
                  "Production date, printed length and firmware version as the information window shows "
                  "them (null for a row the window hides)",
                  {},
                  Info});
    // Interval and count stay text, empty when not given; WatchStatus receives them as typed.
    struct WatchArguments {
        bool watch = false;
        std::string interval, count;
    };
    // The lambda below keeps this reference after the function returns, which works because the
    // object is held by the registry.
    WatchArguments& watch = registry.Arguments<WatchArguments>();
    registry.Add({{"status"},
                  "The printer's status conditions: {\"conditions\":[{\"key\",\"text\"}...]}",
                  {Flag("--watch",
                        "Keep asking; print one JSON line per change (backs off 1, 2, 4 ... 60 s while the "
                        "printer does not answer)",
                        &watch.watch),
                   Option("--interval", "Seconds between two questions with --watch (default 2)",
                          &watch.interval, "S"),
                   Option("--count", "With --watch: end after this many lines (default: until Ctrl+C)",
                          &watch.count, "N")},
                  [&watch](CliSession& session, std::size_t) {
                      // Without --watch the interval and count are ignored and the status is asked
                      // once.
                      return watch.watch ? WatchStatus(session, watch.interval, watch.count)
                                         : Status(session);
                  }});
    registry.Add({{"config-page"},
                  "Print the configuration page (as the main window's button)",
                  {},
                  RunAction(SimpleAction::PrintConfigInfo)});
    registry.Add({{"learn"},
                  "Run label learning (as the main window's button)",
                  {},
                  RunAction(SimpleAction::StartLearn)});
    registry.Add({{"front-learn"},
                  "Run front sensor learning; may ask a question (--yes)",
                  {},
                  RunAction(SimpleAction::FrontLearn)});
    registry.Add({{"head-test"}, "Print the print-head test", {}, RunAction(SimpleAction::ModelTest)});
    // The question before the reset belongs to the action itself; nothing is asked in this
    // registration or in Action.
    registry.Add({{"factory-reset"},
                  "Restore the factory settings; asks first (--yes)",
                  {},
                  RunAction(SimpleAction::FactorySetting)});
}

} // namespace vorn::cli
