// The vorn-printer-sim program as other programs and scripts use it: started as a process, its port
// read from the first line of stdout, spoken to over TCP, stopped with SIGTERM.

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the simulator as a child process and checks its output, replies, log and exit status.
// start launches it with a pipe as stdout and hands back the process id, the pipe's read end and
// the first line, which is the port or terminal path to connect to. The test then owns the process
// and the descriptor: it ends with stopAndWait, or with waitpid and close when the program should
// exit by itself. A pid of -1 means nothing was started.
struct Running {
    pid_t pid = -1;
    int out = -1;
    std::string firstLine;
};

// Starts the program with `args`; reads the first stdout line (at most 5 s).
Running start(const std::vector<std::string>& args) {
    Running r;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&fa, pipeFds[0]);
    std::string bin = VORN_BIN_DIR "/vorn-printer-sim";
    std::vector<char*> argv{bin.data()};
    // posix_spawn wants writable char pointers, so the arguments are copied. copy must outlive the
    // call and not change once argv points into its strings.
    std::vector<std::string> copy = args;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&r.pid, bin.c_str(), &fa, nullptr, argv.data(), environ) != 0)
        r.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipeFds[1]);
    r.out = pipeFds[0];
    char c;
    // Reads single bytes so nothing past the newline is consumed. With the parent's write end
    // closed, a child that exits without printing gives end of file at once and leaves firstLine
    // empty.
    while (true) {
        pollfd p{r.out, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0 || ::read(r.out, &c, 1) != 1 || c == '\n')
            break;
        r.firstLine += c;
    }
    return r;
}

int stopAndWait(Running& r) {
    ::kill(r.pid, SIGTERM);
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    ::close(r.out);
    // Death by signal gives -1, so a result of 0 shows that the program handled SIGTERM and exited
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ask(int port, const std::string& frame) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    std::string reply;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) {
        pollfd p{fd, POLLIN, 0};
        // Allows 2 s for the reply to begin, then treats 100 ms of silence as its end, since a
        // reply such as tsc carries no terminator. A failed connection or no answer gives an empty
        // string.
        int wait = 2000;
        char buf[512];
        while (::poll(&p, 1, wait) > 0) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            reply.append(buf, static_cast<std::size_t>(n));
            wait = 100;
        }
    }
    ::close(fd);
    return reply;
}

const std::string kGetvalPpl = "\x1B\x1C& V1 getval \"ppl\"\r\n";

TEST(SimProgram, TcpZeroPrintsThePortFirstAndServesIt) {
    std::string log = ::testing::TempDir() + "sim_program_log.jsonl";
    // A log left by an earlier run could otherwise supply the first line read below.
    std::remove(log.c_str());
    Running r = start({"--tcp", "0", "--log", log});
    ASSERT_GT(r.pid, 0);
    // std::stoi throws on an empty string; "0" makes the port check fail with its message instead.
    int port = std::stoi(r.firstLine.empty() ? "0" : r.firstLine);
    ASSERT_GT(port, 0) << "first line: " << r.firstLine;
    EXPECT_EQ(ask(port, kGetvalPpl), "tsc");
    EXPECT_EQ(stopAndWait(r), 0);

    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["kind"], "getval");
    EXPECT_EQ(j["key"], "ppl");
    EXPECT_EQ(j["error"], false);
}

TEST(SimProgram, DemoProfileAnswersItsValuesOnAPty) {
    Running r = start({"--pty", "--profile", VORN_SOURCE_DIR "/data/sim/demo.json"});
    ASSERT_GT(r.pid, 0);
    ASSERT_EQ(r.firstLine.rfind("/dev/pts/", 0), 0u) << r.firstLine;
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    int fd = ::open(r.firstLine.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    std::string frame = "ZZZGETVERSION\r\n";
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 2000), 0);
    // Larger than the three bytes expected, so surplus output would fail the length check. The
    // pause lets the rest arrive, as poll reports only the first byte.
    unsigned char buf[8];
    ::usleep(100 * 1000);
    ssize_t n = ::read(fd, buf, sizeof buf);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(buf[0], 1);
    EXPECT_EQ(buf[1], 2);
    EXPECT_EQ(buf[2], 7);
    ::close(fd);
    EXPECT_EQ(stopAndWait(r), 0);
}

TEST(SimProgram, BadArgumentsAndProfilesFailWithoutServing) {
    std::string bad = ::testing::TempDir() + "sim_bad_profile.json";
    std::ofstream(bad) << "{\"language\": \"x\"}";
    // In order: a port above 65535, an unknown option, no arguments at all, and a valid port with
    // a profile whose language is not accepted.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--tcp", "70000"}, {"--bogus"}, {}, {"--tcp", "0", "--profile", bad}}) {
        Running r = start(args);
        ASSERT_GT(r.pid, 0);
        EXPECT_TRUE(r.firstLine.empty()) << r.firstLine;
        // No signal is sent: the program must end by itself, and waitpid would block if it went on
        // serving.
        int status = 0;
        ::waitpid(r.pid, &status, 0);
        ::close(r.out);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 0);
    }
}

} // namespace
