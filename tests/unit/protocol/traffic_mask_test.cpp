/*
 * Checks what is stored of the printer traffic once secrets are starred out. MaskWrittenSecrets
 * looks at one write and also reports whether it asks for a secret. SecretTrafficMasker keeps
 * state for each port, so a question must pass through it before its reply for the reply to be
 * masked. It also follows a parameter block across several reads or writes, counting from the
 * command that announced it. The cases compare whole byte sequences, so a change to anything but
 * the secret fails as well.
 */
#include "protocol/fixed_commands.h"
#include "protocol/frames.h"
#include "protocol/param_block.h"
#include "protocol/secret_keys.h"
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
    // A write, the bytes to store for it, and whether its reply will hold a secret. The flag is
    // true for a getval of a secret key alone: a setval sends the secret itself, so its reply
    // needs no masking.
    struct Case {
        const char* name;
        std::string written;
        std::string stored;
        bool asksSecret;
    };
    // The value is replaced by three stars whatever its length, and it runs to the last quote
    // before the line end, so quotes inside it reveal nothing. After a secret do key everything is
    // value: "ab" "cd" becomes one "***". After a secret argument the argument stays and the rest
    // goes. A lone quoted text after a do key is a value, not an argument, so "bt_pwd" behind
    // print_test is kept. A frame cut before its line end gets bare stars, because no closing
    // quote was seen.
    const Case cases[] = {
        {"setval of a password, quoted key", kPrefix + "setval \"wifi_password\" \"hunter2\"\r\n",
         kPrefix + "setval \"wifi_password\" \"***\"\r\n", false},
        {"setval of a password, bare key", kPrefix + "setval bt_pwd \"1234\"\r\n",
         kPrefix + "setval bt_pwd \"***\"\r\n", false},
        {"a value holding a quote is masked whole", kPrefix + "setval \"wlan_key\" \"a\"b\"\r\n",
         kPrefix + "setval \"wlan_key\" \"***\"\r\n", false},
        {"setval of an ordinary key", kPrefix + "setval \"speed\" \"4\"\r\n",
         kPrefix + "setval \"speed\" \"4\"\r\n", false},
        {"getval of a password asks a secret", kPrefix + "getval \"wifi_password\"\r\n",
         kPrefix + "getval \"wifi_password\"\r\n", true},
        {"getval of an ordinary key", kPrefix + "getval \"ppl\"\r\n", kPrefix + "getval \"ppl\"\r\n", false},
        {"two frames in one write: only the secret one changes",
         kPrefix + "setval \"speed\" \"4\"\r\n" + kPrefix + "setval \"bt_pwd\" \"9876\"\r\n",
         kPrefix + "setval \"speed\" \"4\"\r\n" + kPrefix + "setval \"bt_pwd\" \"***\"\r\n", false},
        {"bytes without frames", "SIZE 40 mm,30 mm\r\nPRINT 1\r\n", "SIZE 40 mm,30 mm\r\nPRINT 1\r\n", false},
        {"do of a secret key", kPrefix + "do \"wifi_update_params\" \"S3cretPW\"\r\n",
         kPrefix + "do \"wifi_update_params\" \"***\"\r\n", false},
        {"do with a secret argument keeps the argument", kPrefix + "do \"reset_bt\" \"bt_pwd\" \"4321\"\r\n",
         kPrefix + "do \"reset_bt\" \"bt_pwd\" \"***\"\r\n", false},
        {"do of a secret key whose value looks like an argument and a value",
         kPrefix + "do \"wifi_update_params\" \"ab\" \"cd\"\r\n",
         kPrefix + "do \"wifi_update_params\" \"***\"\r\n", false},
        {"do with a secret argument and a value holding quotes",
         kPrefix + "do \"reset_bt\" \"bt_pwd\" \"12\" \"34\"\r\n",
         kPrefix + "do \"reset_bt\" \"bt_pwd\" \"***\"\r\n", false},
        {"do cut before its line end", kPrefix + "do \"reset_bt\" \"bt_pwd\" \"43",
         kPrefix + "do \"reset_bt\" \"bt_pwd\" ***", false},
        {"do of an ordinary key with an argument", kPrefix + "do \"download\" \"bitmaps\" \"LOGO.BMP\"\r\n",
         kPrefix + "do \"download\" \"bitmaps\" \"LOGO.BMP\"\r\n", false},
        {"do of a value that names a secret is no secret", kPrefix + "do \"print_test\" \"bt_pwd\"\r\n",
         kPrefix + "do \"print_test\" \"bt_pwd\"\r\n", false},
        {"do without a value", kPrefix + "do \"reset_printer\"\r\n", kPrefix + "do \"reset_printer\"\r\n",
         false},
        {"a do of a password after an ordinary do in one write",
         kPrefix + "do \"reset_printer\"\r\n" + kPrefix + "do \"wifi_update_params\" \"pw\"\r\n",
         kPrefix + "do \"reset_printer\"\r\n" + kPrefix + "do \"wifi_update_params\" \"***\"\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that the true from the getval of a password cannot carry over
        // into the next one.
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
    // The four value bytes shrink to three stars, so the stored frame is one byte shorter than the
    // one sent. The header is compared unchanged, which keeps the key readable in the record.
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
    // The same question in binary form: key 0x0069 with a four-byte value.
    const Frame askKey = BuildGetKeyFrame(kAccessNormal, 0x0069, 4);
    const Frame ordinary = *BuildGetvalFrame("\"ppl\"", 1252);

    masker.Mask(TrafficDirection::Tx, "NET,a", ask);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("hunter2"))), "***");
    // Masking does not stop after one reply, since an answer may arrive in several reads; it lasts
    // until the next write on that port.
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("more"))), "***");
    // Another printer's reply is its own.
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,b", Bytes("TSPL"))), "TSPL");
    // The next question that asks no secret ends the masking.
    masker.Mask(TrafficDirection::Tx, "NET,a", ordinary);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("TSC"))), "TSC");
    masker.Mask(TrafficDirection::Tx, "NET,a", askKey);
    EXPECT_EQ(Text(masker.Mask(TrafficDirection::Rx, "NET,a", Bytes("4321"))), "***");
}

/// A block whose every byte differs from the mask byte and from its neighbours' positions.
ParamBlock SampleBlock() {
    ParamBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>('0' + i % 10);
    block[0] = kParamBlockMarker;
    return block;
}

/// `block` with the Bluetooth password places of every window masked.
std::vector<std::uint8_t> MaskedBlock(const ParamBlock& block) {
    std::vector<std::uint8_t> out(block.begin(), block.end());
    // Three runs of four places; byte 24 lies between the first two and must survive.
    for (std::size_t at : {20, 21, 22, 23, 25, 26, 27, 28, 231, 232, 233, 234})
        out[at] = '*';
    return out;
}

// Copies the parts into one buffer, so the spans need to stay valid only during the call.
std::vector<std::uint8_t> Join(std::initializer_list<std::span<const std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (auto part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(TrafficMaskTest, ThePasswordPlacesOfAReadOrWrittenBlockAreMaskedAndTheRestKept) {
    const ParamBlock block = SampleBlock();
    const std::vector<std::uint8_t> whole(block.begin(), block.end());
    const std::vector<std::uint8_t> masked = MaskedBlock(block);
    // The cut falls right behind the first masked run. The second piece must continue at offset
    // 24: if the count started again at 0, bytes 44 to 47 of the block would be starred and 25 to
    // 28 would be stored in the clear.
    const std::span<const std::uint8_t> head = std::span(whole).first(24);
    const std::span<const std::uint8_t> tail = std::span(whole).subspan(24);
    const std::vector<std::uint8_t> status = Bytes("\x02\x00");
    const Frame ordinaryAsk = *BuildGetvalFrame("\"ppl\"", 1252);
    const std::vector<std::uint8_t> job = Bytes("SIZE 40 mm,30 mm\r\nPRINT 1\r\n");

    // One call to the masker and the bytes it must return. The steps of a case share a masker, so
    // their order is part of the test.
    struct Step {
        TrafficDirection direction;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> stored;
    };
    const auto tx = TrafficDirection::Tx;
    const auto rx = TrafficDirection::Rx;
    // A step whose bytes must come back unchanged.
    auto same = [&](TrafficDirection d, std::span<const std::uint8_t> b) {
        return Step{d, {b.begin(), b.end()}, {b.begin(), b.end()}};
    };
    // Turns a span into a vector, since the one does not convert to the other by itself.
    auto seq = [](std::span<const std::uint8_t> b) { return std::vector<std::uint8_t>(b.begin(), b.end()); };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A block is tracked for exactly 256 bytes from its command, in either direction and across
    // pieces, and what follows is kept. Any other write after the read command drops the
    // expectation. In the last case 254 bytes of the block are followed by the two of the read
    // command, which fill the sum's places; as they are still block data, they must not be taken
    // for a question, and the next reply is kept.
    const Case cases[] = {
        {"TSPL read, the block in one read", {same(tx, kReadParamBlockTspl), {rx, whole, masked}}},
        {"other read, the block in two bursts",
         {same(tx, kReadParamBlockOther),
          {rx, seq(head), {masked.begin(), masked.begin() + 24}},
          {rx, seq(tail), {masked.begin() + 24, masked.end()}}}},
        {"the read of an ordinary key is kept", {same(tx, ordinaryAsk), same(rx, whole)}},
        {"a write after the read command ends the block",
         {same(tx, kReadParamBlockTspl), same(tx, ordinaryAsk), same(rx, whole)}},
        {"bytes after the 256 of the block are kept",
         {same(tx, kReadParamBlockTspl), {rx, whole, masked}, same(rx, status)}},
        {"TSPL header, then the block in its own write (as the product writes)",
         {same(tx, kWriteParamBlockTspl), {tx, whole, masked}, same(tx, job)}},
        {"other header and the block in one write, a job after it",
         {{tx, Join({kWriteParamBlockOther, whole, job}), Join({kWriteParamBlockOther, masked, job})}}},
        {"the block split over two writes after its header",
         {same(tx, kWriteParamBlockTspl),
          {tx, seq(head), {masked.begin(), masked.begin() + 24}},
          {tx, seq(tail), {masked.begin() + 24, masked.end()}}}},
        {"a block whose sum bytes spell the read command asks for nothing",
         {{tx, Join({kWriteParamBlockOther, std::span(whole).first(254), kReadParamBlockOther}),
           Join({kWriteParamBlockOther, std::span(masked).first(254), kReadParamBlockOther})},
          same(rx, whole)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own masker, because a block still expected from the case before
        // would mask the wrong bytes.
        SecretTrafficMasker masker;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step& step = c.steps[i];
            EXPECT_EQ(masker.Mask(step.direction, "NET,a", step.bytes), step.stored);
        }
    }

    // Another printer's reply is no block.
    SecretTrafficMasker masker;
    masker.Mask(tx, "NET,a", kReadParamBlockTspl);
    // The reply on the other port comes between question and answer. It must be kept, and it must
    // not use up the block still expected on the first port, which the next check proves.
    EXPECT_EQ(masker.Mask(rx, "NET,b", whole), whole);
    EXPECT_EQ(masker.Mask(rx, "NET,a", whole), masked);
}

} // namespace
} // namespace vorn
