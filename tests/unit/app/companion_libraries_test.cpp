/*
 * Drives the wrapper around the two companion libraries against test plugins that record calls and
 * give replies set by the test. A PluginControl opens the same file first, which resets the plugin
 * and keeps it loaded, so its call log outlasts the CompanionLibraries object under test. The
 * cases cover call order, replies, the fixed text length, and libraries that are absent or lack
 * entries.
 */
#include "app/companion_libraries.h"
#include "plugin_control.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace vorn {

using test::PluginControl;
using test::pluginDir;

TEST(CompanionLibraries, CallsReachTheLibrariesInOrder) {
    PluginControl lang(pluginDir() + VORN_LANGUAGE_LIBRARY_FILE);
    PluginControl cmds(pluginDir() + VORN_COMMANDS_LIBRARY_FILE);
    {
        // The inner scope ends before the checks because LangUnInit and CmdsUnInit are recorded
        // only when libs is destroyed.
        CompanionLibraries libs;
        libs.Load(pluginDir());
        ASSERT_TRUE(libs.LanguageLibraryLoaded());
        ASSERT_TRUE(libs.CommandsLibraryLoaded());
        libs.LangSetLanguageID("2052");
        libs.Cmds_SetIsDebug(true);
        libs.Cmds_SetToolType("Label");
        libs.Cmds_SetOemCo("");
        libs.Cmds_SetPrinterDefName("Ossa 中文");
        EXPECT_EQ(libs.Cmds_GetAppIsReady(), 1);
    }
    EXPECT_EQ(lang.calls(), "LangInit\nLangSetLanguageID(2052)\nLangUnInit\n");
    // true arrives as 1, and an empty string still makes a call, with nothing between the
    // parentheses.
    EXPECT_EQ(cmds.calls(), "CmdsInit\nCmds_SetIsDebug(1)\nCmds_SetToolType(Label)\nCmds_SetOemCo()\n"
                            "Cmds_SetPrinterDefName(Ossa 中文)\nCmds_GetAppIsReady\nCmdsUnInit\n");
}

TEST(CompanionLibraries, TransformsAndPermissionsComeFromTheLibrary) {
    PluginControl cmds(pluginDir() + VORN_COMMANDS_LIBRARY_FILE);
    cmds.setNameTransform("Ossa-2", "Ossa-2 Pro");
    cmds.setMapTransform("Nerb", "Nerb2");
    cmds.setPermission("0301000001", 2);
    CompanionLibraries libs;
    libs.Load(pluginDir());
    EXPECT_EQ(libs.TransformPrtName("Ossa-2"), std::optional<std::string>("Ossa-2 Pro"));
    // A name without a transform gives nullopt, not the name itself, so the caller must keep its
    // own.
    EXPECT_EQ(libs.TransformPrtName("Other"), std::nullopt);
    EXPECT_EQ(libs.TransformPrtMapModel("Nerb"), std::optional<std::string>("Nerb2"));
    EXPECT_EQ(libs.GetPermissionByNo("0301000001"), 2);
    // A number with no permission set answers 0, the same as when there is no library at all.
    EXPECT_EQ(libs.GetPermissionByNo("0302000001"), 0);
    EXPECT_NE(cmds.calls().find("Cmds_GetPermissionByNo(0301000001)"), std::string::npos);
}

TEST(CompanionLibraries, AFullBufferIsReadNoFurtherAndLongInputIsCut) {
    PluginControl lang(pluginDir() + VORN_LANGUAGE_LIBRARY_FILE);
    PluginControl cmds(pluginDir() + VORN_COMMANDS_LIBRARY_FILE);
    CompanionLibraries libs;
    libs.Load(pluginDir());
    const std::string longKey(400, 'k');
    // The key registered here is shorter than the 400 characters asked for; it matches because the
    // long key has been cut to this length by the time it is compared.
    lang.setText(std::string(VORN_COMPANION_TEXT_CHARS, 'k'), "cut key found");
    EXPECT_EQ(libs.LangReadIni("UtilityForLabelLanguage.ini", "1042", longKey), "cut key found");
    lang.setOverflow(true);
    EXPECT_EQ(libs.LangReadIni("UtilityForLabelLanguage.ini", "1042", "_OK"),
              std::string(VORN_COMPANION_TEXT_CHARS, 'X'));
    cmds.setNameTransform("A", "B");
    cmds.setOverflow(true);
    EXPECT_EQ(libs.TransformPrtName("A"), std::string(VORN_COMPANION_TEXT_CHARS, 'X'));
}

TEST(CompanionLibraries, MissingLibrariesAndEntriesAreSkipped) {
    struct Case {
        const char* name;
        std::string folder;
    } cases[] = {{"no folder", ""}, {"no files", "/nonexistent/PrtDll/"}, {"partial", pluginDir(true)}};
    for (const auto& c : cases) {
        CompanionLibraries libs;
        libs.Load(c.folder);
        EXPECT_FALSE(libs.ProvidesLangReadIni()) << c.name;
        EXPECT_EQ(libs.LangReadIni("f", "1042", "k"), std::nullopt) << c.name;
        EXPECT_EQ(libs.TransformPrtName("A"), std::nullopt) << c.name;
        EXPECT_EQ(libs.TransformPrtMapModel("A"), std::nullopt) << c.name;
        EXPECT_EQ(libs.GetPermissionByNo("0301000001"), 0) << c.name;
        // These setters return nothing to compare; getting through them without a crash is the
        // check.
        libs.LangSetLanguageID("1033");
        libs.Cmds_SetIsDebug(false);
    }
    PluginControl partial(pluginDir(true) + VORN_COMMANDS_LIBRARY_FILE);
    {
        CompanionLibraries libs;
        libs.Load(pluginDir(true));
        // Lacking entries do not stop the library from loading: Cmds_SetOemCo is still forwarded
        // between init and uninit.
        EXPECT_TRUE(libs.CommandsLibraryLoaded());
        libs.Cmds_SetOemCo("x");
    }
    EXPECT_EQ(partial.calls(), "CmdsInit\nCmds_SetOemCo(x)\nCmdsUnInit\n");
}

} // namespace vorn
