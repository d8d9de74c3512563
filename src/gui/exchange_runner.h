#pragma once
// Runs a window's printer exchanges off the GUI thread. The core stays synchronous (write, fixed
// wait, read, one exchange at a time per link); a window hands the core call to the runner, which
// runs it on a worker thread and delivers its result back on the GUI thread through a queued call.
// While it runs, the window shows a busy cursor and a status text, keeps repainting, and refuses a
// second start: the controls registered with AddControl are disabled, and Run answers false.
//
//     runner_.AddControl(btnRefresh_);
//     runner_.Run<PrinterStatus>(statusText,
//         [this] { return RefreshPrinterStatus(ctx_); },        // worker thread: no widgets here
//         [this](PrinterStatus status) { ShowStatus(status); }); // GUI thread
//
// The work must not touch widgets; what it reports on the way (a row read) goes through Post(), a
// queued call to the GUI thread. Message boxes the core shows while it runs go through the Qt
// prompter, which carries them over to the GUI thread and waits for the answer.
//
// A window that closes while an exchange runs waits for it (WaitForIdle, bounded by the exchange's
// own bounds: every printer read and write is bounded), with events still flowing, so a question the
// exchange asks can still be answered; ToolDialog does this for the tool windows. A runner destroyed
// with its exchange still running joins the worker and runs nothing of the window.

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QLabel;
class QWidget;

namespace vorn {

class ExchangeRunner : public QObject {
    Q_OBJECT
public:
    /// `window` gets the busy cursor; `status` (may be null) shows the status text while work runs.
    explicit ExchangeRunner(QWidget* window, QLabel* status = nullptr);
    /// Joins a running exchange (without processing events) and runs nothing of its end.
    ~ExchangeRunner() override;
    ExchangeRunner(const ExchangeRunner&) = delete;
    ExchangeRunner& operator=(const ExchangeRunner&) = delete;

    /// A control that is disabled while an exchange runs (and enabled again afterwards, unless it was
    /// disabled before the exchange started).
    void AddControl(QWidget* control);
    /// The label that shows the status text (may be null).
    void SetStatusLabel(QLabel* status);

    /// Runs `work` on a worker thread, then `done` with its result on the GUI thread. False, and
    /// nothing started, while another exchange of this runner runs.
    template <class R>
    bool Run(const QString& statusText, std::function<R()> work, std::function<void(R)> done) {
        return start(statusText, [work = std::move(work), done = std::move(done)]() -> std::function<void()> {
            auto result = std::make_shared<R>(work());
            return [done, result] {
                if (done)
                    done(std::move(*result));
            };
        });
    }
    /// As Run for work without a result.
    bool RunVoid(const QString& statusText, std::function<void()> work, std::function<void()> done = {});

    /// From inside the work: `onGuiThread` runs on the GUI thread, queued (dropped when the runner is
    /// gone by then).
    void Post(std::function<void()> onGuiThread);

    /// True from Run until `done` has run.
    bool Busy() const { return busy_; }
    /// Waits until no exchange runs, processing events meanwhile; false when `timeoutMs` passed first.
    bool WaitForIdle(int timeoutMs);
    /// The thread the last exchange's work ran on (tests check it is not the GUI thread).
    std::thread::id LastWorkerThread() const;

signals:
    /// Emitted when an exchange starts (true) and after its `done` ran (false).
    void busyChanged(bool busy);

private:
    /// The work runs on the worker and returns what the GUI thread runs afterwards.
    using Job = std::function<std::function<void()>()>;
    bool start(const QString& statusText, Job job);
    void finish(std::function<void()> completion);

    QPointer<QWidget> window_;
    QPointer<QLabel> status_;
    QString statusBefore_;
    std::vector<QPointer<QWidget>> controls_;
    std::vector<QPointer<QWidget>> disabled_;
    std::atomic<bool> busy_{false};
    /// Set by the destructor: the window is going, so the end of an exchange touches nothing of it.
    bool destroying_ = false;
    std::thread worker_;
    mutable std::mutex threadMutex_;
    std::thread::id lastWorkerThread_;
};

} // namespace vorn
