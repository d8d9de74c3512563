#include "device/transport.h"

#include "device/sdk.h"
#include "platform/clock.h"

#include <algorithm>

namespace vorn {

namespace {
// Listings come in pieces with the printer's own work between them (reading its storage, formatting
// the next line); four reply gaps, at least 20 ms, cover that on every line.
QuietGaps withListingGap(int replyMs) {
    return QuietGaps{replyMs, std::max(4 * replyMs, 20)};
}
constexpr int kBurstQuietMs = 3;
} // namespace

QuietGaps QuietGapsForTcp() {
    return withListingGap(kBurstQuietMs);
}

QuietGaps QuietGapsForUsb() {
    return withListingGap(kBurstQuietMs);
}

QuietGaps QuietGapsForParallel() {
    return QuietGapsForUsb();
}

QuietGaps QuietGapsForSerial(int baud) {
    if (baud <= 0)
        return withListingGap(kSerialQuietFloorMs);
    // 20 bytes of 10 bits each, rounded up to whole milliseconds.
    const int twentyBytesMs = static_cast<int>((200'000LL + baud - 1) / baud);
    return withListingGap(std::max(twentyBytesMs, kSerialQuietFloorMs));
}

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
