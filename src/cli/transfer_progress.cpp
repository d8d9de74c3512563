/*
 * Runs a job on a worker thread while the calling thread redraws a text bar on one terminal line,
 * and keeps messages from mixing with it. Drawing, clearing and messages share one mutex and the
 * drawn_ flag, which tells whether there is a bar to erase. The bar's numbers come from the
 * transfer state, and an atomic flag set after the job ends stops the redrawing.
 */
#include "cli/transfer_progress.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>

namespace vorn::cli {
namespace {

constexpr int kBarWidth = 30;

} // namespace

void ProgressLine::Draw(const TransferState& state) {
    const int total = state.totalBlocks;
    if (total <= 0)
        return;
    // The clamp keeps filled at kBarWidth or below, so the count of dots can't go negative: 5 of
    // 20 blocks give 5 * 30 / 20 = 7 marks and 23 dots.
    const int sent = std::min(state.sentBlocks.load(), total);
    const int filled = sent * kBarWidth / total;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::lock_guard lock(mutex_);
    std::fprintf(out_, "\r[%s] %d/%d KB", bar.c_str(), sent * state.kbPerBlock, total * state.kbPerBlock);
    std::fflush(out_);
    drawn_ = true;
}

// The caller must hold mutex_, which is not recursive; that is why WriteLine calls this and not
// Clear.
void ProgressLine::clearLocked() {
    if (!drawn_)
        return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    drawn_ = false;
}

void ProgressLine::Clear() {
    std::lock_guard lock(mutex_);
    clearLocked();
}

void ProgressLine::WriteLine(std::string_view text) {
    std::lock_guard lock(mutex_);
    clearLocked();
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

bool ProgressLine::Drawn() const {
    std::lock_guard lock(mutex_);
    return drawn_;
}

ProgressLine& StderrLine() {
    static ProgressLine line(stderr);
    return line;
}

void RunWithProgress(const std::function<void()>& work, const TransferState& state) {
    if (::isatty(STDERR_FILENO) == 0) {
        work();
        return;
    }
    RunWithProgress(work, state, StderrLine());
}

void RunWithProgress(const std::function<void()>& work, const TransferState& state, ProgressLine& line) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Work that ended during the sleep gets no further bar.
        if (!done)
            line.Draw(state);
    }
    worker.join();
    line.Clear();
}

} // namespace vorn::cli
