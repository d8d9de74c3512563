#include "protocol/secret_keys.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SecretKeys, PasswordsAndWifiKeysAreSecretOtherSettingsAreNot) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"wifi_password", true},
        {"wifi_sta_password", true},
        {"wifi_ap_password", true},
        {"bt_pwd", true},
        {"BT_PWD", true},
        {"wlan_key", true},
        {"wlan_ssid", false},
        {"bt_name", false},
        {"density", false},
        {"", false},
        {"keyboard", false},
        {"wifi_update_params", true},
        {"wifi_read_params", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecretKeyName(c.key), c.secret) << c.key;
    EXPECT_TRUE(IsSecretKeyNumber(0x0069));
    EXPECT_FALSE(IsSecretKeyNumber(0x0068)); // the Bluetooth name
}

} // namespace
} // namespace vorn
