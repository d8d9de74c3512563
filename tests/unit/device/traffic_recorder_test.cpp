/*
 * Checks the recording of printer traffic at two levels: link tests drive a PrinterLink over fake
 * SDKs and look at what reached the recorder, while recorder tests call Record directly to check
 * the ring, the JSON lines and the file's permissions. Bytes pass from the link to the recorder
 * and through its masker before they are stored, so the masker chosen by a test decides what a
 * snapshot holds. Time comes from a FakeClock that moves under the tests' control, which lets them
 * compare exact timestamps.
 */
#include "device/fake_sdk.h"
#include "device/printer_link.h"
#include "device/traffic_recorder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

// Copies the characters without a terminator, so Bytes("ab") is two bytes long. A literal ends at
// its first NUL, because the view measures it as a C string.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

/// Keeps everything, so the tests here see what the link handed over.
class KeepAll final : public TrafficMasker {
public:
    std::vector<std::uint8_t> Mask(TrafficDirection, std::string_view,
                                   std::span<const std::uint8_t> bytes) override {
        return {bytes.begin(), bytes.end()};
    }
};

/// Replaces every written run by "#", to show the masker stands between the link and the store.
class HideWrites final : public TrafficMasker {
public:
    // A write of whatever length becomes the single byte '#', while reads pass unchanged, so a
    // test can tell the two directions apart.
    std::vector<std::uint8_t> Mask(TrafficDirection direction, std::string_view,
                                   std::span<const std::uint8_t> bytes) override {
        if (direction == TrafficDirection::Tx)
            return {'#'};
        return {bytes.begin(), bytes.end()};
    }
};

// Members are built in declaration order: the link takes the fakes above it and the recorder takes
// keep and clock, so those must stay declared first. The recorder is not attached here, because
// one test needs a link without it; each test calls SetTrafficRecorder itself.
class TrafficLinkTest : public ::testing::Test {
protected:
    FakeSdks sdks;
    FakeClock clock;
    RecordingPrompter prompter;
    MapTextSource texts{{}};
    PrinterLink link{sdks.set(), clock, prompter, texts};
    KeepAll keep;
    TrafficRecorder recorder{keep, clock};
};

TEST_F(TrafficLinkTest, EveryReadAndWriteOfTheLinkIsRecordedWithDirectionPortAndTime) {
    link.SetTrafficRecorder(&recorder);
    link.SetCurrentPortString("NET,127.0.0.9:9100");
    ASSERT_EQ(link.CreatePrinterObject("Brisk"), 0);
    ASSERT_EQ(link.OpenPort(link.CurrentPortString()), 0);
    // Moving the clock by 5 before the write and by 7 before the first read gives the times 5 and
    // 12 checked at the end. The times of the later records are not compared.
    clock.advance(5);
    ASSERT_EQ(link.WritePort(Bytes("ab")), 0);
    sdks.tspl.queueRead("xyz");
    std::uint8_t buffer[16];
    std::uint32_t count = 0;
    clock.advance(7);
    ASSERT_EQ(link.ReadPort(buffer, sizeof buffer, count), 0);
    // Four bytes are asked for but arrive as two runs of two, so the retrying read leaves two
    // records, "12" and "34", rather than one joined record.
    sdks.tspl.queueRead("12");
    sdks.tspl.queueRead("34");
    ASSERT_EQ(link.ReadPortRetry(buffer, 4, count, 3, 10), 0);
    sdks.tspl.queueRead("end");
    ASSERT_EQ(link.ReadPortToEnd(buffer, 0, sizeof buffer, 0, 0, count), 0);

    const auto records = recorder.Snapshot();
    // One write, one plain read, two runs of the retrying read and one read to the end make five.
    // The ASSERT also keeps the loop below from indexing past the five expected entries.
    ASSERT_EQ(records.size(), 5u);
    const std::pair<TrafficDirection, std::string> expected[] = {{TrafficDirection::Tx, "ab"},
                                                                 {TrafficDirection::Rx, "xyz"},
                                                                 {TrafficDirection::Rx, "12"},
                                                                 {TrafficDirection::Rx, "34"},
                                                                 {TrafficDirection::Rx, "end"}};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].direction, expected[i].first);
        EXPECT_EQ(std::string(records[i].bytes.begin(), records[i].bytes.end()), expected[i].second);
        EXPECT_EQ(records[i].port, "NET,127.0.0.9:9100");
    }
    EXPECT_EQ(records[0].tMs, 5u);
    EXPECT_EQ(records[1].tMs, 12u);
}

TEST_F(TrafficLinkTest, NothingIsRecordedWithoutARecorderOrForAnEmptyRead) {
    ASSERT_EQ(link.CreatePrinterObject("Brisk"), 0);
    ASSERT_EQ(link.WritePort(Bytes("ab")), 0);
    // The write before this call went out with no recorder set. Attaching one must not bring that
    // earlier traffic in, so the count is still 0 after the empty read.
    link.SetTrafficRecorder(&recorder);
    std::uint8_t buffer[4];
    std::uint32_t count = 0;
    link.ReadPort(buffer, sizeof buffer, count); // nothing queued: no bytes
    EXPECT_EQ(recorder.Count(), 0u);
    // A null pointer detaches the recorder: the next write still succeeds but adds no record.
    link.SetTrafficRecorder(nullptr);
    ASSERT_EQ(link.WritePort(Bytes("cd")), 0);
    EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(TrafficLinkTest, TheMaskerDecidesWhatIsStored) {
    HideWrites hide;
    TrafficRecorder masked(hide, clock);
    link.SetTrafficRecorder(&masked);
    ASSERT_EQ(link.CreatePrinterObject("Brisk"), 0);
    ASSERT_EQ(link.WritePort(Bytes("password")), 0);
    ASSERT_EQ(masked.Snapshot().size(), 1u);
    // The eight bytes written are stored as one, so the record does not even show their length.
    EXPECT_EQ(masked.Snapshot()[0].bytes, Bytes("#"));
    // The printer got the real bytes.
    EXPECT_EQ(sdks.tspl.written, Bytes("password"));
}

// With room for three, recording a to e pushes out a and b, and the snapshot runs from the oldest
// kept record to the newest: c, d, e. Count keeps counting what was dropped, so it reaches 5.
TEST(TrafficRecorderTest, TheRingKeepsTheNewestRecords) {
    FakeClock clock;
    KeepAll keep;
    TrafficRecorder recorder(keep, clock, 3);
    for (char c : std::string("abcde"))
        recorder.Record(TrafficDirection::Tx, "USB", Bytes(std::string(1, c)));
    const auto records = recorder.Snapshot();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records.front().bytes, Bytes("c"));
    EXPECT_EQ(records.back().bytes, Bytes("e"));
    EXPECT_EQ(recorder.Count(), 5u);
    recorder.Clear();
    EXPECT_TRUE(recorder.Snapshot().empty());
}

TEST(TrafficRecorderTest, JsonLinesGoToTheFileOwnerOnly) {
    FakeClock clock;
    KeepAll keep;
    // The process id in the name keeps test processes that run at the same time from sharing one
    // file.
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / ("trace_" + std::to_string(::getpid()) + ".jsonl"))
            .string();
    {
        // The recorder has a block of its own so that it is destroyed before the file is read
        // back; the check then does not depend on when lines are flushed.
        TrafficRecorder recorder(keep, clock);
        ASSERT_TRUE(recorder.OpenFile(path));
        clock.advance(42);
        recorder.Record(TrafficDirection::Tx, "NET,127.0.0.1:9100",
                        std::vector<std::uint8_t>{0x1B, 0x1B, 0x08});
        // The quotes in this port name must be escaped in the JSON line, or the string would end
        // early. The clock has not moved since the first record, so both lines carry 42.
        recorder.Record(TrafficDirection::Rx, "/dev/pts/\"3\"", std::vector<std::uint8_t>{0x01});
    }
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, R"({"t_ms":42,"dir":"tx","port":"NET,127.0.0.1:9100","hex":"1B1B08"})");
    EXPECT_EQ(second, R"({"t_ms":42,"dir":"rx","port":"/dev/pts/\"3\"","hex":"01"})");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask 0777 drops the file type bits of st_mode. What remains, 0600, is read and write for
    // the owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::filesystem::remove(path);
}

TEST(TrafficRecorderTest, AnExistingReadableTraceIsNarrowedToItsOwner) {
    FakeClock clock;
    KeepAll keep;
    const std::string path =
        (std::filesystem::path(::testing::TempDir()) / ("old_trace_" + std::to_string(::getpid()) + ".jsonl"))
            .string();
    // The temporary stream closes at the end of this statement, so the old text is in the file
    // before its mode is changed and the recorder opens it.
    std::ofstream(path) << "older trace\n";
    // The mode is set explicitly because the process's umask may already have narrowed the new
    // file, and the test needs one that others can read.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    {
        TrafficRecorder recorder(keep, clock);
        ASSERT_TRUE(recorder.OpenFile(path));
    }
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Opening also empties the file: the 12 bytes of the older trace are gone although nothing was
    // recorded.
    EXPECT_EQ(info.st_size, 0);
    std::filesystem::remove(path);
}

TEST(TrafficRecorderTest, AFileThatCannotBeOpenedIsReported) {
    FakeClock clock;
    KeepAll keep;
    TrafficRecorder recorder(keep, clock);
    std::string error;
    EXPECT_FALSE(recorder.OpenFile("/nonexistent-folder/trace.jsonl", &error));
    EXPECT_FALSE(error.empty());
    // A failed OpenFile leaves the recorder usable in memory, so this record still counts.
    recorder.Record(TrafficDirection::Tx, "USB", Bytes("a"));
    EXPECT_EQ(recorder.Count(), 1u);
}

} // namespace
} // namespace vorn
