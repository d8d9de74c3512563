/*
 * Builds the byte frames sent to the printer and turns reply bytes into text. Text commands go
 * through TextFrame, which converts each part to the code page between the fixed prefix and line
 * end; binary key commands share the header from KeyFrame, after which a setkey appends its value
 * bytes. The functions keep no state. An absent result means the text could not be converted,
 * while an empty frame means there was nothing to build or, for a setkey, that the value was too
 * long.
 */
#include "protocol/frames.h"

#include "platform/codepage.h"
#include "protocol/hex_text.h"

#include <algorithm>

namespace vorn {
namespace {

void Append(Frame& frame, std::string_view text) {
    frame.insert(frame.end(), text.begin(), text.end());
}

/// The frame from its parts: the prefix, then each part converted to the code page, then CR LF.
/// Parts that are fixed protocol text are plain ASCII and convert to themselves.
std::optional<Frame> TextFrame(std::initializer_list<std::string_view> parts, int codePage) {
    Frame frame;
    Append(frame, kFramePrefix);
    for (std::string_view part : parts) {
        auto converted = ToCodePage(part, codePage);
        if (!converted) {
            // One part that cannot be converted drops the whole frame, so a command never goes out
            // with a piece missing or altered.
            return std::nullopt;
        }
        Append(frame, *converted);
    }
    Append(frame, kFrameEnd);
    return frame;
}

/// Prefix, verb, CR LF, then the four bytes access, key low, key high, length.
Frame KeyFrame(std::string_view verb, std::uint8_t access, std::uint16_t key, std::uint8_t length) {
    Frame frame;
    // The header is 7 prefix, 6 verb, 2 line end and 4 binary bytes, 19 in all; a verb of another
    // length would no longer match kKeyFrameHeaderSize.
    frame.reserve(kKeyFrameHeaderSize + length);
    Append(frame, kFramePrefix);
    Append(frame, verb);
    Append(frame, kFrameEnd);
    frame.push_back(access);
    // Low byte first: key 0x0138 is sent as 38 01.
    frame.push_back(static_cast<std::uint8_t>(key & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(key >> 8));
    frame.push_back(length);
    return frame;
}

} // namespace

std::optional<std::string> ToCodePage(std::string_view text, int codePage) {
    // Checked before the ASCII shortcut, so an unknown code page fails even for text that would
    // need no conversion.
    if (codepage::iconvName(codePage).empty()) {
        return std::nullopt;
    }
    // Every code page we know keeps ASCII as it is; keys and most values are ASCII, so they skip iconv.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::string(text);
    }
    codepage::Encoded encoded = codepage::fromUtf8(text, codePage);
    // A replaced character counts as failure, because the printer would otherwise store a value
    // other than the one given.
    if (!encoded.ok || encoded.replaced > 0) {
        return std::nullopt;
    }
    return std::string(encoded.bytes.begin(), encoded.bytes.end());
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::optional<Frame> BuildGetvalFrame(std::string_view key, int codePage) {
    if (key.empty()) {
        return Frame{};
    }
    return TextFrame({"getval ", key}, codePage);
}

std::optional<Frame> BuildSetvalFrame(std::string_view key, std::string_view value, bool lowerCase,
                                      int codePage) {
    // Only the value is lower-cased; the key is sent as the caller wrote it.
    const std::string v = lowerCase ? LowerAscii(value) : std::string(value);
    return TextFrame({"setval ", key, " \"", v, "\""}, codePage);
}

std::optional<Frame> BuildDoFrame(std::string_view key, int codePage) {
    return TextFrame({"do ", key}, codePage);
}

std::optional<Frame> BuildDoWithValueFrame(std::string_view key, std::string_view value, int codePage) {
    return TextFrame({"do ", key, " \"", value, "\""}, codePage);
}

std::optional<Frame> BuildDoWithArgsFrame(std::string_view key, std::string_view argument,
                                          std::string_view value, int codePage) {
    // The argument gets no quotes here, unlike the value, so it must arrive already quoted if the
    // printer expects that.
    return TextFrame({"do ", key, " ", argument, " \"", value, "\""}, codePage);
}

std::optional<Frame> BuildRawLineFrame(std::string_view text, int codePage) {
    if (text.empty()) {
        return Frame{};
    }
    auto converted = ToCodePage(text, codePage);
    if (!converted) {
        return std::nullopt;
    }
    Frame frame;
    Append(frame, *converted);
    Append(frame, kFrameEnd);
    return frame;
}

Frame BuildGetKeyFrame(std::uint8_t access, std::uint16_t key, std::uint8_t length) {
    return KeyFrame(kGetKeyVerb, access, key, length);
}

Frame BuildSetKeyFrame(std::uint8_t access, std::uint16_t key, std::span<const std::uint8_t> value) {
    // The length travels in one byte: 256 would be cast to 0 and the header would no longer match
    // the bytes after it.
    if (value.size() > 0xFF) {
        return {};
    }
    Frame frame = KeyFrame(kSetKeyVerb, access, key, static_cast<std::uint8_t>(value.size()));
    frame.insert(frame.end(), value.begin(), value.end());
    return frame;
}

std::optional<std::vector<std::uint8_t>> KeyTextValue(std::string_view text, std::size_t n, bool lowerCase,
                                                      int codePage) {
    auto converted = ToCodePage(lowerCase ? LowerAscii(text) : std::string(text), codePage);
    if (!converted) {
        return std::nullopt;
    }
    // Filled with zeros first, so a short text is padded by what the copy leaves untouched: "ab"
    // with n = 4 gives 61 62 00 00, and "abcdef" gives 61 62 63 64.
    std::vector<std::uint8_t> value(n, 0);
    std::copy_n(converted->begin(), std::min(n, converted->size()), value.begin());
    return value;
}

std::string BuildGetKeyHexText(std::uint8_t access, std::uint16_t key) {
    return BytesToHexLeadingSpace(BuildGetKeyFrame(access, key, 1));
}

std::string ReplyText(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::uint8_t b : bytes) {
        if (b == 0) {
            continue;
        }
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            // U+0080..U+00FF in UTF-8.
            text.push_back(static_cast<char>(0xC0 | (b >> 6)));
            // The low six bits go into the second byte and the top two into the first: E9 becomes
            // C3 A9.
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

} // namespace vorn
