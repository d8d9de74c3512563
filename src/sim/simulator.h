#pragma once
// The printer simulator in-process: one simulated printer behind a TCP port on 127.0.0.1 (or another
// address) and/or a pseudo-terminal, served by a thread of its own. Up to four TCP clients are served
// at once (each with its own parser and replies, one printer state); the pty is always "connected".
// It faces the network in demos, so what one client sends never grows memory without bound: the
// kept log and received bytes have limits (Limits), a client whose replies pile up unread is not
// read from, and an idle client can be let go.
//
// Typical test:
//     vorn::sim::Simulator sim;                 // default profile (a TSPL printer)
//     ASSERT_TRUE(sim.startTcp());              // free port on 127.0.0.1
//     ... connect to "NET,127.0.0.1:" + std::to_string(sim.port()) and exchange ...
//     ASSERT_TRUE(sim.waitForEvents(1, 2000));
//     EXPECT_EQ(sim.events()[0].kind, vorn::sim::EventKind::Getval);
//     EXPECT_TRUE(sim.errors().empty());        // nothing malformed arrived
//
// Every method is thread-safe. stop() (also run by the destructor) ends the thread within a few
// milliseconds and closes every descriptor.

#include "sim/printer_state.h"
#include "sim/wire_parser.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vorn::sim {

/// Applies one received event to the printer state and returns the bytes the printer answers
/// (empty: no answer). `defaults` is what do "factory_default" restores. Block replies obey the
/// marker and sum faults; the other faults belong to the transport. May set event.error/note
/// (a rejected block, a setkey of the wrong size). A command that starts a binary transfer sets
/// `receiver` (when given) to the StreamReceiver that takes the bytes after it. Pure: no I/O.
std::vector<std::uint8_t> respond(Event& event, PrinterState& state, const PrinterState& defaults,
                                  const Faults& faults, std::unique_ptr<StreamReceiver>* receiver = nullptr);

/// One event as a JSON line (no newline), as written by the --log file.
std::string eventToJsonLine(const Event& event);

class Simulator {
public:
    /// A printer with defaultProfile().
    Simulator();
    /// A printer with the given profile; its state is also the factory default.
    explicit Simulator(Profile profile);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    /// Listens on `address`:`port` (port 0: a free one, see port()). False with `error` set when the
    /// address is bad or the port cannot be bound. May be combined with startPty().
    bool startTcp(const std::string& address = "127.0.0.1", std::uint16_t port = 0,
                  std::string* error = nullptr);
    /// Creates a pseudo-terminal in raw mode; ptyPath() names the device to open as a serial port.
    bool startPty(std::string* error = nullptr);
    /// Stops serving and closes every descriptor; the log and the state stay readable.
    void stop();

    std::uint16_t port() const;  ///< the bound TCP port, 0 before startTcp
    std::string ptyPath() const; ///< e.g. "/dev/pts/7", empty before startPty
    bool running() const;

    /// Appends every event as a JSON line to `path` (created or appended). False when it cannot be opened.
    bool setLogFile(const std::string& path);

    /// What the simulator keeps of its traffic, and how long a silent client may stay.
    struct Limits {
        std::size_t logEvents = 200000;        ///< events kept (the oldest go first)
        std::size_t logBytes = 64u << 20;      ///< bytes the kept events may hold
        std::size_t receivedBytes = 64u << 20; ///< newest received bytes kept for received()
        int idleTimeoutMs = 0;                 ///< a TCP client silent this long is closed (0: never)
    };
    void setLimits(const Limits& limits);
    Limits limits() const;
    /// The most memory the kept log, the kept received bytes, the parse buffers and the unsent
    /// replies together ever held (sampled after each round of the serving thread).
    std::size_t peakHeldBytes() const;

    // --- what was received -------------------------------------------------------------------
    /// The bytes received since start or clearLog() (the newest Limits::receivedBytes of them).
    std::vector<std::uint8_t> received() const;
    std::uint64_t receivedCount() const; ///< every byte received since start or clearLog()
    /// Everything parsed, in order (the newest Limits::logEvents of them).
    std::vector<Event> events() const;
    std::uint64_t eventCount() const;  ///< events parsed since start or clearLog(), kept or not
    std::vector<Event> errors() const; ///< events with error set
    std::vector<Event> jobs() const;   ///< command-language jobs
    std::vector<Event> eventsOf(EventKind kind) const;
    void clearLog();
    /// Waits until at least `count` events are logged; false on timeout.
    bool waitForEvents(std::size_t count, int timeoutMs) const;
    /// Waits until at least `count` bytes were received; false on timeout.
    bool waitForReceived(std::size_t count, int timeoutMs) const;
    /// Waits until `count` TCP clients have disconnected (their buffered input is then logged).
    bool waitForDisconnects(int count, int timeoutMs) const;
    /// Waits until every TCP client that connected so far, those still in the listen backlog
    /// included, was served and has left; false on timeout.
    bool waitUntilServed(int timeoutMs) const;
    int connectionsAccepted() const;

    // --- state ---------------------------------------------------------------------------------
    PrinterState state() const;
    void setState(const PrinterState& state);
    /// Back to the profile's values (what do "factory_default" does).
    void restoreDefaults();

    std::optional<std::string> value(const std::string& key) const; ///< named key, without quotes
    void setValue(const std::string& key, const std::string& value);
    void eraseValue(const std::string& key);
    std::optional<std::vector<std::uint8_t>> keyValue(std::uint16_t number) const;
    void setKeyValue(std::uint16_t number, std::vector<std::uint8_t> bytes); ///< size = key size
    std::array<std::uint8_t, 256> block() const;
    void setBlock(const std::array<std::uint8_t, 256>& block);
    std::array<std::uint8_t, 20> status() const;
    void setStatus(const std::array<std::uint8_t, 20>& status);
    void setVersionBytes(std::vector<std::uint8_t> bytes);
    void setJourneyBytes(std::vector<std::uint8_t> bytes);
    void setLanguage(int language);
    void setSerialNumber(const std::string& serial);

    // --- faults --------------------------------------------------------------------------------
    Faults faults() const;
    void setFaults(const Faults& faults);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorn::sim
