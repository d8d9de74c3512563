#pragma once
// Runs the built vornctl as a process against the in-process simulated printer: a private copy of
// the shipped files folder with a printer list that points at the simulator, private XDG folders (so
// no developer marker or saved language of the machine leaks in), stdout and stderr captured, and a
// hard deadline so a hanging run fails the test instead of stalling it.

#include "platform/ini.h"
#include "sim/simulator.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vorn::cli_test {

struct RunResult {
    int exitCode = -1; ///< -1 when killed at the deadline or by a signal
    std::string out;
    std::string err;
    long elapsedMs = 0;
    bool timedOut = false;

    /// stdout as the one JSON object it must be, without the "printer" member every printer command
    /// adds (see Printer()); a discarded value when it is not JSON.
    nlohmann::json Json() const {
        nlohmann::json j = FullJson();
        if (j.is_object())
            j.erase("printer");
        return j;
    }
    /// stdout as it came.
    nlohmann::json FullJson() const { return nlohmann::json::parse(out, nullptr, false); }
    /// The "printer" member: {"entry","model","port"}; null when the result has none.
    nlohmann::json Printer() const {
        const nlohmann::json j = FullJson();
        return j.is_object() && j.contains("printer") ? j["printer"] : nlohmann::json();
    }
};

/// Starts `program` with `args` and `env`, collects both streams until it ends or `deadlineMs`
/// passes (then it is killed).
inline RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env, int deadlineMs) {
    RunResult r;
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, errPipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&fa, outPipe[0]);
    posix_spawn_file_actions_addclose(&fa, errPipe[0]);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> argStore{program};
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return r;
    }

    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open = 2;
    while (open > 0) {
        const long left = deadlineMs - std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now() - start)
                                           .count();
        if (left <= 0) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0)
            ::close(f.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.elapsedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count());
    if (!r.timedOut && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    return r;
}

/// A simulated printer on TCP and on a pseudo-terminal, and a files folder whose printer list names
/// both: entry 1 the TCP printer, entry 2 the serial one, both a TSPL label printer model.
class VornctlTest : public ::testing::Test {
protected:
    /// A TSPL model of the shipped catalogue that needs no USB identity check.
    static constexpr const char* kModel = "Kemp-310";
    /// Longest a single run may take: every exchange has bounded waits, so even a printer that never
    /// answers ends well within this.
    static constexpr int kDeadlineMs = 30000;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::path(::testing::TempDir()) /
                (std::string("vornctl_") + info->test_suite_name() + "_" + info->name() + "_" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "data");
        std::filesystem::create_directories(root_ / "config");
        std::filesystem::copy(VORN_SOURCE_DIR "/data/files", filesDir(),
                              std::filesystem::copy_options::recursive);

        std::string error;
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        ASSERT_TRUE(sim.startPty(&error)) << error;
        WritePrinterList({std::string(kModel) + "|NET|" + TcpPort() + "|bench printer|",
                          std::string(kModel) + "|COM|" + PtyPort() + "||"});
    }

    void TearDown() override {
        sim.stop();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    std::string TcpPort() const { return "NET,127.0.0.1:" + std::to_string(sim.port()); }
    std::string PtyPort() const { return sim.ptyPath() + ",BAUDRATE_115200"; }
    std::string filesDir() const { return (root_ / "files").string(); }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    void WritePrinterList(const std::vector<std::string>& lines) {
        std::ofstream out(std::filesystem::path(filesDir()) / "PrinterList.txt",
                          std::ios::binary | std::ios::trunc);
        for (const auto& line : lines)
            out << line << "\r\n";
    }

    /// vornctl with `args` after --files-dir and --lang 1033 (English texts unless a test asks).
    RunResult Run(std::vector<std::string> args, bool english = true) {
        std::vector<std::string> all{"--files-dir", filesDir()};
        if (english) {
            all.push_back("--lang");
            all.push_back("1033");
        }
        all.insert(all.end(), args.begin(), args.end());
        return RunBare(all);
    }

    /// vornctl with exactly `args`.
    RunResult RunBare(const std::vector<std::string>& args) {
        auto replaced = [](const std::string& entry) {
            for (const char* name : {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "LC_ALL=",
                                     "LC_MESSAGES=", "LANG="})
                if (entry.rfind(name, 0) == 0)
                    return true;
            return false;
        };
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (!replaced(*e))
                env.emplace_back(*e);
        env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
        env.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
        env.push_back("LC_ALL=C");
        RunResult r = RunProgram(VORN_BIN_DIR "/vornctl", args, env, kDeadlineMs);
        // vornctl may exit right after its last write; let the simulated printer read what it was
        // sent (it logs a connection's input when the connection ends) before the test looks.
        if (sim.running())
            sim.waitUntilServed(2000);
        return r;
    }

    /// vornctl with `args` (after --files-dir and --lang 1033) with stderr on a pseudo-terminal, as a
    /// user at a terminal sees it: what the terminal got, or "" when the run failed or hung.
    std::string RunOnTerminal(const std::vector<std::string>& args) {
        int master = -1, slave = -1;
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return {};
        std::vector<std::string> all = {VORN_BIN_DIR "/vornctl", "--files-dir", filesDir(), "--lang", "1033"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"XDG_DATA_HOME=" + Path("data"), "XDG_CONFIG_HOME=" + Path("config"),
                                        "XDG_CACHE_HOME=" + Path("cache"), "LC_ALL=C",
                                        "HOME=" + Path("home")};
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&fa, slave, STDERR_FILENO);
        posix_spawn_file_actions_addclose(&fa, master);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        ::close(slave);
        std::string terminal;
        while (spawned == 0) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, kDeadlineMs) <= 0) {
                ::kill(pid, SIGKILL);
                break;
            }
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break; // EIO once the program is gone
            terminal.append(buf, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (spawned == 0)
            ::waitpid(pid, &status, 0);
        ::close(master);
        if (sim.running())
            sim.waitUntilServed(2000);
        return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? terminal : std::string();
    }

    /// Events of `kind` the simulated printer received.
    std::vector<sim::Event> Received(sim::EventKind kind) const { return sim.eventsOf(kind); }

    sim::Simulator sim;

private:
    std::filesystem::path root_;
};

/// A text of the shipped label language file in section `lcid`.
inline std::string LanguageText(const std::string& filesDir, const std::string& lcid,
                                const std::string& key) {
    return ini::readValue(filesDir + "/UtilityForLabelLanguage.ini", lcid, key);
}

/// Upper-case hexadecimal without separators, the form of a trace's "hex" (written here again so
/// that a test never takes the trace's own conversion for granted).
inline std::string Hex(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

/// The failure a result reports in its JSON ("" when it has none).
inline std::string ErrorKey(const RunResult& r) {
    const auto j = r.Json();
    if (!j.is_object() || !j.contains("error"))
        return {};
    return j["error"].value("key", std::string());
}

/// Printed on a failed expectation: what the run said.
inline std::string Describe(const RunResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.timedOut ? " (killed at the deadline)" : "") +
           "\nstdout: " + r.out + "\nstderr: " + r.err;
}

} // namespace vorn::cli_test
