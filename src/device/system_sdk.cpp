/*
 * Carries out the SDK calls on real transports. A handle is looked up among the objects this SDK
 * owns, the port string picks the function that opens the transport, and reads and writes then go
 * through that transport. An object has to be created before its port is opened, and the port
 * opened before data moves; calls that need an earlier step answer with SdkNoPrinterObject or
 * SdkNotOpen. Nothing here takes a lock, so the calls on one SDK must not overlap.
 */
#include "device/system_sdk.h"

#include "device/port_string.h"
#include "device/transports.h"
#include "device/usb_transport.h"
#include "platform/log_sink.h"

#include <algorithm>

namespace vorn {

namespace {
// No tool sleeps before asking for the serial number (the SDK call does the exchange itself), so
// this read gives the printer a full second to answer.
constexpr int kSerialNumberWindowMs = 1000;

// Zeroes the whole buffer first, so a shorter text leaves no old bytes behind it:
// "VID_1234&PID_5678" fills 17 of 64 bytes and 47 stay zero. Longer text is cut at the buffer's
// size, with no zero at the end.
void copyText(std::string_view text, std::span<std::uint8_t> buffer) {
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy_n(text.begin(), std::min(text.size(), buffer.size()), buffer.begin());
}
} // namespace

struct TransportSdk::Object : SdkObject {
    std::string model;
    // Null means closed; this pointer is the only record of whether the port is open.
    std::unique_ptr<Transport> port;
    /// Identity of the USB printer this object opened ("" for other ports).
    std::string usbVidPid;
};

const std::vector<std::uint8_t>& SerialNumberQuery() {
    // The SDK's own fixed frame: ESC FS "& V1 getval "serial_no"" CR LF, as the printer firmware's
    // control protocol spells a getval.
    static const std::vector<std::uint8_t> frame = [] {
        // A \x escape takes in every hex digit that follows. The '&' ends this one, but a digit or
        // a letter from A to F placed there would become part of it.
        const std::string text = "\x1b\x1c& V1 getval \"serial_no\"\r\n";
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }();
    return frame;
}

// Leading bytes <= 32 are skipped before the text starts. A reply of CR LF "AB12" CR LF gives AB12
// and 28 zero bytes. A double quote ends the text only if one also opened it.
void SerialNumberFromReply(std::span<const std::uint8_t> reply, std::array<std::uint8_t, 32>& buffer) {
    buffer.fill(0);
    std::size_t i = 0;
    while (i < reply.size() && reply[i] <= 32)
        ++i;
    bool quoted = i < reply.size() && reply[i] == '"';
    if (quoted)
        ++i;
    std::size_t n = 0;
    // n + 1 keeps the last byte free, so even a cut serial number is followed by a zero.
    for (; i < reply.size() && n + 1 < buffer.size(); ++i) {
        std::uint8_t b = reply[i];
        if (b <= 32 || (quoted && b == '"'))
            break;
        buffer[n++] = b;
    }
}

TransportSdk::TransportSdk(IoTimeouts timeouts) : timeouts_(timeouts) {}

TransportSdk::~TransportSdk() {
    for (auto& o : objects_)
        if (o->port)
            o->port->close(timeouts_.writeStallMs);
}

// Compares addresses only and never follows the handle, which is why a stale one can be passed in.
// Null matches no entry.
TransportSdk::Object* TransportSdk::find(SdkHandle handle) const {
    // Only objects we created and have not destroyed are accepted: a stale handle must not reach
    // freed memory.
    for (const auto& o : objects_)
        if (o.get() == handle)
            return o.get();
    return nullptr;
}

int TransportSdk::PrinterCreator(SdkHandle* handle, std::string_view model) {
    if (handle == nullptr)
        return SdkBadArgument;
    auto object = std::make_unique<Object>();
    object->model = std::string(model);
    *handle = object.get();
    // The move hands over ownership but leaves the object where it is, so the address already in
    // *handle stays valid, also when the vector grows.
    objects_.push_back(std::move(object));
    return SdkOk;
}

int TransportSdk::PrinterDestroy(SdkHandle* handle) {
    if (handle == nullptr)
        return SdkBadArgument;
    // Looked up before the caller's handle is cleared. A second call with the same variable then
    // finds null and returns SdkNoPrinterObject.
    Object* o = find(*handle);
    *handle = nullptr;
    if (o == nullptr)
        return SdkNoPrinterObject;
    int result = SdkOk;
    if (o->port)
        result = o->port->close(timeouts_.writeStallMs);
    // Frees the object, so o must not be used after this; the close result was taken before.
    std::erase_if(objects_, [o](const std::unique_ptr<Object>& p) { return p.get() == o; });
    return result;
}

int TransportSdk::PortOpen(SdkHandle handle, std::string_view portString) {
    Object* o = find(handle);
    if (o == nullptr)
        return SdkNoPrinterObject;
    if (o->port)
        return SdkStillOpen;
    auto parsed = ParsePortString(portString);
    if (!parsed) {
        logMessage(LogLevel::Warning, "device", "invalid port string: " + std::string(portString));
        return SdkBadPortString;
    }
    int result = SdkOpenFailed;
    switch (parsed->kind) {
    case PortSpec::Kind::Usb:
        o->port = OpenUsbPrinterTransport(result, o->usbVidPid);
        break;
    case PortSpec::Kind::Serial:
        o->port = OpenSerialTransport(parsed->path, parsed->baud, result);
        break;
    case PortSpec::Kind::Parallel:
        o->port = OpenParallelTransport(parsed->path, result);
        break;
    case PortSpec::Kind::Net:
        o->port = OpenTcpTransport(parsed->host, parsed->tcpPort, timeouts_.connectMs, result);
        break;
    }
    // A caller told SdkOk would go on to write, so success without a transport is turned into a
    // failure.
    if (!o->port && result == SdkOk)
        result = SdkOpenFailed;
    if (result != SdkOk)
        logMessage(LogLevel::Info, "device",
                   "open " + std::string(portString) + " failed: " + std::to_string(result) + " " +
                       ResultCodeText(result));
    return result;
}

int TransportSdk::PortClose(SdkHandle handle) {
    Object* o = find(handle);
    if (o == nullptr)
        return SdkNoPrinterObject;
    if (!o->port)
        return SdkOk;
    int result = o->port->close(timeouts_.writeStallMs);
    // Dropped even if the close reported an error; otherwise the next PortOpen would answer
    // SdkStillOpen.
    o->port.reset();
    o->usbVidPid.clear();
    return result;
}

int TransportSdk::WriteData(SdkHandle handle, const std::uint8_t* data, std::uint32_t length) {
    Object* o = find(handle);
    if (o == nullptr)
        return SdkNoPrinterObject;
    if (!o->port)
        return SdkNotOpen;
    return o->port->writeAll(data, length, timeouts_.writeStallMs);
}

int TransportSdk::read(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity, std::uint32_t* count,
                       bool listing) {
    // Cleared before any check, so an early error return does not leave an old count with the
    // caller.
    if (count != nullptr)
        *count = 0;
    Object* o = find(handle);
    if (o == nullptr)
        return SdkNoPrinterObject;
    if (count == nullptr || (buffer == nullptr && capacity > 0))
        return SdkBadArgument;
    if (!o->port)
        return SdkNotOpen;
    std::size_t got = 0;
    const QuietGaps gaps = o->port->quietGaps();
    // minQuietGapMs is a floor: with a transport gap of 20 and a floor of 50, the read uses 50.
    const int gapMs = std::max(listing ? gaps.listingMs : gaps.replyMs, timeouts_.minQuietGapMs);
    int result =
        GatherRead(*o->port, buffer, capacity, timeouts_.firstByteMs, gapMs, timeouts_.maxReadMs, got);
    *count = static_cast<std::uint32_t>(got);
    return result;
}

int TransportSdk::ReadData(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity,
                           std::uint32_t* count) {
    return read(handle, buffer, capacity, count, false);
}

int TransportSdk::ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int, std::uint32_t capacity,
                              std::uint8_t, std::uint8_t, std::uint32_t* count) {
    return read(handle, buffer, capacity, count, true);
}

int TransportSdk::DiscardInput(SdkHandle handle, std::uint32_t* dropped) {
    if (dropped != nullptr)
        *dropped = 0;
    Object* o = find(handle);
    if (o == nullptr || !o->port)
        return SdkOk;
    // What a printer has sent by now fits many times in this; a device that keeps talking is left to
    // the next read rather than holding up the write.
    constexpr std::size_t kMaxDiscardBytes = 64 * 1024;
    std::uint8_t scratch[4096];
    std::size_t total = 0;
    // The limit is tested before each read, so the total can pass it by less than one scratch
    // buffer. A read error ends the loop like an empty line does, and the call still returns
    // SdkOk.
    while (total < kMaxDiscardBytes) {
        std::size_t got = 0;
        if (o->port->readSome(scratch, sizeof scratch, 0, got) != SdkOk || got == 0)
            break;
        total += got;
    }
    if (total > 0)
        logMessage(LogLevel::Info, "device", "dropped " + std::to_string(total) + " bytes nobody read");
    if (dropped != nullptr)
        *dropped = static_cast<std::uint32_t>(total);
    return SdkOk;
}

int TransportSdk::TSPL_GetSN(SdkHandle handle, std::array<std::uint8_t, 32>& buffer) {
    buffer.fill(0);
    Object* o = find(handle);
    if (o == nullptr)
        return SdkNoPrinterObject;
    if (!o->port)
        return SdkNotOpen;
    const auto& query = SerialNumberQuery();
    if (int result = o->port->writeAll(query.data(), query.size(), timeouts_.writeStallMs); result != SdkOk)
        return result;
    std::array<std::uint8_t, 128> reply{};
    std::size_t got = 0;
    int result =
        GatherRead(*o->port, reply.data(), reply.size(), kSerialNumberWindowMs,
                   std::max(o->port->quietGaps().replyMs, timeouts_.minQuietGapMs), timeouts_.maxReadMs, got);
    if (result != SdkOk)
        return result;
    // Silence is an error here, unlike in ReadData, where no bytes count as success: without a
    // reply there is no serial number to return.
    if (got == 0)
        return SdkTimedOut;
    SerialNumberFromReply(std::span<const std::uint8_t>(reply.data(), got), buffer);
    return SdkOk;
}

int TransportSdk::GetVidPid(std::array<std::uint8_t, 64>& buffer) {
    buffer.fill(0);
    // An open USB printer comes before the search, so that with several attached the answer
    // describes the one in use. If the search fails, the buffer stays all zero.
    for (const auto& o : objects_) {
        if (o->port && !o->usbVidPid.empty()) {
            copyText(o->usbVidPid, buffer);
            return SdkOk;
        }
    }
    std::string vidPid;
    int result = FindUsbPrinterVidPid(vidPid);
    if (result == SdkOk)
        copyText(vidPid, buffer);
    return result;
}

} // namespace vorn
