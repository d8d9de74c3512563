#include "device/transport.h"

#include "device/sdk.h"
#include "platform/clock.h"

#include <algorithm>

namespace vorn {

std::int64_t MonotonicMs() {
    return static_cast<std::int64_t>(systemClock().tickMs());
}

int GatherRead(Transport& transport, std::uint8_t* buffer, std::size_t capacity, int firstByteMs,
               int quietGapMs, int maxTotalMs, std::size_t& count) {
    count = 0;
    if (buffer == nullptr && capacity > 0)
        return SdkBadArgument;
    const std::int64_t end = MonotonicMs() + maxTotalMs;
    int wait = firstByteMs;
    while (count < capacity) {
        const std::int64_t left = end - MonotonicMs();
        if (left <= 0)
            break;
        std::size_t got = 0;
        int result = transport.readSome(buffer + count, capacity - count,
                                        static_cast<int>(std::min<std::int64_t>(wait, left)), got);
        count += std::min(got, capacity - count);
        if (result != SdkOk)
            return result;
        if (got == 0)
            break;
        wait = quietGapMs;
    }
    return SdkOk;
}

} // namespace vorn
