#pragma once
// Port strings as the printer list stores them, parsed into what a transport needs:
//   "USB"                                  first USB printer-class interface
//   "NET,a.b.c.d" or "NET,a.b.c.d:port"    TCP, port 9100 unless given
//   "<serial name>,BAUDRATE_<rate>"        "COMn" (= /dev/ttyS(n-1)) or a /dev path
//   "LPTn" (= /dev/lp(n-1)) or a /dev path  parallel
// Nothing here touches a device.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

struct PortSpec {
    enum class Kind { Usb, Serial, Parallel, Net };
    Kind kind = Kind::Usb;
    /// Device path (serial, parallel).
    std::string path;
    /// Serial line rate.
    int baud = 0;
    /// Dotted IPv4 address and TCP port (network).
    std::string host;
    std::uint16_t tcpPort = 9100;
};

/// The TCP port a "NET," string without ":port" uses: the printers' raw printing port.
inline constexpr std::uint16_t kDefaultPrinterTcpPort = 9100;

/// Parses a port string; nullopt for anything outside the grammar (unknown form, a rate that is not
/// one of 4800, 9600, 19200, 38400, 57600, 115200, a malformed address, a path outside /dev/ or
/// with "..").
std::optional<PortSpec> ParsePortString(std::string_view portString);

} // namespace vorn
