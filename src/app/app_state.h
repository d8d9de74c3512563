#pragma once
// The one application state of a run: folders, options, modes, language, the companion libraries,
// the catalogue, the holder objects, the printer link and the current printer. Created at start-up
// and passed by reference; nothing of it lives in a global.
//
// Start-up runs in three steps driven by the GUI (the CLI uses the first and may call the others):
//   AppState(...)          access step and holder objects (modes, command line, TConstVar ... TVornVar)
//   MainWindowCreated()    run-time log line, companion libraries, the language switch
//   MainWindowFirstShow()  options, language, edition, settings file, texts, commands library told
// then the main window builds itself and calls SdkStartupCheck(). MainWindowDestroyed() and the
// destructor take everything down in the reverse order.

#include "app/command_line.h"
#include "app/companion_libraries.h"
#include "app/developer_markers.h"
#include "app/diagnostic_log.h"
#include "app/holders.h"
#include "app/localization.h"
#include "app/wall_clock.h"
#include "catalogue/catalogue.h"
#include "catalogue/feature_classes.h"
#include "device/printer_link.h"
#include "device/sdk.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class Clock;
class Prompter;

/// What the program gets from its surroundings.
struct AppEnvironment {
    std::vector<std::string> args; ///< args[0] is the program
    std::string exeDir;            ///< folder of the program file, ends with '/'
    std::string filesDir;          ///< "" for exeDir + "files/"
    DeveloperMarkers markers;
    std::string userDataDir; ///< per-user data folder (settings file, edition folders), ends with '/'
    int systemLangId = 1033; ///< the system's default language id
    SdkSet sdks;
    Prompter& prompter;
    Clock& clock;
    const WallClock& wallClock;
};

class AppState {
public:
    /// Unit start values, BuildToolType, the access step (options traced, developer questions,
    /// access switches, PgmOrCdr folder, feature object and registry) and the four holder objects.
    explicit AppState(const AppEnvironment& env);
    /// Frees what MainWindowDestroyed left, then CurrentFeatureObject and FeatureRegistry.
    ~AppState();
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // --- start-up and shutdown -------------------------------------------------------------------

    /// The main window's creation: "-Factory", the run-time log line, both companion libraries
    /// loaded and initialised, the language switch of argument 1, "1028" in DebugMode.
    void MainWindowCreated();
    /// The main window's first show, up to its own build: language file, options (logged),
    /// the language settled, feature lists, the language library told, the edition, the settings
    /// file, protocol lists, shared and common texts, the commands library told.
    void MainWindowFirstShow();
    /// The models the add/modify dialog offers (CatalogueModelList of the edition).
    std::vector<std::string> CatalogueModels() const;
    /// The SDK start-up check: when a value of "PrinterMap.ini" [Map] is "Nerb", a TSPL printer object
    /// is created for it (through the map-name transform) and destroyed; a failure is shown with
    /// ShowInfo and start-up goes on. Returns the creation result (0 when the check does not run).
    int SdkStartupCheck();
    /// Applies a tool language: CurrentLangId, "LangSetLanguageID", shared texts, the text holder,
    /// common texts. The main window then reloads its own texts.
    void ApplyToolLanguage(const std::string& lcid);
    /// The main window's destruction: holder objects in reverse order, then the language library and
    /// the commands library are uninitialised and unloaded.
    void MainWindowDestroyed();

    // --- message boxes ---------------------------------------------------------------------------

    /// OK/Cancel question (Cancel default) under the warning title; true on OK.
    bool AskConfirm(const std::string& text) const;
    /// Information box under the message title.
    void ShowInfo(const std::string& text) const;

    // --- folders ---------------------------------------------------------------------------------
    const std::string& ExeDir() const { return exeDir_; }
    const std::string& FilesDir() const { return filesDir_; }
    const std::string& IconsDir() const { return iconsDir_; }
    const std::string& PgmOrCdrDir() const { return pgmOrCdrDir_; }
    const std::string& PrtDllDir() const { return prtDllDir_; }
    /// The temporary bitmap of the picture download.
    const std::string& PictureWorkFile() const { return pictureWorkFile_; }
    const DeveloperMarkers& Markers() const { return markers_; }

    // --- options and modes -----------------------------------------------------------------------
    int BuildToolType = 0;
    std::string ToolType;
    std::string OemCo;
    bool DebugMode = false;
    int FactoryMode = 1;
    int FactoryParameters = 0;
    /// "-SwitchProgrammer" (the other access switches are read from Arguments()).
    bool AccessProgrammer = false;
    const std::string LineBreak = "\r\n";
    const CommandLine& Arguments() const { return commandLine_; }
    /// True when the rows marker file exists (developer rows of the system options page).
    bool RowsMarker() const { return markers_.RowsMarker(); }
    /// The system's default language id, as read at start-up.
    int SystemLangId() const { return systemLangId_; }
    /// The ANSI code page of the system language: keys and values of the control protocol travel in
    /// it, whatever interface language the user picked.
    int SystemAnsiCodePage() const;

    // --- current printer -------------------------------------------------------------------------
    std::string ListedModel;
    std::string CurrentModel;
    std::string BaseModel;
    std::string CurrentMapModel = "Brisk";
    std::unique_ptr<TFtnABase> CurrentFeatureObject;
    /// Replaces CurrentFeatureObject (the old one is freed first).
    void ReplaceFeatureObject(std::unique_ptr<TFtnABase> object);

    // --- parts -----------------------------------------------------------------------------------
    /// `GlobalSection` and the log behind WriteLog.
    const DiagnosticLog& Log() const { return *log_; }
    /// Appends one line to the diagnostic log (only in DebugMode; a failure never reaches the caller).
    void WriteLog(std::string_view text) const { log_->WriteLog(text); }
    Localization& Texts() { return localization_; }
    const Localization& Texts() const { return localization_; }
    const CompanionLibraries& Companions() const { return companions_; }
    TCatalogue& Catalogue() { return catalogue_; }
    const TCatalogue& Catalogue() const { return catalogue_; }
    const TASetFtnA& FeatureRegistry() const { return *featureRegistry_; }
    PrinterLink& Link() { return *link_; }
    Prompter& prompter() const { return prompter_; }

    /// The holder objects; null before their creation and after MainWindowDestroyed.
    const TConstVar* ConstVar() const { return constVar_.get(); }
    const TConstLangV* ConstLangV() const { return constLangV_.get(); }
    TGlobalVar* GlobalVar() const { return globalVar_.get(); }
    TVornVar* VornVar() const { return vornVar_.get(); }

private:
    void accessStep();
    void createHolders();

    std::string exeDir_, filesDir_, iconsDir_, pgmOrCdrDir_, prtDllDir_, pictureWorkFile_, userDataDir_;
    DeveloperMarkers markers_;
    CommandLine commandLine_;
    int systemLangId_;
    SdkSet sdks_;
    Prompter& prompter_;
    const WallClock& wallClock_;

    CompanionLibraries companions_;
    Localization localization_;
    TCatalogue catalogue_;
    std::unique_ptr<DiagnosticLog> log_;
    std::unique_ptr<TASetFtnA> featureRegistry_;
    std::unique_ptr<PrinterLink> link_;

    std::unique_ptr<TConstVar> constVar_;
    std::unique_ptr<TConstLangV> constLangV_;
    std::unique_ptr<TGlobalVar> globalVar_;
    std::unique_ptr<TVornVar> vornVar_;
};

} // namespace vorn
