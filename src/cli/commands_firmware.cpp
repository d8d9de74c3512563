// vornctl firmware method, check, update: the firmware button of the main window and its two update
// windows, on a terminal. A firmware file is read and checked whole before any printer is asked
// anything; the update sends only that checked copy.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "platform/text_fill.h"
#include "transfer/firmware_route.h"
#include "transfer/firmware_update.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <unistd.h>
#include <variant>

namespace vorn::cli {
namespace {

struct FirmwareArguments {
    std::string file;
    std::string kind;   ///< check --kind
    std::string method; ///< update --method
};

/// Draws a progress bar on stderr while a transfer runs, when stderr is a terminal (a script's log
/// gets no carriage-return clutter).
class TerminalProgress {
public:
    TerminalProgress() : enabled_(::isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() { Finish(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(const FirmwareProgress& progress) {
        if (!enabled_ || progress.maximum == 0)
            return;
        constexpr int kWidth = 30;
        const auto done =
            static_cast<int>(static_cast<std::uint64_t>(progress.position) * kWidth / progress.maximum);
        const auto percent =
            static_cast<int>(static_cast<std::uint64_t>(progress.position) * 100 / progress.maximum);
        std::string bar(static_cast<std::size_t>(done), '#');
        bar.append(static_cast<std::size_t>(kWidth - done), '.');
        std::cerr << "\r[" << bar << "] " << percent << "% " << progress.label << "\033[K" << std::flush;
        drawn_ = true;
    }
    void Finish() {
        if (drawn_)
            std::cerr << '\n' << std::flush;
        drawn_ = false;
    }

private:
    bool enabled_;
    bool drawn_ = false;
};

Failure OutcomeFailure(const FirmwareOutcome& outcome) {
    return Failure{ExitCode::Failed, outcome.key, outcome.text, outcome.code, false};
}

/// A refused file: nothing was sent, so it counts as bad input (exit 2) like a missing file.
Failure FileFailure(const TextSource& texts, const FirmwareCheck& check, const std::string& path) {
    if (check.problem == FirmwareFileProblem::Missing)
        return MissingFile(texts, path);
    return Failure{ExitCode::Usage, std::string(FirmwareProblemKey(check.problem)),
                   FirmwareProblemText(texts, check) + " " + path, std::nullopt, false};
}

std::optional<FirmwareKind> ParseKind(const std::string& text) {
    if (text == "package")
        return FirmwareKind::Package;
    if (text == "bin")
        return FirmwareKind::Bin;
    return std::nullopt;
}

/// What the firmware button decides for the current printer.
struct RouteDecision {
    FirmwareRouteInputs inputs;
    std::optional<std::string> reported; ///< the update_method answer when the printer was asked
    /// The route, when it is decided: the printer named a method, or was not asked.
    std::optional<FirmwarePlan> plan;
    FirmwarePlan dfuPlan; ///< where the DFU method leads (the chooser's default)
};

std::variant<RouteDecision, Failure> DecideRoute(CliSession& session) {
    RouteDecision decision;
    decision.inputs = CollectFirmwareRouteInputs(session.Selection());
    PrinterLink& link = session.App().Link();
    const auto usbIdentity = [&link] { return link.ReadUsbIdentity(); };
    decision.dfuPlan = PlanForDfuMethod(decision.inputs, usbIdentity);
    if (!AsksUpdateMethod(decision.inputs)) {
        decision.plan = decision.dfuPlan;
        return decision;
    }
    ProtocolContext ctx = session.Context();
    const UpdateMethodAnswer answer = QueryUpdateMethod(ctx);
    if (!answer.opened)
        return CodeFailure(session.Texts(), "_Err_OpenPort", answer.openResult);
    decision.reported = answer.reply;
    const MethodPreset preset = PresetForUpdateMethod(answer.reply);
    if (!preset.method.empty())
        decision.plan = PlanForMethod(UpdateMethodOfChoice(preset.method), decision.inputs, usbIdentity);
    return decision;
}

CommandResult Method(CliSession& session, std::size_t mark) {
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);
    auto decided = DecideRoute(session);
    if (auto* failure = std::get_if<Failure>(&decided))
        return CommandResult::Failed(*failure);
    const RouteDecision& decision = std::get<RouteDecision>(decided);
    // A printer that names no method leaves the choice to the user; the chooser then starts from
    // nothing and its default is the DFU method.
    const FirmwarePlan plan = decision.plan.value_or(decision.dfuPlan);
    CommandResult result;
    result.json["route"] = std::string(FirmwareRouteName(plan.route));
    result.json["reported"] =
        decision.reported ? nlohmann::json(*decision.reported) : nlohmann::json(nullptr);
    result.lines.push_back(std::string(FirmwareRouteName(plan.route)) +
                           (decision.reported ? " (update_method: \"" + *decision.reported + "\")" : ""));
    return result;
}

CommandResult Check(CliSession& session, const FirmwareArguments& args) {
    FirmwareKind kind = FirmwareKindOfPath(args.file);
    if (!args.kind.empty()) {
        const auto parsed = ParseKind(args.kind);
        if (!parsed)
            return CommandResult::Failed(UsageFailure("--kind \"" + args.kind + "\" is not package or bin"));
        kind = *parsed;
    }
    const FirmwareLoad load = LoadFirmwareFile(args.file, kind);
    if (!load.ok())
        return CommandResult::Failed(FileFailure(session.Texts(), load.check, args.file));
    const FirmwareFile& file = *load.file;
    CommandResult result;
    result.json["kind"] = std::string(FirmwareKindName(kind));
    result.json["size"] = file.bytes.size();
    result.lines.push_back(std::string(FirmwareKindName(kind)) + ", " + std::to_string(file.bytes.size()) +
                           " bytes");
    if (kind == FirmwareKind::Bin) {
        result.json["sections"] = nullptr;
        return result;
    }
    result.json["sections"] = nlohmann::json::array();
    for (const FirmwareSection& s : file.sections) {
        // Names come from the file: non-UTF-8 bytes are replaced when the JSON is written.
        result.json["sections"].push_back(
            {{"type", s.type}, {"name", s.name}, {"version", s.version}, {"size", s.bodySize}});
        result.lines.push_back(std::to_string(s.type) + " " + s.name + " " + s.version + " " +
                               std::to_string(s.bodySize));
    }
    return result;
}

/// A file whose kind is not the one the route sends: nothing is sent (exit 2).
Failure KindMismatch(const std::string& path, FirmwareKind kind, FirmwareRoute route, bool forced) {
    const auto name = [](FirmwareKind k) { return k == FirmwareKind::Bin ? "BIN image" : "package"; };
    std::string text =
        path + " is a " + name(kind) + " (a file named *.bin is a BIN image, any other a package), but the " +
        std::string(FirmwareRouteName(route)) + " method sends a " + name(FirmwareKindOfRoute(route));
    text += forced ? "" : " (the method this printer takes; --method package|bin|dfu chooses another)";
    return UsageFailure(std::move(text));
}

/// Runs a stepped job to its end, drawing its progress; the waits between steps are the windows'
/// timer interval.
template <class Job> FirmwareOutcome RunSteps(Job& job, Clock& clock) {
    if (auto failed = job.Start())
        return *failed;
    TerminalProgress progress;
    progress.Show(job.Progress());
    for (;;) {
        FirmwareStep step = job.Step();
        progress.Show(step.progress);
        if (!step.again) {
            progress.Finish();
            return step.end.value_or(FirmwareOutcome{});
        }
        clock.sleepMs(step.delayMs);
    }
}

CommandResult Update(CliSession& session, std::size_t mark, const FirmwareArguments& args) {
    const TextSource& texts = session.Texts();
    std::optional<FirmwareRoute> forced;
    if (!args.method.empty()) {
        forced = ParseFirmwareRoute(args.method);
        if (!forced)
            return CommandResult::Failed(
                UsageFailure("--method \"" + args.method + "\" is not package, bin or dfu"));
    }
    // The file first: a file that cannot be sent never makes the printer change its mode. Its name
    // says what it is; a package sent as a raw image (or an image as a package) would leave the
    // printer with firmware it cannot start, so a route that wants the other kind is refused.
    const FirmwareKind kind = FirmwareKindOfPath(args.file);
    if (forced && FirmwareKindOfRoute(*forced) != kind)
        return CommandResult::Failed(KindMismatch(args.file, kind, *forced, true));
    FirmwareLoad load = LoadFirmwareFile(args.file, kind);
    if (!load.ok())
        return CommandResult::Failed(FileFailure(texts, load.check, args.file));

    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);
    auto decided = DecideRoute(session);
    if (auto* failure = std::get_if<Failure>(&decided))
        return CommandResult::Failed(*failure);
    const RouteDecision& decision = std::get<RouteDecision>(decided);
    FirmwarePlan plan;
    if (forced) {
        plan.route = *forced;
        plan.mode = ExternalModeCommand(decision.inputs);
    } else if (decision.plan) {
        plan = *decision.plan;
    } else {
        // The window would ask the user to choose; a script chooses with --method.
        const std::string text =
            FillNumbered(texts.textOf("Lang_All_00010014_11"), {texts.textOf("Lang_All_00210019_11")});
        return CommandResult::Failed(Failure{ExitCode::Failed, "Lang_All_00010014_11",
                                             text + " (update_method: \"" + decision.reported.value_or("") +
                                                 "\"; --method package|bin|dfu)",
                                             std::nullopt, false});
    }
    if (FirmwareKindOfRoute(plan.route) != kind)
        return CommandResult::Failed(KindMismatch(args.file, kind, plan.route, false));
    std::optional<std::string> tool;
    if (plan.route == FirmwareRoute::Dfu) {
        tool = FindDfuUtilFor(session.Selection());
        if (!tool)
            return CommandResult::Failed(OutcomeFailure(DfuToolMissing(texts)));
    }

    // One pass: a file name that holds "{1}" stays as it is.
    const std::string question =
        FillNumbered(texts.textOf("FormFirmware_Confirm"), {args.file, FirmwareRouteName(plan.route)});
    if (!session.Prompter().confirm(texts.textOf("_MSG_Title_Warn"), question))
        return CommandResult::Failed(RefusedFailure(session, mark));

    ProtocolContext ctx = session.Context();
    FirmwareFile& file = *load.file;
    FirmwareOutcome outcome;
    switch (plan.route) {
    case FirmwareRoute::Package: {
        PackageDownload job(ctx, file, PackageDownloadOptionsFor(session.Selection()));
        outcome = RunSteps(job, ctx.link.clock());
        break;
    }
    case FirmwareRoute::Packet: {
        PacketUpdate job(ctx, file, PacketUpdateOptionsFor(session.Selection()));
        outcome = RunSteps(job, ctx.link.clock());
        break;
    }
    case FirmwareRoute::Dfu:
        outcome = RunDfuUpdate(ctx, plan.mode, file, *tool, FirmwareCopyDir());
        break;
    }
    if (!outcome.succeeded())
        return CommandResult::Failed(OutcomeFailure(outcome));
    CommandResult result;
    result.json["result_key"] = outcome.key;
    result.json["text"] = outcome.text;
    result.lines.push_back(outcome.text);
    return result;
}

} // namespace

void RegisterFirmwareCommands(CommandRegistry& registry) {
    FirmwareArguments& args = registry.Arguments<FirmwareArguments>();
    registry.AddGroup({"firmware", "Firmware update: the update method, file checks and the update itself"});
    registry.Add({{"firmware", "method"},
                  "The way the firmware button updates this printer: "
                  "{\"route\":\"package\"|\"bin\"|\"dfu\",\"reported\":<update_method reply>|null}",
                  {},
                  Method});
    registry.Add({{"firmware", "check"},
                  "Check a firmware file without a printer: "
                  "{\"kind\",\"size\",\"sections\":[{\"type\",\"name\",\"version\",\"size\"}]|null}; "
                  "a refused file exits 2",
                  {Positional("FILE", "The firmware file", &args.file, true),
                   Option("--kind",
                          "package or bin (default: a file named *.bin is a BIN image, any "
                          "other a package)",
                          &args.kind, "KIND")},
                  [&args](CliSession& session, std::size_t) { return Check(session, args); }});
    registry.Add({{"firmware", "update"},
                  "Replace the printer's firmware (asks first: --yes): "
                  "{\"result_key\":\"_DownloadSuccess\",\"text\":...}; a refused file exits 2 with "
                  "nothing sent",
                  {Positional("FILE", "The firmware package or BIN image", &args.file, true),
                   Option("--method",
                          "package, bin or dfu (default: as the firmware button decides); the file "
                          "must be of the kind the method sends: *.bin for bin and dfu, any other "
                          "name for package",
                          &args.method, "METHOD")},
                  [&args](CliSession& session, std::size_t mark) { return Update(session, mark, args); }});
}

} // namespace vorn::cli
