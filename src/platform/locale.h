#pragma once
// The interface language starts from the system's: the POSIX locale of the session mapped to the
// Windows language id (LCID) that the language files are keyed by.

#include <string_view>

namespace vorn::locale {

/// LCID of a POSIX locale name such as "zh_CN.UTF-8", "de_DE@euro" or "pt_BR" (the codeset and
/// modifier are ignored; a language without a known territory takes that language's main id).
/// "C", "POSIX", an empty name and unknown languages give 1033.
int lcidOfLocaleName(std::string_view name);

/// The LCID of the first non-empty of `lcAll`, `lcMessages`, `lang` (the order in which the C
/// library picks the messages locale); 1033 when all are empty.
int lcidFromEnvironment(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

/// The system default LCID from the environment variables LC_ALL, LC_MESSAGES and LANG.
int systemDefaultLcid();

} // namespace vorn::locale
