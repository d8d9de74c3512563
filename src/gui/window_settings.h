#pragma once
// What the main window keeps between runs: its place on the screen and the printer selected last.
// Kept with QSettings in the user's config folder ($XDG_CONFIG_HOME/vorn-utility/vorn-utility.conf),
// never beside the program, so an installed program and several users each keep their own.

#include "printers/printer_list.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

/// The printer a run ended on, as it stood in the list.
struct RememberedPrinter {
    std::string model;
    std::string port;
};

class WindowSettings {
public:
    /// $XDG_CONFIG_HOME/vorn-utility/vorn-utility.conf (~/.config when XDG_CONFIG_HOME is not set).
    static QString DefaultPath();

    explicit WindowSettings(QString path = DefaultPath()) : path_(std::move(path)) {}

    /// The saved geometry (QWidget::saveGeometry); empty when none was saved.
    QByteArray Geometry() const;
    std::optional<RememberedPrinter> LastPrinter() const;

    /// Stores the geometry and the printer together, when the window closes. False when the file could
    /// not be written (nothing else depends on it: the next run starts as a first run).
    bool Save(const QByteArray& geometry, const std::optional<RememberedPrinter>& printer) const;

private:
    QString path_;
};

/// The row of `lines` (printer list lines) holding `printer`: the first with the same model and port;
/// -1 when the list no longer has it.
int RowOfPrinter(const std::vector<std::string>& lines, const RememberedPrinter& printer);

} // namespace vorn
