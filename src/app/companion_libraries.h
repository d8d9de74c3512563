#pragma once
// The two optional companion libraries (vorn/companion.h), loaded from the PrtDll/ folder beside the
// program when the main window is created and unloaded when it goes. A missing library or a missing
// entry is silent: every call through it is skipped and the answers are those of the program without
// it (no text, no replacement name, permission 0).
//
// Texts cross as UTF-16 in buffers of VORN_COMPANION_TEXT_CHARS characters plus a terminator the
// program writes itself; longer input is cut to fit, and output is never read past the buffer.
// All calls are made on the user-interface thread.

#include "catalogue/companion_hooks.h"
#include "platform/plugin.h"

#include <optional>
#include <string>

namespace vorn {

class CompanionLibraries : public CompanionHooks {
public:
    /// Nothing loaded yet: every call is skipped.
    CompanionLibraries() = default;
    /// Unload().
    ~CompanionLibraries() override;
    CompanionLibraries(const CompanionLibraries&) = delete;
    CompanionLibraries& operator=(const CompanionLibraries&) = delete;

    /// Loads "libPrtLangDll.so" and calls "LangInit", then loads "libPrtCommandsDll.so" and calls
    /// "CmdsInit", from `prtDllDir` (ends with '/'). Libraries loaded before are unloaded first.
    void Load(const std::string& prtDllDir);
    /// "LangUnInit" and unload the language library, then "CmdsUnInit" and unload the commands
    /// library. Nothing happens for a library that is not loaded.
    void Unload();

    bool LanguageLibraryLoaded() const { return language_.loaded(); }
    bool CommandsLibraryLoaded() const { return commands_.loaded(); }

    // --- language library ------------------------------------------------------------------------
    void LangSetLanguageID(const std::string& lcid) const;
    void LangSetLanguageFN_FullName(const std::string& fullPath) const;
    /// True when the language library is loaded and provides "LangReadIni".
    bool ProvidesLangReadIni() const;
    /// "LangReadIni"(file name, section, key): the text the library left in its output buffer;
    /// nullopt when the entry is missing.
    std::optional<std::string> LangReadIni(const std::string& fileName, const std::string& section,
                                           const std::string& key) const;

    // --- commands library ------------------------------------------------------------------------
    void Cmds_SetIsDebug(bool debugMode) const;
    void Cmds_SetBaseDbgPath(const std::string& folder) const;
    void Cmds_SetLogFile(const std::string& path) const;
    void Cmds_SetToolType(const std::string& toolType) const;
    void Cmds_SetOemCo(const std::string& oemCo) const;
    void Cmds_TrySetAppToReady() const;
    /// The library's answer; nullopt when the entry is missing.
    std::optional<int> Cmds_GetAppIsReady() const;
    void Cmds_SetPrinterDefName(const std::string& listedModel) const;
    void Cmds_SetPrinterBasName(const std::string& currentModel) const;
    void Cmds_DoAfterInitPara_SetPermission() const;

    // --- CompanionHooks (what the catalogue asks) ------------------------------------------------
    std::optional<std::string> TransformPrtMapModel(const std::string& name) const override;
    std::optional<std::string> TransformPrtName(const std::string& name) const override;
    int GetPermissionByNo(const std::string& number) const override;

private:
    void callText(const Plugin& library, const char* name, const std::string& text) const;
    std::optional<std::string> transform(const char* name, const std::string& input) const;

    Plugin language_;
    Plugin commands_;
};

} // namespace vorn
