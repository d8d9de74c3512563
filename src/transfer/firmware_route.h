#pragma once
// Which way a printer's firmware is replaced, as the main window's firmware button decides it: the
// package download, the packet update ("BIN"), or the printer's USB device-firmware-upgrade mode
// served by the standard tool dfu-util. The decision is data (catalogue lists, switches, the
// printer's "update_method" answer, the USB identity); the exchanges it needs are here too, so the
// main window and vornctl decide the same way.

#include "protocol/context.h"
#include "transfer/firmware_file.h"
#include "transfer/firmware_update.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class PrinterSelection;

enum class FirmwareRoute {
    Package, ///< TfrmGDL
    Packet,  ///< TfrmDFU_Tulkar (the "BIN" method)
    Dfu,     ///< the USB DFU mode and dfu-util
};

/// "package", "bin", "dfu".
std::string_view FirmwareRouteName(FirmwareRoute route);
/// The route of a name of FirmwareRouteName; nullopt for any other text.
std::optional<FirmwareRoute> ParseFirmwareRoute(std::string_view name);
/// The file kind a route sends: a package for Package, a BIN image otherwise.
FirmwareKind FirmwareKindOfRoute(FirmwareRoute route);

/// The command that switches a printer into its USB DFU mode before dfu-util takes over.
enum class DfuModeCommand {
    None,        ///< "DFUWithoutCMD": the printer is switched by hand
    DfuModeText, ///< "ZZZDFUMODE" CR LF
    BinaryMode,  ///< 1D 75 55 AA ("Pesk_DfuMode")
};
std::vector<std::uint8_t> DfuModeCommandBytes(DfuModeCommand command);

/// What the firmware button looks at for the current printer.
struct FirmwareRouteInputs {
    std::string currentModel, listedModel;
    /// Catalogue lists: "IsbtnGDL", "Tulkar_DFU", "DFUWithoutCMD", "Pesk_DfuMode".
    std::string isbtnGdl, tulkarDfu, dfuWithoutCmd, peskDfuMode;
    bool updateMethodSwitch = false; ///< "FTNNo_Dfu_UpdateMethod1"
};
FirmwareRouteInputs CollectFirmwareRouteInputs(const PrinterSelection& selection);

/// True for a model of GroupFirmwareUsbCheck under either of its names.
bool InFirmwareUsbCheckGroup(const FirmwareRouteInputs& in);
/// True when the printer is asked for its update method first (the switch is on and the model is
/// outside GroupFirmwareUsbCheck).
bool AsksUpdateMethod(const FirmwareRouteInputs& in);

/// The printer's answer to getval "update_method".
struct UpdateMethodAnswer {
    bool opened = false; ///< false: the TSPL port did not open (openResult says why); nothing asked
    int openResult = 0;
    std::string reply; ///< the answer as text; "" when the read failed or nothing came
};
/// Opens the TSPL port, sends getval "update_method", waits 200 ms, reads to the end (up to 512
/// bytes), closes. Shows nothing.
UpdateMethodAnswer QueryUpdateMethod(ProtocolContext& ctx);

/// The chooser's method names and the language keys of their display texts.
inline constexpr std::string_view kMethodDfu = "DFU 01";
inline constexpr std::string_view kMethodBin = "BIN 01";
std::string_view MethodDisplayKey(std::string_view method);

/// How the chooser opens for a printer's answer: "DFU" (any case) preselects "DFU 01" and locks the
/// choice, "BIN" preselects "BIN 01" and locks; any other answer preselects nothing.
struct MethodPreset {
    std::string method; ///< "" when nothing is preselected
    bool locked = false;
};
MethodPreset PresetForUpdateMethod(std::string_view reply);

/// The method an OK of the chooser stands for: "BIN" for "BIN 01", "DFU" for anything else.
std::string_view UpdateMethodOfChoice(std::string_view method);

/// Where the DFU method leads, and what the external route sends first.
struct FirmwarePlan {
    FirmwareRoute route = FirmwareRoute::Dfu;
    DfuModeCommand mode = DfuModeCommand::DfuModeText; ///< Dfu only
};

/// The external route's mode command for the model: none for "DFUWithoutCMD" (the model name and a
/// comma), 1D 75 55 AA for "Pesk_DfuMode", else "ZZZDFUMODE"; the models of GroupFirmwareUsbCheck
/// always get "ZZZDFUMODE".
DfuModeCommand ExternalModeCommand(const FirmwareRouteInputs& in);

/// The DFU method's route: "IsbtnGDL" leads to the package download, "Tulkar_DFU" to the packet
/// update; a model of GroupFirmwareUsbCheck whose attached printer already reports the update USB
/// identity (`usbIdentity` is asked only then) to the packet update; everything else to the external
/// route.
FirmwarePlan PlanForDfuMethod(const FirmwareRouteInputs& in, const std::function<std::string()>& usbIdentity);

/// The plan of the whole button for a chosen method ("BIN" or "DFU", compared without case).
FirmwarePlan PlanForMethod(std::string_view method, const FirmwareRouteInputs& in,
                           const std::function<std::string()>& usbIdentity);

// --- the external DFU tool --------------------------------------------------------------------------

/// The Debian package that brings dfu-util, named in the message when the tool is missing.
inline constexpr std::string_view kDfuUtilPackage = "dfu-util";
/// The key of "Option.ini" (section "Option") that may name the tool's path.
inline constexpr std::string_view kDfuUtilOptionKey = "DfuUtil";

/// The dfu-util to start: `configured` (a path from Option.ini) when it is set, else the first
/// executable "dfu-util" in an absolute folder of `pathVariable` (relative and empty entries, which
/// would mean the current folder, are skipped). nullopt when there is none.
std::optional<std::string> FindDfuUtil(std::string_view configured, std::string_view pathVariable);

/// dfu-util for the application: Option.ini's "DfuUtil", else PATH of the environment.
std::optional<std::string> FindDfuUtilFor(const PrinterSelection& selection);

/// The message of a missing dfu-util, naming the Debian package to install.
FirmwareOutcome DfuToolMissing(const TextSource& texts);

/// The arguments dfu-util gets for an image file: download it to the device ("-D FILE").
std::vector<std::string> DfuUtilArguments(const std::string& imagePath);

/// The external route: checks that the image is still the checked copy, sends the mode command
/// through the TSPL port (none for DFUWithoutCMD; an open result other than 0 and 5 stops with
/// "_Err_OpenPort"), waits while the printer restarts as a USB DFU device, then runs `toolPath` with
/// DfuUtilArguments of a private copy of the image (the tool never reads a file that could still
/// change) and waits for it. Success when the tool ends with 0. `copyDir` holds the private copy
/// (created 0700; the copy is 0600 and removed afterwards).
FirmwareOutcome RunDfuUpdate(ProtocolContext& ctx, DfuModeCommand mode, const FirmwareFile& image,
                             const std::string& toolPath, const std::string& copyDir);

/// The folder for the private copy: $XDG_CACHE_HOME/vorn-utility/ (default ~/.cache/vorn-utility/).
std::string FirmwareCopyDir();

/// The pause after the mode command while the printer starts again as a USB DFU device.
inline constexpr int kDfuModeSwitchWaitMs = 4000;

} // namespace vorn
