/*
 * Formats whole numbers with comma groups and turns language-text keys into prompter boxes. Each
 * Show function looks up its caption in the TextSource, and its text too unless the caller passes
 * one ready-made, then hands both to the Prompter.
 */
#include "transfer/transfer_messages.h"

namespace vorn {

std::string ThousandsText(long long value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic covers the lowest long long, whose positive value does not
    // fit the signed type.
    unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 breaks at i = 1
        // and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

void ShowErrorKey(Prompter& prompter, const TextSource& texts, std::string_view key) {
    prompter.error(texts.textOf("_MSG_Title_Error"), texts.textOf(key));
}

void ShowErrorText(Prompter& prompter, const TextSource& texts, const std::string& text) {
    prompter.error(texts.textOf("_MSG_Title_Error"), text);
}

void ShowWarningKey(Prompter& prompter, const TextSource& texts, std::string_view key) {
    prompter.warning(texts.textOf("_MSG_Title_Warn"), texts.textOf(key));
}

void ShowInfoKey(Prompter& prompter, const TextSource& texts, std::string_view key) {
    prompter.information(texts.textOf("_MSG_Title_Message"), texts.textOf(key));
}

} // namespace vorn
