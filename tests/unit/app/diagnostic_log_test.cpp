/*
 * Checks the diagnostic log in a temporary directory with a settable clock: where its file lies,
 * how lines are stamped, what happens when it is off or blocked, and that several threads can
 * write at once. LogBaseFolder makes the base folder from a root and a tool type, and the log adds
 * its subfolders and a file name from the clock's date. The last case covers the marker files that
 * switch the developer modes.
 */
#include "app/developer_markers.h"
#include "app/diagnostic_log.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace vorn {

using test::FakeWallClock;
using test::readAll;
using test::TempDir;

namespace {
LocalTime at(int y, int mo, int d, int h, int mi, int s, int ms) {
    return {y, mo, d, h, mi, s, ms};
}

// Only directories count, so a plain file of that name is no match.
bool anyFolderNamed(const std::filesystem::path& root, const std::string& name) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_directory() && e.path().filename() == name)
            return true;
    return false;
}
} // namespace

TEST(DiagnosticLog, FolderAndFileFollowTheToolTypeAndTheDate) {
    TempDir dir;
    FakeWallClock clock;
    clock.set(at(2024, 1, 31, 9, 5, 7, 42));
    DiagnosticLog label(LogBaseFolder(dir.str(), "Label"), true, clock);
    EXPECT_EQ(label.LogFolder(), dir.str() + "Base_Label_20200117_160501/Log/DebugLog/");
    EXPECT_EQ(label.LogFilePath(), dir.str() + "Base_Label_20200117_160501/Log/DebugLog/logfile20240131.log");
    // The folder exists although no line has been written yet.
    EXPECT_TRUE(std::filesystem::is_directory(label.LogFolder()));
    DiagnosticLog mobile(LogBaseFolder(dir.str(), "Mobile"), true, clock);
    EXPECT_EQ(mobile.LogFolder(), dir.str() + "Base_Mobile_20191114_181001/Log/DebugLog/");
}

TEST(DiagnosticLog, WritesStampedCrLfLinesAndSplitsAtMidnight) {
    TempDir dir;
    FakeWallClock clock;
    DiagnosticLog log(LogBaseFolder(dir.str(), "Label"), true, clock);
    clock.set(at(2023, 12, 31, 23, 59, 59, 999));
    EXPECT_TRUE(log.WriteLog("before"));
    // An empty text still makes a line: the stamp, a colon and CR LF.
    EXPECT_TRUE(log.WriteLog(""));
    // Two milliseconds later the same object must move to the next day's file, so the name cannot
    // be settled once at construction.
    clock.set(at(2024, 1, 1, 0, 0, 0, 1));
    EXPECT_TRUE(log.WriteLog("after"));
    const std::string folder = log.LogFolder();
    EXPECT_EQ(readAll(folder + "logfile20231231.log"),
              "2023-12-31 23:59:59.999:before\r\n2023-12-31 23:59:59.999:\r\n");
    EXPECT_EQ(readAll(folder + "logfile20240101.log"), "2024-01-01 00:00:00.001:after\r\n");
}

TEST(DiagnosticLog, OffWritesNothingAndCreatesNoFolder) {
    TempDir dir;
    FakeWallClock clock;
    const auto markers = DeveloperMarkers::Below(dir.str() + "developer/", dir.str());
    DiagnosticLog log(LogBaseFolder(markers.DeveloperMarkerFolder, "Label"), false, clock);
    EXPECT_FALSE(log.WriteLog("text"));
    EXPECT_EQ(log.LogFolder(), DiagnosticLog::kPlaceholderFolder);
    // rfind from position 0 can match only at the start, so this asks whether the path begins with
    // the placeholder.
    EXPECT_EQ(log.LogFilePath().rfind(DiagnosticLog::kPlaceholderFolder, 0), 0u);
    EXPECT_FALSE(anyFolderNamed(dir.path(), "Log"));
    EXPECT_FALSE(anyFolderNamed(dir.path(), "DebugLog"));
    // The placeholder is only a name to return; it must not appear on disk either.
    EXPECT_FALSE(std::filesystem::exists(DiagnosticLog::kPlaceholderFolder));
}

TEST(DiagnosticLog, AFailedWriteIsDroppedQuietly) {
    TempDir dir;
    // A file where the base folder should be: the folders cannot be made.
    dir.write("blocked", "x");
    DiagnosticLog log(dir.str() + "blocked/", true);
    EXPECT_FALSE(log.WriteLog("lost"));
    // The second call shows that an earlier failure neither throws nor changes the later answer.
    EXPECT_FALSE(log.WriteLog("lost again"));
}

TEST(DiagnosticLog, ConcurrentWritersAppendWholeLines) {
    TempDir dir;
    FakeWallClock clock;
    clock.set(at(2024, 5, 6, 7, 8, 9, 10));
    DiagnosticLog log(LogBaseFolder(dir.str(), "Label"), true, clock);
    const std::string payload(300, 'a');
    std::vector<std::thread> writers;
    // Four threads with 50 lines each give the 200 lines counted at the end; the leading letter
    // differs per thread.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                log.WriteLog(std::string(1, char('A' + t)) + payload);
        });
    for (auto& w : writers)
        w.join();
    const std::string text = readAll(log.LogFilePath());
    std::size_t lines = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        // The stamp takes 24 characters: 10 for the date, a space, 12 for the time and the colon.
        // The thread's letter and the 300 of the payload make 325, so a line broken into by
        // another writer would have the wrong length.
        EXPECT_EQ(text.substr(pos, end - pos).size(), 24 + 1 + payload.size());
        pos = end + 2;
        ++lines;
    }
    EXPECT_EQ(lines, 200u);
}

TEST(DeveloperMarkers, ModesFollowTheFilesThatExist) {
    TempDir dir;
    const auto m = DeveloperMarkers::Below(dir.str() + "dev", dir.str() + "exe/");
    EXPECT_EQ(m.DeveloperMarkerFolder, dir.str() + "dev/");
    EXPECT_FALSE(m.DeveloperMachine());
    // m was built before this file existed, so its answers must come from the disk when asked, not
    // from values kept at construction.
    dir.write("exe/vorn-debug-mode", "");
    EXPECT_FALSE(m.DebugForced()); // the debug marker alone does nothing
    dir.write("dev/developer-mode", "");
    EXPECT_TRUE(m.DeveloperMachine());
    EXPECT_TRUE(m.DebugForced());
    EXPECT_FALSE(m.RowsMarker());
    dir.write("dev/developer-rows", "");
    EXPECT_TRUE(m.RowsMarker());
}

} // namespace vorn
