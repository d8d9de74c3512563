/*
 * Turns bytes into upper-case hexadecimal text and reads such text back. The formatters share
 * ToHex and differ in where a space goes. Both command-text functions trim first and step in
 * threes, so HexTextByteCount gives a `count` that covers the whole text. HexTextToBytes rejects a
 * bad digit, while HexToInt reads on and reports nothing.
 */
#include "protocol/hex_text.h"

namespace vorn {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

std::string_view Trimmed(std::string_view text) {
    // Without the cast, a byte of 0x80 or above would be negative where char is signed and would
    // be trimmed as a blank.
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

/// Value of one hexadecimal digit of either case, or -1.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

enum class Separator { None, Before, After };

std::string ToHex(std::span<const std::uint8_t> bytes, Separator separator) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (separator == Separator::Before) {
            out.push_back(' ');
        }
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
        if (separator == Separator::After) {
            out.push_back(' ');
        }
    }
    return out;
}

} // namespace

std::size_t HexTextByteCount(std::string_view text) {
    const std::size_t n = Trimmed(text).size();
    // Whole pieces of three, plus a trailing piece when it holds two characters.
    return n / 3 + (n % 3 == 2 ? 1 : 0);
}

std::optional<std::vector<std::uint8_t>> HexTextToBytes(std::string_view text, std::size_t count) {
    const std::string_view t = Trimmed(text);
    std::vector<std::uint8_t> bytes;
    // With "1B 1" the size is 4: position 0 gives 0x1B, position 3 fails 5 <= 4, and the lone
    // digit is dropped. Pieces beyond `count` are not checked.
    for (std::size_t pos = 0; pos + 2 <= t.size() && bytes.size() < count; pos += 3) {
        const int hi = DigitValue(t[pos]);
        const int lo = DigitValue(t[pos + 1]);
        if (hi < 0 || lo < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

std::string BytesToHexSpaced(std::span<const std::uint8_t> bytes) {
    return ToHex(bytes, Separator::After);
}

std::string BytesToHex(std::span<const std::uint8_t> bytes) {
    return ToHex(bytes, Separator::None);
}

std::string BytesToHexWords(std::span<const std::uint8_t> bytes) {
    std::string out = ToHex(bytes, Separator::After);
    // pop_back on an empty string is undefined, and no bytes give no text.
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string BytesToHexLeadingSpace(std::span<const std::uint8_t> bytes) {
    return ToHex(bytes, Separator::Before);
}

std::uint32_t HexToInt(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : Trimmed(text)) {
        const int d = DigitValue(c);
        // "1G" gives 1 * 16 + 0 = 16. A blank inside the text takes a digit place too, so "1 2"
        // gives 0x102.
        value = value * 16U + static_cast<std::uint32_t>(d < 0 ? 0 : d);
    }
    return value;
}

} // namespace vorn
