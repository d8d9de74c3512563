/*
 * Reads the catalogue files of one directory and combines them with compiled-in data, edition
 * overrides and optional hooks. ReadIni is the shared path for keyed values and applies the
 * language hooks and built-in extensions, so the other readers get the finished text. The protocol
 * lists are kept in the object: BuildProtocolLists has to run before ProtocolList or
 * ProtocolOfModel can give answers from the file. Model names and SDK names are worked out at each
 * call.
 */
#include "catalogue/catalogue.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/editions.h"
#include "catalogue/model_group.h"
#include "platform/ini.h"
#include "platform/log_sink.h"
#include "platform/paths.h"

#include <fstream>
#include <iterator>

namespace vorn {
namespace {

// The model list file is a short text file; anything far larger is not ours and is read only up to
// this size rather than held whole in memory.
constexpr std::size_t MaxModelListBytes = 1u << 20;

// A shared default hook object keeps companion_ from being null, so TransformMapModel can call it
// untested.
const CompanionHooks& NoCompanion() {
    static const CompanionHooks none;
    return none;
}

// Folds only A to Z, independent of the locale; bytes outside ASCII must match exactly.
bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool IsBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Order of protocolLists_ and of the names in "ProtocolType.ini".
constexpr std::array<std::string_view, 4> ProtocolNames = {"TSPL", "CPCL", "ESC", "ZPL"};

} // namespace

std::string_view ProtocolListName(int protocol) {
    switch (protocol) {
    case ProtocolTspl:
        return "TSPL";
    case ProtocolCpcl:
        return "CPCL";
    case ProtocolEsc:
        return "ESC";
    case ProtocolZpl:
        return "ZPL";
    default:
        return {};
    }
}

// Both hook objects are held by pointer and not owned, so they must outlive the catalogue.
// language_ may stay null, which ReadIni tests for. The slash added here lets FilePath simply join
// strings; an empty directory stays empty and leaves file names relative.
TCatalogue::TCatalogue(std::string filesDir, const CompanionHooks* companion, const LanguageHooks* language)
    : filesDir_(std::move(filesDir)), companion_(companion ? companion : &NoCompanion()),
      language_(language) {
    if (!filesDir_.empty() && filesDir_.back() != '/') {
        filesDir_ += '/';
    }
}

std::string TCatalogue::FilePath(std::string_view fileName) const {
    return filesDir_ + std::string(fileName);
}

std::string TCatalogue::ReadIni(std::string_view fileName, std::string_view section,
                                std::string_view key) const {
    const std::string path = FilePath(fileName);
    const bool languageFile = fileName == LabelLanguageFile || fileName == MobileLanguageFile;
    std::string effectiveKey(key);
    if (languageFile && language_) {
        // Only the ini lookup uses the replaced key; the extension and LanguageValue below still
        // get the caller's key.
        effectiveKey = language_->LanguageKey(path, std::string(section), effectiveKey);
    }
    // A catalogue key with an empty value still receives its built-in group, so the result can be
    // non-empty without any text in the file.
    std::string value = ini::readValue(path, std::string(section), effectiveKey);
    if ((fileName == LabelCatalogueFile || fileName == MobileCatalogueFile) &&
        SameTextAscii(section, ParameterSetSection)) {
        // Plain concatenation: the group brings its own leading and trailing comma.
        value += BuiltinExtension(fileName, key);
    } else if (languageFile && language_) {
        value = language_->LanguageValue(std::string(fileName), std::string(section), std::string(key),
                                         std::move(value));
    }
    return value;
}

std::string TCatalogue::ParameterList(std::string_view key) const {
    return ReadIni(LabelCatalogueFile, ParameterSetSection, key);
}

std::string TCatalogue::ReadOptionIni(std::string_view key) const {
    std::string value = ReadIni(OptionFile, "Option", key);
    // An absent or empty tool type counts as "Label", which MapModelLookup relies on when it picks
    // its fallback.
    if (value.empty() && SameTextAscii(key, "ToolType")) {
        return "Label";
    }
    return value;
}

void TCatalogue::BuildProtocolLists(const TOemClass& edition) {
    // Must stay in the order of ProtocolNames, because one index picks the name, the override and
    // the slot in protocolLists_.
    const std::array<const ProtocolListOverride*, 4> overrides = {&edition.TsplList, &edition.CpclList,
                                                                  &edition.EscList, &edition.ZplList};
    for (std::size_t i = 0; i < ProtocolNames.size(); ++i) {
        std::string list = ReadIni(ProtocolFile, "Protocol", ProtocolNames[i]);
        const ProtocolListOverride& edit = *overrides[i];
        // Mode 2 replaces the file's list and mode 3 extends it: "A,B" with the edition's "C"
        // becomes "A,B,C". Any other mode leaves the file's list as read.
        if (edit.mode == 2) {
            list = edit.list;
        } else if (edit.mode == 3) {
            list += ',';
            list += edit.list;
        }
        protocolLists_[i] = std::move(list);
    }
}

const std::string& TCatalogue::ProtocolList(std::string_view protocolName) const {
    // Gives an unknown name something lasting to refer to, since the function returns a reference.
    static const std::string empty;
    for (std::size_t i = 0; i < ProtocolNames.size(); ++i) {
        if (ProtocolNames[i] == protocolName) {
            return protocolLists_[i];
        }
    }
    return empty;
}

int TCatalogue::ProtocolOfModel(std::string_view model) const {
    // CPCL first: a model listed under both CPCL and TSPL is driven as CPCL.
    if (InGroup(model, protocolLists_[1])) {
        return ProtocolCpcl;
    }
    if (InGroup(model, protocolLists_[0])) {
        return ProtocolTspl;
    }
    if (InGroup(model, protocolLists_[2])) {
        return ProtocolEsc;
    }
    if (InGroup(model, protocolLists_[3])) {
        return ProtocolZpl;
    }
    // A model found in none of the lists is driven as TSPL.
    return ProtocolTspl;
}

// Mode 1 skips the map file, mode 2 reads it first and falls back to the edition and built-in
// maps, and other modes use the file alone. In modes 1 and 2 a model without any hit answers with
// its own name, so the default name normally matters only when the file alone was asked or the
// transform returns an empty text.
std::string TCatalogue::MapModelLookup(std::string_view model, std::string_view defaultName,
                                       const TOemClass& edition) const {
    const int mode = edition.MapMode;
    std::string answer;
    if (mode != 1) {
        answer = ReadIni(PrinterMapFile, "Map", model);
    }
    if (answer.empty() && (mode == 1 || mode == 2)) {
        answer = edition.MapLookup(model);
        if (answer.empty()) {
            answer = LookupMap(BuiltinSdkMap(), model).value_or("");
        }
        if (answer.empty()) {
            answer = LookupMap(RegistrySdkMap(), model).value_or(std::string(model));
        }
    }
    // The transform runs on every answer, even an empty one, so the test for the default name has
    // to come after it.
    answer = TransformMapModel(answer);
    if (answer.empty()) {
        const std::string toolType = ReadOptionIni("ToolType");
        if (toolType == "Label" || toolType == "Mobile") {
            return std::string(defaultName);
        }
    }
    return answer;
}

std::string TCatalogue::TransformMapModel(const std::string& name) const {
    // nullopt keeps the name, whereas an empty string from the hook is a real answer and replaces
    // it.
    return companion_->TransformPrtMapModel(name).value_or(name);
}

std::vector<std::string> TCatalogue::CompanyModelLines() const {
    std::vector<std::string> lines;
    const std::string path = FilePath(CompanyModelListFile);
    // Read at the file's size (a few hundred bytes): a buffer of the full limit, zero-filled, cost
    // more than everything else vornctl does at start. Only a regular file is read, so a FIFO or a
    // device placed under this name cannot block.
    auto contents = paths::readFile(path, MaxModelListBytes);
    std::string text;
    if (contents.status == paths::ReadStatus::Ok) {
        text = std::move(contents.bytes);
    } else if (contents.status == paths::ReadStatus::TooLarge) {
        std::ifstream in(path, std::ios::binary);
        text.assign(MaxModelListBytes, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        // Cuts the buffer to the bytes actually read; otherwise the zero padding would end up in
        // the last line.
        text.resize(static_cast<std::size_t>(in.gcount()));
        logMessage(LogLevel::Warning, "catalogue",
                   "CompanyPrinterList_Label.txt is larger than 1 MiB; only its beginning is read");
    } else {
        return lines;
    }
    // A UTF-8 byte order mark would otherwise become part of the first model name and spoil
    // comparisons with it.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + start, end - start);
        // Accepts Windows line ends. Other blanks around a name are kept, as only wholly blank
        // lines are dropped.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (!IsBlank(line)) {
            lines.emplace_back(line);
        }
        start = end + 1;
    }
    return lines;
}

// Mode 1 uses the edition's list alone and does not read the file. Mode 2 puts the edition's
// models after those of the file, keeping order and duplicates; any other mode gives the file's
// models only.
std::vector<std::string> TCatalogue::CatalogueModelList(const TOemClass& edition) const {
    if (edition.ModelListMode == 1) {
        return edition.ModelList;
    }
    std::vector<std::string> models = CompanyModelLines();
    if (edition.ModelListMode == 2) {
        models.insert(models.end(), edition.ModelList.begin(), edition.ModelList.end());
    }
    return models;
}

// Searches the values, not the keys, of the map file with an exact comparison. Names that come
// only from the edition or the built-in maps are not found here.
bool TCatalogue::MapSectionHasValue(std::string_view sdkModel) const {
    for (const auto& [model, value] : ini::readSection(FilePath(PrinterMapFile), "Map")) {
        if (value == sdkModel) {
            return true;
        }
    }
    return false;
}

} // namespace vorn
