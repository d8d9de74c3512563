#pragma once
// The core never prints: it logs through a sink with a level and a subsystem tag. The CLI's sink
// writes to stderr (its stdout carries JSON), the GUI's feeds the diagnostic log, tests capture.

#include <functional>
#include <string_view>

namespace vorn {

enum class LogLevel { Debug, Info, Warning, Error };

using LogSink = std::function<void(LogLevel, std::string_view subsystem, std::string_view message)>;

/// Installs the process-wide sink (an empty function discards everything). Set once at start-up,
/// before worker threads exist.
void setLogSink(LogSink sink);

/// Sends one line to the sink; never throws, never blocks on I/O of its own.
void logMessage(LogLevel level, std::string_view subsystem, std::string_view message);

} // namespace vorn
