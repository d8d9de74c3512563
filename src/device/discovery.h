#pragma once
// What is attached to the machine: serial and parallel ports for the printer list editor, the USB
// scan that recognises the exact model behind a USB printer (leaving a check record), and a
// notifier of USB arrival and removal.

#include "device/sdk.h"
#include "platform/prompter.h"
#include "platform/text_source.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct udev;
struct udev_monitor;

namespace vorn {

// --- ports -------------------------------------------------------------------------------------------

/// One serial or parallel device node as udev describes it.
struct PortDeviceInfo {
    std::string devnode;       ///< "/dev/ttyUSB0", "/dev/lp0", "/dev/usb/lp0"
    std::string subsystem;     ///< "tty", "printer", "usbmisc"
    std::string parentSysname; ///< "" when the node has no parent device (virtual terminals)
    std::string parentDriver;
};

/// The port names of `kind` ("COM", "LPT", "TCPIP") among `devices`, in natural order. "COM": the
/// hardware serial devices /dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM* (a ttyS node of the legacy 8250
/// driver without a port behind it is left out); "LPT": /dev/lp* and /dev/usb/lp*; "TCPIP": none on
/// this platform (network printers are entered by address).
std::vector<std::string> SelectPorts(std::string_view kind, const std::vector<PortDeviceInfo>& devices);

/// The serial and parallel device nodes udev knows (empty when udev cannot be asked).
std::vector<PortDeviceInfo> ListPortDevices();

/// The port names of `kind` on this machine. Without any port of that kind, shows "no ports
/// present !" and gives the empty list. Called when the user asks for such a port.
std::vector<std::string> EnumeratePorts(std::string_view kind, Prompter& prompter);

// --- USB model identification ------------------------------------------------------------------------

/// One fixed rule of the USB identity check.
struct UsbIdentityRule {
    std::string group;       ///< model list, comma-separated with a leading and a trailing comma
    std::string vidPid;      ///< "VID_hhhh&PID_hhhh" looked for in the identifier text (exact case)
    std::string modelName;   ///< the model a match yields
    std::string shownVidPid; ///< the VID/PID text written to the check record
};

/// What the current feature object's rules yield for one device.
struct UsbFeatureMatch {
    std::string modelName; ///< the effective model name the rule yields
    std::string vidPid;    ///< the text written as the record's Str
    bool recorded = true;  ///< false for a rule that leaves the record's Str and No as they are
};

/// Where the scan gets its rules: the catalogue's fixed table and the current model feature object.
class UsbIdentityRules {
public:
    virtual ~UsbIdentityRules() = default;
    /// The fixed rules, in the order they are tried.
    virtual std::vector<UsbIdentityRule> FixedUsbRules() const = 0;
    /// The current feature object's own test of the identifier text of one device, for the model given
    /// to the scan; `lastDevice` is true for the last attached device (some rules apply only there).
    virtual std::optional<UsbFeatureMatch>
    FeatureObjectUsbMatch(std::string_view model, std::string_view identifier, bool lastDevice) const = 0;
};

struct UsbIdentifyResult {
    bool matched = false;
    /// The model name the matching rule yields, else the model given to the scan.
    std::string modelName;
    /// The VID/PID text written as the record's Str (only for the record).
    std::string vidPid;
    /// The text of "Lang_All_00210272_11" when nothing matched, else "".
    std::string failureText;
};

inline constexpr const char* kUsbCheckRecordFile = "UsbVidPidCheck_Res.ini";

/// Scans the attached USB devices for `model` (the caller runs it only for models of the USB
/// identification group) and writes the check record into `recordRoot`/<model>/. A model name that
/// cannot be a folder name ("", ".", "..", one holding "/") gets no record. Record writes that fail
/// are not reported, as the record only serves service staff.
UsbIdentifyResult IdentifyUsbModel(std::string_view model, UsbDeviceList& devices,
                                   const UsbIdentityRules& rules, const TextSource& texts,
                                   const std::string& recordRoot);

// --- USB notifier ------------------------------------------------------------------------------------

/// A udev monitor of USB devices coming and going, in the manner of the device-change messages:
/// the arrival handler gets 0x8000, the removal handler 0x8004. Handlers run on the thread that
/// calls ProcessPending (the GUI polls Fd()), or on the notifier's own thread after Start(); set
/// them before either. A handler's exception is logged, never passed on.
class UsbNotifier {
public:
    using Handler = std::function<void(UsbNotifier&, int code)>;
    static constexpr int DeviceArrival = 0x8000;
    static constexpr int DeviceRemoveComplete = 0x8004;

    UsbNotifier();
    ~UsbNotifier();
    UsbNotifier(const UsbNotifier&) = delete;
    UsbNotifier& operator=(const UsbNotifier&) = delete;

    void SetArrivalHandler(Handler handler) { arrival_ = std::move(handler); }
    void SetRemovalHandler(Handler handler) { removal_ = std::move(handler); }

    /// False when udev could not be reached (no notifications then; everything else works).
    bool Active() const { return monitor_ != nullptr; }
    /// Readable when events are waiting; -1 when not active.
    int Fd() const;
    /// Takes every waiting event and calls the handlers. Never blocks.
    void ProcessPending();
    /// Runs ProcessPending on a thread of its own until Stop() or destruction.
    bool Start();
    void Stop();

    /// The device-change code of a udev event, or nullopt when no handler is due: only whole USB
    /// devices ("usb_device") count, as the interface notifications did.
    static std::optional<int> EventCode(std::string_view action, std::string_view devtype);
    /// Calls the handler of `code` (if any), catching what it throws.
    void Dispatch(int code);

private:
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    Handler arrival_;
    Handler removal_;
    std::thread thread_;
    int stopFd_ = -1;
};

} // namespace vorn
