#pragma once
// The settings files of the parameter windows: our own JSON file (the window class and the shown
// values, in the window's order) for every window, and the INI file of the full named-key window,
// whose format settings files from the field use. Pure text in, text out.

#include "paramset/param_window.h"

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
    std::string error;
    bool ok() const { return error.empty(); }
};

/// The settings file of `window` as it shows its values now: the window's own file format where it has
/// one, else our JSON file. The shown and enabled values only; a secret only with `withSecrets`.
std::string SaveSettingsFile(const ParamWindow& window, bool withSecrets);

/// Reads a settings file for `window`. A file made for another window class, a file that is not a
/// settings file, or (for the window's own format) a line that cannot be loaded gives an error and no
/// values at all.
SettingsFileContents ParseSettingsFile(const ParamWindow& window, std::string_view text);

/// Our JSON file of a model.
std::string SaveJsonSettings(const SettingsModel& model, bool withSecrets);
/// Reads our JSON file for `windowClass`.
SettingsFileContents ParseJsonSettings(std::string_view windowClass, std::string_view text);

} // namespace vorn
