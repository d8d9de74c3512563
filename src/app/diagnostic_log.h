#pragma once
// The developer's diagnostic log: one text file per day, one line per call
// ("yyyy-mm-dd hh:nn:ss.zzz:" + text + CR LF), below the developer marker folder:
//   <DeveloperMarkerFolder>Base_Label_20200117_160501/Log/DebugLog/logfile<yyyymmdd>.log
// ("Base_Mobile_20191114_181001" for the mobile tool type). The commands library is told the same
// folder and file so that it can write there too.
//
// A log that is not enabled writes nothing and creates no folder; its paths are a fixed placeholder
// that is never opened. A line that cannot be written is dropped: the caller never notices.

#include "app/wall_clock.h"

#include <mutex>
#include <string>
#include <string_view>

namespace vorn {

/// Folder name of the log base for a tool type ("Label" takes the label base, anything else the mobile
/// one), below `developerMarkerFolder` (ends with '/'); the result ends with '/'.
std::string LogBaseFolder(const std::string& developerMarkerFolder, std::string_view toolType);

class DiagnosticLog {
public:
    /// Path given out while the log is off; never created, never opened.
    static constexpr const char* kPlaceholderFolder = "/nonexistent/vorn-utility/log-disabled/";

    /// A log below `baseFolder` (ends with '/'); it writes only when `enabled`.
    DiagnosticLog(std::string baseFolder, bool enabled, const WallClock& clock = systemWallClock());

    bool Enabled() const { return enabled_; }
    /// The log folder (ends with '/'). When enabled, the base folder, "Log" and "DebugLog" are created
    /// as needed; a folder that cannot be created is not reported (the write fails on its own).
    std::string LogFolder() const;
    /// Today's log file path (creating the folders as LogFolder does).
    std::string LogFilePath() const;
    /// Appends one line; does nothing unless enabled. Whole lines are written under one mutex, so
    /// concurrent callers never interleave. Returns false when the line was dropped (off, or the
    /// folder or file could not be written); callers may ignore it.
    bool WriteLog(std::string_view text) const;

private:
    std::string baseFolder_;
    bool enabled_;
    const WallClock& clock_;
    mutable std::mutex section_;
};

} // namespace vorn
