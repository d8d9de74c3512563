#pragma once
// UTF-8 text of the core to and from the zero-terminated UTF-16 text the companion libraries speak.

#include <cstddef>
#include <string>
#include <string_view>

namespace vorn {

/// UTF-16 of `text`; malformed UTF-8 bytes become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

/// UTF-8 of the UTF-16 text at `text`, up to its first zero but never past `maxChars` characters
/// (a buffer a library filled to the brim is read no further). Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::size_t maxChars);

} // namespace vorn
