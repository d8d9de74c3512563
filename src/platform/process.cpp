/*
 * Starts a program by path with posix_spawn and collects its exit status. startProgram tests the
 * path first, then spawns; a refusal at either stage goes through failure, which logs it and
 * leaves pid at -1. After a successful spawn, waitFor reaps the child, either in the calling
 * thread, filling the returned result, or in a detached thread whose result is dropped.
 */
#include "platform/process.h"

#include "platform/log_sink.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vorn::process {

namespace {

ProcessResult failure(StartError error, const std::string& path, int err) {
    ProcessResult r;
    r.error = error;
    r.message = path + ": " + std::strerror(err);
    logMessage(LogLevel::Warning, "process", "cannot start " + r.message);
    return r;
}

// Sorts the error number returned by posix_spawn. ENOENT can still arrive after the path was
// found, for instance when a script names a missing interpreter.
StartError classify(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        return StartError::NotFound;
    case EACCES:
    case EPERM:
    case ENOEXEC:
    case EISDIR:
        return StartError::NotExecutable;
    default:
        return StartError::Failed;
    }
}

// A signal can interrupt waitpid before the child ends, so EINTR repeats the call. Exit code 3
// gives exited true and exitCode 3; death by SIGKILL gives signal 9 and leaves exitCode at -1.
void waitFor(int pid, ProcessResult& r) {
    int status = 0;
    pid_t got;
    do {
        got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    r.waited = got == pid;
    if (!r.waited)
        return;
    if (WIFEXITED(status)) {
        r.exited = true;
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
}

} // namespace

ProcessResult startProgram(const std::string& path, const std::vector<std::string>& args, bool wait,
                           ChildOutput output) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return failure(StartError::NotFound, path, path.empty() ? ENOENT : errno);
    if (S_ISDIR(st.st_mode))
        return failure(StartError::NotExecutable, path, EISDIR);
    if (::access(path.c_str(), X_OK) != 0)
        return failure(StartError::NotExecutable, path, errno);

    // The array borrows the texts of path and args, which outlive the spawn call. Two arguments
    // take four slots: the path as argv[0], both arguments and the closing null.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An open printer port or socket must not stay open in the other program.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (output == ChildOutput::ToStderr)
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, so err is what gets
    // classified.
    int err = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        return failure(classify(err), path, err);

    ProcessResult r;
    r.pid = pid;
    if (wait)
        waitFor(pid, r);
    else
        // Reaped when it ends, so a program started and forgotten never stays a zombie.
        std::thread([pid] {
            ProcessResult ignored;
            waitFor(pid, ignored);
        }).detach();
    return r;
}

} // namespace vorn::process
