#include "cli/transfer_progress.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

namespace vorn::cli {
namespace {

constexpr int kBarWidth = 30;

void Draw(const TransferState& state) {
    const int total = state.totalBlocks;
    if (total <= 0)
        return;
    const int sent = std::min(state.sentBlocks.load(), total);
    const int filled = sent * kBarWidth / total;
    const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(kBarWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] %d/%d KB", bar.c_str(), sent * state.kbPerBlock, total * state.kbPerBlock);
    std::fflush(stderr);
}

} // namespace

void RunWithProgress(const std::function<void()>& work, const TransferState& state) {
    if (::isatty(STDERR_FILENO) == 0) {
        work();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    bool drawn = false;
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!done && state.totalBlocks > 0) {
            Draw(state);
            drawn = true;
        }
    }
    worker.join();
    if (drawn) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

} // namespace vorn::cli
