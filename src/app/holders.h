#pragma once
// The holder objects created once per run, in this order, and freed in the reverse order:
// TConstVar, TConstLangV, TGlobalVar, TVornVar. All four are members of the application state.

#include "app/developer_markers.h"
#include "app/diagnostic_log.h"
#include "catalogue/editions.h"
#include "catalogue/feature_switches.h"
#include "device/connection.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace vorn {

class Prompter;

/// `TConstVar`: 22 integer option codes, fixed at creation; the connection data copies some of them.
class TConstVar {
public:
    static constexpr std::array<int, 22> Codes{1, 0, 0, 1, 2, 2, 1, 0, 1, 1, 0,
                                               1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 2};
    /// Code number `index` (0..21).
    int Code(std::size_t index) const { return Codes.at(index); }
};

/// `TConstLangV`: the caption and button texts of the message box window, in a language the holder
/// settles by itself at creation: its own language file (by "ToolType"), the command-line switch
/// without "-KR", else the system language, checked against its file's "List". It reads its file
/// directly, without the language hooks.
class TConstLangV {
public:
    struct Settings {
        std::string exeDir;
        std::string filesDir;
        std::string toolType;     ///< ReadOptionIni("ToolType")
        std::string holderLangId; ///< CommandLine::HolderLangId
        int systemLangId = 0;
    };
    explicit TConstLangV(const Settings& settings);

    /// A tool language was applied: take its LCID and reload the texts.
    void TakeLanguage(std::string lcid);

    const std::string& ProgramFolder() const { return programFolder_; }
    const std::string& FilesDir() const { return filesDir_; }
    const std::string& LanguageFile() const { return languageFile_; }
    const std::string& LangId() const { return langId_; }
    /// "_MSG_Title_Message", "_OK", "_Cancel" of its language.
    const std::string& MsgTitle() const { return msgTitle_; }
    const std::string& OkText() const { return okText_; }
    const std::string& CancelText() const { return cancelText_; }

private:
    std::string read(const std::string& section, const std::string& key) const;
    void reloadTexts();

    std::string programFolder_, filesDir_, languageFile_, langId_;
    std::string msgTitle_, okText_, cancelText_;
};

/// `TGlobalVar`: an older log writer of its own (the mobile log base, active whenever the developer
/// marker file exists, with its own lock), used while it is created; and the operation that shows
/// the message box window with a given text.
class TGlobalVar {
public:
    using MessageBoxHandler = std::function<void(const std::string& text)>;

    /// Writes an empty line and "运行时间:" + the time to its log (when active).
    TGlobalVar(const DeveloperMarkers& markers, const WallClock& clock, const TConstLangV& texts,
               Prompter& prompter);

    const DiagnosticLog& Log() const { return log_; }
    /// Shows the message box window with `text` (caption and buttons from TConstLangV). Without a
    /// window handler (no GUI) the text goes to the prompter as an information box.
    void ShowFormMsgBox(const std::string& text) const;
    /// The GUI installs the window that shows the box.
    void SetMessageBoxHandler(MessageBoxHandler handler) { handler_ = std::move(handler); }

private:
    DiagnosticLog log_;
    const TConstLangV& texts_;
    Prompter& prompter_;
    MessageBoxHandler handler_;
};

/// `TVornVar`: the connection factory, the feature lists, the edition and the settings store.
class TVornVar {
public:
    static constexpr const char* SettingsFileName = "PrtConfig_SysPm.ini";
    static constexpr const char* SettingsSection = "SysPm";
    static constexpr const char* SettingsKey = "ToolLang";

    explicit TVornVar(const SdkSet& sdks) : ConnectionFactory(sdks) {}

    TDevNewPrt ConnectionFactory;
    TFTNVar FeatureLists;
    TOemClass Edition;
    /// `SettingsFile`: full path of "PrtConfig_SysPm.ini" ("" before PrepareSettingsFile).
    std::string SettingsFile;
    /// `SavedToolLang`: the LCID the user chose last ("" for none).
    std::string SavedToolLang;

    /// Puts the settings file in the edition's data folder, or in `defaultFolder` when the edition
    /// names none (the folder is created), creates the file and the empty key when missing, and reads
    /// `SavedToolLang` back. False when the file could not be written (the program goes on without a
    /// saved language).
    bool PrepareSettingsFile(const std::string& defaultFolder);
    /// Reads "ToolLang" into SavedToolLang and returns it.
    const std::string& ReadSavedToolLang();
    /// Stores `lcid` as SavedToolLang and writes it; false when the write failed.
    bool SaveToolLang(const std::string& lcid);
};

} // namespace vorn
