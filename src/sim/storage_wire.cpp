/*
 * Recognises one storage command at the front of a byte buffer and turns it into an event, for
 * TSPL, ZPL and DPL. The entry point picks a parser from the first bytes, and that parser works
 * out where the command ends before it removes anything. No progress is kept between calls: while
 * a command is incomplete the buffer stays as it is, and the next call parses again from its first
 * byte. Done means that at least one byte was taken and the event filled, even for a bad frame;
 * with atEnd set, no parser asks for more.
 */
#include "sim/storage_wire.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::sim {
namespace {

/// A line command that has not ended after this many bytes is not one.
constexpr std::size_t kMaxCommandLine = 4096;

// Partial means that the buffer ended while it still agreed with the word, so later bytes decide
// between No and Full.
enum class Prefix { No, Partial, Full };

// Compares only the bytes both sides have: "KI" against "KILL " gives Partial, "KX" gives No. An
// empty buffer is a Partial match of every word.
Prefix prefixAt(std::span<const std::uint8_t> buf, std::string_view word) {
    const std::size_t n = std::min(buf.size(), word.size());
    if (!std::equal(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(n), buf.begin()))
        return Prefix::No;
    return n == word.size() ? Prefix::Full : Prefix::Partial;
}

// Copies the half-open range [from, to) byte for byte, so control characters and zero bytes stay
// in the string. Both positions must lie within the buffer, with from not above to.
std::string text(std::span<const std::uint8_t> buf, std::size_t from, std::size_t to) {
    return std::string(buf.begin() + static_cast<std::ptrdiff_t>(from),
                       buf.begin() + static_cast<std::ptrdiff_t>(to));
}

/// Takes `len` bytes from the front of `buf`; the first `rawKept` of them go into the event's raw bytes
/// (a download's payload lives in `data`, not twice).
Event take(WireBuffer& buf, std::size_t len, std::size_t rawKept, const char* language, const char* action) {
    Event e;
    e.kind = EventKind::Storage;
    e.key = language;
    e.argument = action;
    const std::size_t kept = std::min(len, rawKept);
    // The raw bytes must be copied before the erase below. Callers have the same duty: the erase
    // shifts the buffer, so positions found earlier no longer fit and any payload has to be copied
    // out before take() is called.
    e.raw.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(kept));
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(len));
    return e;
}

// Sets the error flag and appends to the note, leaving the kind alone. Callers set
// EventKind::Error themselves where the frame could not be read; a command that was delimited but
// has a flaw stays a Storage event with the flag set.
void markError(Event& e, std::string why) {
    e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += std::move(why);
}

// The result counts from the start of the buffer, not from `from`. A `from` at or past the end
// gives npos, so callers may pass a position just behind the last byte received.
std::size_t find(std::span<const std::uint8_t> buf, std::string_view what, std::size_t from) {
    if (from >= buf.size())
        return std::string::npos;
    auto it =
        std::search(buf.begin() + static_cast<std::ptrdiff_t>(from), buf.end(), what.begin(), what.end());
    return it == buf.end() ? std::string::npos : static_cast<std::size_t>(it - buf.begin());
}

/// A whole number of decimal digits in [from, to); nullopt when anything else is there.
std::optional<std::size_t> decimal(std::span<const std::uint8_t> buf, std::size_t from, std::size_t to) {
    // Nine digits at most keep the value at 999999999 or below, so neither the sum here nor a
    // doubling by the caller can overflow 32 bits. An empty field is refused too, instead of
    // reading as 0.
    if (from >= to || to - from > 9)
        return std::nullopt;
    std::size_t value = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (buf[i] < '0' || buf[i] > '9')
            return std::nullopt;
        value = value * 10 + (buf[i] - '0');
    }
    return value;
}

// Accepts both letter cases and returns -1 for anything else. The DPL font size, which must be
// upper case, needs its own extra test.
int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The common exit for a command whose end has not arrived. It waits while the buffer could still
// be a permitted download plus its command line; after that, or at the end of input, the whole
// buffer becomes one error event with at most 64 raw bytes. Callers pass true for atEnd when their
// own shorter limit has run out and waiting is pointless.
StorageParse incomplete(WireBuffer& buf, bool atEnd, const char* language, const char* what, Event& event) {
    if (!atEnd && buf.size() <= kMaxStorageDownload + kMaxCommandLine)
        return StorageParse::NeedMore;
    event = take(buf, buf.size(), 64, language, "download");
    event.kind = EventKind::Error;
    markError(event, std::string("bad frame: incomplete ") + what);
    return StorageParse::Done;
}

// --- TSPL -------------------------------------------------------------------------------------------

/// The quoted name at `at` (after an optional drive "E," or "F,"): the position after the closing
/// quote, or npos.
std::size_t quotedName(const WireBuffer& buf, std::size_t at, std::size_t end, std::string& name) {
    // The bound `end` keeps the search inside the command: a closing quote at or behind it does
    // not count. `name` is written only on success, so after a failure it still holds what the
    // caller put there.
    if (at + 1 < end && (buf[at] == 'E' || buf[at] == 'F') && buf[at + 1] == ',')
        at += 2;
    if (at >= end || buf[at] != '"')
        return std::string::npos;
    const std::size_t close = find(buf, "\"", at + 1);
    if (close == std::string::npos || close >= end)
        return std::string::npos;
    name = text(buf, at + 1, close);
    return close + 1;
}

// Handles the commands that fit on one line: list, delete and run. A malformed line is still
// consumed whole and reported with an error mark, so that parsing resumes at the next line.
StorageParse parseTsplLine(WireBuffer& buf, bool atEnd, std::string_view word, const char* action,
                           Event& event) {
    const std::size_t lf = find(buf, "\n", 0);
    if (lf == std::string::npos) {
        if (!atEnd && buf.size() < kMaxCommandLine)
            return StorageParse::NeedMore;
        // Without a line feed nothing is consumed; too long a line, or the end of input, hands the
        // bytes back as not being a storage command.
        return StorageParse::NoMatch;
    }
    // `end` excludes an optional CR, so LF alone and CR LF both end a line. For "~!F" CR LF the
    // line feed is at 4 and `end` becomes 3, the length of the word, which is what the list
    // command requires.
    std::size_t end = lf;
    if (end > 0 && buf[end - 1] == '\r')
        --end;
    std::string name;
    std::size_t after = word.size();
    bool ok = true;
    if (std::string_view(action) != "list") {
        after = quotedName(buf, word.size(), end, name);
        // The closing quote must be the last character of the line. With text behind it the
        // command is marked malformed, though the name that was read still goes into the event.
        ok = after != std::string::npos && after == end;
    } else {
        ok = end == word.size();
    }
    event = take(buf, lf + 1, lf + 1, "TSPL", action);
    event.value = name;
    if (!ok)
        markError(event, std::string("bad frame: malformed ") + std::string(word));
    return StorageParse::Done;
}

// Reads both download forms; the byte after the closing quote decides. A comma announces a byte
// count, a line end announces a file closed by an EOP line. That is why a name ending exactly at
// the end of the buffer is not enough to go on.
StorageParse parseTsplDownload(WireBuffer& buf, bool atEnd, Event& event) {
    constexpr std::string_view kWord = "DOWNLOAD ";
    const std::size_t lineLimit = std::min(buf.size(), kMaxCommandLine);
    std::string name;
    const std::size_t afterName = quotedName(buf, kWord.size(), lineLimit, name);
    if (afterName == std::string::npos || afterName >= buf.size()) {
        if (!atEnd && buf.size() < kMaxCommandLine)
            return StorageParse::NeedMore;
        // Up to the line end, or everything when none came (npos + 1 would take nothing, and the
        // parser would be handed the same bytes for ever).
        const std::size_t lf = find(buf, "\n", 0);
        event = take(buf, lf == std::string::npos ? buf.size() : lf + 1, 64, "TSPL", "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: DOWNLOAD without a quoted name");
        return StorageParse::Done;
    }
    if (buf[afterName] == ',') {
        // DOWNLOAD E,"name",N, then exactly N bytes.
        const std::size_t comma = find(buf, ",", afterName + 1);
        if (comma == std::string::npos) {
            // The 16 bytes count from the comma after the name. A valid length has at most nine
            // digits, so its closing comma would have shown up by then.
            if (!atEnd && buf.size() - afterName < 16)
                return StorageParse::NeedMore;
            return incomplete(buf, true, "TSPL", "DOWNLOAD length", event);
        }
        const auto length = decimal(buf, afterName + 1, comma);
        if (!length || *length > kMaxStorageDownload) {
            // Only the header is dropped here, because without a usable length there is no telling
            // where the data ends. Whatever follows is parsed as the next command.
            event = take(buf, comma + 1, comma + 1, "TSPL", "download");
            event.kind = EventKind::Error;
            markError(event, "bad frame: DOWNLOAD length is not a number within 16 MB");
            return StorageParse::Done;
        }
        if (buf.size() < comma + 1 + *length)
            return incomplete(buf, atEnd, "TSPL", "DOWNLOAD data", event);
        // For DOWNLOAD "A",3,xyz the name ends before index 12, the second comma is at 14 and the
        // header is 15 bytes long. The command is complete at 18 bytes: `raw` gets the first 15
        // and `data` gets xyz.
        const std::size_t header = comma + 1;
        std::vector<std::uint8_t> data(buf.begin() + static_cast<std::ptrdiff_t>(header),
                                       buf.begin() + static_cast<std::ptrdiff_t>(header + *length));
        event = take(buf, header + *length, header, "TSPL", "download");
        event.value = name;
        event.data = std::move(data);
        return StorageParse::Done;
    }
    // A lone CR at the end of the buffer is a Partial match and passes. The header position below
    // may then lie past the end, which find() answers with npos, so the command counts as
    // incomplete.
    if (prefixAt(buf.view().subspan(afterName), "\r\n") == Prefix::No) {
        event = take(buf, afterName, afterName, "TSPL", "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: DOWNLOAD name followed by neither a length nor a line end");
        return StorageParse::Done;
    }
    // DOWNLOAD E,"name" CR LF, the file, CR LF EOP CR LF.
    constexpr std::string_view kEnd = "\r\nEOP\r\n";
    const std::size_t header = afterName + 2;
    // The first match ends the file, and the CR LF in front of EOP belongs to the terminator, not
    // to the data. The search starts behind the name's own line end, so an empty file needs a
    // second CR LF before EOP.
    const std::size_t eop = find(buf, kEnd, header);
    if (eop == std::string::npos)
        return incomplete(buf, atEnd, "TSPL", "DOWNLOAD file (no EOP)", event);
    std::vector<std::uint8_t> data(buf.begin() + static_cast<std::ptrdiff_t>(header),
                                   buf.begin() + static_cast<std::ptrdiff_t>(eop));
    event = take(buf, eop + kEnd.size(), header, "TSPL", "download");
    event.value = name;
    event.data = std::move(data);
    return StorageParse::Done;
}

// --- ZPL --------------------------------------------------------------------------------------------

/// "~DGE:" or "~DSE:" up to the name's comma: the name and the position after the comma.
std::size_t zplName(const WireBuffer& buf, std::string& name) {
    // Index 3, the drive letter, is not compared with anything; only the colon at 4 is required.
    // The comma must be at 64 or before, which limits a name to 59 characters.
    if (buf.size() < 5 || buf[4] != ':')
        return std::string::npos;
    const std::size_t comma = find(buf, ",", 5);
    if (comma == std::string::npos || comma > 64)
        return std::string::npos;
    name = text(buf, 5, comma);
    return comma + 1;
}

// For ~DGE:A,2,1, followed by "FF 00 " the header is 11 bytes and two data bytes take three
// characters each, so 17 bytes complete the command. The event carries FF and 00 as data and 1 as
// its length.
StorageParse parseZplGraphic(WireBuffer& buf, bool atEnd, Event& event) {
    if (buf.size() < 5 && !atEnd)
        return StorageParse::NeedMore;
    std::string name;
    const std::size_t afterName = zplName(buf, name);
    const std::size_t totalEnd =
        afterName == std::string::npos ? std::string::npos : find(buf, ",", afterName);
    const std::size_t rowEnd =
        totalEnd == std::string::npos ? std::string::npos : find(buf, ",", totalEnd + 1);
    if (rowEnd == std::string::npos) {
        // The header has 96 bytes to show its three commas. After that, or at the end of input, at
        // most 64 bytes are dropped and the remainder is looked at afresh.
        if (!atEnd && buf.size() < 96)
            return StorageParse::NeedMore;
        event = take(buf, std::min<std::size_t>(buf.size(), 64), 64, "ZPL", "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: ~DG without name, total and bytes per row");
        return StorageParse::Done;
    }
    const auto total = decimal(buf, afterName, totalEnd);
    const auto perRow = decimal(buf, totalEnd + 1, rowEnd);
    // Each byte travels as three characters, so the limit is divided by three: the text on the
    // wire, not the decoded data, has to stay within kMaxStorageDownload. That also keeps it
    // inside what incomplete() is willing to wait for.
    if (!total || !perRow || *total > kMaxStorageDownload / 3) {
        event = take(buf, rowEnd + 1, rowEnd + 1, "ZPL", "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: ~DG counts are not numbers");
        return StorageParse::Done;
    }
    const std::size_t header = rowEnd + 1;
    if (buf.size() < header + *total * 3)
        return incomplete(buf, atEnd, "ZPL", "~DG data", event);
    std::vector<std::uint8_t> data;
    data.reserve(*total);
    bool wellFormed = true;
    for (std::size_t i = 0; i < *total; ++i) {
        const std::size_t at = header + 3 * i;
        const int hi = hexDigit(buf[at]);
        const int lo = hexDigit(buf[at + 1]);
        if (hi < 0 || lo < 0 || buf[at + 2] != ' ')
            wellFormed = false;
        // A bad digit counts as 0, which avoids shifting -1 and keeps the data at exactly `total`
        // bytes. The event is then delivered with its data and an error mark.
        data.push_back(static_cast<std::uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo)));
    }
    event = take(buf, header + *total * 3, header, "ZPL", "download");
    event.value = name;
    event.data = std::move(data);
    // The bytes per row travel in the event's length field. The nine-digit limit of decimal()
    // keeps the value within a 32-bit int.
    event.length = static_cast<int>(*perRow);
    if (!wellFormed)
        markError(event, "bad frame: ~DG data is not two hexadecimal digits and a space per byte");
    return StorageParse::Done;
}

// Works like the ~DG parser but with a single count, and the data is raw bytes, not hexadecimal
// text. The action is "font", which tells the event apart from a picture download.
StorageParse parseZplFont(WireBuffer& buf, bool atEnd, Event& event) {
    if (buf.size() < 5 && !atEnd)
        return StorageParse::NeedMore;
    std::string name;
    const std::size_t afterName = zplName(buf, name);
    const std::size_t sizeEnd =
        afterName == std::string::npos ? std::string::npos : find(buf, ",", afterName);
    if (sizeEnd == std::string::npos) {
        if (!atEnd && buf.size() < 96)
            return StorageParse::NeedMore;
        event = take(buf, std::min<std::size_t>(buf.size(), 64), 64, "ZPL", "font");
        event.kind = EventKind::Error;
        markError(event, "bad frame: ~DS without name and size");
        return StorageParse::Done;
    }
    const auto units = decimal(buf, afterName, sizeEnd);
    // The size counts units of two bytes, so 100 announces 200 bytes of data. The doubled value is
    // what must respect the limit.
    if (!units || *units * 2 > kMaxStorageDownload) {
        event = take(buf, sizeEnd + 1, sizeEnd + 1, "ZPL", "font");
        event.kind = EventKind::Error;
        markError(event, "bad frame: ~DS size is not a number within 16 MB");
        return StorageParse::Done;
    }
    const std::size_t header = sizeEnd + 1;
    if (buf.size() < header + *units * 2)
        return incomplete(buf, atEnd, "ZPL", "~DS data", event);
    std::vector<std::uint8_t> data(buf.begin() + static_cast<std::ptrdiff_t>(header),
                                   buf.begin() + static_cast<std::ptrdiff_t>(header + *units * 2));
    event = take(buf, header + *units * 2, header, "ZPL", "font");
    event.value = name;
    event.data = std::move(data);
    return StorageParse::Done;
}

// --- DPL --------------------------------------------------------------------------------------------

/// Swallows the line end after a DPL command: its CR code, CR, LF in any run.
std::size_t skipLineEnd(const WireBuffer& buf, std::size_t at, std::uint8_t cr) {
    while (at < buf.size() && (buf[at] == cr || buf[at] == '\r' || buf[at] == '\n'))
        ++at;
    return at;
}

// The caller has checked only the first byte. Six bytes are needed to tell the kind; a wrong
// second or third byte leaves the buffer untouched, while an unknown kind consumes those six as an
// error.
StorageParse parseDplDownload(WireBuffer& buf, bool atEnd, const StorageDialect& d, Event& event) {
    // SOH D STX then IEB (image, BMP) or iET (font).
    if (buf.size() < 6)
        return atEnd ? StorageParse::NoMatch : StorageParse::NeedMore;
    if (buf[1] != 'D' || buf[2] != d.stx)
        return StorageParse::NoMatch;
    const std::string kind = text(buf, 3, 6);
    if (kind != "IEB" && kind != "iET") {
        event = take(buf, 6, 6, "DPL", "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: DPL download of kind " + kind);
        return StorageParse::Done;
    }
    const bool font = kind == "iET";
    std::size_t nameFrom = 6;
    std::string id;
    if (font) {
        if (buf.size() < 8)
            return atEnd ? incomplete(buf, true, "DPL", "font id", event) : StorageParse::NeedMore;
        // The two id characters have a fixed width and no separator before the name. They are put
        // in front of it in the event's value: id "01" and name "ABC" give "01ABC".
        id = text(buf, 6, 8);
        nameFrom = 8;
    }
    // The name ends at the dialect's own CR code, which need not be '\r'. When it is absent,
    // std::find gives the end and `cr` equals the buffer size.
    const std::size_t cr =
        std::find(buf.begin() + static_cast<std::ptrdiff_t>(nameFrom), buf.end(), d.cr) - buf.begin();
    if (cr >= buf.size()) {
        if (!atEnd && buf.size() < 96)
            return StorageParse::NeedMore;
        return incomplete(buf, true, "DPL", "download name", event);
    }
    const std::string name = text(buf, nameFrom, cr);
    std::size_t header = cr + 1;
    std::size_t length = 0;
    if (font) {
        if (buf.size() < header + 8)
            return incomplete(buf, atEnd, "DPL", "font size", event);
        // Eight hexadecimal digits, most significant first: "00001000" gives 4096. Eight digits
        // fill 32 bits exactly, so the sum cannot overflow.
        for (std::size_t i = 0; i < 8; ++i) {
            const int digit = hexDigit(buf[header + i]);
            if (digit < 0 || (buf[header + i] >= 'a' && buf[header + i] <= 'f')) {
                event = take(buf, header + 8, header + 8, "DPL", "font");
                event.kind = EventKind::Error;
                markError(event, "bad frame: DPL font size is not eight upper-case hexadecimal digits");
                return StorageParse::Done;
            }
            length = length * 16 + static_cast<std::size_t>(digit);
        }
        header += 8;
    } else {
        // The image is a BMP file; its own header says how long it is.
        if (buf.size() < header + 6)
            return incomplete(buf, atEnd, "DPL", "image header", event);
        if (buf[header] != 'B' || buf[header + 1] != 'M') {
            // Takes everything through the CR after the name and leaves the bytes that were not a
            // BMP in the buffer for the next call.
            event = take(buf, header, header, "DPL", "download");
            event.kind = EventKind::Error;
            markError(event, "bad frame: DPL image is not a BMP file");
            return StorageParse::Done;
        }
        // The size is stored with its lowest byte first: 46 00 01 00 (hexadecimal) gives 65606.
        // The casts come before the shifts so that a high top byte is not shifted into the sign of
        // an int.
        length = static_cast<std::size_t>(buf[header + 2]) |
                 (static_cast<std::size_t>(buf[header + 3]) << 8) |
                 (static_cast<std::size_t>(buf[header + 4]) << 16) |
                 (static_cast<std::size_t>(buf[header + 5]) << 24);
    }
    // A BMP file header alone is 14 bytes, so a smaller size cannot be right. A font has no such
    // minimum and may be empty.
    if (length > kMaxStorageDownload || (!font && length < 14)) {
        event = take(buf, header, header, "DPL", font ? "font" : "download");
        event.kind = EventKind::Error;
        markError(event, "bad frame: DPL download length " + std::to_string(length) + " out of range");
        return StorageParse::Done;
    }
    if (buf.size() < header + length)
        return incomplete(buf, atEnd, "DPL", "download data", event);
    std::vector<std::uint8_t> data(buf.begin() + static_cast<std::ptrdiff_t>(header),
                                   buf.begin() + static_cast<std::ptrdiff_t>(header + length));
    event = take(buf, header + length, header, "DPL", font ? "font" : "download");
    event.value = font ? id + name : name;
    event.data = std::move(data);
    return StorageParse::Done;
}

// Handles what follows STX. A second byte of L opens a multi-line label format; anything else is a
// command that ends with its line.
StorageParse parseDplCommand(WireBuffer& buf, bool atEnd, const StorageDialect& d, Event& event) {
    if (buf.size() < 2)
        return atEnd ? StorageParse::NoMatch : StorageParse::NeedMore;
    if (buf[1] == 'L') {
        // A label format: everything up to its "E" line.
        std::size_t at = 2;
        // Each round moves to the start of the next line and tests it for E followed by the CR
        // code, so an E inside a line does not end the label. If the buffer stops right after the
        // E, no CR is seen yet and the search for another line feed decides whether to wait.
        for (;;) {
            const std::size_t lf = find(buf, "\n", at);
            if (lf == std::string::npos) {
                if (!atEnd && buf.size() < kMaxCommandLine)
                    return StorageParse::NeedMore;
                event = take(buf, buf.size(), buf.size(), "DPL", "label");
                // The text comes from the event's raw bytes because take() has already removed
                // them from the buffer.
                event.value = text(event.raw, 0, event.raw.size());
                markError(event, "label format without its E line");
                return StorageParse::Done;
            }
            const std::size_t next = lf + 1;
            if (next < buf.size() && buf[next] == 'E' && next + 1 < buf.size() && buf[next + 1] == d.cr) {
                const std::size_t lineEnd = find(buf, "\n", next);
                if (lineEnd == std::string::npos) {
                    // The line feed of the E line belongs to the label, so it is waited for; at
                    // the end of input the label is accepted without it.
                    if (!atEnd)
                        return StorageParse::NeedMore;
                }
                const std::size_t end = lineEnd == std::string::npos ? buf.size() : lineEnd + 1;
                event = take(buf, end, end, "DPL", "label");
                event.value = text(event.raw, 0, event.raw.size());
                return StorageParse::Done;
            }
            if (next >= buf.size() && !atEnd)
                return StorageParse::NeedMore;
            at = next;
        }
    }
    // Starts behind the STX. At the end of input a command without a line end is accepted and runs
    // to the last byte.
    std::size_t end = 1;
    while (end < buf.size() && buf[end] != d.cr && buf[end] != '\r' && buf[end] != '\n')
        ++end;
    if (end >= buf.size() && !atEnd)
        return buf.size() < kMaxCommandLine ? StorageParse::NeedMore : StorageParse::NoMatch;
    const std::string command = text(buf, 1, end);
    // Noted before the line end is skipped, since skipLineEnd() treats the CR code, CR and LF
    // alike and the delete command needs to know which came first.
    const bool endsWithCr = end < buf.size() && buf[end] == d.cr;
    std::size_t after = skipLineEnd(buf, end, d.cr);
    // Going on now would leave a late LF at the front of the buffer, where the next call would not
    // recognise it as a command.
    if (after == buf.size() && !atEnd && (buf.back() == d.cr || buf.back() == '\r'))
        return StorageParse::NeedMore; // the LF of the line end may follow
    if (command == "WG" || command == "WF") {
        event = take(buf, after, after, "DPL", "list");
        event.value = command == "WG" ? "pictures" : "fonts";
        return StorageParse::Done;
    }
    if (command.rfind("xEG", 0) == 0 || command.rfind("xE", 0) == 0) {
        // "xE" also matches every "xEG" command, so the longer prefix decides. "xEGLOGO" deletes
        // picture LOGO with length 0; "xE01" deletes font 01 with length 1.
        const bool picture = command.rfind("xEG", 0) == 0;
        event = take(buf, after, after, "DPL", "delete");
        event.value = command.substr(picture ? 3 : 2);
        event.length = picture ? 0 : 1; // 0 picture, 1 font
        if (!endsWithCr)
            markError(event, "delete command without its CR");
        return StorageParse::Done;
    }
    // Any other STX command is consumed as well and passed on with its text, without an error
    // mark.
    event = take(buf, after, after, "DPL", "command");
    event.value = command;
    return StorageParse::Done;
}

} // namespace

// NoMatch and NeedMore leave both the buffer and the event untouched, so the caller can try
// another reading of the same bytes. The dialects exclude each other: with DPL on, the TSPL and
// ZPL words are not looked for, and the reverse.
StorageParse parseStorageCommand(WireBuffer& buf, bool atEnd, const StorageDialect& dialect, Event& event) {
    if (buf.empty())
        return StorageParse::NoMatch;
    if (dialect.dpl) {
        if (buf[0] == dialect.soh)
            return parseDplDownload(buf, atEnd, dialect, event);
        if (buf[0] == dialect.stx)
            return parseDplCommand(buf, atEnd, dialect, event);
        return StorageParse::NoMatch;
    }
    struct Word {
        std::string_view word;
        int kind; // 0 list, 1 kill, 2 run, 3 download, 4 ~DG, 5 ~DS
    };
    // No word is the beginning of another, so at most one can match in full and the order of the
    // table does not matter.
    static constexpr Word kWords[] = {{"~!F", 0},       {"KILL ", 1}, {"RUN ", 2},
                                      {"DOWNLOAD ", 3}, {"~DG", 4},   {"~DS", 5}};
    bool partial = false;
    for (const Word& w : kWords) {
        const Prefix p = prefixAt(buf, w.word);
        // A partial match must not end the loop, as a later word may still match in full. "~D"
        // could become ~DG or ~DS, so it waits for a third byte, or is no match once the input has
        // ended.
        if (p == Prefix::Partial)
            partial = true;
        if (p != Prefix::Full)
            continue;
        switch (w.kind) {
        case 0:
            return parseTsplLine(buf, atEnd, w.word, "list", event);
        case 1:
            return parseTsplLine(buf, atEnd, w.word, "delete", event);
        case 2:
            return parseTsplLine(buf, atEnd, w.word, "run", event);
        case 3:
            return parseTsplDownload(buf, atEnd, event);
        case 4:
            return parseZplGraphic(buf, atEnd, event);
        default:
            return parseZplFont(buf, atEnd, event);
        }
    }
    return partial && !atEnd ? StorageParse::NeedMore : StorageParse::NoMatch;
}

} // namespace vorn::sim
