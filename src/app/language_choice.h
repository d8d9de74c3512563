#pragma once
// How the interface language is chosen: a command-line switch, else the system's language id mapped
// onto the languages the program has texts for, then checked against the language file's list.

#include <string>
#include <string_view>

namespace vorn {

/// Maps a system language id onto the id whose texts serve it: every Spanish variant to 1034,
/// Portuguese (Portugal) 2070 to 1046, Chinese (Hong Kong, Macau) 3076 and 5124 to 1028; any other id
/// unchanged.
int MapSystemLangId(int lcid);

/// True when `lcid` is one of the comma-separated ids of `list` (blanks around ids ignored).
bool LangIdListed(std::string_view lcid, std::string_view list);

/// `wanted` when the "List" value names it, else `defaultId` (the file's "DefaultLanguageID").
/// An empty `wanted` is never listed.
std::string SettleLangId(const std::string& wanted, std::string_view list, const std::string& defaultId);

} // namespace vorn
