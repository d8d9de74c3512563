#include "gui/language_font.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>

namespace vorn {

QFont WithLanguageFont(QFont base, const LanguageFont& font) {
    if (!font.name.empty())
        base.setFamily(QString::fromStdString(font.name));
    if (font.size && *font.size > 0)
        base.setPointSize(*font.size);
    return base;
}

namespace {
void applyTo(QWidget* widget, const LanguageFont& font) {
    widget->setFont(WithLanguageFont(widget->font(), font));
}
} // namespace

bool TakesLanguageFont(const QWidget* widget) {
    if (!widget)
        return false;
    if (qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
        qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QGroupBox*>(widget) ||
        qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QTabWidget*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return true;
    // A panel is a plain frame; scroll areas, progress bars and the like are frames too but keep
    // their fonts.
    return widget->metaObject() == &QFrame::staticMetaObject;
}

void ApplyLanguageFont(QWidget* window, const LanguageFont& font) {
    if (!window)
        return;
    applyTo(window, font);
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (!TakesLanguageFont(child))
            continue;
        applyTo(child, font);
    }
    FitCaptionsToText(window);
}

void FitCaptionsToText(QWidget* window) {
    // An empty label is a line the window fills later (a status or a value): it keeps its place,
    // or it would show the first letter of its text.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            label->adjustSize();
    }
}

} // namespace vorn
