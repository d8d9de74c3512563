#pragma once
// The printer SDK contract: three printer SDK objects (TSPL, CPCL, ESC) that share one set of
// transports, and the USB device list. The printer link and discovery are the only callers; tests
// substitute the fakes of device/fake_sdk.h.
//
// Every function returns a result code from the table below; 0 is success. Texts are UTF-8
// (model names and port strings are plain ASCII in practice).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Result codes of the SDK calls and of the printer link. 0, 5 and -6 are fixed by the tools that
/// rely on them; the other codes are ours and each has a text in ResultCodeText.
enum SdkResult : int {
    SdkOk = 0,
    /// PortOpen on an object whose port is still open; the link closes and opens once more.
    SdkStillOpen = 5,
    /// The link found no printer object of the needed SDK (no SDK call was made).
    SdkNoPrinterObject = -6,
    SdkBadPortString = -10,
    SdkNotFound = -11,
    SdkPermissionDenied = -12,
    SdkBusy = -13,
    SdkRefused = -14,
    SdkTimedOut = -15,
    SdkWriteFailed = -16,
    SdkReadFailed = -17,
    SdkDisconnected = -18,
    SdkNotOpen = -19,
    SdkOpenFailed = -20,
    SdkBadArgument = -21,
};

/// Every code of the table, in table order (tests walk it).
const std::vector<int>& AllResultCodes();

/// Short plain explanation of a code, for the text after "_Err_OpenPort:<code>" and the CLI.
/// Unknown codes give "unknown error". Never empty.
std::string ResultCodeText(int code);

/// The printer object behind an SDK handle. Each SDK implementation derives its own.
class SdkObject {
public:
    virtual ~SdkObject() = default;
};

/// Opaque SDK handle; nullptr when no object was created.
using SdkHandle = SdkObject*;

/// Which of the three printer SDKs.
enum class SdkKind { Esc, Tspl, Cpcl };

/// Transport functions shared by the three printer SDKs. Calls come from one thread at a time.
class PrinterSdk {
public:
    virtual ~PrinterSdk() = default;
    /// Creates a printer object for `model` into *handle (left nullptr on failure).
    virtual int PrinterCreator(SdkHandle* handle, std::string_view model) = 0;
    /// Releases the object (closing its port) and sets *handle to nullptr.
    virtual int PrinterDestroy(SdkHandle* handle) = 0;
    /// Opens the port string; 5 (SdkStillOpen) when this object's port is still open.
    virtual int PortOpen(SdkHandle handle, std::string_view portString) = 0;
    /// Closes the port; closing a port that is not open is success.
    virtual int PortClose(SdkHandle handle) = 0;
    /// Sends all `length` bytes; 0 only when every byte was taken by the device.
    virtual int WriteData(SdkHandle handle, const std::uint8_t* data, std::uint32_t length) = 0;
    /// Bounded read: waits a short window for the first byte, then gathers until the line is quiet
    /// or `capacity` bytes arrived. 0 with *count == 0 when nothing came. Never writes past capacity.
    virtual int ReadData(SdkHandle handle, std::uint8_t* buffer, std::uint32_t capacity,
                         std::uint32_t* count) = 0;
    /// As ReadData with a longer quiet gap (replies that come in bursts). `zero`, `flagA` and
    /// `flagB` are accepted for the calling convention and have no effect.
    virtual int ReadDataEOF(SdkHandle handle, std::uint8_t* buffer, int zero, std::uint32_t capacity,
                            std::uint8_t flagA, std::uint8_t flagB, std::uint32_t* count) = 0;
    /// Drops input that has already arrived on the open port, without waiting for more (bounded: a
    /// device that never stops sending cannot hold the call); `dropped` (may be null) gets the count.
    /// 0, also when nothing was pending or no port is open. The link calls it before every write.
    virtual int DiscardInput(SdkHandle handle, std::uint32_t* dropped) {
        (void)handle;
        if (dropped != nullptr)
            *dropped = 0;
        return 0;
    }
};

/// The TSPL SDK: the transport plus the serial number and the USB identity.
class TsplSdk : public PrinterSdk {
public:
    /// Asks the printer on the open port for its serial number; the buffer holds it as 8-bit text
    /// ended by a byte <= 32 (zero-filled after the text).
    virtual int TSPL_GetSN(SdkHandle handle, std::array<std::uint8_t, 32>& buffer) = 0;
    /// "VID_hhhh&PID_hhhh" of the USB printer that "USB" opens, zero-filled to 64 bytes.
    virtual int GetVidPid(std::array<std::uint8_t, 64>& buffer) = 0;
};

/// The USB device list.
class UsbDeviceList {
public:
    virtual ~UsbDeviceList() = default;
    /// Number of attached USB devices (0 when the list cannot be read).
    virtual int DevInfo_UsbDevCount() = 0;
    /// Identifier text of device `index` (from 0), of the form "USB\VID_hhhh&PID_hhhh\serial"
    /// (zero bytes already dropped). 0 on success; SdkNotFound for an index out of range.
    virtual int DevInfo_UsbDevInfo_VidPid(int index, std::string& identifier) = 0;
};

/// Entry `index` of an identifier list into `identifier`: 0, or SdkNotFound (identifier "") out of range.
inline int UsbIdentifierAt(const std::vector<std::string>& identifiers, int index, std::string& identifier) {
    identifier.clear();
    if (index < 0 || static_cast<std::size_t>(index) >= identifiers.size())
        return SdkNotFound;
    identifier = identifiers[static_cast<std::size_t>(index)];
    return SdkOk;
}

/// The three printer SDK objects the link works with.
struct SdkSet {
    TsplSdk& tspl;
    PrinterSdk& cpcl;
    PrinterSdk& esc;

    PrinterSdk& of(SdkKind kind) const {
        switch (kind) {
        case SdkKind::Esc:
            return esc;
        case SdkKind::Cpcl:
            return cpcl;
        case SdkKind::Tspl:
            break;
        }
        return tspl;
    }
};

/// The SDK that serves a command language number: 0 ESC, 3 CPCL, every other number TSPL.
SdkKind SdkKindOfProtocol(int protocol);

} // namespace vorn
