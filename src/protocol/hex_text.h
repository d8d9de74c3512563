#pragma once
// Hexadecimal command text: fixed byte commands written as text ("5A 5A 5A 46 52 4F 4E 54 0d 0a"),
// and bytes shown as hexadecimal (console receive area, picture dumps).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Number of bytes a hexadecimal command text yields. The trimmed text is read in pieces of three
/// characters (two digits and a separator that is never examined); a last piece of two characters is
/// a byte too, a last piece of one character is not. Pure.
std::size_t HexTextByteCount(std::string_view text);

/// The bytes of a hexadecimal command text (either case, any separator), at most `count` of them.
/// nullopt when a piece is not two hexadecimal digits: a typo in a command text must not send a byte
/// nobody wrote. Pure.
std::optional<std::vector<std::uint8_t>> HexTextToBytes(std::string_view text, std::size_t count);

/// Each byte as two upper-case digits followed by a space ("1B 1C "). Pure.
std::string BytesToHexSpaced(std::span<const std::uint8_t> bytes);

/// Each byte as two upper-case digits, a space between them ("1B 1C"): the form scripts read. Pure.
std::string BytesToHexWords(std::span<const std::uint8_t> bytes);

/// Each byte as two upper-case digits, no separator ("1B1C"). Pure.
std::string BytesToHex(std::span<const std::uint8_t> bytes);

/// Each byte as a space and two upper-case digits (" 1B 1C"), the form of the fixed getkey frame. Pure.
std::string BytesToHexLeadingSpace(std::span<const std::uint8_t> bytes);

/// The trimmed text read as hexadecimal of any length; a character that is not a hexadecimal digit
/// counts as the digit 0, and digits beyond the eighth shift the oldest out (the value wraps at 32
/// bits). Pure.
std::uint32_t HexToInt(std::string_view text);

} // namespace vorn
