#include "platform/locale.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(Locale, NamesMapToWindowsLanguageIds) {
    struct Row {
        const char* name;
        int lcid;
    };
    for (Row r :
         {Row{"zh_CN.UTF-8", 2052}, Row{"zh_TW.UTF-8", 1028}, Row{"zh_HK.Big5-HKSCS", 3076},
          Row{"en_US.UTF-8", 1033}, Row{"ja_JP.eucJP", 1041}, Row{"ru_RU.KOI8-R", 1049},
          Row{"pt_BR.UTF-8", 1046}, Row{"pt_PT@euro", 2070}, Row{"es_ES.UTF-8@euro", 3082},
          Row{"es_MX.UTF-8", 2058}, Row{"es_AR", 11274}, Row{"ko_KR.UTF-8", 1042}, Row{"de_DE@euro", 1031},
          Row{"it_IT", 1040}, Row{"fr_FR.ISO-8859-1", 1036}, Row{"de_AT.UTF-8", 3079},
          // A territory we have no id for takes the language's main id.
          Row{"es_ZZ.UTF-8", 3082}, Row{"de_BE", 1031}, Row{"zh", 2052},
          // Spelling variants seen in the wild.
          Row{"zh-CN", 2052}, Row{"ZH_cn.utf8", 2052},
          // No language: English.
          Row{"C", 1033}, Row{"C.UTF-8", 1033}, Row{"POSIX", 1033}, Row{"", 1033}, Row{"xx_YY", 1033},
          Row{"_CN", 1033}})
        EXPECT_EQ(locale::lcidOfLocaleName(r.name), r.lcid) << r.name;
}

TEST(Locale, FirstNonEmptyVariableDecides) {
    EXPECT_EQ(locale::lcidFromEnvironment("ja_JP.UTF-8", "de_DE.UTF-8", "zh_CN.UTF-8"), 1041);
    EXPECT_EQ(locale::lcidFromEnvironment("", "de_DE.UTF-8", "zh_CN.UTF-8"), 1031);
    EXPECT_EQ(locale::lcidFromEnvironment("", "", "zh_CN.UTF-8"), 2052);
    EXPECT_EQ(locale::lcidFromEnvironment("", "", ""), 1033);
    // A set but unknown value is still the user's choice: it is not skipped for the next variable.
    EXPECT_EQ(locale::lcidFromEnvironment("C", "", "zh_CN.UTF-8"), 1033);
}

using test::ScopedEnv;

TEST(Locale, SystemDefaultReadsTheEnvironment) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", "ru_RU.UTF-8");
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    EXPECT_EQ(locale::systemDefaultLcid(), 1049);
}

} // namespace
} // namespace vorn
