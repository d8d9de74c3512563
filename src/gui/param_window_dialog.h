#pragma once
// The parameter windows: one generic dialog renders the settings model of any parameter window
// (block, numbered keys, named keys) from the core's ParamWindow. Groups of rows are stacked with the
// row layout manager, controls carry the model's control names, every printer exchange (the read
// when shown, Set) runs through the window's ExchangeRunner, and every change the user makes goes
// to the core, which applies the window's input rules; the dialog only shows the result.

#include "gui/tool_dialog.h"
#include "gui/widget_rows.h"
#include "paramset/param_window.h"
#include "paramset/row_layout.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vorn {

class AppState;
class PrinterSelection;

/// Opens the parameter window `windowClass` for the current printer of `selection`, modally.
void ShowParameterWindow(PrinterSelection& selection, const std::string& windowClass, QWidget* parent);

class T_frmParaSet : public ToolDialog {
    Q_OBJECT
public:
    /// The window of `core`; its objectName is the window class. Texts and font come from `app`.
    T_frmParaSet(AppState& app, std::unique_ptr<ParamWindow> core, QWidget* parent = nullptr);
    ~T_frmParaSet() override;

    ParamWindow& Core() { return *core_; }
    /// True once the read that runs when the window is shown has ended.
    bool ReadDone() const { return readDone_; }
    /// The outcome of that read.
    const ReadResult& LastRead() const { return lastRead_; }

    /// Chooses the settings file for Load (`save` false) or Save; "" when the user cancels. The
    /// window asks a file dialog; tests put their own chooser here.
    std::function<QString(bool save)> ChooseSettingsFile;

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        const Setting* setting = nullptr;
        QLabel* label = nullptr;
        QWidget* input = nullptr;
        QLabel* note = nullptr;
        std::vector<QWidget*> parts; ///< radio buttons or address fields
    };
    struct Group {
        std::string control;
        QGroupBox* box = nullptr;
        std::vector<std::size_t> rows;
        int column = 0;
        std::string page;
    };

    void Build();
    QWidget* MakeInput(const Setting& setting, Row& row, QWidget* parent);
    void InitLanguage();
    void LayOut();
    void Refresh();
    void Edited(const std::string& control, const std::string& text);
    void StartRead();
    void btnSetClick();
    void btnLoadClick();
    void btnSaveClick();
    void ShowError(const std::string& text);

    AppState& app_;
    std::unique_ptr<ParamWindow> core_;
    WidgetRows rowControls_;
    std::vector<std::unique_ptr<TObj_Ult_PrtParaManage>> managers_;
    std::vector<Row> rows_;
    std::vector<Group> groups_;
    QTabWidget* pages_ = nullptr;
    std::map<std::string, QWidget*> pageWidgets_;
    QPushButton* btnSet_ = nullptr;
    QPushButton* btnClose_ = nullptr;
    QPushButton* btnLoad_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QLabel* status_ = nullptr;
    bool shownOnce_ = false;
    bool readDone_ = false;
    bool refreshing_ = false;
    ReadResult lastRead_;
};

} // namespace vorn
