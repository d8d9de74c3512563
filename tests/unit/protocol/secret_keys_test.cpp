/*
 * Pins which settings count as secret and which bytes of a parameter block get masked. Keys are
 * judged by name, by number, or by a text frame's key and argument together. Block masking takes
 * the offset at which a piece starts, because a block may arrive in parts, and it exists for raw
 * bytes and for hex text, which must mask the same places.
 */
#include "protocol/secret_keys.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

TEST(SecretKeys, PasswordsAndWifiKeysAreSecretOtherSettingsAreNot) {
    // Case is ignored, as BT_PWD shows. The word key counts in wlan_key but not inside keyboard.
    // One name is secret without containing any such word: wifi_update_params, while
    // wifi_read_params is not.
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

TEST(SecretKeys, AFrameIsSecretByItsKeyOrByTheArgumentBeforeItsValue) {
    // Either part is enough: reset_bt turns secret through its argument bt_pwd, and wifi_password
    // stays secret beside a harmless argument.
    const struct {
        const char* key;
        const char* argument;
        bool secret;
    } cases[] = {
        {"wifi_update_params", "", true}, {"reset_bt", "bt_pwd", true},      {"reset_bt", "", false},
        {"download", "bitmaps", false},   {"wifi_password", "labels", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecretTextFrame(c.key, c.argument), c.secret) << c.key << " " << c.argument;
}

TEST(SecretKeys, BlockBytesAreMaskedByTheirPlaceInTheBlockWhereverAPieceStarts) {
    // The masked places are 20 to 23, 25 to 28 and 231 to 234. A piece starting at 19 therefore
    // keeps its first byte, masks four, keeps byte 24 and masks the last two.
    const struct {
        const char* name;
        std::size_t firstOffset;
        std::size_t size;
        std::string masked; ///< '*' where a byte is masked, '.' where it is kept
    } cases[] = {
        {"the first Sabe/Dree byte and the gap before Dulo's", 19, 8, ".****.**"},
        {"a piece ending inside Dulo's", 27, 3, "**."},
        {"Quil's and the bytes after it", 230, 8, ".****..."},
        {"a piece after the block is kept", 256, 4, "...."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A dot is 0x2E, so the same expected pattern serves both the bytes and the hex text.
        std::vector<std::uint8_t> bytes(c.size, '.');
        MaskParamBlockSecrets(bytes, c.firstOffset);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.masked);

        std::string hex;
        for (std::size_t i = 0; i < c.size; ++i)
            hex += i == 0 ? "2E" : " 2E";
        MaskParamBlockSecretHex(hex, c.firstOffset);
        std::string expected;
        for (std::size_t i = 0; i < c.size; ++i)
            expected += std::string(i == 0 ? "" : " ") + (c.masked[i] == '*' ? "**" : "2E");
        EXPECT_EQ(hex, expected);
    }
    // A hex text cut inside a byte's digits is never written past its end.
    std::string cut = "2E 2E 2";
    // The three bytes stand at 20, 21 and 22, all masked places, but the last has just one digit
    // and is left alone.
    MaskParamBlockSecretHex(cut, 20);
    EXPECT_EQ(cut, "** ** 2");
}

} // namespace
} // namespace vorn
