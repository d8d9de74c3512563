#pragma once
// The language font: each window applies the font of the current language section ("_FontName",
// "_FontSize", "_FontCharset") to itself and to its text-bearing controls when it is shown.
//
// "_FontCharset" is a Windows character-set number; Qt picks the script from the font and the text
// itself, so the number is read (a missing or malformed one is tolerated) but has no effect here.

#include "app/localization.h"

#include <QFont>

class QWidget;

namespace vorn {

/// True for the kinds of control that take the language font: labels, buttons, radio buttons, check
/// boxes, list and tree views, group boxes, edits, tab (page) controls, combo boxes, text edits and
/// plain panels (QFrame). Other controls keep their fonts.
bool TakesLanguageFont(const QWidget* widget);

/// Applies `font` to `window` and to every control below it that TakesLanguageFont, then
/// FitCaptionsToText. The name is applied first; a size that is missing keeps the designed
/// size, so the window always finishes its setup.
void ApplyLanguageFont(QWidget* window, const LanguageFont& font);

/// Resizes every label below `window` that has a text to fit it; an empty label keeps its place.
void FitCaptionsToText(QWidget* window);

/// `base` with the language font's name and, when it has one, its size (the rule ApplyLanguageFont
/// applies to each control). A window built before its language is known sets this on itself once
/// and lets its controls inherit it.
QFont WithLanguageFont(QFont base, const LanguageFont& font);

} // namespace vorn
