/*
 * Turns a settings file problem into a message and builds the problem for a value its setting
 * refuses. The kind selects a language key, whose text is filled with the problem's key, value and
 * detail. Problems made without a line number get the bare message, while the others are wrapped
 * in a second text that names the line.
 */
#include "paramset/settings_file_problem.h"

#include "paramset/settings_model.h"
#include "platform/text_fill.h"

namespace vorn {

std::string_view SettingsFileProblemKey(SettingsFileProblemKind kind) {
    switch (kind) {
    case SettingsFileProblemKind::NotOurs:
        return "_Err_SettingsFile_NotOurs";
    case SettingsFileProblemKind::OtherWindow:
        return "_Err_SettingsFile_OtherWindow";
    case SettingsFileProblemKind::NoValues:
        return "_Err_SettingsFile_NoValues";
    case SettingsFileProblemKind::BadEntry:
        return "_Err_SettingsFile_BadEntry";
    case SettingsFileProblemKind::NotSection:
        return "_Err_SettingsFile_NotSection";
    case SettingsFileProblemKind::NotKeyValue:
        return "_Err_SettingsFile_NotKeyValue";
    case SettingsFileProblemKind::OutsideSection:
        return "_Err_SettingsFile_OutsideSection";
    case SettingsFileProblemKind::UnknownKey:
        return "_Err_SettingsFile_UnknownKey";
    case SettingsFileProblemKind::NotInList:
        return "_Err_SettingsFile_NotInList";
    case SettingsFileProblemKind::NotAddressPart:
        return "_Err_SettingsFile_NotAddressPart";
    case SettingsFileProblemKind::OutOfRange:
        return "_Err_SettingsFile_OutOfRange";
    case SettingsFileProblemKind::Refused:
        return "_Err_SettingsFile_Refused";
    case SettingsFileProblemKind::UnknownControl:
        return "_Err_SettingsFile_UnknownControl";
    case SettingsFileProblemKind::NotShown:
        return "_Err_SettingsFile_NotShown";
    case SettingsFileProblemKind::Fixed:
        return "_Err_SettingsFile_Fixed";
    }
    // Reached only by a value that is no enumerator. The switch has no default, so compilers that
    // warn about unhandled enumerators can point out a newly added kind.
    return "_Err_SettingsFile_NotOurs";
}

std::string SettingsFileProblemText(const TextSource& texts, const SettingsFileProblem& problem) {
    const std::string what = FillNumbered(texts.textOf(SettingsFileProblemKey(problem.kind)),
                                          {problem.key, problem.value, problem.detail});
    if (problem.line <= 0)
        return what;
    // The finished message goes in as the second argument, after the line number.
    return FillNumbered(texts.textOf("_Err_SettingsFile_Line"), {std::to_string(problem.line), what});
}

std::optional<SettingsFileProblem> SettingsFileValueProblem(const Setting& setting, std::string_view key,
                                                            std::string_view text, int line) {
    // Only the yes or no of the refusal is used; its own wording is dropped in favour of the
    // language text.
    if (!SettingRefusal(setting, text))
        return std::nullopt;
    SettingsFileProblem problem;
    problem.line = line;
    problem.key = std::string(key);
    // Messages end up in terminals and logs: a password is not repeated.
    problem.value = setting.secret ? std::string("***") : std::string(text);
    // Every refusal of a number is reported as out of range, even one caused by letters or excess
    // length, since the range tells the user what would fit.
    if (setting.kind == SettingKind::Number) {
        problem.kind = SettingsFileProblemKind::OutOfRange;
        problem.detail = std::to_string(setting.min) + ".." + std::to_string(setting.max);
    } else if (setting.kind == SettingKind::Decimal) {
        problem.kind = SettingsFileProblemKind::OutOfRange;
        // Bounds are stored in tenths: 5 and 255 read ".5..25.5".
        problem.detail = OneDecimalText(static_cast<double>(setting.min) / 10) + ".." +
                         OneDecimalText(static_cast<double>(setting.max) / 10);
    } else {
        problem.kind = SettingsFileProblemKind::Refused;
    }
    return problem;
}

} // namespace vorn
