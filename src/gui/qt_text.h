#pragma once
// Text crossing between the core and the windows: the core holds UTF-8 in std::string, Qt holds
// QString. Every window converts through these two, so the encoding is decided in one place.

#include <QString>
#include <string>
#include <string_view>

namespace vorn {

/// UTF-8 core text as a QString.
inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A QString as UTF-8 core text.
inline std::string S(const QString& text) {
    return text.toStdString();
}

} // namespace vorn
