#pragma once
// Frames of the control protocol. Text frames: ESC FS "& V1 ", a verb, quoted keys and values, CR LF.
// Binary key frames: the same prefix, "getkey" or "setkey", CR LF, an access byte, a little-endian
// key number, a value length and the value bytes. All builders are pure.
//
// Keys and values are UTF-8 here and go to the printer in an ANSI code page (`codePage`, a Windows
// code-page number); characters the code page lacks become "?". A builder gives nullopt only for a code
// page the platform does not know.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

using Frame = std::vector<std::uint8_t>;

/// ESC FS "& V1 ": the first seven bytes of every control-protocol frame.
inline constexpr std::string_view kFramePrefix = "\x1B\x1C& V1 ";
inline constexpr std::string_view kFrameEnd = "\r\n";
inline constexpr std::string_view kGetKeyVerb = "getkey";
inline constexpr std::string_view kSetKeyVerb = "setkey";

/// Size of a getkey frame, and of a setkey frame before its value bytes.
inline constexpr std::size_t kKeyFrameHeaderSize = 19;
/// The access byte of ordinary binary key exchanges (0 is factory access).
inline constexpr std::uint8_t kAccessNormal = 1;

/// ASCII-only lower-casing of UTF-8 text. Only A-Z change: the values the printer wants lower-cased
/// are ASCII vocabularies ("on", "tsc"), and a locale-dependent rule would change a password
/// differently from one machine to the next.
std::string LowerAscii(std::string_view text);

/// `text` in code page `codePage`; nullopt when the code page is unknown or lacks a character of the
/// text (a "?" in its place would reach the printer as a different value).
std::optional<std::string> ToCodePage(std::string_view text, int codePage);

/// prefix "getval " key CR LF; an empty key gives an empty frame.
std::optional<Frame> BuildGetvalFrame(std::string_view key, int codePage);
/// prefix "setval " key " \"" value "\"" CR LF, the value lower-cased when asked.
std::optional<Frame> BuildSetvalFrame(std::string_view key, std::string_view value, bool lowerCase,
                                      int codePage);
/// prefix "do " key CR LF.
std::optional<Frame> BuildDoFrame(std::string_view key, int codePage);
/// prefix "do " key " \"" value "\"" CR LF.
std::optional<Frame> BuildDoWithValueFrame(std::string_view key, std::string_view value, int codePage);
/// prefix "do " key " " argument " \"" value "\"" CR LF (argument: a storage key with its quotes).
std::optional<Frame> BuildDoWithArgsFrame(std::string_view key, std::string_view argument,
                                          std::string_view value, int codePage);
/// `text` CR LF without prefix or verb (storage commands of emulated languages); empty text, empty frame.
std::optional<Frame> BuildRawLineFrame(std::string_view text, int codePage);

/// The 19-byte getkey frame asking for `length` value bytes of `key`.
Frame BuildGetKeyFrame(std::uint8_t access, std::uint16_t key, std::uint8_t length);
/// The setkey frame of `key` carrying `value` (19 + n bytes). Empty when the value is longer than the
/// 255 bytes its length byte can state.
Frame BuildSetKeyFrame(std::uint8_t access, std::uint16_t key, std::span<const std::uint8_t> value);
/// The value of a text key: `text` in the code page, optionally lower-cased, cut or padded with zero
/// bytes to exactly `n` bytes (the Bluetooth name travels as 12, the password as 4). The cut is by
/// bytes, as the printer stores them.
std::optional<std::vector<std::uint8_t>> KeyTextValue(std::string_view text, std::size_t n, bool lowerCase,
                                                      int codePage);
/// The getkey frame with length 1 as hexadecimal text, each byte a space and two upper-case digits.
std::string BuildGetKeyHexText(std::uint8_t access, std::uint16_t key);

/// A reply as text: every non-zero byte becomes the character of the same code (0x80..0xFF become
/// U+0080..U+00FF, so the result is UTF-8), zero bytes are dropped, nothing is trimmed.
std::string ReplyText(std::span<const std::uint8_t> bytes);

} // namespace vorn
