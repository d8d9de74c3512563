#include "device/fd_transport.h"

#include "device/sdk.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace vorn {

namespace {
// Without poll support (the old parallel driver) we look for room this often.
constexpr int kNoPollRetryMs = 10;
// Input taken before closing a socket: far more than any reply, in 4 KB pieces (1 MB).
constexpr int kMaxUnreadChunksOnClose = 256;

/// Bytes still queued for sending (TIOCOUTQ and SIOCOUTQ are the same request); -1 when the
/// device cannot tell.
int outputQueued(int fd) {
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) != 0)
        return -1;
    return queued;
}
} // namespace

FdTransport::FdTransport(int fd, Kind kind, QuietGaps gaps, bool readable, bool pollable)
    : fd_(fd), kind_(kind), gaps_(gaps), readable_(readable), pollable_(pollable) {}

FdTransport::~FdTransport() {
    if (fd_ >= 0)
        close(0);
}

int FdTransport::note(int result) {
    if (result == SdkDisconnected)
        broken_ = true;
    return result;
}

int FdTransport::waitFor(short events, std::int64_t deadline, IoPhase phase) const {
    for (;;) {
        const std::int64_t left = deadline - MonotonicMs();
        if (left <= 0)
            return 0;
        if (!pollable_) {
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::min<std::int64_t>(left, kNoPollRetryMs)));
            return 1;
        }
        pollfd p{fd_, events, 0};
        int n = ::poll(&p, 1, static_cast<int>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return ResultFromErrno(errno, phase);
        }
        if (n == 0)
            return 0;
        if (p.revents & events)
            return 1;
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            return SdkDisconnected;
    }
}

int FdTransport::writeAll(const std::uint8_t* data, std::size_t length, int stallMs) {
    return note(writeBytes(data, length, stallMs));
}

int FdTransport::writeBytes(const std::uint8_t* data, std::size_t length, int stallMs) {
    if (fd_ < 0)
        return SdkNotOpen;
    if (data == nullptr && length > 0)
        return SdkBadArgument;
    std::size_t done = 0;
    std::int64_t deadline = MonotonicMs() + stallMs;
    while (done < length) {
        ssize_t n = kind_ == Kind::Tcp ? ::send(fd_, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                       : ::write(fd_, data + done, length - done);
        if (n > 0) {
            // Keep our place: the device has these bytes, never send them again.
            done += static_cast<std::size_t>(n);
            deadline = MonotonicMs() + stallMs;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return ResultFromErrno(errno, IoPhase::Write);
        int ready = waitFor(POLLOUT, deadline, IoPhase::Write);
        if (ready == 0)
            return SdkTimedOut;
        if (ready < 0)
            return ready;
    }
    return SdkOk;
}

int FdTransport::readSome(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) {
    return note(readBytes(buffer, capacity, timeoutMs, got));
}

int FdTransport::readBytes(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) {
    got = 0;
    if (fd_ < 0)
        return SdkNotOpen;
    if (!readable_ || capacity == 0)
        return SdkOk;
    const std::int64_t deadline = MonotonicMs() + std::max(timeoutMs, 0);
    for (;;) {
        ssize_t n =
            kind_ == Kind::Tcp ? ::recv(fd_, buffer, capacity, MSG_DONTWAIT) : ::read(fd_, buffer, capacity);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return SdkOk;
        }
        if (n == 0) {
            // End of stream on a socket or a terminal is a peer that went away, not "no data yet".
            // The USB printer-class driver answers 0 when the printer simply has nothing to say.
            return kind_ == Kind::Parallel ? SdkOk : SdkDisconnected;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return ResultFromErrno(errno, IoPhase::Read);
        int ready = waitFor(POLLIN, deadline, IoPhase::Read);
        if (ready <= 0)
            return ready;
    }
}

int FdTransport::drainOutput(int stallMs) {
    int queued = outputQueued(fd_);
    int last = queued;
    std::int64_t deadline = MonotonicMs() + stallMs;
    while (queued > 0) {
        if (MonotonicMs() >= deadline)
            return SdkTimedOut;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        queued = outputQueued(fd_);
        if (queued < last) {
            last = queued;
            deadline = MonotonicMs() + stallMs;
        }
    }
    return SdkOk;
}

int FdTransport::close(int stallMs) {
    if (fd_ < 0)
        return SdkOk;
    // Nothing more reaches a peer that is gone: do not wait for its queue to empty.
    int result = broken_ ? SdkDisconnected : SdkOk;
    switch (kind_) {
    case Kind::Tcp: {
        if (broken_)
            break;
        // Unread input makes close() reset the connection, and a reset drops what is still queued
        // for the printer: take the input, let the queue empty, then close.
        // Bounded, so a printer that never stops sending cannot keep the close from ending.
        std::uint8_t scratch[4096];
        for (int i = 0; i < kMaxUnreadChunksOnClose; ++i)
            if (::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT) <= 0)
                break;
        result = drainOutput(stallMs);
        break;
    }
    case Kind::Serial:
        // close() on a terminal waits up to 30 s for unsent output; wait ourselves, bounded, and drop
        // what a stuck line still holds so closing never hangs the window.
        if (!broken_)
            result = drainOutput(stallMs);
        if (result != SdkOk)
            ::tcflush(fd_, TCOFLUSH);
        ::ioctl(fd_, TIOCNXCL);
        break;
    case Kind::Parallel:
        break;
    }
    ::close(fd_);
    fd_ = -1;
    return result;
}

} // namespace vorn
