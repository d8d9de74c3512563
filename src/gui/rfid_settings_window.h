#pragma once
// TfrmRfidSet: the RFID window. Write, read, write-and-read, the encoder's levels, its calibration and
// version. The jobs live in tools/rfid_settings and run on the window's exchange runner, so the window
// keeps repainting through a job's seconds of waiting; closing the window asks a running job to stop
// and waits for it (the port is released in every case).

#include "gui/tool_dialog.h"
#include "tools/rfid_settings.h"

#include <atomic>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vorn {

class AppState;

/// Opens TfrmRfidSet modally for the current printer of `app`.
void ShowRfidSetWindow(AppState& app, QWidget* parent);

class TfrmRfidSet : public ToolDialog {
    Q_OBJECT
public:
    explicit TfrmRfidSet(AppState& app, QWidget* parent = nullptr);

    /// The log memo's lines (numbered), for tests.
    const RfidLog& Log() const { return log_; }
    /// The rules the current model's jobs follow.
    const RfidModelRules& Rules() const { return rules_; }

    /// Asks a running job to stop, waits for it, closes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitLanguage();
    void edtWriteDataEdited(const QString& text);
    void UpdateLengthHint();
    void btnWriteClick();
    void btnReadClick();
    void btnReadParamsClick();
    void btnWritePowerClick();
    void btnWriteRssiClick();
    void btnCalibrateClick();
    /// Runs a job on the runner and shows its end: read result, log lines, message.
    void RunJob(std::function<RfidOutcome()> job);
    void ShowOutcome(const RfidOutcome& out);
    void AddLog(const std::vector<std::string>& lines);

    AppState& app_;
    RfidModelRules rules_;
    RfidLog log_;
    std::atomic<bool> cancel_{false};
    bool shownOnce_ = false;

    QGroupBox* gpbWrite_;
    QLineEdit* edtWriteData_;
    QLabel* lblInputLength_;
    QCheckBox* chkSimultaneous_;
    QPushButton* btnWrite_;
    QGroupBox* gpbRead_;
    QLabel* lblReadLength_;
    QLineEdit* edtReadLength_;
    QLineEdit* edtReadResult_;
    QPushButton* btnRead_;
    QGroupBox* gpbParams_;
    QLabel* lblPower_;
    QLineEdit* edtPower_;
    QLabel* lblPowerRange_;
    QPushButton* btnWritePower_;
    QLabel* lblRssi_;
    QLineEdit* edtRssi_;
    QLabel* lblRssiRange_;
    QPushButton* btnWriteRssi_;
    QLabel* lblRfidVersion_;
    QLineEdit* edtRfidVersion_;
    QPushButton* btnReadParams_;
    QPushButton* btnCalibrate_;
    QLabel* lblStatus_;
    QPlainTextEdit* memLog_;
    QPushButton* btnClose_;
};

} // namespace vorn
