#pragma once
// The printer status window: the conditions set in the printer's status word, one per line. The
// exchange and decoding live in tools/printer_status; this window shows the result.

#include "tools/printer_status.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class AppState;

/// Opens `T_frmPrinterStatus` modally for the current printer of `app`; it refreshes on showing.
void ShowPrinterStatusWindow(AppState& app, QWidget* parent);

class T_frmPrinterStatus : public QDialog {
public:
    explicit T_frmPrinterStatus(AppState& app, QWidget* parent = nullptr);

    /// Asks the printer for its status and shows the set conditions; on an open failure the status
    /// text stays as it was. Runs when the window first appears and on `btnRefresh`.
    void RefreshStatus();
    /// The outcome of the last refresh.
    const PrinterStatus& Status() const { return status_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();

    AppState& app_;
    PrinterStatus status_;
    bool shownOnce_ = false;

    QLabel* lblPrinterStatus_;
    QPlainTextEdit* memPrinterStatus_;
    QPushButton* btnRefresh_;
    QPushButton* btnClose_;
};

} // namespace vorn
