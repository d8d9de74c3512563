/*
 * Turns a stored port string into a PortSpec by trying the forms in a fixed order: "USB", "NET,",
 * a name with a baud marker, then a parallel name or path. The first form that fits decides, so a
 * bad part inside it gives nullopt and no later form is tried. A /dev path is serial only by its
 * baud marker; without one it comes out as parallel.
 */
#include "device/port_string.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <charconv>

namespace vorn {

namespace {
constexpr std::string_view kBaudMarker = ",BAUDRATE_";
constexpr std::array<int, 6> kBaudRates{4800, 9600, 19200, 38400, 57600, 115200};

/// Decimal digits only (no sign, no spaces), within [lo, hi].
std::optional<int> parseNumber(std::string_view text, int lo, int hi) {
    // Nine digits at most (999999999) fit an int, so the conversion cannot overflow.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so "80x" is caught by the end check; it also takes
    // a minus sign, which the callers' lower bound of 1 turns away.
    if (ec != std::errc() || end != text.data() + text.size() || value < lo || value > hi)
        return std::nullopt;
    return value;
}

/// "<prefix>n" with n >= 1 gives "<device>(n-1)".
std::optional<std::string> numberedDevice(std::string_view name, std::string_view prefix,
                                          std::string_view device) {
    if (!name.starts_with(prefix))
        return std::nullopt;
    auto n = parseNumber(name.substr(prefix.size()), 1, 256);
    if (!n)
        return std::nullopt;
    return std::string(device) + std::to_string(*n - 1);
}

/// A port given as a path must name something under /dev/: the port string comes from an editable
/// list, and a path such as a user's file would otherwise be written to as if it were a printer.
bool acceptableDevicePath(std::string_view path) {
    // A NUL would end the path early in a C call, which would then open another name than the one
    // checked. The size test refuses "/dev/" alone.
    return path.starts_with("/dev/") && path.find("/../") == std::string_view::npos &&
           !path.ends_with("/..") && path.find('\0') == std::string_view::npos && path.size() > 5;
}

std::optional<std::string> devicePath(std::string_view name, std::string_view prefix,
                                      std::string_view device) {
    if (auto numbered = numberedDevice(name, prefix, device))
        return numbered;
    if (acceptableDevicePath(name))
        return std::string(name);
    return std::nullopt;
}
} // namespace

std::optional<PortSpec> ParsePortString(std::string_view s) {
    PortSpec parsed;
    if (s == "USB") {
        parsed.kind = PortSpec::Kind::Usb;
        return parsed;
    }
    if (s.starts_with("NET,")) {
        std::string_view rest = s.substr(4);
        parsed.kind = PortSpec::Kind::Net;
        parsed.tcpPort = kDefaultPrinterTcpPort;
        if (auto colon = rest.find(':'); colon != std::string_view::npos) {
            auto port = parseNumber(rest.substr(colon + 1), 1, 65535);
            if (!port)
                return std::nullopt;
            parsed.tcpPort = static_cast<std::uint16_t>(*port);
            rest = rest.substr(0, colon);
        }
        in_addr addr{};
        std::string host(rest);
        // Only the check counts, addr is dropped; host names fail here.
        if (inet_pton(AF_INET, host.c_str(), &addr) != 1)
            return std::nullopt;
        parsed.host = std::move(host);
        return parsed;
    }
    if (auto marker = s.find(kBaudMarker); marker != std::string_view::npos) {
        // "COM3,BAUDRATE_9600" gives /dev/ttyS2 at 9600, while 14400 passes the range but not the
        // table.
        auto rate = parseNumber(s.substr(marker + kBaudMarker.size()), 1, 1000000);
        if (!rate || std::find(kBaudRates.begin(), kBaudRates.end(), *rate) == kBaudRates.end())
            return std::nullopt;
        auto path = devicePath(s.substr(0, marker), "COM", "/dev/ttyS");
        if (!path)
            return std::nullopt;
        parsed.kind = PortSpec::Kind::Serial;
        parsed.path = std::move(*path);
        parsed.baud = *rate;
        return parsed;
    }
    if (auto path = devicePath(s, "LPT", "/dev/lp")) {
        parsed.kind = PortSpec::Kind::Parallel;
        parsed.path = std::move(*path);
        return parsed;
    }
    return std::nullopt;
}

} // namespace vorn
