/*
 * Holds rows of controls and places the visible ones under each other. A layout pass uses the
 * rows' current flags and heights, so it must be run again after either changes.
 */
#include "paramset/row_layout.h"

namespace vorn {

int TObj_Ult_PrtPara::AddControl(RowControl* control) {
    controls_.push_back(control);
    return static_cast<int>(controls_.size()) - 1;
}

TObj_Ult_PrtPara& TObj_Ult_PrtParaManage::AddRow() {
    rows_.push_back(std::make_unique<TObj_Ult_PrtPara>());
    return *rows_.back();
}

void TObj_Ult_PrtParaManage::ClearRows() {
    while (!rows_.empty()) {
        rows_.back()->ClearControls();
        rows_.pop_back();
    }
}

// With top 10 and heights 20 and 30, the rows land at 10 and 36 and the result is 72, trailing gap
// included.
int TObj_Ult_PrtParaManage::LayOut(int top) {
    count_ = 0;
    // Hiding comes first so a control shared with a hidden row stays shown.
    for (auto& row : rows_)
        for (auto* control : row->Controls())
            control->setVisible(false);

    std::string report;
    int y = top;
    for (auto& row : rows_) {
        if (!row->Visible)
            continue;
        for (auto* control : row->Controls()) {
            control->setVisible(true);
            control->setTop(y);
        }
        report += "\r\n" + row->Title + ",Top:" + std::to_string(y) + ",TheHeight:" + std::to_string(row->Height) +
                  ",SpaceOfHeight:" + std::to_string(RowGap) + ",sum:" + std::to_string(row->Height + RowGap);
        ++count_;
        y += row->Height + RowGap;
    }
    if (report_)
        report_(report);
    return y;
}

} // namespace vorn
