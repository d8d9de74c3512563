/*
 * Forwards the port operations of the selected printer to the SDK chosen for its protocol. The
 * factory builds the connection object, which needs a handle from SetHandle before its operations
 * reach the SDK. Until then Close does nothing, and opening, writing and reading return
 * ResultNotCreated. The base class answers 0 to the same operations without touching a port.
 */
#include "device/connection.h"

namespace vorn {

TDevBasePrt::TDevBasePrt() : DevData1(std::make_unique<TDevData>()), DevData2(std::make_unique<TDevData>()) {}

TDevBasePrt::~TDevBasePrt() = default;

int TDevBasePrt::TextCommand(std::string_view) {
    return 0;
}
void TDevBasePrt::SetHandle(SdkHandle handle) {
    Handle = handle;
}
void TDevBasePrt::Close() {}
int TDevBasePrt::Open(std::string_view) {
    return 0;
}
int TDevBasePrt::Write(const std::uint8_t*, std::uint32_t) {
    return 0;
}

int TDevBasePrt::Read(std::uint8_t*, std::uint32_t, std::uint32_t& count) {
    count = 0;
    return 0;
}

int TDevBasePrt::ReadToEnd(std::uint8_t*, int, std::uint32_t, std::uint8_t, std::uint8_t,
                           std::uint32_t& count) {
    count = 0;
    return 0;
}

TDevSdkPrt::TDevSdkPrt(PrinterSdk& sdk, std::int32_t protocol) : sdk_(sdk) {
    Protocol = protocol;
    ResultNotCreated = SdkNoPrinterObject;
}

void TDevSdkPrt::Close() {
    // Handle is kept after the close, so the same object can be opened again, as the TSPL Open
    // does.
    if (Handle != nullptr)
        sdk_.PortClose(Handle);
}

int TDevSdkPrt::Open(std::string_view portString) {
    if (Handle == nullptr)
        return ResultNotCreated;
    return sdk_.PortOpen(Handle, portString);
}

int TDevSdkPrt::Write(const std::uint8_t* data, std::uint32_t length) {
    if (Handle == nullptr)
        return ResultNotCreated;
    return sdk_.WriteData(Handle, data, length);
}

int TDevSdkPrt::Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) {
    // Zeroed before the handle check, so a caller that gets ResultNotCreated still finds a defined
    // count.
    count = 0;
    if (Handle == nullptr)
        return ResultNotCreated;
    return sdk_.ReadData(Handle, buffer, length, &count);
}

int TDevSdkPrt::ReadToEnd(std::uint8_t* buffer, int zero, std::uint32_t length, std::uint8_t flagA,
                          std::uint8_t flagB, std::uint32_t& count) {
    count = 0;
    if (Handle == nullptr)
        return ResultNotCreated;
    return sdk_.ReadDataEOF(Handle, buffer, zero, length, flagA, flagB, &count);
}

int TDevBaseTsplTscPrt::Open(std::string_view portString) {
    int result = TDevSdkPrt::Open(portString);
    // The retry happens once; if the second PortOpen fails too, its result goes to the caller.
    if (result == SdkStillOpen) {
        Close();
        result = sdk_.PortOpen(Handle, portString);
    }
    return result;
}

TDevNewPrt::TDevNewPrt(const SdkSet& sdks) : sdks_(sdks) {}

TDevBasePrt& TDevNewPrt::CreateConnection(int protocol) {
    // Destroys the previous object first, so references from an earlier call end here. The new
    // object starts with a null Handle and needs SetHandle before Open.
    Printer.reset();
    switch (SdkKindOfProtocol(protocol)) {
    case SdkKind::Esc:
        Printer = std::make_unique<TDevBaseEscPrt>(sdks_.esc);
        break;
    case SdkKind::Cpcl:
        Printer = std::make_unique<TDevBaseCpclPrt>(sdks_.cpcl);
        break;
    case SdkKind::Tspl:
        Printer = std::make_unique<TDevBaseTsplTscPrt>(sdks_.tspl);
        break;
    }
    return *Printer;
}

int TDevNewPrt::ParsePortType(std::string_view text) {
    if (text == "USB")
        return PortUsb;
    if (text == "COM")
        return PortCom;
    if (text == "LPT")
        return PortLpt;
    if (text == "NET")
        return PortNet;
    return PortUnknown;
}

} // namespace vorn
