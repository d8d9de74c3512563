/*
 * Decides which keys and block bytes are secret, and masks the block bytes. Text and binary keys
 * are judged by name or number, block bytes by their offset. Both mask functions share the offset
 * test, so raw bytes and their hex text hide the same places.
 */
#include "protocol/secret_keys.h"

#include "protocol/key_table.h"
#include "protocol/param_block.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vorn {

bool IsSecretKeyName(std::string_view key) {
    std::string lower(key);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 0x7F can have.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Password keys of every family carry "pwd", "password" or "passwd"; the Wi-Fi key of the
    // older firmware is "wlan_key".
    for (std::string_view part : {"pwd", "password", "passwd"})
        if (lower.find(part) != std::string::npos)
            return true;
    // "wifi_update_params" carries the Wi-Fi settings, the password among them, in its one value.
    return lower == "wlan_key" || lower == "wifi_update_params";
}

bool IsSecretTextFrame(std::string_view key, std::string_view argument) {
    return IsSecretKeyName(key) || (!argument.empty() && IsSecretKeyName(argument));
}

bool IsSecretKeyNumber(std::uint16_t number) {
    return number == static_cast<std::uint16_t>(BinaryKey::BtPassword);
}

// With the current offsets and width this covers bytes 20 to 23, 25 to 28 and 231 to 234; byte 24
// stays visible.
bool IsParamBlockSecretByte(std::size_t offset) {
    return std::any_of(kBlockBtPasswordOffsets.begin(), kBlockBtPasswordOffsets.end(),
                       [&](std::size_t at) { return offset >= at && offset < at + kBlockBtPasswordWidth; });
}

void MaskParamBlockSecrets(std::span<std::uint8_t> bytes, std::size_t firstOffset) {
    for (std::size_t i = 0; i < bytes.size() && firstOffset + i < kParamBlockSize; ++i)
        if (IsParamBlockSecretByte(firstOffset + i))
            bytes[i] = kMaskedBlockByte;
}

void MaskParamBlockSecretHex(std::string& hexWords, std::size_t firstOffset) {
    // Word i takes characters 3i and 3i + 1. With firstOffset 19, "78 31 32" becomes "78 ** **",
    // since 19 is outside the password bytes and 20 and 21 are inside.
    for (std::size_t i = 0; 3 * i + 1 < hexWords.size() && firstOffset + i < kParamBlockSize; ++i) {
        if (IsParamBlockSecretByte(firstOffset + i)) {
            hexWords[3 * i] = '*';
            hexWords[3 * i + 1] = '*';
        }
    }
}

} // namespace vorn
