/*
 * Checks how a printer interface is chosen from USB descriptors and how USB ids are written as
 * text. A table of interface settings goes through ChoosePrinterInterface, and each answer is
 * compared field by field or must be absent. The rows fix the preference: the first interface with
 * a usable printer setting wins, and within that interface a bidirectional alternate setting beats
 * a unidirectional one.
 */
#include "device/usb_descriptors.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

constexpr std::uint8_t kBulk = 2, kInterrupt = 3;

// Builds one setting with the subclass fixed at 1, so the rows vary only the numbers, class,
// protocol and endpoints. Class 7 is the USB printer class; protocol 1 is unidirectional, 2
// bidirectional and 3 is 1284.4.
UsbAltSettingInfo alt(std::uint8_t number, std::uint8_t altSetting, std::uint8_t cls, std::uint8_t protocol,
                      std::vector<UsbEndpointInfo> eps) {
    return UsbAltSettingInfo{number, altSetting, cls, 1, protocol, std::move(eps)};
}

// An expected result lists interface, alternate setting, OUT endpoint, IN endpoint and IN packet
// size. Bit 7 of an endpoint address marks IN, so 0x82 is read from and 0x01 written to. A
// unidirectional choice has no IN endpoint, and its last two values are 0.
TEST(ChoosePrinterInterface, FromDescriptors) {
    struct Case {
        const char* name;
        std::vector<UsbAltSettingInfo> settings;
        std::optional<UsbPrinterInterface> expected;
    };
    const Case cases[] = {
        {"bidirectional printer",
         {alt(0, 0, 7, 2, {{0x01, kBulk, 64}, {0x82, kBulk, 64}})},
         {{0, 0, 0x01, 0x82, 64}}},
        {"unidirectional printer", {alt(0, 0, 7, 1, {{0x02, kBulk, 512}})}, {{0, 0, 0x02, 0, 0}}},
        {"printer behind a vendor interface",
         {alt(0, 0, 0xFF, 0, {{0x01, kBulk, 64}, {0x81, kBulk, 64}}),
          alt(1, 0, 7, 2, {{0x03, kBulk, 512}, {0x84, kBulk, 512}})},
         {{1, 0, 0x03, 0x84, 512}}},
        {"bidirectional alternate setting preferred",
         {alt(0, 0, 7, 1, {{0x01, kBulk, 64}}), alt(0, 1, 7, 2, {{0x01, kBulk, 64}, {0x81, kBulk, 64}})},
         {{0, 1, 0x01, 0x81, 64}}},
        {"1284.4 setting never used raw",
         {alt(0, 0, 7, 2, {{0x01, kBulk, 64}, {0x81, kBulk, 64}}),
          alt(0, 1, 7, 3, {{0x01, kBulk, 64}, {0x81, kBulk, 64}})},
         {{0, 0, 0x01, 0x81, 64}}},
        {"only 1284.4", {alt(0, 0, 7, 3, {{0x01, kBulk, 64}, {0x81, kBulk, 64}})}, std::nullopt},
        {"interrupt endpoints only",
         {alt(0, 0, 7, 2, {{0x01, kInterrupt, 8}, {0x81, kInterrupt, 8}})},
         std::nullopt},
        {"no printer class", {alt(0, 0, 8, 0x50, {{0x01, kBulk, 512}, {0x81, kBulk, 512}})}, std::nullopt},
        {"first printer interface wins",
         {alt(0, 0, 7, 1, {{0x01, kBulk, 64}}), alt(1, 0, 7, 2, {{0x02, kBulk, 64}, {0x82, kBulk, 64}})},
         {{0, 0, 0x01, 0, 0}}},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = ChoosePrinterInterface(c.settings);
        // Once both sides agree on having a value, the check of got alone is enough before both
        // are dereferenced below.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->interfaceNumber, c.expected->interfaceNumber);
        EXPECT_EQ(got->alternateSetting, c.expected->alternateSetting);
        EXPECT_EQ(got->outEndpoint, c.expected->outEndpoint);
        EXPECT_EQ(got->inEndpoint, c.expected->inEndpoint);
        EXPECT_EQ(got->inPacketSize, c.expected->inPacketSize);
    }
}

TEST(UsbIdentifierText, Forms) {
    EXPECT_EQ(UsbVidPidText(0x0fe6, 0x811e), "VID_0FE6&PID_811E");
    EXPECT_EQ(UsbIdentifierText(0x0fe6, 0x811e, "A1B2"), "USB\\VID_0FE6&PID_811E\\A1B2");
    EXPECT_EQ(UsbIdentifierText(0x1, 0x2, "1-1.4"), "USB\\VID_0001&PID_0002\\1-1.4");
    // The length 8 takes in the literal's closing NUL. Backslash, space, 0x01, 0xFF and that NUL
    // are all dropped from the last part, leaving "abc"; a backslash kept there would look like
    // one more separator.
    EXPECT_EQ(UsbIdentifierText(0x1, 0x2, std::string("a\\b c\x01\xff", 8)), "USB\\VID_0001&PID_0002\\abc");
}

} // namespace
} // namespace vorn
