/*
 * Finds the first attached USB printer and drives it through synchronous libusb bulk transfers.
 * Opening walks the device list, picks an interface from the copied descriptors, takes it from the
 * kernel driver and claims it, then hands handle and context to the transport. From then on the
 * transport owns both, and closing undoes these steps in reverse. Looking up the ids alone follows
 * the same search but opens no device.
 */
#include "device/usb_transport.h"

#include "device/io_result.h"
#include "device/sdk.h"
#include "device/transports.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vorn {

namespace {
// Bulk IN reads must take whole packets, or a printer that sends more than we asked for makes the
// transfer overflow; read into a buffer of many packets and keep the rest for the next read.
constexpr int kInBufferSize = 16384;
constexpr int kOutChunkSize = 16384;

// Owns the libusb context, the open handle and the claimed interface. A null handle_ marks the
// port as closed, and reads and writes then return SdkNotOpen.
class UsbTransport final : public Transport {
public:
    UsbTransport(std::unique_ptr<UsbContext> ctx, libusb_device_handle* handle, UsbPrinterInterface iface,
                 bool reattach)
        : ctx_(std::move(ctx)), handle_(handle), iface_(iface), reattach_(reattach), in_(kInBufferSize) {}
    ~UsbTransport() override { close(0); }

    int writeAll(const std::uint8_t* data, std::size_t length, int stallMs) override {
        if (handle_ == nullptr)
            return SdkNotOpen;
        if (data == nullptr && length > 0)
            return SdkBadArgument;
        std::size_t done = 0;
        while (done < length) {
            // A write of 40000 bytes goes out as 16384, 16384 and 7232. The stall time applies to
            // each transfer, not to the whole write, so a long job on a slow printer is not cut
            // short.
            int chunk = static_cast<int>(std::min<std::size_t>(length - done, kOutChunkSize));
            int sent = 0;
            int rc = libusb_bulk_transfer(handle_, iface_.outEndpoint, const_cast<std::uint8_t*>(data + done),
                                          chunk, &sent, static_cast<unsigned>(std::max(stallMs, 1)));
            // Count what the printer took even when the transfer timed out: it must not be sent twice.
            done += static_cast<std::size_t>(std::max(sent, 0));
            // A timeout after some bytes is progress: the loop goes on from the new position with
            // a fresh stall time. A timeout with nothing sent falls through and fails the write.
            if (rc == LIBUSB_ERROR_TIMEOUT && sent > 0)
                continue;
            if (rc != LIBUSB_SUCCESS)
                return ResultFromLibusb(rc, IoPhase::Write);
        }
        return SdkOk;
    }

    int readSome(std::uint8_t* buffer, std::size_t capacity, int timeoutMs, std::size_t& got) override {
        got = 0;
        if (handle_ == nullptr)
            return SdkNotOpen;
        // A write-only interface looks like a silent line: success with no bytes, which ends
        // GatherRead without an error.
        if (capacity == 0 || iface_.inEndpoint == 0)
            return SdkOk;
        // The device is asked only when the last transfer is used up. If 512 bytes arrive and the
        // caller takes 100, the next calls get the other 412 from in_ without a transfer and
        // without waiting.
        if (pendingPos_ == pendingEnd_) {
            int received = 0;
            // libusb takes a timeout of 0 as no limit at all, so at least 1 ms is passed.
            int rc = libusb_bulk_transfer(handle_, iface_.inEndpoint, in_.data(), kInBufferSize, &received,
                                          static_cast<unsigned>(std::max(timeoutMs, 1)));
            // A timeout is no failure here: bytes that came before it are kept, and without them
            // got stays 0.
            if (rc != LIBUSB_SUCCESS && !(rc == LIBUSB_ERROR_TIMEOUT))
                return ResultFromLibusb(rc, IoPhase::Read);
            pendingPos_ = 0;
            pendingEnd_ = static_cast<std::size_t>(std::max(received, 0));
        }
        got = std::min(capacity, pendingEnd_ - pendingPos_);
        std::memcpy(buffer, in_.data() + pendingPos_, got);
        pendingPos_ += got;
        return SdkOk;
    }

    QuietGaps quietGaps() const override { return QuietGapsForUsb(); }

    // May be called more than once: the destructor calls it again after an explicit close, and the
    // null handle makes that a no-op. The stall time is not needed, because writeAll returns only
    // when its transfers have ended.
    int close(int) override {
        if (handle_ == nullptr)
            return SdkOk;
        // The order matters: the kernel driver can bind only to a released interface, both calls
        // need the open handle, and the handle must be closed before its context ends.
        libusb_release_interface(handle_, iface_.interfaceNumber);
        // Give the printer back to the kernel's printer driver, so printing through the system's
        // queue works again after we are done.
        if (reattach_)
            libusb_attach_kernel_driver(handle_, iface_.interfaceNumber);
        libusb_close(handle_);
        handle_ = nullptr;
        ctx_.reset();
        return SdkOk;
    }

private:
    std::unique_ptr<UsbContext> ctx_;
    libusb_device_handle* handle_;
    UsbPrinterInterface iface_;
    bool reattach_;
    // Bytes from pendingPos_ up to pendingEnd_ were received but not yet handed out; equal
    // positions mean the buffer is used up.
    std::vector<std::uint8_t> in_;
    std::size_t pendingPos_ = 0;
    std::size_t pendingEnd_ = 0;
};
} // namespace

// Copies the fields out, so the result stays valid after libusb's descriptor is freed. Settings of
// one interface stay next to each other, in the order the device gives them.
std::vector<UsbAltSettingInfo> DescribeActiveConfig(libusb_device* device) {
    std::vector<UsbAltSettingInfo> out;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS || config == nullptr)
        return out;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& d = itf.altsetting[a];
            UsbAltSettingInfo info;
            info.interfaceNumber = d.bInterfaceNumber;
            info.alternateSetting = d.bAlternateSetting;
            info.interfaceClass = d.bInterfaceClass;
            info.interfaceSubClass = d.bInterfaceSubClass;
            info.interfaceProtocol = d.bInterfaceProtocol;
            for (int e = 0; e < d.bNumEndpoints; ++e)
                info.endpoints.push_back({d.endpoint[e].bEndpointAddress, d.endpoint[e].bmAttributes,
                                          d.endpoint[e].wMaxPacketSize});
            out.push_back(std::move(info));
        }
    }
    libusb_free_config_descriptor(config);
    return out;
}

int FindUsbPrinterVidPid(std::string& vidPid) {
    vidPid.clear();
    UsbContext ctx;
    if (int rc = ctx.init(); rc != LIBUSB_SUCCESS)
        return ResultFromLibusb(rc, IoPhase::Open);
    // Declared after the context, so it is destroyed first: the device list must be freed before
    // libusb_exit.
    UsbDeviceSnapshot list(ctx.ctx);
    for (libusb_device* dev : list.devices()) {
        auto settings = DescribeActiveConfig(dev);
        if (!ChoosePrinterInterface(settings))
            continue;
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != LIBUSB_SUCCESS)
            continue;
        vidPid = UsbVidPidText(desc.idVendor, desc.idProduct);
        return SdkOk;
    }
    return SdkNotFound;
}

// Every failure after libusb_open has to close the handle by hand, and give the interface back if
// it was detached, since the transport that would do so does not exist yet.
std::unique_ptr<Transport> OpenUsbPrinterTransport(int& result, std::string& vidPid) {
    vidPid.clear();
    auto ctx = std::make_unique<UsbContext>();
    if (int rc = ctx->init(); rc != LIBUSB_SUCCESS) {
        result = ResultFromLibusb(rc, IoPhase::Open);
        return nullptr;
    }
    UsbDeviceSnapshot list(ctx->ctx);
    for (libusb_device* dev : list.devices()) {
        auto settings = DescribeActiveConfig(dev);
        auto iface = ChoosePrinterInterface(settings);
        if (!iface)
            continue;
        libusb_device_descriptor desc{};
        libusb_get_device_descriptor(dev, &desc);
        libusb_device_handle* handle = nullptr;
        if (int rc = libusb_open(dev, &handle); rc != LIBUSB_SUCCESS) {
            // The first printer is the one "USB" means; an unusable first printer is reported, not
            // silently replaced by another one.
            result = ResultFromLibusb(rc, IoPhase::Open);
            return nullptr;
        }
        bool reattach = false;
        // Only 1 means a driver is bound. 0 and error codes, such as on platforms without this
        // call, go straight on to the claim, which then decides.
        if (libusb_kernel_driver_active(handle, iface->interfaceNumber) == 1) {
            int rc = libusb_detach_kernel_driver(handle, iface->interfaceNumber);
            if (rc != LIBUSB_SUCCESS) {
                libusb_close(handle);
                result = ResultFromLibusb(rc, IoPhase::Open);
                return nullptr;
            }
            reattach = true;
        }
        int rc = libusb_claim_interface(handle, iface->interfaceNumber);
        // An alternate setting can be selected only on a claimed interface, hence the order.
        if (rc == LIBUSB_SUCCESS && iface->alternateSetting != 0)
            rc = libusb_set_interface_alt_setting(handle, iface->interfaceNumber, iface->alternateSetting);
        if (rc != LIBUSB_SUCCESS) {
            libusb_release_interface(handle, iface->interfaceNumber);
            if (reattach)
                libusb_attach_kernel_driver(handle, iface->interfaceNumber);
            libusb_close(handle);
            result = ResultFromLibusb(rc, IoPhase::Open);
            return nullptr;
        }
        vidPid = UsbVidPidText(desc.idVendor, desc.idProduct);
        result = SdkOk;
        // The context moves into the transport and outlives this function. The open handle keeps
        // its own reference to the device, so freeing the list on return does not invalidate it.
        return std::make_unique<UsbTransport>(std::move(ctx), handle, *iface, reattach);
    }
    result = SdkNotFound;
    return nullptr;
}

} // namespace vorn
