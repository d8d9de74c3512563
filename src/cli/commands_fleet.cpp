// vornctl discover, backup, restore, and the many-printer and watching forms of settings load and
// status: the work an installer does on a whole room of printers.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "cli/fleet_runs.h"
#include "fleet/network_discovery.h"
#include "fleet/printer_batch.h"
#include "fleet/status_watch.h"
#include "platform/clock.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "platform/text_fill.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <mutex>

namespace vorn::cli {
namespace {

/// Backup files are small; anything larger is not one of ours.
constexpr std::size_t kMaxBackupFileBytes = 1024 * 1024;
// Seconds. WatchStatus multiplies the value by 1000 into an int, so the longest interval of 3600
// becomes 3,600,000 ms and still fits.
constexpr std::uint32_t kDefaultWatchIntervalS = 2;
constexpr std::uint32_t kLongestWatchIntervalS = 3600;
// Milliseconds. Discover doubles the value for DNS-SD, so the longest wait asked for there is
// 60,000 ms.
constexpr std::uint32_t kDefaultConnectBoundMs = 1500;
constexpr std::uint32_t kLongestConnectBoundMs = 30000;

// Set by SIGINT and SIGTERM while a watch or a discovery runs; a signal handler can only reach a
// static.
std::atomic<bool> gStopRequested{false};

// Storing into the atomic is all the handler does, because little else may be done in a signal
// handler. The running discovery or watch is given the address of the flag and ends itself.
extern "C" void RequestStop(int) {
    gStopRequested = true;
}

/// SIGINT and SIGTERM end the long commands cleanly (the port closed, the summary written).
class StopOnSignal {
public:
    // The flag is cleared before the handlers go in. A stop left over from an earlier run would
    // otherwise end this one at once, and clearing it afterwards could lose a signal that came in
    // between.
    StopOnSignal() {
        gStopRequested = false;
        previousInt_ = std::signal(SIGINT, RequestStop);
        previousTerm_ = std::signal(SIGTERM, RequestStop);
    }
    // Puts back whatever handlers were there before, so outside the object's lifetime Ctrl-C acts
    // as it did. The flag itself is left as it is and is only cleared by the next object.
    ~StopOnSignal() {
        std::signal(SIGINT, previousInt_);
        std::signal(SIGTERM, previousTerm_);
    }
    // A copy would put the old handlers back a second time, possibly while the other object still
    // needs its own.
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    void (*previousInt_)(int);
    void (*previousTerm_)(int);
};

// One mutex serves all callers, so lines from different threads never mix. The flush makes each
// line reach a pipe or file at once, which matters while a watch or discovery goes on for a long
// time.
void PrintLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << line << '\n';
    std::cout.flush();
}

// Indent -1 keeps the text on a single line, which the line-by-line output of a watch relies on.
// Bytes that are not valid UTF-8 become the replacement character; the library's default would
// throw on them.
std::string JsonText(const nlohmann::json& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- one printer among many --------------------------------------------------------------------------

/// The work on one printer: its run, the mark of its prompter, and its index among the printers.
using PrinterWork = std::function<CommandResult(CliSession& session, std::size_t mark, std::size_t index)>;

/// `result` with the failure named by the first error box shown since `mark`, as a single command's
/// failure is named (the box is the cause; what the command concluded follows from it).
CommandResult NamedByShownError(CliSession& session, std::size_t mark, CommandResult result) {
    // A box turns even a result without a failure into a failed one. Only a usage failure keeps
    // its own name, since the wrong command line is then the cause. The JSON already collected in
    // `result` stays in place.
    if (auto shown = session.Prompter().FirstErrorSince(mark))
        if (!result.failure || result.failure->exit != ExitCode::Usage)
            result.failure = FailureFromShownError(*shown, session.Texts());
    return result;
}

/// Runs `work` on list entry `number` in a run of its own: its own start-up, selection, link and
/// SDK objects (so printers on other threads never share a port), its message boxes kept rather than
/// written. The work names its failures (NamedByShownError).
CommandResult RunOnPrinter(CliSession& main, int number, std::size_t index, const PrinterWork& work) {
    // The copy keeps the user's other options. The printer number replaces the selection, and port
    // and model are emptied so that the list entry alone decides which printer is meant.
    GlobalOptions options = main.Options();
    options.printer = std::to_string(number);
    options.port.clear();
    options.model.clear();
    // Declared before the session that works with it, so it is destroyed after it.
    CliPrompter prompter;
    prompter.SetQuiet(true);
    CliSession session(options, prompter);
    // The runs share the main session's recorder, so several links may hold it at the same moment.
    // It is taken off again below, before the session and its link go away.
    session.App().Link().SetTrafficRecorder(main.App().Link().Traffic());
    // Taken before the work starts, so NamedByShownError sees the boxes of this work and nothing
    // earlier.
    const std::size_t mark = prompter.Mark();
    CommandResult result = work(session, mark, index);
    session.App().Link().SetTrafficRecorder(nullptr);
    return result;
}

/// One printer's line in a summary.
nlohmann::json PrinterResultJson(int number, const CommandResult& result) {
    // "error" is present only when "ok" is false; Summary relies on that when it reads the row
    // back.
    nlohmann::json j = {{"printer", number}, {"ok", !result.failure.has_value()}};
    if (result.failure)
        j["error"] = FailureJson(*result.failure);
    return j;
}

/// {"results":[...]}, a line per printer, and exit 1 naming the printers that failed with the text of
/// `failedKey` ("{0}" the printers, "{1}" how many failed, "{2}" of how many).
CommandResult Summary(const TextSource& texts, std::string_view failedKey,
                      const std::vector<nlohmann::json>& rows) {
    // Works from the rows alone and keeps their order. A row must hold an integer "printer" and a
    // boolean "ok", and a failed row its "error" object. Rows for printers 1, 2 and 3 of which 2
    // and 3 failed fill the text with "2, 3", "2" and "3".
    CommandResult summary;
    summary.json["results"] = nlohmann::json::array();
    std::vector<int> failed;
    for (const auto& row : rows) {
        summary.json["results"].push_back(row);
        const std::string number = std::to_string(row["printer"].get<int>());
        if (row["ok"].get<bool>()) {
            summary.lines.push_back(FillNumbered(texts.textOf("_Fleet_PrinterOk"), {number}));
        } else {
            failed.push_back(row["printer"].get<int>());
            summary.lines.push_back(FillNumbered(texts.textOf("_Fleet_PrinterFailed"),
                                                 {number, row["error"].value("text", std::string())}));
        }
    }
    // Without a failed row the summary carries no failure and the command succeeds.
    if (!failed.empty()) {
        std::string numbers;
        for (std::size_t i = 0; i < failed.size(); ++i)
            numbers += (i > 0 ? ", " : "") + std::to_string(failed[i]);
        const std::string text = FillNumbered(
            texts.textOf(failedKey), {numbers, std::to_string(failed.size()), std::to_string(rows.size())});
        // The exit is the same whatever exits the single printers had; their own failures remain
        // readable in "results".
        summary.failure = Failure{ExitCode::Failed, std::string(failedKey), text, std::nullopt, false};
    }
    return summary;
}

/// The entries of LIST ("" for the whole list); a failure for a bad LIST, --port, or an unreadable list.
std::optional<Failure> ChoosePrinters(CliSession& session, const std::string& list, bool listGiven,
                                      std::vector<PrinterEntry>& entries, std::vector<int>& numbers) {
    // A port names one connection outside the list, so it cannot be combined with a choice of
    // entries.
    if (!session.Options().port.empty())
        return UsageFailure("these commands work on the printer list; leave out --port");
    std::optional<Failure> unreadable;
    // The separate out-value tells a list that could not be read from one that is merely empty,
    // which is answered differently below.
    entries = session.LoadPrinters(&unreadable);
    if (unreadable)
        return unreadable;
    // Whether the option was given is passed separately from its text, so an explicitly empty LIST
    // goes to the parser and is not taken for the whole list. Entry numbers count from 1: three
    // entries give 1, 2, 3.
    if (!listGiven) {
        numbers.clear();
        for (std::size_t i = 1; i <= entries.size(); ++i)
            numbers.push_back(static_cast<int>(i));
        if (numbers.empty())
            return UsageFailure("the printer list " + session.PrinterListPath() + " is empty");
        return std::nullopt;
    }
    std::string error;
    // The size of the list goes along as the limit. Callers use number - 1 as an index into
    // `entries`, so each number must lie between 1 and that size.
    auto parsed = ParsePrinterNumbers(list, entries.size(), &error);
    if (!parsed)
        return UsageFailure("--printers " + error);
    numbers = std::move(*parsed);
    return std::nullopt;
}

/// Runs `work` on every printer of `numbers`, up to eight at a time.
std::vector<CommandResult> RunOnEach(CliSession& session, const std::vector<int>& numbers, const PrinterWork& work) {
    // Sized up front so that each run writes its own element; the vector never grows while threads
    // hold places in it, and no lock is needed. `work` is called from several threads at once and
    // must not change shared data.
    std::vector<CommandResult> results(numbers.size());
    const auto thrown = RunOnPrinters(numbers.size(), kMaxParallelPrinters, [&](std::size_t i) {
        results[i] = RunOnPrinter(session, numbers[i], i, work);
    });
    // `thrown` holds one text per printer, empty when no exception came out of its run. A run that
    // threw left no result of its own, so a failure is put in its slot and the other printers keep
    // theirs.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        if (!thrown[i].empty()) {
            // What the exception said is for the log; the user is told the work on the printer stopped.
            logMessage(LogLevel::Error, "fleet", "printer " + std::to_string(numbers[i]) + ": " + thrown[i]);
            results[i] = CommandResult::Failed(TextFailure(session.Texts(), "_Fleet_InternalError"));
        }
    return results;
}

// --- discover ------------------------------------------------------------------------------------------

struct DiscoverArguments {
    // The options stay text until Discover checks them, so that a refusal can quote what was
    // typed.
    std::string subnets;
    std::string timeout;
    std::string port;
    bool noDnsSd = false;
};

nlohmann::json FoundJson(const FoundPrinter& printer) {
    nlohmann::json j = {{"address", printer.address}, {"port", printer.port}, {"via", printer.via}};
    // Both protocol keys are left out when the printer's language is not known, so a reader must
    // test for them. The same goes for "name".
    if (printer.protocol) {
        j["protocol"] = ProtocolName(*printer.protocol);
        j["protocol_number"] = *printer.protocol;
    }
    if (!printer.name.empty())
        j["name"] = printer.name;
    return j;
}

std::string FoundLine(const FoundPrinter& printer) {
    // The port appears only when it differs from 9100: 9100 adds nothing, 9101 adds ":9101". An
    // unknown protocol is shown as "?".
    std::string line = "NET," + printer.address + (printer.port == 9100 ? "" : ":" + std::to_string(printer.port));
    line += "  " + (printer.protocol ? ProtocolName(*printer.protocol) : std::string("?"));
    line += "  (" + printer.via + (printer.name.empty() ? "" : ": " + printer.name) + ")";
    return line;
}

// All options are checked before the first network access, so a bad value costs no waiting. Finds
// go out through the callback while the search runs, and the report supplies the JSON answer
// afterwards.
CommandResult Discover(CliSession& session, const DiscoverArguments& args) {
    DiscoveryOptions options;
    if (args.subnets.empty()) {
        options.subnets = LocalSubnets();
        if (options.subnets.empty())
            return CommandResult::Failed(UsageFailure("no local IPv4 network is up; give --subnet CIDR"));
    } else {
        std::size_t from = 0;
        // The comparison includes the end position so that an empty last piece is seen too. For
        // "a,b" the starts are 0 and 2, and the next one, 4, ends the loop; for "a," the second
        // start is 2, equal to the size, and an empty piece goes to ParseSubnet.
        while (from <= args.subnets.size()) {
            // The minimum turns "no further comma" into the end of the text, so the last piece
            // needs no case of its own.
            const std::size_t comma = std::min(args.subnets.find(',', from), args.subnets.size());
            std::string error;
            const auto subnet = ParseSubnet(args.subnets.substr(from, comma - from), &error);
            if (!subnet)
                return CommandResult::Failed(UsageFailure("--subnet " + error));
            options.subnets.push_back(*subnet);
            from = comma + 1;
        }
    }
    const auto timeout = OptionalNumber(args.timeout, kDefaultConnectBoundMs, kLongestConnectBoundMs);
    // Zero is within the upper bound, so it needs its own test.
    if (!timeout || *timeout == 0)
        return CommandResult::Failed(BadNumber("--timeout", args.timeout, kLongestConnectBoundMs));
    const auto port = OptionalNumber(args.port, 9100, 0xFFFF);
    if (!port || *port == 0)
        return CommandResult::Failed(BadNumber("--tcp-port", args.port, 0xFFFF));
    // The bound of 0xFFFF above means this narrowing loses nothing.
    options.sweep.port = static_cast<std::uint16_t>(*port);
    options.sweep.connectTimeoutMs = static_cast<int>(*timeout);
    options.sweep.probeTimeoutMs = static_cast<int>(*timeout);
    options.dnsSd = !args.noDnsSd;
    // DNS-SD gets twice the bound of a single connect: 1500 ms gives it 3000 ms.
    options.dnsSdTimeoutMs = static_cast<int>(*timeout) * 2;

    const bool json = session.Options().json;
    // Created after the checks and alive until the function returns, so an interrupt during the
    // search still leads to an answer with the printers found so far.
    StopOnSignal stopOnSignal;
    const DiscoveryReport report = DiscoverPrinters(
        options,
        [json](const FoundPrinter& printer) {
            // Each find is shown as it comes; the JSON answer is one object at the end.
            if (!json)
                PrintLine(FoundLine(printer));
        },
        &gStopRequested);

    CommandResult result;
    result.json["printers"] = nlohmann::json::array();
    for (const auto& printer : report.printers)
        result.json["printers"].push_back(FoundJson(printer));
    nlohmann::json dnsSd = {{"available", report.dnsSd.available}};
    // Missing DNS-SD does not fail the command, because the sweep's finds still count. The notice
    // goes to standard error so that the JSON on standard output stays parseable.
    if (options.dnsSd && !report.dnsSd.available) {
        dnsSd["error"] = report.dnsSd.error;
        // The client library's reason stays in the JSON answer and the log, in its own words.
        logMessage(LogLevel::Info, "fleet", "DNS-SD: " + report.dnsSd.error);
        std::cerr << session.Texts().textOf("_Discover_DnsSdUnavailable") << "\n";
    }
    // With --no-dns-sd the key is absent altogether, which differs from "available": false.
    if (options.dnsSd)
        result.json["dns_sd"] = dnsSd;
    // A stopped search is marked but not failed; the list may then be incomplete.
    if (report.cancelled)
        result.json["cancelled"] = true;
    return result;
}

// --- backup and restore -------------------------------------------------------------------------------

struct BackupArguments {
    std::string out;
    std::string printers;
    // Set when --printers appears on the command line, whatever its value; ChoosePrinters needs it
    // to tell an empty LIST from none.
    bool printersGiven = false;
    bool showSecrets = false;
    // Read by restore alone; the other fields belong to backup.
    std::string dir;
};

/// The JSON of a command run inside a backup: its answer, or {"error":...} when it failed.
std::string SectionJson(const CommandResult& result) {
    // Whatever the command had gathered before it failed is kept beside the error.
    nlohmann::json j = result.json;
    if (result.failure)
        j["error"] = FailureJson(*result.failure);
    return JsonText(j);
}

// The whole word list must match, not just its start. A miss is a programming error, hence the
// exception. The reference points into the registry, which must outlive it and gain no commands
// meanwhile.
const CommandSpec& FindCommand(const CommandRegistry& registry, const std::vector<std::string>& words) {
    for (const auto& command : registry.Commands())
        if (command.words == words)
            return command;
    throw std::logic_error("vornctl has no command " + words.front());
}

CommandResult Backup(CliSession& session, const BackupArguments& args) {
    std::vector<PrinterEntry> entries;
    std::vector<int> numbers;
    if (auto failure = ChoosePrinters(session, args.printers, args.printersGiven, entries, numbers))
        return CommandResult::Failed(*failure);
    // The backup may hold a password (--show-secrets): only its owner enters the folder.
    if (!paths::makeDirs(args.out, 0700) || !std::filesystem::is_directory(args.out))
        return CommandResult::Failed(UsageFailure("--out " + args.out + " is not a folder that can be made"));

    // The information and status readouts exactly as their own commands give them.
    CommandRegistry readouts;
    // Filled before the threads start and not changed afterwards, so `info` and `status` stay
    // valid for the runs that share them.
    RegisterMainWindowCommands(readouts);
    const CommandSpec& info = FindCommand(readouts, {"info"});
    const CommandSpec& status = FindCommand(readouts, {"status"});

    // The settings are read first, and a failure there leaves the printer without a new file. The
    // two readouts follow, and the file is written last, when all its parts are there.
    const auto results = RunOnEach(session, numbers, [&](CliSession& one, std::size_t mark, std::size_t index) {
        PrinterBackup backup;
        backup.printer = numbers[index];
        const PrinterEntry& entry = entries[static_cast<std::size_t>(backup.printer - 1)];
        // Model and port are taken from the list entry, not asked of the printer. Restore compares
        // the same two values with the list to find its target.
        backup.model = entry.Model;
        backup.port = entry.PortString;
        if (auto failure = ReadSettingsText(one, mark, args.showSecrets, backup.windowClass, backup.settings))
            return NamedByShownError(one, mark, CommandResult::Failed(*failure));
        // A readout that fails is kept in the file with its error; the settings are what a restore
        // needs.
        const auto section = [&one](const CommandSpec& command) {
            // Each readout gets a fresh mark; with the run's own mark, an error box from the
            // information readout would also be blamed on the status readout.
            const std::size_t at = one.Prompter().Mark();
            return SectionJson(NamedByShownError(one, at, command.run(one, at)));
        };
        backup.informationJson = section(info);
        backup.statusJson = section(status);
        const std::string path = (std::filesystem::path(args.out) / BackupFileName(backup.printer)).string();
        // The replacement is atomic, so a failed write leaves an earlier backup of the same name
        // whole. The mode keeps the file to its owner, as the folder is.
        if (!paths::replaceFileAtomically(path, BackupText(backup), 0600u)) {
            Failure failure = TextFailure(one.Texts(), "_Err_WriteData");
            failure.text += " " + path;
            return CommandResult::Failed(failure);
        }
        CommandResult done;
        done.json["file"] = path;
        return done;
    });
    std::vector<nlohmann::json> rows;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        nlohmann::json row = PrinterResultJson(numbers[i], results[i]);
        // "file" appears only for printers whose backup was written.
        if (results[i].json.contains("file"))
            row["file"] = results[i].json["file"];
        rows.push_back(std::move(row));
    }
    return Summary(session.Texts(), "_Fleet_BackupFailed", rows);
}

CommandResult Restore(CliSession& session, const BackupArguments& args) {
    std::vector<PrinterEntry> entries;
    std::vector<int> all;
    // Restore takes no LIST, so the whole list is loaded. Just `entries` is used below; the call
    // also refuses --port and an empty or unreadable list.
    if (auto failure = ChoosePrinters(session, "", false, entries, all))
        return CommandResult::Failed(*failure);
    std::error_code ec;
    if (!std::filesystem::is_directory(args.dir, ec))
        return CommandResult::Failed(MissingFile(session.Texts(), args.dir));

    struct Planned {
        std::string file;
        PrinterBackup backup;
        int target = 0; ///< list entry, 0 when none matches
        std::optional<Failure> refusal;
    };
    std::vector<Planned> plan;
    std::vector<std::filesystem::path> files;
    for (const auto& item : std::filesystem::directory_iterator(args.dir, ec)) {
        const std::string name = item.path().filename().string();
        if (name.starts_with("printer-") && name.ends_with(".json"))
            files.push_back(item.path());
    }
    // Directory order is not defined, so sorting makes the plan and the answer repeatable. The
    // order is that of text: printer-10.json comes before printer-2.json.
    std::sort(files.begin(), files.end());
    if (files.empty())
        return CommandResult::Failed(UsageFailure(args.dir + " holds no printer backup (printer-N.json)"));

    // This pass only plans and contacts no printer. A file that cannot be used gets a refusal and
    // stays in the plan, so it shows up in the answer and does not hold up the others.
    for (const auto& file : files) {
        Planned p;
        p.file = file.string();
        const auto read = paths::readFile(p.file, kMaxBackupFileBytes);
        std::string error;
        std::optional<PrinterBackup> backup;
        if (read.status == paths::ReadStatus::Ok)
            backup = ParseBackup(read.bytes, &error);
        if (!backup) {
            const bool unread = read.status != paths::ReadStatus::Ok;
            if (!unread)
                logMessage(LogLevel::Info, "fleet", p.file + ": " + error);
            const std::string_view key = unread ? "_Restore_Unreadable" : "_Restore_NotBackup";
            // `target` stays 0 here, as there is no port to look for.
            p.refusal = Failure{ExitCode::Failed, std::string(key),
                                FillNumbered(session.Texts().textOf(key), {p.file}), std::nullopt, false};
            plan.push_back(std::move(p));
            continue;
        }
        p.backup = *backup;
        // The printer at the same port; the entry of the same number first when several share it.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].PortString != p.backup.port)
                continue;
            // The first entry at the port is taken, and a later one replaces it only if its number
            // is the backup's. With entries 2 and 5 at one port, a backup of printer 5 goes to 5,
            // while backups of printers 2 and 3 go to 2.
            if (p.target == 0 || static_cast<int>(i + 1) == p.backup.printer)
                p.target = static_cast<int>(i + 1);
        }
        const TextSource& texts = session.Texts();
        // This test must come first, because the model comparison after it indexes with target -
        // 1.
        if (p.target == 0) {
            p.refusal = Failure{ExitCode::Failed, "_Restore_NoPrinterAtPort",
                                FillNumbered(texts.textOf("_Restore_NoPrinterAtPort"), {p.backup.port}),
                                std::nullopt, false};
        } else if (const std::string& listed = entries[static_cast<std::size_t>(p.target - 1)].Model;
                   listed != p.backup.model) {
            // The models are compared as exact text between the list and the backup, so an entry
            // whose model was changed since the backup is refused.
            p.refusal = Failure{
                ExitCode::Failed, "_Restore_OtherModel",
                FillNumbered(texts.textOf("_Restore_OtherModel"), {p.backup.port, listed, p.backup.model}),
                std::nullopt, false};
        }
        plan.push_back(std::move(p));
    }

    // Two parallel lists: position k holds a printer number and the place of its file in the plan.
    // If the second of three files is refused, planIndex is {0, 2}, and result 1 belongs to
    // plan[2].
    std::vector<int> targets;
    std::vector<std::size_t> planIndex;
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].refusal) {
            targets.push_back(plan[i].target);
            planIndex.push_back(i);
        }
    // As long as the plan, so both share one index. Slots of refused files stay empty and are not
    // read, since the refusal is looked at first.
    std::vector<CommandResult> applied(plan.size());
    // `k` counts the targets, not the plan, so every access goes through planIndex. The plan is
    // only read while the threads run.
    const auto results = RunOnEach(session, targets, [&](CliSession& one, std::size_t mark, std::size_t k) {
        return NamedByShownError(one, mark,
                                 ApplySettingsText(one, mark, plan[planIndex[k]].backup.settings, plan[planIndex[k]].file));
    });
    for (std::size_t k = 0; k < targets.size(); ++k)
        applied[planIndex[k]] = results[k];

    std::vector<nlohmann::json> rows;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const CommandResult outcome = plan[i].refusal ? CommandResult::Failed(*plan[i].refusal) : applied[i];
        // A backup without a matching entry is reported under the number stored in it, since it
        // has no list entry to name.
        nlohmann::json row = PrinterResultJson(plan[i].target != 0 ? plan[i].target : plan[i].backup.printer, outcome);
        row["file"] = plan[i].file;
        rows.push_back(std::move(row));
    }
    return Summary(session.Texts(), "_Fleet_RestoreFailed", rows);
}

} // namespace

// --- settings load --printers, status --watch -------------------------------------------------------

CommandResult CloneSettings(CliSession& session, std::string_view text, const std::string& origin,
                            const std::string& printers) {
    std::vector<PrinterEntry> entries;
    std::vector<int> numbers;
    // The list counts as given even when its text is empty, so settings never go to the whole list
    // just because LIST was blank.
    if (auto failure = ChoosePrinters(session, printers, true, entries, numbers))
        return CommandResult::Failed(*failure);
    // An owned copy that the runs share by reference; it lives until RunOnEach has returned.
    const std::string settings(text);
    const auto results = RunOnEach(session, numbers, [&](CliSession& one, std::size_t mark, std::size_t) {
        return NamedByShownError(one, mark, ApplySettingsText(one, mark, settings, origin));
    });
    std::vector<nlohmann::json> rows;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        rows.push_back(PrinterResultJson(numbers[i], results[i]));
    return Summary(session.Texts(), "_Fleet_SettingsLoadFailed", rows);
}

CommandResult WatchStatus(CliSession& session, const std::string& interval, const std::string& count) {
    const auto seconds = OptionalNumber(interval, kDefaultWatchIntervalS, kLongestWatchIntervalS);
    if (!seconds || *seconds == 0)
        return CommandResult::Failed(BadNumber("--interval", interval, kLongestWatchIntervalS));
    // Here 0 is allowed and is also the default: it means no limit, as the test at the end of the
    // event callback shows.
    const auto lines = OptionalNumber(count, 0, 1000000);
    if (!lines)
        return CommandResult::Failed(BadNumber("--count", count, 1000000));
    // The printer has to be selected before the session's context is taken below.
    if (auto failure = session.SelectPrinter())
        return CommandResult::Failed(*failure);

    // The refreshes report a port that did not open as a message box; here each attempt is a line of
    // its own instead, so the boxes are kept quiet.
    CliPrompter quiet;
    quiet.SetQuiet(true);
    ProtocolContext base = session.Context();
    // The link, texts and code page are the session's own; only the prompter differs. `quiet` is
    // declared earlier so that it outlives this context.
    ProtocolContext ctx{base.link, quiet, base.texts, base.codePage};
    StatusWatch watch(static_cast<int>(*seconds) * 1000);
    std::uint32_t printed = 0;
    StopOnSignal stopOnSignal;
    const bool answering = RunStatusWatch(
        ctx, systemClock(), watch,
        [&](const StatusWatchEvent& event) {
            // Each event becomes one JSON object on its own line, whether or not --json was given.
            // It carries either "conditions" or "error" with "retry_s", depending on "answering".
            nlohmann::json line = {{"t_ms", event.tMs}, {"answering", event.answering}};
            if (event.answering) {
                line["conditions"] = nlohmann::json::array();
                for (const auto& condition : event.conditions)
                    line["conditions"].push_back({{"key", condition.key}, {"text", condition.text}});
            } else {
                nlohmann::json error = {{"key", event.errorKey}, {"text", event.errorText}, {"code", event.code}};
                // The hint is added only where there is one for the code, so the key may be
                // absent.
                if (const std::string hint = ResultCodeHint(session.Texts(), event.code); !hint.empty())
                    error["hint"] = hint;
                line["error"] = error;
                // Whole seconds, rounded down: 2500 ms is shown as 2.
                line["retry_s"] = event.retryMs / 1000;
            }
            PrintLine(JsonText(line));
            ++printed;
            // The value tells the watch whether to go on. With --count 3 the first two lines
            // return true and the third, 3 < 3, returns false.
            return *lines == 0 || printed < *lines;
        },
        &gStopRequested);

    CommandResult result;
    result.json = {{"watched", printed}, {"answering", answering}};
    // The JSON answer is kept beside the failure, so the number of printed lines is known in this
    // case too.
    if (!answering)
        result.failure = TextFailure(session.Texts(), "_Watch_NoAnswer");
    return result;
}

// The handlers run long after this function has returned and hold their arguments by reference.
// The argument objects therefore come from the registry and are not locals here.
void RegisterFleetCommands(CommandRegistry& registry) {
    DiscoverArguments& discover = registry.Arguments<DiscoverArguments>();
    // The handler ignores the mark it is given, because Discover names its failures directly and
    // not from message boxes.
    registry.Add({{"discover"},
                  "Find network printers: DNS-SD (when an Avahi daemon runs) and a sweep of TCP port 9100; "
                  "{\"printers\":[{\"address\",\"port\",\"protocol\"?,\"via\":\"dns-sd\"|\"sweep\"}]}",
                  {Option("--subnet", "Networks to sweep, comma-separated (default: the local IPv4 networks, "
                                      "each at most a /24)",
                          &discover.subnets, "CIDR"),
                   Option("--timeout", "Bound of each connect and each language question (default 1500)",
                          &discover.timeout, "MS"),
                   Option("--tcp-port", "The port swept (default 9100)", &discover.port, "PORT"),
                   Flag("--no-dns-sd", "Sweep only", &discover.noDnsSd)},
                  [&discover](CliSession& session, std::size_t) { return Discover(session, discover); }});

    // One object serves both backup and restore; a run uses one of the two commands, and each
    // reads only its own fields.
    BackupArguments& backup = registry.Arguments<BackupArguments>();
    // --out is required, so Backup does not test for its absence. --printers also records its
    // presence in printersGiven. The main session's mark is not needed, as each printer's run has
    // its own prompter and mark.
    registry.Add({{"backup"},
                  "Save each printer's settings file, information and status into DIR/printer-N.json, up to 8 "
                  "at a time: {\"results\":[{\"printer\",\"ok\",\"file\"?,\"error\"?}]}",
                  {OptionSpec{"--out", "The folder (made when missing, owner only)", &backup.out, "DIR", true,
                              nullptr},
                   OptionSpec{"--printers", "Entries of the printer list (default: all)", &backup.printers, "LIST",
                              false, &backup.printersGiven},
                   Flag("--show-secrets", "Keep the Bluetooth password in the files", &backup.showSecrets)},
                  [&backup](CliSession& session, std::size_t) { return Backup(session, backup); }});
    registry.Add({{"restore"},
                  "Put the settings of DIR's backups back into the printers at the same ports whose model "
                  "matches: {\"results\":[{\"printer\",\"file\",\"ok\",\"error\"?}]}",
                  {Positional("DIR", "The folder written by backup", &backup.dir, true)},
                  [&backup](CliSession& session, std::size_t) { return Restore(session, backup); }});
}

} // namespace vorn::cli
