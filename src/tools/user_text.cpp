#include "tools/user_text.h"

#include "platform/codepage.h"
#include "platform/text_fill.h"
#include "platform/text_source.h"

#include <algorithm>

namespace vorn {
namespace {

constexpr int kUtf8CodePage = 65001;

/// Length of the UTF-8 sequence that starts with `lead` (1 for a byte that starts none, so a broken
/// text still advances).
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

} // namespace

PrinterText EncodeForPrinter(std::string_view text, int codePage) {
    PrinterText result;
    const codepage::Encoded whole = codepage::fromUtf8(text, codePage);
    if (!whole.ok) {
        result.error = whole.error;
        return result;
    }
    if (whole.replaced == 0) {
        result.ok = true;
        result.bytes = whole.bytes;
        return result;
    }
    // Name the characters that did not fit, so the user can change the text or the code page
    // instead of getting a label full of question marks.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(text[pos])), text.size() - pos);
        const std::string_view character = text.substr(pos, length);
        if (codepage::fromUtf8(character, codePage).replaced > 0 &&
            result.missing.find(character) == std::string::npos)
            result.missing += character;
        pos += length;
    }
    return result;
}

std::string EncodeFailureText(const TextSource& texts, int codePage, const PrinterText& encoded) {
    if (!encoded.error.empty())
        return encoded.error;
    return FillNumbered(texts.textOf("_Err_CodePage"), {std::to_string(codePage), encoded.missing});
}

std::string DecodeTextFile(std::span<const std::uint8_t> bytes, int ansiCodePage) {
    static constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
    if (bytes.size() >= 3 && std::equal(std::begin(kBom), std::end(kBom), bytes.begin()))
        return codepage::toUtf8(bytes.subspan(3), kUtf8CodePage).text;
    const codepage::Decoded asUtf8 = codepage::toUtf8(bytes, kUtf8CodePage);
    if (asUtf8.ok && asUtf8.replaced == 0)
        return asUtf8.text;
    const codepage::Decoded asAnsi = codepage::toUtf8(bytes, ansiCodePage);
    return asAnsi.ok ? asAnsi.text : asUtf8.text;
}

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // CR LF counts as LF
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        line.push_back(c);
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

} // namespace vorn
