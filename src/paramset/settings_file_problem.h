#pragma once
// Why a settings file cannot be loaded, as data: the kind of problem and what its message names (the
// line, the key, the value). The message itself comes from the language file, so the window and
// vornctl show the same text in the user's language.

#include "platform/text_source.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

struct Setting;

enum class SettingsFileProblemKind {
    NotOurs,        ///< not a settings file of this program
    OtherWindow,    ///< made for the window `value`, not for `detail`
    NoValues,       ///< our file without its list of values
    BadEntry,       ///< entry number `detail` of the list is no control and value
    NotSection,     ///< the line `value` opens no section
    NotKeyValue,    ///< the line `value` is not key=value
    OutsideSection, ///< a value outside the section of the parameters
    UnknownKey,     ///< no parameter is stored under `key`
    NotInList,      ///< index `value` of `key` is no item of its list; `detail` is the last index
    NotAddressPart, ///< `value` of `key` is no address part
    OutOfRange,     ///< `value` of `key` is no number in the range `detail` ("0..255")
    Refused,        ///< `value` of `key` is not a value its field takes
    UnknownControl, ///< the window has no parameter `key`
    NotShown,       ///< `key` is not shown for this model
    Fixed,          ///< `key` cannot be changed for this model
};

struct SettingsFileProblem {
    SettingsFileProblemKind kind = SettingsFileProblemKind::NotOurs;
    int line = 0; ///< the line of the file (0: the problem has no line)
    std::string key;
    std::string value;
    std::string detail;
};

/// A problem of `kind` with what its message names.
inline SettingsFileProblem MakeSettingsFileProblem(SettingsFileProblemKind kind, int line = 0,
                                                   std::string key = {}, std::string value = {},
                                                   std::string detail = {}) {
    return SettingsFileProblem{kind, line, std::move(key), std::move(value), std::move(detail)};
}

/// The language key of the message of `kind` (its placeholders: {0} key, {1} value, {2} detail, as
/// each kind names them).
std::string_view SettingsFileProblemKey(SettingsFileProblemKind kind);

/// The message of `problem` in the language of `texts`: the line (when there is one), then the
/// problem with its key, value and detail filled in.
std::string SettingsFileProblemText(const TextSource& texts, const SettingsFileProblem& problem);

/// The problem of `text` for `setting` as a file gives it under `key` (at `line`), or nullopt when
/// the setting takes the text. A secret is never repeated in the message.
std::optional<SettingsFileProblem> SettingsFileValueProblem(const Setting& setting, std::string_view key,
                                                            std::string_view text, int line);

} // namespace vorn
