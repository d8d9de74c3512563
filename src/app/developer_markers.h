#pragma once
// Marker files that turn a machine into a developer machine. A user machine has none of them, so
// no developer question is asked, no diagnostic log is written and no developer row is shown.
//
// Where they live (the defaults of DeveloperMarkers::ForUser):
//   DeveloperMarkerFolder  $XDG_CONFIG_HOME/vorn-utility/developer/  (~/.config/... without XDG)
//   DeveloperMarkerFile    DeveloperMarkerFolder + "developer-mode"   asks the two mode questions
//   DebugMarkerFile        ExeDir + "vorn-debug-mode"                 with the above: DebugMode at once
//   RowsMarkerFile         DeveloperMarkerFolder + "developer-rows"   developer rows of the options page
// The diagnostic log is written below DeveloperMarkerFolder (see diagnostic_log.h).

#include <string>

namespace vorn {

struct DeveloperMarkers {
    std::string DeveloperMarkerFolder; ///< ends with '/'
    std::string DeveloperMarkerFile;
    std::string DebugMarkerFile;
    std::string RowsMarkerFile;

    /// The markers of the current user, for a program running from `exeDir` (ends with '/').
    static DeveloperMarkers ForUser(const std::string& exeDir);
    /// The same layout below another folder (tests).
    static DeveloperMarkers Below(const std::string& developerMarkerFolder, const std::string& exeDir);

    /// True when the developer marker file exists (the mode questions are asked).
    bool DeveloperMachine() const;
    /// True when both the developer marker and the debug marker in ExeDir exist.
    bool DebugForced() const;
    /// True when the rows marker file exists.
    bool RowsMarker() const;
};

} // namespace vorn
