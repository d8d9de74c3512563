#pragma once
// libusb plumbing shared by the USB transport and the USB device list.

#include "device/usb_descriptors.h"

#include <libusb.h>
#include <span>
#include <string>
#include <vector>

namespace vorn {

/// A libusb context, ended on destruction.
struct UsbContext {
    libusb_context* ctx = nullptr;
    /// LIBUSB_SUCCESS or a libusb error code.
    int init() { return libusb_init(&ctx); }
    UsbContext() = default;
    UsbContext(const UsbContext&) = delete;
    UsbContext& operator=(const UsbContext&) = delete;
    ~UsbContext() {
        if (ctx != nullptr)
            libusb_exit(ctx);
    }
};

/// The devices attached when it was made (empty when the list cannot be read), freed on destruction.
struct UsbDeviceSnapshot {
    libusb_device** list = nullptr;
    ssize_t count = 0;
    explicit UsbDeviceSnapshot(libusb_context* ctx) { count = libusb_get_device_list(ctx, &list); }
    UsbDeviceSnapshot(const UsbDeviceSnapshot&) = delete;
    UsbDeviceSnapshot& operator=(const UsbDeviceSnapshot&) = delete;
    ~UsbDeviceSnapshot() {
        if (list != nullptr)
            libusb_free_device_list(list, 1);
    }
    std::span<libusb_device*> devices() const {
        return count > 0 ? std::span<libusb_device*>(list, static_cast<std::size_t>(count))
                         : std::span<libusb_device*>();
    }
};

/// The alternate settings of a device's active configuration, in order (empty when unreadable).
std::vector<UsbAltSettingInfo> DescribeActiveConfig(libusb_device* device);

/// "VID_hhhh&PID_hhhh" of the first attached device with a usable printer interface; SdkNotFound
/// when there is none.
int FindUsbPrinterVidPid(std::string& vidPid);

} // namespace vorn
