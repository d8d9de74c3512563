#pragma once
// The texts of the interface: the current language, TextOf and LibraryTextOf, the language hooks of
// ReadIni (edition wording, library languages, the "_FontCharset" default, the extra listed
// language), the shared texts and the common texts. One object, part of the application state.
//
// Every lookup goes through the catalogue's ReadIni on the language file in use, so an edited
// language file is seen at the next lookup; the two tables are filled at start-up and on every
// language change.

#include "catalogue/language_hooks.h"
#include "platform/text_source.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vorn {

class CompanionLibraries;
class TCatalogue;
class TOemClass;

/// The font of a language section. Size and character set are nullopt when missing or not a number;
/// the caller then keeps the designed value.
struct LanguageFont {
    std::string name;
    std::optional<int> size;
    std::optional<int> charset;
};

class Localization : public TextSource, public LanguageHooks {
public:
    /// Wiring, done once at start-up. The catalogue reads through this object's hooks and this object
    /// reads through the catalogue, so the catalogue is attached after both exist. Pointers must
    /// outlive this object; libraries and edition may be null (none loaded, not yet created).
    void AttachCatalogue(const TCatalogue* catalogue) { catalogue_ = catalogue; }
    void AttachLibraries(const CompanionLibraries* libraries) { libraries_ = libraries; }
    void AttachEdition(const TOemClass* edition) { edition_ = edition; }

    /// `CurrentLangId`: the LCID text every TextOf uses.
    const std::string& CurrentLangId() const { return currentLangId_; }
    void SetCurrentLangId(std::string lcid) { currentLangId_ = std::move(lcid); }
    /// `LanguageFile`: the bare name of the language file in use.
    const std::string& LanguageFile() const { return languageFile_; }
    void SetLanguageFile(std::string fileName) { languageFile_ = std::move(fileName); }

    /// Settles the language when the main window is first shown: an empty CurrentLangId takes the
    /// mapped `systemLangId`; an id the file's "List" does not name takes "DefaultLanguageID".
    void SettleLanguage(int systemLangId);

    /// `TextOf(key)`: ReadIni(LanguageFile, CurrentLangId, key); "" when missing.
    std::string textOf(std::string_view key) const override;
    std::string TextOf(std::string_view key) const { return textOf(key); }
    /// The language library's text when it provides "LangReadIni", else TextOf(key).
    std::string LibraryTextOf(std::string_view key) const;

    /// Fills the shared texts: every "Lang_All_" and "Lang_Pos_" key of the language file, each
    /// through LibraryTextOf. Run at start-up and on every language change.
    void LoadSharedTexts();
    /// A shared text; "" for a key the table does not hold.
    const std::string& SharedText(std::string_view key) const;
    std::size_t SharedTextCount() const { return sharedTexts_.size(); }

    /// Fills the common texts (titles, words, paper and density names, error texts) through TextOf.
    void LoadCommonTexts();
    /// A common text; "" for a key outside CommonTextKeys().
    const std::string& CommonText(std::string_view key) const;
    /// The keys of the common texts, in loading order.
    static std::span<const std::string_view> CommonTextKeys();

    /// "_FontName", "_FontSize", "_FontCharset" of the current language.
    LanguageFont Font() const;

    // --- LanguageHooks ---------------------------------------------------------------------------
    std::string LanguageKey(const std::string& filePath, const std::string& section,
                            const std::string& key) const override;
    std::string LanguageValue(const std::string& fileName, const std::string& section, const std::string& key,
                              std::string value) const override;

private:
    const TCatalogue* catalogue_ = nullptr;
    const CompanionLibraries* libraries_ = nullptr;
    const TOemClass* edition_ = nullptr;
    std::string currentLangId_;
    std::string languageFile_ = "UtilityForLabelLanguage.ini";
    std::map<std::string, std::string, std::less<>> sharedTexts_;
    std::map<std::string, std::string, std::less<>> commonTexts_;
};

/// Reads a decimal number of a language setting ("_FontSize", "_FontCharset"): blanks around it are
/// allowed, anything else gives nullopt.
std::optional<int> ParseLanguageNumber(std::string_view text);

} // namespace vorn
