/*
 * Decides how firmware reaches a printer, and carries out the route that uses the external
 * dfu-util program. CollectFirmwareRouteInputs copies what the decision depends on out of the
 * selection, and PlanForMethod turns those values and the chosen method into a route and a mode
 * command. For the Dfu route, FindDfuUtilFor locates the tool and RunDfuUpdate does the work:
 * recheck the file, copy it, switch the printer's mode, release the port, wait, start the tool.
 * Failures are returned as outcomes with a key and a text.
 */
#include "transfer/firmware_route.h"

#include "app/printer_selection.h"
#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/log_sink.h"
#include "platform/process.h"
#include "platform/text_fill.h"
#include "protocol/text_exchange.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

constexpr const char* kTag = "firmware";
/// The pause before the update method's answer is read, and its capacity.
constexpr int kUpdateMethodWaitMs = 200;

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// A folder can carry the execute permission too, hence the test for a regular file. stat follows
// symbolic links, so a link to a program is accepted.
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

FirmwareOutcome Failure(std::string key, std::string text, std::optional<int> code = std::nullopt) {
    return FirmwareOutcome{FirmwareOutcome::Kind::Failure, std::move(key), std::move(text), code};
}

/// Writes the checked bytes to a new private file in `dir`; its path, or "" when that failed.
std::string WritePrivateCopy(const std::string& dir, const std::vector<std::uint8_t>& bytes) {
    if (!paths::makeDirs(dir, 0700))
        return {};
    // The name is appended directly, so `dir` must end with a slash, as the result of
    // FirmwareCopyDir does.
    std::string name = dir + "firmware-XXXXXX";
    // mkostemp replaces the X characters in place, so `name` holds the real path afterwards.
    // O_CLOEXEC keeps the descriptor from being inherited by a program started later.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return {};
    std::size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`. An interrupted
    // call is repeated; any other error, or a result of 0, leaves `done` short and the copy counts
    // as failed.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = done == bytes.size() && ::close(fd) == 0;
    if (!ok) {
        ::unlink(name.c_str());
        return {};
    }
    return name;
}

} // namespace

// These names are also what ParseFirmwareRoute accepts, so changing one changes both directions.
// The Packet route is called "bin".
std::string_view FirmwareRouteName(FirmwareRoute route) {
    switch (route) {
    case FirmwareRoute::Package:
        return "package";
    case FirmwareRoute::Packet:
        return "bin";
    case FirmwareRoute::Dfu:
        return "dfu";
    }
    return "dfu";
}

std::optional<FirmwareRoute> ParseFirmwareRoute(std::string_view name) {
    // Matching goes through FirmwareRouteName, which keeps the two functions inverse to each
    // other. The comparison is exact: "dfu" is found, "DFU" is not. A new route must be added to
    // this list to be parsed.
    for (FirmwareRoute route : {FirmwareRoute::Package, FirmwareRoute::Packet, FirmwareRoute::Dfu})
        if (FirmwareRouteName(route) == name)
            return route;
    return std::nullopt;
}

// Packet and Dfu both send a plain image; only the package route needs sections.
FirmwareKind FirmwareKindOfRoute(FirmwareRoute route) {
    return route == FirmwareRoute::Package ? FirmwareKind::Package : FirmwareKind::Bin;
}

std::vector<std::uint8_t> DfuModeCommandBytes(DfuModeCommand command) {
    switch (command) {
    case DfuModeCommand::None:
        return {};
    case DfuModeCommand::DfuModeText: {
        // A string_view leaves out the literal's terminating zero, so exactly 12 bytes are sent.
        const std::string_view text = "ZZZDFUMODE\r\n";
        return {text.begin(), text.end()};
    }
    case DfuModeCommand::BinaryMode:
        return {0x1D, 0x75, 0x55, 0xAA};
    }
    return {};
}

FirmwareRouteInputs CollectFirmwareRouteInputs(const PrinterSelection& selection) {
    FirmwareRouteInputs in;
    in.currentModel = selection.App().CurrentModel;
    in.listedModel = selection.App().ListedModel;
    in.isbtnGdl = selection.List("IsbtnGDL");
    in.tulkarDfu = selection.List("Tulkar_DFU");
    in.dfuWithoutCmd = selection.List("DFUWithoutCMD");
    in.peskDfuMode = selection.List("Pesk_DfuMode");
    in.updateMethodSwitch = selection.FeatureSwitchOn("FTNNo_Dfu_UpdateMethod1");
    return in;
}

// Either model name is enough, so a printer counts when only its listed model belongs to the
// group.
bool InFirmwareUsbCheckGroup(const FirmwareRouteInputs& in) {
    return InBuiltinGroup(in.currentModel, BuiltinGroupId::GroupFirmwareUsbCheck) ||
           InBuiltinGroup(in.listedModel, BuiltinGroupId::GroupFirmwareUsbCheck);
}

bool AsksUpdateMethod(const FirmwareRouteInputs& in) {
    return in.updateMethodSwitch && !InFirmwareUsbCheckGroup(in);
}

// openResult is stored before the early return so that the caller can report why the port did not
// open. `opened` tells that case apart from a printer that gave an empty reply.
UpdateMethodAnswer QueryUpdateMethod(ProtocolContext& ctx) {
    UpdateMethodAnswer answer;
    PortGuard port(ctx.link, SdkKind::Tspl);
    answer.openResult = port.result();
    if (!port.opened())
        return answer;
    answer.opened = true;
    answer.reply = QueryGetvalToEnd(ctx, "\"update_method\"", kUpdateMethodWaitMs);
    return answer;
}

std::string_view MethodDisplayKey(std::string_view method) {
    if (method == kMethodDfu)
        return "Lang_All_00010009_11";
    if (method == kMethodBin)
        return "Lang_All_00010009_12";
    return "";
}

// Case is ignored but the whole reply must match: "Bin" selects the BIN method, while " BIN" with
// a leading space gives an empty preset.
MethodPreset PresetForUpdateMethod(std::string_view reply) {
    const std::string upper = Upper(reply);
    if (upper == "DFU")
        return {std::string(kMethodDfu), true};
    if (upper == "BIN")
        return {std::string(kMethodBin), true};
    return {};
}

// Whatever is not the BIN method becomes "DFU", an empty choice included. PlanForMethod falls back
// the same way.
std::string_view UpdateMethodOfChoice(std::string_view method) {
    return method == kMethodBin ? "BIN" : "DFU";
}

// The first match wins. A model of the USB check group gets the text command even if it is also
// listed in dfuWithoutCmd or peskDfuMode, and a model in no list gets it as well.
DfuModeCommand ExternalModeCommand(const FirmwareRouteInputs& in) {
    if (InFirmwareUsbCheckGroup(in))
        return DfuModeCommand::DfuModeText;
    if (InGroupTrailing(in.currentModel, in.dfuWithoutCmd))
        return DfuModeCommand::None;
    if (InGroup(in.currentModel, in.peskDfuMode))
        return DfuModeCommand::BinaryMode;
    return DfuModeCommand::DfuModeText;
}

// The order decides for a model found in several lists: isbtnGdl comes before tulkarDfu, and both
// come before the USB identity. That identity is asked for only when the group matches, since &&
// stops early, and an empty function is tested first because calling it would throw. Only the last
// return can carry a mode command.
FirmwarePlan PlanForDfuMethod(const FirmwareRouteInputs& in,
                              const std::function<std::string()>& usbIdentity) {
    if (InGroup(in.currentModel, in.isbtnGdl))
        return {FirmwareRoute::Package, DfuModeCommand::None};
    if (InGroup(in.currentModel, in.tulkarDfu))
        return {FirmwareRoute::Packet, DfuModeCommand::None};
    // A printer of this generation that already runs its update mode reports the update identity.
    if (InFirmwareUsbCheckGroup(in) && usbIdentity &&
        usbIdentity().find(UpdateUsbPrefix) != std::string::npos)
        return {FirmwareRoute::Packet, DfuModeCommand::None};
    return {FirmwareRoute::Dfu, ExternalModeCommand(in)};
}

FirmwarePlan PlanForMethod(std::string_view method, const FirmwareRouteInputs& in,
                           const std::function<std::string()>& usbIdentity) {
    // BIN is settled here without looking at the model lists or asking for the USB identity.
    if (Upper(method) == "BIN")
        return {FirmwareRoute::Packet, DfuModeCommand::None};
    return PlanForDfuMethod(in, usbIdentity);
}

std::optional<std::string> FindDfuUtil(std::string_view configured, std::string_view pathVariable) {
    // A configured path is final: if it is not an executable file the result is empty, and PATH is
    // not searched in its place.
    if (!configured.empty()) {
        const std::string path(configured);
        if (IsExecutableFile(path))
            return path;
        return std::nullopt;
    }
    std::size_t start = 0;
    // For "/usr/bin:/opt/x" the colon is at 8, so the first folder is characters 0 to 7 and the
    // next search starts at 9. With a trailing colon, start equals the size; substr still allows
    // that and gives an empty folder, which is skipped.
    while (start <= pathVariable.size()) {
        const std::size_t colon = pathVariable.find(':', start);
        const std::string_view folder = pathVariable.substr(
            start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        // An empty or relative entry would start a "dfu-util" of whatever folder we stand in.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate(folder);
            // A folder that already ends in a slash, such as "/", gets no second one.
            if (candidate.back() != '/')
                candidate += '/';
            candidate += "dfu-util";
            if (IsExecutableFile(candidate))
                return candidate;
        }
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    return std::nullopt;
}

std::optional<std::string> FindDfuUtilFor(const PrinterSelection& selection) {
    const AppState& app = selection.App();
    std::string configured = app.Catalogue().ReadOptionIni(kDfuUtilOptionKey);
    // A relative path in Option.ini means the program folder, as the files folder does.
    if (!configured.empty() && configured.front() != '/')
        configured = app.ExeDir() + configured;
    const char* path = std::getenv("PATH");
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    return FindDfuUtil(configured, path ? path : "");
}

FirmwareOutcome DfuToolMissing(const TextSource& texts) {
    return Failure("FormFirmware_ErrNoDfuUtil",
                   ReplaceAll(texts.textOf("FormFirmware_ErrNoDfuUtil"), "{0}", kDfuUtilPackage));
}

std::vector<std::string> DfuUtilArguments(const std::string& imagePath) {
    // In dfu-util, -D downloads, which means writing the named file to the device.
    return {"-D", imagePath};
}

// The steps that can fail without the printer come first. Once the mode command has gone out, the
// printer may have left its normal mode, so the file check and the copy must stay ahead of it.
FirmwareOutcome RunDfuUpdate(ProtocolContext& ctx, DfuModeCommand mode, const FirmwareFile& image,
                             const std::string& toolPath, const std::string& copyDir) {
    const TextSource& texts = ctx.texts;
    const FirmwareFileProblem problem = CheckFirmwareFileUnchanged(image);
    if (problem != FirmwareFileProblem::None) {
        FirmwareCheck check;
        // Only the problem is set; section number and offset stay 0 because the file was already
        // checked for structure when it was loaded.
        check.problem = problem;
        return Failure(std::string(FirmwareProblemKey(problem)), FirmwareProblemText(texts, check));
    }
    // The copy exists before the printer is touched: a full disk leaves the printer as it was.
    const std::string copy = WritePrivateCopy(copyDir, image.bytes);
    if (copy.empty())
        return Failure("FormFirmware_ErrCopy",
                       ReplaceAll(texts.textOf("FormFirmware_ErrCopy"), "{0}", copyDir));
    // Removes the copy on every return from here on, the port failures included. It lives until
    // the function ends, so the file is still there while the tool runs.
    struct RemoveCopy {
        std::string path;
        ~RemoveCopy() { ::unlink(path.c_str()); }
    } removeCopy{copy};

    if (mode != DfuModeCommand::None) {
        PrinterLink& link = ctx.link;
        PortGuard port(link, SdkKind::Tspl);
        if (!port.opened())
            return Failure("_Err_OpenPort", ErrorTextWithCode(texts, "_Err_OpenPort", port.result()),
                           port.result());
        const int written = link.WritePort(DfuModeCommandBytes(mode));
        // Closed by hand before the result is examined; otherwise the guard would hold the port
        // through the wait below.
        port.close();
        if (written != SdkOk)
            return Failure("_Err_WriteData", ErrorTextWithCode(texts, "_Err_WriteData", written), written);
        // The tool is started only after this pause, which gives the printer time to change mode.
        link.clock().sleepMs(kDfuModeSwitchWaitMs);
    }

    logMessage(LogLevel::Info, kTag, "starting " + toolPath + " -D " + copy);
    // The tool is given the private copy, so a change to the user's own file during the update
    // does not reach the printer.
    const process::ProcessResult run =
        process::startProgram(toolPath, DfuUtilArguments(copy), true, process::ChildOutput::ToStderr);
    if (!run.started())
        return Failure("FormFirmware_ErrDfuStart",
                       ReplaceAll(texts.textOf("FormFirmware_ErrDfuStart"), "{0}", run.message));
    if (run.exited && run.exitCode == 0)
        return FirmwareOutcome{FirmwareOutcome::Kind::Success, "_DownloadSuccess",
                               texts.textOf("_DownloadSuccess"), std::nullopt};
    // Exit code 74 puts "74" in the message and in the outcome's code. A tool ended by signal 9
    // puts "signal 9" in the message and leaves the code unset, so a signal number is not mistaken
    // for an exit code.
    const std::string how =
        run.exited ? std::to_string(run.exitCode) : "signal " + std::to_string(run.signal);
    return Failure("FormFirmware_ErrDfuTool", ReplaceAll(texts.textOf("FormFirmware_ErrDfuTool"), "{0}", how),
                   run.exited ? std::optional<int>(run.exitCode) : std::nullopt);
}

// Relative values of either variable are ignored, so the folder does not depend on the working
// directory. With XDG_CACHE_HOME unset and HOME=/home/user the result is
// /home/user/.cache/vorn-utility/; with neither usable it is /tmp/.cache/vorn-utility/.
std::string FirmwareCopyDir() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string dir;
    if (cache != nullptr && cache[0] == '/') {
        dir = cache;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.cache";
    }
    // `dir` is never empty here: it either starts with a slash or ends in "/.cache", so back() is
    // valid.
    if (dir.back() != '/')
        dir += '/';
    return dir + "vorn-utility/";
}

} // namespace vorn
