#pragma once
// The message boxes of the transfer windows and the small text helpers their texts need. Every text
// is a language text; captions are those of the box kind.

#include "platform/prompter.h"
#include "platform/text_fill.h"
#include "platform/text_source.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

/// A number with thousands separators and no decimals ("1,234,567"; "-1,000"). Pure.
std::string ThousandsText(long long value);

/// Error box: caption "_MSG_Title_Error", the text of `key`.
void ShowErrorKey(Prompter& prompter, const TextSource& texts, std::string_view key);
/// Error box with a text already made.
void ShowErrorText(Prompter& prompter, const TextSource& texts, const std::string& text);
/// Warning box: caption "_MSG_Title_Warn", the text of `key`.
void ShowWarningKey(Prompter& prompter, const TextSource& texts, std::string_view key);
/// Information box: caption "_MSG_Title_Message", the text of `key`.
void ShowInfoKey(Prompter& prompter, const TextSource& texts, std::string_view key);

} // namespace vorn
