#pragma once

#include <QLineEdit>
#include <QRect>
#include <QRegularExpressionValidator>
#include <QString>
#include <QWidget>

namespace vorn {

/// A child control at its fixed place, named as the language file and the tests know it.
template <typename Widget> Widget* Placed(QWidget* parent, const char* name, const QRect& geometry) {
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

/// The same with a first text; the window's language replaces it where the language file has one.
template <typename Widget>
Widget* Placed(QWidget* parent, const char* name, const QRect& geometry, const char* text) {
    auto* widget = Placed<Widget>(parent, name, geometry);
    widget->setText(QString::fromUtf8(text));
    return widget;
}

/// Digits only, at most `length` of them: a numeric field takes no other key.
inline void DigitsOnly(QLineEdit* edit, int length) {
    edit->setMaxLength(length);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

} // namespace vorn
