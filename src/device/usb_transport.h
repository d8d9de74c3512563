#pragma once
// libusb plumbing shared by the USB transport and the USB device list.

#include "device/usb_descriptors.h"

#include <libusb.h>
#include <string>
#include <vector>

namespace vorn {

/// The alternate settings of a device's active configuration, in order (empty when unreadable).
std::vector<UsbAltSettingInfo> DescribeActiveConfig(libusb_device* device);

/// "VID_hhhh&PID_hhhh" of the first attached device with a usable printer interface; SdkNotFound
/// when there is none.
int FindUsbPrinterVidPid(std::string& vidPid);

} // namespace vorn
