#pragma once
// A transfer of vornctl runs on a worker thread while the main thread draws its progress on stderr
// (only when stderr is a terminal: a log file gets the messages and no bar).

#include "transfer/block_sender.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <string_view>

namespace vorn::cli {

/// The terminal line a progress bar is drawn on. The bar and every message written while it shows
/// share it: a message first clears the bar, so it starts at the beginning of its own line, and the
/// bar is drawn again below it on its next turn. Thread-safe: the bar is drawn by the main thread
/// while the worker's messages come from the core.
class ProgressLine {
public:
    explicit ProgressLine(std::FILE* out) : out_(out) {}
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    /// Draws (or redraws) the bar of the blocks sent of `state` in KB; nothing before the total is known.
    void Draw(const TransferState& state);
    /// Removes a bar that is drawn, leaving the cursor at the start of the empty line.
    void Clear();
    /// Writes `text` and a line end, after clearing the bar.
    void WriteLine(std::string_view text);
    /// True while a bar is on the line.
    bool Drawn() const;

private:
    void clearLocked();

    mutable std::mutex mutex_;
    std::FILE* out_;
    bool drawn_ = false;
};

/// The line of stderr: every message vornctl writes on stderr while a transfer may run goes through it.
ProgressLine& StderrLine();

/// Runs `work` on a worker thread and returns when it has ended. Meanwhile, when stderr is a
/// terminal, a bar of the blocks sent of `state` (shown in KB by its KB per block) is redrawn every
/// 100 ms on StderrLine() and cleared at the end.
void RunWithProgress(const std::function<void()>& work, const TransferState& state);
/// The same, drawing on `line` whatever it is written to.
void RunWithProgress(const std::function<void()>& work, const TransferState& state, ProgressLine& line);

} // namespace vorn::cli
