#include "platform/log_sink.h"

#include <mutex>

namespace vorn {

namespace {
std::mutex sinkMutex;
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}
} // namespace

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex);
    sinkSlot() = std::move(sink);
}

void logMessage(LogLevel level, std::string_view subsystem, std::string_view message) {
    std::lock_guard lock(sinkMutex);
    auto& sink = sinkSlot();
    if (!sink)
        return;
    try {
        sink(level, subsystem, message);
    } catch (...) {
        // A failing sink must never take the caller down.
    }
}

} // namespace vorn
