#pragma once
// Watching a printer's status: ask, report when the set of conditions changed, ask again after the
// interval; while the printer does not answer, wait 1, 2, 4 ... up to 60 seconds between attempts and
// say so each time. The decisions are StatusWatch (pure); RunStatusWatch drives it over the link for
// vornctl, and the status window drives the same StatusWatch from a timer.

#include "platform/clock.h"
#include "protocol/context.h"
#include "tools/printer_status.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

inline constexpr int kWatchFirstBackoffMs = 1000;
inline constexpr int kWatchLongestBackoffMs = 60000;

/// What one observation means.
struct StatusWatchStep {
    /// Something to tell: the conditions changed (the first answer counts), or the printer did not
    /// answer.
    bool report = false;
    bool answering = true;
    /// When to ask next: the interval while the printer answers, else the back-off.
    int nextDelayMs = 0;
};

class StatusWatch {
public:
    /// `intervalMs`: the pause between two questions while the printer answers (at least 1 ms).
    explicit StatusWatch(int intervalMs);

    /// One refresh's outcome. A refresh without a well-formed reply counts as no answer.
    StatusWatchStep Observe(const PrinterStatus& status);
    /// Attempts without an answer in a row.
    int Failures() const { return failures_; }
    int IntervalMs() const { return intervalMs_; }

    /// The wait after the n-th failure in a row (1: 1 s, 2: 2 s, 3: 4 s ... at most 60 s).
    static int BackoffMs(int failures);

private:
    int intervalMs_;
    int failures_ = 0;
    std::optional<std::vector<std::string>> lastKeys_;
};

/// One line of the watch.
struct StatusWatchEvent {
    std::uint64_t tMs = 0; ///< clock time since the watch began
    bool answering = true;
    std::vector<StatusCondition> conditions;
    /// Without an answer: "_Err_OpenPort" or "_Err_ReadData", its text and the link's result code.
    std::string errorKey;
    std::string errorText;
    int code = 0;
    int retryMs = 0; ///< the back-off before the next attempt (without an answer)
};

/// Refreshes the status of the current printer through `ctx` again and again, hands each report to
/// `emit` (which returns false to end the watch) and waits through `clock` in slices of at most
/// 200 ms, so `stop` ends it promptly. Returns the last step's answering state (true before any).
/// Message boxes of the refreshes go to ctx.prompter: give it a quiet one.
bool RunStatusWatch(ProtocolContext& ctx, Clock& clock, StatusWatch& watch,
                    const std::function<bool(const StatusWatchEvent&)>& emit, const std::atomic<bool>* stop);

} // namespace vorn
