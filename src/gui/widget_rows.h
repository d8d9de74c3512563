#pragma once
// Qt side of the row layout manager: adapts QWidgets to RowControl and owns the adapters, so a window
// registers its widgets by pointer and the manager moves them.

#include "paramset/row_layout.h"

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

namespace vorn {

class WidgetRowControl final : public RowControl {
public:
    explicit WidgetRowControl(QWidget* widget) : widget_(widget) {}
    void setVisible(bool visible) override {
        if (widget_)
            widget_->setVisible(visible);
    }
    void setTop(int y) override {
        if (widget_)
            widget_->move(widget_->x(), y);
    }
    QWidget* widget() const { return widget_; }

private:
    QPointer<QWidget> widget_;
};

/// Owns one adapter per widget; hand `of(widget)` to TObj_Ult_PrtPara::AddControl.
class WidgetRows {
public:
    RowControl* of(QWidget* widget) {
        for (auto& adapter : adapters_)
            if (adapter->widget() == widget)
                return adapter.get();
        adapters_.push_back(std::make_unique<WidgetRowControl>(widget));
        return adapters_.back().get();
    }

private:
    std::vector<std::unique_ptr<WidgetRowControl>> adapters_;
};

} // namespace vorn
