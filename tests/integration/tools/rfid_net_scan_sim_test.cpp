// The RFID jobs, the Ethernet settings and the scan test over the real transports against the
// simulated printer, on the real clock: the encoder answers seconds later, the scanner a moment after
// its trigger, and a silent or slow device ends every job within its bound without its late answer
// ever passing for the answer to the next question.

#include "device/printer_link.h"
#include "device/system_sdk.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "sim/simulator.h"
#include "tools/network_settings.h"
#include "tools/rfid_settings.h"
#include "tools/scan_test.h"
#include "unit/protocol/link_fixture.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace vorn {
namespace {

// Runs the RFID, Ethernet and scan tools against a simulator that the fixture starts on a free TCP
// port; one test then moves the link to a pseudo-terminal. A test adjusts the simulated encoder or
// scanner, runs a tool through the shared context, and checks the outcome's message key before
// looking at the simulator's state and events. Where the simulator may still be busy when a tool
// returns, the test first waits for the connections to close. Job times are measured on the steady
// clock, so a change of the system time cannot distort them.
long ElapsedMs(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
            .count());
}

class ToolsSim : public ::testing::Test {
protected:
    // Loads the keys Lang00010001 to Lang00010012; %02d pads the number, so 5 gives
    // "Lang00010005". A key takes 12 characters and its terminator, which fits the 16-byte buffer.
    ToolsSim()
        : texts(ProtocolTexts()),
          link(sdks.set(), systemClock(), prompter, texts), ctx{link, prompter, texts, 1252} {
        for (int i = 1; i <= 12; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "Lang000100%02d", i);
            texts.set(key, key); // each message reads as its key
        }
    }

    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        UsePort("NET,127.0.0.1:" + std::to_string(sim.port()));
    }

    // May be called again in the middle of a test: the TSPL object is created only while there is
    // none, and later calls change just the port string. The ASSERT leaves this helper only, not
    // the test that called it.
    void UsePort(const std::string& port) {
        link.SetCurrentPortString(port);
        if (link.HandleOf(SdkKind::Tspl) == nullptr) {
            ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
        }
    }

    // Edits a copy of the whole state and puts it back, so what the edit leaves alone, such as a
    // tag written earlier, is kept. A delay set here lasts until the next edit.
    void SetEncoder(const std::function<void(sim::RfidEncoder&)>& edit) {
        sim::PrinterState state = sim.state();
        edit(state.rfid);
        sim.setState(state);
    }

    static std::string Key(const RfidOutcome& out) { return out.message ? out.message->key : "<none>"; }

    sim::Simulator sim;
    SystemSdks sdks;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link;
    ProtocolContext ctx;
};

TEST_F(ToolsSim, WriteThenReadATag) {
    SetEncoder([](sim::RfidEncoder& e) { e.delayMs = 300; });
    const RfidOutcome write = RunRfidWrite(ctx, RfidModelRules{}, "00112233");
    EXPECT_EQ(Key(write), "Lang00010005");
    // The data is hex text: "00112233" becomes the bytes 00 11 22 33, so index 3 holds 0x33.
    EXPECT_EQ(sim.state().rfid.tag[3], 0x33);

    // The length counts bytes, not digits: 4 bytes come back as eight hex digits.
    const RfidOutcome read = RunRfidRead(ctx, RfidModelRules{}, "4");
    EXPECT_EQ(Key(read), "Lang00010003");
    EXPECT_EQ(read.readResult, "00112233");

    // The prelude came before each job: do "rfid_print", then CLS (cut short by the job's frame).
    const auto events = sim.events();
    // Fatal, because the checks below index the first three events.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0].kind, sim::EventKind::Do);
    EXPECT_EQ(events[0].key, "rfid_print");
    EXPECT_EQ(events[1].kind, sim::EventKind::Job);
    EXPECT_EQ(events[1].value, "CLS\r\n");
    EXPECT_EQ(events[2].key, "rfid_wr");
    EXPECT_EQ(events[2].value, "w,h,2,1,00112233");
    EXPECT_TRUE(sim.errors().empty());
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(ToolsSim, SplitWriteAndReadOnOneLabelAnswersWithTheReadBack) {
    SetEncoder([](sim::RfidEncoder& e) { e.delayMs = 500; });
    const RfidOutcome out = RunRfidWriteAndRead(ctx, RfidRulesFor("Lirn-612"), "AABBCCDD", "4");
    EXPECT_EQ(Key(out), "Lang00010005");
    EXPECT_EQ(out.readResult, "AABBCCDD");
    // The rules for this model send the write and the read as two separate jobs, in this order,
    // yet the caller gets one outcome that holds both the message and the data read back.
    const auto jobs = sim.eventsOf(sim::EventKind::Setval);
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].value, "w,h,2,1,AABBCCDD");
    EXPECT_EQ(jobs[1].value, "r,h,2,1,4");
}

TEST_F(ToolsSim, ACpclPrintersEncoderRunsWhenItsLabelIsPrinted) {
    SetEncoder([](sim::RfidEncoder& e) {
        e.delayMs = 200;
        e.answerOnPrint = true;
    });
    const RfidOutcome out = RunRfidWriteAndRead(ctx, RfidRulesFor("Wixo-600"), "CAFE", "2");
    EXPECT_EQ(Key(out), "Lang00010005");
    // The label is looked for among all the jobs, so the test does not depend on its position.
    bool labelSeen = false;
    for (const auto& e : sim.jobs())
        labelSeen = labelSeen || (e.key == "CPCL" && e.value == "! 0 200 200 240 1\r\nPRINT\r\n");
    EXPECT_TRUE(labelSeen);
}

TEST_F(ToolsSim, ASilentEncoderEndsTheReadWithinItsBound) {
    SetEncoder([](sim::RfidEncoder& e) { e.silent = true; });
    const auto start = std::chrono::steady_clock::now();
    const RfidOutcome out = RunRfidRead(ctx, RfidModelRules{}, "12");
    const long elapsed = ElapsedMs(start);
    EXPECT_EQ(Key(out), "Lang00010002");
    // 1 s, 5 s of polls, one read window past the last poll and the two drains.
    EXPECT_GE(elapsed, kRfidReadWaitMs + kRfidReadPollMs);
    // With 1 s of waiting and 5 s of polls, the read has to end between 6000 and 8500 ms.
    EXPECT_LT(elapsed, kRfidReadWaitMs + kRfidReadPollMs + 2500);
}

TEST_F(ToolsSim, ASlowEncodersLateAnswerIsNotTakenForTheNextOne) {
    // On a serial line the late answer does arrive, after the write job has given up waiting.
    std::string error;
    ASSERT_TRUE(sim.startPty(&error)) << error;
    // The TSPL object from SetUp is kept; only its port string moves from TCP to the
    // pseudo-terminal.
    UsePort(sim.ptyPath() + ",BAUDRATE_115200");
    SetEncoder([](sim::RfidEncoder& e) { e.delayMs = 4500; });
    const RfidOutcome write = RunRfidWrite(ctx, RfidModelRules{}, "BEEF");
    EXPECT_EQ(Key(write), "Lang00010006");                        // sent; the printer is still at it
    std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the "ok\0ok\0" is on the line now

    // The read's own answer is now quick, so the leftover "ok" replies are the only thing that
    // could mislead it.
    SetEncoder([](sim::RfidEncoder& e) { e.delayMs = 100; });
    const RfidOutcome read = RunRfidRead(ctx, RfidModelRules{}, "2");
    EXPECT_EQ(Key(read), "Lang00010003");
    // The write did reach the tag, although its job stopped waiting before the answer came.
    EXPECT_EQ(read.readResult, "BEEF");
}

TEST_F(ToolsSim, LevelsVersionAndCalibration) {
    // The limit depends on the level: Rssi takes 255, while Power already refuses 151.
    EXPECT_EQ(Key(WriteRfidLevel(ctx, RfidLevel::Power, "120")), "Lang00010005");
    EXPECT_EQ(Key(WriteRfidLevel(ctx, RfidLevel::Rssi, "255")), "Lang00010005");
    EXPECT_EQ(Key(WriteRfidLevel(ctx, RfidLevel::Power, "151")), "Lang00010011");
    const RfidParams params = ReadRfidParams(ctx, RfidRulesFor("Lirn-612"));
    EXPECT_EQ(params.power, "120");
    EXPECT_EQ(params.rssi, "255");
    EXPECT_EQ(params.version, "RFID V1.0.3");
    EXPECT_EQ(Key(RunRfidCalibrate(ctx)), "Lang00010010");
    // Four closed connections match the two accepted writes, the parameter read and the
    // calibration; only then is the calibration count looked at.
    ASSERT_TRUE(sim.waitForDisconnects(4, 2000));
    EXPECT_EQ(sim.state().rfid.calibrations, 1);
    EXPECT_EQ(sim.eventsOf(sim::EventKind::Setval).size(), 2u); // the refused level never went out
}

TEST_F(ToolsSim, EthernetSettingsRoundTrip) {
    EthernetReadResult read = ReadEthernetSettings(ctx);
    ASSERT_TRUE(read.portOpened);
    EXPECT_TRUE(read.settings.dhcpOn);
    EXPECT_EQ(DottedAddress(read.settings.ip), "192.168.1.100");

    // Starts from the settings just read, so the mask goes back unchanged; the last check of this
    // test relies on that.
    EthernetSettings settings = read.settings;
    settings.dhcpOn = false;
    settings.ip = *ParseDottedAddress("10.0.0.5");
    settings.gateway = *ParseDottedAddress("10.0.0.1");
    const EthernetWriteResult write = WriteEthernetSettings(ctx, settings);
    EXPECT_FALSE(write.refused || write.failure);
    // The read and the write each close a connection. Waiting for both makes sure the simulator
    // has taken in the new values before they are compared.
    ASSERT_TRUE(sim.waitForDisconnects(2, 2000));
    EXPECT_TRUE(sim.errors().empty());
    EXPECT_EQ(sim.value("eth_dhcp"), "off");
    EXPECT_EQ(sim.value("eth_ip"), "10.0.0.5");
    EXPECT_EQ(sim.value("eth_gateway"), "10.0.0.1");

    read = ReadEthernetSettings(ctx);
    EXPECT_FALSE(read.settings.dhcpOn);
    EXPECT_EQ(read.settings.ip, *ParseDottedAddress("10.0.0.5"));
    EXPECT_EQ(read.settings.mask, *ParseDottedAddress("255.255.255.0"));
}

TEST_F(ToolsSim, AScanIsPrintedOnALabel) {
    sim::PrinterState state = sim.state();
    // The line break splits the scan into two TEXT commands, at heights 10 and 50 on the label.
    state.scanner.text = "ABC\r\n123";
    state.scanner.delayMs = 200;
    sim.setState(state);
    ScanTest test(ctx);
    ASSERT_EQ(test.Start("60", "40"), ScanTest::StartResult::Started);
    ScanStep step;
    // The test plays the part of the caller's timer: it sleeps as long as the last step asked,
    // then takes the next one. Twenty rounds are the cap, so a scan that never finishes fails at
    // the ASSERT below instead of hanging.
    for (int i = 0; i < 20 && !step.finished; ++i) {
        systemClock().sleepMs(step.nextDelayMs);
        step = test.Step();
    }
    ASSERT_TRUE(step.finished);
    EXPECT_EQ(step.scanned, "ABC\r\n123");
    EXPECT_TRUE(step.printed);
    ASSERT_TRUE(sim.waitForDisconnects(2, 2000));
    const auto jobs = sim.jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].key, "TSPL");
    EXPECT_EQ(jobs[0].value, "CLS\r\nSIZE 60 mm,40 mm\r\nTEXT 10,10,\"9\",0,50,50,\"ABC\"\r\n"
                             "TEXT 10,50,\"9\",0,50,50,\"123\"\r\nPRINT 1\r\n");
    // Polling for the text must not trigger the scanner again.
    EXPECT_EQ(sim.state().scanner.triggers, 1);
}

} // namespace
} // namespace vorn
