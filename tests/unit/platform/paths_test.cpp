/*
 * Exercises the path helpers on real folders, links, FIFOs and permission bits: finding the
 * program and user folders, choosing where a file may be written, replacing it atomically and
 * reading it back. Tests that touch the disk work in their own TempDir, and ScopedEnv objects pin
 * the variables that the lookups read. Checks that root would pass or fail for the wrong reason
 * run in a forked child without root rights, whose findings come back to the parent as one string
 * through a pipe.
 */
#include "platform/paths.h"
#include "scoped_env.h"
#include "temp_dir.h"

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {
namespace {

using test::ScopedEnv;
using test::TempDir;

// Keeps the permission, set-id and sticky bits and drops the file type, so folders and files alike
// compare with a plain octal such as 0700. A link is followed, so the mode is that of its target.
// When stat fails the zeroed struct yields 0 and the test carries on.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777u;
}

TEST(Paths, ExeDirIsTheFolderOfThisProgram) {
    const std::string dir = paths::ExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // The test executable itself is the landmark, so renaming the test_platform binary breaks this
    // line.
    EXPECT_EQ(::access((dir + "test_platform").c_str(), X_OK), 0) << dir;
    EXPECT_EQ(paths::FilesDir(), dir + "files/");
    EXPECT_EQ(paths::FilesDir("/srv/labels"), "/srv/labels/");
    EXPECT_EQ(paths::FilesDir("/srv/labels/"), "/srv/labels/");
}

// A relative value counts as unset: the row with "rel/data" must give the same folders under HOME
// as the rows with nullptr and "". The result ends in one slash whether or not the variable did,
// as "/x/data" and "/x/conf/" show.
TEST(Paths, UserFoldersFollowXdgAndIgnoreRelativeValues) {
    struct Row {
        const char* xdgData;
        const char* xdgConfig;
        std::string data;
        std::string config;
    };
    ScopedEnv home("HOME", "/home/ann");
    for (const Row& r :
         {Row{"/x/data", "/x/conf/", "/x/data/vorn-utility/", "/x/conf/vorn-utility/"},
          Row{nullptr, nullptr, "/home/ann/.local/share/vorn-utility/", "/home/ann/.config/vorn-utility/"},
          Row{"", "", "/home/ann/.local/share/vorn-utility/", "/home/ann/.config/vorn-utility/"},
          Row{"rel/data", "rel", "/home/ann/.local/share/vorn-utility/",
              "/home/ann/.config/vorn-utility/"}}) {
        // Declared inside the loop so each row's pair of guards is gone before the next row sets
        // its own.
        ScopedEnv data("XDG_DATA_HOME", r.xdgData);
        ScopedEnv config("XDG_CONFIG_HOME", r.xdgConfig);
        EXPECT_EQ(paths::userDataDir(), r.data);
        EXPECT_EQ(paths::userConfigDir(), r.config);
    }
}

TEST(Paths, MakeDirsCreatesParentsAndFailsOnAFile) {
    TempDir dir;
    EXPECT_TRUE(paths::makeDirs(dir.file("a/b/c/"), 0700));
    // 0700 has no group or other bits, so a usual umask such as 022 takes nothing from it and the
    // exact comparison holds.
    EXPECT_EQ(modeOf(dir.file("a/b/c")), 0700u);
    EXPECT_TRUE(paths::makeDirs(dir.file("a/b"))); // already there
    dir.write("f", "x");
    // "f" is a regular file, so no folder can exist below it.
    EXPECT_FALSE(paths::makeDirs(dir.file("f/sub")));
}

TEST(Paths, ProgramDataDirOfBuildTreeAndInstalledLayout) {
    TempDir dir;
    // A program folder with files/ beside the executable (build tree, copied program folder).
    ASSERT_TRUE(paths::makeDirs(dir.file("tree/bin/files/")));
    EXPECT_EQ(paths::ProgramDataDirFor(dir.file("tree/bin/")), dir.file("tree/bin/"));
    // An installed program: <prefix>/bin with its data in <prefix>/share/vorn-utility.
    ASSERT_TRUE(paths::makeDirs(dir.file("usr/bin/")));
    // The files/ folder has to be made too: it is the part that both the build tree and the
    // installed layout have and the bare one lacks.
    ASSERT_TRUE(paths::makeDirs(dir.file("usr/share/vorn-utility/files/")));
    EXPECT_EQ(paths::ProgramDataDirFor(dir.file("usr/bin/")), dir.file("usr/share/vorn-utility/"));
    // Neither: the executable's folder, so the missing files are reported there.
    ASSERT_TRUE(paths::makeDirs(dir.file("bare/bin/")));
    EXPECT_EQ(paths::ProgramDataDirFor(dir.file("bare/bin/")), dir.file("bare/bin/"));
}

TEST(Paths, WritableProgramFolderKeepsTheFileThere) {
    TempDir dir;
    dir.write("PrinterList.txt", "shipped");
    EXPECT_EQ(paths::writableFileLocation(dir.path(), "PrinterList.txt"), dir.file("PrinterList.txt"));
    EXPECT_TRUE(paths::isWritableDir(dir.path()));
    EXPECT_FALSE(paths::isWritableDir(dir.file("missing/")));
    EXPECT_EQ(dir.entryCount(), 1u); // the probe leaves nothing behind
}

TEST(Paths, AnInstalledDataFolderIsNeverWrittenEvenWhenItCouldBe) {
    TempDir dir;
    const std::string installed = dir.path() + "usr/share/vorn-utility/";
    ASSERT_TRUE(paths::makeDirs(installed + "files"));
    { std::ofstream(installed + "files/PrinterList.txt") << "shipped"; }
    // The "home" folder does not exist yet, so the lookup further down has to create it before it
    // can copy the list there.
    ScopedEnv xdg("XDG_DATA_HOME", (dir.path() + "home").c_str());
    // Shows that the refusal on the next line comes from the folder's place in an installed layout
    // and not from its permissions.
    EXPECT_TRUE(paths::isWritableDir(installed)) << "as for root";
    EXPECT_FALSE(paths::programFolderTakesWrites(installed));
    EXPECT_TRUE(paths::programFolderTakesWrites(dir.path()));
    // As the programs ask: the list beside the files folder's catalogue.
    const std::string at = paths::writableFileLocation(installed + "files/", "PrinterList.txt");
    EXPECT_EQ(at, dir.path() + "home/vorn-utility/PrinterList.txt");
    EXPECT_EQ(TempDir::read(at), "shipped") << "the user's copy starts from the shipped file";
    EXPECT_EQ(TempDir::read(installed + "files/PrinterList.txt"), "shipped");
    // The user's own data folder has the same name and stays writable.
    EXPECT_TRUE(paths::programFolderTakesWrites(dir.path() + "home/vorn-utility/"));
}

// Runs `body` in a child without root rights (root may write into any folder), and returns what it
// printed to the pipe; nullopt when the rights cannot be dropped here.
std::optional<std::string> runUnprivileged(const std::function<std::string()>& body) {
    // Without root the body runs right here in the test process; only root needs the child.
    if (::geteuid() != 0)
        return body();
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The group goes first, because after setuid the process may no longer change it. Leaving
        // by _exit keeps the child from running the exit handlers and flushing the buffers it
        // inherited from the test program.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // A failed EXPECT inside the body would be recorded in the child and lost with it, so the
        // body returns what it saw and the parent does the checking.
        std::string out = body();
        (void)!::write(fds[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[512];
    ssize_t n;
    // The loop ends at end of file, which needs the parent's own write end closed first. Reading
    // comes before waitpid so that a child with more output than the pipe holds is not stuck in
    // write while the parent waits for it.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Covers both a child killed by a signal and one that left with 2 because its rights could not
    // be dropped.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

TEST(Paths, ReadOnlyProgramFolderFallsBackToUserCopyOfTheShippedFile) {
    TempDir dir;
    // mkdtemp creates the folder as 0700, which would keep the unprivileged child from reaching
    // anything inside it.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string prog = dir.file("prog/");
    const std::string data = dir.file("data");
    ASSERT_EQ(::mkdir(prog.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(data.c_str(), 0777), 0);
    // mkdir's mode is cut by the umask, 0777 becoming 0755 under 022, and the child has to be able
    // to create its folder here.
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    dir.write("prog/PrinterList.txt", "shipped");
    // Done after the shipped file is in place, since nothing can be added afterwards without root.
    // The write right is given back once the child is done, so that TempDir can empty the folder.
    ASSERT_EQ(::chmod(prog.c_str(), 0555), 0);

    auto out = runUnprivileged([&] {
        // Set inside the body so that it holds in whichever process does the lookups.
        ScopedEnv xdg("XDG_DATA_HOME", data.c_str());
        std::string first = paths::writableFileLocation(prog, "PrinterList.txt");
        std::string copied = TempDir::read(first);
        // Marks the user's copy, so that a second lookup which copied the shipped file again would
        // be noticed.
        paths::replaceFileAtomically(first, "edited by the user");
        std::string second = paths::writableFileLocation(prog, "PrinterList.txt");
        // No such file is shipped in the program folder, so the lookup has nothing to copy and
        // only names the place.
        std::string missing = paths::writableFileLocation(prog, "PgmOrCdr/UsbVidPidCheck_Res.ini");
        return first + "|" + copied + "|" + second + "|" + missing;
    });
    ::chmod(prog.c_str(), 0755);
    if (!out)
        GTEST_SKIP() << "cannot drop root rights here";

    const std::string userFile = data + "/vorn-utility/PrinterList.txt";
    // The four parts in order: first lookup, copied content, second lookup, and the path for the
    // file that was not shipped.
    EXPECT_EQ(*out, userFile + "|shipped|" + userFile + "|" + data +
                        "/vorn-utility/PgmOrCdr/UsbVidPidCheck_Res.ini");
    EXPECT_EQ(TempDir::read(userFile), "edited by the user"); // not copied over again
    EXPECT_EQ(TempDir::read(prog + "PrinterList.txt"), "shipped");
    EXPECT_EQ(modeOf(data + "/vorn-utility"), 0700u);
    // Asking for the location must not create an empty file there.
    EXPECT_EQ(::access((data + "/vorn-utility/PgmOrCdr/UsbVidPidCheck_Res.ini").c_str(), F_OK), -1);
}

TEST(Paths, ProgramFolderThatCannotHoldFilesFallsBack) {
    TempDir dir;
    // A regular file in the folder's place stops root as well, so this fallback needs no
    // unprivileged child.
    dir.write("notafolder", "x");
    ScopedEnv xdg("XDG_DATA_HOME", dir.path().c_str());
    EXPECT_EQ(paths::writableFileLocation(dir.file("notafolder/"), "PrinterList.txt"),
              dir.path() + "vorn-utility/PrinterList.txt");
}

TEST(AtomicReplace, ModeOfNewAndReplacedFiles) {
    TempDir dir;
    auto secret = dir.write("wifi.ini", "old");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    ASSERT_TRUE(paths::replaceFileAtomically(secret, "new"));
    EXPECT_EQ(TempDir::read(secret), "new");
    EXPECT_EQ(modeOf(secret), 0600u); // a replace never widens who may read the file

    // The explicit mode applies to a file that did not exist before.
    ASSERT_TRUE(paths::replaceFileAtomically(dir.file("given.ini"), "x", 0600));
    EXPECT_EQ(modeOf(dir.file("given.ini")), 0600u);

    // A new file without an explicit mode follows the umask: 0666 with 027 taken away is 0640. The
    // result is kept in a variable so that the umask is restored before an ASSERT can leave the
    // test and pass the altered mask on to later ones.
    mode_t old = ::umask(027);
    bool ok = paths::replaceFileAtomically(dir.file("plain.txt"), "x");
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(modeOf(dir.file("plain.txt")), 0640u);
    // Exactly wifi.ini, given.ini and plain.txt: no temporary file stayed behind.
    EXPECT_EQ(dir.entryCount(), 3u);
}

TEST(AtomicReplace, SymbolicLinkStaysAndItsTargetIsReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0755), 0);
    dir.write("real/list.txt", "old");
    // The link text is relative, so it resolves from the folder holding the link, whatever the
    // working directory is.
    ASSERT_EQ(::symlink("real/list.txt", dir.file("list.txt").c_str()), 0);
    ASSERT_TRUE(paths::replaceFileAtomically(dir.file("list.txt"), "new"));
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(::lstat(dir.file("list.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(TempDir::read(dir.file("real/list.txt")), "new");
}

TEST(AtomicReplace, NothingButARegularFileIsEverReplaced) {
    // A list or settings file linked to a device, a FIFO or a folder must survive a save: the save
    // fails and the thing behind the path is still what it was.
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("fifo", dir.file("to-fifo").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", dir.file("to-device").c_str()), 0);
    // The target of this link does not exist, and a save through the link must not create it.
    ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
    for (const char* name : {"fifo", "folder", "to-fifo", "to-device", "dangling"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(paths::checkWriteTarget(dir.file(name)).ok);
        EXPECT_FALSE(paths::replaceFileAtomically(dir.file(name), "x"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
}

TEST(AtomicReplace, ALinkToAnotherUsersFileIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    TempDir dir;
    const auto theirs = dir.write("theirs.txt", "theirs");
    // Root could still write to this file, so the refusal has to come from its ownership and not
    // from a failed open.
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::symlink("theirs.txt", dir.file("list.txt").c_str()), 0);
    EXPECT_FALSE(paths::replaceFileAtomically(dir.file("list.txt"), "mine"));
    EXPECT_EQ(TempDir::read(theirs), "theirs");
}

TEST(AtomicReplace, TemporaryFilesOfKilledSavesAreRemovedByTheNextSave) {
    TempDir dir;
    const auto list = dir.write("list.txt", "old");
    // Temporary names are a dot, the target's name, ".tmp-" and six characters. The first two
    // belong to list.txt and differ in age alone; the third is as old as the first but belongs to
    // another file.
    const std::string stale = dir.file(".list.txt.tmp-AbC123");
    const std::string fresh = dir.file(".list.txt.tmp-XyZ789");
    const std::string other = dir.file(".other.txt.tmp-AbC123");
    for (const std::string& f : {stale, fresh, other})
        std::ofstream(f) << "half";
    // A save killed an hour ago; another one may be running right now.
    const timespec old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // Sets access and modification time 3600 seconds back; the fresh file keeps the present time.
    ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), old, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, other.c_str(), old, 0), 0);
    ASSERT_TRUE(paths::replaceFileAtomically(list, "new"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(fresh)) << "a save in progress keeps its file";
    EXPECT_TRUE(std::filesystem::exists(other)) << "another file's temporary is not ours to remove";
    EXPECT_EQ(TempDir::read(list), "new");
}

TEST(ReadLines, MemoryFollowsTheLinesNotTheFile) {
    TempDir dir;
    // One line ending in CRLF, one in LF, an empty one and a last one with no line end: all four
    // must arrive, without their endings.
    dir.write("lines.txt", "a\r\nb\n\nlast");
    std::vector<std::string> lines;
    // The callback copies each view into a string of its own, so the check does not depend on how
    // long the views stay valid.
    EXPECT_EQ(paths::readLines(dir.file("lines.txt"), 16, [&](std::string_view l) { lines.emplace_back(l); }),
              paths::ReadStatus::Ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "last"}));
    // 17 characters are one more than the limit of 16 passed to the call.
    dir.write("long.txt", "ok\n" + std::string(17, 'x') + "\n");
    EXPECT_EQ(paths::readLines(dir.file("long.txt"), 16, [](std::string_view) {}),
              paths::ReadStatus::TooLarge);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    EXPECT_EQ(paths::readLines(dir.file("fifo"), 16, [](std::string_view) {}),
              paths::ReadStatus::NotRegularFile);
    EXPECT_EQ(paths::readLines(dir.file("none"), 16, [](std::string_view) {}), paths::ReadStatus::Missing);
}

TEST(AtomicReplace, MissingFolderFailsAndCreatesNothing) {
    TempDir dir;
    // Unlike makeDirs, a replace does not create missing parents.
    EXPECT_FALSE(paths::replaceFileAtomically(dir.file("no/list.txt"), "x"));
    EXPECT_EQ(dir.entryCount(), 0u);
}

TEST(ReadFile, StatusForEachKindOfPath) {
    TempDir dir;
    dir.write("ok.txt", "hello");
    // A plain blocking open of a FIFO with no writer would wait forever, so a hang in this test
    // points at how the path is opened.
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Row {
        std::string path;
        paths::ReadStatus status;
        std::string bytes;
    };
    for (const Row& r : {Row{dir.file("ok.txt"), paths::ReadStatus::Ok, "hello"},
                         Row{dir.file("missing.txt"), paths::ReadStatus::Missing, ""},
                         Row{dir.file("ok.txt/below"), paths::ReadStatus::Missing, ""},
                         Row{dir.file("fifo"), paths::ReadStatus::NotRegularFile, ""},
                         Row{dir.path(), paths::ReadStatus::NotRegularFile, ""}}) {
        auto c = paths::readFile(r.path, 1024);
        EXPECT_EQ(c.status, r.status) << r.path;
        EXPECT_EQ(c.bytes, r.bytes) << r.path;
    }
    // "hello" has 5 bytes against a limit of 4; the result is empty and not cut to the first 4.
    auto big = paths::readFile(dir.file("ok.txt"), 4);
    EXPECT_EQ(big.status, paths::ReadStatus::TooLarge);
    EXPECT_TRUE(big.bytes.empty());
}

TEST(ReadFile, StampMatchesTheFileAndKeptFileFollowsItsChanges) {
    TempDir dir;
    auto path = dir.write("a.txt", "one");
    // The third argument asks for the file to be kept in the result, for the stamp checks below.
    auto c = paths::readFile(path, 100, true);
    ASSERT_EQ(c.status, paths::ReadStatus::Ok);
    ASSERT_NE(c.file, nullptr);
    EXPECT_EQ(paths::fileStamp(path), c.stamp);
    EXPECT_EQ(c.file->stamp(), c.stamp);
    // This write truncates the same file and does not put a new one in its place, so the kept file
    // sees the size go from 3 to 5.
    dir.write("a.txt", "three");
    ASSERT_TRUE(c.file->stamp().has_value());
    EXPECT_EQ(c.file->stamp()->size, 5);
    EXPECT_FALSE(paths::fileStamp(dir.path()).has_value());
}

} // namespace
} // namespace vorn
