#include "sim/wire_parser.h"

#include "protocol/secret_keys.h"
#include "sim/print_console_events.h"
#include "sim/storage_wire.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>

namespace vorn::sim {
namespace {

constexpr std::array<std::uint8_t, 7> kPrefix{0x1B, 0x1C, 0x26, 0x20, 0x56, 0x31, 0x20};
constexpr std::size_t kBinaryHeader = 19; // prefix, verb, CR LF, access, key (2), length
constexpr std::size_t kBlockSize = 256;
// A text frame or a command-language line longer than this is not waited for any more: no tool
// sends one, and a stream of garbage must not grow the buffer without bound.
constexpr std::size_t kMaxTextFrame = 4096;
// Jobs may carry inline bitmaps; a job that has not ended after this many bytes is cut.
constexpr std::size_t kMaxJob = 4 * 1024 * 1024;
// A run of bytes that are no frame is reported in pieces of at most this size.
constexpr std::size_t kMaxUnparsedRun = 4096;
// Notes show at most this many bytes of a frame in hexadecimal.
constexpr std::size_t kNoteBytes = 64;
// An unfinished frame this large is not parsed again on every read (each attempt scans it whole):
// only once the buffer has grown by half again, or the line has been quiet for kReparseQuietMs.
// The work per received byte stays constant, and a finished frame waits at most the quiet gap.
constexpr std::size_t kReparseAfter = 64 * 1024;
constexpr std::uint64_t kReparseQuietMs = 10;

// Fixed byte actions of the main window (and the firmware window's mode switch).
struct FixedCommand {
    std::vector<std::uint8_t> bytes;
    EventKind kind;
    const char* name;
};

std::vector<std::uint8_t> textBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

const std::vector<FixedCommand>& fixedCommands() {
    static const std::vector<FixedCommand> table = {
        {{0x1B, 0x1B, 0x08}, EventKind::LanguageQuery, ""},
        {{0x1B, 0x1B, 0x20}, EventKind::Action, "1B 1B 20"},
        {{0x1B, 0x1B, 0x04}, EventKind::Action, "1B 1B 04"},
        {{0x1B, 0x21, 0x52}, EventKind::Action, "1B 21 52"},
        {{0x12, 0x62}, EventKind::ReadBlock, "other"},
        {{0x12, 0x56}, EventKind::Action, "12 56"},
        {{0x1D, 0x75, 0x55, 0xAA}, EventKind::Action, "1D 75 55 AA"},
        {textBytes("ZZZCR\n"), EventKind::ReadBlock, "tspl"},
        {textBytes("ZZZGETVERSION\r\n"), EventKind::Version, ""},
        {textBytes("ZZZGETJOURNEY\r\n"), EventKind::Journey, ""},
        {textBytes("ZZZLEARN\r\n"), EventKind::Action, "ZZZLEARN"},
        {textBytes("ZZZFRONT\r\n"), EventKind::Action, "ZZZFRONT"},
        {textBytes("ZZZDENSITYTST\r\n"), EventKind::Action, "ZZZDENSITYTST"},
        {textBytes("ZZZDFUMODE\r\n"), EventKind::Action, "ZZZDFUMODE"},
        {textBytes("SELFTEST\r\n"), EventKind::Action, "SELFTEST"},
    };
    return table;
}

// The block writes: a header, then exactly 256 bytes.
struct BlockHeader {
    std::vector<std::uint8_t> bytes;
    const char* form;
};
const std::array<BlockHeader, 2>& blockHeaders() {
    static const std::array<BlockHeader, 2> table = {
        {{textBytes("ZZZCW "), "tspl"}, {{0x12, 0x63}, "other"}}};
    return table;
}

// 1D 28 41 02 00 00 m: the ESC printers' self-test page, m = 1 or 2.
constexpr std::array<std::uint8_t, 6> kEscSelfTest{0x1D, 0x28, 0x41, 0x02, 0x00, 0x00};

enum class Match { No, Partial, Full };

Match matchAt(std::span<const std::uint8_t> buf, std::span<const std::uint8_t> pattern) {
    std::size_t n = std::min(buf.size(), pattern.size());
    if (!std::equal(pattern.begin(), pattern.begin() + static_cast<std::ptrdiff_t>(n), buf.begin()))
        return Match::No;
    return n == pattern.size() ? Match::Full : Match::Partial;
}

bool isTextByte(std::uint8_t b) {
    return b == '\t' || b == '\r' || b == '\n' || (b >= 0x20 && b != 0x7F);
}

std::string toString(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Words that open a TSPL job (setup and drawing commands of the language).
bool isTsplWord(std::string_view word) {
    static const std::unordered_set<std::string_view> words = {
        "SIZE",           "GAP",      "BLINE",   "OFFSET",    "SPEED",    "DENSITY", "DIRECTION", "REFERENCE",
        "SHIFT",          "CODEPAGE", "CLS",     "FEED",      "BACKFEED", "BACKUP",  "FORMFEED",  "HOME",
        "PRINT",          "SOUND",    "CUT",     "LIMITFEED", "BAR",      "BARCODE", "BITMAP",    "BOX",
        "CIRCLE",         "ELLIPSE",  "QRCODE",  "PDF417",    "PUTBMP",   "PUTPCX",  "REVERSE",   "TEXT",
        "BLOCK",          "ERASE",    "DMATRIX", "AZTEC",     "MAXICODE", "TLC39",   "SET",       "DELAY",
        "INITIALPRINTER", "DIAGONAL", "DRAW",    "TEAR",      "PEEL"};
    return words.contains(word);
}

// Where a line-based job ends: just after the line that satisfies `isEnd` (complete), or before a
// control-protocol frame that starts a line (the job was cut short: a printer would have run the
// commands it had and then taken the frame). npos while neither has arrived.
struct JobEnd {
    std::size_t pos = std::string::npos;
    bool complete = false;
};

template <typename Pred>
JobEnd endOfLineWhere(std::span<const std::uint8_t> buf, std::size_t from, Pred isEnd) {
    std::size_t start = from;
    for (std::size_t i = from; i < buf.size(); ++i) {
        if (i == start && i > from && buf[i] == kPrefix[0] && buf.size() - i >= 2 && buf[i + 1] == kPrefix[1])
            return {start, false};
        if (buf[i] != '\n')
            continue;
        std::size_t stop = i;
        if (stop > start && buf[stop - 1] == '\r')
            --stop;
        std::string line(buf.begin() + static_cast<std::ptrdiff_t>(start),
                         buf.begin() + static_cast<std::ptrdiff_t>(stop));
        // Lines are compared without surrounding blanks: printers ignore them.
        auto b = line.find_first_not_of(" \t");
        auto e = line.find_last_not_of(" \t");
        line = b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
        if (isEnd(line))
            return {i + 1, true};
        start = i + 1;
    }
    return {};
}

bool isTsplPrintLine(const std::string& line) {
    if (line == "PRINT")
        return true;
    return line.rfind("PRINT ", 0) == 0;
}

bool isEplPrintLine(const std::string& line) {
    if (line.size() < 2 || line[0] != 'P')
        return false;
    bool digit = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        char c = line[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c != ',' || !digit)
            return false;
    }
    return digit;
}

Event makeEvent(EventKind kind, WireBuffer& buf, std::size_t len) {
    Event e;
    e.kind = kind;
    e.raw.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(len));
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(len));
    return e;
}

// What kind of control frame a run of bytes is the cut-short start of.
enum class CutFrame { None, Text, Binary };

} // namespace

CutFrame cutFrameOf(std::span<const std::uint8_t> raw);
std::size_t binaryRest(std::span<const std::uint8_t> raw);

namespace {

// The bytes of a frame for a note: the first kNoteBytes in hexadecimal, and how many there were.
std::string hexNote(std::span<const std::uint8_t> raw) {
    if (mayHoldSecret(raw) || cutFrameOf(raw) != CutFrame::None)
        return "(" + std::to_string(raw.size()) + " bytes, masked: they may hold a secret)";
    if (raw.size() <= kNoteBytes)
        return hexSpaced(raw);
    return hexSpaced(raw.first(kNoteBytes)) + " ... (" + std::to_string(raw.size()) + " bytes)";
}

void markError(Event& e, std::string note) {
    e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += std::move(note);
}

// Reads a key at the start of `rest`: "name" (quoted) or a bare raw marker. Returns false on error.
bool takeKey(std::string_view& rest, std::string& name, bool& quoted, std::string& why) {
    if (!rest.empty() && rest[0] == '"') {
        auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            why = "key without closing quote";
            return false;
        }
        name = std::string(rest.substr(1, close - 1));
        quoted = true;
        rest.remove_prefix(close + 1);
    } else {
        auto space = rest.find(' ');
        name = std::string(rest.substr(0, space));
        quoted = false;
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space);
    }
    if (name.empty()) {
        why = "empty key";
        return false;
    }
    return true;
}

// Parses the text between the prefix and CR LF of a getval/setval/do frame into `e`.
void parseTextFrame(Event& e, std::string_view body) {
    std::string_view rest;
    if (body.rfind("getval ", 0) == 0) {
        e.kind = EventKind::Getval;
        rest = body.substr(7);
    } else if (body.rfind("setval ", 0) == 0) {
        e.kind = EventKind::Setval;
        rest = body.substr(7);
    } else {
        e.kind = EventKind::Do;
        rest = body.substr(3);
    }
    std::string why;
    if (!takeKey(rest, e.key, e.keyQuoted, why)) {
        e.kind = EventKind::Error;
        markError(e, "bad frame: " + why);
        return;
    }
    // Only the raw download markers stand without quotes.
    if (!e.keyQuoted && e.key != "~!F" && e.key != "^HWE:") {
        e.kind = EventKind::Error;
        markError(e, "bad frame: key without quotes");
        return;
    }
    auto quotedTail = [](std::string_view s, std::string& value) {
        // ` "value"` up to the end of the frame
        if (s.size() < 3 || s[0] != ' ' || s[1] != '"' || s.back() != '"')
            return false;
        value = std::string(s.substr(2, s.size() - 3));
        return true;
    };
    if (e.kind == EventKind::Getval) {
        if (!rest.empty()) {
            e.kind = EventKind::Error;
            markError(e, "bad frame: text after the getval key");
            return;
        }
    } else if (e.kind == EventKind::Setval) {
        if (!quotedTail(rest, e.value)) {
            e.kind = EventKind::Error;
            markError(e, "bad frame: setval without a quoted value");
            return;
        }
        e.hasValue = true;
    } else if (!rest.empty()) {
        // do KEY "value" or do KEY "argument" "value"
        std::string_view s = rest;
        if (s.size() > 2 && s[0] == ' ' && s[1] == '"') {
            auto close = s.find('"', 2);
            if (close != std::string_view::npos && close + 1 < s.size() && s[close + 1] == ' ') {
                std::string value;
                if (quotedTail(s.substr(close + 1), value)) {
                    e.argument = std::string(s.substr(2, close - 2));
                    e.value = std::move(value);
                    e.hasValue = true;
                }
            }
        }
        if (!e.hasValue) {
            if (!quotedTail(rest, e.value)) {
                e.kind = EventKind::Error;
                markError(e, "bad frame: do with a malformed value");
                return;
            }
            e.hasValue = true;
        }
        if (!e.argument.empty() && !isKnownTextKey(e.argument))
            markError(e, "unknown argument key \"" + e.argument + "\"");
    }
    if (e.keyQuoted && !isKnownTextKey(e.key))
        markError(e, "unknown key \"" + e.key + "\"");
}

} // namespace

std::string_view eventKindName(EventKind kind) {
    switch (kind) {
    case EventKind::Getval:
        return "getval";
    case EventKind::Setval:
        return "setval";
    case EventKind::Do:
        return "do";
    case EventKind::Getkey:
        return "getkey";
    case EventKind::Setkey:
        return "setkey";
    case EventKind::ReadBlock:
        return "read_block";
    case EventKind::WriteBlock:
        return "write_block";
    case EventKind::Version:
        return "version";
    case EventKind::Journey:
        return "journey";
    case EventKind::LanguageQuery:
        return "language_query";
    case EventKind::Action:
        return "action";
    case EventKind::Job:
        return "job";
    case EventKind::Firmware:
        return "firmware";
    case EventKind::Storage:
        return "storage";
    case EventKind::Error:
        return "error";
    }
    return "error";
}

std::string hexSpaced(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

bool isKnownTextKey(std::string_view name) {
    static const std::unordered_set<std::string_view> keys = {
        "calibrate_sensor", "paper_learn", "factory_default", "reset_printer", "save_param",
        "demo_logic_area", "print_test_page", "configguration_page", "tph_test_page", "dump_text", "dfu",
        "update_firmware", "graph_sensor", "download", "delete", "print", "font_download_quick",
        "wifi_default", "wifi_read_params", "wifi_update_params", "wifi_scan", "reset_wifi", "bt_para_reset",
        "rfid_print", "rfid_calibrate", "enter_ota", "wifi_enter_ota", "com_baud", "com_flow",
        "com_wordlength", "com_stopbits", "com_parity", "bt_baud", "bt_name", "bt_pwd", "bt_mac", "eth_dhcp",
        "eth_ip", "eth_mask", "eth_gateway", "eth_mac", "wlan_ssid", "wlan_encry", "wlan_key", "wlan_dhcp",
        "wlan_ip", "wlan_mask", "wlan_gateway", "wlan_mac", "dpi", "dpl", "heat_adj", "density", "speed",
        "sw_ribbon", "sw_cutter", "sw_peeloff", "pwm", "dis_of_tearoff", "dis_of_thermal", "year", "month",
        "date", "hour", "minute", "second", "lcd_language", "lcd_pwd", "darkness", "print_speed",
        "label_width", "control_codes", "column_offset", "row_offset", "platenin_locat", "control_prefix",
        "format_prefix", "delimiter_char", "label_top", "letf_position", "print_width", "print_height",
        "demo_star_x", "demo_star_y", "tear_off", "ppl", "unit", "media_sensor", "paper_width",
        "paper_height", "reference_x", "reference_y", "offset", "shift_x", "shift_y", "code_page",
        "country_code", "max_length", "print_mode", "version", "serial_no", "mileage_reset", "mileage",
        "cutter_cnt_reset", "cutter_cnt", "cut_piece", "direction", "mirron", "reprint_after_error",
        "media_power_up", "head_close", "printer_status", "front_ad", "print_method", "sensor_select",
        "heat_sw", "speed_sw", "top_of_form_backup", "calibration_paper_len", "calibration_gap_len", "fonts",
        "userfont_download", "bitmaps", "labels", "autoform", "autoform_switch", "use_capacity",
        "remain_capacity", "use_capacity_ram", "remain_capacity_ram", "lcd_logo_capacity", "lcd_mcu_ver",
        "lcd_osd_ver", "platenin_enter_pause", "font_language", "wifi_version", "wifi_mac", "wifi_mode",
        "wifi_port", "wifi_name", "wifi_password", "wifi_dhcp", "wifi_ip", "wifi_ap_channel", "wifi_sta_name",
        "wifi_sta_password", "wifi_sta_ip", "wifi_sta_auth", "wifi_sta_encry", "wifi_wep_keyid",
        "wifi_ap_name", "wifi_ap_ip", "wifi_ap_auth", "wifi_ap_password", "arabic_mode",
        "factory_produce_time", "pack_length", "pic_start_pos", "rfid_wr", "rfid_power_level",
        "rfid_rssi_level", "rfid_version", "update_method", "printer_version", "manu_id", "max_speed",
        "min_speed", "stickers_times",
        // Sent by the product outside the main key table.
        "save_param_zone", "unlock_para", "reset_bt", "scan_trigger", "ota", "R-SELFPRINT", "R-REST_WIFI",
        "R-REST_BT",
        // Puts the text of a UTF-8 test print into UTF-8.
        "viet_mode"};
    return keys.contains(name);
}

bool isKnownKeyNumber(int number) {
    static const std::unordered_set<int> numbers = {
        0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006C, 0x0083, 0x00CA, 0x00F0, 0x00CB,
        0x00D5, 0x00CE, 0x00D0, 0x00D1, 0x00EC, 0x00EE, 0x0142, 0x0194, 0x0195, 0x019E, 0x01A0, 0x0138,
        // The connection class's own list.
        0x006B, 0x0073, 0x0074, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x0080,
        0x0081, 0x0082, 0x0085, 0x0086, 0x0088, 0x008A, 0x0097, 0x00CF, 0x00D7, 0x00E6, 0x00EA, 0x012D,
        0x0190, 0x0191};
    return numbers.contains(number);
}

std::size_t WireParser::textLineEnd(std::size_t from) const {
    if (from >= buf_.size())
        return std::string::npos;
    const void* lf = std::memchr(buf_.data() + from, '\n', buf_.size() - from);
    return lf == nullptr ? std::string::npos
                         : static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - buf_.data());
}

bool mayHoldSecret(std::span<const std::uint8_t> bytes) {
    // A binary key frame (prefix, verb, CR LF, access, key number) of a secret key.
    for (std::size_t at = 0; at + kBinaryHeader - 1 <= bytes.size(); ++at) {
        if (bytes[at] != kPrefix[0] ||
            !std::equal(kPrefix.begin(), kPrefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() +
                            static_cast<std::ptrdiff_t>(std::min(bytes.size(), at + kPrefix.size()))))
            continue;
        const std::size_t key = at + 16;
        if (key + 1 < bytes.size() &&
            IsSecretKeyNumber(static_cast<std::uint16_t>(bytes[key] | (bytes[key + 1] << 8))))
            return true;
    }
    // Every quoted word (and the word after an opening quote that never closed).
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '"')
            continue;
        std::size_t close = i + 1;
        while (close < bytes.size() && bytes[close] != '"' && bytes[close] != '\n')
            ++close;
        const std::string_view word(reinterpret_cast<const char*>(bytes.data()) + i + 1, close - i - 1);
        if (IsSecretKeyName(word))
            return true;
        i = close < bytes.size() && bytes[close] == '"' ? close : close - 1;
    }
    return false;
}

CutFrame cutFrameOf(std::span<const std::uint8_t> raw) {
    if (raw.size() < kPrefix.size() || !std::equal(kPrefix.begin(), kPrefix.end(), raw.begin()) ||
        raw.back() == '\n')
        return CutFrame::None;
    const std::string_view verb(reinterpret_cast<const char*>(raw.data()) + kPrefix.size(),
                                std::min<std::size_t>(raw.size() - kPrefix.size(), 8));
    // Frames that only ask carry no value.
    for (std::string_view ask : {std::string_view("getval "), std::string_view("getkey\r\n")})
        if (verb.size() >= ask.size() && verb.substr(0, ask.size()) == ask)
            return CutFrame::None;
    constexpr std::string_view setkey = "setkey\r\n";
    if (verb.size() >= setkey.size() && verb.substr(0, setkey.size()) == setkey) {
        // A whole key frame of a key that is no secret is judged by its number, not by its cut.
        if (raw.size() >= kBinaryHeader - 1 &&
            !IsSecretKeyNumber(static_cast<std::uint16_t>(raw[16] | (raw[17] << 8))))
            return CutFrame::None;
        return CutFrame::Binary;
    }
    return CutFrame::Text;
}

std::size_t binaryRest(std::span<const std::uint8_t> raw) {
    // Header complete: what its length byte still owes; else the most a value can be.
    if (raw.size() >= kBinaryHeader)
        return kBinaryHeader + raw[18] > raw.size() ? kBinaryHeader + raw[18] - raw.size() : 0;
    return kBinaryHeader + 255 - raw.size();
}

bool isSecretEvent(const Event& e) {
    return e.secret || IsSecretTextFrame(e.key, e.argument) ||
           (e.keyNumber >= 0 && (e.kind == EventKind::Getkey || e.kind == EventKind::Setkey) &&
            IsSecretKeyNumber(static_cast<std::uint16_t>(e.keyNumber)));
}

bool WireParser::mayStartFrame(std::uint8_t b) const {
    // The first bytes of the frames and commands above that are not text: ESC (control frames,
    // fixed commands), 12 (block commands), 1D (ESC self-test), 00 and 02 (DPL control-code switch),
    // and the control codes of a DPL printer.
    if (b == 0x1B || b == 0x12 || b == 0x1D || b == 0x00 || b == 0x02)
        return true;
    return dialect_ && dialect_->dpl && (b == dialect_->soh || b == dialect_->stx || b == dialect_->cr);
}

void WireParser::emitUnparsed(std::vector<Event>& out) {
    if (unparsed_.empty())
        return;
    Event e;
    e.kind = EventKind::Error;
    e.raw = std::move(unparsed_);
    unparsed_.clear();
    e.error = true;
    e.note = "unparsed: " + hexNote(e.raw);
    out.push_back(std::move(e));
}

WireParser::Step WireParser::parseOneUnmasked(std::vector<Event>& out, bool atEnd) {
    auto emit = [&](Event e) {
        emitUnparsed(out);
        out.push_back(std::move(e));
        return Step::Done;
    };
    auto incomplete = [&](const char* what) {
        if (!atEnd)
            return Step::NeedMore;
        Event e = makeEvent(EventKind::Error, buf_, buf_.size());
        markError(e, std::string("bad frame: incomplete ") + what + ": " + hexNote(e.raw));
        return emit(std::move(e));
    };

    // A byte that is no text and starts no frame or command joins the unparsed run at once.
    if (!isTextByte(buf_[0]) && !mayStartFrame(buf_[0])) {
        std::size_t n = 1;
        while (n < buf_.size() && !isTextByte(buf_[n]) && !mayStartFrame(buf_[n]) &&
               unparsed_.size() + n < kMaxUnparsedRun)
            ++n;
        unparsed_.insert(unparsed_.end(), buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(n));
        buf_.consume(n);
        if (unparsed_.size() >= kMaxUnparsedRun)
            emitUnparsed(out);
        return Step::Done;
    }

    // Control-protocol frames.
    switch (matchAt(buf_, kPrefix)) {
    case Match::Partial:
        return incomplete("prefix");
    case Match::Full: {
        std::string after(buf_.begin() + kPrefix.size(),
                          buf_.begin() + std::min(buf_.size(), kPrefix.size() + 8));
        static const std::array<std::string_view, 5> verbs = {"getkey\r\n", "setkey\r\n", "getval ",
                                                              "setval ", "do "};
        std::string_view matched;
        bool partial = false;
        for (auto v : verbs) {
            auto n = std::min(after.size(), v.size());
            if (after.compare(0, n, v.substr(0, n)) == 0) {
                if (n == v.size())
                    matched = v;
                else
                    partial = true;
            }
        }
        if (matched.empty() && partial)
            return incomplete("verb");
        if (matched == "getkey\r\n" || matched == "setkey\r\n") {
            if (buf_.size() < kBinaryHeader)
                return incomplete("key frame");
            bool set = matched[0] == 's';
            std::size_t n = buf_[18];
            std::size_t total = kBinaryHeader + (set ? n : 0);
            if (buf_.size() < total)
                return incomplete("setkey value");
            Event e = makeEvent(set ? EventKind::Setkey : EventKind::Getkey, buf_, total);
            e.access = e.raw[15];
            e.keyNumber = e.raw[16] | (e.raw[17] << 8);
            e.length = static_cast<int>(n);
            if (set)
                e.data.assign(e.raw.begin() + kBinaryHeader, e.raw.end());
            if (e.access > 1)
                markError(e, "access byte " + std::to_string(e.access) + " is neither 0 nor 1");
            if (!isKnownKeyNumber(e.keyNumber))
                markError(e, "unknown key number " + hexSpaced(std::span(e.raw).subspan(16, 2)));
            if (n == 0)
                markError(e, "zero value length");
            return emit(std::move(e));
        }
        std::size_t lf = textLineEnd(kPrefix.size());
        if (lf == std::string::npos) {
            if (buf_.size() > kMaxTextFrame) {
                Event e = makeEvent(EventKind::Error, buf_, buf_.size());
                markError(e, "bad frame: no CR LF within " + std::to_string(kMaxTextFrame) + " bytes");
                return emit(std::move(e));
            }
            return incomplete("text frame");
        }
        Event e = makeEvent(EventKind::Error, buf_, lf + 1);
        if (matched.empty()) {
            markError(e, "bad frame: unknown verb: " + hexNote(e.raw));
        } else if (lf == 0 || e.raw[lf - 1] != '\r') {
            markError(e, "bad frame: line ends with LF only: " + hexNote(e.raw));
        } else {
            std::string body(e.raw.begin() + kPrefix.size(), e.raw.end() - 2);
            parseTextFrame(e, body);
            if (e.kind == EventKind::Error)
                e.note += ": " + hexNote(e.raw);
        }
        return emit(std::move(e));
    }
    case Match::No:
        break;
    }

    // The DPL control-code switch; its prefix may be text, so it comes before the jobs.
    if (const auto n = matchControlCodeCommand(buf_, atEnd)) {
        if (*n == 0)
            return Step::NeedMore;
        Event e = makeEvent(EventKind::Action, buf_, *n);
        describeControlCodeCommand(e);
        return emit(std::move(e));
    }

    // Parameter block writes: a header and exactly 256 bytes.
    for (const auto& h : blockHeaders()) {
        Match m = matchAt(buf_, h.bytes);
        if (m == Match::Partial && atEnd && isTextByte(h.bytes[0]))
            continue;
        if (m == Match::Partial)
            return incomplete("block write header");
        if (m == Match::Full) {
            std::size_t total = h.bytes.size() + kBlockSize;
            if (buf_.size() < total && atEnd && buf_.size() > h.bytes.size()) {
                // A cut block may hold the Bluetooth password: only its header is shown.
                Event e = makeEvent(EventKind::Error, buf_, buf_.size());
                e.secret = true;
                markError(e, "bad frame: incomplete parameter block: " + hexSpaced(h.bytes) + " and " +
                                 std::to_string(buf_.size() - h.bytes.size()) +
                                 " block bytes (masked: they may hold a secret)");
                return emit(std::move(e));
            }
            if (buf_.size() < total)
                return incomplete("parameter block");
            Event e = makeEvent(EventKind::WriteBlock, buf_, total);
            e.key = h.form;
            e.data.assign(e.raw.begin() + static_cast<std::ptrdiff_t>(h.bytes.size()), e.raw.end());
            return emit(std::move(e));
        }
    }

    // Fixed commands.
    for (const auto& c : fixedCommands()) {
        Match m = matchAt(buf_, c.bytes);
        if (m == Match::Partial && atEnd && isTextByte(c.bytes[0]))
            continue; // "SELF" at the end of the input is text, not a cut command
        if (m == Match::Partial)
            return incomplete("command");
        if (m == Match::Full) {
            Event e = makeEvent(c.kind, buf_, c.bytes.size());
            e.key = c.name;
            return emit(std::move(e));
        }
    }
    switch (matchAt(buf_, kEscSelfTest)) {
    case Match::Partial:
        return incomplete("self-test command");
    case Match::Full: {
        if (buf_.size() < kEscSelfTest.size() + 1)
            return incomplete("self-test command");
        Event e = makeEvent(EventKind::Action, buf_, kEscSelfTest.size() + 1);
        e.key = "1D 28 41";
        e.keyNumber = e.raw.back();
        if (e.keyNumber != 1 && e.keyNumber != 2)
            markError(e, "self-test mode " + std::to_string(e.keyNumber) + " is neither 1 nor 2");
        return emit(std::move(e));
    }
    case Match::No:
        break;
    }
    // "ZZZ" that is none of the commands above.
    if (matchAt(buf_, textBytes("ZZZ")) == Match::Full) {
        std::size_t lf = textLineEnd(0);
        if (lf == std::string::npos && buf_.size() <= 64)
            return incomplete("ZZZ command");
        std::size_t len = lf == std::string::npos ? buf_.size() : lf + 1;
        Event e = makeEvent(EventKind::Error, buf_, len);
        markError(e, "bad frame: unknown ZZZ command: " + hexNote(e.raw));
        return emit(std::move(e));
    }

    // Storage commands of emulated languages (some carry binary data, some start with DPL codes).
    {
        Event e;
        const StorageParse storage =
            parseStorageCommand(buf_, atEnd, dialect_ ? *dialect_ : StorageDialect{}, e);
        if (storage == StorageParse::NeedMore)
            return Step::NeedMore;
        if (storage == StorageParse::Done)
            return emit(std::move(e));
    }

    // Command-language jobs and plain text.
    if (!isTextByte(buf_[0])) {
        unparsed_.push_back(buf_[0]);
        buf_.consume(1);
        if (unparsed_.size() >= kMaxUnparsedRun)
            emitUnparsed(out);
        return Step::Done;
    }
    auto job = [&](const char* language, JobEnd end) {
        bool found = end.pos != std::string::npos;
        Event e = makeEvent(EventKind::Job, buf_, found ? end.pos : buf_.size());
        e.key = language;
        e.value = toString(e.raw);
        e.lines = jobLines(e.value);
        if (!end.complete)
            e.note = "incomplete";
        return emit(std::move(e));
    };
    auto waitJob = [&](const char* language, JobEnd end) {
        if (end.pos != std::string::npos || atEnd || buf_.size() > kMaxJob)
            return job(language, end);
        return Step::NeedMore;
    };
    // Skip leading line breaks and blanks to find what the job opens with.
    std::size_t s = 0;
    while (s < buf_.size() && (buf_[s] == '\r' || buf_[s] == '\n' || buf_[s] == ' '))
        ++s;
    if (s == buf_.size() && s > kMaxTextFrame)
        return job("TEXT", {s, true}); // line breaks and blanks only, and no end of them in sight
    std::string head(buf_.begin() + static_cast<std::ptrdiff_t>(s),
                     buf_.begin() + static_cast<std::ptrdiff_t>(std::min(buf_.size(), s + 64)));
    if (head.size() < 3 && !atEnd) {
        // "^X", "! " or a short first word: not yet decidable.
        if (textLineEnd(s) == std::string::npos)
            return Step::NeedMore;
    }
    if (head.rfind("^XA", 0) == 0) {
        // Searched in place: a job with a large bitmap arrives in many reads, and copying the whole
        // buffer on each of them would make the wait quadratic.
        constexpr std::string_view kZplEnd = "^XZ";
        auto z = std::search(buf_.begin(), buf_.end(), kZplEnd.begin(), kZplEnd.end());
        JobEnd end;
        if (z != buf_.end()) {
            end = {static_cast<std::size_t>(z - buf_.begin()) + kZplEnd.size(), true};
            // The line end after ^XZ belongs to the job.
            if (end.pos < buf_.size() && buf_[end.pos] == '\r')
                ++end.pos;
            if (end.pos < buf_.size() && buf_[end.pos] == '\n')
                ++end.pos;
        }
        return waitJob("ZPL", end);
    }
    if (head.rfind("! ", 0) == 0 && head.size() > 2 && head[2] >= '0' && head[2] <= '9')
        return waitJob("CPCL", endOfLineWhere(buf_, s, [](const std::string& l) { return l == "PRINT"; }));
    // Only whether the first line ends within 64 bytes matters here; a longer search on every read
    // of a long unended line would be wasted.
    if (!atEnd && buf_.size() - s < 64 && textLineEnd(s) == std::string::npos)
        return Step::NeedMore;
    std::string firstLine = head.substr(0, head.find_first_of("\r\n"));
    while (!firstLine.empty() && firstLine.back() == ' ')
        firstLine.pop_back();
    if (firstLine == "N")
        return waitJob("EPL", endOfLineWhere(buf_, s, isEplPrintLine));
    std::string word = firstLine.substr(0, firstLine.find(' '));
    if (isTsplWord(word))
        return waitJob("TSPL", endOfLineWhere(buf_, s, isTsplPrintLine));
    // Plain text: everything up to the next byte that cannot be text.
    auto stop = std::find_if(buf_.begin(), buf_.end(), [](std::uint8_t b) { return !isTextByte(b); });
    if (stop == buf_.end() && !atEnd && buf_.size() <= kMaxJob)
        return Step::NeedMore;
    const auto textLength = static_cast<std::size_t>(stop - buf_.begin());
    if (!unparsed_.empty() && stop != buf_.end() && unparsed_.size() + textLength < kMaxUnparsedRun &&
        std::find(buf_.begin(), stop, '\n') == stop) {
        // Text between bytes that are no frame, without a line end: more of the same garbage (one
        // event for the run instead of one per printable piece of it).
        unparsed_.insert(unparsed_.end(), buf_.begin(), stop);
        buf_.consume(textLength);
        return Step::Done;
    }
    return job("TEXT", {static_cast<std::size_t>(stop - buf_.begin()), true});
}

void WireParser::setStorageDialect(const StorageDialect& dialect) {
    // Called before every frame: a new copy only when the printer changed its language.
    if (!dialect_ || !(*dialect_ == dialect))
        dialect_ = std::make_shared<StorageDialect>(dialect);
}

WireParser::Step WireParser::parseOne(std::vector<Event>& out, bool atEnd) {
    // The rest of a cut frame never reaches past the start of the next whole frame: a client that
    // gave up on the cut one asks again, and that question is answered.
    // Searched only while such a rest is due, so parsing stays linear.
    const bool masking = maskBytes_ > 0 || maskUntilLineEnd_;
    const auto nextFrame =
        masking ? static_cast<std::size_t>(
                      std::search(buf_.begin(), buf_.end(), kPrefix.begin(), kPrefix.end()) - buf_.begin())
                : buf_.size();
    if (masking && nextFrame == 0) {
        maskBytes_ = 0;
        maskUntilLineEnd_ = false;
    }
    if (maskBytes_ > 0) {
        // The rest of a cut binary key frame that may hold a secret: its value bytes.
        Event e = makeEvent(EventKind::Error, buf_, std::min({maskBytes_, buf_.size(), nextFrame}));
        maskBytes_ = nextFrame < maskBytes_ ? 0 : maskBytes_ - e.raw.size();
        e.secret = true;
        markError(e, "bad frame: rest of a cut frame (" + std::to_string(e.raw.size()) +
                         " bytes, masked: they may hold a secret)");
        emitUnparsed(out);
        out.push_back(std::move(e));
        return Step::Done;
    }
    if (maskUntilLineEnd_) {
        // The rest of a cut frame that may hold a secret: up to its line end, shown as bytes only.
        std::size_t lf = textLineEnd(0);
        if (nextFrame < buf_.size() && (lf == std::string::npos || nextFrame <= lf))
            lf = nextFrame - 1; // ends where the next frame starts
        if (lf == std::string::npos && !atEnd && buf_.size() <= kMaxTextFrame)
            return Step::NeedMore;
        Event e = makeEvent(EventKind::Error, buf_, lf == std::string::npos ? buf_.size() : lf + 1);
        e.secret = true;
        markError(e, "bad frame: rest of a cut frame (" + std::to_string(e.raw.size()) +
                         " bytes, masked: they may hold a secret)");
        maskUntilLineEnd_ = lf == std::string::npos && !ending_;
        emitUnparsed(out);
        out.push_back(std::move(e));
        return Step::Done;
    }
    const std::size_t before = out.size();
    const Step step = parseOneUnmasked(out, atEnd);
    for (std::size_t i = before; i < out.size(); ++i) {
        Event& e = out[i];
        if (e.kind != EventKind::Error && e.kind != EventKind::Job && e.kind != EventKind::Storage)
            continue;
        // A control frame cut before its end (a pause, a close): one that sets something may hold
        // a secret whose key name did not arrive whole, so it is masked, and so is its rest, which
        // would otherwise arrive as what looks like new input.
        const CutFrame cut = cutFrameOf(e.raw);
        if (cut != CutFrame::None || mayHoldSecret(e.raw)) {
            e.secret = true;
            // A quiet gap flushes the frame; the connection goes on and its rest may still come.
            if (!ending_ && cut == CutFrame::Text)
                maskUntilLineEnd_ = true;
            if (!ending_ && cut == CutFrame::Binary)
                maskBytes_ = binaryRest(e.raw);
        }
    }
    if (step == Step::Done)
        waitSize_ = 0;
    else if (buf_.size() >= kReparseAfter)
        waitSize_ = buf_.size();
    return step;
}

bool WireParser::reparseDue(std::uint64_t nowMs) {
    if (waitSize_ == 0 || waitQuietDone_ || nowMs < lastByteMs_ + kReparseQuietMs)
        return false;
    waitSize_ = 0;
    waitQuietDone_ = true;
    return true;
}

std::vector<Event> WireParser::feed(std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
    append(bytes, nowMs);
    std::vector<Event> out;
    while (!buf_.empty() && parseOne(out, false) == Step::Done) {
    }
    // Unparsed bytes are reported as soon as something recognisable follows, or on the next flush.
    return out;
}

void WireParser::append(std::span<const std::uint8_t> bytes, std::uint64_t nowMs) {
    if (!bytes.empty()) {
        lastByteMs_ = nowMs;
        waitQuietDone_ = false;
    }
    buf_.append(bytes);
}

std::vector<Event> WireParser::next() {
    std::vector<Event> out;
    // A large unfinished frame is tried again only once enough has arrived to be worth a new scan.
    if (waitSize_ != 0 && buf_.size() < waitSize_ + waitSize_ / 2)
        return out;
    // A step may only move a byte to the unparsed run; go on until a frame completes or input ends.
    while (out.empty() && !buf_.empty() && parseOne(out, false) == Step::Done) {
    }
    return out;
}

std::vector<std::uint8_t> WireParser::takeBuffered() {
    waitSize_ = 0;
    return buf_.take();
}

void WireParser::putBack(std::span<const std::uint8_t> bytes) {
    waitSize_ = 0;
    buf_.prepend(bytes);
}

std::vector<Event> WireParser::idle(std::uint64_t nowMs) {
    if ((buf_.empty() && unparsed_.empty()) ||
        nowMs < lastByteMs_ + static_cast<std::uint64_t>(quietFlushMs_))
        return {};
    return flush(false);
}

std::vector<Event> WireParser::finish() {
    return flush(true);
}

std::vector<Event> WireParser::flush(bool connectionEnds) {
    ending_ = connectionEnds;
    std::vector<Event> out;
    while (!buf_.empty()) {
        const std::size_t before = buf_.size();
        parseOne(out, true);
        if (buf_.size() == before) {
            // A step that took nothing at the end of input would repeat for ever: what is left is
            // no frame.
            Event e = makeEvent(EventKind::Error, buf_, buf_.size());
            markError(e, "bad frame: unparsed at the end: " + hexNote(e.raw));
            out.push_back(std::move(e));
        }
    }
    emitUnparsed(out);
    if (connectionEnds) {
        maskUntilLineEnd_ = false;
        maskBytes_ = 0;
    }
    ending_ = false;
    waitSize_ = 0;
    buf_.shrink();
    return out;
}

int WireParser::msUntilFlush(std::uint64_t nowMs) const {
    if (buf_.empty() && unparsed_.empty())
        return -1;
    const bool reparse = waitSize_ != 0 && !waitQuietDone_;
    std::uint64_t due = lastByteMs_ + (reparse ? kReparseQuietMs : static_cast<std::uint64_t>(quietFlushMs_));
    return due <= nowMs ? 0 : static_cast<int>(due - nowMs);
}

} // namespace vorn::sim
