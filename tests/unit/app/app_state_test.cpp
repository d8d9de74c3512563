// Start-up, language choice, holders, companion calls and shutdown of the application state, over a
// small program folder, the fake SDK and the test companion libraries.

#include "app/app_state.h"
#include "device/fake_sdk.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/prompter.h"
#include "plugin_control.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vorn {

using test::PluginControl;
using test::pluginDir;
using test::TempDir;

namespace {
// Sections differ on purpose. Only [1033] has a font name and size and the text with {0}, [1028]
// has no warning title, and [1042] asks for character set 129, which the Korean tests expect to be
// overruled. 1049 and 2058 are not listed, so they serve as system languages that need a fallback.
const char* const kLanguageFile = R"([LanguageCollect]
List=2052,1033,1028,1042
DefaultLanguageID=1033
[Global]
_Version=V9
[2052]
_MSG_Title_Message=提示
_MSG_Title_Warn=警告
_OK=确定
_Cancel=取消
Lang_All_00210181_11=English
[1033]
_MSG_Title_Message=Message
_MSG_Title_Warn=Warning
_OK=OK
_Cancel=Cancel
_FontName=DejaVu Sans
_FontSize=9
_FontCharset=0
Lang_All_00210181_11=English
Lang_Pos_00010030_11=List {0}
[1028]
_MSG_Title_Message=提示(TW)
_OK=確定
_Cancel=取消
[1042]
_MSG_Title_Message=알림
_OK=확인
_FontCharset=129
)";

// Each test gets its own temporary folder with a program folder in it, and builds the application
// with make(). Start-up is then driven by hand: MainWindowCreated first, MainWindowFirstShow
// second, and the texts are read after that. The application is a local of the test body, so it is
// destroyed before the fakes and the folder below.
class AppStateTest : public testing::Test {
protected:
    AppStateTest() {
        writeProgram("prog/");
        // Dropped after the files are written, so the application reads these files and not
        // something cached earlier in the same process.
        ini::clearCache();
    }

    /// The files a program folder ships with.
    void writeProgram(const std::string& folder) {
        dir.write(folder + "files/UtilityForLabelLanguage.ini", kLanguageFile);
        dir.write(folder + "files/UtilityForMobileLanguage.ini", kLanguageFile);
        // Both values are left empty, and the tests then see the tool type "Label" and an empty
        // OemCo.
        dir.write(folder + "files/Option.ini", "[Option]\nToolType=\nOemCo=\n");
    }

    // `args` holds only what follows the program name, so its first element becomes argument 1.
    // Files and the folder members must be set up before the call, because the constructor already
    // reads them and may ask its questions.
    std::unique_ptr<AppState> make(std::vector<std::string> args, int systemLangId = 2052,
                                   bool withLibraries = false) {
        // The link is made in "prog/", whatever `programDir` says. Creating it throws if it is
        // already there, so a test that calls this twice with libraries has to remove the link in
        // between.
        if (withLibraries)
            std::filesystem::create_directory_symlink(pluginDir(), dir.path() / "prog/PrtDll");
        args.insert(args.begin(), "vorn-utility");
        // All three SDK slots get the same fake, so `sdk.calls` and the count of live objects
        // cover every kind of printer object.
        AppEnvironment env{args,
                           dir.str() + programDir,
                           "",
                           DeveloperMarkers::Below(dir.str() + "dev/", dir.str() + programDir),
                           dir.str() + userDir,
                           systemLangId,
                           SdkSet{sdk, sdk, sdk},
                           prompter,
                           clock,
                           wallClock};
        return std::make_unique<AppState>(env);
    }

    // The file makes "dev/" count as a developer's folder, and the start-up questions are then
    // asked. It has to exist before make().
    void developerMachine() { dir.write("dev/developer-mode", ""); }

    std::string programDir = "prog/"; ///< below `dir`
    std::string userDir = "user/";    ///< below `dir`
    TempDir dir;
    FakePrinterSdk sdk;
    RecordingPrompter prompter;
    FakeClock clock;
    test::FakeWallClock wallClock;
};
} // namespace

TEST_F(AppStateTest, NoArgumentsUserMachine) {
    auto app = make({});
    EXPECT_TRUE(prompter.records().empty()); // no developer question
    EXPECT_FALSE(app->DebugMode);
    EXPECT_EQ(app->FactoryMode, 1);
    EXPECT_EQ(app->BuildToolType, 2);
    EXPECT_EQ(app->ToolType, "Label");
    EXPECT_FALSE(app->AccessProgrammer);
    // The order is that of a real start: the parameters are checked once the window is created,
    // the language after its first show.
    app->MainWindowCreated();
    EXPECT_EQ(app->FactoryParameters, 0);
    app->MainWindowFirstShow();
    EXPECT_EQ(app->Texts().CurrentLangId(), "2052");
    EXPECT_EQ(app->Texts().CommonText("_MSG_Title_Message"), "提示");
    // Without the marker file, start-up must not create a developer folder either.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "dev"));
    EXPECT_TRUE(std::filesystem::is_directory(app->PgmOrCdrDir()));
}

// An installed program keeps its working files in the user's data folder, which nobody else may
// read: the folders made for it are the user's alone, whatever the umask lets through.
TEST_F(AppStateTest, AnInstalledProgramMakesTheUsersDataFolderForTheUserAlone) {
    // Set before writeProgram and make, which both have to use the installed path.
    programDir = "usr/share/vorn-utility/";
    userDir = "data-home/vorn-utility/";
    writeProgram(programDir);
    std::filesystem::create_directory(dir.path() / "data-home"); // the user's XDG data home, empty
    // If the path did not count as installed, the checks below would test the wrong branch, so the
    // test stops here.
    ASSERT_TRUE(paths::isInstalledDataDir(dir.str() + programDir));
    // With this umask a folder made with the usual mode 0777 ends up as 0755, so 0700 below can
    // only come from a mode chosen by the program. The umask belongs to the whole process and is
    // put back right after start-up.
    const mode_t old = ::umask(022);
    auto app = make({});
    ::umask(old);
    EXPECT_EQ(app->PgmOrCdrDir(), dir.str() + userDir + "PgmOrCdr/");
    for (const std::string folder : {"data-home/vorn-utility", "data-home/vorn-utility/PgmOrCdr"}) {
        SCOPED_TRACE(folder);
        struct stat st {};
        ASSERT_EQ(::stat((dir.str() + folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // The working folder must not appear beside the installed program as well.
    EXPECT_FALSE(std::filesystem::exists(dir.str() + programDir + "PgmOrCdr"));
}

// `windows` is the language of the window texts and `holder` that of the message box texts; they
// are listed apart because "-KR" changes only the first. In the second row "-EN" is argument 2, so
// the system language 2052 stays in force for both.
TEST_F(AppStateTest, LanguageChoiceTable) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int systemLangId;
        const char* windows;
        const char* holder;
    } cases[] = {
        {"switch", {"-EN"}, 2052, "1033", "1033"},
        {"switch not in argument 1", {"-Factory", "-EN"}, 2052, "2052", "2052"},
        // "-KR": the windows use Korean, the message box window keeps the system language.
        {"korean", {"-KR"}, 2052, "1042", "2052"},
        {"spanish system falls back", {}, 2058, "1033", "1033"},
        {"unlisted system language", {}, 1049, "1033", "1033"},
        {"hong kong maps to traditional", {}, 3076, "1028", "1028"},
    };
    for (const auto& c : cases) {
        // The cases share one user folder. None of them calls SaveToolLang, so no case leaves a
        // chosen language for the next.
        auto app = make(c.args, c.systemLangId);
        app->MainWindowCreated();
        app->MainWindowFirstShow();
        EXPECT_EQ(app->Texts().CurrentLangId(), c.windows) << c.name;
        EXPECT_EQ(app->ConstLangV()->LangId(), c.holder) << c.name;
    }
}

TEST_F(AppStateTest, KoreanWindowsButMessageBoxButtonsInTheSystemLanguage) {
    auto app = make({"-KR"}, 2052);
    app->MainWindowCreated();
    app->MainWindowFirstShow();
    EXPECT_EQ(app->Texts().TextOf("_MSG_Title_Message"), "알림");
    EXPECT_EQ(app->ConstLangV()->OkText(), "确定");
    EXPECT_EQ(app->ConstLangV()->CancelText(), "取消");
    // Korean needs no character set of its own, whatever the file says.
    EXPECT_EQ(app->Texts().TextOf("_FontCharset"), "1");
    // The file says 129 for Korean, so a 1 both in the text and in the font shows that the
    // override reaches each of them.
    EXPECT_EQ(app->Texts().Font().charset, 1);
}

TEST_F(AppStateTest, DeveloperQuestionsAndDebugModeForce1028) {
    developerMachine();
    // Queued before make(), since the questions come while the application is being built. The
    // answers are used in order: yes turns DebugMode on, and no leaves FactoryMode at 1.
    prompter.queueConfirm(true);  // "Ener DMode?"
    prompter.queueConfirm(false); // "Ener Factory Mode?"
    auto app = make({"-EN", "-Factory"});
    ASSERT_EQ(prompter.records().size(), 2u);
    EXPECT_EQ(prompter.records()[0].text, "Ener DMode?");
    EXPECT_EQ(prompter.records()[0].caption, "");
    EXPECT_EQ(prompter.records()[1].text, "Ener Factory Mode?");
    EXPECT_TRUE(app->DebugMode);
    EXPECT_EQ(app->FactoryMode, 1);
    app->MainWindowCreated();
    // "-Factory" is argument 2 here, one of the two places where it counts, and gives -1.
    EXPECT_EQ(app->FactoryParameters, -1);
    app->MainWindowFirstShow();
    // "-EN" alone would give 1033; DebugMode wins over the switch.
    EXPECT_EQ(app->Texts().CurrentLangId(), "1028");
    // The log of DebugMode lives below the developer folder.
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "dev/Base_Label_20200117_160501/Log/DebugLog"));
}

TEST_F(AppStateTest, DebugMarkerBesideTheProgramForcesDebugModeWithoutAsking) {
    developerMachine();
    dir.write("prog/vorn-debug-mode", "");
    // The first answer is no, yet DebugMode comes out true because of the marker. FactoryMode 0
    // comes from the yes behind it; the test above gets 1 from a no.
    prompter.queueConfirm(false);
    prompter.queueConfirm(true);
    auto app = make({});
    EXPECT_TRUE(app->DebugMode);
    EXPECT_EQ(app->FactoryMode, 0);
}

TEST_F(AppStateTest, SettingsFileIsCreatedAndTheToolLanguageStored) {
    auto app = make({});
    app->MainWindowCreated();
    app->MainWindowFirstShow();
    const std::string settings = dir.str() + "user/PrtConfig_SysPm.ini";
    EXPECT_EQ(app->VornVar()->SettingsFile, settings);
    // The key is there although its value is still empty, which is why the test asks for the key
    // and not only for the value.
    EXPECT_TRUE(ini::hasKey(settings, "SysPm", "ToolLang"));
    EXPECT_EQ(app->VornVar()->SavedToolLang, "");
    // Saving and applying are separate steps: the first writes the settings for the next start,
    // the second changes the texts of the running application.
    EXPECT_TRUE(app->VornVar()->SaveToolLang("1033"));
    app->ApplyToolLanguage("1033");
    EXPECT_EQ(app->Texts().CommonText("_MSG_Title_Message"), "Message");
    // The message box texts follow a language applied at run time, unlike one given by "-KR".
    EXPECT_EQ(app->ConstLangV()->OkText(), "OK");
    EXPECT_EQ(app->Texts().SharedText("Lang_Pos_00010030_11"), "List {0}");
    // A second application over the same user folder stands for the next start of the program and
    // must find the saved language.
    auto again = make({});
    again->MainWindowCreated();
    again->MainWindowFirstShow();
    EXPECT_EQ(again->VornVar()->SavedToolLang, "1033");
}

TEST_F(AppStateTest, CompanionLibrariesAreToldAtTheirMoments) {
    PluginControl lang(pluginDir() + VORN_LANGUAGE_LIBRARY_FILE);
    PluginControl cmds(pluginDir() + VORN_COMMANDS_LIBRARY_FILE);
    // This text is tied to section 1042, while the next is set without a section and so answers
    // for any section.
    lang.setText("1042/_OK", "확인(lib)");
    lang.setText("Lang_All_00210181_11", "English(lib)");
    {
        // The inner block destroys the application before the calls are read, since the closing
        // LangUnInit and CmdsUnInit are part of what is checked.
        auto app = make({"-KR"}, 2052, true);
        app->MainWindowCreated();
        app->MainWindowFirstShow();
        // The library serves the library languages and every shared text.
        EXPECT_EQ(app->Texts().TextOf("_OK"), "확인(lib)");
        EXPECT_EQ(app->Texts().TextOf("_FontCharset"), "1");
        EXPECT_EQ(app->Texts().SharedText("Lang_All_00210181_11"), "English(lib)");
        app->ApplyToolLanguage("2052");
        EXPECT_EQ(app->Texts().TextOf("_OK"), "确定"); // a file language again
    }
    const std::string languagePath = dir.str() + "prog/files/UtilityForLabelLanguage.ini";
    const std::string langCalls = lang.calls();
    // rfind from position 0 finds the text only at the very start. Just the beginning and the end
    // are fixed here, because the number of text reads between them is not part of the rule.
    EXPECT_EQ(langCalls.rfind(
                  "LangInit\nLangSetLanguageID(1042)\nLangSetLanguageFN_FullName(" + languagePath + ")\n", 0),
              0u)
        << langCalls;
    // The library is told the new language even though 2052 is then served from the file.
    EXPECT_NE(langCalls.find("LangSetLanguageID(2052)\n"), std::string::npos);
    EXPECT_TRUE(langCalls.ends_with("LangUnInit\n")) << langCalls;
    // Compared in full, so an extra call, a missing one or a changed order fails the test.
    EXPECT_EQ(cmds.calls(), "CmdsInit\nCmds_SetIsDebug(0)\nCmds_SetBaseDbgPath(" +
                                std::string(DiagnosticLog::kPlaceholderFolder) + ")\nCmds_SetLogFile(" +
                                std::string(DiagnosticLog::kPlaceholderFolder) +
                                "logfile.log)\nCmds_SetToolType(Label)\nCmds_SetOemCo()\n"
                                "Cmds_TrySetAppToReady\nCmds_GetAppIsReady\nCmdsUnInit\n");
}

TEST_F(AppStateTest, SdkStartupCheck) {
    struct Case {
        const char* name;
        const char* map; // nullptr: no PrinterMap.ini
        int createResult;
        const char* createdFor; // nullptr: no object created
        bool reported;
    } cases[] = {
        {"no map file", nullptr, 0, nullptr, false},
        {"no Nerb value", "[Map]\nA=Brisk\n", 0, nullptr, false},
        {"created and destroyed", "[Map]\nA=Nerb\n", 0, "PrinterCreator:Nerb2", false},
        {"creation fails", "[Map]\nA=Nerb\n", SdkNotFound, "PrinterCreator:Nerb2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir fresh;
        // The cases share one program folder, so the map file and the library link of the case
        // before are removed first. The cache is cleared too, as the same path now has other
        // contents.
        std::filesystem::remove(dir.path() / "prog/files/PrinterMap.ini");
        if (c.map)
            dir.write("prog/files/PrinterMap.ini", c.map);
        ini::clearCache();
        std::error_code ec;
        std::filesystem::remove(dir.path() / "prog/PrtDll", ec);
        PluginControl cmds(pluginDir() + VORN_COMMANDS_LIBRARY_FILE);
        // The library renames "Nerb", so "PrinterCreator:Nerb2" in the SDK calls shows that the
        // check used the transformed name.
        cmds.setMapTransform("Nerb", "Nerb2");
        sdk.calls.clear();
        sdk.createResults.clear();
        // Results are taken in the order of creation: the first goes to the "Brisk" object made
        // below, the second to the object the check makes. Swapping them would let the wrong
        // creation fail.
        sdk.createResults.push_back(SdkOk); // the selected printer's object
        sdk.createResults.push_back(c.createResult);
        prompter.clear();
        auto app = make({}, 1033, true);
        app->MainWindowCreated();
        app->MainWindowFirstShow();
        // The selected printer's TSPL object must survive the check.
        ASSERT_EQ(app->Link().CreateTsplPrinterObject("Brisk"), 0);
        // The handle is kept to compare after the check, which must work on an object of its own
        // and leave this one in place.
        const SdkHandle selected = app->Link().HandleOf(SdkKind::Tspl);
        EXPECT_EQ(app->SdkStartupCheck(), c.createdFor ? c.createResult : 0);
        EXPECT_EQ(app->Link().HandleOf(SdkKind::Tspl), selected);
        // The selected object is destroyed here, so a live object counted below could only be one
        // that the check left behind.
        app->Link().DestroyPrinterObjectFor(SdkKind::Tspl);
        const bool created = std::find(sdk.calls.begin(), sdk.calls.end(),
                                       c.createdFor ? c.createdFor : "") != sdk.calls.end();
        EXPECT_EQ(created, c.createdFor != nullptr);
        EXPECT_EQ(sdk.liveObjects(), 0);
        const auto infos = prompter.recordsOf(PromptRecord::Kind::Information);
        EXPECT_EQ(infos.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(infos[0].text, "TSPL ERR(CRT ERR)(ERRNO:20200628_101601)");
            // The caption is the English title because this test starts with system language 1033.
            EXPECT_EQ(infos[0].caption, "Message");
        }
    }
}

TEST_F(AppStateTest, HoldersFollowTheirOrderAndShutdownFreesThem) {
    auto app = make({});
    ASSERT_NE(app->ConstVar(), nullptr);
    EXPECT_EQ(app->ConstVar()->Code(0), 1);
    // The highest index is 21, as there are 22 codes.
    EXPECT_EQ(app->ConstVar()->Code(21), 2);
    EXPECT_EQ(TConstVar::Codes.size(), 22u);
    EXPECT_NE(app->GlobalVar(), nullptr);
    // No window call has been made yet, so the holders must be usable straight after construction,
    // with the caption already in the system language.
    app->GlobalVar()->ShowFormMsgBox("configuration differs");
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].caption, "提示");
    EXPECT_EQ(prompter.records()[0].text, "configuration differs");
    // The holders go when the main window does, not when the application object ends, so code that
    // runs after this must expect null from them.
    app->MainWindowDestroyed();
    EXPECT_EQ(app->ConstVar(), nullptr);
    EXPECT_EQ(app->VornVar(), nullptr);
    EXPECT_NE(app->CurrentFeatureObject, nullptr); // lives until the end of the run
}

} // namespace vorn
