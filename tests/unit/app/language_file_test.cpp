// Every language key the program uses must have a text in every shipped language, so no window ever
// shows an empty caption. The keys are collected from the source tree itself.

#include "device/printer_link.h"
#include "platform/ini.h"
#include "platform/text_source.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex.h>
#include <set>
#include <string>

namespace vorn {

namespace {
const char* const kLanguageFiles[] = {"UtilityForLabelLanguage.ini", "UtilityForMobileLanguage.ini"};
const char* const kSections[] = {"2052", "1033", "1028"};

// Window texts, common words and messages, numbered texts and the older numbered texts, each as a
// whole string literal (POSIX extended syntax: the C library's matcher scans the tree far faster
// than std::regex, and costs nothing to compile).
constexpr const char* kKeyLiteral =
    "\"(Form[A-Za-z0-9]+_[A-Za-z0-9_]+|_[A-Z][A-Za-z0-9]*(_[A-Za-z0-9]+)*|"
    "Lang_All_[0-9]{8}_[0-9]{2}|Lang_Pos_[0-9]{8}_[0-9]{2}|Lang0001[0-9]{4})\"";

// Literals of that shape that are not texts of a language section.
const std::set<std::string> kNotSectionKeys = {"_Version"};

std::set<std::string> keysUsedBySource() {
    std::set<std::string> keys;
    regex_t literal;
    if (::regcomp(&literal, kKeyLiteral, REG_EXTENDED) != 0)
        return keys;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VORN_SOURCE_DIR "/src")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h"))
            continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        regmatch_t match[2];
        for (const char* at = text.c_str();
             ::regexec(&literal, at, 2, match, at == text.c_str() ? 0 : REG_NOTBOL) == 0;
             at += match[0].rm_eo) {
            const std::string key(at + match[1].rm_so, at + match[1].rm_eo);
            if (!kNotSectionKeys.contains(key))
                keys.insert(key);
        }
    }
    ::regfree(&literal);
    return keys;
}
} // namespace

TEST(LanguageFiles, EveryKeyTheProgramUsesHasATextInEveryLanguage) {
    const auto keys = keysUsedBySource();
    // The scan must find the keys this layer itself uses, or it proves nothing.
    ASSERT_TRUE(keys.contains("_MSG_Title_Message"));
    ASSERT_TRUE(keys.contains("_Err_OpenPort"));
    for (const char* file : kLanguageFiles) {
        const std::string path = std::string(VORN_SOURCE_DIR "/data/files/") + file;
        for (const char* section : kSections)
            for (const auto& key : keys)
                EXPECT_FALSE(ini::readValue(path, section, key).empty())
                    << file << " [" << section << "] has no text for " << key;
    }
}

TEST(LanguageFiles, EveryResultCodeIsExplainedInEveryLanguage) {
    for (const char* file : kLanguageFiles) {
        const std::string path = std::string(VORN_SOURCE_DIR "/data/files/") + file;
        for (const char* section : kSections)
            for (int code : AllResultCodes()) {
                if (code != SdkOk) {
                    EXPECT_FALSE(ini::readValue(path, section, ResultCodeHintKey(code)).empty())
                        << file << " [" << section << "] does not explain code " << code;
                }
            }
    }
    // The message keeps the program's "text:code" form; the explanation is its second line.
    MapTextSource texts;
    texts.set("_Err_OpenPort", "Could not open the port");
    texts.set(ResultCodeHintKey(SdkRefused), "Connection refused.");
    EXPECT_EQ(ErrorTextWithCode(texts, "_Err_OpenPort", SdkRefused),
              "Could not open the port:-14\nConnection refused.");
    EXPECT_EQ(ErrorTextWithCode(texts, "_Err_OpenPort", -99), "Could not open the port:-99");
    EXPECT_EQ(ResultCodeHintKey(5), "_ErrCodeHint_5");
}

TEST(LanguageFiles, ListFontsAndVersionAreComplete) {
    for (const char* file : kLanguageFiles) {
        const std::string path = std::string(VORN_SOURCE_DIR "/data/files/") + file;
        EXPECT_EQ(ini::readValue(path, "LanguageCollect", "List"), "2052,1033,1028") << file;
        EXPECT_EQ(ini::readValue(path, "LanguageCollect", "DefaultLanguageID"), "1033") << file;
        EXPECT_FALSE(ini::readValue(path, "Global", "_Version").empty()) << file;
        for (const char* section : kSections) {
            EXPECT_FALSE(ini::readValue(path, section, "_FontName").empty()) << file << " " << section;
            for (const char* number : {"_FontSize", "_FontCharset"}) {
                const std::string value = ini::readValue(path, section, number);
                EXPECT_TRUE(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
                    << file << " [" << section << "] " << number << "=" << value;
            }
        }
    }
}

} // namespace vorn
