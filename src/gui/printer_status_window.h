#pragma once
// The printer status window: the conditions set in the printer's status word, one per line. The
// exchange and decoding live in tools/printer_status; this window shows the result.

#include "fleet/status_watch.h"
#include "gui/tool_dialog.h"
#include "platform/prompter.h"
#include "tools/printer_status.h"

#include <QTime>

class QCheckBox;
class QLabel;
class QTimer;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class AppState;

/// Opens `T_frmPrinterStatus` modally for the current printer of `app`; it refreshes on showing.
void ShowPrinterStatusWindow(AppState& app, QWidget* parent);

class T_frmPrinterStatus : public ToolDialog {
    Q_OBJECT
public:
    explicit T_frmPrinterStatus(AppState& app, QWidget* parent = nullptr);

    /// Starts asking the printer for its status on the window's runner and shows the set conditions
    /// with the time they were read. When the port does not open, the conditions of the last good
    /// refresh stay, dimmed, with the time they were read: they are no longer current. Runs when the
    /// window first appears and on `btnRefresh`.
    void RefreshStatus();
    /// The outcome of the last refresh.
    const PrinterStatus& Status() const { return status_; }
    /// With `chkAutoRefresh` on: one refresh without message boxes, then the next after the watch's
    /// interval, or after its back-off while the printer does not answer (said in the status line).
    void AutoRefresh();
    /// The delay before the next automatic refresh (0 when none is due).
    int NextAutoRefreshMs() const { return nextAutoMs_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void ShowStatus(PrinterStatus status);
    void ShowReadTime();

    AppState& app_;
    PrinterStatus status_;
    bool shownOnce_ = false;

    QLabel* lblPrinterStatus_;
    QPlainTextEdit* memPrinterStatus_;
    QLabel* lblReadTime_;
    QLabel* lblStatus_;
    QTime readAt_; ///< when the shown conditions were read; null before the first good refresh
    bool stale_ = false;
    QPushButton* btnRefresh_;
    QPushButton* btnClose_;

    /// Pause between automatic refreshes while the printer answers.
    static constexpr int kAutoRefreshIntervalMs = 2000;
    QCheckBox* chkAutoRefresh_;
    QTimer* autoTimer_;
    StatusWatch watch_{kAutoRefreshIntervalMs};
    /// The automatic rounds keep their message boxes here: a printer switched off must not raise a
    /// box every few seconds; the status line says it instead.
    RecordingPrompter quiet_;
    int nextAutoMs_ = 0;
};

} // namespace vorn
