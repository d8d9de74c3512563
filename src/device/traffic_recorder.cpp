#include "device/traffic_recorder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

std::string_view TrafficDirectionName(TrafficDirection direction) {
    return direction == TrafficDirection::Tx ? "tx" : "rx";
}

std::string TrafficHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 0x0F]);
    }
    return text;
}

namespace {
// Port strings are ours, yet a device path may hold any byte; keep the line valid JSON.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    out.push_back('"');
    return out;
}
} // namespace

std::string TrafficJsonLine(const TrafficRecord& record) {
    return "{\"t_ms\":" + std::to_string(record.tMs) + ",\"dir\":\"" +
           std::string(TrafficDirectionName(record.direction)) + "\",\"port\":" + JsonString(record.port) +
           ",\"hex\":\"" + TrafficHex(record.bytes) + "\"}";
}

TrafficRecorder::TrafficRecorder(TrafficMasker& masker, const Clock& clock, std::size_t capacity)
    : masker_(masker), clock_(clock), startMs_(clock.tickMs()), capacity_(capacity == 0 ? 1 : capacity) {}

TrafficRecorder::~TrafficRecorder() {
    CloseFile();
}

bool TrafficRecorder::OpenFile(const std::string& path, std::string* error) {
    // Traffic shows what a printer holds; only its owner reads the trace.
    // Not truncated at the open: a FIFO or a terminal is written as it is, and a regular file is
    // emptied only once it is narrowed to its owner (an existing file keeps its old mode otherwise).
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error != nullptr)
            *error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        (((info.st_mode & 0077) != 0 && ::fchmod(fd, 0600) != 0) || ::ftruncate(fd, 0) != 0)) {
        if (error != nullptr)
            *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (file == nullptr) {
        if (error != nullptr)
            *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    std::lock_guard lock(mutex_);
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = file;
    return true;
}

void TrafficRecorder::CloseFile() {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr)
        return;
    if (std::fclose(file_) != 0)
        ++fileErrors_;
    file_ = nullptr;
}

void TrafficRecorder::Record(TrafficDirection direction, std::string_view port,
                             std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    std::lock_guard lock(mutex_);
    // The masker keeps state per port (a password question masks its answer), so it runs under the
    // same lock that orders the records.
    TrafficRecord record;
    record.bytes = masker_.Mask(direction, port, bytes);
    record.tMs = clock_.tickMs() - startMs_;
    record.direction = direction;
    record.port = std::string(port);
    if (file_ != nullptr) {
        const std::string line = TrafficJsonLine(record) + "\n";
        // Flushed per record: a trace is read after a run that may end by a signal or a crash.
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0)
            ++fileErrors_;
    }
    ring_.push_back(std::move(record));
    while (ring_.size() > capacity_)
        ring_.pop_front();
    ++count_;
}

std::vector<TrafficRecord> TrafficRecorder::Snapshot() const {
    std::lock_guard lock(mutex_);
    return {ring_.begin(), ring_.end()};
}

std::uint64_t TrafficRecorder::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void TrafficRecorder::Clear() {
    std::lock_guard lock(mutex_);
    ring_.clear();
}

std::uint64_t TrafficRecorder::FileErrors() const {
    std::lock_guard lock(mutex_);
    return fileErrors_;
}

} // namespace vorn
