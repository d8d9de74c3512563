/*
 * Builds the paths of the marker files and answers questions by looking for those files. The disk
 * is checked at each question, so a marker added or removed while the program runs changes the
 * next answer.
 */
#include "app/developer_markers.h"

#include "platform/paths.h"

#include <filesystem>

namespace vorn {

namespace {
bool fileExists(const std::string& path) {
    // With an error_code, a check that fails counts as "no file" instead of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}
} // namespace

DeveloperMarkers DeveloperMarkers::ForUser(const std::string& exeDir) {
    return Below(paths::userConfigDir() + "developer/", exeDir);
}

DeveloperMarkers DeveloperMarkers::Below(const std::string& developerMarkerFolder,
                                         const std::string& exeDir) {
    DeveloperMarkers m;
    m.DeveloperMarkerFolder = developerMarkerFolder;
    if (!m.DeveloperMarkerFolder.empty() && m.DeveloperMarkerFolder.back() != '/')
        m.DeveloperMarkerFolder += '/';
    m.DeveloperMarkerFile = m.DeveloperMarkerFolder + "developer-mode";
    // exeDir is used as given, without the slash repair above, so it must already end with '/'.
    m.DebugMarkerFile = exeDir + "vorn-debug-mode";
    m.RowsMarkerFile = m.DeveloperMarkerFolder + "developer-rows";
    return m;
}

bool DeveloperMarkers::DeveloperMachine() const {
    return fileExists(DeveloperMarkerFile);
}

bool DeveloperMarkers::DebugForced() const {
    return DeveloperMachine() && fileExists(DebugMarkerFile);
}

bool DeveloperMarkers::RowsMarker() const {
    return fileExists(RowsMarkerFile);
}

} // namespace vorn
