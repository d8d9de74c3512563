#pragma once
// The SDK contract over the real transports (TCP, serial, parallel, USB) and the USB device list
// over libusb. The application creates one SystemSdks and hands its set() to the PrinterLink.

#include "device/sdk.h"
#include "device/transport.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vorn {

/// One printer SDK object kind. The three SDKs differ only in the command language their callers
/// speak; the transports are the same.
class TransportSdk final : public TsplSdk {
public:
    explicit TransportSdk(IoTimeouts timeouts = {});
    ~TransportSdk() override;
    TransportSdk(const TransportSdk&) = delete;
    TransportSdk& operator=(const TransportSdk&) = delete;

    int PrinterCreator(SdkHandle* handle, std::string_view model) override;
    int PrinterDestroy(SdkHandle* handle) override;
    int PortOpen(SdkHandle handle, std::string_view portString) override;
    int PortClose(SdkHandle handle) override;
    int WriteData(SdkHandle handle, const std::uint8_t* data, std::uint32_t length) override;
    int ReadData(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity,
                 std::uint32_t* count) override;
    int ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int zero, std::uint32_t capacity,
                    std::uint8_t flagA, std::uint8_t flagB, std::uint32_t* count) override;
    int DiscardInput(SdkHandle handle, std::uint32_t* dropped) override;
    /// Sends the key-value query of "serial_no" and reads the answer (waiting up to 1 s for it).
    int TSPL_GetSN(SdkHandle handle, std::array<std::uint8_t, 32>& buffer) override;
    /// The identity of the USB printer this SDK has open, else of the first attached USB printer.
    int GetVidPid(std::array<std::uint8_t, 64>& buffer) override;

    const IoTimeouts& timeouts() const { return timeouts_; }

private:
    struct Object;
    Object* find(SdkHandle handle) const;
    /// `listing`: ReadDataEOF's longer quiet gap of the port's transport.
    int read(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* count,
             bool listing);

    IoTimeouts timeouts_;
    std::vector<std::unique_ptr<Object>> objects_;
};

/// The frame TSPL_GetSN sends: getval of "serial_no" in the printers' key-value control protocol.
const std::vector<std::uint8_t>& SerialNumberQuery();

/// Fills the 32-byte serial number buffer from a printer's answer: the text up to the first byte
/// <= 32, without surrounding double quotes, at most 31 bytes, zero-filled.
void SerialNumberFromReply(std::span<const std::uint8_t> reply, std::array<std::uint8_t, 32>& buffer);

/// The USB device list over libusb. DevInfo_UsbDevCount takes a snapshot that the identifier
/// queries then read, so indices stay stable while a scan walks them.
class LibusbDeviceList final : public UsbDeviceList {
public:
    int DevInfo_UsbDevCount() override;
    int DevInfo_UsbDevInfo_VidPid(int index, std::string& identifier) override;

private:
    std::vector<std::string> snapshot_;
};

/// The three SDK objects and the USB device list of the running program.
struct SystemSdks {
    explicit SystemSdks(IoTimeouts timeouts = {}) : tspl(timeouts), cpcl(timeouts), esc(timeouts) {}
    TransportSdk tspl, cpcl, esc;
    LibusbDeviceList usbDevices;
    SdkSet set() { return SdkSet{tspl, cpcl, esc}; }
};

} // namespace vorn
