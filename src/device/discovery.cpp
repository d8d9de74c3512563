/*
 * Lists serial and parallel ports through libudev, identifies a USB printer model by its VID/PID,
 * and reports USB plug events. Ports are first read into plain records and then filtered by kind,
 * so the filter needs no hardware. Identification tries its rules on one USB device after another
 * until one matches, and leaves the outcome in an INI record in the model's folder. The notifier
 * opens its monitor on construction; events then reach the handlers through ProcessPending, called
 * directly or by the thread that Start creates and Stop ends.
 */
#include "device/discovery.h"

#include "platform/ini.h"
#include "platform/log_sink.h"
#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace vorn {

namespace {
constexpr std::string_view kSerialPrefixes[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
constexpr std::string_view kParallelPrefixes[] = {"/dev/lp", "/dev/usb/lp"};

// Gives the prefix that `node` consists of when only digits follow it, and at least one:
// "/dev/ttyS12" matches, "/dev/ttyS" and "/dev/ttySAC0" do not. The returned view points into the
// prefix table, not into `node`.
template <std::size_t N>
std::optional<std::string_view> matchingPrefix(std::string_view node, const std::string_view (&prefixes)[N]) {
    for (std::string_view p : prefixes) {
        if (!node.starts_with(p) || node.size() == p.size())
            continue;
        std::string_view rest = node.substr(p.size());
        if (std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return p;
    }
    return std::nullopt;
}

/// ttyS2 before ttyS10; families in the order of the prefix tables.
bool naturalLess(const std::string& a, const std::string& b) {
    // Cuts off the trailing digits and compares the text first, then the number: "/dev/ttyS10"
    // becomes ("/dev/ttyS", 10) and sorts after ("/dev/ttyS", 2). A name without a number gets -1
    // and comes before its numbered ones.
    auto split = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
            --i;
        long n = i < s.size() ? std::stol(s.substr(i)) : -1;
        return std::make_pair(s.substr(0, i), n);
    };
    return split(a) < split(b);
}

// The list needs a comma at both ends as well as between names: in ",AB,C," the model "C" is
// found, while "A" is not, because ",A," does not occur.
bool inModelList(std::string_view model, std::string_view list) {
    std::string needle = "," + std::string(model) + ",";
    return list.find(needle) != std::string_view::npos;
}

// The name becomes a single path component below the record root, so separators and the two
// special folder names are refused, as is a NUL, which would cut the path short.
bool usableAsFolderName(std::string_view model) {
    return !model.empty() && model != "." && model != ".." && model.find('/') == std::string_view::npos &&
           model.find('\0') == std::string_view::npos;
}

std::string checkTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    // Taken from the same instant as the seconds and padded to three digits, so 7 ms ends the text
    // in "-007".
    int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d-%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, ms);
    return text;
}

constexpr const char* kSection = "Section_PgmOrCdr__PrtName_UsbVidPidCheck_Res";
constexpr const char* kKeyStr = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Str";
constexpr const char* kKeyNo = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__No";
constexpr const char* kKeyPrtName = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__PrtName";
constexpr const char* kKeyVpid1 = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Vpid1";
constexpr const char* kKeyVpid2 = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Vpid2";
constexpr const char* kKeyTime = "Key_PgmOrCdr__PrtName_UsbVidPidCheck_Res__Time";
constexpr const char* kNoMatchText = "ERROR:PVID does not match this Printer! ";
} // namespace

// A kind other than "COM" or "LPT" takes neither branch and gives an empty list.
std::vector<std::string> SelectPorts(std::string_view kind, const std::vector<PortDeviceInfo>& devices) {
    std::vector<std::string> names;
    for (const auto& d : devices) {
        if (kind == "COM") {
            auto prefix = matchingPrefix(d.devnode, kSerialPrefixes);
            if (!prefix || d.subsystem != "tty" || d.parentSysname.empty())
                continue;
            // The legacy driver creates ttyS0..3 whether or not a UART answers behind them; those
            // hang on the platform device "serial8250", real ones on their PNP, PCI or USB parent.
            if (*prefix == "/dev/ttyS" && (d.parentSysname == "serial8250" || d.parentDriver == "serial8250"))
                continue;
            names.push_back(d.devnode);
        } else if (kind == "LPT") {
            if (matchingPrefix(d.devnode, kParallelPrefixes) &&
                (d.subsystem == "printer" || d.subsystem == "usbmisc"))
                names.push_back(d.devnode);
        }
    }
    std::sort(names.begin(), names.end(), naturalLess);
    // unique drops only neighbouring duplicates, so it depends on the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<PortDeviceInfo> ListPortDevices() {
    std::vector<PortDeviceInfo> out;
    udev* u = udev_new();
    if (u == nullptr)
        return out;
    udev_enumerate* e = udev_enumerate_new(u);
    if (e != nullptr) {
        // Several subsystem matches are alternatives: a device in one of the three is listed.
        for (const char* subsystem : {"tty", "printer", "usbmisc"})
            udev_enumerate_add_match_subsystem(e, subsystem);
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
            udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
            if (dev == nullptr)
                continue;
            PortDeviceInfo info;
            const char* node = udev_device_get_devnode(dev);
            const char* subsystem = udev_device_get_subsystem(dev);
            // libudev returns null for a missing value, from which a std::string must not be
            // built. The text belongs to dev, so it is copied before the unref below.
            info.devnode = node ? node : "";
            info.subsystem = subsystem ? subsystem : "";
            if (udev_device* parent = udev_device_get_parent(dev)) { // owned by dev
                const char* sysname = udev_device_get_sysname(parent);
                const char* driver = udev_device_get_driver(parent);
                info.parentSysname = sysname ? sysname : "";
                info.parentDriver = driver ? driver : "";
            }
            if (!info.devnode.empty())
                out.push_back(std::move(info));
            udev_device_unref(dev);
        }
        udev_enumerate_unref(e);
    }
    udev_unref(u);
    return out;
}

std::vector<std::string> EnumeratePorts(std::string_view kind, Prompter& prompter) {
    // Most machines today have no serial or parallel port at all; that is only worth a word when the
    // user asked for such a port and there is none to offer.
    auto ports = SelectPorts(kind, ListPortDevices());
    if (ports.empty())
        prompter.information("", "no ports present !");
    return ports;
}

// For each device the fixed rules come first and the feature objects second; the first hit ends
// the scan. Without a hit, modelName stays the requested model and failureText is set. The record
// is written in both cases, unless the model name can't serve as a folder name.
UsbIdentifyResult IdentifyUsbModel(std::string_view model, UsbDeviceList& devices,
                                   const UsbIdentityRules& rules, const TextSource& texts,
                                   const std::string& recordRoot) {
    namespace fs = std::filesystem;
    std::string recordPath;
    if (usableAsFolderName(model)) {
        fs::path folder = fs::path(recordRoot) / std::string(model);
        paths::makeDirs(folder.string(), 0700); // a record of the user's, in the user's data folder
        recordPath = (folder / kUsbCheckRecordFile).string();
    } else {
        logMessage(LogLevel::Warning, "device",
                   "no USB check record for the model name \"" + std::string(model) + "\"");
    }

    const auto fixed = rules.FixedUsbRules();
    UsbIdentifyResult result;
    result.modelName = std::string(model);
    bool recordMatch = true;
    const int count = devices.DevInfo_UsbDevCount();
    for (int i = 0; i < count && !result.matched; ++i) {
        std::string identifier;
        if (devices.DevInfo_UsbDevInfo_VidPid(i, identifier) != SdkOk)
            continue;
        for (const auto& rule : fixed) {
            // An empty vidPid has to be excluded, because find would locate it in every identifier
            // and the rule would match whatever device is plugged in.
            if (inModelList(model, rule.group) && !rule.vidPid.empty() &&
                identifier.find(rule.vidPid) != std::string::npos) {
                result.matched = true;
                result.modelName = rule.modelName;
                result.vidPid = rule.shownVidPid + " ,PrtName:" + rule.modelName;
                break;
            }
        }
        // The break above left only the rule loop; without this one a feature object could still
        // replace the fixed match.
        if (result.matched)
            break;
        // The last argument is true only for the final device of the list, with three devices at i
        // = 2.
        if (auto match = rules.FeatureObjectUsbMatch(model, identifier, i == count - 1)) {
            result.matched = true;
            result.modelName = match->modelName;
            result.vidPid = match->vidPid;
            recordMatch = match->recorded;
        }
    }
    if (!result.matched)
        result.failureText = texts.textOf("Lang_All_00210272_11");

    if (!recordPath.empty()) {
        // The exact-name rule of a feature object yields a name without a VID/PID of its own to
        // show, so it leaves Str and No alone.
        if (!result.matched || recordMatch) {
            ini::writeValue(recordPath, kSection, kKeyStr, result.matched ? result.vidPid : kNoMatchText);
            ini::writeValue(recordPath, kSection, kKeyNo, result.matched ? "1" : "0");
        }
        // This is the model asked for, even when a rule has put another name into the result.
        ini::writeValue(recordPath, kSection, kKeyPrtName, std::string(model));
        // Collects the fixed rules that list this model, whether or not one of them matched a
        // device. The first two are recorded, and an absent one is written as an empty value.
        std::vector<std::string> family;
        for (const auto& rule : fixed)
            if (inModelList(model, rule.group))
                family.push_back(rule.vidPid + " ,PrtName:" + rule.modelName);
        // Both lines are written every time, so a record never shows the family of an earlier scan.
        ini::writeValue(recordPath, kSection, kKeyVpid1, family.size() > 0 ? family[0] : "");
        ini::writeValue(recordPath, kSection, kKeyVpid2, family.size() > 1 ? family[1] : "");
        ini::writeValue(recordPath, kSection, kKeyTime, checkTime());
    }
    return result;
}

UsbNotifier::UsbNotifier() {
    udev_ = udev_new();
    if (udev_ == nullptr)
        return;
    // "udev" selects events sent after the udev daemon has processed the device, not the raw
    // kernel ones. If a step here fails, monitor_ stays or becomes null, which makes Fd give -1,
    // ProcessPending do nothing and Start return false.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr)
        return;
    // The filter is installed before receiving is enabled, so events of other devices don't get
    // queued in between.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        udev_monitor_unref(monitor_);
        monitor_ = nullptr;
    }
}

UsbNotifier::~UsbNotifier() {
    // The thread uses monitor_, so it has to be joined before the monitor is released.
    Stop();
    if (monitor_ != nullptr)
        udev_monitor_unref(monitor_);
    if (udev_ != nullptr)
        udev_unref(udev_);
}

// Lets a caller wait for events in its own poll loop and then call ProcessPending, without using
// Start.
int UsbNotifier::Fd() const {
    return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1;
}

std::optional<int> UsbNotifier::EventCode(std::string_view action, std::string_view devtype) {
    if (devtype != "usb_device")
        return std::nullopt;
    if (action == "add")
        return DeviceArrival;
    if (action == "remove")
        return DeviceRemoveComplete;
    return std::nullopt;
}

void UsbNotifier::Dispatch(int code) {
    // Any code other than arrival selects removal_ here; the check below then rejects codes that
    // are neither of the two.
    const Handler& handler = code == DeviceArrival ? arrival_ : removal_;
    if (!handler || (code != DeviceArrival && code != DeviceRemoveComplete))
        return;
    // The handler may run on the notifier's thread, where an escaping exception would end the
    // whole process.
    try {
        handler(*this, code);
    } catch (const std::exception& e) {
        logMessage(LogLevel::Error, "device", std::string("USB notification handler failed: ") + e.what());
    } catch (...) {
        logMessage(LogLevel::Error, "device", "USB notification handler failed");
    }
}

void UsbNotifier::ProcessPending() {
    if (monitor_ == nullptr)
        return;
    for (;;) {
        // The zero timeout makes this drain what is queued and return, rather than wait for the
        // next event.
        pollfd p{Fd(), POLLIN, 0};
        // POLLERR too: after a burst of events overflows the socket, the receive below takes the
        // pending error (and returns nothing), so the next poll does not report it again.
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLERR)))
            return;
        udev_device* dev = udev_monitor_receive_device(monitor_);
        if (dev == nullptr)
            return;
        const char* action = udev_device_get_action(dev);
        const char* devtype = udev_device_get_devtype(dev);
        auto code = EventCode(action ? action : "", devtype ? devtype : "");
        // EventCode has already turned the strings owned by dev into a number, so dev can go
        // before the handler runs.
        udev_device_unref(dev);
        if (code)
            Dispatch(*code);
    }
}

bool UsbNotifier::Start() {
    // A thread not yet joined counts as started, so a second call returns true and creates
    // nothing. Without a monitor there is no thread and the answer is false.
    if (monitor_ == nullptr || thread_.joinable())
        return thread_.joinable();
    // The thread polls without a timeout, so Stop needs a descriptor of its own to wake it.
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0)
        return false;
    thread_ = std::thread([this] {
        for (;;) {
            pollfd p[2] = {{Fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
            int n = ::poll(p, 2, -1);
            if (n < 0 && errno == EINTR)
                continue;
            // The stop request is looked at before the monitor, so events still queued at that
            // moment are not dispatched by this thread.
            if (n < 0 || (p[1].revents & POLLIN))
                return;
            // A closed monitor descriptor stays "ready" for good: stop rather than spin on it.
            if (p[0].revents & POLLNVAL) {
                logMessage(LogLevel::Warning, "device", "USB monitor failed; no more USB notifications");
                return;
            }
            ProcessPending();
        }
    });
    return true;
}

// Wakes the thread and waits for it, including a handler that is still running. The descriptor is
// closed only after the join, because the thread polls it until then. A repeated call finds no
// thread and -1, and does nothing; Start can then be used again with a new descriptor.
void UsbNotifier::Stop() {
    if (thread_.joinable()) {
        // An eventfd takes its value as an 8-byte integer, and a nonzero count makes it readable.
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(stopFd_, &one, sizeof one);
        thread_.join();
    }
    if (stopFd_ >= 0) {
        ::close(stopFd_);
        stopFd_ = -1;
    }
}

} // namespace vorn
