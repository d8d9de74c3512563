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

TEST_F(FirmwareVersion, OnlyAPositiveReadCodeLeadsToAComparison) {
    const VersionCase cases[] = {
        {"read success is no", FakeRead{{0}, SdkOk}, "1.0.0", false},
        {"read success with a version is no", FakeRead{{1, 3, 0}, SdkOk}, "1.03.0", false},
        {"read failure is no", FakeRead{{}, SdkReadFailed}, "1.0.0", false},
        {"positive, first part greater", FakeRead{{0}, 1}, "1.0.0", true},
        {"positive, no part greater, three parts", FakeRead{{1}, 1}, "1.0.0", true},
        {"positive, no part greater, two parts", FakeRead{{1}, 1}, "1.0", false},
        {"positive, second part greater", FakeRead{{5}, 7}, "1.03.0", true},
        {"positive, one part", FakeRead{{9}, 2}, "3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdks.tspl.calls.clear();
        sdks.tspl.written.clear();
        sdks.tspl.reads = {c.read};
        const auto slept = clock.sleptMs();
        EXPECT_EQ(QueryFirmwareVersion(ctx, c.threshold), c.expected);
        EXPECT_EQ(std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()), "ZZZGETVERSION\r\n");
        EXPECT_EQ(clock.sleptMs() - slept, 100u);
        EXPECT_EQ(sdks.tspl.count("ReadData:1"), 1) << "one byte only";
        EXPECT_EQ(sdks.tspl.count("PortClose"), 1) << "closed in every case";
    }
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(FirmwareVersion, OpenFailureAnswersNoAfterItsBox) {
    link.SetCurrentProtocol(ProtocolCpcl);
    sdks.tspl.openResults = {SdkTimedOut};
    EXPECT_FALSE(QueryFirmwareVersion(ctx, "1.0.0"));
    EXPECT_EQ(sdks.tspl.count("WriteData"), 0);
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].text.rfind("-15:Open port failed", 0), 0u) << prompter.records()[0].text;
    EXPECT_TRUE(sdks.cpcl.calls.empty()) << "the TSPL object serves every language";
}

} // namespace
} // namespace vorn
