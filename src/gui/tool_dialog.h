#pragma once
// The base of the modal tool windows: a QDialog that owns the ExchangeRunner of its printer exchanges.
// Closing it while an exchange runs (its close button, Escape, the title bar) waits for the exchange
// to end, with events flowing, and then closes; the exchange's result then goes nowhere.

#include "gui/exchange_runner.h"

#include <QDialog>

namespace vorn {

class ToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit ToolDialog(QWidget* parent = nullptr);

    /// The runner of this window's exchanges.
    ExchangeRunner& Runner() { return *runner_; }

    /// Waits for a running exchange, then closes as QDialog does.
    void done(int result) override;

private:
    ExchangeRunner* runner_;
};

} // namespace vorn
