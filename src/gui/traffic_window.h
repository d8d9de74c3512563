#pragma once
// The traffic window (service and developer use): the last exchanges the printer link recorded, each
// as time, direction, port, hexadecimal bytes and printable text, refreshed while it is open, and
// saved as JSON lines on request. It only reads the recorder; passwords were masked when recorded.
// Not modal, so it stays open beside the tool windows.

#include "device/traffic_recorder.h"
#include "platform/text_source.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <span>
#include <string>

class QPushButton;
class QTableWidget;
class QTimer;

namespace vorn {

class AppState;
class TrafficRecorder;

/// The bytes as text: printable ASCII as it is, CR and LF as "\r" and "\n", everything else ".".
QString TrafficPrintable(std::span<const std::uint8_t> bytes);
/// The direction column: "FormTraffic_DirTx" for what went to the printer, "FormTraffic_DirRx" for
/// what came back (the saved file keeps "tx" and "rx").
std::string TrafficDirectionText(const TextSource& texts, TrafficDirection direction);

class T_frmTraffic : public QDialog {
    Q_OBJECT
public:
    T_frmTraffic(AppState& app, TrafficRecorder& recorder, QWidget* parent = nullptr);

    /// Fills the table again when something was recorded since the last fill.
    void Refresh();
    /// Writes the records shown as JSON lines to `path` (owner-only file); false when it cannot.
    bool SaveTo(const QString& path);

private:
    void btnSaveClick();

    AppState& app_;
    TrafficRecorder& recorder_;
    std::uint64_t shownCount_ = UINT64_MAX;
    QTableWidget* lvTraffic_;
    QPushButton* btnSave_;
    QPushButton* btnClear_;
    QPushButton* btnClose_;
    QTimer* refreshTimer_;
};

/// Opens the traffic window into `open`, or raises the one `open` still holds (one at a time; the
/// window deletes itself when closed).
void ShowTrafficWindow(AppState& app, TrafficRecorder& recorder, QWidget* parent,
                       QPointer<T_frmTraffic>& open);

} // namespace vorn
