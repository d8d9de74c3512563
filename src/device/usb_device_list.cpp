#include "device/system_sdk.h"
#include "device/usb_descriptors.h"

#include <libusb.h>
#include <memory>

namespace vorn {

namespace {
/// "bus-port.port..." of a device: its instance text when it has no serial number.
std::string portPath(libusb_device* dev) {
    std::uint8_t ports[8];
    int n = libusb_get_port_numbers(dev, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(dev));
    for (int i = 0; i < n; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

std::string serialNumber(libusb_device* dev, const libusb_device_descriptor& desc) {
    if (desc.iSerialNumber == 0)
        return {};
    libusb_device_handle* handle = nullptr;
    if (libusb_open(dev, &handle) != LIBUSB_SUCCESS)
        return {};
    unsigned char text[256] = {};
    int n = libusb_get_string_descriptor_ascii(handle, desc.iSerialNumber, text, sizeof text - 1);
    libusb_close(handle);
    return n > 0 ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(n))
                 : std::string();
}
} // namespace

int LibusbDeviceList::DevInfo_UsbDevCount() {
    snapshot_.clear();
    libusb_context* ctx = nullptr;
    if (libusb_init(&ctx) != LIBUSB_SUCCESS)
        return 0;
    libusb_device** list = nullptr;
    ssize_t count = libusb_get_device_list(ctx, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(list[i], &desc) != LIBUSB_SUCCESS)
            continue;
        std::string instance = serialNumber(list[i], desc);
        if (instance.empty())
            instance = portPath(list[i]);
        snapshot_.push_back(UsbIdentifierText(desc.idVendor, desc.idProduct, instance));
    }
    if (list != nullptr)
        libusb_free_device_list(list, 1);
    libusb_exit(ctx);
    return static_cast<int>(snapshot_.size());
}

int LibusbDeviceList::DevInfo_UsbDevInfo_VidPid(int index, std::string& identifier) {
    return UsbIdentifierAt(snapshot_, index, identifier);
}

} // namespace vorn
