/*
 * Starts real shell scripts written into a TempDir and checks what startProgram reports about
 * them: exit code, signal, reason for a failed start, or just a process id when it does not wait.
 * What a script saw of its arguments and open files comes back through a file it writes or through
 * its exit code.
 */
#include "platform/process.h"
#include "temp_dir.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorn {
namespace {

using test::TempDir;

// A file made by a stream has no execute bit, so the chmod is what turns the text into a program;
// 0644 gives the case without that right.
std::string script(const TempDir& dir, const std::string& name, const std::string& body,
                   unsigned mode = 0755) {
    auto path = dir.write(name, body);
    ::chmod(path.c_str(), mode);
    return path;
}

// Polls for a condition that another process brings about; fails after a generous deadline.
template <typename F> bool eventually(F done) {
    // The steady clock keeps the deadline right when the system time is changed.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(Process, ArgumentsReachTheProgramLiterallyWithoutAShell) {
    TempDir dir;
    auto echo =
        script(dir, "echo-args",
               "#!/bin/sh\nout=$1; shift\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out\"\n");
    // The first argument names the output file. The others would each be changed or acted on by a
    // shell, and the empty last one must still arrive, as the blank line that ends the expected
    // text.
    const std::vector<std::string> args{
        dir.file("out.txt"), "a b", "$(touch " + dir.file("pwned") + ")", "; exit 9", "*", "'q'", ""};
    auto r = process::startProgram(echo, args, true);
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_TRUE(r.waited);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(TempDir::read(dir.file("out.txt")),
              "a b\n$(touch " + dir.file("pwned") + ")\n; exit 9\n*\n'q'\n\n");
    EXPECT_NE(::access(dir.file("pwned").c_str(), F_OK), 0);
}

TEST(Process, ExitCodeAndSignalAreReported) {
    TempDir dir;
    auto r = process::startProgram(script(dir, "three", "#!/bin/sh\nexit 3\n"), {}, true);
    ASSERT_TRUE(r.started());
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitCode, 3);

    // The script signals itself, so the sleep is not expected to run its course.
    auto k = process::startProgram(script(dir, "killed", "#!/bin/sh\nkill -TERM $$\nsleep 5\n"), {}, true);
    ASSERT_TRUE(k.started());
    EXPECT_TRUE(k.waited);
    EXPECT_FALSE(k.exited);
    EXPECT_EQ(k.signal, SIGTERM);
}

TEST(Process, FailuresToStartAreResults) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    struct Row {
        std::string path;
        process::StartError error;
    };
    // With "bad-interpreter" the script exists, but the system reports its missing interpreter as
    // a missing file, hence NotFound.
    for (const Row& r :
         {Row{dir.file("missing-tool"), process::StartError::NotFound},
          Row{"", process::StartError::NotFound}, Row{dir.file("folder"), process::StartError::NotExecutable},
          Row{script(dir, "no-x-bit", "#!/bin/sh\nexit 0\n", 0644), process::StartError::NotExecutable},
          Row{script(dir, "not-a-program", "just text\n"), process::StartError::NotExecutable},
          Row{script(dir, "bad-interpreter", "#!/no/such/shell\n"), process::StartError::NotFound}}) {
        auto res = process::startProgram(r.path, {"x"}, true);
        EXPECT_FALSE(res.started()) << r.path;
        EXPECT_EQ(res.error, r.error) << r.path;
        EXPECT_EQ(res.pid, -1) << r.path;
        EXPECT_FALSE(res.message.empty()) << r.path;
    }
}

TEST(Process, OurOpenFilesAreNotInherited) {
    TempDir dir;
    int fd = ::open(dir.write("port", "").c_str(), O_RDWR); // deliberately without O_CLOEXEC
    // 0 to 2 are the standard streams, which a program may well inherit, so a lower number would
    // prove nothing.
    ASSERT_GE(fd, 3);
    auto probe = script(dir, "probe", "#!/bin/sh\nif [ -e /proc/self/fd/$1 ]; then exit 1; fi\nexit 0\n");
    auto r = process::startProgram(probe, {std::to_string(fd)}, true);
    ::close(fd);
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_EQ(r.exitCode, 0);
}

// A zombie still answers signal 0, so only ESRCH shows that the ended process was also reaped.
TEST(Process, WithoutWaitingReturnsAtOnceAndTheProgramIsReaped) {
    TempDir dir;
    auto done = dir.file("done");
    // The pause puts the marker file after the return of a call that does not wait.
    auto tool = script(dir, "tool", "#!/bin/sh\nsleep 0.2\n: > \"$1\"\n");
    auto r = process::startProgram(tool, {done}, false);
    ASSERT_TRUE(r.started()) << r.message;
    EXPECT_GT(r.pid, 0);
    EXPECT_FALSE(r.waited);
    EXPECT_TRUE(eventually([&] { return ::access(done.c_str(), F_OK) == 0; }));
    // Gone from the process table once it ended: nobody is left to leave it a zombie.
    EXPECT_TRUE(eventually([&] { return ::kill(r.pid, 0) != 0 && errno == ESRCH; }));
}

} // namespace
} // namespace vorn
