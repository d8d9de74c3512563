// The printer actions of the function page, pressed in the main window for models of the shipped
// catalogue; the simulator's log is the witness of what reached the printer.

#include "app/printer_manager.h"
#include "gui_test_support.h"

#include <QDialog>
#include <QLineEdit>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vorn {
namespace {

using test::Find;
using test::MainWindowFixture;
using Kind = PromptRecord::Kind;
using sim::EventKind;

class MainWindowActions : public MainWindowFixture {
protected:
    /// Presses `button` of the window for a printer of `model` on the simulator, then waits until
    /// every connection the action made has been closed and logged by the simulator.
    void Press(const std::string& model, const char* button) {
        writers.reset();
        window.reset();
        app.reset();
        sim.clearLog();
        Open({model + "|NET|" + SimPort() + "||0"});
        ASSERT_TRUE(Button(button)->isVisible()) << model << " has no " << button;
        writers = std::make_unique<test::LinkWriters>(app->Link());
        Click(button);
        SettleSimulator();
    }

    // The window has closed its port when the click returns; the simulator may still be accepting
    // or reading the last connection.
    void SettleSimulator() { ASSERT_TRUE(sim.waitUntilServed(3000)); }

    /// Who wrote to the printer since the last Press.
    std::unique_ptr<test::LinkWriters> writers;
};

TEST_F(MainWindowActions, EachActionSendsWhatTheModelsRowSays) {
    struct Case {
        const char* model;
        const char* button;
        std::optional<bool> confirm; // the answer to the question, when one is asked
        EventKind kind;
        const char* key;
        int m = -1; // the mode byte of 1D 28 41
    } cases[] = {
        {"Dulo-330", "btnPrintConfigInfo", {}, EventKind::Action, "SELFTEST"},
        {"Dulo-330", "btnStartLearn", {}, EventKind::Action, "ZZZLEARN"},
        {"Dulo-330", "btnFactorySetting", true, EventKind::Action, "1B 21 52"},
        {"Hamp-220", "btnPrintConfigInfo", {}, EventKind::Action, "SELFTEST"},
        {"Kemp-310", "btnModelTest", {}, EventKind::Action, "ZZZDENSITYTST"},
        {"Kemp-310", "btnFrontLearn", {}, EventKind::Action, "ZZZFRONT"},
        {"Ossa-80", "btnPrintConfigInfo", {}, EventKind::Action, "1D 28 41", 1},
        {"Ossa-80", "btnModelTest", {}, EventKind::Action, "12 56"},
        {"Ossa-80", "btnFactorySetting", true, EventKind::Action, "1B 1B 20"},
        {"Pesk-M4BT", "btnPrintConfigInfo", {}, EventKind::Do, "configguration_page"},
        {"Pesk-M4BT", "btnStartLearn", {}, EventKind::Do, "calibrate_sensor"},
        {"Pesk-M4BT", "btnFactorySetting", true, EventKind::Do, "factory_default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.button);
        prompter.clear();
        if (c.confirm)
            prompter.queueConfirm(*c.confirm);
        Press(c.model, c.button);
        const auto events = sim.events();
        const auto sent = std::find_if(events.begin(), events.end(), [&](const sim::Event& e) {
            return e.kind == EventKind::Action || e.kind == EventKind::Do;
        });
        ASSERT_NE(sent, events.end()) << "nothing reached the printer";
        EXPECT_EQ(sent->kind, c.kind);
        EXPECT_EQ(sent->key, c.key);
        if (c.m >= 0) {
            EXPECT_EQ(sent->keyNumber, c.m);
        }
        EXPECT_TRUE(sim.errors().empty()) << sim.errors().front().note;
        EXPECT_TRUE(writers->NoneOnThisThread());
        EXPECT_EQ(Prompts(Kind::Confirm).size(), c.confirm ? 1u : 0u);
        EXPECT_TRUE(Prompts(Kind::Error).empty()) << Prompts(Kind::Error).front().text;
    }
}

TEST_F(MainWindowActions, FrontLearningEndsWithItsMessage) {
    Press("Kemp-310", "btnFrontLearn");
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text, app->Texts().TextOf("Lang_All_00210379_11"));
    EXPECT_EQ(Prompts(Kind::Information)[0].caption, app->Texts().TextOf("_MSG_Title_Message"));
}

TEST_F(MainWindowActions, CancelledFactoryResetSendsNothing) {
    for (const char* model : {"Dulo-330", "Ossa-80", "Pesk-M4BT"}) {
        SCOPED_TRACE(model);
        prompter.clear();
        prompter.queueConfirm(false);
        Press(model, "btnFactorySetting");
        ASSERT_EQ(Prompts(Kind::Confirm).size(), 1u);
        EXPECT_EQ(Prompts(Kind::Confirm)[0].text, app->Texts().TextOf("FormMain_Label_MSGRestore") + "\n" +
                                                      QuestionPrinterLine(app->Texts(), model, SimPort()));
        EXPECT_EQ(Prompts(Kind::Confirm)[0].caption, app->Texts().TextOf("_MSG_Title_Warn"));
        for (const sim::Event& e : sim.events())
            EXPECT_FALSE(e.kind == EventKind::Action || e.kind == EventKind::Do) << e.key;
    }
}

TEST_F(MainWindowActions, UsbIdentityDecidesTheModelOfAUsbPrinter) {
    // The listed Pesk-M3 on USB is recognised by its USB identity as the key-value generation, whose
    // buttons the window then shows.
    usb.identifiers = {"USB\\VID_1D6B&PID_0002\\0000", "USB\\VID_2F1A&PID_9301\\PM3N0042"};
    Open({"Pesk-M3|USB|USB||0"});
    EXPECT_EQ(app->ListedModel, "Pesk-M3");
    EXPECT_EQ(app->CurrentModel, "Pesk-M3N");
}

TEST_F(MainWindowActions, FailedUsbCheckStartsNothing) {
    usb.identifiers = {"USB\\VID_1D6B&PID_0002\\0000"}; // no printer of the model attached
    Open({"Pesk-M3|USB|USB||0"});
    Click("btnPrintConfigInfo");
    ASSERT_EQ(Prompts(Kind::Information).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Information)[0].text, app->Texts().TextOf("Lang_All_00210272_11"));
    EXPECT_TRUE(Prompts(Kind::Error).empty()) << "nothing was opened";
}

TEST_F(MainWindowActions, ANetworkPrinterOfAUsbCheckedModelUsesItsTools) {
    // The USB identity names the printer attached by USB; a printer on the network is not it, and
    // its tools are not refused because no USB printer of the model is attached.
    usb.identifiers.clear();
    Press("Pesk-M3", "btnPrintConfigInfo");
    EXPECT_TRUE(Prompts(Kind::Information).empty());
    EXPECT_EQ(app->CurrentModel, "Pesk-M3");
    EXPECT_GE(sim.connectionsAccepted(), 1);
    EXPECT_FALSE(sim.events().empty());
}

TEST_F(MainWindowActions, ActionOnAnAbsentPrinterShowsTheOpenErrorAndSendsNothing) {
    const std::string port = SimPort();
    sim.stop();
    Open({"Dulo-330|" + port.substr(0, 3) + "|" + port + "||0"});
    Click("btnPrintConfigInfo");
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Error)[0].text.rfind(app->Texts().TextOf("_Err_OpenPort") + ":", 0), 0u);
    EXPECT_TRUE(sim.received().empty());
}

TEST_F(MainWindowActions, ActionWritesTheProtocolIntoTheSystemOptions) {
    Press("Ossa-80", "btnModelTest");
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtProtocolType")->text(), "ESC,ProtocolType(02_02)");
}

TEST_F(MainWindowActions, ReadProtocolAsksOffTheGuiThreadAndClosesThePort) {
    std::filesystem::create_directories(folder.DevDir());
    std::ofstream(folder.DevDir() + "developer-rows").put('\n');
    sim.setLanguage(3); // a two-language printer set to CPCL
    Open({"Wixo-600|NET|" + SimPort() + "||0"});
    QTest::mouseClick(Find<QToolButton>(window.get(), "sbtnSysPara"), Qt::LeftButton);
    ASSERT_TRUE(Button("btnGetProtocolType")->isVisible());
    test::LinkWriters writers(app->Link());
    Click("btnGetProtocolType");
    EXPECT_TRUE(writers.NoneOnThisThread());
    EXPECT_TRUE(Prompts(Kind::Error).empty()) << Prompts(Kind::Error).front().text;
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtProtocolType")->text().toStdString(),
              "CPCL,ProtocolType(03_02)");
    EXPECT_FALSE(app->Link().OpenSdkKind()) << "the port stayed open";
    SettleSimulator();
}

TEST_F(MainWindowActions, ReadProtocolOfAnAbsentPrinterStopsAtTheOpenError) {
    std::filesystem::create_directories(folder.DevDir());
    std::ofstream(folder.DevDir() + "developer-rows").put('\n');
    const std::string port = SimPort();
    sim.stop();
    Open({"Wixo-600|NET|" + port + "||0"});
    QTest::mouseClick(Find<QToolButton>(window.get(), "sbtnSysPara"), Qt::LeftButton);
    Click("btnGetProtocolType");
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Error)[0].text.rfind(app->Texts().TextOf("_Err_OpenPort") + ":", 0), 0u);
    // No answer is shown: the line keeps what the button wrote before it asked.
    EXPECT_EQ(Find<QLineEdit>(window.get(), "txtProtocolType")->text().toStdString(),
              "TSPL,ProtocolType(03_01)");
    EXPECT_FALSE(app->Link().OpenSdkKind());
}

TEST_F(MainWindowActions, PrinterInformationOpensItsWindowForTsplAndRefusesEsc) {
    // TSPL: the information window opens and reads the printer.
    Open({"Dulo-330|NET|" + SimPort() + "||0"});
    ClickIntoModal(Button("btnPrinterInformation"), [](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "T_frmPrinterInformation");
        test::SaveScreenshot(modal, "printer_information_from_main");
        static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_TRUE(Prompts(Kind::Error).empty());

    // ESC: the error box and no window.
    window.reset();
    app.reset();
    prompter.clear();
    Open({"Ossa-80|NET|" + SimPort() + "||0"});
    Click("btnPrinterInformation");
    ASSERT_EQ(Prompts(Kind::Error).size(), 1u);
    EXPECT_EQ(Prompts(Kind::Error)[0].text, app->Texts().TextOf("_Err_ProtocolFunction"));
}

TEST_F(MainWindowActions, PrinterStatusOpensWithoutTheCheck) {
    Open({"Kemp-310|NET|" + SimPort() + "||0"});
    ASSERT_TRUE(Button("Button4")->isVisible());
    ClickIntoModal(Button("Button4"), [](QWidget* modal) {
        EXPECT_EQ(modal->objectName(), "T_frmPrinterStatus");
        static_cast<QDialog*>(modal)->reject();
    });
}

} // namespace
} // namespace vorn
