#pragma once
// Connection classes: one object for the selected printer, created by the factory TDevNewPrt from
// the printer's command language. They carry the SDK operations as virtual operations and the
// vocabulary of the key-value control protocol. The tools talk through the PrinterLink; the model
// switches read the model name from here.

#include "device/sdk.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorn {

/// Port kinds of the printer list.
enum PortKind : int { PortUnknown = 0, PortUsb = 1, PortCom = 2, PortLpt = 3, PortNet = 4 };

/// A device data record of a connection object (kept for the object's layout; nothing reads it).
struct TDevData {
    std::string Name;
    std::string Value;
};

class TDevBasePrt {
public:
    TDevBasePrt();
    virtual ~TDevBasePrt();
    TDevBasePrt(const TDevBasePrt&) = delete;
    TDevBasePrt& operator=(const TDevBasePrt&) = delete;

    std::string ModelName;
    std::string MappedModelName;
    std::int32_t Protocol = 0;
    SdkHandle Handle = nullptr;

    // Vocabulary of the control protocol.
    const std::string FramePrefix{"\033\034& V1 "};
    const std::string FrameEnd{"\r\n"};
    const std::string GetKeyVerb{"getkey"};
    const std::string SetKeyVerb{"setkey"};
    /// The 36 getkey/setkey numbers, in their fixed order.
    static constexpr std::array<std::uint16_t, 36> KeyNumbers{
        0x0068, 0x0069, 0x006A, 0x006B, 0x0073, 0x0074, 0x0076, 0x0077, 0x0078, 0x0079, 0x0079, 0x0079,
        0x007A, 0x007B, 0x007C, 0x007D, 0x0080, 0x0081, 0x0082, 0x0085, 0x0086, 0x0088, 0x008A, 0x0097,
        0x00CA, 0x00CE, 0x00CB, 0x00CF, 0x00D0, 0x00D7, 0x00E6, 0x00EA, 0x012D, 0x0138, 0x0190, 0x0191};
    /// Stands in the list after the fifteenth number.
    const std::string KeyWifiName{"\"wifi_name\""};
    const std::string KeyResetPrinter{"\"reset_printer\""};
    const std::string KeyResetWifi{"\"reset_wifi\""};
    const std::string KeyBtParaReset{"\"bt_para_reset\""};
    const std::string KeyResetBt{"\"reset_bt\""};
    const std::string KeySaveParamZone{"\"save_param_zone\""};
    const std::string KeyUnlockPara{"\"unlock_para\""};
    const std::string CmdSelfPrint{"R-SELFPRINT"};
    const std::string CmdResetWifi{"R-REST_WIFI"};
    const std::string CmdResetBt{"R-REST_BT"};

    /// Created with the object, freed with it.
    std::unique_ptr<TDevData> DevData1;
    std::unique_ptr<TDevData> DevData2;
    /// Option codes copied from the constant holder when the application creates the object.
    std::array<int, 3> OptionCodes{};

    std::int32_t ResultNotCreated = 0;

    /// Slot 0: takes a text, gives 0.
    virtual int TextCommand(std::string_view text);
    /// Slot 1.
    virtual void SetHandle(SdkHandle handle);
    /// Slot 2: PortClose of the object's SDK (nothing in the base).
    virtual void Close();
    /// Slot 3: PortOpen; ResultNotCreated without a handle (0 in the base).
    virtual int Open(std::string_view portString);
    /// Slot 4: WriteData (0 in the base).
    virtual int Write(const std::uint8_t* data, std::uint32_t length);
    /// Slot 5: ReadData (0 in the base, with count 0).
    virtual int Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count);
    /// Slot 6: ReadDataEOF with the SDK's arguments after the handle (0 in the base, with count 0).
    virtual int ReadToEnd(std::uint8_t* buffer, int zero, std::uint32_t length, std::uint8_t flagA,
                          std::uint8_t flagB, std::uint32_t& count);
};

/// A connection object whose operations call one SDK.
class TDevSdkPrt : public TDevBasePrt {
public:
    TDevSdkPrt(PrinterSdk& sdk, std::int32_t protocol);

    void Close() override;
    int Open(std::string_view portString) override;
    int Write(const std::uint8_t* data, std::uint32_t length) override;
    int Read(std::uint8_t* buffer, std::uint32_t length, std::uint32_t& count) override;
    int ReadToEnd(std::uint8_t* buffer, int zero, std::uint32_t length, std::uint8_t flagA,
                  std::uint8_t flagB, std::uint32_t& count) override;

protected:
    PrinterSdk& sdk_;
};

class TDevBaseCpclPrt : public TDevSdkPrt {
public:
    explicit TDevBaseCpclPrt(PrinterSdk& sdk) : TDevSdkPrt(sdk, 3) {}
};

class TDevBaseEscPrt : public TDevSdkPrt {
public:
    explicit TDevBaseEscPrt(PrinterSdk& sdk) : TDevSdkPrt(sdk, 0) {}
};

class TDevBaseTsplTscPrt : public TDevSdkPrt {
public:
    explicit TDevBaseTsplTscPrt(PrinterSdk& sdk) : TDevSdkPrt(sdk, 1) {}
    /// The TSPL SDK answers 5 for a port still open: close and open once more.
    int Open(std::string_view portString) override;
};

/// The connection factory, one per application.
class TDevNewPrt {
public:
    explicit TDevNewPrt(const SdkSet& sdks);

    std::unique_ptr<TDevBasePrt> Printer;
    int PortType = PortUsb;
    std::string PortTypeName;
    std::string FactoryPortString{"USB"};

    /// Replaces Printer with the class of `protocol`: ESC for 0, CPCL for 3, TSPL for any other.
    TDevBasePrt& CreateConnection(int protocol);
    /// "USB" 1, "COM" 2, "LPT" 3, "NET" 4, anything else 0 (exact, case-sensitive).
    static int ParsePortType(std::string_view text);

private:
    SdkSet sdks_;
};

} // namespace vorn
