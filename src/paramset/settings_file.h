#pragma once
// The settings files of the parameter windows: our own JSON file (the window class and the shown
// values, in the window's order) for every window, and the INI file of the full named-key window,
// whose format settings files from the field use. Pure text in, text out.

#include "paramset/param_window.h"
#include "paramset/settings_file_problem.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

/// The "format" member of our JSON settings file.
inline constexpr std::string_view kSettingsFileFormat = "vorn-utility parameter settings";

/// What a settings file holds for a window: the values to apply in order (control, shown text), or
/// why it cannot be applied.
struct SettingsFileContents {
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<SettingsFileProblem> problem;
    bool ok() const { return !problem; }
};

/// The settings file of `window` as it shows its values now: the window's own file format where it has
/// one, else our JSON file. The shown and enabled values only; a secret only with `withSecrets`.
std::string SaveSettingsFile(const ParamWindow& window, bool withSecrets);

/// Loads a settings file into `window`'s controls (nothing is sent): our JSON file value by value
/// under the window's input rules, or the window's own format. The problem of a file made for another
/// window class, of a file that is not a settings file, or of the first value or line that cannot be
/// loaded (its text: SettingsFileProblemText); the window's own format then changes nothing.
std::optional<SettingsFileProblem> LoadSettingsFile(ParamWindow& window, std::string_view text);

/// What is wrong with the name of a settings file chosen in the window's dialog (the name without its
/// folder longer than 32 bytes, or holding a space), as the text of the message; nullopt when fine.
std::optional<std::string> SettingsFileNameProblem(const TextSource& texts, std::string_view path);

/// Our JSON file of a model.
std::string SaveJsonSettings(const SettingsModel& model, bool withSecrets);
/// Reads our JSON file for `windowClass`.
SettingsFileContents ParseJsonSettings(std::string_view windowClass, std::string_view text);

} // namespace vorn
