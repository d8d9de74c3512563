#pragma once

// Which settings hold secrets (Wi-Fi and Bluetooth passwords, Wi-Fi keys). Logs, traces, files
// and screens ask here before they show a value, so one list decides for all of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

/// True for a named key whose value is a secret ("wifi_password", "bt_pwd", "wlan_key", ...).
/// Case-insensitive; a key is judged by its name alone, never by its value.
bool IsSecretKeyName(std::string_view key);

/// True when the value of a text frame (setval, do) of `key` is a secret: the key is one, or the
/// argument key that stands between a do's key and its value is one (do "reset_bt" "bt_pwd" "...").
/// `argument` is "" for frames without one.
bool IsSecretTextFrame(std::string_view key, std::string_view argument);

/// True for a binary key number whose value is a secret (0x0069, the Bluetooth password).
bool IsSecretKeyNumber(std::uint16_t number);

/// "***": what is shown in place of a secret value.
inline constexpr std::string_view kMaskedSecret = "***";

/// The Bluetooth password in the 256-byte parameter block: four ASCII bytes, zero-padded, at the
/// offset of the window that shows it. The block windows place their password fields here.
inline constexpr std::size_t kBlockBtPasswordWidth = 4;
inline constexpr std::size_t kBlockBtPasswordDulo = 25;
/// The Sabe and Dree windows (the Sabe name runs up to it).
inline constexpr std::size_t kBlockBtPasswordSabeDree = 20;
inline constexpr std::size_t kBlockBtPasswordQuil = 231;
inline constexpr std::array<std::size_t, 3> kBlockBtPasswordOffsets{
    kBlockBtPasswordSabeDree, kBlockBtPasswordDulo, kBlockBtPasswordQuil};

/// True for a byte of the parameter block that may hold the Bluetooth password. A block does not say
/// which window's layout it follows, so every password place counts for every block.
bool IsParamBlockSecretByte(std::size_t offset);

/// The byte that stands in place of a masked block byte ('*'); the block keeps its length.
inline constexpr std::uint8_t kMaskedBlockByte = '*';

/// Replaces the password bytes among `bytes` by kMaskedBlockByte; `bytes` are the block's bytes from
/// offset `firstOffset` on (a block may come in pieces). Bytes past the block are left alone.
void MaskParamBlockSecrets(std::span<std::uint8_t> bytes, std::size_t firstOffset = 0);

/// `hexWords` shows block bytes as two digits each, one space between ("78 00 31"); the digits of
/// every password byte become "**", so the text can neither show the password nor be taken back for
/// a block by mistake. Block bytes start at `firstOffset`.
void MaskParamBlockSecretHex(std::string& hexWords, std::size_t firstOffset = 0);

} // namespace vorn
