#pragma once
// T_frmScanTest: the scan test. The start and every trigger attempt are steps of tools/scan_test;
// tmrScanTest drives the attempts and each one runs on the window's exchange runner, so the window
// keeps repainting while an attempt waits for the scanner.

#include "gui/tool_dialog.h"
#include "protocol/context.h"
#include "tools/scan_test.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vorn {

class AppState;

/// Opens T_frmScanTest modally for the current printer of `app`.
void ShowScanTestWindow(AppState& app, QWidget* parent);

class T_frmScanTest : public ToolDialog {
    Q_OBJECT
public:
    explicit T_frmScanTest(AppState& app, QWidget* parent = nullptr);

    const ScanTest& Test() const { return test_; }
    /// The last attempt's outcome (the scanned text once one came).
    const ScanStep& LastStep() const { return lastStep_; }

    /// Stops the attempts, waits for a running one, closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void btnScanTestClick();
    void tmrScanTestTimer();

    AppState& app_;
    ProtocolContext ctx_;
    ScanTest test_;
    ScanStep lastStep_;
    bool shownOnce_ = false;
    bool closing_ = false;

    QLabel* lblPrintWidth_;
    QLineEdit* edtPrintWidth_;
    QLabel* lblWidthHint_;
    QLabel* lblPrintHeight_;
    QLineEdit* edtPrintHeight_;
    QLabel* lblHeightUnit_;
    QPushButton* btnScanTest_;
    QLabel* lblScanned_;
    QTimer* tmrScanTest_;
};

} // namespace vorn
