/*
 * Looks up interface texts for one current language id and one language file, and adjusts what the
 * catalogue reads from that file. A text request goes to the catalogue's ReadIni, which calls back
 * into LanguageKey to choose the key and LanguageValue to amend the result. The shared and common
 * tables are copies made at load time, so the language has to be settled before they are filled,
 * and both must be loaded again after the id or the file name changes.
 */
#include "app/localization.h"

#include "app/companion_libraries.h"
#include "app/language_choice.h"
#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "platform/ini.h"

#include <array>
#include <charconv>
#include <utility>

namespace vorn {

namespace {
constexpr std::string_view kLanguageListSection = "LanguageCollect";

// The edition with its own wording keeps its texts under these prefixes in the ordinary sections.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kWordingPrefixes{{
    {"2052", "(简体中文)____________(未知)________________{LWR999} - "},
    {"1033", "(英语)________________(未知)________________{LWR999} - "},
    {"1028", "(繁体中文)____________(未知)________________{LWR999} - "},
    {"1041", "(日语)________________(未知)________________{LWR999} - "},
    {"1049", "(俄语)________________(未知)________________{LWR999} - "},
    {"1034", "(西班牙语)____________(未知)________________{LWR999} - "},
}};

// Languages whose texts the language library may serve instead of the file.
constexpr std::array<std::string_view, 4> kLibraryLanguages{"1042", "7", "1040", "1036"};

// Keys are looked up exactly as spelt here, "Calibation" included. The array size has to follow
// the number of entries: too small does not compile, too large adds empty keys at the end.
constexpr std::array<std::string_view, 65> kCommonTextKeys{
    "_MSG_Title_Message",
    "_MSG_Title_Error",
    "_MSG_Title_Warn",
    "_Read",
    "_Set",
    "_Print",
    "_Close",
    "_ConnectOK",
    "_AlignLeft",
    "_Center",
    "_AlignRight",
    "_DownloadSuccess",
    "_ParaSet",
    "_ParaSet_OK",
    "_ParaSet_Fail",
    "_Support",
    "_UnSupport",
    "_Enable",
    "_Disable",
    "_On",
    "_Off",
    "_PaperType_Auto",
    "_PaperType_Receipt",
    "_PaperType_Label",
    "_PaperType_BlackMark",
    "_PaperType_BlackMark_B",
    "_PaperType_BlackMark_F",
    "_PaperType_BlackMark_LB",
    "_PaperType_BlackMark_LF",
    "_PaperType_BlackMark_RB",
    "_PaperType_BlackMark_RF",
    "_PaperType_BlackMark_Mid",
    "_PrintType1",
    "_PrintType2",
    "_Density1",
    "_Density2",
    "_Density3",
    "_Density4",
    "_DensityA",
    "_DensityB",
    "_DensityC",
    "_DensityD",
    "_BTSet",
    "_BTName",
    "_BTPWD",
    "_Other",
    "_LanguageSet",
    "FormParaSet_Lirn_Locate_None",
    "FormParaSet_Lirn_Locate_Feed",
    "FormParaSet_Lirn_Locate_Calibation",
    "_Err_CreatePrinter",
    "_Err_OpenPort",
    "_Err_WriteData",
    "_Err_ReadData",
    "_Err_FileNotExist",
    "_Err_Receive",
    "_Err_ImageToBitmap",
    "_Err_ImportNull",
    "_Err_CheckSum",
    "_Err_ParaSet",
    "_Err_ProtocolFunction",
    "_Err_FileToBig",
    "_Err_BTPWD_Len",
    "_E_IC",
    "_E_ITW",
};

bool isLibraryLanguage(std::string_view section) {
    for (auto id : kLibraryLanguages)
        if (id == section)
            return true;
    return false;
}

bool isSharedTextKey(std::string_view key) {
    return key.starts_with("Lang_All_") || key.starts_with("Lang_Pos_");
}

const std::string& emptyText() {
    // A static string lets the lookups return a reference even for an absent key, with nothing
    // temporary behind it.
    static const std::string empty;
    return empty;
}
} // namespace

std::optional<int> ParseLanguageNumber(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    int value = 0;
    // from_chars stops at the first character that is no digit, so the end position must be
    // checked too: "12pt" parses 12 but is refused. " 12 " gives 12 and "-12" is accepted, while
    // "+12" and a number too large for int give nullopt.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void Localization::SettleLanguage(int systemLangId) {
    // An id set earlier is kept and is not mapped; the system id serves only when there is none.
    // Without a catalogue the result stays unchecked.
    if (currentLangId_.empty())
        currentLangId_ = std::to_string(MapSystemLangId(systemLangId));
    if (!catalogue_)
        return;
    // This read passes through LanguageValue as well, so for an edition with prefixed keys "1042"
    // counts as listed even if the file does not name it.
    const std::string list = catalogue_->ReadIni(languageFile_, kLanguageListSection, "List");
    // An empty list names no id, so the default is taken, and the current id becomes empty if that
    // default is empty too.
    currentLangId_ = SettleLangId(
        currentLangId_, list, catalogue_->ReadIni(languageFile_, kLanguageListSection, "DefaultLanguageID"));
}

std::string Localization::textOf(std::string_view key) const {
    if (!catalogue_)
        return {};
    return catalogue_->ReadIni(languageFile_, currentLangId_, key);
}

// The library is asked whatever the current language is, unlike in LanguageValue, which asks it
// for four sections. An empty text from the library still counts as provided, since the optional
// is tested and not the string.
std::string Localization::LibraryTextOf(std::string_view key) const {
    // One entry lookup: LangReadIni answers nullopt exactly when the library does not provide it.
    if (libraries_)
        if (auto text = libraries_->LangReadIni(languageFile_, currentLangId_, std::string(key)))
            return std::move(*text);
    return textOf(key);
}

void Localization::LoadSharedTexts() {
    // Clearing first drops the texts of the previous language, and leaves the table empty when
    // there is no catalogue.
    sharedTexts_.clear();
    if (!catalogue_)
        return;
    // The keys are those the file provides in any language section, so a text missing in the current
    // language still has its (empty) place in the table.
    const std::string path = catalogue_->FilePath(languageFile_);
    // The sections supply key names only; `value` is ignored and the text is looked up for the
    // current language. A key found in both "1033" and "2052" is looked up once, because the
    // second find is already in the table.
    for (const auto& section : ini::sectionNames(path))
        for (const auto& [key, value] : ini::readSection(path, section))
            if (isSharedTextKey(key) && !sharedTexts_.contains(key))
                sharedTexts_.emplace(key, LibraryTextOf(key));
}

// The reference points into the table, so it must not be kept across the next LoadSharedTexts,
// which destroys the entries.
const std::string& Localization::SharedText(std::string_view key) const {
    const auto it = sharedTexts_.find(key);
    return it == sharedTexts_.end() ? emptyText() : it->second;
}

void Localization::LoadCommonTexts() {
    commonTexts_.clear();
    // A key without a text is stored with whatever TextOf returns, so the table holds every common
    // key after loading. References from CommonText end at the next load.
    for (auto key : kCommonTextKeys)
        commonTexts_.emplace(std::string(key), TextOf(key));
}

const std::string& Localization::CommonText(std::string_view key) const {
    const auto it = commonTexts_.find(key);
    return it == commonTexts_.end() ? emptyText() : it->second;
}

std::span<const std::string_view> Localization::CommonTextKeys() {
    return kCommonTextKeys;
}

LanguageFont Localization::Font() const {
    LanguageFont font;
    font.name = TextOf("_FontName");
    font.size = ParseLanguageNumber(TextOf("_FontSize"));
    font.charset = ParseLanguageNumber(TextOf("_FontCharset"));
    return font;
}

// For an edition with prefixed keys, "_Read" in section "1033" is first sought under that
// section's prefix. The plain key is the fallback when the file lacks the prefixed one or the
// section has no prefix, as with "1046".
std::string Localization::LanguageKey(const std::string& filePath, const std::string& section,
                                      const std::string& key) const {
    if (!edition_ || !edition_->PrefixedLanguageKeys())
        return key;
    for (const auto& [id, prefix] : kWordingPrefixes) {
        if (id != section)
            continue;
        std::string prefixed(prefix);
        prefixed.append(key);
        return ini::hasKey(filePath, section, prefixed) ? prefixed : key;
    }
    return key;
}

std::string Localization::LanguageValue(const std::string& fileName, const std::string& section,
                                        const std::string& key, std::string value) const {
    // The library's answer replaces the file's value even when it is empty, and this has to come
    // before the character set rule, which judges the final text. If the library gives "0" for
    // "_FontCharset", section "1042" still ends with "1", while "1040" keeps "0".
    if (isLibraryLanguage(section)) {
        if (libraries_)
            if (auto text = libraries_->LangReadIni(fileName, section, key))
                value = std::move(*text);
        // Those sections need no character set of their own: Korean always takes 1, the others 1
        // unless the file or library names one.
        if (key == "_FontCharset" && (section == "1042" || value.empty()))
            value.assign(1, '1');
    }
    // "1033,2052" becomes "1033,2052,1042". An empty list becomes ",1042", in which LangIdListed
    // still finds 1042.
    if (edition_ && edition_->PrefixedLanguageKeys() && section == kLanguageListSection && key == "List")
        value += ",1042";
    return value;
}

} // namespace vorn
