#pragma once
// Loopback stand-ins for a room of network printers: simulated printers on several 127.0.0.x
// addresses at one shared port, a listener that takes connections and never says a word, and one
// whose backlog is full so a connect to it never completes.

#include "fleet/network_discovery.h"
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn::fleet_test {

inline sockaddr_in Address(const std::string& address, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

/// A port free on 127.0.0.1 a moment ago.
inline std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = Address("127.0.0.1", 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

/// Simulated printers, one per address, all on the same port; `languages` are their answers to the
/// language question.
class LoopbackPrinters {
public:
    LoopbackPrinters(const std::vector<std::string>& addresses, const std::vector<int>& languages,
                     std::uint16_t port = 0) {
        for (int attempt = 0; attempt < 5 && !started_; ++attempt) {
            sims_.clear();
            port_ = port != 0 ? port : FreePort();
            started_ = true;
            for (std::size_t i = 0; i < addresses.size(); ++i) {
                auto sim = std::make_unique<sim::Simulator>();
                sim->setLanguage(languages.at(i));
                if (!sim->startTcp(addresses[i], port_, &error_)) {
                    started_ = false;
                    break;
                }
                sims_.push_back(std::move(sim));
            }
        }
    }
    bool Started() const { return started_; }
    const std::string& Error() const { return error_; }
    std::uint16_t Port() const { return port_; }
    std::vector<sim::Simulator*> Sims() const {
        std::vector<sim::Simulator*> all;
        for (const auto& s : sims_)
            all.push_back(s.get());
        return all;
    }
    sim::Simulator& operator[](std::size_t i) { return *sims_.at(i); }

private:
    std::vector<std::unique_ptr<sim::Simulator>> sims_;
    std::uint16_t port_ = 0;
    bool started_ = false;
    std::string error_;
};

/// A listening socket on `address`:`port` (0: a free port) with room for `backlog` connections;
/// `bound` is the port it got. -1 when it cannot listen there.
inline int Listen(const std::string& address, std::uint16_t port, int backlog, std::uint16_t& bound) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = Address(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    bound = ntohs(a.sin_port);
    return fd;
}

/// Listens and never accepts: the kernel completes connects into its backlog, nothing is ever said.
class SilentListener {
public:
    SilentListener(const std::string& address, std::uint16_t port) : fd_(Listen(address, port, 64, port_)) {}
    ~SilentListener() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    bool Listening() const { return fd_ >= 0; }
    std::uint16_t Port() const { return port_; }

private:
    std::uint16_t port_ = 0;
    int fd_ = -1;
};

/// Listens with its backlog filled by connections of its own, so the next connect never completes
/// (the kernel drops its SYN): a host that does not answer at all.
class FullBacklogListener {
public:
    FullBacklogListener(const std::string& address, std::uint16_t port) {
        fd_ = Listen(address, port, 0, port_);
        if (fd_ < 0)
            return;
        sockaddr_in a = Address(address, port_);
        for (int i = 0; i < 8 && !full_; ++i) {
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fillers_.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            pollfd p{c, POLLOUT, 0};
            // A connect the kernel completes is writable at once; one still pending after 300 ms
            // had its SYN dropped: the backlog is full.
            if (::poll(&p, 1, 300) == 0)
                full_ = true;
        }
    }
    ~FullBacklogListener() {
        for (int c : fillers_)
            ::close(c);
        if (fd_ >= 0)
            ::close(fd_);
    }
    FullBacklogListener(const FullBacklogListener&) = delete;
    FullBacklogListener& operator=(const FullBacklogListener&) = delete;
    bool Full() const { return full_; }
    std::uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    bool full_ = false;
    std::vector<int> fillers_;
};

/// True when an Avahi daemon answers on this machine.
inline bool DnsSdDaemonRunning() {
    return BrowseDnsSd(0, [](const FoundPrinter&) {}).available;
}

} // namespace vorn::fleet_test
