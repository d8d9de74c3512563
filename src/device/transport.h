#pragma once
// A transport is one open port: write with a stall timeout, read with a deadline. The bounded reads
// of the SDK are built on readSome, so every transport ends a reply the same way.

#include <cstddef>
#include <cstdint>

namespace vorn {

/// How long the line must stay quiet before a reply of unknown length is over. It depends on the
/// transport, so each transport carries its own (see QuietGapsFor*).
struct QuietGaps {
    /// ReadData: a reply the printer sends in one go.
    int replyMs = 30;
    /// ReadDataEOF: listings and version texts that printers send in pieces.
    int listingMs = 100;
};

/// TCP: a printer's reply leaves its network stack in one burst; a few milliseconds cover the
/// scheduling of the host and a switched network. A piece that comes later than that is not lost:
/// it waits on the line and the drain before the next write drops it, so it never passes for the
/// next answer.
QuietGaps QuietGapsForTcp();
/// USB (libusb bulk and the printer-class device): the host polls the printer every millisecond or
/// less and a reply of a few hundred bytes arrives in one transfer; same gaps as TCP.
QuietGaps QuietGapsForUsb();
/// Serial: about 20 byte times at `baud` (a byte is 10 bits on an 8N1 line), never below
/// kSerialQuietFloorMs. USB serial adapters hand bytes on only when their latency timer runs out
/// (16 ms by default on common chips), so the gap inside one reply can reach that at any speed.
QuietGaps QuietGapsForSerial(int baud);
/// The parallel port's only readable form is the USB printer-class device: as USB.
QuietGaps QuietGapsForParallel();

inline constexpr int kSerialQuietFloorMs = 20;

/// Timing of the SDK's reads and writes.
///
/// The tools always sleep their fixed wait (20 to 1000 ms) after writing and only then read, so by
/// the time we read, a printer that answers has usually answered. The first-byte window therefore
/// only has to cover a slow printer or a slow link; 300 ms does, and keeps a silent printer from
/// costing a window more than its own sleep plus 0.3 s. The quiet gap that ends a reply belongs to
/// the transport (QuietGaps); a read of known length ends as soon as its bytes are there.
/// No read runs longer than maxReadMs, whatever a chattering device does.
/// A write fails when the device takes no byte for writeStallMs (a printer out of paper that holds
/// off flow control for a few seconds still recovers; a dead link fails). Slow serial lines still
/// make progress, so large writes are never cut by a total time limit.
struct IoTimeouts {
    int firstByteMs = 300;
    /// Raises every transport's quiet gaps to at least this (a printer behind a slow bridge that
    /// pauses inside its replies); 0 keeps the transport's own.
    int minQuietGapMs = 0;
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
    /// The quiet gaps that end a reply of unknown length on this line.
    virtual QuietGaps quietGaps() const = 0;
};

/// Bounded read over a transport: waits `firstByteMs` for the first byte, then gathers until the
/// line is quiet for `quietGapMs`, the buffer is full, or `maxTotalMs` passed. `count` holds the
/// bytes gathered, also when a failure ends the read.
int GatherRead(Transport& transport, std::uint8_t* buffer, std::size_t capacity, int firstByteMs,
               int quietGapMs, int maxTotalMs, std::size_t& count);

/// Milliseconds on the monotonic clock, for transport deadlines.
std::int64_t MonotonicMs();

} // namespace vorn
