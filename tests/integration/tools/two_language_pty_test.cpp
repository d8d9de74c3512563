// A printer that runs two command languages and answers CPCL, on a serial port (the simulator's
// pseudo-terminal): every tool path pressed three times in a row. A serial port is opened
// exclusively, so a port left open by one press, or opened through a second SDK object, makes the
// next press fail; after each press the port must also open exclusively for anyone else.

#include "app/printer_manager.h"
#include "device/system_sdk.h"
#include "device/transports.h"
#include "sim/simulator.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"
#include "tools/simple_actions.h"
#include "unit/app/selection_fixture.h"

#include <functional>
#include <gtest/gtest.h>

namespace vorn {
namespace {

class TwoLanguagePty : public ::testing::Test {
protected:
    void SetUp() override {
        sim.setLanguage(ProtocolCpcl);
        std::string error;
        ASSERT_TRUE(sim.startPty(&error)) << error;
        port = sim.ptyPath() + ",BAUDRATE_9600";
        ASSERT_EQ(shipped.select("Wixo-600", "COM", port), SdkOk);
    }

    /// Nothing holds the port any more: the link has no open port, and the device opens exclusively.
    void ExpectPortFree() {
        EXPECT_FALSE(shipped.app->Link().OpenSdkKind().has_value()) << "the link still holds the port";
        int result = 0;
        auto transport = OpenSerialTransport(sim.ptyPath(), 9600, result);
        EXPECT_EQ(result, SdkOk) << "the port is still open: " << ResultCodeText(result);
        if (transport)
            transport->close(100);
    }

    void ExpectNoErrors() {
        const auto errors = shipped.prompter.recordsOf(PromptRecord::Kind::Error);
        EXPECT_TRUE(errors.empty()) << errors.front().text;
        EXPECT_TRUE(sim.errors().empty()) << sim.errors().front().note;
    }

    sim::Simulator sim;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    test::ShippedApp shipped{sdks.set(), systemClock(), usb};
    std::string port;
};

TEST_F(TwoLanguagePty, EveryToolPathThreeTimesInARow) {
    AppState& app = *shipped.app;
    PrinterSelection& selection = *shipped.selection;
    const std::pair<const char*, std::function<void()>> paths[] = {
        {"configuration page",
         [&] {
             EXPECT_EQ(RunSimpleAction(selection, SimpleAction::PrintConfigInfo).outcome,
                       ActionOutcome::Done);
         }},
        {"learning",
         [&] {
             EXPECT_EQ(RunSimpleAction(selection, SimpleAction::StartLearn).outcome, ActionOutcome::Done);
         }},
        {"front learning",
         [&] {
             shipped.prompter.queueConfirm(true);
             EXPECT_EQ(RunSimpleAction(selection, SimpleAction::FrontLearn).outcome, ActionOutcome::Done);
         }},
        {"head test",
         [&] {
             EXPECT_EQ(RunSimpleAction(selection, SimpleAction::ModelTest).outcome, ActionOutcome::Done);
         }},
        {"factory reset",
         [&] {
             shipped.prompter.queueConfirm(true);
             EXPECT_EQ(RunSimpleAction(selection, SimpleAction::FactorySetting).outcome, ActionOutcome::Done);
         }},
        {"information",
         [&] {
             const SimpleActionResult prepared = PrepareToolWindow(selection);
             ASSERT_EQ(prepared.outcome, ActionOutcome::Done);
             EXPECT_EQ(prepared.protocol, ProtocolCpcl);
             TCatalogueCopies switches;
             switches.CopyFtnLists(app.Catalogue());
             ProtocolContext ctx = MakeProtocolContext(app);
             const PrinterInformation info = ReadPrinterInformation(
                 ctx, InformationRulesFor(app.Catalogue(), switches, app.ListedModel, app.CurrentModel),
                 2026);
             EXPECT_TRUE(info.portOpened);
             EXPECT_FALSE(info.printLength.failed) << info.printLength.text;
         }},
        {"status",
         [&] {
             ProtocolContext ctx = MakeProtocolContext(app);
             EXPECT_TRUE(RefreshPrinterStatus(ctx).replyOk);
         }},
        {"system options language",
         [&] {
             const ProtocolQueryResult query = selection.QueryProtocol(ProtocolQueryStage::SystemOptions);
             EXPECT_TRUE(query.ok);
             EXPECT_EQ(query.finalText, "CPCL,ProtocolType(03_02)");
         }},
        {"connection test",
         [&] {
             const ConnectionTestResult tested =
                 MainConnectionTest(app.Link(), shipped.prompter, app.Texts());
             EXPECT_TRUE(tested.ok);
             EXPECT_TRUE(tested.answered);
         }},
    };
    for (const auto& [name, press] : paths) {
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(std::string(name) + ", press " + std::to_string(round));
            shipped.prompter.clear();
            press();
            ExpectNoErrors();
            ExpectPortFree();
        }
    }
    // Every asking path put the question through the object that holds the port, every time: three
    // presses of the seven paths that ask the language and of the connection test, whose one
    // question is the language query too (status asks nothing).
    EXPECT_EQ(sim.eventsOf(sim::EventKind::LanguageQuery).size(), 8u * 3u);
}

TEST_F(TwoLanguagePty, TheActionAfterTheAnswerIsSentInTheAnsweredLanguage) {
    // Second and third presses must not send the configuration page as an ESC printer's bytes.
    for (int round = 0; round < 3; ++round) {
        sim.clearLog();
        ASSERT_EQ(RunSimpleAction(*shipped.selection, SimpleAction::PrintConfigInfo).outcome,
                  ActionOutcome::Done);
        ASSERT_TRUE(sim.waitForEvents(2, 2000));
        const auto events = sim.events();
        EXPECT_EQ(events[0].kind, sim::EventKind::LanguageQuery);
        EXPECT_EQ(events[1].kind, sim::EventKind::Action);
        EXPECT_EQ(events[1].key, "SELFTEST") << "round " << round;
    }
}

} // namespace
} // namespace vorn
