#pragma once
// Text inside the program is UTF-8; printers take the bytes of a Windows code page (the ANSI code
// page of the interface language for keys, a chosen one for test texts and fonts). Conversions go
// through iconv. A character the code page lacks becomes "?", as Windows' own conversion does, and
// the number of such replacements is reported so a caller can warn.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::codepage {

/// The iconv name of a Windows code page number ("CP936" for 936, "UTF-8" for 65001); empty when
/// the code page is not one we know.
std::string_view iconvName(int codePage);

/// True when text can be converted to and from `codePage` on this system.
bool isSupported(int codePage);

struct Encoded {
    bool ok = false;                 ///< false only for an unknown or unavailable code page
    std::vector<std::uint8_t> bytes; ///< the text in the code page
    int replaced = 0;                ///< characters that became "?"
    std::string error;               ///< why ok is false, e.g. "unknown code page 1234"
};

struct Decoded {
    bool ok = false;
    std::string text; ///< UTF-8
    int replaced = 0; ///< byte sequences not valid in the code page, each shown as "?"
    std::string error;
};

/// UTF-8 `text` to the bytes of Windows code page `codePage`. Invalid UTF-8 input also becomes "?".
Encoded fromUtf8(std::string_view text, int codePage);

/// Bytes of Windows code page `codePage` (a printer reply, a file) to UTF-8.
Decoded toUtf8(std::span<const std::uint8_t> bytes, int codePage);

/// The ANSI code page Windows uses for a language id (2052 -> 936, 1028 -> 950, 1041 -> 932,
/// 1042 -> 949, 1049 -> 1251, 1033 and the other western languages -> 1252). Decided by the primary
/// language of the id, so neutral ids such as 7 (German) work too; 1252 for ids we do not know.
int ansiCodePageOfLcid(int lcid);

} // namespace vorn::codepage
