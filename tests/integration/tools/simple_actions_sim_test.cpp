// The simple actions of the main window against the simulator over TCP, with the real SDK
// transports and the shipped catalogue: each action sends the bytes of its table for the model, and
// a declined confirmation sends nothing.

#include "device/system_sdk.h"
#include "sim/simulator.h"
#include "tools/simple_actions.h"
#include "unit/app/selection_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Pairs the application on the shipped catalogue with a simulator of its own, and keeps the port
// string that leads to it. A test selects a model on that port, queues the answer to a possible
// confirmation, runs one action, and then compares the outcome, the prompts and the simulator's
// events. Each case of a table builds a new SimApp, so events, prompts and the selection do not
// carry over. An action can return before its command has been logged, hence the events are
// fetched through EventsAfter.
struct SimApp {
    // EXPECT is used because a fatal ASSERT cannot be used in a constructor; a failed start is
    // therefore recorded while the test goes on.
    SimApp() {
        EXPECT_TRUE(sim.startTcp());
        port = "NET,127.0.0.1:" + std::to_string(sim.port());
    }
    sim::Simulator sim;
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    // Must stay below sdks and usb, which its initializer uses.
    test::ShippedApp shipped{sdks.set(), systemClock(), usb};
    std::string port;
};

// The witness: the simulator's events once the action's command has arrived (the simulator takes
// connections on its own thread, so the test waits for the event rather than for a count).
std::vector<sim::Event> EventsAfter(sim::Simulator& sim, sim::EventKind kind) {
    // Up to 300 waits of 10 ms, so about 3 seconds at most.
    for (int i = 0; i < 300; ++i) {
        const auto events = sim.events();
        // Only the newest event counts: a language query logged ahead of the command does not end
        // the wait unless that is the kind asked for.
        if (!events.empty() && events.back().kind == kind)
            return events;
        // Asks for one event more than were just seen, so the wait ends as soon as something new
        // is logged.
        sim.waitForEvents(events.size() + 1, 10);
    }
    // On a timeout the events so far are returned, possibly none, so callers check for an empty
    // list and for the kind themselves.
    return sim.events();
}

TEST(SimpleActionsSim, EachActionSendsItsTableRow) {
    struct Case {
        const char* model;
        SimpleAction action;
        sim::EventKind kind;
        const char* key;
    };
    // One action can differ in kind as well as in key: FactorySetting is a raw command on Kemp-310
    // but a Do event, "factory_default", on Pesk-M4BT.
    const Case cases[] = {
        {"Kemp-310", SimpleAction::PrintConfigInfo, sim::EventKind::Action, "SELFTEST"},
        {"Kemp-310", SimpleAction::StartLearn, sim::EventKind::Action, "ZZZLEARN"},
        {"Kemp-310", SimpleAction::FrontLearn, sim::EventKind::Action, "ZZZFRONT"},
        {"Kemp-310", SimpleAction::ModelTest, sim::EventKind::Action, "ZZZDENSITYTST"},
        {"Kemp-310", SimpleAction::FactorySetting, sim::EventKind::Action, "1B 21 52"},
        {"Pesk-M4BT", SimpleAction::PrintConfigInfo, sim::EventKind::Do, "configguration_page"},
        {"Pesk-M4BT", SimpleAction::StartLearn, sim::EventKind::Do, "calibrate_sensor"},
        {"Pesk-M4BT", SimpleAction::ModelTest, sim::EventKind::Do, "tph_test_page"},
        {"Pesk-M4BT", SimpleAction::FactorySetting, sim::EventKind::Do, "factory_default"},
        {"Holt-520", SimpleAction::FrontLearn, sim::EventKind::Getval, "front_ad"},
        {"Hamp-220", SimpleAction::PrintConfigInfo, sim::EventKind::Action, "SELFTEST"},
        // ESC printers: the port moves to the ESC SDK once the language is known.
        {"Ossa-80", SimpleAction::PrintConfigInfo, sim::EventKind::Action, "1D 28 41"},
        {"Ossa-80", SimpleAction::ModelTest, sim::EventKind::Action, "12 56"},
        {"Ossa-80", SimpleAction::FactorySetting, sim::EventKind::Action, "1B 1B 20"},
        {"Rono-240", SimpleAction::ModelTest, sim::EventKind::Action, "1B 1B 04"},
        {"Rono-240", SimpleAction::FactorySetting, sim::EventKind::Action, "1B 21 52"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::string(SimpleActionButton(c.action)));
        SimApp s;
        s.shipped.select(c.model, "NET", s.port);
        // Queued for every case, since the table mixes actions that ask first with others that may
        // not.
        s.shipped.prompter.queueConfirm(true);
        const auto r = RunSimpleAction(*s.shipped.selection, c.action);
        EXPECT_EQ(r.outcome, ActionOutcome::Done);
        const auto events = EventsAfter(s.sim, c.kind);
        // Fatal, because back() on an empty list would be undefined.
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().kind, c.kind);
        EXPECT_EQ(events.back().key, c.key);
        EXPECT_TRUE(s.sim.errors().empty());
        EXPECT_TRUE(s.shipped.prompter.recordsOf(PromptRecord::Kind::Error).empty());
    }
}

TEST(SimpleActionsSim, OssaConfigPageTakesItsPageNumber) {
    // Both models send the same command bytes; only the number that goes with them differs, 1 or
    // 2.
    const std::pair<const char*, int> cases[] = {{"Ossa-80", 1}, {"Sorn-100", 2}};
    for (const auto& [model, m] : cases) {
        SimApp s;
        s.shipped.select(model, "NET", s.port);
        RunSimpleAction(*s.shipped.selection, SimpleAction::PrintConfigInfo);
        const auto events = EventsAfter(s.sim, sim::EventKind::Action);
        ASSERT_FALSE(events.empty()) << model;
        EXPECT_EQ(events.back().key, "1D 28 41") << model;
        EXPECT_EQ(events.back().keyNumber, m) << model;
    }
}

TEST(SimpleActionsSim, DeclinedConfirmationsSendNothing) {
    const std::pair<const char*, SimpleAction> cases[] = {{"Kemp-310", SimpleAction::FactorySetting},
                                                          {"Ulva-460", SimpleAction::FrontLearn},
                                                          {"Kemp-310BT", SimpleAction::FrontLearn}};
    for (const auto& [model, action] : cases) {
        SCOPED_TRACE(model);
        SimApp s;
        s.shipped.select(model, "NET", s.port);
        s.shipped.prompter.queueConfirm(false);
        const auto r = RunSimpleAction(*s.shipped.selection, action);
        EXPECT_EQ(r.outcome, ActionOutcome::Cancelled);
        EXPECT_EQ(s.shipped.prompter.recordsOf(PromptRecord::Kind::Confirm).size(), 1u);
        // Nothing can signal that no data will come, so the test gives it 300 ms to show up.
        EXPECT_FALSE(s.sim.waitForReceived(1, 300));
        // Stricter than having received no bytes: the question comes before the port is opened, so
        // a refusal leaves no connection at all.
        EXPECT_EQ(s.sim.connectionsAccepted(), 0);
    }
}

TEST(SimpleActionsSim, FrontLearningEndsWithItsMessage) {
    SimApp s;
    s.shipped.select("Ulva-460", "NET", s.port);
    s.shipped.prompter.queueConfirm(true);
    const auto r = RunSimpleAction(*s.shipped.selection, SimpleAction::FrontLearn);
    EXPECT_EQ(r.outcome, ActionOutcome::Done);
    const auto confirms = s.shipped.prompter.recordsOf(PromptRecord::Kind::Confirm);
    ASSERT_EQ(confirms.size(), 1u);
    // The placeholder must have been filled in before the question is shown.
    EXPECT_EQ(confirms[0].text.find("{0}"), std::string::npos);
    const auto infos = s.shipped.prompter.recordsOf(PromptRecord::Kind::Information);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().text, s.shipped.text("Lang_All_00210379_11"));
}

TEST(SimpleActionsSim, UnreachablePrinterStopsBeforeSending) {
    SimApp s;
    // The simulator listens on another port; this one is expected to have no listener, so opening
    // it fails.
    const std::string deadPort = "NET,127.0.0.1:1";
    s.shipped.select("Kemp-310", "NET", deadPort);
    const auto r = RunSimpleAction(*s.shipped.selection, SimpleAction::StartLearn);
    EXPECT_EQ(r.outcome, ActionOutcome::OpenFailed);
    const auto errors = s.shipped.prompter.recordsOf(PromptRecord::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 can match only at the start, so the result 0 means the message begins
    // with the open error and a colon, whatever detail follows.
    EXPECT_EQ(errors[0].text.rfind(s.shipped.text("_Err_OpenPort") + ":", 0), 0u);
}

} // namespace
} // namespace vorn
