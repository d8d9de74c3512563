#pragma once
// Every fixed wait of the program goes through a Clock, so tests can run a 30-round wait in no real
// time with FakeClock while the simulator tests use the real one.

#include <atomic>
#include <cstdint>

namespace vorn {

class Clock {
public:
    virtual ~Clock() = default;
    /// Blocks the calling thread for `ms` milliseconds (nothing for ms <= 0).
    virtual void sleepMs(int ms) = 0;
    /// Milliseconds on a monotonic clock; only differences mean anything.
    virtual std::uint64_t tickMs() const = 0;
};

/// The process-wide real clock (steady_clock, std::this_thread::sleep_for).
Clock& systemClock();

/// A clock for tests: sleepMs advances the time at once and records the total slept.
class FakeClock : public Clock {
public:
    void sleepMs(int ms) override;
    std::uint64_t tickMs() const override { return now_.load(); }
    /// Moves the time forward without counting it as a sleep.
    void advance(std::uint64_t ms) { now_ += ms; }
    std::uint64_t sleptMs() const { return slept_.load(); }
    int sleepCalls() const { return calls_.load(); }

private:
    std::atomic<std::uint64_t> now_{1000};
    std::atomic<std::uint64_t> slept_{0};
    std::atomic<int> calls_{0};
};

} // namespace vorn
