/*
 * Finds the edition row for a tool type and edition key, copies its columns into a TOemClass, and
 * derives the window caption and the consistency messages from that object. List and map texts are
 * parsed during the copy, so later lookups work on ready vectors. The object also keeps a pointer
 * to its row for the switches that have no field of their own, so the table must outlive it.
 * Creating an edition can also touch the disk: a row with an identity gets its data folders made
 * as the last step.
 */
#include "catalogue/editions.h"

#include "catalogue/feature_switches.h"
#include "catalogue/model_group.h"
#include "platform/log_sink.h"
#include "platform/text_source.h"

#include <filesystem>
#include <system_error>

namespace vorn {
namespace {

// Strips spaces and tabs only. Text made of nothing else gives "", which lets SetIdentity treat a
// blank column as unset.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Splits each line at its first '=', so "A=B=C" maps "A" to "B=C". Lines without '=' are dropped,
// and nothing is trimmed, so spaces around the sign become part of the name or value.
std::vector<std::pair<std::string, std::string>> ParseMapLines(std::string_view lines) {
    std::vector<std::pair<std::string, std::string>> map;
    std::size_t start = 0;
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) {
            end = lines.size();
        }
        const std::string_view line = lines.substr(start, end - start);
        const auto equals = line.find('=');
        if (equals != std::string_view::npos) {
            map.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        }
        // Steps over the newline. After the last line this passes the end of the text and stops
        // the loop, so a trailing newline adds no entry.
        start = end + 1;
    }
    return map;
}

void CreateFolder(const std::string& folder) {
    // With an error code the call reports file system failures here instead of throwing, and a
    // folder that already exists is no error.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        // Not reported to the user: the settings file in it simply fails to be written later.
        logMessage(LogLevel::Warning, "catalogue",
                   "cannot create edition folder " + folder + ": " + error.message());
    }
}

// Identity and product code, then the data folder under the user's data folder.
void SetIdentity(TOemClass& edition, const EditionRow& row, const std::string& userDataDir) {
    edition.IdentityString = std::string(row.identity);
    edition.ProductCode = std::string(row.productCode);
    // The identity and product code are already stored at this point, so an edition without a data
    // folder still carries them; EditionDataFolder then stays "".
    if (Trimmed(edition.IdentityString).empty() || Trimmed(edition.ProductCode).empty() ||
        userDataDir.empty()) {
        return;
    }
    std::string folder = userDataDir;
    // "/home/u" and "/home/u/" with product code "P1" both end as "/home/u/P1/OcUserData/".
    if (folder.back() != '/') {
        folder += edition.PathSeparator;
    }
    folder += edition.ProductCode + edition.PathSeparator;
    CreateFolder(folder);
    folder += "OcUserData" + edition.PathSeparator;
    CreateFolder(folder);
    edition.EditionDataFolder = folder;
}

} // namespace

std::string TOemClass::MapLookup(std::string_view model) const {
    // The first entry with the name wins, so a later duplicate has no effect. An entry with an
    // empty value looks the same to the caller as a miss.
    for (const auto& [name, value] : MapList) {
        if (name == model) {
            return value;
        }
    }
    return {};
}

std::vector<std::string> TOemClass::OfferedLanguageIds() const {
    std::vector<std::string> ids;
    // The two arrays are paired by index: flags {1,0,1,0,0,0} give "2052" and "1042". Reordering
    // one without the other would offer the wrong languages.
    for (std::size_t i = 0; i < EditionLanguageIds.size(); ++i) {
        if (OffersLanguages[i] == 1) {
            ids.emplace_back(EditionLanguageIds[i]);
        }
    }
    return ids;
}

TOemClass CreateEdition(const EditionContext& context) {
    TOemClass edition;
    edition.ToolType = context.toolType;
    edition.EditionKey = context.oemCo;
    const EditionRow* row = nullptr;
    for (const EditionRow& candidate : EditionRows()) {
        if (candidate.toolType == context.toolType && candidate.oemCo == context.oemCo) {
            row = &candidate;
            break;
        }
    }
    // Without a row, only ToolType and EditionKey differ from the defaults, and Row stays null.
    if (!row) {
        return edition;
    }
    edition.Row = row;
    edition.TsplList = row->tspl;
    edition.EscList = row->esc;
    edition.CpclList = row->cpcl;
    edition.ZplList = row->zpl;
    edition.VersionMode = row->versionMode;
    edition.VersionText = std::string(row->versionText);
    edition.CaptionMode = row->captionMode;
    edition.BrandText = std::string(row->brandText);
    // The text is fetched once, here, so a later change of language does not alter the suffix.
    // Without a text source the suffix is just "--".
    if (!row->captionSuffixTextKey.empty()) {
        edition.CaptionSuffix =
            "--" + (context.texts ? context.texts->textOf(row->captionSuffixTextKey) : "");
    }
    edition.ModelListMode = row->modelListMode;
    edition.ModelList = SplitModelList(row->modelList);
    // Programmer models go after the edition's own models, and no check for duplicates is made
    // here.
    if (context.accessProgrammer) {
        for (std::string& model : SplitModelList(row->programmerModels)) {
            edition.ModelList.push_back(std::move(model));
        }
    }
    edition.MapMode = row->mapMode;
    edition.MapList = ParseMapLines(row->mapList);
    edition.ToolLanguageRow = row->toolLanguageRow;
    edition.OffersLanguages = row->offersLanguages;
    edition.LanguageIdRow = row->languageIdRow;
    edition.DialogMode = row->dialogMode;
    SetIdentity(edition, *row, context.userDataDir);
    return edition;
}

std::string MainWindowCaption(const TOemClass& edition, const TextSource& texts,
                              const std::string& languageVersion) {
    const std::string version = edition.VersionMode == 1 ? edition.VersionText : languageVersion;
    if (edition.CaptionMode != 1) {
        return texts.textOf("FormMain_Label_Caption") + "  " + version;
    }
    // In mode 1, brand "B", text "T", suffix "--S" and version "1.0" give "B T--S  1.0". Other
    // modes ignore the brand and the suffix.
    std::string caption;
    if (!edition.BrandText.empty()) {
        caption = edition.BrandText + " ";
    }
    const bool formCaption = edition.Row && edition.Row->brandUsesFormCaption;
    caption += texts.textOf(formCaption ? "FormMain_Label_Caption" : "Lang_All_00210171_11");
    caption += edition.CaptionSuffix;
    return caption + "  " + version;
}

std::vector<std::string> EditionConsistencyMessages(const TOemClass& edition, const TFTNVar& lists) {
    std::vector<std::string> messages;
    if (!edition.Row) {
        return messages;
    }
    // Each rule compares the whole list value, and the messages come out in the order of the
    // rules.
    for (const ConsistencyRule& rule : edition.Row->consistencyRules) {
        if (lists.List(rule.key) != rule.list) {
            messages.emplace_back(rule.message);
        }
    }
    return messages;
}

} // namespace vorn
