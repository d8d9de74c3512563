#pragma once
// Editions: one build serves several branded or specialised editions, named by "ToolType" and
// "OemCo" of Option.ini. Every edition is a row of one table (product_tables.cpp); CreateEdition
// turns the matching row into the TOemClass that the rest of the program reads. A pair that matches
// no row gives the plain defaults.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

class TextSource;
class TFTNVar;

/// A protocol list override of an edition: mode 2 replaces the file's list, 3 appends to it.
struct ProtocolListOverride {
    int mode = 1;
    std::string list;
};

/// The languages an edition may offer in the tool language list, in list order.
inline constexpr std::array<std::string_view, 6> EditionLanguageIds = {"2052", "1033", "1042",
                                                                       "7",    "1040", "1036"};

/// One catalogue list that an edition requires to hold exactly its own value, and the message shown
/// when it does not.
struct ConsistencyRule {
    std::string_view key;
    std::string_view list;
    std::string_view message;
};

/// One row of the edition table: the columns an edition sets; every other column keeps the default.
struct EditionRow {
    std::string_view className{}; // "TOemLabel_Neutral_OfAllA"
    std::string_view toolType{};  // "Label" or "Mobile"
    std::string_view oemCo{};     // tool type + "_" + edition name
    ProtocolListOverride tspl{}, esc{}, cpcl{}, zpl{};
    int versionMode = 0;
    std::string_view versionText{};
    int captionMode = 0;
    std::string_view brandText{};
    bool brandUsesFormCaption = false;       // caption mode 1 shows "FormMain_Label_Caption" after the brand
    std::string_view captionSuffixTextKey{}; // non-empty: caption suffix "--" + text of this key
    int modelListMode = 0;
    std::string_view modelList{};        // list text
    std::string_view programmerModels{}; // list text added to the model list with programmer access
    int mapMode = 0;
    std::string_view mapList{};  // "name=value" lines separated by '\n'
    std::string_view identity{}; // 32 hex digits or a GUID; never shown
    std::string_view productCode{};
    int toolLanguageRow = 0;
    std::array<int, 6> offersLanguages{}; // per EditionLanguageIds
    int languageIdRow = 1;
    int dialogMode = 0;
    bool prefixedLanguageKeys = false;   // reads prefixed language keys and offers 1042 in "List"
    bool printTextSwitchBuiltin = false; // "FTNNo_btnPrintText_0" uses a built-in group
    std::span<const ConsistencyRule> consistencyRules{};
};

/// The edition object of the run. Fields and defaults are those of the plain edition.
class TOemClass {
public:
    std::string ToolType;
    std::string EditionKey; // "OemCo"
    ProtocolListOverride TsplList, EscList, CpclList, ZplList;
    int VersionMode = 0;
    std::string VersionText;
    int CaptionMode = 0;
    std::string BrandText;
    std::string CaptionSuffix; // taken at construction
    int ModelListMode = 0;
    std::vector<std::string> ModelList;
    int MapMode = 0;
    std::vector<std::pair<std::string, std::string>> MapList;
    std::string PathSeparator = "/";
    std::string IdentityString;
    std::string ProductCode;
    std::string EditionDataFolder; // "" when the edition sets no identity
    int ToolLanguageRow = 0;
    std::array<int, 6> OffersLanguages{}; // per EditionLanguageIds
    int LanguageIdRow = 1;
    int DialogMode = 0;

    /// The table row behind this edition; nullptr for the plain defaults.
    const EditionRow* Row = nullptr;

    /// The edition's own map (exact, case-sensitive); "" without a hit.
    std::string MapLookup(std::string_view model) const;
    /// Reads prefixed language keys and adds 1042 to the language list.
    bool PrefixedLanguageKeys() const { return Row && Row->prefixedLanguageKeys; }
    /// "FTNNo_btnPrintText_0" tests a built-in group instead of "NIsbtnPrintText".
    bool PrintTextSwitchBuiltin() const { return Row && Row->printTextSwitchBuiltin; }
    /// The LCIDs of the tool language list (after its empty first entry), in order.
    std::vector<std::string> OfferedLanguageIds() const;
};

/// What CreateEdition needs from the run.
struct EditionContext {
    std::string toolType;
    std::string oemCo;
    std::string userDataDir;           // the per-user data folder the edition folder goes under
    bool accessProgrammer = false;     // "-SwitchProgrammer"
    const TextSource* texts = nullptr; // for the caption suffix; none gives an empty language text
};

/// The edition of the exact ("ToolType", "OemCo") pair, or the plain defaults. An edition with an
/// identity gets its data folder built (and created) under `userDataDir`; a folder that cannot be
/// created is not reported (later file operations in it fail on their own).
TOemClass CreateEdition(const EditionContext& context);

/// The main window caption: by the edition's caption mode, with the edition's version text in
/// version mode 1, else `languageVersion` (the language file's "_Version").
std::string MainWindowCaption(const TOemClass& edition, const TextSource& texts,
                              const std::string& languageVersion);

/// The messages of the edition's consistency check: one per catalogue list (as copied at start-up)
/// that differs from the edition's own; empty for editions without the check.
std::vector<std::string> EditionConsistencyMessages(const TOemClass& edition, const TFTNVar& lists);

/// Every edition row.
std::span<const EditionRow> EditionRows();

} // namespace vorn
