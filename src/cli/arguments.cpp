/*
 * Turns typed arguments and file contents into checked values. The functions share no state and
 * report failure only through their return value. For the parsers nullopt means rejected, while
 * FrameTextProblem returns the complaint and uses nullopt for acceptable text. Quoted escapes
 * nothing, so text has to pass FrameTextProblem first.
 */
#include "cli/arguments.h"

#include "device/port_string.h"
#include "protocol/hex_text.h"
#include "protocol/param_block.h"

#include <charconv>

namespace vorn::cli {

std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t max) {
    int base = 10;
    // A bare "0x" stays decimal and fails below, because parsing stops at the x; "0x1F" gives 31.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars would accept a leading minus sign for nothing here, but it never skips blanks or a
    // "+"; only digits remain to be checked.
    if (text.empty() || text.front() == '-')
        return std::nullopt;
    // 64 bits wide, so 4294967296 is compared with `max` instead of overflowing, and the final
    // cast loses nothing.
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> FrameTextProblem(std::string_view what, std::string_view text, bool mayBeEmpty) {
    if (text.empty() && !mayBeEmpty)
        return std::string(what) + " must not be empty";
    for (const char c : text) {
        if (c == '"')
            return std::string(what) + " must not contain a double quote";
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return std::string(what) + " must not contain control characters or line breaks";
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string PortKindOfPortString(std::string_view portString) {
    const auto parsed = ParsePortString(portString);
    if (!parsed)
        return {};
    switch (parsed->kind) {
    case PortSpec::Kind::Serial:
        return "COM";
    case PortSpec::Kind::Parallel:
        return "LPT";
    case PortSpec::Kind::Net:
        return "NET";
    case PortSpec::Kind::Usb:
        break;
    }
    return "USB";
}

std::optional<std::vector<std::uint8_t>> ParamBlockFromFile(std::string_view contents) {
    // Size decides first: exactly kParamBlockSize bytes are taken as raw, even if they look like
    // hexadecimal text.
    if (contents.size() == kParamBlockSize)
        return std::vector<std::uint8_t>(contents.begin(), contents.end());
    // The text form: what `params read` prints, possibly with the line end of a shell redirection.
    if (HexTextByteCount(contents) != kParamBlockSize)
        return std::nullopt;
    return HexTextToBytes(contents, kParamBlockSize);
}

} // namespace vorn::cli
