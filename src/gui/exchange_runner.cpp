#include "gui/exchange_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QThread>
#include <QWidget>

namespace vorn {

ExchangeRunner::ExchangeRunner(QWidget* window, QLabel* status)
    : QObject(window), window_(window), status_(status) {}

ExchangeRunner::~ExchangeRunner() {
    // No events are processed here: the window is half gone. Its close waited for the exchange
    // already (ToolDialog::done); this join only covers a window destroyed without closing, and the
    // exchange's own bounds end it.
    destroying_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ExchangeRunner::AddControl(QWidget* control) {
    if (control != nullptr)
        controls_.emplace_back(control);
}

void ExchangeRunner::SetStatusLabel(QLabel* status) {
    status_ = status;
}

bool ExchangeRunner::RunVoid(const QString& statusText, std::function<void()> work,
                             std::function<void()> done) {
    return start(statusText, [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
        work();
        return done;
    });
}

bool ExchangeRunner::start(const QString& statusText, Job job) {
    if (busy_)
        return false;
    // A worker that ended still has to be joined before the next one takes its place.
    if (worker_.joinable())
        worker_.join();
    busy_ = true;

    disabled_.clear();
    for (const auto& control : controls_) {
        if (control && control->isEnabled()) {
            control->setEnabled(false);
            disabled_.push_back(control);
        }
    }
    if (window_)
        window_->setCursor(Qt::BusyCursor);
    if (status_) {
        statusBefore_ = status_->text();
        status_->setText(statusText);
    }
    emit busyChanged(true);

    worker_ = std::thread([this, job = std::move(job)] {
        {
            std::lock_guard lock(threadMutex_);
            lastWorkerThread_ = std::this_thread::get_id();
        }
        std::function<void()> completion = job();
        QMetaObject::invokeMethod(
            this, [this, completion = std::move(completion)] { finish(completion); }, Qt::QueuedConnection);
    });
    return true;
}

void ExchangeRunner::finish(std::function<void()> completion) {
    if (worker_.joinable())
        worker_.join();
    if (destroying_) {
        busy_ = false;
        return;
    }
    for (const auto& control : disabled_)
        if (control)
            control->setEnabled(true);
    disabled_.clear();
    if (window_)
        window_->unsetCursor();
    if (status_)
        status_->setText(statusBefore_);
    busy_ = false;
    emit busyChanged(false);
    if (completion)
        completion();
}

void ExchangeRunner::Post(std::function<void()> onGuiThread) {
    QMetaObject::invokeMethod(this, std::move(onGuiThread), Qt::QueuedConnection);
}

bool ExchangeRunner::WaitForIdle(int timeoutMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (busy_) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        // Events keep flowing: the exchange's end arrives as a queued call, and a question it asks
        // needs the GUI thread to show it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (busy_)
            QThread::msleep(2);
    }
    return true;
}

std::thread::id ExchangeRunner::LastWorkerThread() const {
    std::lock_guard lock(threadMutex_);
    return lastWorkerThread_;
}

} // namespace vorn
