/*
 * Tests the query that asks a printer for its firmware version and tells whether it is older than
 * a threshold, together with the comparison behind it. Each table case scripts one reply, then
 * checks the answer, the bytes sent, the time waited and that the port was closed. A failed, empty
 * or overlong reply answers false, the same as a version that is new enough.
 */
#include "link_fixture.h"
#include "protocol/firmware_version.h"

namespace vorn {
namespace {

class FirmwareVersion : public LinkFixture {};

struct VersionCase {
    const char* name;
    FakeRead read;
    const char* threshold;
    bool expected;
};

// The first differing part decides, compared as a number: 1.2.9 is older than 1.03.0 because 2 <
// 3, while 2.0.0 is settled by its first part.
TEST_F(FirmwareVersion, AVersionOlderThanTheThresholdGetsTheFirstWindow) {
    const VersionCase cases[] = {
        {"0.9.0 is older than 1.0.0", FakeRead{{0, 9, 0}, SdkOk}, "1.0.0", true},
        {"1.0.0 is not older than 1.0.0", FakeRead{{1, 0, 0}, SdkOk}, "1.0.0", false},
        {"1.2.3 is newer than 1.0.0", FakeRead{{1, 2, 3}, SdkOk}, "1.0.0", false},
        {"1.2.9 is older than 1.03.0", FakeRead{{1, 2, 9}, SdkOk}, "1.03.0", true},
        {"1.3.0 equals 1.03.0", FakeRead{{1, 3, 0}, SdkOk}, "1.03.0", false},
        {"2.0.0 is newer than 1.03.0 (no part by part shortcut)", FakeRead{{2, 0, 0}, SdkOk}, "1.03.0",
         false},
        {"a beta of 1.0.0 is newer than 1.0.0", FakeRead{{1, 0, 0, 5}, SdkOk}, "1.0.0", false},
        {"a one-byte reply 0 is older", FakeRead{{0}, SdkOk}, "1.0.0", true},
        {"nothing arrived", FakeRead{{}, SdkOk}, "1.0.0", false},
        {"the read failed", FakeRead{{0, 1}, SdkReadFailed}, "1.0.0", false},
        {"more than a version's bytes", FakeRead{{0, 1, 2, 3, 4}, SdkOk}, "1.0.0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes live through the whole loop, so their records are cleared for each case. The
        // clock runs on, which is why only the difference in slept time is checked.
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        sdks.tspl.reads = {c.read};
        const auto slept = clock.sleptMs();
        EXPECT_EQ(QueryFirmwareVersion(ctx, c.threshold), c.expected);
        EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()), "ZZZGETVERSION\r\n");
        EXPECT_EQ(clock.sleptMs() - slept, 100u);
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1) << "closed in every case";
    }
    EXPECT_TRUE(prompter.records().empty());
}

TEST(VersionCompare, PartsMissingOnEitherSideCountAsZero) {
    const std::uint8_t two[] = {1, 0};
    EXPECT_FALSE(VersionOlderThan(two, SplitVersion("1.0.0")));
    EXPECT_TRUE(VersionOlderThan(two, SplitVersion("1.0.1")));
    const std::uint8_t three[] = {1, 0, 1};
    EXPECT_FALSE(VersionOlderThan(three, SplitVersion("1")));
    // A leading zero does not matter, and a part that is not a number counts as 0.
    EXPECT_EQ(SplitVersion("1.03.x"), (std::vector<int>{1, 3, 0}));
}

TEST_F(FirmwareVersion, OpenFailureAnswersNoAfterItsBox) {
    link.SetCurrentProtocol(ProtocolCpcl);
    sdks.tspl.openResults = {SdkTimedOut};
    EXPECT_FALSE(QueryFirmwareVersion(ctx, "1.0.0"));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    ASSERT_EQ(prompter.records().size(), 1u);
    // rfind with position 0 matches only at the start, so this checks the beginning of the text
    // and leaves the rest open.
    EXPECT_EQ(prompter.records()[0].text.rfind("-15:Open port failed", 0), 0u) << prompter.records()[0].text;
    EXPECT_TRUE(sdks.cpcl.calls.empty()) << "the TSPL object serves every language";
}

} // namespace
} // namespace vorn
