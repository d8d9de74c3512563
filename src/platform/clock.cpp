/*
 * Real waits block the calling thread and read steady time, while fake ones only add to atomic
 * counters.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace vorn {

namespace {
class SystemClock final : public Clock {
public:
    void sleepMs(int ms) override {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::uint64_t tickMs() const override {
        using namespace std::chrono;
        return static_cast<std::uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};
} // namespace

Clock& systemClock() {
    // Built on the first call, which C++ makes thread-safe; later calls return the same object.
    static SystemClock clock;
    return clock;
}

void FakeClock::sleepMs(int ms) {
    // Counts non-positive waits too: sleepMs(0) then sleepMs(5) gives 2 calls but 5 ms slept.
    ++calls_;
    if (ms > 0) {
        now_ += static_cast<std::uint64_t>(ms);
        slept_ += static_cast<std::uint64_t>(ms);
    }
}

} // namespace vorn
