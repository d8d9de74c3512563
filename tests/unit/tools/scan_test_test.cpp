// The scan test over the scripted SDK and the fake clock: the trigger bytes, the width check, the
// label that prints the scan, and the step function: one attempt per step, each bounded, ten
// attempts and then the end, the port opened and closed through the TSPL object every time.

#include "tools/scan_test.h"
#include "unit/protocol/link_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

class ScanSteps : public LinkFixture {
protected:
    ScanSteps() {
        texts.set("FormScanTest_MSGWidthInvalid", "打印宽度输入非法");
        texts.set("FormScanTest_MSGWidthTooLarge", "打印宽度不能超过%smm");
    }
    std::string Written() const { return std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()); }
};

TEST(ScanTestParts, TheTriggerIsTheDoFrameOfScanTrigger) {
    const std::vector<std::uint8_t> expected{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20, 0x64, 0x6F,
                                             0x20, 0x22, 0x73, 0x63, 0x61, 0x6E, 0x5F, 0x74, 0x72,
                                             0x69, 0x67, 0x67, 0x65, 0x72, 0x22, 0x0D, 0x0A};
    EXPECT_EQ(ScanTriggerCommand(), expected);
}

TEST(ScanTestParts, WidthCheck) {
    MapTextSource texts({{"FormScanTest_MSGWidthInvalid", "打印宽度输入非法"},
                         {"FormScanTest_MSGWidthTooLarge", "打印宽度不能超过%smm"}});
    const struct {
        std::string width;
        std::string key; // "" = accepted
    } cases[] = {
        {"108", ""},
        {" 50 ", ""},
        {"1", ""},
        {"109", "FormScanTest_MSGWidthTooLarge"},
        {"99999999999999", "FormScanTest_MSGWidthTooLarge"},
        {"abc", "FormScanTest_MSGWidthInvalid"},
        {"", "FormScanTest_MSGWidthInvalid"},
        {"5.5", "FormScanTest_MSGWidthInvalid"},
        {"0", "FormScanTest_MSGWidthInvalid"},
        {"-5", "FormScanTest_MSGWidthInvalid"},
    };
    for (const auto& c : cases) {
        const auto problem = ScanWidthProblem(texts, c.width);
        EXPECT_EQ(problem ? problem->key : "", c.key) << c.width;
        if (problem) {
            EXPECT_TRUE(problem->error);
        }
    }
    EXPECT_EQ(ScanWidthProblem(texts, "109")->text, "打印宽度不能超过108mm");
}

TEST(ScanTestParts, TheLabelPrintsEachScannedLine40DotsBelowTheLast) {
    const std::string reply = std::string("ABC\r\n12\0"
                                          "3",
                                          9);
    const auto lines =
        ScanLines(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
    EXPECT_EQ(lines, (std::vector<std::string>{"ABC", "123"}));
    const auto job = BuildScanLabelJob(" 50 ", "30", lines, 1252);
    ASSERT_TRUE(job);
    EXPECT_EQ(std::string(job->begin(), job->end()), "CLS\r\nSIZE 50 mm,30 mm\r\n"
                                                     "TEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
                                                     "TEXT 10,50,\"9\",0,50,50,\"123\"\r\n"
                                                     "PRINT 1\r\n");
    // The height goes in as typed.
    const auto typed = BuildScanLabelJob("50", "30.5", {"X"}, 1252);
    EXPECT_NE(std::string(typed->begin(), typed->end()).find("SIZE 50 mm,30.5 mm\r\n"), std::string::npos);
}

TEST(ScanTestParts, AScannedCodeCannotEndItsTextOrAddACommand) {
    const std::string reply = "A\"B\nPRINT 99\r\n";
    const auto lines =
        ScanLines(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size()));
    ASSERT_EQ(lines.size(), 1u); // a final line break ends the line, it starts no empty one
    const auto job = BuildScanLabelJob("50", "30", lines, 1252);
    EXPECT_EQ(std::string(job->begin(), job->end()),
              "CLS\r\nSIZE 50 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"A\\[\"]BPRINT 99\"\r\nPRINT 1\r\n");
}

TEST_F(ScanSteps, AScanArrivesOnTheFirstAttemptAndIsPrinted) {
    ScanTest test(ctx);
    ASSERT_EQ(test.Start("50", "30"), ScanTest::StartResult::Started);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);

    sdks.tspl.reads.push_back(FakeRead{});
    sdks.tspl.queueRead("ABC\r\n123");
    const ScanStep step = test.Step();
    EXPECT_TRUE(step.finished);
    EXPECT_TRUE(step.printed);
    EXPECT_EQ(step.scanned, "ABC\r\n123");
    EXPECT_FALSE(test.Running());
    const std::vector<std::uint8_t> trigger = ScanTriggerCommand();
    EXPECT_EQ(Written(), std::string(trigger.begin(), trigger.end()) +
                             "CLS\r\nSIZE 50 mm,30 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
                             "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nPRINT 1\r\n");
    EXPECT_EQ(sdks.tspl.count("ReadData:128"), 2);
    EXPECT_EQ(clock.sleptMs(), 200u);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 2);
}

TEST_F(ScanSteps, ASilentScannerEndsTheTestAfterTenBoundedAttempts) {
    link.SetCurrentProtocol(3); // the test talks through the TSPL object whatever the language
    ScanTest test(ctx);
    ASSERT_EQ(test.Start("108", "30"), ScanTest::StartResult::Started);
    int steps = 0;
    ScanStep step;
    do {
        step = test.Step();
        ++steps;
        if (!step.finished) {
            EXPECT_EQ(step.nextDelayMs, kScanAttemptIntervalMs);
        }
    } while (!step.finished && steps < 50);
    EXPECT_EQ(steps, kScanMaxAttempts + 1);
    EXPECT_EQ(test.Attempts(), kScanMaxAttempts + 1);
    EXPECT_FALSE(step.scanned);
    // Each attempt reads for at most a second.
    EXPECT_EQ(clock.sleptMs(), 10u * 1000u);
    EXPECT_EQ(sdks.tspl.count("ReadData:128"), 10 * 10);
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 1 + 10);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1 + 10);
    EXPECT_EQ(sdks.cpcl.count("PortOpen"), 0);
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ScanSteps, StartRefusesABadWidthOrAPortThatDoesNotOpen) {
    ScanTest test(ctx);
    EXPECT_EQ(test.Start("109", "30"), ScanTest::StartResult::WidthRefused);
    EXPECT_EQ(test.Refusal()->text, "打印宽度不能超过108mm");
    EXPECT_EQ(sdks.tspl.count("PortOpen"), 0);
    EXPECT_FALSE(test.Running());
    EXPECT_TRUE(test.Step().finished);
    EXPECT_TRUE(sdks.tspl.written.empty());

    sdks.tspl.openResults = {-11};
    EXPECT_EQ(test.Start("50", "30"), ScanTest::StartResult::OpenFailed);
    ASSERT_EQ(prompter.recordsOf(PromptRecord::Kind::Error).size(), 1u);
    EXPECT_EQ(prompter.records()[0].text.rfind("Open port failed:-11", 0), 0u);
    EXPECT_FALSE(test.Running());
}

TEST_F(ScanSteps, AnAttemptWhosePortDoesNotOpenIsOneWithoutAScan) {
    ScanTest test(ctx);
    ASSERT_EQ(test.Start("50", "30"), ScanTest::StartResult::Started);
    sdks.tspl.openResults = {-11};
    const ScanStep step = test.Step();
    EXPECT_FALSE(step.finished);
    EXPECT_TRUE(sdks.tspl.written.empty());
    EXPECT_TRUE(prompter.records().empty()); // failures inside an attempt are not shown
}

} // namespace
} // namespace vorn
