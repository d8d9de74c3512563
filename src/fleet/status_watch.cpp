/*
 * Decides when a printer's status is worth reporting and how long to wait before asking again, and
 * runs the loop that does so. The loop passes each refresh to Observe, which updates the failure
 * count and the last condition keys and returns a step. That step then controls both the event
 * emitted and the wait.
 */
#include "fleet/status_watch.h"

#include <algorithm>

namespace vorn {

StatusWatch::StatusWatch(int intervalMs) : intervalMs_(std::max(1, intervalMs)) {}

// Doubles from the first delay once per further failure: 3 gives 4000 ms, while 7 reaches 64000
// and is cut to 60000. Stopping at the limit also keeps a long outage from overflowing the int.
int StatusWatch::BackoffMs(int failures) {
    int delay = kWatchFirstBackoffMs;
    for (int i = 1; i < failures && delay < kWatchLongestBackoffMs; ++i)
        delay *= 2;
    return std::min(delay, kWatchLongestBackoffMs);
}

StatusWatchStep StatusWatch::Observe(const PrinterStatus& status) {
    StatusWatchStep step;
    if (!status.portOpened || !status.replyOk) {
        ++failures_;
        step.report = true;
        step.answering = false;
        step.nextDelayMs = BackoffMs(failures_);
        // After an outage the first answer is news even when the conditions stayed the same.
        lastKeys_.reset();
        return step;
    }
    failures_ = 0;
    std::vector<std::string> keys;
    for (const auto& condition : status.conditions)
        keys.push_back(condition.key);
    // The keys are compared in order, so the same conditions in another order count as a change.
    // With no earlier keys even an empty list is reported.
    step.report = !lastKeys_ || *lastKeys_ != keys;
    lastKeys_ = std::move(keys);
    step.nextDelayMs = intervalMs_;
    return step;
}

// The caller owns the watch, so its failure count and last keys carry over into another call with
// the same object.
bool RunStatusWatch(ProtocolContext& ctx, Clock& clock, StatusWatch& watch,
                    const std::function<bool(const StatusWatchEvent&)>& emit, const std::atomic<bool>* stop) {
    const std::uint64_t start = clock.tickMs();
    bool answering = true;
    auto stopped = [stop] { return stop != nullptr && stop->load(); };
    while (!stopped()) {
        const PrinterStatus status = RefreshPrinterStatus(ctx);
        const StatusWatchStep step = watch.Observe(status);
        // Stored before emit is called, so the return value is right even when emit ends the loop.
        answering = step.answering;
        if (step.report) {
            StatusWatchEvent event;
            event.tMs = clock.tickMs() - start;
            event.answering = step.answering;
            if (step.answering) {
                event.conditions = status.conditions;
            } else {
                event.errorKey = status.portOpened ? "_Err_ReadData" : "_Err_OpenPort";
                event.errorText = ctx.texts.textOf(event.errorKey);
                event.code = ctx.link.LastResult();
                event.retryMs = step.nextDelayMs;
            }
            if (!emit(event))
                break;
        }
        // A wait of 450 ms is slept as 200, 200 and 50, with the stop flag checked before each
        // slice.
        for (int left = step.nextDelayMs; left > 0 && !stopped(); left -= 200)
            clock.sleepMs(std::min(left, 200));
    }
    return answering;
}

} // namespace vorn
