// Saves cut at every point: each write (in small pieces), the file sync, the close, the rename and the
// folder sync fail in turn, or the saving process is killed there. Whatever happens, the printer list
// and an INI file hold either their old or their new content, never an empty or a mixed file. Two
// processes saving the same file at once: the later rename wins whole and neither save is corrupt.

#include "platform/ini.h"
#include "platform/paths.h"
#include "printers/printer_list.h"
#include "unit/platform/temp_dir.h"

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

using test::TempDir;

std::vector<PrinterEntry> Entries(int count, const std::string& tag) {
    std::vector<PrinterEntry> out;
    for (int i = 0; i < count; ++i)
        out.push_back({"Model" + std::to_string(i), "NET", "NET,10.0.0." + std::to_string(i), tag, ""});
    return out;
}

/// One kind of save: the file, how to lay down its old content, and the save of the new one.
struct SaveCase {
    const char* name;
    std::string fileName;
    std::function<void(const std::string& path)> writeOld;
    std::function<bool(const std::string& path)> saveNew;
};

std::vector<SaveCase> SaveCases() {
    return {
        {"printer list", "PrinterList.txt",
         [](const std::string& path) { ASSERT_TRUE(PrinterListFile(path).Save(Entries(3, "old"))); },
         [](const std::string& path) { return PrinterListFile(path).Save(Entries(8, "new entry")); }},
        {"ini value", "PrtConfig_SysPm.ini",
         [](const std::string& path) {
             ASSERT_TRUE(ini::writeValue(path, "SysPm", "ToolLang", "2052"));
             ASSERT_TRUE(ini::writeValue(path, "Other", "Keep", "this line stays"));
         },
         [](const std::string& path) { return ini::writeValue(path, "SysPm", "ToolLang", "1033-new"); }},
    };
}

/// Runs a save with the hook cutting it at step `cut` (counted from 0); `kill` stops a child process
/// there instead of failing the step. Returns the number of steps the save went through.
int CutSave(const SaveCase& c, const std::string& path, int cut, bool kill, bool* saved) {
    int steps = 0;
    if (!kill) {
        paths::setSaveStepHookForTests({[&](paths::SaveStep) { return steps++ != cut; }, 3});
        *saved = c.saveNew(path);
        paths::setSaveStepHookForTests({});
        return steps;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        paths::setSaveStepHookForTests({[&](paths::SaveStep) {
                                            if (steps++ == cut)
                                                ::raise(SIGKILL);
                                            return true;
                                        },
                                        3});
        ::_exit(c.saveNew(path) ? 0 : 1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    *saved = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return -1;
}

TEST(CrashSafeSave, EveryCutLeavesTheOldOrTheNewContent) {
    int points = 0;
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.fileName);
        // The contents before and after a whole save.
        c.writeOld(path);
        const std::string oldContent = TempDir::read(path);
        bool saved = false;
        const int steps = CutSave(c, path, -1, false, &saved);
        ASSERT_TRUE(saved);
        const std::string newContent = TempDir::read(path);
        ASSERT_NE(oldContent, newContent);
        ASSERT_GT(steps, 15) << "the writes are cut in small pieces";

        for (bool kill : {false, true}) {
            for (int cut = 0; cut < steps; ++cut) {
                SCOPED_TRACE(std::string(kill ? "killed" : "failed") + " at step " + std::to_string(cut));
                c.writeOld(path);
                ini::clearCache();
                CutSave(c, path, cut, kill, &saved);
                ++points;
                const std::string now = TempDir::read(path);
                // The last step (the folder sync) comes after the rename: the new file is in place
                // though the save is reported as failed, since it may not survive a crash.
                EXPECT_TRUE(now == oldContent || now == newContent) << now;
                if (saved) {
                    EXPECT_EQ(now, newContent);
                }
                EXPECT_FALSE(saved) << "a save cut at any step, the folder sync included, failed";
                if (!kill) {
                    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                            std::filesystem::directory_iterator()),
                              1)
                        << "a failed save leaves no temporary file";
                }
            }
        }
        // A later save after all those killed ones still works and ends with the new content.
        c.writeOld(path);
        EXPECT_TRUE(c.saveNew(path));
        EXPECT_EQ(TempDir::read(path), newContent);
    }
    EXPECT_GE(points, 200);
}

// The folder sync is the step after the rename: the new content is in place, but a crash could still
// take the rename back, so neither the replace nor the saves built on it report success.
TEST(CrashSafeSave, AFolderThatCannotBeSyncedIsNoSave) {
    const auto failFolderSync = [](paths::SaveStep step) { return step != paths::SaveStep::SyncFolder; };
    {
        TempDir dir;
        const std::string path = dir.write("plain.txt", "old");
        paths::setSaveStepHookForTests({failFolderSync, 0});
        EXPECT_FALSE(paths::replaceFileAtomically(path, "new"));
        paths::setSaveStepHookForTests({});
        EXPECT_EQ(TempDir::read(path), "new");
    }
    for (const SaveCase& c : SaveCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file(c.fileName);
        c.writeOld(path);
        const std::string oldContent = TempDir::read(path);
        paths::setSaveStepHookForTests({failFolderSync, 0});
        const bool saved = c.saveNew(path);
        paths::setSaveStepHookForTests({});
        EXPECT_FALSE(saved);
        EXPECT_NE(TempDir::read(path), oldContent) << "the rename had happened";
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  1);
    }
}

TEST(CrashSafeSave, TwoProcessesSavingAtOnceTheLaterRenameWinsWhole) {
    TempDir dir;
    const std::string path = dir.file("PrinterList.txt");
    ASSERT_TRUE(PrinterListFile(path).Save(Entries(2, "start")));
    // Large lists, so the writes of the two saves overlap in time.
    const auto first = Entries(4000, "first process");
    const auto second = Entries(3000, "second process");

    // The first saver stops before its rename until the second has saved whole; then renames.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t a = ::fork();
    if (a == 0) {
        ::close(go[1]);
        paths::setSaveStepHookForTests({[&](paths::SaveStep step) {
                                            if (step == paths::SaveStep::Rename) {
                                                char c;
                                                [[maybe_unused]] auto n = ::read(go[0], &c, 1);
                                            }
                                            return true;
                                        },
                                        4096});
        ::_exit(PrinterListFile(path).Save(first) ? 0 : 1);
    }
    ::close(go[0]);
    const pid_t b = ::fork();
    if (b == 0) {
        paths::setSaveStepHookForTests({{}, 4096});
        ::_exit(PrinterListFile(path).Save(second) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(b, &status, 0), b);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second save";
    TempDir other;
    const std::string secondContent = TempDir::read(path);
    ASSERT_TRUE(PrinterListFile(other.file("second")).Save(second));
    EXPECT_EQ(secondContent, TempDir::read(other.file("second"))) << "the second save is in place whole";

    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);
    ASSERT_EQ(::waitpid(a, &status, 0), a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first save kept its temporary file";
    ASSERT_TRUE(PrinterListFile(other.file("first")).Save(first));
    EXPECT_EQ(TempDir::read(path), TempDir::read(other.file("first"))) << "the later rename wins whole";
    EXPECT_EQ(PrinterListFile(path).Load("x").size(), first.size());
}

} // namespace
} // namespace vorn
