#pragma once
// The vocabulary of the control protocol as data: the text keys (in the firmware's table order), the
// binary key numbers with their value sizes, and the key lists the connection classes carry. Code
// names keys through these tables, never through string literals of its own.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorn {

/// The text keys, in the order of the firmware's key table. Two names stand twice in that table
/// ("tear_off", "platenin_locat"); the second entries carry the suffix 2. Two entries are raw
/// download markers written without quotes.
enum class TextKey : std::uint8_t {
    CalibrateSensor,
    PaperLearn,
    FactoryDefault,
    ResetPrinter,
    SaveParam,
    DemoLogicArea,
    PrintTestPage,
    ConfigurationPage,
    TphTestPage,
    DumpText,
    Dfu,
    UpdateFirmware,
    GraphSensor,
    Download,
    Delete,
    Print,
    FontDownloadQuick,
    WifiDefault,
    WifiReadParams,
    WifiUpdateParams,
    WifiScan,
    ResetWifi,
    BtParaReset,
    RfidPrint,
    RfidCalibrate,
    EnterOta,
    WifiEnterOta,
    ComBaud,
    ComFlow,
    ComWordlength,
    ComStopbits,
    ComParity,
    BtBaud,
    BtName,
    BtPwd,
    BtMac,
    EthDhcp,
    EthIp,
    EthMask,
    EthGateway,
    EthMac,
    WlanSsid,
    WlanEncry,
    WlanKey,
    WlanDhcp,
    WlanIp,
    WlanMask,
    WlanGateway,
    WlanMac,
    Dpi,
    Dpl,
    HeatAdj,
    Density,
    Speed,
    SwRibbon,
    SwCutter,
    SwPeeloff,
    Pwm,
    DisOfTearoff,
    DisOfThermal,
    Year,
    Month,
    Date,
    Hour,
    Minute,
    Second,
    LcdLanguage,
    LcdPwd,
    Darkness,
    PrintSpeed,
    LabelWidth,
    ControlCodes,
    ColumnOffset,
    RowOffset,
    PlateninLocat,
    ControlPrefix,
    FormatPrefix,
    DelimiterChar,
    LabelTop,
    LeftPosition,
    PrintWidth,
    PrintHeight,
    DemoStarX,
    DemoStarY,
    TearOff,
    Ppl,
    Unit,
    MediaSensor,
    PaperWidth,
    PaperHeight,
    ReferenceX,
    ReferenceY,
    Offset,
    ShiftX,
    ShiftY,
    CodePage,
    CountryCode,
    MaxLength,
    PrintMode,
    Version,
    SerialNo,
    MileageReset,
    Mileage,
    CutterCntReset,
    CutterCnt,
    CutPiece,
    Direction,
    Mirror,
    ReprintAfterError,
    MediaPowerUp,
    HeadClose,
    TearOff2,
    PrinterStatus,
    FrontAd,
    PrintMethod,
    SensorSelect,
    HeatSw,
    SpeedSw,
    TopOfFormBackup,
    CalibrationPaperLen,
    CalibrationGapLen,
    Fonts,
    UserfontDownload,
    Bitmaps,
    FileListTspl,
    FileListZplPrefix,
    Labels,
    Autoform,
    AutoformSwitch,
    UseCapacity,
    RemainCapacity,
    UseCapacityRam,
    RemainCapacityRam,
    LcdLogoCapacity,
    LcdMcuVer,
    LcdOsdVer,
    PlateninLocat2,
    PlateninEnterPause,
    FontLanguage,
    WifiVersion,
    WifiMac,
    WifiMode,
    WifiPort,
    WifiName,
    WifiPassword,
    WifiDhcp,
    WifiIp,
    WifiApChannel,
    WifiStaName,
    WifiStaPassword,
    WifiStaIp,
    WifiStaAuth,
    WifiStaEncry,
    WifiWepKeyid,
    WifiApName,
    WifiApIp,
    WifiApAuth,
    WifiApPassword,
    ArabicMode,
    FactoryProduceTime,
    PackLength,
    PicStartPos,
    RfidWr,
    RfidPowerLevel,
    RfidRssiLevel,
    RfidVersion,
    UpdateMethod,
    PrinterVersion,
    ManuId,
    MaxSpeed,
    MinSpeed,
    StickersTimes,
};

inline constexpr std::size_t kTextKeyCount = 172;

/// One row of the text key table: the key and the text that stands for it in a frame (quotes
/// included, except for the raw markers).
struct TextKeyEntry {
    TextKey key;
    std::string_view wire;
};

/// The whole text key table, in table order (kTextKeyCount rows).
std::span<const TextKeyEntry> TextKeyTable();

/// The frame text of a key: "\"ppl\"" for TextKey::Ppl, "~!F" for TextKey::FileListTspl.
std::string_view KeyText(TextKey key);

/// True for the two raw markers, which are written without quotes.
bool IsRawMarker(TextKey key);

/// Named keys outside the text key table, kept by the binary key commands and the connection class.
inline constexpr std::string_view kKeySaveParamZone = "\"save_param_zone\"";
inline constexpr std::string_view kKeyUnlockPara = "\"unlock_para\"";
inline constexpr std::string_view kKeyResetBt = "\"reset_bt\"";

/// The do keys the binary key command module keeps beside its numbers, in its order.
std::span<const std::string_view> BinaryModuleNamedKeys();

/// The named keys of the connection class, in declaration order.
std::span<const std::string_view> ConnectionClassNamedKeys();

/// Plain self-print and reset commands of the connection class.
inline constexpr std::string_view kCommandSelfPrint = "R-SELFPRINT";
inline constexpr std::string_view kCommandResetWifi = "R-REST_WIFI";
inline constexpr std::string_view kCommandResetBt = "R-REST_BT";

/// Binary key numbers of the getkey/setkey commands.
enum class BinaryKey : std::uint16_t {
    EthDhcp = 0x0064,
    EthIp = 0x0065,
    EthMask = 0x0066,
    EthGateway = 0x0067,
    BtName = 0x0068,
    BtPassword = 0x0069,
    BtSimplePairing = 0x006A,
    SerialBaud = 0x006C,
    EthEnable = 0x0083,
    PrintSpeed = 0x00CA,
    HeatFineTune = 0x00F0,
    PrintDensity = 0x00CB,
    Cutter = 0x00D5,
    PaperMode = 0x00CE,
    StopPosition = 0x00D0,
    PowerUpPositioning = 0x00D1,
    Reprint = 0x00EC,
    MinLearnLength = 0x00EE,
    CodePage = 0x0142,
    BuzzerVolume = 0x0194,
    CommandSet = 0x0195,
    Backlight = 0x019E,
    AntiAdhesiveTime = 0x01A0,
    PrinterMode = 0x0138,
};

/// How a binary key's value travels.
enum class BinaryValueKind : std::uint8_t { Number, Address, Text };

/// One row of the binary key table.
struct BinaryKeyEntry {
    BinaryKey key;
    std::uint8_t valueBytes; ///< n of the getkey/setkey frame
    BinaryValueKind kind;
    bool inModuleList; ///< false for the printer mode key, sent only as a fixed frame
};

/// The binary keys in the order the binary key command module lists them, then the printer mode key.
std::span<const BinaryKeyEntry> BinaryKeyTable();

/// The table row of `key`; nullptr for a number that is not in the table.
const BinaryKeyEntry* BinaryKeyInfo(BinaryKey key);

constexpr std::uint16_t KeyNumber(BinaryKey key) {
    return static_cast<std::uint16_t>(key);
}

/// The 36 key numbers the connection class declares, in declaration order (duplicates included:
/// 0x0079 stands three times). Numbers missing from BinaryKeyTable() are used by no exchange.
std::span<const std::uint16_t> ConnectionClassKeyNumbers();

/// The connection class declares "\"wifi_name\"" among its numbers, after this many of them.
inline constexpr std::size_t kConnectionClassWifiNameAfter = 15;

} // namespace vorn
