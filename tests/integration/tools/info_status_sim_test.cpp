// The information and status readouts over real TCP against the simulated printer: what the
// printer answers from its profile is what the rows and the status lines show.

#include "device/printer_link.h"
#include "device/system_sdk.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "sim/simulator.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"
#include "unit/protocol/link_fixture.h"
#include "unit/tools/info_fixture.h"

#include <array>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Each test loads the simulator with values or faults, calls ReadPrinterInformation or
// RefreshPrinterStatus through the shared context, and compares the returned texts with fixed
// strings. The fixture must start the simulator first, because the link's port string needs the
// port number it got. Values and faults stay in the simulator until they are set again, so the
// table loops overwrite whatever differs between cases. The prompter records what the tools
// report, and several tests require it to stay empty: a failed read belongs in its row, not in a
// message.
class InfoStatusSim : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, not of this list. The link takes the
    // SDK set, prompter and texts, and the context takes the link, so those fields must stay
    // declared in that order.
    InfoStatusSim()
        : texts(ProtocolTexts()),
          link(sdks.set(), systemClock(), prompter, texts), ctx{link, prompter, texts, 1252} {
        texts.set("FormPrinterStatus_StandBy", "Standby");
        texts.set("FormPrinterStatus_LabelEnd", "Out of paper");
        texts.set("FormPrinterStatus_CoverOpen", "Cover open");
    }

    // Port 0 lets the system pick a free port, so runs side by side do not collide. A failed
    // ASSERT here also keeps the test body from running against a link without a printer object.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(sim.startTcp("127.0.0.1", 0, &error)) << error;
        link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        ASSERT_EQ(link.CreateTsplPrinterObject("Brisk"), SdkOk);
    }

    // Sets only the two flags that the byte cases vary; the other rules keep their defaults.
    static PrinterInformationRules ByteRules(bool versionLength4, bool journeyMM) {
        PrinterInformationRules rules;
        rules.versionLength4 = versionLength4;
        rules.journeyMM = journeyMM;
        return rules;
    }

    // Builds a status word of 20 zero bytes with just the bytes at index 17 and 18 filled, counted
    // from zero.
    static std::array<std::uint8_t, 20> Status(std::uint8_t byte17, std::uint8_t byte18) {
        std::array<std::uint8_t, 20> status{};
        status[17] = byte17;
        status[18] = byte18;
        return status;
    }

    // Declared first and therefore destroyed last, so the simulator is still there while the link
    // is torn down.
    sim::Simulator sim;
    SystemSdks sdks;
    RecordingPrompter prompter;
    MapTextSource texts;
    PrinterLink link;
    ProtocolContext ctx;
};

TEST_F(InfoStatusSim, VersionBytesAndJourney) {
    // A fourth version byte of 0 is left out of the text, while 5 appears as ".Beta5". Two bytes
    // are too few for a version, yet the journey row of that case must still be read.
    const struct {
        std::vector<std::uint8_t> version;
        bool length4;
        bool journeyMM;
        std::string versionText;
        std::string journeyText;
    } cases[] = {
        {{1, 2, 3}, false, false, "V 1.2.3", "30 (m)"},
        {{1, 2, 3, 0}, true, true, "V 1.2.3", "10 (m)"},
        {{1, 2, 3, 5}, true, false, "V 1.2.3.Beta5", "30 (m)"},
        {{1, 2}, false, true, "Read failed", "10 (m)"},
    };
    // Read high byte first, these bytes are 0x2710 = 10000. With journeyMM the row shows "10 (m)",
    // which is 10000 / 1000; without it the same bytes show "30 (m)".
    sim.setJourneyBytes({0x00, 0x00, 0x27, 0x10});
    for (const auto& c : cases) {
        sim.setVersionBytes(c.version);
        const PrinterInformation info = ReadPrinterInformation(ctx, ByteRules(c.length4, c.journeyMM), 2026);
        SCOPED_TRACE(c.versionText);
        // A fatal check, so a port that does not open ends the test instead of failing the
        // remaining cases one after another.
        ASSERT_TRUE(info.portOpened);
        EXPECT_EQ(info.firmwareVersion.text, c.versionText);
        EXPECT_EQ(info.printLength.text, c.journeyText);
    }
    // Holds for the two-byte version as well: its failure shows in the row and raises no prompt.
    EXPECT_TRUE(prompter.records().empty());
    EXPECT_TRUE(sim.errors().empty());
}

TEST_F(InfoStatusSim, KeyValuePrinter) {
    sim.setSerialNumber("VP5030001");
    // The length row turns 1000 into "25.4m", which is 1000 inches at 0.0254 m each.
    sim.setValue("mileage", "1000");
    sim.setValue("version", "V2.05");
    const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
    EXPECT_EQ(info.produceDate.text, "2025-01-13");
    EXPECT_EQ(info.printLength.text, "25.4m");
    EXPECT_EQ(info.firmwareVersion.text, "V2.05");
}

TEST_F(InfoStatusSim, UnreadableValuesFailOnlyTheirRows) {
    // Each case spoils one value and leaves the other readable. "VP50Z0001" differs from the good
    // serial number by a single Z in place of the 3, and "1,000" from the good mileage by its
    // separator.
    const struct {
        std::string serial, mileage;
        bool dateFails, lengthFails;
    } cases[] = {
        {"XXXXX00000", "1000", true, false},
        {"VP50Z0001", "1000", true, false},
        {"VP5030001", "1,000", false, true},
        {"VP5030001", "", false, true},
    };
    sim.setValue("version", "V2.05");
    for (const auto& c : cases) {
        // Both values are set in each round, because the simulator would otherwise still answer
        // with the spoiled one of the case before.
        sim.setSerialNumber(c.serial);
        sim.setValue("mileage", c.mileage);
        const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
        SCOPED_TRACE(c.serial + " / " + c.mileage);
        EXPECT_EQ(info.produceDate.failed, c.dateFails);
        EXPECT_EQ(info.printLength.failed, c.lengthFails);
        EXPECT_EQ(info.produceDate.text, c.dateFails ? "Read failed" : "2025-01-13");
        EXPECT_EQ(info.printLength.text, c.lengthFails ? "Read failed" : "25.4m");
        EXPECT_EQ(info.firmwareVersion.text, "V2.05");
    }
}

TEST_F(InfoStatusSim, StatusConditions) {
    // 0x20 has one bit set and 0x12 has two, and the text gets three lines, each closed by CR LF,
    // the last one included.
    sim.setStatus(Status(0x20, 0x12));
    PrinterStatus status = RefreshPrinterStatus(ctx);
    EXPECT_EQ(status.text, "Standby\r\nOut of paper\r\nCover open\r\n");

    // Sixteen set bits give fourteen conditions, so bits and conditions do not match one to one.
    sim.setStatus(Status(0xFF, 0xFF));
    status = RefreshPrinterStatus(ctx);
    EXPECT_EQ(status.conditions.size(), 14u);

    // Only 19 bytes of the word arrive (bytes 17 and 18 among them), then the printer hangs up.
    sim.setStatus(Status(0x20, 0x12));
    // The word is the same as in the first step, so a reader that accepted the short reply would
    // show the three conditions again instead of the failure.
    sim::Faults faults;
    faults.closeAfterSent = 19;
    sim.setFaults(faults);
    status = RefreshPrinterStatus(ctx);
    EXPECT_TRUE(status.portOpened);
    EXPECT_FALSE(status.replyOk);
    EXPECT_EQ(status.text, "Read failed");
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(InfoStatusSim, SilentPrinter) {
    sim::Faults faults;
    faults.neverReply = true;
    sim.setFaults(faults);
    // The printer does hold a mileage, so the failed length row comes from the silence and not
    // from a missing value.
    sim.setValue("mileage", "1000");
    const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
    EXPECT_TRUE(info.produceDate.failed);
    EXPECT_TRUE(info.printLength.failed);
    EXPECT_EQ(info.firmwareVersion.text, ""); // a text query without reply leaves the row empty
    EXPECT_EQ(RefreshPrinterStatus(ctx).text, "Read failed");
}

TEST_F(InfoStatusSim, LateRepliesNeverShowAsTheNextRowsValue) {
    // A printer that answers later than the read window: a reply arrives after its question gave up,
    // while the next question would be on its way. Each row then shows its own value or its failure
    // (the read error; an empty row for the version's text query), never another row's reply.
    sim.setValue("factory_produce_time", "20260316");
    sim.setValue("mileage", "1000");
    sim.setValue("printer_version", "V1.02.07");
    sim.setValue("version", "V2.05");
    sim.setSerialNumber("VP5030001");
    sim.setJourneyBytes({0x00, 0x00, 0x27, 0x10});
    sim.setVersionBytes({1, 2, 3});

    PrinterInformationRules bytes = ByteRules(false, false);
    bytes.showProduceDate = true;
    bytes.produceDate.byProduceTime = true;
    PrinterInformationRules keyValue; // production time, mileage and printer version by getval
    keyValue.showProduceDate = true;
    keyValue.produceDate.byProduceTime = true;
    keyValue.printLength = PrintLengthRule::MileageInches;
    keyValue.firmwareVersion = FirmwareVersionRule::PrinterVersion;
    const PrinterInformationRules serialKeyValue = KeyValueInformationRules();

    // Taken from the text table, so the expected failure follows the wording that the fixture
    // loaded.
    const std::string error = texts.textOf("_Err_ReadData");
    struct Row {
        std::string value;
        std::string failure;
    };
    // Each entry of delaysMs is a read of its own, with the slowKeys delays applied in all of
    // them. An empty mustShow initializer means false for the three rows.
    struct Case {
        const char* name;
        const PrinterInformationRules* rules;
        std::array<Row, 3> rows; ///< production date, print length, firmware version
        std::vector<int> delaysMs;
        std::map<std::string, int> slowKeys;
        /// Rows that must show their value (their replies are in time whatever came before).
        std::array<bool, 3> mustShow;
    };
    const std::array<Row, 3> byteRows{{{"20260316", error}, {"30 (m)", error}, {"V 1.2.3", error}}};
    const std::array<Row, 3> keyValueRows{{{"20260316", error}, {"25.4m", error}, {"V1.02.07", ""}}};
    const std::array<Row, 3> serialRows{{{"2025-01-13", error}, {"25.4m", error}, {"V2.05", ""}}};
    const Case cases[] = {
        {"byte rules", &bytes, byteRows, {0, 200, 350, 450, 650}, {}, {}},
        {"key-value rules", &keyValue, keyValueRows, {0, 400, 700}, {}, {}},
        {"key-value rules, serial number and version by getval",
         &serialKeyValue,
         serialRows,
         {400, 700},
         {},
         {}},
        // One late reply: the rows after it are asked once it is over, and answer in time.
        {"production time 700 ms late",
         &keyValue,
         keyValueRows,
         {0},
         {{"factory_produce_time", 700}},
         {false, true, true}},
        {"mileage 700 ms late", &keyValue, keyValueRows, {0}, {{"mileage", 700}}, {true, false, true}},
        {"mileage 400 ms late", &keyValue, keyValueRows, {0}, {{"mileage", 400}}, {true, false, true}},
    };
    for (const Case& c : cases) {
        for (int delayMs : c.delaysMs) {
            SCOPED_TRACE(std::string(c.name) + ", replies " + std::to_string(delayMs) + " ms late");
            // Built anew for each round, so no slow key of an earlier case lingers.
            sim::Faults faults;
            faults.replyDelayMs = delayMs;
            faults.slowKeys = c.slowKeys;
            sim.setFaults(faults);
            const PrinterInformation info = ReadPrinterInformation(ctx, *c.rules, 2026);
            ASSERT_TRUE(info.portOpened);
            // The order must match Case::rows and mustShow, which are indexed alongside it.
            const InformationRow* shown[] = {&info.produceDate, &info.printLength, &info.firmwareVersion};
            for (std::size_t i = 0; i < 3; ++i) {
                const Row& row = c.rows[i];
                EXPECT_TRUE(shown[i]->text == row.value || shown[i]->text == row.failure)
                    << "row " << i << " shows: " << shown[i]->text;
                // Without any delay the failure text is no longer good enough. With mileage 400 ms
                // late, the length may be "25.4m" or the error, but the version must be
                // "V1.02.07".
                if ((delayMs == 0 && c.slowKeys.empty()) || c.mustShow[i])
                    EXPECT_EQ(shown[i]->text, row.value) << "row " << i;
            }
        }
    }
    EXPECT_TRUE(prompter.records().empty());
}

} // namespace
} // namespace vorn
