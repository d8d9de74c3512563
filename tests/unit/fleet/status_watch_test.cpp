#include "device/fake_sdk.h"
#include "fleet/status_watch.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

PrinterStatus Answer(std::vector<std::string> keys) {
    PrinterStatus status;
    status.portOpened = true;
    status.replyOk = true;
    for (auto& key : keys)
        status.conditions.push_back({key, key});
    return status;
}
PrinterStatus NoPort() {
    return {};
}
PrinterStatus BadReply() {
    PrinterStatus status;
    status.portOpened = true;
    return status;
}

TEST(StatusWatchTest, ReportsChangesAndBacksOffWhileThePrinterIsSilent) {
    struct Row {
        PrinterStatus status;
        bool report;
        bool answering;
        int nextDelayMs;
    };
    const Row rows[] = {
        {Answer({"StandBy"}), true, true, 2000},   // the first answer is news
        {Answer({"StandBy"}), false, true, 2000},  // nothing changed
        {Answer({"Printing"}), true, true, 2000},  // a condition changed
        {NoPort(), true, false, 1000},             // silent: 1 s ...
        {BadReply(), true, false, 2000},           // ... 2 s (a malformed reply is no answer)
        {NoPort(), true, false, 4000},             // ... 4 s
        {Answer({"Printing"}), true, true, 2000},  // back: reported though the conditions stayed
        {Answer({"Printing"}), false, true, 2000},
        {Answer({}), true, true, 2000},            // every condition cleared is a change too
    };
    StatusWatch watch(2000);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const StatusWatchStep step = watch.Observe(rows[i].status);
        EXPECT_EQ(step.report, rows[i].report);
        EXPECT_EQ(step.answering, rows[i].answering);
        EXPECT_EQ(step.nextDelayMs, rows[i].nextDelayMs);
    }
}

TEST(StatusWatchTest, BackOffDoublesUpToAMinute) {
    const std::pair<int, int> rows[] = {{1, 1000}, {2, 2000}, {3, 4000}, {6, 32000}, {7, 60000}, {40, 60000}};
    for (const auto& [failures, delay] : rows)
        EXPECT_EQ(StatusWatch::BackoffMs(failures), delay) << failures;
}

std::vector<std::uint8_t> StatusReply(std::uint8_t byte18) {
    std::vector<std::uint8_t> reply(kStatusReplyLength, 0);
    reply[18] = byte18;
    return reply;
}

TEST(StatusWatchTest, TheLoopAsksThroughTheLinkAndWaitsThroughTheClock) {
    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts{{{"_Err_OpenPort", "Open port failed"},
                         {"FormPrinterStatus_StandBy", "Standby"},
                         {"FormPrinterStatus_Printing", "Printing"}}};
    PrinterLink link{sdks.set(), clock, prompter, texts};
    link.SetCurrentPortString("NET,127.0.0.1:9100");
    ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), 0);
    ProtocolContext ctx{link, prompter, texts};

    // What one answered refresh waits by itself (the reply wait of the question).
    sdks.tspl.reads.push_back({StatusReply(0x02)});
    ASSERT_TRUE(RefreshPrinterStatus(ctx).replyOk);
    const std::uint64_t refreshWait = clock.sleptMs();
    const std::uint64_t begin = clock.tickMs();

    // Round 1 answers standby, round 2 the same, then the port fails twice, then printing.
    sdks.tspl.reads.push_back({StatusReply(0x02)});
    sdks.tspl.reads.push_back({StatusReply(0x02)});
    sdks.tspl.openResults = {0, 0, -14, -14, 0};
    sdks.tspl.reads.push_back({StatusReply(0x04)});

    std::vector<StatusWatchEvent> events;
    StatusWatch watch(3000);
    const bool answering = RunStatusWatch(ctx, clock, watch, [&](const StatusWatchEvent& e) {
        events.push_back(e);
        return events.size() < 4;
    }, nullptr);

    ASSERT_EQ(events.size(), 4u);
    EXPECT_TRUE(events[0].answering);
    ASSERT_EQ(events[0].conditions.size(), 1u);
    EXPECT_EQ(events[0].conditions[0].text, "Standby");
    EXPECT_FALSE(events[1].answering);
    EXPECT_EQ(events[1].errorKey, "_Err_OpenPort");
    EXPECT_EQ(events[1].code, -14);
    EXPECT_EQ(events[1].retryMs, 1000);
    EXPECT_EQ(events[2].retryMs, 2000);
    EXPECT_TRUE(events[3].answering);
    EXPECT_EQ(events[3].conditions[0].text, "Printing");
    EXPECT_TRUE(answering);
    // Two intervals, then the back-off of 1 s and 2 s, besides the three answered refreshes' own
    // waits; nothing after the last line.
    EXPECT_EQ(clock.tickMs() - begin, 3000u + 3000u + 1000u + 2000u + 3 * refreshWait);
    EXPECT_EQ(events[3].tMs, 9000u + 3 * refreshWait);
}

TEST(StatusWatchTest, AStopRequestEndsTheWaitPromptly) {
    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts{{}};
    PrinterLink link{sdks.set(), clock, prompter, texts};
    ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), 0);
    ProtocolContext ctx{link, prompter, texts};
    sdks.tspl.reads.push_back({StatusReply(0x02)});
    std::atomic<bool> stop{false};
    StatusWatch watch(60000);
    RunStatusWatch(ctx, clock, watch, [&](const StatusWatchEvent&) {
        stop = true;
        return true;
    }, &stop);
    // The minute's interval was not slept through.
    EXPECT_LT(clock.sleptMs(), 1000u);
}

} // namespace
} // namespace vorn
