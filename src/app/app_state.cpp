#include "app/app_state.h"

#include "catalogue/editions.h"
#include "platform/codepage.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "platform/prompter.h"

#include <filesystem>

namespace vorn {

namespace {
// The SDK model whose printer object is tried once at start-up, and what a failure shows.
constexpr const char* kStartupCheckModel = "Nerb";
constexpr const char* kStartupCheckFailure = "TSPL ERR(CRT ERR)(ERRNO:20200628_101601)";

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
} // namespace

AppState::AppState(const AppEnvironment& env)
    : exeDir_(withSlash(env.exeDir)),
      filesDir_(env.filesDir.empty() ? exeDir_ + "files/" : withSlash(env.filesDir)),
      iconsDir_(exeDir_ + "icons/"), prtDllDir_(exeDir_ + "PrtDll/"),
      userDataDir_(withSlash(env.userDataDir)), markers_(env.markers),
      commandLine_(ParseCommandLine(env.args)), systemLangId_(env.systemLangId), sdks_(env.sdks),
      prompter_(env.prompter), wallClock_(env.wallClock),
      catalogue_(filesDir_, &companions_, &localization_) {
    localization_.AttachCatalogue(&catalogue_);
    localization_.AttachLibraries(&companions_);
    // Where the program may write beside itself it does so; an installed program (its folder belongs
    // to the package, even for root) or a read-only folder sends its working files to the user's
    // data folder.
    const std::string workDir = paths::programFolderTakesWrites(exeDir_) ? exeDir_ : userDataDir_;
    pgmOrCdrDir_ = workDir + "PgmOrCdr/";
    // The converted picture is a working file of the user's, never one of the program folder.
    pictureWorkFile_ = paths::userCacheDir() + "CBT.bmp";

    BuildToolType = 2;
    accessStep();
    link_ = std::make_unique<PrinterLink>(sdks_, env.clock, prompter_, localization_);
    createHolders();
}

AppState::~AppState() {
    MainWindowDestroyed();
    CurrentFeatureObject.reset();
    featureRegistry_.reset();
}

void AppState::accessStep() {
    ToolType = catalogue_.ReadOptionIni("ToolType");
    OemCo = catalogue_.ReadOptionIni("OemCo");
    logMessage(LogLevel::Debug, "app", "ToolType:" + ToolType + " OemCo:" + OemCo);

    // The questions exist only on a developer machine; this early no language is known, so the
    // caption is empty.
    if (markers_.DeveloperMachine()) {
        DebugMode = prompter_.confirm("", "Ener DMode?");
        FactoryMode = prompter_.confirm("", "Ener Factory Mode?") ? 0 : 1;
    }
    if (markers_.DebugForced())
        DebugMode = true;
    log_ = std::make_unique<DiagnosticLog>(LogBaseFolder(markers_.DeveloperMarkerFolder, ToolType), DebugMode,
                                           wallClock_);

    AccessProgrammer = commandLine_.AccessProgrammer;

    // A folder that cannot be made is not reported: the USB check record fails on its own later.
    // The user's data folder (and what is made in it) is for the user alone.
    paths::makeDirs(pgmOrCdrDir_, 0700);

    CurrentFeatureObject = std::make_unique<TFtnABase>();
    featureRegistry_ = std::make_unique<TASetFtnA>();
}

void AppState::createHolders() {
    constVar_ = std::make_unique<TConstVar>();
    constLangV_ = std::make_unique<TConstLangV>(
        TConstLangV::Settings{exeDir_, filesDir_, ToolType, commandLine_.HolderLangId, systemLangId_});
    globalVar_ = std::make_unique<TGlobalVar>(markers_, wallClock_, *constLangV_, prompter_);
    vornVar_ = std::make_unique<TVornVar>(sdks_);
}

void AppState::MainWindowCreated() {
    FactoryParameters = commandLine_.FactoryParameters;
    WriteLog("");
    WriteLog("运行时间:" + FormatRunTime(wallClock_.now()));
    companions_.Load(prtDllDir_);
    if (!commandLine_.LangId.empty())
        localization_.SetCurrentLangId(commandLine_.LangId);
    if (DebugMode)
        localization_.SetCurrentLangId("1028");
}

void AppState::MainWindowFirstShow() {
    localization_.SetLanguageFile(std::string(LabelLanguageFile));
    ToolType = catalogue_.ReadOptionIni("ToolType");
    OemCo = catalogue_.ReadOptionIni("OemCo");
    WriteLog("ToolType:" + ToolType);
    WriteLog("OemCo:" + OemCo);
    localization_.SettleLanguage(systemLangId_);

    TVornVar& vorn = *vornVar_;
    vorn.FeatureLists.Build(catalogue_);

    companions_.LangSetLanguageID(localization_.CurrentLangId());
    const std::string languagePath = catalogue_.FilePath(localization_.LanguageFile());
    if (fileExists(languagePath))
        companions_.LangSetLanguageFN_FullName(languagePath);

    vorn.Edition =
        CreateEdition(EditionContext{ToolType, OemCo, userDataDir_, AccessProgrammer, &localization_});
    localization_.AttachEdition(&vorn.Edition);
    for (const auto& message : EditionConsistencyMessages(vorn.Edition, vorn.FeatureLists))
        globalVar_->ShowFormMsgBox(message);
    vorn.PrepareSettingsFile(userDataDir_);

    catalogue_.BuildProtocolLists(vorn.Edition);
    localization_.LoadSharedTexts();
    localization_.LoadCommonTexts();

    companions_.Cmds_SetIsDebug(DebugMode);
    companions_.Cmds_SetBaseDbgPath(log_->LogFolder());
    companions_.Cmds_SetLogFile(log_->LogFilePath());
    companions_.Cmds_SetToolType(ToolType);
    companions_.Cmds_SetOemCo(OemCo);
    companions_.Cmds_TrySetAppToReady();
    companions_.Cmds_GetAppIsReady();
}

std::vector<std::string> AppState::CatalogueModels() const {
    return vornVar_ ? catalogue_.CatalogueModelList(vornVar_->Edition) : catalogue_.CompanyModelLines();
}

int AppState::SdkStartupCheck() {
    if (!fileExists(catalogue_.FilePath(PrinterMapFile)) ||
        !catalogue_.MapSectionHasValue(kStartupCheckModel))
        return 0;
    // A TSPL object of its own, created and released at once: only the creation result matters.
    // It never goes through the link, whose TSPL object may already serve the selected printer.
    SdkHandle handle = nullptr;
    const int rc = sdks_.tspl.PrinterCreator(&handle, catalogue_.TransformMapModel(kStartupCheckModel));
    if (rc == 0 && handle)
        sdks_.tspl.PrinterDestroy(&handle);
    if (rc != 0)
        ShowInfo(kStartupCheckFailure);
    return rc;
}

void AppState::ApplyToolLanguage(const std::string& lcid) {
    localization_.SetCurrentLangId(lcid);
    companions_.LangSetLanguageID(lcid);
    localization_.LoadSharedTexts();
    if (constLangV_)
        constLangV_->TakeLanguage(lcid);
    localization_.LoadCommonTexts();
}

void AppState::MainWindowDestroyed() {
    localization_.AttachEdition(nullptr);
    vornVar_.reset();
    globalVar_.reset();
    constLangV_.reset();
    constVar_.reset();
    companions_.Unload();
}

bool AppState::AskConfirm(const std::string& text) const {
    return prompter_.confirm(localization_.CommonText("_MSG_Title_Warn"), text);
}

void AppState::ShowInfo(const std::string& text) const {
    prompter_.information(localization_.CommonText("_MSG_Title_Message"), text);
}

void AppState::ReplaceFeatureObject(std::unique_ptr<TFtnABase> object) {
    CurrentFeatureObject.reset();
    CurrentFeatureObject = std::move(object);
}

int AppState::SystemAnsiCodePage() const {
    return codepage::ansiCodePageOfLcid(systemLangId_);
}

} // namespace vorn
