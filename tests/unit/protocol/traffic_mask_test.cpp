#include "protocol/frames.h"
#include "protocol/traffic_mask.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}
const std::string kPrefix(kFramePrefix);

TEST(TrafficMaskTest, SecretValuesOfWrittenFramesAreMaskedAndTheRestKept) {
    struct Case {
        const char* name;
        std::string written;
        std::string stored;
        bool asksSecret;
    };
    const Case cases[] = {
        {"setval of a password, quoted key", kPrefix + "setval \"wifi_password\" \"hunter2\"\r\n",
         kPrefix + "setval \"wifi_password\" \"***\"\r\n", false},
        {"setval of a password, bare key", kPrefix + "setval bt_pwd \"1234\"\r\n", kPrefix + "setval bt_pwd \"***\"\r\n",
         false},
        {"a value holding a quote is masked whole", kPrefix + "setval \"wlan_key\" \"a\"b\"\r\n",
         kPrefix + "setval \"wlan_key\" \"***\"\r\n", false},
        {"setval of an ordinary key", kPrefix + "setval \"speed\" \"4\"\r\n", kPrefix + "setval \"speed\" \"4\"\r\n",
         false},
        {"getval of a password asks a secret", kPrefix + "getval \"wifi_password\"\r\n",
         kPrefix + "getval \"wifi_password\"\r\n", true},
        {"getval of an ordinary key", kPrefix + "getval \"ppl\"\r\n", kPrefix + "getval \"ppl\"\r\n", false},
        {"two frames in one write: only the secret one changes",
         kPrefix + "setval \"speed\" \"4\"\r\n" + kPrefix + "setval \"bt_pwd\" \"9876\"\r\n",
         kPrefix + "setval \"speed\" \"4\"\r\n" + kPrefix + "setval \"bt_pwd\" \"***\"\r\n", false},
        {"bytes without frames", "SIZE 40 mm,30 mm\r\nPRINT 1\r\n", "SIZE 40 mm,30 mm\r\nPRINT 1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool asks = false;
        EXPECT_EQ(Text(MaskWrittenSecrets(Bytes(c.written), asks)), c.stored);
        EXPECT_EQ(asks, c.asksSecret);
    }
}

TEST(TrafficMaskTest, SetkeyOfTheBluetoothPasswordKeepsItsHeaderAndLosesItsValue) {
    const std::vector<std::uint8_t> value{'4', '3', '2', '1'};
    const Frame secret = BuildSetKeyFrame(kAccessNormal, 0x0069, value);
    bool asks = false;
    const auto stored = MaskWrittenSecrets(secret, asks);
    ASSERT_EQ(stored.size(), kKeyFrameHeaderSize + 3);
    EXPECT_TRUE(std::equal(secret.begin(), secret.begin() + kKeyFrameHeaderSize, stored.begin()));
    EXPECT_EQ(Text({stored.begin() + kKeyFrameHeaderSize, stored.end()}), "***");

    // An ordinary key, and a frame followed by more bytes, stay as they are.
    Frame ordinary = BuildSetKeyFrame(kAccessNormal, 0x00CB, std::vector<std::uint8_t>{5});
    ordinary.push_back('X');
    EXPECT_EQ(MaskWrittenSecrets(ordinary, asks), ordinary);

    // A cut frame (header only partly there) is kept, never read past its end.
    const Frame cut(secret.begin(), secret.begin() + 12);
    EXPECT_EQ(MaskWrittenSecrets(cut, asks), cut);
}

TEST(TrafficMaskTest, TheAnswerToASecretQuestionIsMaskedOnItsPortOnly) {
    SecretTrafficMasker masker;
    const Frame ask = *BuildGetvalFrame("\"wifi_password\"", 1252);
    const Frame askKey = BuildGetKeyFrame(kAccessNormal, 0x0069, 4);
    const Frame ordinary = *BuildGetvalFrame("\"ppl\"", 1252);

    masker.Mask(TrafficDirection::Tx, "NET,a", ask);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("hunter2"))), "***");
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("more"))), "***");
    // Another printer's reply is its own.
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,b", Bytes("TSPL"))), "TSPL");
    // The next question that asks no secret ends the masking.
    masker.Mask(TrafficDirection::Tx, "NET,a", ordinary);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("TSC"))), "TSC");
    masker.Mask(TrafficDirection::Tx, "NET,a", askKey);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("4321"))), "***");
}

} // namespace
} // namespace vorn
