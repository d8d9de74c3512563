#pragma once
// Choosing the printer interface and endpoints of a USB device from its descriptors, and the texts
// that name a USB device. Plain data in, plain data out: testable without hardware.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr std::uint8_t kUsbClassPrinter = 7;

struct UsbEndpointInfo {
    std::uint8_t address = 0;    ///< bit 7 set: IN
    std::uint8_t attributes = 0; ///< bits 0-1: transfer type (2 bulk)
    std::uint16_t maxPacketSize = 0;
};

/// One alternate setting of one interface, in configuration order.
struct UsbAltSettingInfo {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::uint8_t interfaceClass = 0;
    std::uint8_t interfaceSubClass = 0;
    std::uint8_t interfaceProtocol = 0;
    std::vector<UsbEndpointInfo> endpoints;
};

struct UsbPrinterInterface {
    int interfaceNumber = 0;
    int alternateSetting = 0;
    std::uint8_t outEndpoint = 0;
    /// 0 when the printer cannot be read (unidirectional interface).
    std::uint8_t inEndpoint = 0;
    std::uint16_t inPacketSize = 0;
};

/// The first printer-class interface with a bulk OUT endpoint. Among its alternate settings the
/// bidirectional one (protocol 2, bulk IN and OUT) wins over the unidirectional one (protocol 1);
/// the IEEE 1284.4 setting (protocol 3) wraps data in its own packets and is never used raw.
std::optional<UsbPrinterInterface> ChoosePrinterInterface(std::span<const UsbAltSettingInfo> settings);

/// "VID_hhhh&PID_hhhh", upper-case hexadecimal.
std::string UsbVidPidText(std::uint16_t vendorId, std::uint16_t productId);

/// "USB\VID_hhhh&PID_hhhh\<instance>", the instance being the serial number, or the bus and port
/// path when the device has no readable serial number. Bytes outside printable ASCII and the
/// separator "\" are dropped from the instance, since devices report what they like.
std::string UsbIdentifierText(std::uint16_t vendorId, std::uint16_t productId, std::string_view instance);

} // namespace vorn
