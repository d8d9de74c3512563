#pragma once
// Wall-clock time for what the user or a developer reads: the diagnostic log's time stamps and its
// one-file-per-day name. Fixed waits use platform/clock.h (monotonic) instead.

#include <string>

namespace vorn {

/// A local date and time down to the millisecond.
struct LocalTime {
    int year = 1970;
    int month = 1; ///< 1..12
    int day = 1;   ///< 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

class WallClock {
public:
    virtual ~WallClock() = default;
    /// The current local time; never blocks.
    virtual LocalTime now() const = 0;
};

/// The process-wide clock of the system's local time zone.
const WallClock& systemWallClock();

/// "yyyy-mm-dd hh:nn:ss.zzz": the time stamp that starts every log line.
std::string FormatLogTime(const LocalTime& t);
/// "yyyy-mm-dd hh:nn:ss-zzz": the run-time stamp logged when the program starts.
std::string FormatRunTime(const LocalTime& t);
/// "yyyymmdd": the date part of a log file name.
std::string FormatLogDate(const LocalTime& t);

} // namespace vorn
