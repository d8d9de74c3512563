/*
 * Lists every attached USB device, printer or not, as an identifier text. The count call takes a
 * new snapshot and the lookup by index reads from it, so an index belongs to the latest count. The
 * instance part is the serial number, or the bus and port path when none can be read.
 */
#include "device/system_sdk.h"
#include "device/usb_descriptors.h"
#include "device/usb_transport.h"

namespace vorn {

namespace {
/// "bus-port.port..." of a device: its instance text when it has no serial number.
std::string portPath(libusb_device* dev) {
    // Bus 1, ports 2 and 3 give "1-2.3". With no port numbers, or a negative error result, the
    // loop is skipped and the bus number stands alone.
    std::uint8_t ports[8];
    int n = libusb_get_port_numbers(dev, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(dev));
    for (int i = 0; i < n; ++i)
        path += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return path;
}

// Reading the string needs an open device, which may be refused for lack of permission; each
// failure gives an empty text, so the caller falls back to the port path.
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
    UsbContext ctx;
    if (ctx.init() != LIBUSB_SUCCESS)
        return 0;
    UsbDeviceSnapshot list(ctx.ctx);
    for (libusb_device* dev : list.devices()) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != LIBUSB_SUCCESS)
            continue;
        std::string instance = serialNumber(dev, desc);
        if (instance.empty())
            instance = portPath(dev);
        snapshot_.push_back(UsbIdentifierText(desc.idVendor, desc.idProduct, instance));
    }
    return static_cast<int>(snapshot_.size());
}

int LibusbDeviceList::DevInfo_UsbDevInfo_VidPid(int index, std::string& identifier) {
    return UsbIdentifierAt(snapshot_, index, identifier);
}

} // namespace vorn
