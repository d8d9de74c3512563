// The main window between runs: it opens where it was closed, on the printer selected last, with its
// settings in the user's config folder ($XDG_CONFIG_HOME), and a list that changed meanwhile never
// makes it select the wrong printer.

#include "gui/window_settings.h"
#include "gui_test_support.h"

#include <QTreeWidget>
#include <filesystem>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

class WindowMemory : public MainWindowFixture {
protected:
    /// Closes the window as the user does, and ends the run.
    void CloseRun() {
        window->close();
        window.reset();
        app.reset();
    }

    std::string SettingsFile() const { return folder.UserDir() + "config/vorn-utility/vorn-utility.conf"; }
};

TEST_F(WindowMemory, ANewRunOpensWhereTheLastClosedOnTheSamePrinter) {
    Open({"Dulo-330|USB|USB||", "Kemp-310|NET|NET,10.0.0.7||", "Kemp-310|NET|NET,10.0.0.8||"});
    EXPECT_EQ(SelectedRow(), 0) << "a first run starts on the first printer";
    ClickRow(2);
    ASSERT_EQ(app->Link().CurrentPortString(), "NET,10.0.0.8");
    window->move(137, 91);
    QCoreApplication::processEvents();
    const QPoint place = window->pos();
    CloseRun();
    EXPECT_TRUE(std::filesystem::is_regular_file(SettingsFile())) << "settings not in $XDG_CONFIG_HOME";

    Open({});
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(window->LastSelectedIndex(), 2);
    EXPECT_EQ(app->ListedModel, "Kemp-310");
    EXPECT_EQ(app->Link().CurrentPortString(), "NET,10.0.0.8");
    EXPECT_EQ(window->pos(), place);
}

TEST_F(WindowMemory, AListChangedBetweenRunsSelectsThePrinterWhereverItIsOrTheFirst) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        int row;
    } cases[] = {
        {"moved up", {"Kemp-310|NET|NET,10.0.0.8||", "Dulo-330|USB|USB||"}, 0},
        {"moved down", {"Dulo-330|USB|USB||", "Lirn-412|USB|USB||", "Kemp-310|NET|NET,10.0.0.8||"}, 2},
        {"deleted", {"Dulo-330|USB|USB||", "Lirn-412|USB|USB||"}, 0},
        {"same model, other port", {"Dulo-330|USB|USB||", "Kemp-310|NET|NET,10.0.0.9||"}, 0},
        {"same port, other model", {"Dulo-330|USB|USB||", "Lirn-412|NET|NET,10.0.0.8||"}, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WindowSettings(QString::fromStdString(SettingsFile()))
                        .Save(QByteArray(), RememberedPrinter{"Kemp-310", "NET,10.0.0.8"}));
        Open(c.lines);
        EXPECT_EQ(SelectedRow(), c.row) << c.name;
        EXPECT_EQ(window->LastSelectedIndex(), c.row) << c.name;
        EXPECT_EQ(app->ListedModel, ParsePrinterLine(c.lines[static_cast<std::size_t>(c.row)]).Model)
            << c.name;
        CloseRun();
    }
}

TEST_F(WindowMemory, SettingsThatCannotBeWrittenDoNotHoldTheWindowOpen) {
    // The program's config folder is taken by a file: nothing can be saved there.
    std::filesystem::create_directories(folder.UserDir() + "config");
    std::ofstream(folder.UserDir() + "config/vorn-utility") << "not a folder";
    Open({"Dulo-330|USB|USB||", "Kemp-310|USB|USB||"});
    ClickRow(1);
    const std::size_t shown = prompter.records().size();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(prompter.records().size(), shown) << "closing showed a message";
    CloseRun();
    Open({});
    EXPECT_EQ(SelectedRow(), 0);
}

} // namespace
} // namespace vorn
