/*
 * Turns the session's locale settings into a Windows language id by searching a fixed table. The
 * environment values are reduced to the first non-empty one, that name is cut and case-folded into
 * language and territory, and the table is asked for the pair first and the bare language second.
 * Nothing is cached or modified, so each call works from its arguments or the current environment
 * alone.
 */
#include "platform/locale.h"

#include <array>
#include <cstdlib>
#include <string>

namespace vorn::locale {

namespace {

constexpr int kEnglishUs = 1033;

// The search compares exactly, so a name must be spelled as the parser builds it: lower-case
// language, underscore, upper-case territory.
struct LocaleId {
    std::string_view name; // "ll_TT", or "ll" for the language's main id
    // Must not be 0, which the search returns for "not found".
    int lcid;
};

// Windows language ids of the locales our users run. Every Spanish-speaking territory has its own
// id; the program later folds them into its one Spanish text set.
constexpr std::array kLocaleIds{
    LocaleId{"zh_CN", 2052},  LocaleId{"zh_SG", 4100},  LocaleId{"zh_TW", 1028},  LocaleId{"zh_HK", 3076},
    LocaleId{"zh_MO", 5124},  LocaleId{"zh", 2052},     LocaleId{"en_US", 1033},  LocaleId{"en_GB", 2057},
    LocaleId{"en_AU", 3081},  LocaleId{"en_CA", 4105},  LocaleId{"en_NZ", 5129},  LocaleId{"en_IE", 6153},
    LocaleId{"en_ZA", 7177},  LocaleId{"en_IN", 16393}, LocaleId{"en", 1033},     LocaleId{"ja_JP", 1041},
    LocaleId{"ja", 1041},     LocaleId{"ko_KR", 1042},  LocaleId{"ko", 1042},     LocaleId{"ru_RU", 1049},
    LocaleId{"ru", 1049},     LocaleId{"pt_BR", 1046},  LocaleId{"pt_PT", 2070},  LocaleId{"pt", 1046},
    LocaleId{"es_ES", 3082},  LocaleId{"es_MX", 2058},  LocaleId{"es_GT", 4106},  LocaleId{"es_CR", 5130},
    LocaleId{"es_PA", 6154},  LocaleId{"es_DO", 7178},  LocaleId{"es_VE", 8202},  LocaleId{"es_CO", 9226},
    LocaleId{"es_PE", 10250}, LocaleId{"es_AR", 11274}, LocaleId{"es_EC", 12298}, LocaleId{"es_CL", 13322},
    LocaleId{"es_UY", 14346}, LocaleId{"es_PY", 15370}, LocaleId{"es_BO", 16394}, LocaleId{"es_SV", 17418},
    LocaleId{"es_HN", 18442}, LocaleId{"es_NI", 19466}, LocaleId{"es_PR", 20490}, LocaleId{"es_US", 21514},
    LocaleId{"es", 3082},     LocaleId{"de_DE", 1031},  LocaleId{"de_CH", 2055},  LocaleId{"de_AT", 3079},
    LocaleId{"de_LU", 4103},  LocaleId{"de_LI", 5127},  LocaleId{"de", 1031},     LocaleId{"it_IT", 1040},
    LocaleId{"it_CH", 2064},  LocaleId{"it", 1040},     LocaleId{"fr_FR", 1036},  LocaleId{"fr_BE", 2060},
    LocaleId{"fr_CA", 3084},  LocaleId{"fr_CH", 4108},  LocaleId{"fr_LU", 5132},  LocaleId{"fr", 1036},
    LocaleId{"nl_BE", 2067},  LocaleId{"nl", 1043},     LocaleId{"pl", 1045},     LocaleId{"cs", 1029},
    LocaleId{"sk", 1051},     LocaleId{"hu", 1038},     LocaleId{"ro", 1048},     LocaleId{"sl", 1060},
    LocaleId{"hr", 1050},     LocaleId{"bg", 1026},     LocaleId{"uk", 1058},     LocaleId{"be", 1059},
    LocaleId{"el", 1032},     LocaleId{"tr", 1055},     LocaleId{"he", 1037},     LocaleId{"ar", 1025},
    LocaleId{"th", 1054},     LocaleId{"vi", 1066},     LocaleId{"id", 1057},     LocaleId{"ms", 1086},
    LocaleId{"sv", 1053},     LocaleId{"fi", 1035},     LocaleId{"da", 1030},     LocaleId{"nb", 1044},
    LocaleId{"no", 1044},     LocaleId{"lt", 1063},     LocaleId{"lv", 1062},     LocaleId{"et", 1061},
};

// Linear scan in which the first equal name wins; the caller has to normalise the case beforehand.
int lookup(std::string_view name) {
    for (const auto& entry : kLocaleIds)
        if (entry.name == name)
            return entry.lcid;
    return 0;
}

} // namespace

int lcidOfLocaleName(std::string_view name) {
    // "ll_TT.codeset@modifier": only language and territory say which language the user reads.
    name = name.substr(0, name.find_first_of(".@"));
    std::string language;
    std::string territory;
    // A hyphen also separates, so "pt-br" becomes "pt" and "BR" and gives 1046. Only the first
    // separator splits: "zh-Hant-TW" yields the territory "HANT-TW", which matches no entry, and
    // ends at plain "zh", 2052.
    auto sep = name.find_first_of("_-");
    // Folding by ASCII range keeps the result independent of the C library's current locale.
    for (char c : name.substr(0, sep))
        language += static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    if (sep != std::string_view::npos)
        for (char c : name.substr(sep + 1))
            territory += static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c);

    // A pair without an entry is no failure: "nl_NL" is not in the table and falls through to
    // "nl", 1043.
    if (!territory.empty())
        if (int lcid = lookup(language + "_" + territory))
            return lcid;
    if (int lcid = lookup(language))
        return lcid;
    return kEnglishUs; // "C", "POSIX" and languages we have no id for
}

int lcidFromEnvironment(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
    // The first non-empty value decides even if it is unknown: "C" before "de_DE.UTF-8" gives
    // 1033, not 1031.
    for (std::string_view value : {lcAll, lcMessages, lang})
        if (!value.empty())
            return lcidOfLocaleName(value);
    return kEnglishUs;
}

int systemDefaultLcid() {
    // An unset variable becomes an empty view, so it is skipped like an empty one. The views point
    // into the environment's own storage and are used up before this function returns.
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string_view(v ? v : "");
    };
    return lcidFromEnvironment(env("LC_ALL"), env("LC_MESSAGES"), env("LANG"));
}

} // namespace vorn::locale
