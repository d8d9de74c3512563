/*
 * Reads and writes the INI file through a QSettings object made afresh in each call, so the class
 * itself holds only the path. RowOfPrinter then looks up the remembered printer in the current
 * list.
 */
#include "gui/window_settings.h"

#include "platform/paths.h"

#include <QSettings>

namespace vorn {
namespace {
constexpr const char* kGeometryKey = "MainWindow/geometry";
constexpr const char* kModelKey = "MainWindow/lastPrinterModel";
constexpr const char* kPortKey = "MainWindow/lastPrinterPort";
} // namespace

QString WindowSettings::DefaultPath() {
    return QString::fromStdString(paths::userConfigDir() + "vorn-utility.conf");
}

QByteArray WindowSettings::Geometry() const {
    const QSettings settings(path_, QSettings::IniFormat);
    return settings.value(kGeometryKey).toByteArray();
}

std::optional<RememberedPrinter> WindowSettings::LastPrinter() const {
    const QSettings settings(path_, QSettings::IniFormat);
    // Half a pair counts as no printer, since the row search needs both model and port.
    if (!settings.contains(kModelKey) || !settings.contains(kPortKey))
        return std::nullopt;
    return RememberedPrinter{settings.value(kModelKey).toString().toStdString(),
                             settings.value(kPortKey).toString().toStdString()};
}

bool WindowSettings::Save(const QByteArray& geometry, const std::optional<RememberedPrinter>& printer) const {
    // The user's own folder: private, as the other folders of the user's data are.
    const std::string folder = paths::userConfigDir();
    // Only the default path gets its folder made here; with another path the user's folder is not
    // created.
    if (path_ == DefaultPath() && !paths::makeDirs(folder, 0700))
        return false;
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kGeometryKey, geometry);
    if (printer) {
        settings.setValue(kModelKey, QString::fromStdString(printer->model));
        settings.setValue(kPortKey, QString::fromStdString(printer->port));
    } else {
        // Without this, LastPrinter would go on returning the printer of an earlier run.
        settings.remove(kModelKey);
        settings.remove(kPortKey);
    }
    // setValue changes memory only; sync writes the file, and only after it does the status tell
    // of a failed write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

int RowOfPrinter(const std::vector<std::string>& lines, const RememberedPrinter& printer) {
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const PrinterEntry entry = ParsePrinterLine(lines[row]);
        if (entry.Model == printer.model && entry.PortString == printer.port)
            return static_cast<int>(row);
    }
    return -1;
}

} // namespace vorn
