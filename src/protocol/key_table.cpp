/*
 * Keeps the protocol's key names and numbers in constant tables and hands them out as views. Text
 * keys are found by position: the enumerator's value is the row index, and a compile-time check
 * holds enum and table together. Binary keys have scattered numbers, so BinaryKeyInfo searches
 * their table instead. The two named-key lists are plain sequences with no lookup, and the
 * connection class's numbers are passed through from TDevBasePrt. The returned spans and pointers
 * refer to static data, so callers need not free or copy them.
 */
#include "protocol/key_table.h"

#include "device/connection.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

// KeyText indexes this array with the enumerator's value, so a new key needs the same place in the
// enum and here, and kTextKeyCount must grow with it. Too many rows do not compile; too few leave
// zeroed rows at the end, whose key 0 fails the order check below. The wire text is independent of
// the enumerator's name: ConfigurationPage stands for "configguration_page", so renaming an
// enumerator changes nothing in a frame. The quotes are part of the text.
constexpr std::array<TextKeyEntry, kTextKeyCount> kTextKeys{{
    {TextKey::CalibrateSensor, "\"calibrate_sensor\""},
    {TextKey::PaperLearn, "\"paper_learn\""},
    {TextKey::FactoryDefault, "\"factory_default\""},
    {TextKey::ResetPrinter, "\"reset_printer\""},
    {TextKey::SaveParam, "\"save_param\""},
    {TextKey::DemoLogicArea, "\"demo_logic_area\""},
    {TextKey::PrintTestPage, "\"print_test_page\""},
    {TextKey::ConfigurationPage, "\"configguration_page\""},
    {TextKey::TphTestPage, "\"tph_test_page\""},
    {TextKey::DumpText, "\"dump_text\""},
    {TextKey::Dfu, "\"dfu\""},
    {TextKey::UpdateFirmware, "\"update_firmware\""},
    {TextKey::GraphSensor, "\"graph_sensor\""},
    {TextKey::Download, "\"download\""},
    {TextKey::Delete, "\"delete\""},
    {TextKey::Print, "\"print\""},
    {TextKey::FontDownloadQuick, "\"font_download_quick\""},
    {TextKey::WifiDefault, "\"wifi_default\""},
    {TextKey::WifiReadParams, "\"wifi_read_params\""},
    {TextKey::WifiUpdateParams, "\"wifi_update_params\""},
    {TextKey::WifiScan, "\"wifi_scan\""},
    {TextKey::ResetWifi, "\"reset_wifi\""},
    {TextKey::BtParaReset, "\"bt_para_reset\""},
    {TextKey::RfidPrint, "\"rfid_print\""},
    {TextKey::RfidCalibrate, "\"rfid_calibrate\""},
    {TextKey::EnterOta, "\"enter_ota\""},
    {TextKey::WifiEnterOta, "\"wifi_enter_ota\""},
    {TextKey::ComBaud, "\"com_baud\""},
    {TextKey::ComFlow, "\"com_flow\""},
    {TextKey::ComWordlength, "\"com_wordlength\""},
    {TextKey::ComStopbits, "\"com_stopbits\""},
    {TextKey::ComParity, "\"com_parity\""},
    {TextKey::BtBaud, "\"bt_baud\""},
    {TextKey::BtName, "\"bt_name\""},
    {TextKey::BtPwd, "\"bt_pwd\""},
    {TextKey::BtMac, "\"bt_mac\""},
    {TextKey::EthDhcp, "\"eth_dhcp\""},
    {TextKey::EthIp, "\"eth_ip\""},
    {TextKey::EthMask, "\"eth_mask\""},
    {TextKey::EthGateway, "\"eth_gateway\""},
    {TextKey::EthMac, "\"eth_mac\""},
    {TextKey::WlanSsid, "\"wlan_ssid\""},
    {TextKey::WlanEncry, "\"wlan_encry\""},
    {TextKey::WlanKey, "\"wlan_key\""},
    {TextKey::WlanDhcp, "\"wlan_dhcp\""},
    {TextKey::WlanIp, "\"wlan_ip\""},
    {TextKey::WlanMask, "\"wlan_mask\""},
    {TextKey::WlanGateway, "\"wlan_gateway\""},
    {TextKey::WlanMac, "\"wlan_mac\""},
    {TextKey::Dpi, "\"dpi\""},
    {TextKey::Dpl, "\"dpl\""},
    {TextKey::HeatAdj, "\"heat_adj\""},
    {TextKey::Density, "\"density\""},
    {TextKey::Speed, "\"speed\""},
    {TextKey::SwRibbon, "\"sw_ribbon\""},
    {TextKey::SwCutter, "\"sw_cutter\""},
    {TextKey::SwPeeloff, "\"sw_peeloff\""},
    {TextKey::Pwm, "\"pwm\""},
    {TextKey::DisOfTearoff, "\"dis_of_tearoff\""},
    {TextKey::DisOfThermal, "\"dis_of_thermal\""},
    {TextKey::Year, "\"year\""},
    {TextKey::Month, "\"month\""},
    {TextKey::Date, "\"date\""},
    {TextKey::Hour, "\"hour\""},
    {TextKey::Minute, "\"minute\""},
    {TextKey::Second, "\"second\""},
    {TextKey::LcdLanguage, "\"lcd_language\""},
    {TextKey::LcdPwd, "\"lcd_pwd\""},
    {TextKey::Darkness, "\"darkness\""},
    {TextKey::PrintSpeed, "\"print_speed\""},
    {TextKey::LabelWidth, "\"label_width\""},
    {TextKey::ControlCodes, "\"control_codes\""},
    {TextKey::ColumnOffset, "\"column_offset\""},
    {TextKey::RowOffset, "\"row_offset\""},
    {TextKey::PlateninLocat, "\"platenin_locat\""},
    {TextKey::ControlPrefix, "\"control_prefix\""},
    {TextKey::FormatPrefix, "\"format_prefix\""},
    {TextKey::DelimiterChar, "\"delimiter_char\""},
    {TextKey::LabelTop, "\"label_top\""},
    {TextKey::LeftPosition, "\"letf_position\""},
    {TextKey::PrintWidth, "\"print_width\""},
    {TextKey::PrintHeight, "\"print_height\""},
    {TextKey::DemoStarX, "\"demo_star_x\""},
    {TextKey::DemoStarY, "\"demo_star_y\""},
    {TextKey::TearOff, "\"tear_off\""},
    {TextKey::Ppl, "\"ppl\""},
    {TextKey::Unit, "\"unit\""},
    {TextKey::MediaSensor, "\"media_sensor\""},
    {TextKey::PaperWidth, "\"paper_width\""},
    {TextKey::PaperHeight, "\"paper_height\""},
    {TextKey::ReferenceX, "\"reference_x\""},
    {TextKey::ReferenceY, "\"reference_y\""},
    {TextKey::Offset, "\"offset\""},
    {TextKey::ShiftX, "\"shift_x\""},
    {TextKey::ShiftY, "\"shift_y\""},
    {TextKey::CodePage, "\"code_page\""},
    {TextKey::CountryCode, "\"country_code\""},
    {TextKey::MaxLength, "\"max_length\""},
    {TextKey::PrintMode, "\"print_mode\""},
    {TextKey::Version, "\"version\""},
    {TextKey::SerialNo, "\"serial_no\""},
    {TextKey::MileageReset, "\"mileage_reset\""},
    {TextKey::Mileage, "\"mileage\""},
    {TextKey::CutterCntReset, "\"cutter_cnt_reset\""},
    {TextKey::CutterCnt, "\"cutter_cnt\""},
    {TextKey::CutPiece, "\"cut_piece\""},
    {TextKey::Direction, "\"direction\""},
    {TextKey::Mirror, "\"mirron\""},
    {TextKey::ReprintAfterError, "\"reprint_after_error\""},
    {TextKey::MediaPowerUp, "\"media_power_up\""},
    {TextKey::HeadClose, "\"head_close\""},
    {TextKey::TearOff2, "\"tear_off\""},
    {TextKey::PrinterStatus, "\"printer_status\""},
    {TextKey::FrontAd, "\"front_ad\""},
    {TextKey::PrintMethod, "\"print_method\""},
    {TextKey::SensorSelect, "\"sensor_select\""},
    {TextKey::HeatSw, "\"heat_sw\""},
    {TextKey::SpeedSw, "\"speed_sw\""},
    {TextKey::TopOfFormBackup, "\"top_of_form_backup\""},
    {TextKey::CalibrationPaperLen, "\"calibration_paper_len\""},
    {TextKey::CalibrationGapLen, "\"calibration_gap_len\""},
    {TextKey::Fonts, "\"fonts\""},
    {TextKey::UserfontDownload, "\"userfont_download\""},
    {TextKey::Bitmaps, "\"bitmaps\""},
    {TextKey::FileListTspl, "~!F"},
    {TextKey::FileListZplPrefix, "^HWE:"},
    {TextKey::Labels, "\"labels\""},
    {TextKey::Autoform, "\"autoform\""},
    {TextKey::AutoformSwitch, "\"autoform_switch\""},
    {TextKey::UseCapacity, "\"use_capacity\""},
    {TextKey::RemainCapacity, "\"remain_capacity\""},
    {TextKey::UseCapacityRam, "\"use_capacity_ram\""},
    {TextKey::RemainCapacityRam, "\"remain_capacity_ram\""},
    {TextKey::LcdLogoCapacity, "\"lcd_logo_capacity\""},
    {TextKey::LcdMcuVer, "\"lcd_mcu_ver\""},
    {TextKey::LcdOsdVer, "\"lcd_osd_ver\""},
    {TextKey::PlateninLocat2, "\"platenin_locat\""},
    {TextKey::PlateninEnterPause, "\"platenin_enter_pause\""},
    {TextKey::FontLanguage, "\"font_language\""},
    {TextKey::WifiVersion, "\"wifi_version\""},
    {TextKey::WifiMac, "\"wifi_mac\""},
    {TextKey::WifiMode, "\"wifi_mode\""},
    {TextKey::WifiPort, "\"wifi_port\""},
    {TextKey::WifiName, "\"wifi_name\""},
    {TextKey::WifiPassword, "\"wifi_password\""},
    {TextKey::WifiDhcp, "\"wifi_dhcp\""},
    {TextKey::WifiIp, "\"wifi_ip\""},
    {TextKey::WifiApChannel, "\"wifi_ap_channel\""},
    {TextKey::WifiStaName, "\"wifi_sta_name\""},
    {TextKey::WifiStaPassword, "\"wifi_sta_password\""},
    {TextKey::WifiStaIp, "\"wifi_sta_ip\""},
    {TextKey::WifiStaAuth, "\"wifi_sta_auth\""},
    {TextKey::WifiStaEncry, "\"wifi_sta_encry\""},
    {TextKey::WifiWepKeyid, "\"wifi_wep_keyid\""},
    {TextKey::WifiApName, "\"wifi_ap_name\""},
    {TextKey::WifiApIp, "\"wifi_ap_ip\""},
    {TextKey::WifiApAuth, "\"wifi_ap_auth\""},
    {TextKey::WifiApPassword, "\"wifi_ap_password\""},
    {TextKey::ArabicMode, "\"arabic_mode\""},
    {TextKey::FactoryProduceTime, "\"factory_produce_time\""},
    {TextKey::PackLength, "\"pack_length\""},
    {TextKey::PicStartPos, "\"pic_start_pos\""},
    {TextKey::RfidWr, "\"rfid_wr\""},
    {TextKey::RfidPowerLevel, "\"rfid_power_level\""},
    {TextKey::RfidRssiLevel, "\"rfid_rssi_level\""},
    {TextKey::RfidVersion, "\"rfid_version\""},
    {TextKey::UpdateMethod, "\"update_method\""},
    {TextKey::PrinterVersion, "\"printer_version\""},
    {TextKey::ManuId, "\"manu_id\""},
    {TextKey::MaxSpeed, "\"max_speed\""},
    {TextKey::MinSpeed, "\"min_speed\""},
    {TextKey::StickersTimes, "\"stickers_times\""},
}};

// The enum and the table are written separately; a row out of place would silently send another key.
constexpr bool TextKeysInEnumOrder() {
    for (std::size_t i = 0; i < kTextKeys.size(); ++i) {
        // If the rows of BtName (33) and BtPwd (34) changed places, i = 33 would find 34 and the
        // check would fail. Only the key column is compared; a wrong wire text in the right row
        // passes.
        if (static_cast<std::size_t>(kTextKeys[i].key) != i) {
            return false;
        }
    }
    return true;
}
// Evaluated by the compiler, so a misplaced row stops the build and costs nothing at run time. It
// looks at table rows only: an enumerator added at the end of the enum without raising
// kTextKeyCount is not noticed, and KeyText would then index past the table.
static_assert(TextKeysInEnumOrder(), "text key table out of enum order");

// The twelve literals repeat wire texts from kTextKeys, and nothing ties the copies together, so a
// changed spelling has to be changed in both places. The last two have no TextKey and come from
// the header's constants. The size is written out: with fewer than 14 texts the rest would
// silently be empty views.
constexpr std::array<std::string_view, 14> kBinaryModuleNamedKeys{
    "\"factory_default\"",
    "\"reset_printer\"",
    "\"print_test_page\"",
    "\"configguration_page\"",
    "\"tph_test_page\"",
    "\"dump_text\"",
    "\"dfu\"",
    "\"update_firmware\"",
    "\"graph_sensor\"",
    "\"download\"",
    "\"delete\"",
    "\"print\"",
    kKeySaveParamZone,
    kKeyUnlockPara,
};

// Overlaps the list above in "reset_printer" and in the save-zone and unlock constants, so joining
// the two lists would give duplicates. The first three texts also stand in kTextKeys; the last
// three exist only as header constants.
constexpr std::array<std::string_view, 6> kConnectionClassNamedKeys{
    "\"reset_printer\"", "\"reset_wifi\"",  "\"bt_para_reset\"",
    kKeyResetBt,         kKeySaveParamZone, kKeyUnlockPara,
};

using K = BinaryKey;
using V = BinaryValueKind;
// Rows follow list order, not numeric order: HeatFineTune (0x00F0) comes before PrintDensity
// (0x00CB), so a binary search would miss keys. Addresses take 4 bytes and the two texts 12 and 4.
// Numbers take 1 byte except StopPosition, MinLearnLength and CodePage, which take 2. No
// compile-time check covers this table: a BinaryKey without a row here simply makes BinaryKeyInfo
// return nullptr.
constexpr std::array<BinaryKeyEntry, 24> kBinaryKeys{{
    {K::EthDhcp, 1, V::Number, true},
    {K::EthIp, 4, V::Address, true},
    {K::EthMask, 4, V::Address, true},
    {K::EthGateway, 4, V::Address, true},
    {K::BtName, 12, V::Text, true},
    {K::BtPassword, 4, V::Text, true},
    {K::BtSimplePairing, 1, V::Number, true},
    {K::SerialBaud, 1, V::Number, true},
    {K::EthEnable, 1, V::Number, true},
    {K::PrintSpeed, 1, V::Number, true},
    {K::HeatFineTune, 1, V::Number, true},
    {K::PrintDensity, 1, V::Number, true},
    {K::Cutter, 1, V::Number, true},
    {K::PaperMode, 1, V::Number, true},
    {K::StopPosition, 2, V::Number, true},
    {K::PowerUpPositioning, 1, V::Number, true},
    {K::Reprint, 1, V::Number, true},
    {K::MinLearnLength, 2, V::Number, true},
    {K::CodePage, 2, V::Number, true},
    {K::BuzzerVolume, 1, V::Number, true},
    {K::CommandSet, 1, V::Number, true},
    {K::Backlight, 1, V::Number, true},
    {K::AntiAdhesiveTime, 1, V::Number, true},
    {K::PrinterMode, 1, V::Number, false},
}};

} // namespace

// Row i belongs to the enumerator with value i, so a caller may walk the span or index it.
// Searching it by wire text is ambiguous for "tear_off" and "platenin_locat", where the first row
// found is the one without the suffix 2.
std::span<const TextKeyEntry> TextKeyTable() {
    return kTextKeys;
}

// TextKey::Ppl has the value 85 and so reads row 85, "ppl" with its quotes. There is no range
// check: `key` must be a real enumerator, since a number of 172 or more cast to TextKey would read
// outside the array.
std::string_view KeyText(TextKey key) {
    return kTextKeys[static_cast<std::size_t>(key)].wire;
}

// Decided by the key, not by looking for a quote in the wire text. Another unquoted row in
// kTextKeys must therefore be added here as well, or it would be taken for a quoted name.
bool IsRawMarker(TextKey key) {
    return key == TextKey::FileListTspl || key == TextKey::FileListZplPrefix;
}

std::span<const std::string_view> BinaryModuleNamedKeys() {
    return kBinaryModuleNamedKeys;
}

std::span<const std::string_view> ConnectionClassNamedKeys() {
    return kConnectionClassNamedKeys;
}

// Includes the printer mode row, so a caller that wants just the module's own list has to filter
// on inModuleList.
std::span<const BinaryKeyEntry> BinaryKeyTable() {
    return kBinaryKeys;
}

// A linear search suits 24 rows in no numeric order, and as each number stands once, the first
// match is the only one. CodePage (0x0142) gives the row with valueBytes 2. A number cast to
// BinaryKey may have no row, so the result needs a null test before use.
const BinaryKeyEntry* BinaryKeyInfo(BinaryKey key) {
    auto it = std::find_if(kBinaryKeys.begin(), kBinaryKeys.end(),
                           [key](const BinaryKeyEntry& e) { return e.key == key; });
    // &* turns the iterator, which need not be a plain pointer, into the address of the row inside
    // the static table.
    return it == kBinaryKeys.end() ? nullptr : &*it;
}

// The connection class owns the numbers; one copy serves both.
std::span<const std::uint16_t> ConnectionClassKeyNumbers() {
    // The span views the static member itself, so a change there shows here without an edit. Its
    // numbers are not all in kBinaryKeys: 0x0079, for one, gives nullptr from BinaryKeyInfo.
    return TDevBasePrt::KeyNumbers;
}

} // namespace vorn
