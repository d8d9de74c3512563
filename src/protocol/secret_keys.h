#pragma once

// Which settings hold secrets (Wi-Fi and Bluetooth passwords, Wi-Fi keys). Logs, traces, files
// and screens ask here before they show a value, so one list decides for all of them.

#include <cstdint>
#include <string_view>

namespace vorn {

/// True for a named key whose value is a secret ("wifi_password", "bt_pwd", "wlan_key", ...).
/// Case-insensitive; a key is judged by its name alone, never by its value.
bool IsSecretKeyName(std::string_view key);

/// True for a binary key number whose value is a secret (0x0069, the Bluetooth password).
bool IsSecretKeyNumber(std::uint16_t number);

/// "***": what is shown in place of a secret value.
inline constexpr std::string_view kMaskedSecret = "***";

} // namespace vorn
