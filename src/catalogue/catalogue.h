#pragma once
// The model catalogue: the one reader of every INI file under the files folder (ReadIni) with its
// catalogue and language post-processing, and the lookups built on it (command language, SDK model
// name, the models offered when a printer is added). Every lookup reads the file anew (the platform's
// INI cache revalidates by modification time), so an edited catalogue is seen at the next lookup;
// callers that test many keys copy the values once (feature_switches.h).

#include "catalogue/companion_hooks.h"
#include "catalogue/language_hooks.h"
#include "platform/command_language.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class TOemClass;

inline constexpr std::string_view OptionFile = "Option.ini";
inline constexpr std::string_view LabelCatalogueFile = "PrinterTypeList_Label.ini";
inline constexpr std::string_view MobileCatalogueFile = "PrinterTypeList_Mobile.ini";
inline constexpr std::string_view ProtocolFile = "ProtocolType.ini";
inline constexpr std::string_view PrinterMapFile = "PrinterMap.ini";
inline constexpr std::string_view CompanyModelListFile = "CompanyPrinterList_Label.txt";
inline constexpr std::string_view LabelLanguageFile = "UtilityForLabelLanguage.ini";
inline constexpr std::string_view MobileLanguageFile = "UtilityForMobileLanguage.ini";
inline constexpr std::string_view ParameterSetSection = "ParameterSet";
/// The SDK model name used when a model maps to nothing.
inline constexpr std::string_view DefaultSdkModel = "Brisk";


class TCatalogue {
public:
    /// `filesDir` is the "files" folder (with or without a trailing '/'). Without hooks the program
    /// behaves as without companion libraries. The hooks must outlive the catalogue.
    explicit TCatalogue(std::string filesDir, const CompanionHooks* companion = nullptr,
                        const LanguageHooks* language = nullptr);

    /// Full path of a bare file name inside the files folder.
    std::string FilePath(std::string_view fileName) const;

    /// Value of `key` in `section` of the bare `fileName`: "" when the file or key is missing;
    /// built-in extensions appended for the extended "ParameterSet" keys of both catalogue files;
    /// the language hooks applied for the language files. Never fails, never blocks beyond a read.
    std::string ReadIni(std::string_view fileName, std::string_view section, std::string_view key) const;

    /// ReadIni of the catalogue file this build reads ("PrinterTypeList_Label.ini"), section
    /// "ParameterSet": the model list of a feature switch or settings-window key, read now.
    std::string ParameterList(std::string_view key) const;

    /// "Option.ini", section "Option"; an empty "ToolType" gives "Label" (the label build).
    std::string ReadOptionIni(std::string_view key) const;

    /// Builds the four protocol lists from "ProtocolType.ini" and the edition's list modes
    /// (2 replaces, 3 appends after a comma, other modes keep the file's list). Call once the
    /// edition is known; until then every model speaks TSPL.
    void BuildProtocolLists(const TOemClass& edition);

    /// The list built for "TSPL", "CPCL", "ESC" or "ZPL"; "" for any other name.
    const std::string& ProtocolList(std::string_view protocolName) const;

    /// Command language of `model`: CPCL, TSPL, ESC, ZPL lists tested in that order; TSPL when none.
    int ProtocolOfModel(std::string_view model) const;

    /// SDK model name of `model` by the edition's map mode (file, edition map, built-in maps),
    /// passed through TransformMapModel; `defaultName` (callers pass "Brisk") when the result is
    /// empty and the tool type is "Label" or "Mobile".
    std::string MapModelLookup(std::string_view model, std::string_view defaultName,
                               const TOemClass& edition) const;

    /// The commands library's replacement SDK model name, or `name` unchanged.
    std::string TransformMapModel(const std::string& name) const;

    /// Models offered by the add/modify dialog, in order, duplicates kept: the edition's model-list
    /// mode picks "CompanyPrinterList_Label.txt", the edition's list, or the file then the list.
    std::vector<std::string> CatalogueModelList(const TOemClass& edition) const;

    /// The lines of "CompanyPrinterList_Label.txt": blank lines skipped, other lines taken whole.
    std::vector<std::string> CompanyModelLines() const;

    /// True when a value of section "Map" of "PrinterMap.ini" equals `sdkModel` exactly (the SDK
    /// start-up check runs only when one equals "Nerb").
    bool MapSectionHasValue(std::string_view sdkModel) const;

    const CompanionHooks& Companion() const { return *companion_; }

private:
    std::string filesDir_;
    const CompanionHooks* companion_;
    const LanguageHooks* language_;
    std::array<std::string, 4> protocolLists_; // TSPL, CPCL, ESC, ZPL
};

/// "TSPL", "CPCL", "ESC", "ZPL" for the numbers 1, 3, 0, 4; "" otherwise.
std::string_view ProtocolListName(int protocol);

} // namespace vorn
