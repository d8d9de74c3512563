// The status word: the bit table, its order, and the refresh exchange over the scripted SDK.

#include "tools/printer_status.h"
#include "unit/protocol/link_fixture.h"

#include <array>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Checks how two bytes of a printer's status reply become a list of named conditions and a display
// text. Reply builds a zero-filled frame with chosen values at offsets 17 and 18. It goes either
// straight into DecodePrinterStatus or, as a FakeRead, through the scripted SDK into
// RefreshPrinterStatus. KeyTexts gives each condition a text made from its own key, so an expected
// string shows which bit produced it. Refresh tests must queue their reads before the call,
// because the exchange runs to its end inside it.
std::vector<std::uint8_t> Reply(std::uint8_t byte17, std::uint8_t byte18, std::size_t length = 20) {
    std::vector<std::uint8_t> reply(length, 0);
    // Each byte is written only if the frame reaches it, so cut replies can be built too: a length
    // of 18 would hold byte 17 but not byte 18.
    if (length > 17)
        reply[17] = byte17;
    if (length > 18)
        reply[18] = byte18;
    return reply;
}

/// Texts named after their keys, so a line tells which key it came from.
MapTextSource KeyTexts() {
    MapTextSource texts = ProtocolTexts();
    // The common start "FormPrinterStatus_" is 18 characters long, so substr(18) leaves "StandBy"
    // and the text becomes "<StandBy>". A shorter key in the table would make substr throw.
    for (const StatusConditionRow& row : StatusConditionTable())
        texts.set(std::string(row.key), "<" + std::string(row.key.substr(18)) + ">");
    return texts;
}

std::vector<std::string> Keys(const std::vector<StatusCondition>& conditions) {
    std::vector<std::string> keys;
    for (const auto& c : conditions)
        keys.push_back(c.key);
    return keys;
}

TEST(StatusConditionTable, CoversEveryBitOfBothBytesOnce) {
    std::set<std::pair<std::size_t, int>> bits;
    for (const StatusConditionRow& row : StatusConditionTable()) {
        EXPECT_TRUE(row.byte == 17 || row.byte == 18);
        // Clearing the lowest set bit must leave nothing: 0x10 & 0x0F is 0, while a two-bit mask
        // such as 0x30 & 0x2F leaves 0x20.
        EXPECT_EQ(row.mask & (row.mask - 1), 0) << row.key; // one bit
        EXPECT_TRUE(bits.insert({row.byte, row.mask}).second) << row.key;
    }
    EXPECT_EQ(bits.size(), 14u); // byte 18 bits 0..7, byte 17 bits 0..5
}

TEST(DecodePrinterStatus, ListsSetBitsInTableOrder) {
    const MapTextSource texts = KeyTexts();
    // In the first case 0x20 is bit 5 of byte 17 and 0x12 is bits 1 and 4 of byte 18, so three
    // conditions are due.
    const struct {
        std::uint8_t byte17, byte18;
        std::vector<std::string> keys;
    } cases[] = {
        {0x20,
         0x12,
         {"FormPrinterStatus_StandBy", "FormPrinterStatus_LabelEnd", "FormPrinterStatus_CoverOpen"}},
        {0x00, 0x00, {}},
        {0x01, 0x80, {"FormPrinterStatus_LabelJumpping", "FormPrinterStatus_LabelCalibrating"}},
        // Bits 6 and 7 of byte 17 carry nothing.
        {0xC0, 0x01, {"FormPrinterStatus_HeadTooHot"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Keys(DecodePrinterStatus(Reply(c.byte17, c.byte18), texts)), c.keys);

    // Sixteen bits are set but 14 conditions come out, since two bits of byte 17 have no row.
    const auto all = DecodePrinterStatus(Reply(0xFF, 0xFF), texts);
    ASSERT_EQ(all.size(), 14u);
    EXPECT_EQ(all.front().key, "FormPrinterStatus_HeadTooHot");
    EXPECT_EQ(all.back().key, "FormPrinterStatus_CoverOpen");
    EXPECT_EQ(all.front().text, "<HeadTooHot>");
}

class StatusRefresh : public LinkFixture {
protected:
    // The status lines are told apart by their texts; the exchange itself uses the fixture's link.
    MapTextSource keyTexts = KeyTexts();
    // Members are initialised in declaration order, so keyTexts has to stay above ctx, which is
    // built from it.
    ProtocolContext ctx{link, prompter, keyTexts, 1252};
};

TEST_F(StatusRefresh, LinesEndWithCrLf) {
    sdks.tspl.reads.push_back(FakeRead{Reply(0x20, 0x12)});
    const PrinterStatus status = RefreshPrinterStatus(ctx);
    EXPECT_TRUE(status.portOpened && status.replyOk);
    EXPECT_EQ(status.text, "<StandBy>\r\n<LabelEnd>\r\n<CoverOpen>\r\n");
    const std::string written(sdks.tspl.written.begin(), sdks.tspl.written.end());
    EXPECT_NE(written.find("getval \"printer_status\"\r\n"), std::string::npos);
    // The wait runs on the fake clock, so the exchange's 50 ms are counted.
    EXPECT_EQ(clock.sleptMs(), 50u);
    EXPECT_TRUE(prompter.records().empty());
}

TEST_F(StatusRefresh, WrongLengthShowsTheReadError) {
    // Exactly 20 bytes are accepted: one short, one long and no reply at all must end alike.
    const std::vector<std::vector<std::uint8_t>> replies{Reply(0x20, 0x12, 19), Reply(0x20, 0x12, 21), {}};
    for (const auto& reply : replies) {
        sdks.tspl.reads.clear();
        // Silence is scripted by queueing no read at all.
        if (!reply.empty())
            sdks.tspl.reads.push_back(FakeRead{reply});
        const PrinterStatus status = RefreshPrinterStatus(ctx);
        EXPECT_TRUE(status.portOpened);
        EXPECT_FALSE(status.replyOk) << reply.size();
        EXPECT_EQ(status.text, "Read failed") << reply.size();
        EXPECT_TRUE(status.conditions.empty());
    }
}

TEST_F(StatusRefresh, NoBitSetGivesAnEmptyText) {
    sdks.tspl.reads.push_back(FakeRead{Reply(0, 0)});
    const PrinterStatus status = RefreshPrinterStatus(ctx);
    // A reply without conditions is still a good one; replyOk tells its empty text apart from a
    // failed read.
    EXPECT_TRUE(status.replyOk);
    EXPECT_EQ(status.text, "");
}

TEST_F(StatusRefresh, OpenFailureShowsTheTextAloneAndReadsNothing) {
    sdks.tspl.openResults = {SdkBusy};
    const PrinterStatus status = RefreshPrinterStatus(ctx);
    EXPECT_FALSE(status.portOpened);
    // The size is asserted first because the next lines index into the records.
    ASSERT_EQ(prompter.records().size(), 1u);
    EXPECT_EQ(prompter.records()[0].kind, PromptRecord::Kind::Error);
    EXPECT_EQ(prompter.records()[0].text, "Open port failed");
    EXPECT_TRUE(sdks.tspl.written.empty());
}

} // namespace
} // namespace vorn
