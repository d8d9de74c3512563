#pragma once
// What the simulator's tests build frames from, and a plain loopback TCP client: a socket of its own,
// not the product's transports, so a fault there cannot hide one of the simulator.

#include <arpa/inet.h>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>
#include <vector>

namespace vorn::sim::wire_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::string_view s) {
    return {s.begin(), s.end()};
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// A connected TCP socket to 127.0.0.1:`port` (the test fails when the connect does).
inline int ConnectLoopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

} // namespace vorn::sim::wire_test
