#pragma once
// The traffic log: every byte the printer link writes to a printer and reads from it, with a
// monotonic time, the direction and the port. The link records in one place, so every tool is
// covered. The last records stay in a bounded ring (the traffic window shows them) and, when a file
// is set, each record is also appended to it as one JSON line (vornctl --trace).
//
// Secrets never reach the ring or the file: a masker, given at construction, replaces the value bytes
// of the frames that carry a password before anything is stored. Thread-safe: links on worker threads
// record while a window reads a snapshot.

#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class TrafficDirection { Tx, Rx };

/// "tx" or "rx".
std::string_view TrafficDirectionName(TrafficDirection direction);

/// One write or one read of the link.
struct TrafficRecord {
    std::uint64_t tMs = 0; ///< milliseconds since the recorder was created (monotonic)
    TrafficDirection direction = TrafficDirection::Tx;
    std::string port; ///< the port string the bytes went through
    std::vector<std::uint8_t> bytes;
};

/// Turns the bytes of one record into what may be stored (secret values replaced). It sees every
/// record of one port in order, so it may keep state (a question for a password masks its answer).
class TrafficMasker {
public:
    virtual ~TrafficMasker() = default;
    virtual std::vector<std::uint8_t> Mask(TrafficDirection direction, std::string_view port,
                                           std::span<const std::uint8_t> bytes) = 0;
};

/// The bytes as upper-case hexadecimal digits without separators ("1B1B08").
std::string TrafficHex(std::span<const std::uint8_t> bytes);

/// {"t_ms":N,"dir":"tx"|"rx","port":"...","hex":"..."} without a line end.
std::string TrafficJsonLine(const TrafficRecord& record);

class TrafficRecorder {
public:
    /// Records at most `capacity` entries in memory (the oldest go first). `masker` must outlive the
    /// recorder; `clock` gives the times.
    TrafficRecorder(TrafficMasker& masker, const Clock& clock, std::size_t capacity = kDefaultCapacity);
    ~TrafficRecorder();
    TrafficRecorder(const TrafficRecorder&) = delete;
    TrafficRecorder& operator=(const TrafficRecorder&) = delete;

    static constexpr std::size_t kDefaultCapacity = 2000;

    /// Appends JSON lines to `path` from now on (the file is created with mode 0600, or truncated).
    /// False with `error` set when it cannot be opened; the ring records in any case.
    bool OpenFile(const std::string& path, std::string* error = nullptr);
    /// Flushes and closes the file (the destructor does it too).
    void CloseFile();

    /// Stores one record (masked). Empty byte runs are not recorded. A failing file write is counted
    /// (FileErrors) and never passed to the caller: the exchange matters more than its trace.
    void Record(TrafficDirection direction, std::string_view port, std::span<const std::uint8_t> bytes);

    /// The records in the ring, oldest first.
    std::vector<TrafficRecord> Snapshot() const;
    /// How many records were stored since creation (grows past the ring's capacity).
    std::uint64_t Count() const;
    std::size_t Capacity() const { return capacity_; }
    /// Empties the ring (the file keeps what it has).
    void Clear();
    /// Writes that failed on the file.
    std::uint64_t FileErrors() const;

private:
    TrafficMasker& masker_;
    const Clock& clock_;
    const std::uint64_t startMs_;
    const std::size_t capacity_;

    mutable std::mutex mutex_;
    std::deque<TrafficRecord> ring_;
    std::uint64_t count_ = 0;
    std::uint64_t fileErrors_ = 0;
    std::FILE* file_ = nullptr;
};

} // namespace vorn
