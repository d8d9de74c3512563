/*
 * Supplies the local wall-clock time and formats it for logs. SystemWallClock splits one reading
 * of the system clock into calendar fields, and the formatters work only on the LocalTime they are
 * given, so they need no clock.
 */
#include "app/wall_clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace vorn {

namespace {
class SystemWallClock final : public WallClock {
public:
    LocalTime now() const override {
        using namespace std::chrono;
        // Seconds and milliseconds both come from this one reading; two readings could straddle a
        // second boundary and pair the old second with the new millisecond.
        const auto stamp = system_clock::now();
        const std::time_t seconds = system_clock::to_time_t(stamp);
        std::tm parts{};
        localtime_r(&seconds, &parts);
        LocalTime t;
        // std::tm counts years from 1900 and months from 0.
        t.year = parts.tm_year + 1900;
        t.month = parts.tm_mon + 1;
        t.day = parts.tm_mday;
        t.hour = parts.tm_hour;
        t.minute = parts.tm_min;
        t.second = parts.tm_sec;
        t.millisecond =
            static_cast<int>(duration_cast<milliseconds>(stamp.time_since_epoch()).count() % 1000);
        return t;
    }
};

std::string formatTime(const LocalTime& t, char millisecondSeparator) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%c%03d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, millisecondSeparator, t.millisecond);
    return text;
}
} // namespace

const WallClock& systemWallClock() {
    // Built on first use and kept until the program ends, so callers may hold on to the reference.
    static const SystemWallClock clock;
    return clock;
}

std::string FormatLogTime(const LocalTime& t) {
    return formatTime(t, '.');
}

std::string FormatRunTime(const LocalTime& t) {
    return formatTime(t, '-');
}

std::string FormatLogDate(const LocalTime& t) {
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d", t.year, t.month, t.day);
    return text;
}

} // namespace vorn
