// The pure decoding of the information readout: production dates from serial numbers, mileage,
// journey and version replies, and the rounding of lengths.

#include "tools/printer_information.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace vorn {
namespace {

using namespace std::chrono;

struct DateCase {
    const char* name;
    std::string serial;
    bool marl;
    int currentYear;
    std::optional<year_month_day> expected;
};

class DecodeProduceDateTable : public ::testing::TestWithParam<DateCase> {};

TEST_P(DecodeProduceDateTable, Decodes) {
    const DateCase& c = GetParam();
    EXPECT_EQ(DecodeProduceDate(c.serial, c.marl, c.currentYear), c.expected) << c.serial;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DecodeProduceDateTable,
    ::testing::Values(
        // Week 3 of 2025 read in 2026: 15 January (a Wednesday) goes back to Monday 13 January.
        DateCase{"StandardWeek3", "5030001", false, 2026, 2025y / January / 13},
        // Only the last seven characters count.
        DateCase{"StandardLongSerial", "PRT-AB5030001", false, 2026, 2025y / January / 13},
        // Week 1 starts on the Monday before a Wednesday 1 January, in the year before.
        DateCase{"StandardWeek1", "5010000", false, 2026, 2024y / December / 30},
        // 1 January 2023 is a Sunday: the last day of its week, whose Monday is 26 December.
        DateCase{"SundayIsLastDay", "3010000", false, 2026, 2022y / December / 26},
        DateCase{"MondayStays", "4010000", false, 2026, 2024y / January / 1},
        // The year digit completes the current decade, whatever the current year's last digit.
        DateCase{"YearDigitCompletesDecade", "9100000", false, 2031, 2039y / February / 28},
        DateCase{"YearDigitZero", "0520000", false, 2026, 2020y / December / 21},
        DateCase{"MarlWeek3", "6543XYZ", true, 2026, 2025y / January / 13},
        DateCase{"MarlYear2000", "4041", true, 2026, 1999y / December / 27},
        // A year code 45 is 2005 (not the year 205).
        DateCase{"MarlSingleDigitYear", "4541", true, 2026, 2004y / December / 27},
        DateCase{"StandardLetterInWeek", "50A0001", false, 2026, std::nullopt},
        DateCase{"StandardLetterForYear", "X030001", false, 2026, std::nullopt},
        DateCase{"StandardTooShort", "50", false, 2026, std::nullopt},
        DateCase{"Empty", "", false, 2026, std::nullopt},
        DateCase{"MarlLetter", "65a3", true, 2026, std::nullopt},
        DateCase{"MarlTooShort", "654", true, 2026, std::nullopt},
        DateCase{"MarlYearCodeBelow40", "3943", true, 2026, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsoDateText, PadsMonthAndDay) {
    EXPECT_EQ(IsoDateText(2025y / January / 3), "2025-01-03");
}

struct MileageCase {
    std::string reply;
    PrintLengthRule rule;
    std::optional<std::string> expected;
};

TEST(MileageText, ConvertsOnlyWholeNumbers) {
    const std::vector<MileageCase> cases{
        {"1000", PrintLengthRule::MileageInches, "25.4m"},
        {"1000\r\n", PrintLengthRule::MileageInches, "25.4m"},
        {"12345", PrintLengthRule::MileageInches, "313.56m"}, // 313.563 rounded to 2 places
        {"1000", PrintLengthRule::MileageThousandths, "1m"},
        {"1234", PrintLengthRule::MileageThousandths, "1.234m"},
        {"0", PrintLengthRule::MileageInches, "0m"},
        {"", PrintLengthRule::MileageInches, std::nullopt},
        {"12a", PrintLengthRule::MileageInches, std::nullopt},
        {"1.5", PrintLengthRule::MileageThousandths, std::nullopt},
        {"99999999999999999999999", PrintLengthRule::MileageInches, std::nullopt},
    };
    for (const MileageCase& c : cases)
        EXPECT_EQ(MileageText(c.reply, c.rule), c.expected) << c.reply;
}

struct BytesCase {
    std::vector<std::uint8_t> reply;
    std::optional<std::string> expected;
};

TEST(JourneyText, FourSignedBigEndianBytes) {
    const std::vector<std::uint8_t> tenThousand{0x00, 0x00, 0x27, 0x10};
    EXPECT_EQ(JourneyText(tenThousand, false), "30 (m)");
    EXPECT_EQ(JourneyText(tenThousand, true), "10 (m)");
    EXPECT_EQ(JourneyText(std::vector<std::uint8_t>{0x00, 0x00, 0x27, 0x11}, false), "30.003 (m)");
    EXPECT_EQ(JourneyText(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}, true), "-0.001 (m)");
    EXPECT_EQ(JourneyText(std::vector<std::uint8_t>{0x00, 0x27, 0x10}, false), std::nullopt);
    EXPECT_EQ(JourneyText({}, false), std::nullopt);
}

TEST(VersionBytesText, ThreeOrFourBytes) {
    const std::vector<BytesCase> cases{
        {{1, 2, 3}, "V 1.2.3"},          {{1, 2, 3, 0}, "V 1.2.3"}, {{1, 2, 3, 5}, "V 1.2.3.Beta5"},
        {{200, 0, 255}, "V 200.0.255"},  {{1, 2}, std::nullopt},    {{}, std::nullopt},
        {{1, 2, 3, 4, 5}, std::nullopt},
    };
    for (const BytesCase& c : cases)
        EXPECT_EQ(VersionBytesText(c.reply), c.expected) << c.reply.size() << " bytes";
}

TEST(RoundedText, ShortestFormHalfAwayFromZero) {
    EXPECT_EQ(RoundedText(1000 * 2.54 / 100, 2), "25.4");
    EXPECT_EQ(RoundedText(30.0, 3), "30");
    EXPECT_EQ(RoundedText(0.125, 2), "0.13");
    EXPECT_EQ(RoundedText(-0.125, 2), "-0.13");
    EXPECT_EQ(RoundedText(-0.0001, 3), "0");
    EXPECT_EQ(RoundedText(2.5, 0), "3");
}

} // namespace
} // namespace vorn
