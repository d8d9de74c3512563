#pragma once
// The messages a tool ends with, returned by the core for the window to show and for vornctl to
// report. Their placeholders are filled by platform/text_fill.h: the older texts carry C-style "%s"
// ("发射功率取值范围为%s~%s"), the newer ones "{0}", "{1}".

#include "platform/prompter.h"
#include "platform/text_fill.h"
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

} // namespace vorn
