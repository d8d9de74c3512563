/*
 * Pins how the fake clock, the system clock and the scripted prompter behave: fake time moves only
 * when told to, real time really passes, and queued answers are used up before the default
 * applies.
 */
#include "platform/clock.h"
#include "platform/prompter.h"

#include <gtest/gtest.h>

namespace vorn {

TEST(FakeClock, SleepAdvancesTimeAtOnceAndCountsIt) {
    FakeClock clock;
    auto start = clock.tickMs();
    clock.sleepMs(100);
    clock.sleepMs(0);
    clock.sleepMs(-5);
    clock.advance(7);
    // The 100 slept and the 7 advanced make 107. Zero and negative sleeps move nothing yet count
    // as calls; advance adds to neither sleep total.
    EXPECT_EQ(clock.tickMs() - start, 107u);
    EXPECT_EQ(clock.sleptMs(), 100u);
    EXPECT_EQ(clock.sleepCalls(), 3);
}

TEST(SystemClock, SleepsAtLeastTheAskedTime) {
    auto& clock = systemClock();
    auto start = clock.tickMs();
    clock.sleepMs(20);
    EXPECT_GE(clock.tickMs() - start, 20u);
}

TEST(RecordingPrompter, AnswersFromQueueAndDefaultsToCancel) {
    RecordingPrompter p;
    p.queueConfirm(true);
    EXPECT_TRUE(p.confirm("Warn", "Go?"));
    EXPECT_FALSE(p.confirm("Warn", "Again?")); // nothing queued: Cancel, the default button
    p.queueText(std::string("abc"));
    EXPECT_EQ(p.askText("Input", "Name", ""), std::optional<std::string>("abc"));
    EXPECT_EQ(p.askText("Input", "Name", ""), std::nullopt);
    p.error("Error", "boom");
    // Two confirms, two text questions and one error make five.
    ASSERT_EQ(p.records().size(), 5u);
    auto errors = p.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].caption, "Error");
    EXPECT_EQ(errors[0].text, "boom");
}

} // namespace vorn
