#pragma once
// Text a user typed or loaded, on its way to a printer and back: the bytes of a code page, with the
// characters the code page cannot hold named instead of silently sent as "?", and text files read
// whatever encoding they were saved in. Shared by the test printing and the command console.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TextSource;

/// `text` (UTF-8) in Windows code page `codePage`.
struct PrinterText {
    /// False when the code page is unknown or a character has no place in it; nothing may be sent.
    bool ok = false;
    std::vector<std::uint8_t> bytes;
    /// The characters the code page cannot hold, each once, in the order they first occur (UTF-8).
    std::string missing;
    /// Why the conversion failed ("unknown code page 1234"), when it was not a missing character.
    std::string error;
};

/// Converts `text` to `codePage`. Never replaces a character: a text the code page cannot hold comes
/// back with ok false and the characters named. Pure (iconv only).
PrinterText EncodeForPrinter(std::string_view text, int codePage);

/// The message of a failed EncodeForPrinter: the text of "_Err_CodePage" with "{0}" replaced by the
/// code page number and "{1}" by the missing characters, or the conversion's own error.
std::string EncodeFailureText(const TextSource& texts, int codePage, const PrinterText& encoded);

/// The text of a file's bytes: UTF-8 when it starts with the UTF-8 byte order mark (which is dropped)
/// or is valid UTF-8 as a whole, else the bytes read in `ansiCodePage`. Pure.
std::string DecodeTextFile(std::span<const std::uint8_t> bytes, int ansiCodePage);

/// `text` with every CR LF turned into LF, cut at LF. A final LF ends the last line instead of starting
/// an empty one; an empty text has no lines. Empty lines in between are kept. Pure.
std::vector<std::string> SplitTextLines(std::string_view text);

} // namespace vorn
