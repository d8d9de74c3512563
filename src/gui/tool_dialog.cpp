#include "gui/tool_dialog.h"

namespace vorn {

namespace {
/// Longer than any single exchange of a tool window may take: every read and write of the link is
/// bounded, and the longest fixed waits are a few seconds.
constexpr int kCloseWaitMs = 60000;
} // namespace

ToolDialog::ToolDialog(QWidget* parent) : QDialog(parent), runner_(new ExchangeRunner(this)) {}

void ToolDialog::done(int result) {
    if (runner_->Busy() && !runner_->WaitForIdle(kCloseWaitMs))
        return; // still running past every bound: the window stays rather than leave a thread behind
    QDialog::done(result);
}

} // namespace vorn
