// The parameter windows, offscreen: each opened from the main window's "参数设置" button for a model
// of the shipped catalogue against the simulated printer (a screenshot of each when
// VORN_SCREENSHOT_DIR is set), each laid out without a clipped caption in the three languages, the
// read kept off the GUI thread, and Set writing what was changed.

#include "app/printer_selection.h"
#include "gui/param_window_dialog.h"
#include "gui_test_support.h"
#include "paramset/param_window.h"
#include "sim/param_block_layouts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;

/// A model of the shipped catalogue that gets each window, the block layout its printer keeps and
/// the firmware version it reports.
struct Route {
    // The window's class name. The tests expect it as the dialog's object name, pass it to
    // CreateParamWindow and use it to name the screenshot.
    const char* window;
    const char* model;
    // Read only in Prepare, like the version, so both count just for the tests that call it before
    // opening the printer.
    const char* layout;
    std::vector<std::uint8_t> version;
};

// One model can stand here twice, told apart by its firmware alone: Pavoline-420 gets the plain
// window at 1.2.9 and the Seagull one at 1.3.0. The order matters as well, because later tests
// pick Holt by index 1 and Rono by index 4. Add new rows at the end, or change those indexes too.
const std::vector<Route>& BlockRoutes() {
    static const std::vector<Route> routes = {
        {"T_frmParaSet_Dulo", "Dulo-330", "A", {1, 2, 3}},
        {"T_frmParaSet_Holt", "Holt-520", "A", {1, 2, 3}},
        {"T_frmParaSet_Sorn", "Sorn-100", "A", {1, 2, 3}},
        {"T_frmParaSet_Sabe", "Sabe-610", "C", {1, 2, 3}},
        {"T_frmParaSet_Rono", "Rono-240", "A", {1, 2, 3}},
        {"T_frmParaSet_Dree", "Dree-350", "A", {1, 2, 3}},
        {"T_frmParaSet_Ulva", "Ulva-460", "A", {1, 2, 3}},
        {"T_frmParaSet_Hamp", "Hamp-220", "A", {1, 2, 3}},
        {"T_frmParaSet_Quil", "Quil-58BT", "B", {1, 2, 3}},
        {"T_frmParaSet_Ossa", "Ossa-58", "C", {1, 2, 3}},
        {"T_frmParaSet_Ossan", "Ossan-210", "A", {1, 2, 3}},
        {"T_frmParaSet_Nerb", "Nerb-300", "A", {0, 9, 0}},
        {"T_frmParaSet_Nerb_Seagull", "Nerb-300", "A", {1, 2, 3}},
        {"T_frmParaSet_Pavo", "Pavoline-420", "A", {1, 2, 9}},
        {"T_frmParaSet_Pavo_Seagull", "Pavoline-420", "A", {1, 3, 0}},
        {"T_frmParaSet_Pavo_Lomax", "Pavoline-420L", "A", {1, 2, 3}},
        {"T_frmParaSet_Tulk", "Tulk-200", "B", {0, 9, 0}},
        {"T_frmParaSet_Tulk_Seagull", "Tulk-200", "B", {1, 2, 3}},
    };
    return routes;
}

/// The key-by-key windows and a model of the shipped catalogue that gets each (Jask: none).
const std::vector<Route>& KeyRoutes() {
    static const std::vector<Route> routes = {
        {"T_frmParaSet_Lirn", "Lirn-412", "A", {1, 2, 3}},
        {"T_frmParaSet_Kemp", "Kemp-310BT", "A", {1, 2, 3}},
        {"T_frmParaSet_Pesk", "Pesk-M4BT", "A", {1, 2, 3}},
        {"T_frmParaSet_Tulkar", "Tulkar-T2", "A", {1, 2, 3}},
    };
    return routes;
}

/// A TCP port on 127.0.0.1 where nothing listens.
int RefusingPort() {
    // The socket is bound but not put into the listening state, then closed, so a connection to
    // its port is refused at once instead of running into a timeout.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind lets the system pick a free port. getsockname then writes
    // the chosen port back into the same structure.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    // The port is held in network byte order, and the caller needs the plain number for its
    // address text.
    return ntohs(a.sin_port);
}

class ParamWindows : public MainWindowFixture {
protected:
    // Gives the simulator the settings block and firmware version of a route. Call it before the
    // parameter window is opened, as the window's read takes its values from there. It returns
    // void because ASSERT_TRUE can only be used in such a function.
    void Prepare(const Route& route) {
        std::array<std::uint8_t, 256> block{};
        ASSERT_TRUE(sim::applyBlockLayout(route.layout, block));
        sim.setBlock(block);
        sim.setVersionBytes(route.version);
    }

    /// Waits until the window's read has ended.
    static bool WaitForRead(T_frmParaSet* window) {
        // qWaitFor keeps handling events, so the window can go on working on this thread
        // meanwhile. True means that the read has ended, not that it succeeded; tests that need
        // success check LastRead().ok as well. After 10 seconds it gives up with false.
        return QTest::qWaitFor([window] { return window->ReadDone(); }, 10000);
    }

    /// Every caption of `window` that is shown is as wide as its text needs.
    static std::vector<std::string> ClippedCaptions(QWidget* window) {
        // Collects a text for each widget that is too narrow or sticks out, so a failed test can
        // name it. An empty result means that all checked widgets fit.
        std::vector<std::string> clipped;
        // isVisibleTo asks whether the widget would show if the window did. Controls on a tab page
        // that isn't the current one are therefore left out.
        const auto shown = [window](QWidget* w) { return w->isVisibleTo(window); };
        for (auto* label : window->findChildren<QLabel*>())
            if (shown(label) && !label->text().isEmpty() && label->width() < label->sizeHint().width())
                clipped.push_back(label->objectName().toStdString() + " \"" + label->text().toStdString() +
                                  "\"");
        // QAbstractButton covers push buttons, check boxes and radio buttons in one pass.
        for (auto* button : window->findChildren<QAbstractButton*>())
            if (shown(button) && button->width() < button->sizeHint().width())
                clipped.push_back(button->objectName().toStdString());
        // The title is measured in the box's own font, with 16 pixels added: a title 100 pixels
        // wide needs a box of at least 116.
        for (auto* box : window->findChildren<QGroupBox*>())
            if (shown(box) && box->width() < QFontMetrics(box->font()).horizontalAdvance(box->title()) + 16)
                clipped.push_back(box->objectName().toStdString());
        // Combo boxes are held to their minimum size hint, not the preferred one, so a box may be
        // narrower than Qt would like it.
        for (auto* combo : window->findChildren<QComboBox*>())
            if (shown(combo) && combo->width() < combo->minimumSizeHint().width())
                clipped.push_back(combo->objectName().toStdString());
        // Nothing sticks out of its parent.
        for (auto* child : window->findChildren<QWidget*>()) {
            // Pages directly inside a tab or stacked widget are skipped, because those containers
            // place their pages themselves.
            QWidget* parent = child->parentWidget();
            if (!shown(child) || parent == nullptr || qobject_cast<QTabWidget*>(parent) ||
                parent->inherits("QStackedWidget"))
                continue;
            // QRect::right() is left + width - 1, so in a parent 100 pixels wide a child that just
            // fits ends at 99. The test starts at 101, which lets a child stick out by one pixel
            // before it is reported. Only the right and bottom edges are checked.
            if (child->geometry().right() >= parent->width() + 1 ||
                child->geometry().bottom() >= parent->height() + 1)
                clipped.push_back(child->objectName().toStdString() + " outside " +
                                  parent->objectName().toStdString());
        }
        return clipped;
    }
};

// Opens a fresh main window for each route and reads the block from the simulator. The version set
// by Prepare decides between two windows of the same model, so the expected object name checks the
// routing too.
TEST_F(ParamWindows, EachBlockWindowOpensFromTheMainWindowAndShowsThePrintersValues) {
    for (const Route& route : BlockRoutes()) {
        SCOPED_TRACE(route.window);
        window.reset();
        app.reset();
        // Has to come before Open and the button click, so that this route's version and block are
        // in place when the printer is asked.
        Prepare(route);
        Open({std::string(route.model) + "|NET|" + SimPort() + "||0"});
        // Drops prompts from opening, so the error check at the end of the round covers the
        // parameter window alone.
        prompter.clear();
        // The checks run inside a callback. This flag shows that it was reached with a window of
        // the right type; without it, a button that opened nothing could pass.
        bool opened = false;
        ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
            auto* dialog = qobject_cast<T_frmParaSet*>(modal);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            EXPECT_EQ(dialog->objectName().toStdString(), route.window);
            ASSERT_TRUE(WaitForRead(dialog));
            EXPECT_TRUE(dialog->LastRead().ok);
            EXPECT_NE(dialog->Core().Model().Find("cmbDensity"), nullptr);
            auto* density = dialog->findChild<QComboBox*>("cmbDensity");
            ASSERT_NE(density, nullptr);
            // Compares the text on screen with the value held by the window's model, which shows
            // that the values read made it into the widgets.
            EXPECT_EQ(density->currentText().toStdString(), dialog->Core().Model().Find("cmbDensity")->value);
            EXPECT_TRUE(Find<QPushButton>(dialog, "btnSet")->isEnabled());
            test::SaveScreenshot(dialog, route.window);
            QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        EXPECT_TRUE(opened);
        const auto errors = prompter.recordsOf(PromptRecord::Kind::Error);
        // The text after << is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        EXPECT_TRUE(errors.empty()) << errors.front().text;
        EXPECT_TRUE(sim.eventsOf(sim::EventKind::WriteBlock).empty()) << "Close writes nothing";
    }
}

// These windows set single values and keys instead of a block, so there is no Prepare here, and
// the last check looks for Setval and Setkey events rather than WriteBlock.
TEST_F(ParamWindows, EachKeyWindowOpensFromTheMainWindowAndShowsThePrintersValues) {
    for (const Route& route : KeyRoutes()) {
        SCOPED_TRACE(route.window);
        window.reset();
        app.reset();
        Open({std::string(route.model) + "|NET|" + SimPort() + "||0"});
        prompter.clear();
        bool opened = false;
        ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
            auto* dialog = qobject_cast<T_frmParaSet*>(modal);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            EXPECT_EQ(dialog->objectName().toStdString(), route.window);
            ASSERT_TRUE(WaitForRead(dialog));
            EXPECT_TRUE(dialog->LastRead().ok);
            auto* density = dialog->findChild<QComboBox*>("cmbDensity");
            ASSERT_NE(density, nullptr);
            EXPECT_EQ(density->currentText().toStdString(), dialog->Core().Model().Find("cmbDensity")->value);
            test::SaveScreenshot(dialog, route.window);
            QTest::mouseClick(Find<QPushButton>(dialog, "btnClose"), Qt::LeftButton);
        });
        EXPECT_TRUE(opened);
        EXPECT_TRUE(sim.eventsOf(sim::EventKind::Setval).empty() &&
                    sim.eventsOf(sim::EventKind::Setkey).empty())
            << "Close writes nothing";
    }
    // No route opens the Jask window; it is shown here directly.
    window.reset();
    app.reset();
    Open({"Dulo-330|NET|" + SimPort() + "||0"});
    // Built by class name with the environment of the current selection. It lives on the stack
    // although it has a parent: it is destroyed at the end of the test, before the main window,
    // and takes itself off the parent's child list.
    T_frmParaSet jask(*app, CreateParamWindow("T_frmParaSet_Jask", MakeParamWindowEnv(window->Selection())),
                      window.get());
    // show() returns at once, unlike a modal exec(), so the test can wait for the read itself.
    jask.show();
    ASSERT_TRUE(WaitForRead(&jask));
    EXPECT_TRUE(jask.LastRead().ok);
    test::SaveScreenshot(&jask, "T_frmParaSet_Jask");
    jask.reject();
}

TEST_F(ParamWindows, CaptionsFitInEveryLanguage) {
    std::vector<Route> routes = BlockRoutes();
    routes.insert(routes.end(), KeyRoutes().begin(), KeyRoutes().end());
    // No catalogue model leads to this window, so it gets a made-up model name.
    routes.push_back({"T_frmParaSet_Jask", "Test-1", "A", {1, 2, 3}});
    for (const char* language : {"-CN", "-EN", "-TW"}) {
        window.reset();
        app.reset();
        // A printer that refuses the connection: the layout is checked, the reads end at once.
        Open({"Dulo-330|NET|127.0.0.1:" + std::to_string(RefusingPort()) + "||0"}, {language});
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(language) + " " + route.window);
            PrinterSelection& selection = window->Selection();
            ParamWindowEnv env = MakeParamWindowEnv(selection);
            // All three model names are replaced while the selection stays on Dulo-330. Each
            // window can thus be laid out for its own model without opening the main window again
            // for every route.
            env.listedModel = env.currentModel = env.baseModel = route.model;
            T_frmParaSet dialog(*app, CreateParamWindow(route.window, env), window.get());
            dialog.show();
            // Measured right after show(), without waiting for values, since the captions don't
            // come from the printer.
            const auto clipped = ClippedCaptions(&dialog);
            EXPECT_TRUE(clipped.empty()) << clipped.front();
            EXPECT_LE(dialog.width(), 1280);
            EXPECT_LE(dialog.height(), 960);
            // The dialog is destroyed at the end of this round, so its read is given time to end
            // first.
            ASSERT_TRUE(WaitForRead(&dialog));
            dialog.reject();
        }
    }
}

TEST_F(ParamWindows, TheFullWindowStaysResponsiveWhileItReads) {
    sim.setValue("dpi", "203");
    Open({"Lirn-412|NET|" + SimPort() + "||0"});
    // Set up before the click, so that it sees the window's first write to the link as well. It is
    // asked later whether any write came from this thread, which is the GUI thread.
    test::LinkWriters writers(app->Link());
    ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<T_frmParaSet*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* status = Find<QLabel>(dialog, "StatusBar1");
        // The progress text shows while the window reads, and the window paints meanwhile.
        EXPECT_TRUE(QTest::qWaitFor([status] { return status->text().startsWith("Reading "); }, 5000))
            << status->text().toStdString();
        // The wait above returned on the progress text, so the read is still under way here, and
        // both Set and Load have to be locked until it ends.
        EXPECT_FALSE(dialog->ReadDone());
        EXPECT_FALSE(Find<QPushButton>(dialog, "btnSet")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>(dialog, "btnLoad")->isEnabled());
        // grab() renders the whole window at once, which makes it paint in the middle of the read.
        dialog->grab();
        ASSERT_TRUE(WaitForRead(dialog));
        EXPECT_TRUE(writers.NoneOnThisThread());
        EXPECT_EQ(status->text().toStdString(), app->Texts().TextOf("Lang_All_00210099_53"));
        EXPECT_TRUE(Find<QPushButton>(dialog, "btnSet")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>(dialog, "btnLoad")->isEnabled());
        dialog->reject();
    });
}

TEST_F(ParamWindows, ASilentPrinterEndsEveryReadOfTheFullWindow) {
    // The fault is in place before the main window opens, so the printer is silent from the start.
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    Open({"Lirn-412|NET|" + SimPort() + "||0"});
    ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<T_frmParaSet*>(modal);
        ASSERT_NE(dialog, nullptr);
        // About 40 questions, each ending within its reply window.
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->ReadDone(); }, 40000));
        EXPECT_TRUE(dialog->isVisible()) << "the window stays open with what it could not read";
        dialog->reject();
    });
}

TEST_F(ParamWindows, TheFullWindowSavesAndLoadsItsSettingsFile) {
    Open({"Lirn-412|NET|" + SimPort() + "||0"});
    // Given without an extension. Saving adds ".ini", which is why the load and the checks below
    // use "site.ini".
    const std::string file = folder.UserDir() + "site";
    ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<T_frmParaSet*>(modal);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitForRead(dialog));
        // Stands in for the file dialog, which would wait for a user. The bool argument is ignored
        // because each step sets its own answer.
        dialog->ChooseSettingsFile = [&](bool) { return QString::fromStdString(file); };
        test::Choose(Find<QComboBox>(dialog, "cmbDensity"), "12");
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
        // Moves the value away from the saved one. When 12 is back after the load, it can only
        // have come from the file.
        test::Choose(Find<QComboBox>(dialog, "cmbDensity"), "3");
        dialog->ChooseSettingsFile = [&](bool) { return QString::fromStdString(file + ".ini"); };
        QTest::mouseClick(Find<QPushButton>(dialog, "btnLoad"), Qt::LeftButton);
        EXPECT_EQ(Find<QComboBox>(dialog, "cmbDensity")->currentText(), "12");
        // A name with a space is refused, which accounts for the single error expected at the end.
        dialog->ChooseSettingsFile = [&](bool) {
            return QString::fromStdString(folder.UserDir() + "two words.ini");
        };
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSave"), Qt::LeftButton);
        dialog->reject();
    });
    // Opened in binary mode so that the \r\n line ends reach the checks unchanged.
    std::ifstream in(file + ".ini", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    // rfind with position 0 matches only at the start, so this checks how the file begins.
    EXPECT_EQ(saved.rfind("[params]\r\ngpbReprintWhenError=", 0), 0u);
    EXPECT_NE(saved.find("cmbDensity=12\r\n"), std::string::npos);
    // Exactly read and write for the owner, 0600; group and others get nothing.
    EXPECT_EQ(std::filesystem::status(file + ".ini").permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto errors = prompter.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, app->Texts().TextOf("msgASCIIFileName"));
    EXPECT_EQ(prompter.recordsOf(PromptRecord::Kind::Information).back().text,
              app->Texts().TextOf("_ParaSave_OK"));
}

TEST_F(ParamWindows, TheReadRunsOffTheGuiThreadAndSetWritesTheChange) {
    // Index 4 of the table is Rono-240 with block layout A, the layout the byte positions below
    // belong to.
    const Route& rono = BlockRoutes()[4];
    Prepare(rono);
    Open({std::string(rono.model) + "|NET|" + SimPort() + "||0"});
    test::LinkWriters writers(app->Link());
    ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<T_frmParaSet*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(Find<QPushButton>(dialog, "btnSet")->isEnabled()) << "no Set before the read";
        ASSERT_TRUE(WaitForRead(dialog));
        EXPECT_TRUE(writers.NoneOnThisThread());
        test::Choose(Find<QComboBox>(dialog, "cmbDensity"), "12");
        auto* anti = Find<QLineEdit>(dialog, "txtReleasePaper");
        anti->setText("300");
        // setText doesn't emit editingFinished, so the test does it in place of the user leaving
        // the field. 300 is then cut to 255, the largest value one byte can hold.
        emit anti->editingFinished();
        EXPECT_EQ(anti->text(), "255") << "corrected when left";
        QTest::mouseClick(Find<QPushButton>(dialog, "btnSet"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000))
            << "Set closes the window";
    });
    // Both changes go out in a single block write: the density 12 ends up in byte 34 and the
    // corrected 255 in byte 114.
    ASSERT_EQ(sim.eventsOf(sim::EventKind::WriteBlock).size(), 1u);
    EXPECT_EQ(sim.block()[34], 12);
    EXPECT_EQ(sim.block()[114], 255);
    const auto infos = prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().text, app->Texts().TextOf("_ParaSet_OK"));
}

TEST_F(ParamWindows, AFailedReadClosesTheWindowByItself) {
    Prepare(BlockRoutes()[1]);
    Open({"Holt-520|NET|" + SimPort() + "||0"});
    // Set only after Open, so the main window comes up normally and the bad checksum meets the
    // parameter window's read.
    sim::Faults faults;
    faults.corruptBlockSum = true;
    sim.setFaults(faults);
    ClickIntoModal(Button("btnParameterSetting"), [&](QWidget* modal) {
        auto* dialog = qobject_cast<T_frmParaSet*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Nothing is clicked in this callback, so the window can only disappear by closing itself.
        EXPECT_TRUE(QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 10000));
    });
    const auto errors = prompter.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text, app->Texts().TextOf("_Err_CheckSum"));
}

} // namespace
} // namespace vorn
