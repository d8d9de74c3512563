#pragma once
// A transport over a file descriptor: TCP sockets, serial and parallel devices.

#include "device/io_result.h"
#include "device/transport.h"

namespace vorn {

class FdTransport : public Transport {
public:
    enum class Kind { Tcp, Serial, Parallel };

    /// Takes ownership of `fd`. `readable` false: the device cannot be read (a read gives 0 bytes).
    /// `pollable` false: the driver has no poll, so waits for room use short sleeps instead.
    /// `gaps`: the quiet gaps of the line (QuietGapsFor* of its kind and speed).
    FdTransport(int fd, Kind kind, QuietGaps gaps, bool readable = true, bool pollable = true);
    ~FdTransport() override;

    int writeAll(const std::uint8_t* data, std::size_t length, int stallMs) override;
    int readSome(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) override;
    int close(int stallMs) override;
    QuietGaps quietGaps() const override { return gaps_; }

    int fd() const { return fd_; }

private:
    /// Waits for `events` until `deadline`; 1 ready, 0 timed out, or a negative SDK code.
    int waitFor(short events, std::int64_t deadline, IoPhase phase) const;
    /// Waits until the output queue is empty, failing after `stallMs` without progress.
    int drainOutput(int stallMs);

    int writeBytes(const std::uint8_t* data, std::size_t length, int stallMs);
    int readBytes(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got);
    /// Records a broken link, so that close does not wait for a peer that is gone.
    int note(int result);

    int fd_;
    bool broken_ = false;
    Kind kind_;
    QuietGaps gaps_;
    bool readable_;
    bool pollable_;
};

} // namespace vorn
