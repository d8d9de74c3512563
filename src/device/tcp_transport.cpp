/*
 * Opens a TCP connection to a printer and wraps the connected socket in a transport. The socket is
 * non-blocking, so the connect is started, waited for with poll against one deadline, and then
 * asked for its outcome. Each failure returns null with a code in result.
 */
#include "device/fd_transport.h"
#include "device/sdk.h"
#include "device/transports.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorn {

std::unique_ptr<Transport> OpenTcpTransport(const std::string& host, std::uint16_t port, int connectMs,
                                            int& result) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    // Accepts numeric IPv4 addresses only; a host name ends here as SdkBadPortString, with no name
    // lookup.
    if (inet_pton(AF_INET, host.c_str(), &addr.sin_addr) != 1) {
        result = SdkBadPortString;
        return nullptr;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result = ResultFromErrno(errno, IoPhase::Connect);
        return nullptr;
    }
    auto fail = [&](int code) {
        ::close(fd);
        result = code;
        return nullptr;
    };
    // Commands are small and each one waits for its answer: do not let Nagle hold them back.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // After EINTR the connect carries on in the background, so it is waited for like
        // EINPROGRESS, not started again.
        if (errno != EINPROGRESS && errno != EINTR)
            return fail(ResultFromErrno(errno, IoPhase::Connect));
        const std::int64_t deadline = MonotonicMs() + connectMs;
        for (;;) {
            // Worked out anew each round: with connectMs 3000 and a signal after 1200 ms, the next
            // poll gets 1800.
            const std::int64_t left = deadline - MonotonicMs();
            if (left <= 0)
                return fail(SdkTimedOut);
            pollfd p{fd, POLLOUT, 0};
            int n = ::poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(ResultFromErrno(errno, IoPhase::Connect));
            if (n == 0)
                return fail(SdkTimedOut);
            break;
        }
        // poll also wakes for a failed connect, so only SO_ERROR tells the outcome; ECONNREFUSED
        // becomes SdkRefused.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return fail(ResultFromErrno(errno, IoPhase::Connect));
        if (err != 0)
            return fail(ResultFromErrno(err, IoPhase::Connect));
    }
    result = SdkOk;
    return std::make_unique<FdTransport>(fd, FdTransport::Kind::Tcp, QuietGapsForTcp());
}

} // namespace vorn
