#pragma once
// The messages a tool ends with, returned by the core for the window to show and for vornctl to
// report, and the filling of the placeholders of language texts. The older texts carry C-style "%s"
// placeholders ("发射功率取值范围为%s~%s"), the newer ones "{0}", "{1}"; both are filled in order.

#include "platform/prompter.h"
#include "platform/text_source.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace vorn {

/// A message box a tool shows: its language key, its text with the placeholders filled in, and
/// whether it is an error box (else an information box).
struct ToolMessage {
    std::string key;
    std::string text;
    bool error = false;
    bool operator==(const ToolMessage&) const = default;
};

/// The message of `key` as its text stands.
ToolMessage MessageOf(const TextSource& texts, std::string_view key, bool error);

/// Shows `message`: errors under "_MSG_Title_Error" with the error icon, the rest under
/// "_MSG_Title_Message".
void ShowToolMessage(Prompter& prompter, const TextSource& texts, const ToolMessage& message);

/// `text` with its "%s" placeholders replaced by `values` in order; placeholders beyond the values
/// stay as they are, values beyond the placeholders are ignored. A value is never searched again.
std::string FillPercentS(std::string_view text, std::initializer_list<std::string_view> values);

/// `text` with "{0}", "{1}", ... replaced by `values` at those positions.
std::string FillNumbered(std::string_view text, std::initializer_list<std::string_view> values);

} // namespace vorn
