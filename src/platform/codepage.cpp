#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iconv.h>

namespace vorn::codepage {

namespace {

struct CodePageName {
    int number;
    const char* iconv;
};

// Windows code page numbers and glibc's names for the same tables.
constexpr std::array kCodePages{
    CodePageName{437, "CP437"},
    CodePageName{737, "CP737"},
    CodePageName{775, "CP775"},
    CodePageName{850, "CP850"},
    CodePageName{852, "CP852"},
    CodePageName{855, "CP855"},
    CodePageName{857, "CP857"},
    CodePageName{858, "CP858"},
    CodePageName{860, "CP860"},
    CodePageName{861, "CP861"},
    CodePageName{862, "CP862"},
    CodePageName{863, "CP863"},
    CodePageName{864, "CP864"},
    CodePageName{865, "CP865"},
    CodePageName{866, "CP866"},
    CodePageName{869, "CP869"},
    CodePageName{874, "CP874"},
    CodePageName{932, "CP932"},
    CodePageName{936, "CP936"},
    CodePageName{949, "CP949"},
    CodePageName{950, "CP950"},
    CodePageName{1250, "CP1250"},
    CodePageName{1251, "CP1251"},
    CodePageName{1252, "CP1252"},
    CodePageName{1253, "CP1253"},
    CodePageName{1254, "CP1254"},
    CodePageName{1255, "CP1255"},
    CodePageName{1256, "CP1256"},
    CodePageName{1257, "CP1257"},
    CodePageName{1258, "CP1258"},
    CodePageName{20127, "ASCII"},
    CodePageName{20866, "KOI8-R"},
    CodePageName{21866, "KOI8-U"},
    CodePageName{28591, "ISO-8859-1"},
    CodePageName{28592, "ISO-8859-2"},
    CodePageName{28595, "ISO-8859-5"},
    CodePageName{28597, "ISO-8859-7"},
    CodePageName{28599, "ISO-8859-9"},
    CodePageName{28605, "ISO-8859-15"},
    CodePageName{54936, "GB18030"},
    CodePageName{65001, "UTF-8"},
    // Windows names UTF-16 as code pages too; INI files saved by Windows tools often are.
    CodePageName{1200, "UTF-16LE"},
    CodePageName{1201, "UTF-16BE"},
};

/// Length of the well-formed UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8SequenceLength(std::string_view s) {
    if (s.empty())
        return 0;
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char lead = b(0);
    std::size_t len = lead < 0x80           ? 1
                      : (lead >> 5) == 0x6  ? 2
                      : (lead >> 4) == 0xE  ? 3
                      : (lead >> 3) == 0x1E ? 4
                                            : 0;
    if (len == 0 || len > s.size() || lead == 0xC0 || lead == 0xC1 || lead > 0xF4)
        return 0;
    for (std::size_t i = 1; i < len; ++i)
        if ((b(i) & 0xC0) != 0x80)
            return 0;
    return len;
}

struct Converted {
    bool ok = false;
    std::string out;
    int replaced = 0;
    std::string error;
};

bool isUtf16(int codePage) {
    return codePage == 1200 || codePage == 1201;
}

// One conversion loop for both directions. Every input sequence iconv refuses (a character the
// target lacks, or bytes not valid in the source) becomes one "?" and the conversion goes on after
// it. "?" is the same byte in every code page we name except UTF-16, where it takes two.
Converted convert(int codePage, bool toCodePage, std::string_view input) {
    Converted result;
    std::string_view name = iconvName(codePage);
    if (name.empty()) {
        result.error = "unknown code page " + std::to_string(codePage);
        return result;
    }
    const std::string cpName(name);
    iconv_t cd = toCodePage ? ::iconv_open(cpName.c_str(), "UTF-8") : ::iconv_open("UTF-8", cpName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        result.error = "code page " + std::to_string(codePage) + " is not available on this system";
        return result;
    }

    std::string& out = result.out;
    out.resize(input.size() * 2 + 16);
    std::size_t used = 0;
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    using namespace std::string_view_literals;
    const std::string_view question = !toCodePage || !isUtf16(codePage) ? "?"sv
                                      : codePage == 1200                ? "?\0"sv
                                                                        : "\0?"sv;
    auto replace = [&] {
        if (used + question.size() > out.size())
            out.resize(out.size() * 2 + question.size());
        out.replace(used, question.size(), question);
        used += question.size();
        ++result.replaced;
    };
    while (inLeft > 0) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        std::size_t rc = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int err = errno;
        used = static_cast<std::size_t>(outPtr - out.data());
        if (rc != static_cast<std::size_t>(-1))
            continue;
        if (err == E2BIG) {
            out.resize(out.size() * 2);
        } else if (err == EILSEQ || err == EINVAL) {
            // EINVAL is an incomplete sequence at the end of the input: it becomes one "?" too.
            std::size_t skip = !toCodePage && isUtf16(codePage) ? std::min<std::size_t>(2, inLeft) : 1;
            if (err == EINVAL)
                skip = inLeft;
            else if (toCodePage)
                skip = std::max<std::size_t>(1, utf8SequenceLength(std::string_view(in, inLeft)));
            replace();
            in += skip;
            inLeft -= skip;
            ::iconv(cd, nullptr, nullptr, nullptr, nullptr); // back to the initial shift state
        } else {
            ::iconv_close(cd);
            result.error = "conversion failed";
            return result;
        }
    }
    // A stateful code page (1258 keeps a base letter until it sees whether a tone mark follows)
    // writes what it still holds when called without input.
    for (;;) {
        char* outPtr = out.data() + used;
        std::size_t outLeft = out.size() - used;
        std::size_t rc = ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        used = static_cast<std::size_t>(outPtr - out.data());
        if (rc == static_cast<std::size_t>(-1) && errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        break;
    }
    ::iconv_close(cd);
    out.resize(used);
    result.ok = true;
    return result;
}

} // namespace

std::string_view iconvName(int codePage) {
    for (const auto& cp : kCodePages)
        if (cp.number == codePage)
            return cp.iconv;
    return {};
}

bool isSupported(int codePage) {
    std::string_view name = iconvName(codePage);
    if (name.empty())
        return false;
    iconv_t cd = ::iconv_open(std::string(name).c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    ::iconv_close(cd);
    return true;
}

Encoded fromUtf8(std::string_view text, int codePage) {
    Converted c = convert(codePage, true, text);
    Encoded e;
    e.ok = c.ok;
    e.bytes.assign(c.out.begin(), c.out.end());
    e.replaced = c.replaced;
    e.error = std::move(c.error);
    return e;
}

Decoded toUtf8(std::span<const std::uint8_t> bytes, int codePage) {
    Converted c =
        convert(codePage, false, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return Decoded{c.ok, std::move(c.out), c.replaced, std::move(c.error)};
}

int ansiCodePageOfLcid(int lcid) {
    const int primary = lcid & 0x3FF;
    const int sub = (lcid >> 10) & 0x3F;
    switch (primary) {
    case 0x04: // Chinese: mainland and Singapore simplified, Taiwan, Hong Kong and Macao traditional
        return (lcid == 0x0004 || sub == 2 || sub == 4) ? 936 : 950;
    case 0x11:
        return 932;
    case 0x12:
        return 949;
    case 0x1E:
        return 874;
    case 0x2A:
        return 1258;
    case 0x19: // Russian
    case 0x22: // Ukrainian
    case 0x23: // Belarusian
    case 0x02: // Bulgarian
    case 0x2F: // Macedonian
        return 1251;
    case 0x1A: // Croatian, Bosnian and Serbian: the Cyrillic forms take 1251
        return (sub == 3 || sub == 7 || sub == 8 || sub == 10 || sub == 12) ? 1251 : 1250;
    case 0x05: // Czech
    case 0x0E: // Hungarian
    case 0x15: // Polish
    case 0x18: // Romanian
    case 0x1B: // Slovak
    case 0x1C: // Albanian
    case 0x24: // Slovenian
        return 1250;
    case 0x08:
        return 1253;
    case 0x1F:
        return 1254;
    case 0x0D:
        return 1255;
    case 0x01:
    case 0x20: // Urdu
    case 0x29: // Persian
        return 1256;
    case 0x25: // Estonian
    case 0x26: // Latvian
    case 0x27: // Lithuanian
        return 1257;
    default:
        return 1252;
    }
}

} // namespace vorn::codepage
