#pragma once
// Stacks the optional rows of a window (a label, an input, perhaps a hint) whose presence depends on
// the printer model: a window registers each row once, marks rows visible or not, and lays the
// visible ones out from a top position. Only vertical positions change; left positions and sizes stay
// as the window designed them.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// One control as the row manager sees it. The GUI adapts a QWidget; tests record calls.
class RowControl {
public:
    virtual ~RowControl() = default;
    virtual void setVisible(bool visible) = 0;
    virtual void setTop(int y) = 0;
};

/// One row: references to its controls (not owned), visibility, title (for the log line), height.
class TObj_Ult_PrtPara {
public:
    /// Appends a control reference; returns its position in the row.
    int AddControl(RowControl* control);
    void ClearControls() { controls_.clear(); }
    const std::vector<RowControl*>& Controls() const { return controls_; }

    bool Visible = true;
    std::string Title;
    int Height = 0;

private:
    std::vector<RowControl*> controls_;
};

/// The row manager: owns its rows in registration order.
class TObj_Ult_PrtParaManage {
public:
    /// Receives the layout report, one entry of the diagnostic log per layout.
    using ReportSink = std::function<void(std::string_view)>;

    static constexpr int RowGap = 6;

    explicit TObj_Ult_PrtParaManage(ReportSink report = {}) : report_(std::move(report)) {}
    ~TObj_Ult_PrtParaManage() { ClearRows(); }

    /// Appends a new row (visible, no title, height 0) and returns it; the manager owns it.
    TObj_Ult_PrtPara& AddRow();
    /// Destroys every row, last first.
    void ClearRows();
    std::size_t RowCount() const { return rows_.size(); }
    TObj_Ult_PrtPara& Row(std::size_t index) { return *rows_.at(index); }

    /// Hides every control of every row, then shows and stacks the visible rows from `top` with a
    /// 6-pixel gap. Returns the position below the last placed row (`top` when none is visible).
    int LayOut(int top);
    /// Number of rows placed by the last layout.
    int Count() const { return count_; }

private:
    std::vector<std::unique_ptr<TObj_Ult_PrtPara>> rows_;
    int count_ = 0;
    ReportSink report_;
};

} // namespace vorn
