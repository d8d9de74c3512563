// Start-up times, each measured from the exec of a fresh process:
// - BM_UtilityStart: to the first show of the main window (offscreen), the program's own start-up
//   (application state, main window creation, its first show) as vorn-utility's main runs it;
// - BM_MinimalQtStart: the same for a bare Qt window that shows a five-column list, the floor any Qt
//   program of this kind pays (loading Qt, the platform plugin, fonts);
// - BM_VornctlFirstByte: vornctl status, to the first byte a printer on loopback receives.
// The figure is the mean wall time of a run ("start_ms"); the benchmark's own time is the parent's
// CPU, which says nothing here.
//
// The two GUI cases run this program again as a child ("--child-utility", "--child-minimal"); the
// child writes one byte to a pipe when its window is shown and ends.

#include "app/app_state.h"
#include "app/wall_clock.h"
#include "device/discovery.h"
#include "device/system_sdk.h"
#include "gui/main_window.h"
#include "gui/qt_prompter.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/paths.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QTreeWidget>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kDeadlineMs = 30000;

/// Tells the parent, once, that the watched window was shown, and ends the child's event loop.
class ShownSignal final : public QObject {
public:
    explicit ShownSignal(int fd) : fd_(fd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && fd_ >= 0) {
            const char byte = 1;
            (void)!::write(fd_, &byte, 1);
            ::close(fd_);
            fd_ = -1;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    int fd_;
};

int RunMinimalChild(int argc, char** argv, int fd) {
    QApplication application(argc, argv);
    QWidget window;
    auto* list = new QTreeWidget(&window);
    list->setColumnCount(5);
    list->setHeaderLabels({"Model", "Port", "Address", "Name", "Note"});
    for (int row = 0; row < 3; ++row)
        list->addTopLevelItem(new QTreeWidgetItem(QStringList{"Brisk", "NET", "127.0.0.1", "bench", ""}));
    list->setGeometry(8, 8, 600, 300);
    window.resize(620, 320);
    ShownSignal shown(fd);
    window.installEventFilter(&shown);
    window.show();
    return QApplication::exec();
}

/// What vorn-utility's main does up to the event loop.
int RunUtilityChild(int argc, char** argv, int fd, const std::string& programDir) {
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args{argv[0]};
    QApplication application(argc, argv);
    vorn::QtPrompter prompter;
    vorn::SystemSdks sdks;
    vorn::AppEnvironment env{args,
                             programDir,
                             "",
                             vorn::DeveloperMarkers::ForUser(programDir),
                             vorn::paths::userDataDir(),
                             vorn::locale::systemDefaultLcid(),
                             sdks.set(),
                             prompter,
                             vorn::systemClock(),
                             vorn::systemWallClock()};
    vorn::AppState app(env);
    const vorn::PortLister ports = [&prompter](std::string_view kind) {
        return vorn::EnumeratePorts(kind, prompter);
    };
    auto window = std::make_unique<vorn::T_frmMain_Label>(app, sdks.usbDevices, ports);
    prompter.SetParent(window.get());
    ShownSignal shown(fd);
    window->installEventFilter(&shown);
    window->show();
    const int rc = QApplication::exec();
    prompter.SetParent(nullptr);
    window.reset();
    return rc;
}

/// A private program folder (files/ copied from the source tree) and private XDG folders, so no
/// state of the machine leaks in and nothing of the user's is written.
struct Sandbox {
    std::filesystem::path root;
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-start-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "program");
        std::filesystem::copy(VORN_SOURCE_DIR "/data/files", root / "program" / "files",
                              std::filesystem::copy_options::recursive);
        for (const char* dir : {"data", "config", "cache"})
            std::filesystem::create_directories(root / dir);
    }
    ~Sandbox() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string programDir() const { return (root / "program").string() + "/"; }
    std::string filesDir() const { return (root / "program" / "files").string(); }

    std::vector<std::string> environment() const {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const char* name :
                 {"XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "QT_QPA_PLATFORM="})
                replaced = replaced || entry.rfind(name, 0) == 0;
            if (!replaced)
                env.push_back(entry);
        }
        env.push_back("XDG_DATA_HOME=" + (root / "data").string());
        env.push_back("XDG_CONFIG_HOME=" + (root / "config").string());
        env.push_back("XDG_CACHE_HOME=" + (root / "cache").string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        return env;
    }
};

/// Starts `program` with `args` (stdout and stderr to /dev/null); the pid, or -1.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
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
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    return rc == 0 ? pid : -1;
}

/// Waits up to the deadline for `fd` to become readable; false on timeout.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point start) {
    for (;;) {
        const auto left = kDeadlineMs - std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start)
                                            .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

void Reap(pid_t pid, bool kill) {
    if (kill)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

std::string SelfPath() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

void GuiStart(benchmark::State& state, const char* mode) {
    Sandbox sandbox;
    double total = 0;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        // The write end stays open in the child (no close-on-exec); its number goes on the command line.
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(SelfPath(), {mode, std::to_string(pipeFds[1]), sandbox.programDir()},
                                sandbox.environment());
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            state.SkipWithError("could not start the child");
            return;
        }
        char byte = 0;
        const bool shown = WaitReadable(pipeFds[0], start) && ::read(pipeFds[0], &byte, 1) == 1;
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        ::close(pipeFds[0]);
        Reap(pid, !shown);
        if (!shown) {
            state.SkipWithError("the window was never shown");
            return;
        }
    }
    state.counters["start_ms"] = total / static_cast<double>(state.iterations());
}

void BM_UtilityStart(benchmark::State& state) {
    GuiStart(state, "--child-utility");
}
BENCHMARK(BM_UtilityStart)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_MinimalQtStart(benchmark::State& state) {
    GuiStart(state, "--child-minimal");
}
BENCHMARK(BM_MinimalQtStart)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

/// vornctl status against a listener on loopback: exec to the first byte the printer receives.
void BM_VornctlFirstByte(benchmark::State& state) {
    Sandbox sandbox;
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("no loopback listener");
        ::close(listener);
        return;
    }
    {
        std::ofstream list(sandbox.filesDir() + "/PrinterList.txt", std::ios::binary | std::ios::trunc);
        list << "Kemp-310|NET|NET,127.0.0.1:" << ntohs(addr.sin_port) << "|bench printer|\r\n";
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = Spawn(VORN_BIN_DIR "/vornctl", {"--files-dir", sandbox.filesDir(), "status"},
                                sandbox.environment());
        if (pid < 0) {
            state.SkipWithError("could not start vornctl");
            break;
        }
        bool received = false;
        if (WaitReadable(listener, start)) {
            const int conn = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            char byte = 0;
            received = conn >= 0 && WaitReadable(conn, start) && ::recv(conn, &byte, 1, 0) == 1;
            total +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (conn >= 0)
                ::close(conn); // vornctl then ends with a read failure
        }
        Reap(pid, !received);
        if (!received) {
            state.SkipWithError("vornctl never wrote to the printer");
            break;
        }
    }
    ::close(listener);
    state.counters["start_ms"] =
        total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_VornctlFirstByte)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc >= 4 &&
        (std::string(argv[1]) == "--child-minimal" || std::string(argv[1]) == "--child-utility")) {
        const int fd = std::atoi(argv[2]);
        const std::string mode = argv[1];
        const std::string programDir = argv[3];
        int qtArgc = 1;
        return mode == "--child-minimal" ? RunMinimalChild(qtArgc, argv, fd)
                                         : RunUtilityChild(qtArgc, argv, fd, programDir);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
