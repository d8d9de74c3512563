/*
 * Maps a system language id onto one that has texts, and settles a wanted id against a
 * comma-separated list by exact comparison of trimmed ids, keeping no state.
 */
#include "app/language_choice.h"

#include <algorithm>
#include <array>

namespace vorn {

namespace {
// Each id is k x 1024 + 10 for k from 1 to 20, so 3082 is 3 x 1024 + 10.
constexpr std::array<int, 20> kSpanishIds{1034,  2058,  3082,  4106,  5130,  6154,  7178,
                                          8202,  9226,  10250, 11274, 12298, 13322, 14346,
                                          15370, 16394, 17418, 18442, 19466, 20490};

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}
} // namespace

int MapSystemLangId(int lcid) {
    if (std::find(kSpanishIds.begin(), kSpanishIds.end(), lcid) != kSpanishIds.end())
        return 1034;
    if (lcid == 2070)
        return 1046;
    if (lcid == 3076 || lcid == 5124)
        return 1028;
    return lcid;
}

bool LangIdListed(std::string_view lcid, std::string_view list) {
    // Whole ids only: a plain substring test would take "7" (German) as listed in "1037", and an empty
    // id as listed everywhere, leaving every text empty.
    if (trimBlanks(lcid).empty())
        return false;
    while (true) {
        const auto comma = list.find(',');
        if (trimBlanks(list.substr(0, comma)) == trimBlanks(lcid))
            return true;
        // The last id has no comma after it, so it is compared before this exit, which also keeps
        // npos out of remove_prefix.
        if (comma == std::string_view::npos)
            return false;
        list.remove_prefix(comma + 1);
    }
}

// `defaultId` is returned without being looked up in `list`.
std::string SettleLangId(const std::string& wanted, std::string_view list, const std::string& defaultId) {
    return LangIdListed(wanted, list) ? wanted : defaultId;
}

} // namespace vorn
