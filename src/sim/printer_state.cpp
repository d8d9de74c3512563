/*
 * Builds the simulated printer's starting state and lays a JSON profile over it. parseProfile
 * takes a fresh defaultProfile, lets applyProfile change it member by member, and hands it to the
 * caller only if nothing threw. The helpers report bad values by throwing; parseProfile turns that
 * into error text and loadProfile puts the path in front. The keyDefaults table supplies both the
 * starting numbered keys and the sizes to which profile texts are padded.
 */
#include "sim/printer_state.h"

#include "protocol/checksums.h"
#include "sim/firmware_sim.h"
#include "sim/key_faults.h"
#include "sim/param_block_layouts.h"
#include "sim/storage_responder.h"

#include <charconv>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace vorn::sim {
namespace {

using nlohmann::json;

// Numbered keys the printer knows, with their sizes and factory values.
struct KeyDefault {
    std::uint16_t number;
    std::vector<std::uint8_t> value;
};

// The result has exactly n bytes: shorter text is filled with 00 and longer text is cut.
// "VL-Printer" at 12 ends in two 00 bytes, while "0000" at 4 has no terminator.
std::vector<std::uint8_t> padded(std::string_view text, std::size_t n) {
    std::vector<std::uint8_t> v(text.begin(), text.end());
    v.resize(n, 0);
    return v;
}

// The length of each value is also the key's built-in size, so an entry must list all its bytes,
// zeros included. Numbers of two bytes are stored low byte first: 850 is 0x0352 and stands as 52
// 03.
const std::vector<KeyDefault>& keyDefaults() {
    static const std::vector<KeyDefault> table = {
        {0x0064, {1}},                      // Ethernet DHCP on
        {0x0065, {192, 168, 1, 100}},       // IP address
        {0x0066, {255, 255, 255, 0}},       // subnet mask
        {0x0067, {192, 168, 1, 1}},         // gateway
        {0x0068, padded("VL-Printer", 12)}, // Bluetooth name
        {0x0069, padded("0000", 4)},        // Bluetooth password
        {0x006A, {1}},                      // simple pairing off
        {0x006C, {4}},                      // baud rate list index (9600)
        {0x0083, {1}},                      // Ethernet on
        {0x00CA, {4}},                      // print speed
        {0x00F0, {0}},                      // heating time fine-tune
        {0x00CB, {8}},                      // density
        {0x00D5, {0}},                      // cutter off
        {0x00CE, {1}},                      // label paper
        {0x00D0, {0, 0}},                   // print-stop position
        {0x00D1, {1}},                      // label positioning at power-up
        {0x00EC, {1}},                      // reprint on
        {0x00EE, {0xF0, 0}},                // minimum paper-learning length (240 dots)
        {0x0142, {0x52, 0x03}},             // code page 850
        {0x0194, {3}},                      // buzzer volume
        {0x0195, {1}},                      // command set TSC
        {0x019E, {5}},                      // backlight
        {0x01A0, {0}},                      // anti-adhesive time
        {0x0138, {0}},                      // printer mode (label)
    };
    return table;
}

// A key of a profile: "0x00CB", "0xcb" or decimal "203".
bool parseKeyNumber(const std::string& text, std::uint16_t& out) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int base = 10;
    // from_chars does not take a "0x" prefix, so it is skipped here. A bare "0x" stays decimal,
    // where parsing stops at the x and the text is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    unsigned value = 0;
    auto [p, ec] = std::from_chars(first, last, value, base);
    // Requiring p to reach the end refuses trailing characters such as "203 ", and the range check
    // must come before the cast, which would turn 65536 into key 0.
    if (ec != std::errc() || p != last || first == last || value > 0xFFFF)
        return false;
    out = static_cast<std::uint16_t>(value);
    return true;
}

// Takes decimal digits only and needs a value below limit; "0x11" is refused because parsing stops
// at the x.
bool parseOffset(const std::string& text, std::size_t limit, std::size_t& out) {
    unsigned value = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || p != text.data() + text.size() || text.empty() || value >= limit)
        return false;
    out = value;
    return true;
}

std::vector<std::uint8_t> byteArray(const json& j, const std::string& what) {
    if (!j.is_array())
        throw std::runtime_error(what + ": expected an array of bytes");
    std::vector<std::uint8_t> out;
    for (const auto& b : j) {
        // The type is tested first so that 1.5 is refused instead of being cut to 1, and the range
        // is tested on the wide type before the value is narrowed to a byte.
        if (!b.is_number_integer() || b.get<long long>() < 0 || b.get<long long>() > 255)
            throw std::runtime_error(what + ": bytes are whole numbers 0..255");
        out.push_back(static_cast<std::uint8_t>(b.get<int>()));
    }
    return out;
}

// Fills `target` from an object of offset -> byte or byte array, or from an array starting at 0.
template <std::size_t N>
void fillBytes(const json& j, std::array<std::uint8_t, N>& target, std::size_t firstOffset,
               std::size_t endOffset, const std::string& what) {
    auto put = [&](std::size_t offset, const std::vector<std::uint8_t>& bytes) {
        // endOffset is exclusive and the whole run must fit. With the block's limits 1 and 254,
        // two bytes at 252 are accepted and two bytes at 253 are refused before anything is
        // copied.
        if (offset < firstOffset || offset + bytes.size() > endOffset)
            throw std::runtime_error(what + ": bytes outside " + std::to_string(firstOffset) + ".." +
                                     std::to_string(endOffset - 1));
        std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    if (j.is_array()) {
        // A plain array starts at firstOffset, which is 0 for the status and 1 for the block.
        put(firstOffset, byteArray(j, what));
        return;
    }
    if (!j.is_object())
        throw std::runtime_error(what + ": expected an object of offsets or an array");
    // The JSON object yields its keys in text order, so "10" comes before "9". Where runs overlap,
    // the later one wins: {"9": [1, 2], "10": 5} leaves 2 at offset 10.
    for (const auto& [k, v] : j.items()) {
        std::size_t offset = 0;
        if (!parseOffset(k, N, offset))
            throw std::runtime_error(what + ": bad offset \"" + k + "\"");
        // A single value is wrapped in an array so that it passes the same byte checks as a list.
        put(offset, v.is_array() ? byteArray(v, what) : byteArray(json::array({v}), what));
    }
}

// Callers pass the field's present value as fallback, so an absent member changes nothing. A
// member that is present but null is not absent: get throws and the profile is refused.
template <typename T> T member(const json& j, const char* name, T fallback) {
    if (!j.contains(name))
        return fallback;
    return j.at(name).get<T>();
}

void applyFaults(const json& f, Faults& out) {
    if (!f.is_object())
        throw std::runtime_error("faults: expected an object");
    out.replyDelayMs = member(f, "reply_delay_ms", out.replyDelayMs);
    out.neverReply = member(f, "never_reply", out.neverReply);
    out.garbageReply = member(f, "garbage_reply", out.garbageReply);
    out.closeAfterReceived = member(f, "close_after_received", out.closeAfterReceived);
    out.closeAfterSent = member(f, "close_after_sent", out.closeAfterSent);
    out.splitAfter = member(f, "split_after", out.splitAfter);
    out.splitDelayMs = member(f, "split_delay_ms", out.splitDelayMs);
    out.corruptBlockMarker = member(f, "corrupt_block_marker", out.corruptBlockMarker);
    out.corruptBlockSum = member(f, "corrupt_block_sum", out.corruptBlockSum);
    if (out.replyDelayMs < 0 || out.splitDelayMs < 0)
        throw std::runtime_error("faults: delays are not negative");
    if (f.contains("silent_keys")) {
        if (!f.at("silent_keys").is_array())
            throw std::runtime_error("faults: silent_keys is an array of key names");
        // Names are stored in normal form, so "0xcb" and "203" both become "0x00CB", the form in
        // which faultKeyOf names an event's key.
        for (const auto& k : f.at("silent_keys"))
            out.silentKeys.insert(normalFaultKey(k.get<std::string>()));
    }
    if (f.contains("slow_keys")) {
        if (!f.at("slow_keys").is_object())
            throw std::runtime_error("faults: slow_keys is an object of key -> milliseconds");
        for (const auto& [k, ms] : f.at("slow_keys").items()) {
            if (!ms.is_number_integer() || ms.get<long long>() < 0 || ms.get<long long>() > 60000)
                throw std::runtime_error("faults: slow_keys delays are 0..60000 ms");
            out.slowKeys[normalFaultKey(k)] = ms.get<int>();
        }
    }
}

void applyProfile(const json& j, Profile& p) {
    if (!j.is_object())
        throw std::runtime_error("the profile is a JSON object");
    PrinterState& s = p.state;
    s.model = member(j, "model", s.model);
    s.language = member(j, "language", s.language);
    if (s.language < 0 || s.language > 255)
        throw std::runtime_error("language: 0..255");
    s.serialNumber = member(j, "serial_no", s.serialNumber);
    s.textReplyNul = member(j, "text_reply_nul", s.textReplyNul);
    if (j.contains("version_bytes"))
        s.versionBytes = byteArray(j.at("version_bytes"), "version_bytes");
    if (j.contains("journey")) {
        const json& v = j.at("journey");
        if (v.is_number_integer()) {
            // The number goes out high byte first: 10000 is 0x00002710 and becomes 00 00 27 10.
            // The cast to unsigned keeps the bit pattern of a negative number, so -1 becomes four
            // FF bytes.
            auto n = static_cast<std::uint32_t>(v.get<std::int32_t>());
            s.journeyBytes = {static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                              static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
        } else {
            s.journeyBytes = byteArray(v, "journey");
        }
    }
    if (j.contains("status"))
        fillBytes(j.at("status"), s.status, 0, s.status.size(), "status");
    // A layout replaces all 256 bytes, so it has to be applied before "block"; the other way round
    // it would wipe out the single bytes set there.
    if (j.contains("block_layout") && !applyBlockLayout(j.at("block_layout").get<std::string>(), s.block))
        throw std::runtime_error("block_layout: \"A\", \"B\" or \"C\"");
    // The limits keep a profile away from the marker in byte 0 and the sum in bytes 254 and 255.
    // The stored sum is not renewed here, so it need not match the block after this step.
    if (j.contains("block"))
        fillBytes(j.at("block"), s.block, 1, 254, "block");
    if (j.contains("values")) {
        const json& v = j.at("values");
        if (!v.is_object())
            throw std::runtime_error("values: expected an object of texts");
        // Entries are added or replaced and the other defaults stay, so a profile cannot remove a
        // named key this way; silent_keys can keep one from being answered.
        for (const auto& [k, text] : v.items())
            s.values[k] = text.get<std::string>();
    }
    if (j.contains("keys")) {
        const json& v = j.at("keys");
        if (!v.is_object())
            throw std::runtime_error("keys: expected an object");
        for (const auto& [k, val] : v.items()) {
            std::uint16_t number = 0;
            if (!parseKeyNumber(k, number))
                throw std::runtime_error("keys: bad key number \"" + k + "\"");
            if (val.is_string()) {
                // A text takes the built-in size of its key: "Printer" for 0x0068 becomes seven
                // characters and five 00 bytes. A number missing from the table has size 0, and
                // the text then keeps its own length. Byte arrays are stored as given and may
                // change the key's size.
                int size = builtinKeySize(number);
                std::string text = val.get<std::string>();
                s.keys[number] = padded(text, size > 0 ? static_cast<std::size_t>(size) : text.size());
            } else {
                s.keys[number] = byteArray(val, "keys");
            }
            // This catches an empty array, and an empty text for a number without a built-in size;
            // for a built-in key an empty text has already been padded to zeros.
            if (s.keys[number].empty())
                throw std::runtime_error("keys: a key has at least one byte");
        }
    }
    if (j.contains("rfid"))
        applyRfidProfile(j.at("rfid"), s.rfid);
    if (j.contains("scanner"))
        applyScannerProfile(j.at("scanner"), s.scanner);
    if (j.contains("faults"))
        applyFaults(j.at("faults"), p.faults);
    if (j.contains("firmware"))
        applyFirmwareProfile(j.at("firmware"), s.firmware);
    if (j.contains("storage"))
        applyStorageProfile(j.at("storage"), s.storage);
}

} // namespace

// Looks in the factory table, not in a loaded state, so a key that a profile adds or resizes does
// not change the answer.
int builtinKeySize(std::uint16_t number) {
    for (const auto& k : keyDefaults())
        if (k.number == number)
            return static_cast<int>(k.value.size());
    return 0;
}

Profile defaultProfile() {
    Profile p;
    PrinterState& s = p.state;
    s.model = "Dulo-330";
    s.language = 1;
    // Standard serial layout: the last seven characters start with the year digit and the week.
    s.serialNumber = "DL33006121234";
    s.versionBytes = {1, 2, 3};
    s.journeyBytes = {0x00, 0x00, 0x27, 0x10}; // 10000 steps
    s.status[18] = 0x02;                       // standing by
    // Some settings are held more than once: density 8 is "8" here, {8} in key 0x00CB and 8 in
    // block byte 1. Nothing in this function links the copies, so a new default has to be entered
    // in each. "control_codes" must be a set name known to print_console_events.cpp, and with
    // "ppl" at "tsc" a control-code switch is refused.
    s.values = {
        {"ppl", "tsc"},
        {"dpi", "203"},
        {"version", "1.02.07"},
        {"printer_version", "V1.02.07"},
        {"mileage", "1000"},
        {"factory_produce_time", "20260316"},
        {"control_codes", "standard"},
        {"front_ad", "128"},
        {"density", "8"},
        {"speed", "4"},
        {"heat_adj", "0"},
        {"sw_ribbon", "off"},
        {"media_sensor", "gap"},
        {"media_power_up", "none"},
        {"reprint_after_error", "on"},
        {"sensor_select", "transmissive"},
        {"print_mode", "tear_off"},
        {"tear_off", "0"},
        {"code_page", "850"},
        {"com_baud", "9600"},
        {"com_wordlength", "8"},
        {"com_stopbits", "1"},
        {"com_parity", "none"},
        {"eth_dhcp", "on"},
        {"eth_ip", "192.168.1.100"},
        {"eth_mask", "255.255.255.0"},
        {"eth_gateway", "192.168.1.1"},
        {"eth_mac", "00:1B:82:10:20:30"},
        {"platenin_locat", "on"},
        {"platenin_enter_pause", "on"},
        {"stickers_times", "0"},
        {"max_speed", "6"},
        {"min_speed", "2"},
        // The named keys of the parameter windows.
        {"bt_mac", "00:1B:82:40:50:60"},
        {"bt_name", "VL-Printer-5060"},
        {"bt_pwd", "0000"},
        {"print_width", "832"},
        {"print_height", "2400"},
        {"demo_star_x", "0"},
        {"demo_star_y", "0"},
    };
    // The values are copied, so changes to one profile's keys leave the shared table at its
    // factory values.
    for (const auto& k : keyDefaults())
        s.keys[k.number] = k.value;
    // A block as the firmware keeps it: marker first, a few non-zero settings, sum at the end.
    s.block[0] = 0x78;
    s.block[1] = 8;    // density
    s.block[2] = 4;    // speed
    s.block[3] = 1;    // label paper
    s.block[4] = 0xF0; // label length 30 mm in dots, little-endian
    s.block[5] = 0x00;
    // Must follow the last change to bytes 0 to 253, which the sum covers. It is stored low byte
    // first, so a sum of 0x0175 would be kept as 75 01.
    std::uint16_t sum = ByteSum16(std::span(s.block).first(254));
    s.block[254] = static_cast<std::uint8_t>(sum & 0xFF);
    s.block[255] = static_cast<std::uint8_t>(sum >> 8);
    return p;
}

bool parseProfile(const std::string& jsonText, Profile& out, std::string& error) {
    try {
        json j = json::parse(jsonText);
        // Starting from fresh defaults means that nothing out held before shows through; loading
        // two profiles in turn does not combine them.
        Profile p = defaultProfile();
        applyProfile(j, p);
        // Reached only when every member was accepted. applyProfile may throw with p half changed,
        // and p is then simply dropped.
        out = std::move(p);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool loadProfile(const std::string& path, Profile& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::ostringstream text;
    // An empty file leaves text empty, and json::parse refuses that, so it is reported as a parse
    // error and does not count as a profile of defaults.
    text << in.rdbuf();
    if (!parseProfile(text.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace vorn::sim
