/*
 * Checks that a protocol number leads to the right printer class and that the class passes its
 * port calls on to the matching fake SDK. The factory owns the printer it creates and hands out a
 * reference to it; a handle made by the SDK must be set on that printer before its calls get
 * through. The fakes log each call as text, so the tests compare whole call sequences as well as
 * results.
 */
#include "device/connection.h"
#include "device/fake_sdk.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(TDevNewPrt, CreateConnectionPicksTheClassOfTheLanguage) {
    FakeSdks sdks;
    TDevNewPrt factory(sdks.set());
    EXPECT_EQ(factory.Printer, nullptr);
    EXPECT_EQ(factory.PortType, PortUsb);
    EXPECT_EQ(factory.FactoryPortString, "USB");
    struct Case {
        int protocol;
        int expectedProtocolField;
        FakePrinterSdk FakeSdks::*sdk;
    };
    // Four numbers share one SDK: 1, 2, 4 and 5 all go to tspl and leave 1 in the Protocol field,
    // so that field does not tell them apart.
    const Case cases[] = {{0, 0, &FakeSdks::esc},  {1, 1, &FakeSdks::tspl}, {2, 1, &FakeSdks::tspl},
                          {3, 3, &FakeSdks::cpcl}, {4, 1, &FakeSdks::tspl}, {5, 1, &FakeSdks::tspl}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        TDevBasePrt& prt = factory.CreateConnection(c.protocol);
        EXPECT_EQ(factory.Printer.get(), &prt);
        EXPECT_EQ(prt.Protocol, c.expectedProtocolField);
        EXPECT_EQ(prt.ResultNotCreated, -6);
        // Comparing the two truth values checks both directions: protocol 3 must give this class
        // and no other protocol may.
        EXPECT_EQ(c.protocol == 3, dynamic_cast<TDevBaseCpclPrt*>(&prt) != nullptr);
        EXPECT_EQ(c.protocol == 0, dynamic_cast<TDevBaseEscPrt*>(&prt) != nullptr);

        // Without a handle nothing reaches an SDK.
        EXPECT_EQ(prt.Open("USB"), -6);
        FakePrinterSdk& sdk = sdks.*c.sdk;
        SdkHandle h = nullptr;
        sdk.PrinterCreator(&h, "M");
        prt.SetHandle(h);
        // Forget what was logged while the handle was made, so the list below holds the port calls
        // alone.
        sdk.calls.clear();
        EXPECT_EQ(prt.Open("USB"), 0);
        const std::uint8_t data[] = {0x1b, 0x40};
        EXPECT_EQ(prt.Write(data, 2), 0);
        std::uint8_t buf[4];
        // Starts at 9 so that the 2 expected below can only come from Read storing the length of
        // "ok".
        std::uint32_t count = 9;
        sdk.queueRead("ok");
        EXPECT_EQ(prt.Read(buf, 4, count), 0);
        EXPECT_EQ(count, 2u);
        prt.Close();
        EXPECT_EQ(sdk.calls,
                  (std::vector<std::string>{"PortOpen:USB", "WriteData:2", "ReadData:4", "PortClose"}));
    }
}

TEST(TDevNewPrt, ParsePortTypeIsExactAndCaseSensitive) {
    const std::pair<const char*, int> cases[] = {{"USB", 1}, {"COM", 2}, {"LPT", 3},  {"NET", 4},
                                                 {"usb", 0}, {"", 0},    {"COM ", 0}, {"TCPIP", 0}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TDevNewPrt::ParsePortType(text), expected) << text;
}

// A first result of 5 makes Open close the port and try once more. The second 5 goes back to the
// caller, with no third attempt in the log.
TEST(TDevBaseTsplTscPrt, StillOpenClosesAndOpensOnce) {
    FakeSdks sdks;
    TDevBaseTsplTscPrt prt(sdks.tspl);
    SdkHandle h = nullptr;
    sdks.tspl.PrinterCreator(&h, "M");
    prt.SetHandle(h);
    sdks.tspl.calls.clear();
    sdks.tspl.openResults = {5, 5};
    EXPECT_EQ(prt.Open("NET,1.2.3.4"), 5);
    EXPECT_EQ(sdks.tspl.calls,
              (std::vector<std::string>{"PortOpen:NET,1.2.3.4", "PortClose", "PortOpen:NET,1.2.3.4"}));
}

TEST(TDevBasePrt, BaseOperationsDoNothingAndVocabularyIsComplete) {
    TDevBasePrt base;
    // A non-zero start shows that even the base Read, which does nothing else, resets the count.
    std::uint32_t count = 7;
    EXPECT_EQ(base.TextCommand("x"), 0);
    EXPECT_EQ(base.Open("USB"), 0);
    EXPECT_EQ(base.Read(nullptr, 0, count), 0);
    EXPECT_EQ(count, 0u);
    ASSERT_NE(base.DevData1, nullptr);
    ASSERT_NE(base.DevData2, nullptr);
    EXPECT_EQ(base.FramePrefix, std::string("\x1b\x1c& V1 "));
    EXPECT_EQ(TDevBasePrt::KeyNumbers.size(), 36u);
    EXPECT_EQ(TDevBasePrt::KeyNumbers[15], 0x007D);
    EXPECT_EQ(TDevBasePrt::KeyNumbers[35], 0x0191);
}

} // namespace
} // namespace vorn
