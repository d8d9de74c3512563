/*
 * Forwards the program's calls to entry points looked up by name in two plugins loaded at run
 * time. The lookup is repeated at each call, and a null result means the call is skipped or a
 * neutral answer is returned. Text goes out as UTF-16 and comes back through zero-filled buffers
 * that are converted to UTF-8. Load has to run before a call can reach a library, and Unload lets
 * each library shut down before it is released.
 */
#include "app/companion_libraries.h"

#include "app/utf16_text.h"
#include "vorn/companion.h"

#include <array>

namespace vorn {

namespace {
// One character more than the libraries are told, always zero, so a library that fills a buffer to
// the brim still leaves a terminated text.
using TextBuffer = std::array<char16_t, VORN_COMPANION_TEXT_CHARS + 1>;

// The array starts zero-filled and is one element longer than the longest text copied in, so the
// result is terminated even after a cut.
TextBuffer bufferWith(const std::string& text) {
    TextBuffer buffer{};
    std::u16string wide = Utf8ToUtf16(text);
    if (wide.size() > VORN_COMPANION_TEXT_CHARS) {
        // The cut counts UTF-16 units, not whole characters, which is why it can fall inside a
        // pair.
        wide.resize(VORN_COMPANION_TEXT_CHARS);
        // Never leave half of a surrogate pair at the cut.
        if (wide.back() >= 0xD800 && wide.back() <= 0xDBFF)
            wide.pop_back();
    }
    std::copy(wide.begin(), wide.end(), buffer.begin());
    return buffer;
}

std::string textOf(const TextBuffer& buffer) {
    // The length passed leaves out the last element, which is there only for the terminator.
    return Utf16ToUtf8(buffer.data(), VORN_COMPANION_TEXT_CHARS);
}
} // namespace

CompanionLibraries::~CompanionLibraries() {
    // The destructor body runs before the Plugin members are destroyed, so the libraries' uninit
    // entries can still be called here.
    Unload();
}

void CompanionLibraries::Load(const std::string& prtDllDir) {
    // Without this, the assignments below would replace a loaded library before its uninit entry
    // had run. Because it comes before the empty-folder check, Load("") amounts to a plain unload.
    Unload();
    if (prtDllDir.empty())
        return;
    language_ = Plugin(prtDllDir + VORN_LANGUAGE_LIBRARY_FILE);
    if (auto* init = language_.function<decltype(::LangInit)>("LangInit"))
        init();
    commands_ = Plugin(prtDllDir + VORN_COMMANDS_LIBRARY_FILE);
    if (auto* init = commands_.function<decltype(::CmdsInit)>("CmdsInit"))
        init();
}

void CompanionLibraries::Unload() {
    if (language_.loaded()) {
        // The entry's code lives in the library, so it has to run before unload().
        if (auto* uninit = language_.function<decltype(::LangUnInit)>("LangUnInit"))
            uninit();
        language_.unload();
    }
    if (commands_.loaded()) {
        if (auto* uninit = commands_.function<decltype(::CmdsUnInit)>("CmdsUnInit"))
            uninit();
        commands_.unload();
    }
}

// One signature serves all names passed here, so a name must belong to an entry that takes a
// single UTF-16 string. The lookup is by text, so the compiler cannot check the match.
void CompanionLibraries::callText(const Plugin& library, const char* name, const std::string& text) const {
    using TextEntry = void(const VornChar16*);
    if (auto* call = library.function<TextEntry>(name)) {
        // Paths may be longer than a text buffer; they are passed whole.
        const std::u16string wide = Utf8ToUtf16(text);
        // The pointer is good only until this function returns, because wide is a local string.
        call(wide.c_str());
    }
}

void CompanionLibraries::LangSetLanguageID(const std::string& lcid) const {
    callText(language_, "LangSetLanguageID", lcid);
}

void CompanionLibraries::LangSetLanguageFN_FullName(const std::string& fullPath) const {
    callText(language_, "LangSetLanguageFN_FullName", fullPath);
}

bool CompanionLibraries::ProvidesLangReadIni() const {
    return language_.function<decltype(::LangReadIni)>("LangReadIni") != nullptr;
}

std::optional<std::string> CompanionLibraries::LangReadIni(const std::string& fileName,
                                                           const std::string& section,
                                                           const std::string& key) const {
    auto* read = language_.function<decltype(::LangReadIni)>("LangReadIni");
    if (!read)
        return std::nullopt;
    const std::u16string file = Utf8ToUtf16(fileName);
    const std::u16string sect = Utf8ToUtf16(section);
    // The key gets a full-size writable buffer and is cut if longer; the file name and section
    // above are passed whole.
    TextBuffer keyBuffer = bufferWith(key);
    TextBuffer output{};
    read(file.c_str(), sect.c_str(), keyBuffer.data(), output.data(), VORN_COMPANION_TEXT_CHARS);
    // Restores the terminator in case the library wrote into the last element.
    output.back() = 0;
    // From here on the result holds a value even if the library wrote nothing; nullopt is kept for
    // a missing entry.
    return textOf(output);
}

void CompanionLibraries::Cmds_SetIsDebug(bool debugMode) const {
    if (auto* call = commands_.function<decltype(::Cmds_SetIsDebug)>("Cmds_SetIsDebug"))
        call(debugMode ? 1 : 0);
}

void CompanionLibraries::Cmds_SetBaseDbgPath(const std::string& folder) const {
    callText(commands_, "Cmds_SetBaseDbgPath", folder);
}

void CompanionLibraries::Cmds_SetLogFile(const std::string& path) const {
    callText(commands_, "Cmds_SetLogFile", path);
}

void CompanionLibraries::Cmds_SetToolType(const std::string& toolType) const {
    callText(commands_, "Cmds_SetToolType", toolType);
}

void CompanionLibraries::Cmds_SetOemCo(const std::string& oemCo) const {
    callText(commands_, "Cmds_SetOemCo", oemCo);
}

void CompanionLibraries::Cmds_TrySetAppToReady() const {
    if (auto* call = commands_.function<decltype(::Cmds_TrySetAppToReady)>("Cmds_TrySetAppToReady"))
        call();
}

std::optional<int> CompanionLibraries::Cmds_GetAppIsReady() const {
    if (auto* call = commands_.function<decltype(::Cmds_GetAppIsReady)>("Cmds_GetAppIsReady"))
        return call();
    // Keeps a missing entry distinct from a library that answers 0.
    return std::nullopt;
}

void CompanionLibraries::Cmds_SetPrinterDefName(const std::string& listedModel) const {
    callText(commands_, "Cmds_SetPrinterDefName", listedModel);
}

void CompanionLibraries::Cmds_SetPrinterBasName(const std::string& currentModel) const {
    callText(commands_, "Cmds_SetPrinterBasName", currentModel);
}

void CompanionLibraries::Cmds_DoAfterInitPara_SetPermission() const {
    if (auto* call = commands_.function<decltype(::Cmds_DoAfterInitPara_SetPermission)>(
            "Cmds_DoAfterInitPara_SetPermission"))
        call();
}

// Shared by the two Transform methods. The library fills the output buffer and returns nonzero
// when it has a replacement. A missing entry and a zero return both give nullopt, so the caller
// cannot tell them apart.
std::optional<std::string> CompanionLibraries::transform(const char* name, const std::string& input) const {
    using TransformEntry = decltype(::Cmds_TransformPrtName);
    // The type is taken from Cmds_TransformPrtName but used for both names, so the two entries
    // must keep the same signature.
    auto* call = commands_.function<TransformEntry>(name);
    if (!call)
        return std::nullopt;
    TextBuffer in = bufferWith(input);
    TextBuffer out{};
    const std::uint8_t replaced = call(in.data(), out.data());
    out.back() = 0;
    if (replaced == 0)
        return std::nullopt;
    return textOf(out);
}

std::optional<std::string> CompanionLibraries::TransformPrtMapModel(const std::string& name) const {
    return transform("Cmds_TransformPrtMapModel", name);
}

std::optional<std::string> CompanionLibraries::TransformPrtName(const std::string& name) const {
    return transform("Cmds_TransformPrtName", name);
}

// Only the returned number is used; the byte and text outputs are there because the entry takes
// pointers for them. A missing entry and a library answer of 0 look the same to the caller.
int CompanionLibraries::GetPermissionByNo(const std::string& number) const {
    auto* call = commands_.function<decltype(::Cmds_GetPermissionByNo)>("Cmds_GetPermissionByNo");
    if (!call)
        return 0;
    TextBuffer in = bufferWith(number);
    TextBuffer outText{};
    std::uint8_t outByte = 0;
    return call(in.data(), &outByte, outText.data());
}

} // namespace vorn
