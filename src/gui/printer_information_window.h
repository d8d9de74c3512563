#pragma once
// The printer information window: production date, print-head length and firmware version of the
// current printer, read once when the window is shown. The readout itself lives in
// tools/printer_information; this window fills its rows from the result.

#include "gui/tool_dialog.h"
#include "gui/widget_rows.h"
#include "paramset/row_layout.h"
#include "tools/printer_information.h"

class QFrame;
class QLabel;
class QPushButton;

namespace vorn {

class AppState;

/// Opens `T_frmPrinterInformation` modally for the current printer of `app`.
void ShowPrinterInformationWindow(AppState& app, QWidget* parent);

class T_frmPrinterInformation : public ToolDialog {
    Q_OBJECT
public:
    /// Decides the rows for the current printer of `app` (ListedModel, CurrentModel) and lays them out.
    T_frmPrinterInformation(AppState& app, QWidget* parent = nullptr);

    /// Applies the language, marks the shown rows pending and starts reading them from the printer on
    /// the window's runner; each row is filled as soon as it is read. Runs once, just after the
    /// window first appears.
    void ReadInformation();
    /// The readout of the last ReadInformation, once it ended.
    const PrinterInformation& Information() const { return information_; }
    const PrinterInformationRules& Rules() const { return rules_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void InitLanguage();
    void LayOutRows();
    void ShowRows(const PrinterInformation& information);

    AppState& app_;
    PrinterInformationRules rules_;
    PrinterInformation information_;
    bool shownOnce_ = false;

    QFrame* pnlRows_;
    QLabel* lblProduceDate_;
    QLabel* lblProduceDateValue_;
    QLabel* lblPrintLength_;
    QLabel* lblPrintLengthValue_;
    QLabel* lblFirmwareVersion_;
    QLabel* lblFirmwareVersionValue_;
    QPushButton* btnClose_;
    QLabel* lblStatus_;
    WidgetRows widgetRows_;
    TObj_Ult_PrtParaManage rows_;
};

} // namespace vorn
