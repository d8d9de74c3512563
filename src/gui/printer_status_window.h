#pragma once
// The printer status window: the conditions set in the printer's status word, one per line. The
// exchange and decoding live in tools/printer_status; this window shows the result.

#include "gui/tool_dialog.h"
#include "tools/printer_status.h"

#include <QTime>

class QLabel;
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
};

} // namespace vorn
