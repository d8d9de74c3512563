#pragma once
// A one-connection TCP server on 127.0.0.1 for transport tests: it accepts one client and runs a
// script on the connected socket in its own thread.

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vorn::testing {

/// Binds `fd` to 127.0.0.1 on a free port and gives the port.
inline int bindLoopback(int fd) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

class LoopbackServer {
public:
    using Script = std::function<void(int fd)>;

    /// Serves `connections` clients one after the other, each with the script.
    explicit LoopbackServer(Script script, int connections = 1) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        port_ = bindLoopback(listenFd_);
        ::listen(listenFd_, 4);
        thread_ = std::thread([this, script = std::move(script), connections] {
            for (int i = 0; i < connections; ++i) {
                int fd = ::accept(listenFd_, nullptr, nullptr);
                if (fd < 0)
                    return;
                connFd_ = fd;
                script(fd);
                connFd_ = -1;
                ::close(fd);
            }
        });
    }
    ~LoopbackServer() {
        // Ends a script still waiting for the client.
        if (int fd = connFd_; fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
    }

    int port() const { return port_; }
    std::string portString() const { return "NET,127.0.0.1:" + std::to_string(port_); }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<int> connFd_{-1};
    std::thread thread_;
};

/// Reads exactly n bytes (fewer only when the peer closes).
inline std::vector<std::uint8_t> readExactly(int fd, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, out.data() + got, n - got);
        if (r <= 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
}

inline void writeText(int fd, const std::string& text) {
    [[maybe_unused]] auto n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

/// A port number nobody listens on: bound once, then released.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = bindLoopback(fd);
    ::close(fd);
    return port;
}

} // namespace vorn::testing
