#pragma once
// Fixed byte commands that stand beside the control protocol.

#include <array>
#include <cstdint>
#include <string_view>

namespace vorn {

/// Read the parameter block: "ZZZCR" LF on TSPL printers, 12 62 on the others.
inline constexpr std::array<std::uint8_t, 6> kReadParamBlockTspl{0x5A, 0x5A, 0x5A, 0x43, 0x52, 0x0A};
inline constexpr std::array<std::uint8_t, 2> kReadParamBlockOther{0x12, 0x62};
/// Header before a parameter block is written: "ZZZCW " on TSPL printers, 12 63 on the others.
inline constexpr std::array<std::uint8_t, 6> kWriteParamBlockTspl{0x5A, 0x5A, 0x5A, 0x43, 0x57, 0x20};
inline constexpr std::array<std::uint8_t, 2> kWriteParamBlockOther{0x12, 0x63};
/// Firmware version query (15 bytes).
inline constexpr std::string_view kVersionQuery = "ZZZGETVERSION\r\n";
/// Command language query; the printer answers one byte, the language number.
inline constexpr std::array<std::uint8_t, 3> kLanguageQuery{0x1B, 0x1B, 0x08};
/// Front sensor learning ("ZZZFRONT" CR LF) as hexadecimal command text; its reply is read with an
/// empty-key QueryGetval.
inline constexpr std::string_view kFrontSensorLearnHex = "5A 5A 5A 46 52 4F 4E 54 0d 0a";
/// The getkey of the printer mode (key 0x0138, access byte 1, length 1) as hexadecimal command text.
inline constexpr std::string_view kPrinterModeGetKeyHex =
    " 1B 1C 26 20 56 31 20 67 65 74 6B 65 79 0D 0A 01 38 01 01";

} // namespace vorn
