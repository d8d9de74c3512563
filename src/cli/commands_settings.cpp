// vornctl settings: the parameter window of the selected printer without the window. The window is
// chosen as the main window's "参数设置" button chooses it, read as the window reads it when shown,
// changed under the window's input rules and written as its Set button writes.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "cli/fleet_runs.h"
#include "paramset/param_window.h"
#include "paramset/settings_file.h"
#include "platform/paths.h"
#include "tools/param_window_route.h"

#include <memory>

namespace vorn::cli {
namespace {

/// Settings files are small; anything larger is not one of ours.
constexpr std::size_t kMaxSettingsFileBytes = 256 * 1024;
// Shown in place of a secret that has a value. An empty secret stays empty, so a password that is
// not set can still be told from a hidden one.
constexpr const char* kMasked = "***";

// One instance is shared by the settings commands, each using only its own members; showSecrets is
// bound to the same flag in three of them.
struct SettingsArguments {
    std::vector<std::string> assignments; ///< settings set NAME=VALUE...
    std::string file;                     ///< settings save/load FILE
    bool showSecrets = false;
    std::string printers; ///< settings load --printers LIST
    // Load branches on this and not on printers being non-empty, so an empty LIST is not mistaken
    // for a missing option and applied to the current printer.
    bool printersGiven = false;
    std::string valueFile; ///< settings set --value-file
};

/// The window of the current printer, read as it reads when shown; a failure when it cannot be.
struct OpenedWindow {
    // Null when a step before its creation failed, but set together with failure when only the
    // read failed. Callers must therefore test failure, not this pointer.
    std::unique_ptr<ParamWindow> window;
    std::optional<Failure> failure;
};

// Goes from the selected printer to its window class, creates the window and reads it, stopping at
// the first step that fails. The show, set, save and load paths of this area start here, so none
// of them edits or writes a window whose read failed.
OpenedWindow OpenWindow(CliSession& session, std::size_t mark) {
    OpenedWindow opened;
    if (auto failure = session.SelectPrinter()) {
        opened.failure = failure;
        return opened;
    }
    // Routed from the selection, so SelectPrinter has to come first.
    const ParamWindowRoute route = RouteParameterWindow(session.Selection());
    // The route's outcome is repacked as a SimpleActionResult because that is what OutcomeFailure
    // takes to turn it into a failure.
    SimpleActionResult outcome;
    outcome.outcome = route.outcome;
    outcome.lastResult = route.lastResult;
    if (auto failure = OutcomeFailure(session, mark, outcome)) {
        opened.failure = failure;
        return opened;
    }
    opened.window = CreateParamWindow(route.choice.windowClass, MakeParamWindowEnv(session.Selection()));
    // The route may name a class for which CreateParamWindow returns no window; the failure then
    // names that class.
    if (!opened.window) {
        Failure failure;
        failure.key = "_Err_ParaSet";
        failure.text = route.choice.windowClass + " is not part of this program";
        opened.failure = failure;
        return opened;
    }
    const ReadResult read = opened.window->Read();
    if (!read.ok) {
        // The read showed its message; RunCommand names the failure by it.
        opened.failure = TextFailure(session.Texts(), "_Err_ReadData");
    }
    return opened;
}

// Builds the values for both output forms: ModelResult makes its text lines from this JSON, so
// masking done here covers the two.
nlohmann::json ModelJson(const ParamWindow& window, bool showSecrets) {
    const SettingsModel& model = window.Model();
    nlohmann::json values = nlohmann::json::array();
    for (const Setting& s : model.settings) {
        // Notes carry no value to set, and settings the model does not show are left out as well.
        if (s.kind == SettingKind::Note || !model.Shown(s))
            continue;
        nlohmann::json v;
        v["control"] = s.control;
        v["name"] = s.name;
        // With a secret "1234" this gives "***", with an empty one "", and with showSecrets the
        // value itself.
        v["value"] = s.secret && !showSecrets && !s.value.empty() ? std::string(kMasked) : s.value;
        if (s.kind == SettingKind::List || s.kind == SettingKind::Radio)
            v["choices"] = s.choices;
        if (s.kind == SettingKind::Number) {
            v["min"] = s.min;
            v["max"] = s.max;
        }
        // Decimal limits are held in tenths: a min of 15 is reported as 1.5. The cast comes before
        // the division, since 15 / 10 in integers would give 1.
        if (s.kind == SettingKind::Decimal) {
            v["min"] = static_cast<double>(s.min) / 10;
            v["max"] = static_cast<double>(s.max) / 10;
        }
        // Written only when false; ModelResult takes the mere presence of the member as "fixed",
        // so adding it with true would mislabel the line.
        if (!s.enabled)
            v["enabled"] = false;
        values.push_back(std::move(v));
    }
    return {{"window", model.window},
            {"transport", std::string(SettingsTransportName(model.transport))},
            {"values", std::move(values)}};
}

CommandResult ModelResult(const ParamWindow& window, bool showSecrets) {
    CommandResult result;
    result.json = ModelJson(window, showSecrets);
    result.lines.push_back(window.WindowClass() + " (" + result.json["transport"].get<std::string>() + ")");
    for (const auto& v : result.json["values"]) {
        // These get calls throw when a member is not a string, so ModelJson has to keep name,
        // control and value as strings, numbers included.
        std::string line = v["name"].get<std::string>() + " (" + v["control"].get<std::string>() +
                           ") = " + v["value"].get<std::string>();
        if (v.contains("enabled"))
            line += "  [fixed for this model]";
        result.lines.push_back(line);
    }
    return result;
}

/// Applies `assignments` in order as the window takes them; a usage failure for the first it refuses.
std::optional<Failure> Apply(ParamWindow& window,
                             const std::vector<std::pair<std::string, std::string>>& assignments) {
    // Each value is edited in before the next is checked, so a later assignment is judged by a
    // window that already holds the earlier ones. A refusal midway leaves those edits in the
    // window object, but SetValues then returns without calling Set.
    for (const auto& [name, value] : assignments) {
        if (auto refusal = window.EditRefusal(name, value))
            return UsageFailure(*refusal + "; nothing was written");
        window.Edit(name, value);
    }
    return std::nullopt;
}

/// Set, as the window's button: a refusal of the window (a password of the wrong length) is bad usage
/// and sends nothing.
CommandResult Set(CliSession& session, ParamWindow& window, bool showSecrets) {
    // The refusal is a text key, not a sentence, so it goes through TextFailure. The exit code is
    // then changed to the usage one, because the input is at fault and not the printer.
    if (auto refusal = window.SetRefusal()) {
        Failure failure = TextFailure(session.Texts(), *refusal);
        failure.exit = ExitCode::Usage;
        failure.text += " (nothing was written)";
        return CommandResult::Failed(failure);
    }
    const WriteResult written = window.Write();
    if (written.status != WriteStatus::Written)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_ParaSet"));
    // Reports the window's model as it stands after Write; Set does no Read of its own to confirm
    // it.
    CommandResult result = ModelResult(window, showSecrets);
    result.json["ok"] = true;
    return result;
}

CommandResult Show(CliSession& session, std::size_t mark, const SettingsArguments& args) {
    OpenedWindow opened = OpenWindow(session, mark);
    if (opened.failure)
        return CommandResult::Failed(*opened.failure);
    return ModelResult(*opened.window, args.showSecrets);
}

// Sorts out all words before opening the window, so a malformed one is refused without any
// exchange with the printer.
CommandResult SetValues(CliSession& session, std::size_t mark, const SettingsArguments& args) {
    std::vector<std::pair<std::string, std::string>> assignments;
    bool fromFile = false;
    for (const auto& word : args.assignments) {
        // Split at the first "=", so the value may hold more of them: "A=b=c" sets A to "b=c", and
        // "A=" sets it to an empty value.
        const auto eq = word.find('=');
        // Accepts one bare NAME only. Once fromFile is set, a second one falls through to the
        // refusal below, as it does when no --value-file was given.
        if (eq == std::string::npos && !args.valueFile.empty() && !word.empty() && !fromFile) {
            // NAME alone: its value (a password) comes from --value-file, never from the arguments.
            std::string value;
            if (auto failure = ReadValueFile(args.valueFile, value))
                return CommandResult::Failed(*failure);
            assignments.emplace_back(word, std::move(value));
            fromFile = true;
            continue;
        }
        // Position 0 means the name is missing, as in "=5".
        if (eq == std::string::npos || eq == 0)
            return CommandResult::Failed(UsageFailure("\"" + word + "\" is not NAME=VALUE"));
        assignments.emplace_back(word.substr(0, eq), word.substr(eq + 1));
    }
    // Reached when each word brought its own value, which would leave the file unused without
    // notice.
    if (!args.valueFile.empty() && !fromFile)
        return CommandResult::Failed(UsageFailure("--value-file needs one NAME without =VALUE"));
    OpenedWindow opened = OpenWindow(session, mark);
    if (opened.failure)
        return CommandResult::Failed(*opened.failure);
    if (auto failure = Apply(*opened.window, assignments))
        return CommandResult::Failed(*failure);
    return Set(session, *opened.window, args.showSecrets);
}

CommandResult Save(CliSession& session, std::size_t mark, const SettingsArguments& args) {
    OpenedWindow opened = OpenWindow(session, mark);
    if (opened.failure)
        return CommandResult::Failed(*opened.failure);
    // Without --show-secrets the file is made without asking for the secrets; the 0600 mode is
    // used either way.
    const std::string text = SaveSettingsFile(*opened.window, args.showSecrets);
    // The file may hold a Bluetooth password: only its owner reads it.
    if (!paths::replaceFileAtomically(args.file, text, 0600u)) {
        Failure failure = TextFailure(session.Texts(), "_Err_WriteData");
        failure.text += " " + args.file;
        return CommandResult::Failed(failure);
    }
    CommandResult result = Ok(session, "_ParaSave_OK");
    result.json["window"] = opened.window->WindowClass();
    result.json["file"] = args.file;
    return result;
}

// The file is read before any window is opened, so a missing or unreadable one costs no exchange
// with a printer.
CommandResult Load(CliSession& session, std::size_t mark, const SettingsArguments& args) {
    const auto file = paths::readFile(args.file, kMaxSettingsFileBytes);
    if (file.status == paths::ReadStatus::Missing)
        return CommandResult::Failed(MissingFile(session.Texts(), args.file));
    if (file.status != paths::ReadStatus::Ok)
        return CommandResult::Failed(UsageFailure(args.file + " cannot be read as a settings file"));
    // The text is handed over unparsed, and no window is opened here for the current printer;
    // CloneSettings gets the list as typed.
    if (args.printersGiven)
        return CloneSettings(session, file.bytes, args.file, args.printers);
    return ApplySettingsText(session, mark, file.bytes, args.file);
}

} // namespace

// Declared outside the unnamed namespace, so other files can apply a settings text too; origin
// only labels the error message. The window is opened before the text is looked at, because
// LoadSettingsFile checks the text against that window.
CommandResult ApplySettingsText(CliSession& session, std::size_t mark, std::string_view text,
                                const std::string& origin) {
    OpenedWindow opened = OpenWindow(session, mark);
    if (opened.failure)
        return CommandResult::Failed(*opened.failure);
    if (auto problem = LoadSettingsFile(*opened.window, text)) {
        // The window's own message, in the user's language.
        Failure failure = UsageFailure(origin + ": " + SettingsFileProblemText(session.Texts(), *problem));
        failure.hint = "nothing was written";
        return CommandResult::Failed(failure);
    }
    // Secrets stay masked in the answer, whatever --show-secrets says.
    return Set(session, *opened.window, false);
}

// Fills windowClass and text only on success; after a failure both still hold what the caller put
// in. The text is the same that Save stores, but it stays in memory.
std::optional<Failure> ReadSettingsText(CliSession& session, std::size_t mark, bool withSecrets,
                                        std::string& windowClass, std::string& text) {
    OpenedWindow opened = OpenWindow(session, mark);
    if (opened.failure)
        return opened.failure;
    windowClass = opened.window->WindowClass();
    text = SaveSettingsFile(*opened.window, withSecrets);
    return std::nullopt;
}

void RegisterSettingsCommands(CommandRegistry& registry) {
    SettingsArguments& args = registry.Arguments<SettingsArguments>();
    // Makes a new Flag at each call, all bound to the one showSecrets member, so the wording stays
    // the same for the commands that use it.
    const auto secrets = [&args] {
        return Flag("--show-secrets", "Show (and store) the Bluetooth password instead of ***",
                    &args.showSecrets);
    };
    registry.AddGroup(
        {"settings", "The parameter window of the printer: show, change, save and load its values"});
    registry.Add(
        {{"settings"},
         "Read the parameters as the window shows them: {\"window\",\"transport\",\"values\":[{\"control\","
         "\"name\",\"value\",\"choices\"|\"min\",\"max\"}...]}",
         {secrets()},
         [&args](CliSession& session, std::size_t mark) { return Show(session, mark, args); }});
    registry.Add({{"settings", "set"},
                  "Change parameters (NAME is the control or friendly name, VALUE the shown text) and Set; a "
                  "refused value writes nothing (exit 2)",
                  {Words("NAME=VALUE", "The parameters to change (one NAME alone with --value-file)",
                         &args.assignments, true),
                   secrets(),
                   Option("--value-file",
                          "The value of the NAME given without =VALUE, from FILE (\"-\": standard input), "
                          "so a password is never among the arguments",
                          &args.valueFile, "FILE")},
                  [&args](CliSession& session, std::size_t mark) { return SetValues(session, mark, args); }});
    registry.Add(
        {{"settings", "save"},
         "Store the window class and the shown values in FILE (the full named-key window: its settings "
         "file format)",
         {Positional("FILE", "The settings file", &args.file, true), secrets()},
         [&args](CliSession& session, std::size_t mark) { return Save(session, mark, args); }});
    // OptionSpec is spelled out here to hand over printersGiven along with the value.
    registry.Add(
        {{"settings", "load"},
         "Apply the values of FILE and Set; a file made for another window is refused (exit 2)",
         {Positional("FILE", "The settings file", &args.file, true),
          OptionSpec{"--printers",
                     "Apply FILE to these entries of the printer list (\"2-50\", \"1,3,7-9\"), up to 8 "
                     "at a time: {\"results\":[{\"printer\",\"ok\",\"error\"?}]}, exit 1 when any failed",
                     &args.printers, "LIST", false, &args.printersGiven}},
         [&args](CliSession& session, std::size_t mark) { return Load(session, mark, args); }});
}

} // namespace vorn::cli
