/*
 * Appends time-stamped lines to a daily file, which is opened and closed for each line. Folder and
 * file name are worked out anew on each write, so the log moves to a new file after midnight and a
 * deleted folder is created again. While the log is off, the methods return early with a
 * placeholder path or false and leave the disk alone.
 */
#include "app/diagnostic_log.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace vorn {

namespace {
constexpr const char* kLabelBase = "Base_Label_20200117_160501/";
constexpr const char* kMobileBase = "Base_Mobile_20191114_181001/";

std::string logFolderBelow(const std::string& base) {
    return base + "Log/DebugLog/";
}

std::string logFileName(const LocalTime& t) {
    return "logfile" + FormatLogDate(t) + ".log";
}

bool appendWhole(const std::string& path, const std::string& line) {
    // O_APPEND puts each write at the current end of the file, so text added by another writer is
    // not overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    // write may take only part of the data, so the loop goes on from done. An interrupted call is
    // repeated; another error stops the loop and leaves the part already written in the file.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Closing can be the first point where a failed write is reported, so it counts towards the
    // result.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}
} // namespace

std::string LogBaseFolder(const std::string& developerMarkerFolder, std::string_view toolType) {
    return developerMarkerFolder + (toolType == "Label" ? kLabelBase : kMobileBase);
}

DiagnosticLog::DiagnosticLog(std::string baseFolder, bool enabled, const WallClock& clock)
    : baseFolder_(std::move(baseFolder)), enabled_(enabled), clock_(clock) {
    if (!baseFolder_.empty() && baseFolder_.back() != '/')
        baseFolder_ += '/';
}

std::string DiagnosticLog::LogFolder() const {
    if (!enabled_)
        return kPlaceholderFolder;
    const std::string folder = logFolderBelow(baseFolder_);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

std::string DiagnosticLog::LogFilePath() const {
    if (!enabled_)
        return std::string(kPlaceholderFolder) + "logfile.log";
    return LogFolder() + logFileName(clock_.now());
}

bool DiagnosticLog::WriteLog(std::string_view text) const {
    if (!enabled_)
        return false;
    // One reading of the clock serves both the stamp and the file name, so a line written at
    // 23:59:59.999 never lands in the next day's file.
    const LocalTime now = clock_.now();
    std::string line = FormatLogTime(now);
    line += ':';
    line += text;
    line += "\r\n";
    const std::string path = LogFolder() + logFileName(now);
    // The lock covers only the append. The stamp is taken earlier, so lines from two threads can
    // stand slightly out of time order.
    std::lock_guard lock(section_);
    return appendWhole(path, line);
}

} // namespace vorn
