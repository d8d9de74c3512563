#include "paramset/settings_file.h"

#include "paramset/named_key_windows.h"
#include "platform/text_fill.h"

#include <nlohmann/json.hpp>

namespace vorn {

std::string SaveJsonSettings(const SettingsModel& model, bool withSecrets) {
    nlohmann::json values = nlohmann::json::array();
    for (const Setting& s : model.settings) {
        if (s.kind == SettingKind::Note || !model.Shown(s) || !s.enabled || (s.secret && !withSecrets))
            continue;
        values.push_back({{"control", s.control}, {"value", s.value}});
    }
    nlohmann::json file = {{"format", std::string(kSettingsFileFormat)},
                           {"window", model.window},
                           {"values", std::move(values)}};
    return file.dump(2) + "\n";
}

SettingsFileContents ParseJsonSettings(std::string_view windowClass, std::string_view text) {
    SettingsFileContents out;
    const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
    if (file.is_discarded() || !file.is_object() ||
        file.value("format", std::string()) != kSettingsFileFormat) {
        out.problem = MakeSettingsFileProblem(SettingsFileProblemKind::NotOurs);
        return out;
    }
    const std::string window = file.value("window", std::string());
    if (window.empty()) {
        out.problem = MakeSettingsFileProblem(SettingsFileProblemKind::NotOurs);
        return out;
    }
    if (window != windowClass) {
        out.problem = MakeSettingsFileProblem(SettingsFileProblemKind::OtherWindow, 0, {}, window,
                                              std::string(windowClass));
        return out;
    }
    const auto values = file.find("values");
    if (values == file.end() || !values->is_array()) {
        out.problem = MakeSettingsFileProblem(SettingsFileProblemKind::NoValues);
        return out;
    }
    for (std::size_t i = 0; i < values->size(); ++i) {
        const auto& v = (*values)[i];
        if (!v.is_object() || !v.contains("control") || !v.contains("value") || !v["control"].is_string() ||
            !v["value"].is_string()) {
            out.values.clear();
            out.problem =
                MakeSettingsFileProblem(SettingsFileProblemKind::BadEntry, 0, {}, {}, std::to_string(i + 1));
            return out;
        }
        out.values.emplace_back(v["control"].get<std::string>(), v["value"].get<std::string>());
    }
    return out;
}

std::string SaveSettingsFile(const ParamWindow& window, bool withSecrets) {
    if (const auto* named = dynamic_cast<const NamedKeyWindow*>(&window);
        named && named->Kind() == NamedWindowKind::Lirn)
        return named->SaveSettings(withSecrets);
    return SaveJsonSettings(window.Model(), withSecrets);
}

namespace {

/// Why `window` does not take `value` into `control` as vornctl and a file set values; nullopt when it
/// does.
std::optional<SettingsFileProblem> EditProblem(const ParamWindow& window, const std::string& control,
                                               const std::string& value) {
    if (!window.EditRefusal(control, value))
        return std::nullopt;
    const SettingsModel& model = window.Model();
    const Setting* s = model.Find(control);
    if (s == nullptr)
        return MakeSettingsFileProblem(SettingsFileProblemKind::UnknownControl, 0, control);
    if (!model.Shown(*s))
        return MakeSettingsFileProblem(SettingsFileProblemKind::NotShown, 0, control);
    if (!s->enabled || s->kind == SettingKind::Note)
        return MakeSettingsFileProblem(SettingsFileProblemKind::Fixed, 0, control);
    if (auto problem = SettingsFileValueProblem(*s, control, value, 0))
        return problem;
    return MakeSettingsFileProblem(SettingsFileProblemKind::Refused, 0, control, s->secret ? "***" : value);
}

} // namespace

std::optional<SettingsFileProblem> LoadSettingsFile(ParamWindow& window, std::string_view text) {
    if (auto* named = dynamic_cast<NamedKeyWindow*>(&window); named && named->Kind() == NamedWindowKind::Lirn)
        return named->LoadSettings(text);
    const SettingsFileContents contents = ParseJsonSettings(window.WindowClass(), text);
    if (!contents.ok())
        return contents.problem;
    // One control can decide another's list: a density of 25 exists only once the command set that
    // has 30 steps is chosen, wherever the file holds the two. A value its list refuses waits for a
    // later round; a file whose values never all fit is refused.
    std::vector<std::pair<std::string, std::string>> pending = contents.values;
    std::vector<std::pair<std::string, std::string>> applied; // control, what the window made of it
    while (!pending.empty()) {
        std::vector<std::pair<std::string, std::string>> refused;
        for (const auto& [control, value] : pending) {
            if (EditProblem(window, control, value)) {
                refused.emplace_back(control, value);
                continue;
            }
            // A value the window shows already is no choice of the user's: its bytes stay as read
            // (a list byte past its list is shown as the first item, and so saved).
            const Setting* s = window.Model().Find(control);
            if (s != nullptr && s->value == value)
                applied.emplace_back(control, value);
            else
                applied.emplace_back(control, window.Edit(control, value));
        }
        if (refused.size() == pending.size())
            return EditProblem(window, refused.front().first, refused.front().second);
        pending = std::move(refused);
    }
    // Choosing a command set also resets the density and the code page to its defaults: a value
    // that a later line undid is put back.
    for (const auto& [control, value] : applied) {
        const Setting* s = window.Model().Find(control);
        if (s == nullptr || s->value == value)
            continue;
        // A value the later line took out of its list is refused, never silently left at the default.
        if (auto problem = EditProblem(window, control, value))
            return problem;
        window.Edit(control, value);
    }
    return std::nullopt;
}

std::optional<std::string> SettingsFileNameProblem(const TextSource& texts, std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() > 32) {
        return FillNumbered(texts.textOf("_Err_FileNameLength"), {"33"});
    }
    if (name.find(' ') != std::string_view::npos)
        return texts.textOf("msgASCIIFileName");
    return std::nullopt;
}

} // namespace vorn
