// The information readout over the scripted SDK: which query each rule sends, how long it waits,
// and that a row that cannot be read shows the read error while the other rows are still read.

#include "tools/printer_information.h"
#include "unit/protocol/link_fixture.h"
#include "unit/tools/info_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Runs the information readout against a scripted SDK and a test clock. A test queues the replies
// in the order in which the readout asks for them, calls ReadPrinterInformation or GetProduceDate,
// and then checks the row texts together with the recorded commands, calls and waits. The
// key-value rules ask for the serial number first, then the mileage, then the version, so a reply
// queued out of order would land in another row. The current year is passed in as 2026, which
// keeps the decoded dates independent of the day of the run.
class InfoReadout : public LinkFixture {
protected:
    std::string Written() const { return std::string(sdks.tspl.written.begin(), sdks.tspl.written.end()); }
    void QueueBytes(std::vector<std::uint8_t> bytes) {
        sdks.tspl.reads.push_back(FakeRead{std::move(bytes)});
    }
};

// Leaves showProduceDate at its default, which hides the date row, so a test queues only a journey
// reply and a version reply, in that order.
PrinterInformationRules ByteRules(bool journeyMM = false) {
    PrinterInformationRules rules;
    rules.printLength = PrintLengthRule::Journey;
    rules.journeyMM = journeyMM;
    rules.firmwareVersion = FirmwareVersionRule::VersionBytes;
    return rules;
}

TEST_F(InfoReadout, JourneyAndVersionBytes) {
    // 0x2710 is 10000 units of 3 mm, which makes 30000 mm or 30 m.
    QueueBytes({0x00, 0x00, 0x27, 0x10});
    QueueBytes({1, 2, 3});
    const PrinterInformation info = ReadPrinterInformation(ctx, ByteRules(), 2026);
    ASSERT_TRUE(info.portOpened);
    EXPECT_FALSE(info.produceDate.visible);
    EXPECT_EQ(info.printLength.text, "30 (m)");
    EXPECT_EQ(info.firmwareVersion.text, "V 1.2.3");
    EXPECT_FALSE(info.printLength.failed || info.firmwareVersion.failed);
    EXPECT_EQ(Written(), "ZZZGETJOURNEY\r\nZZZGETVERSION\r\n");
    // Journey and version are read with room for exactly what they answer.
    const std::vector<std::string> reads{"ReadData:4", "ReadData:3"};
    // Keeps only the read calls, since the SDK records the other calls in the same list.
    std::vector<std::string> seen;
    std::copy_if(sdks.tspl.calls.begin(), sdks.tspl.calls.end(), std::back_inserter(seen),
                 [](const std::string& c) { return c.starts_with("ReadData"); });
    EXPECT_EQ(seen, reads);
    // The clock adds up the waits, so this checks the total of 700 ms and not how it is divided
    // between the queries.
    EXPECT_EQ(clock.sleptMs(), 600u + 100u);
    EXPECT_EQ(sdks.tspl.count("PortClose"), 1);
}

TEST_F(InfoReadout, ShortRepliesShowTheReadErrorInTheirRows) {
    QueueBytes({0x00, 0x27, 0x10}); // journey: three bytes
    QueueBytes({1, 2});             // version: two bytes
    PrinterInformationRules rules = ByteRules();
    // The version is now asked for with room for four bytes, like the journey, which is why the
    // last check counts two reads of that size.
    rules.versionLength4 = true;
    const PrinterInformation info = ReadPrinterInformation(ctx, rules, 2026);
    EXPECT_EQ(info.printLength.text, "Read failed");
    EXPECT_TRUE(info.printLength.failed);
    EXPECT_EQ(info.firmwareVersion.text, "Read failed");
    EXPECT_TRUE(info.firmwareVersion.failed);
    EXPECT_EQ(sdks.tspl.count("ReadData:4"), 2);
}

TEST_F(InfoReadout, MileageThatIsNotANumberLeavesTheOtherRowsRead) {
    sdks.tspl.queueRead("5030001"); // serial_no
    sdks.tspl.queueRead("12O0");    // mileage with a letter O
    sdks.tspl.queueRead("V2.1");    // version
    const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
    // The digit 5 completes the decade of 2026 to 2025, and 03 is the week, whose Monday is 13
    // January.
    EXPECT_EQ(info.produceDate.text, "2025-01-13");
    EXPECT_EQ(info.printLength.text, "Read failed");
    EXPECT_TRUE(info.printLength.failed);
    EXPECT_EQ(info.firmwareVersion.text, "V2.1");
    const std::string written = Written();
    // Only the presence of each query is checked here, not its exact line or its place in the
    // order.
    EXPECT_NE(written.find("getval \"serial_no\""), std::string::npos);
    EXPECT_NE(written.find("getval \"mileage\""), std::string::npos);
    EXPECT_NE(written.find("getval \"version\""), std::string::npos);
}

TEST_F(InfoReadout, SerialWithALetterWhereADigitIsDecoded) {
    // The two characters after the year digit are the week, here "0X", so no date can be decoded.
    sdks.tspl.queueRead("50X0001");
    sdks.tspl.queueRead("1000");
    sdks.tspl.queueRead("V2.1");
    const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
    EXPECT_EQ(info.produceDate.text, "Read failed");
    EXPECT_TRUE(info.produceDate.failed);
    // 1000 inches are 25.4 m; the failed date does not shift the later replies.
    EXPECT_EQ(info.printLength.text, "25.4m");
    EXPECT_EQ(info.firmwareVersion.text, "V2.1");
}

TEST_F(InfoReadout, SerialNumberFromTheSdkCall) {
    ProduceDateRules rules; // neither production time nor getval: the SDK's serial number call
    // The first two serials end in the same seven characters, yet the second fails, so what stands
    // before them matters too.
    const struct {
        std::string serial;
        std::string expected;
    } cases[] = {{"SN5030001", "2025-01-13"}, {"XXXXX5030001", "Read failed"}, {"", "Read failed"}};
    for (const auto& c : cases) {
        sdks.tspl.serialNumber = c.serial;
        EXPECT_EQ(GetProduceDate(ctx, rules, 2026), c.expected) << c.serial;
    }
    // The SDK is asked once per case, also when the answer is unusable, and no command is written
    // to the port.
    EXPECT_EQ(sdks.tspl.count("TSPL_GetSN"), 3);
    EXPECT_TRUE(sdks.tspl.written.empty());
}

TEST_F(InfoReadout, DateTextComesFromTheCallersFormat) {
    sdks.tspl.serialNumber = "SN5030001";
    const auto format = [](std::chrono::year_month_day d) {
        // The calendar types convert to numbers only by an explicit cast. Nothing pads the month,
        // hence "13/1".
        return std::to_string(static_cast<unsigned>(d.day())) + "/" +
               std::to_string(static_cast<unsigned>(d.month()));
    };
    EXPECT_EQ(GetProduceDate(ctx, ProduceDateRules{}, 2026, format), "13/1");
}

TEST_F(InfoReadout, ProductionTimeByGetval) {
    ProduceDateRules rules;
    rules.byProduceTime = true;
    // An eight-character reply is shown as it came, without being turned into a dashed date.
    sdks.tspl.queueRead("20250113");
    EXPECT_EQ(GetProduceDate(ctx, rules, 2026), "20250113");
    sdks.tspl.queueRead("2025011"); // seven characters
    EXPECT_EQ(GetProduceDate(ctx, rules, 2026), "Read failed");
    EXPECT_EQ(GetProduceDate(ctx, rules, 2026), "Read failed"); // no reply
}

TEST_F(InfoReadout, RawProductionTimeIsShownOnlyWhenItIsEightDigits) {
    ProduceDateRules rules;
    rules.byProduceTime = true;
    rules.rawProduceTime = true;
    const std::string error = ctx.texts.textOf("_Err_ReadData");
    struct Case {
        const char* name;
        std::vector<FakeRead> reads;
        std::string shown;
    };
    const Case cases[] = {
        {"a date", {FakeRead{{'2', '0', '2', '6', '0', '3', '1', '6'}}}, "20260316"},
        {"not digits", {FakeRead{{'2', '0', '2', '5', '-', 'W', '0', '3'}}}, error},
        {"longer than a date", {FakeRead{{'2', '0', '2', '6', '0', '3', '1', '6', '7'}}}, error},
        {"short", {FakeRead{{'2', '0', '2', '6'}}}, error},
        {"read failure", {FakeRead{{}, SdkReadFailed}}, error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture lives through the whole loop, so the call list is emptied to make the count
        // below hold for one case.
        sdks.tspl.calls.clear();
        // Replaces the queue instead of adding to it, so a reply left over from one case cannot
        // answer the next.
        sdks.tspl.reads.assign(c.reads.begin(), c.reads.end());
        // The clock runs on across the cases, so each wait is measured as a difference.
        const auto slept = clock.sleptMs();
        EXPECT_EQ(GetProduceDate(ctx, rules, 2026), c.shown);
        EXPECT_EQ(sdks.tspl.count("ReadData:8"), 1);
        EXPECT_EQ(clock.sleptMs() - slept, 50u);
    }
}

TEST_F(InfoReadout, PrinterVersionWithoutReplyLeavesTheRowEmpty) {
    PrinterInformationRules rules = KeyValueInformationRules();
    // Without the date row no serial number is asked for, so the one queued reply goes to the
    // mileage.
    rules.showProduceDate = false;
    rules.firmwareVersion = FirmwareVersionRule::PrinterVersion;
    sdks.tspl.queueRead("1000");
    const PrinterInformation info = ReadPrinterInformation(ctx, rules, 2026);
    EXPECT_EQ(info.printLength.text, "25.4m");
    // Silence is not an error for this rule: the row stays empty and is not marked as failed.
    EXPECT_EQ(info.firmwareVersion.text, "");
    EXPECT_FALSE(info.firmwareVersion.failed);
    EXPECT_EQ(sdks.tspl.count("ReadDataEOF"), 1);
    EXPECT_NE(Written().find("getval \"printer_version\""), std::string::npos);
}

TEST_F(InfoReadout, PortThatCannotOpenIsReportedOnceAndNothingIsSent) {
    sdks.tspl.openResults = {SdkRefused};
    const PrinterInformation info = ReadPrinterInformation(ctx, KeyValueInformationRules(), 2026);
    EXPECT_FALSE(info.portOpened);
    // The rows do not show the read error either, because the failure is reported by the prompt
    // alone.
    EXPECT_TRUE(info.produceDate.text.empty() && info.printLength.text.empty() &&
                info.firmwareVersion.text.empty());
    EXPECT_TRUE(info.produceDate.visible); // the rows stay as decided, only empty
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, PromptRecord::Kind::Error);
    EXPECT_EQ(prompter.records()[0].caption, "Error");
    // Only the start of the message, up to the SDK's result code, is fixed here.
    EXPECT_TRUE(prompter.records()[0].text.starts_with("Open port failed:" + std::to_string(SdkRefused)));
    EXPECT_TRUE(sdks.tspl.written.empty());
}

} // namespace
} // namespace vorn
