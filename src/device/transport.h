#pragma once
// A transport is one open port: write with a stall timeout, read with a deadline. The bounded reads
// of the SDK are built on readSome, so every transport ends a reply the same way.

#include <cstddef>
#include <cstdint>

namespace vorn {

/// Timing of the SDK's reads and writes.
///
/// The tools always sleep their fixed wait (20 to 1000 ms) after writing and only then read, so by
/// the time we read, a printer that answers has usually answered. The first-byte window therefore
/// only has to cover a slow printer or a slow link; 300 ms does, and keeps a silent printer from
/// costing a window more than its own sleep plus 0.3 s. A reply is over when the line stays quiet
/// for 30 ms: at 9600 baud a byte takes ~1 ms, and USB and TCP deliver replies in far tighter bursts.
/// ReadDataEOF serves listings that printers send in pieces, so it waits 100 ms of quiet.
/// No read runs longer than maxReadMs, whatever a chattering device does.
/// A write fails when the device takes no byte for writeStallMs (a printer out of paper that holds
/// off flow control for a few seconds still recovers; a dead link fails). Slow serial lines still
/// make progress, so large writes are never cut by a total time limit.
struct IoTimeouts {
    int firstByteMs = 300;
    int quietGapMs = 30;
    int eofQuietGapMs = 100;
    int maxReadMs = 10000;
    int writeStallMs = 5000;
    int connectMs = 3000;
};

class Transport {
public:
    virtual ~Transport() = default;
    /// Sends every byte, keeping its place after short writes; fails when no byte is taken for
    /// `stallMs`. A closed peer is SdkDisconnected, never a signal.
    virtual int writeAll(const std::uint8_t* data, std::size_t length, int stallMs) = 0;
    /// Waits up to `timeoutMs` for data, then takes what is there (at most `capacity`). 0 with
    /// got == 0 on timeout. End of stream is SdkDisconnected.
    virtual int readSome(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) = 0;
    /// Lets written bytes leave the host (bounded by `stallMs` without progress), then closes.
    virtual int close(int stallMs) = 0;
};

/// Bounded read over a transport: waits `firstByteMs` for the first byte, then gathers until the
/// line is quiet for `quietGapMs`, the buffer is full, or `maxTotalMs` passed. `count` holds the
/// bytes gathered, also when a failure ends the read.
int GatherRead(Transport& transport, std::uint8_t* buffer, std::size_t capacity, int firstByteMs,
               int quietGapMs, int maxTotalMs, std::size_t& count);

/// Milliseconds on the monotonic clock, for transport deadlines.
std::int64_t MonotonicMs();

} // namespace vorn
