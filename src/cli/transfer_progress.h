#pragma once
// A transfer of vornctl runs on a worker thread while the main thread draws its progress on stderr
// (only when stderr is a terminal: a log file gets the messages and no bar).

#include "transfer/block_sender.h"

#include <functional>

namespace vorn::cli {

/// Runs `work` on a worker thread and returns when it has ended. Meanwhile, when stderr is a
/// terminal, a bar of the blocks sent of `state` (shown in KB by its KB per block) is redrawn every
/// 100 ms and cleared at the end.
void RunWithProgress(const std::function<void()>& work, const TransferState& state);

} // namespace vorn::cli
