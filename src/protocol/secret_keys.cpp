#include "protocol/secret_keys.h"

#include "protocol/key_table.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vorn {

bool IsSecretKeyName(std::string_view key) {
    std::string lower(key);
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

bool IsSecretKeyNumber(std::uint16_t number) {
    return number == static_cast<std::uint16_t>(BinaryKey::BtPassword);
}

} // namespace vorn
