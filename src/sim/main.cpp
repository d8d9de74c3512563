// vorn-printer-sim: a label printer in software, for tests, the CLI and the demo.
//
//   vorn-printer-sim [--tcp [ADDR:]PORT] [--pty] [--profile FILE] [--log FILE] [--idle-timeout S]
//
// It faces the network in demos: a TCP client silent for --idle-timeout seconds (default 60; 0 never)
// is let go, and the program keeps only a little of the traffic in memory (the --log file has it all).
//
// With --tcp the first line of stdout is the bound port (PORT 0 picks a free one); with --pty the
// next line is the pseudo-terminal to open as a serial port. Diagnostics go to stderr. Runs until
// SIGINT or SIGTERM. The profile format is described in sim/printer_state.h and data/sim/README.md.

#include "platform/log_sink.h"
#include "sim/simulator.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;

void usage() {
    std::cerr << "usage: vorn-printer-sim [--tcp [ADDR:]PORT] [--pty] [--profile FILE] [--log FILE]"
                 " [--idle-timeout SECONDS]\n";
}

// "9100", "0", "127.0.0.1:9100"
bool parseTcp(const std::string& text, std::string& address, std::uint16_t& port) {
    address = "127.0.0.1";
    std::string portText = text;
    if (auto colon = text.rfind(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    unsigned value = 0;
    auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (ec != std::errc() || p != portText.data() + portText.size() || portText.empty() || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return !address.empty();
}

} // namespace

int main(int argc, char** argv) {
    vorn::setLogSink([](vorn::LogLevel level, std::string_view subsystem, std::string_view message) {
        if (level == vorn::LogLevel::Debug)
            return;
        std::cerr << subsystem << ": " << message << '\n';
    });

    std::string tcpArg, profilePath, logPath;
    int idleSeconds = 60;
    bool wantTcp = false, wantPty = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        if (arg == "--tcp") {
            wantTcp = true;
            if (!next(tcpArg)) {
                usage();
                return kExitUsage;
            }
        } else if (arg == "--pty") {
            wantPty = true;
        } else if (arg == "--profile") {
            if (!next(profilePath)) {
                usage();
                return kExitUsage;
            }
        } else if (arg == "--log") {
            if (!next(logPath)) {
                usage();
                return kExitUsage;
            }
        } else if (arg == "--idle-timeout") {
            std::string text;
            int seconds = -1;
            if (!next(text) ||
                std::from_chars(text.data(), text.data() + text.size(), seconds).ec != std::errc{} ||
                seconds < 0 || seconds > 86400) {
                usage();
                return kExitUsage;
            }
            idleSeconds = seconds;
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return kExitOk;
        } else {
            std::cerr << "vorn-printer-sim: unknown argument " << arg << '\n';
            usage();
            return kExitUsage;
        }
    }
    if (!wantTcp && !wantPty) {
        std::cerr << "vorn-printer-sim: give --tcp, --pty or both\n";
        usage();
        return kExitUsage;
    }
    std::string address;
    std::uint16_t port = 0;
    if (wantTcp && !parseTcp(tcpArg, address, port)) {
        std::cerr << "vorn-printer-sim: bad --tcp value " << tcpArg << '\n';
        return kExitUsage;
    }

    vorn::sim::Profile profile = vorn::sim::defaultProfile();
    if (!profilePath.empty()) {
        std::string error;
        if (!vorn::sim::loadProfile(profilePath, profile, error)) {
            std::cerr << "vorn-printer-sim: " << error << '\n';
            return kExitFailed;
        }
    }

    // Signals are taken by sigwait below; block them before the server thread exists so it
    // inherits the mask and never runs a handler.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    vorn::sim::Simulator sim(profile);
    vorn::sim::Simulator::Limits limits;
    limits.logEvents = 1000;
    limits.logBytes = 4u << 20;
    limits.receivedBytes = 64u << 10;
    limits.idleTimeoutMs = idleSeconds * 1000;
    sim.setLimits(limits);
    if (!logPath.empty() && !sim.setLogFile(logPath)) {
        std::cerr << "vorn-printer-sim: cannot open log file " << logPath << '\n';
        return kExitFailed;
    }
    std::string error;
    if (wantTcp) {
        if (!sim.startTcp(address, port, &error)) {
            std::cerr << "vorn-printer-sim: " << error << '\n';
            return kExitFailed;
        }
        std::cout << sim.port() << std::endl; // flushed: the caller waits for this line
    }
    if (wantPty) {
        if (!sim.startPty(&error)) {
            std::cerr << "vorn-printer-sim: " << error << '\n';
            return kExitFailed;
        }
        std::cout << sim.ptyPath() << std::endl;
    }

    int received = 0;
    sigwait(&signals, &received);
    sim.stop();
    return kExitOk;
}
