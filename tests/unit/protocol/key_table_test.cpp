// The key vocabulary is data the firmware fixes; a typo or a row out of place sends another key.

#include "protocol/key_table.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace vorn {
namespace {

TEST(KeyTable, TextKeysFollowTheFirmwareTable) {
    const auto table = TextKeyTable();
    ASSERT_EQ(table.size(), 172u);
    std::map<std::string, int> seen;
    int raw = 0;
    // The key's numeric value must equal its row index, so a row inserted, removed or swapped
    // without its enumerator fails here for each row it shifts.
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(static_cast<std::size_t>(table[i].key), i);
        EXPECT_EQ(KeyText(table[i].key), table[i].wire);
        if (IsRawMarker(table[i].key)) {
            ++raw;
        } else {
            // The quotes belong to the wire text itself and are not added later. The two raw
            // markers are exempt: rows 124 and 125, ~!F and ^HWE:, carry no quotes.
            EXPECT_THAT(std::string(table[i].wire), ::testing::MatchesRegex(R"("[a-z0-9_]+")"));
        }
        ++seen[std::string(table[i].wire)];
    }
    EXPECT_EQ(raw, 2);
    std::set<std::string> twice;
    for (const auto& [wire, n] : seen) {
        // A wire text does not identify a key: the 172 rows hold 170 distinct texts, since two of
        // them occur twice.
        if (n > 1) {
            EXPECT_EQ(n, 2);
            twice.insert(wire);
        }
    }
    EXPECT_EQ(twice, (std::set<std::string>{"\"tear_off\"", "\"platenin_locat\""}));

    // Positions checked by hand against the firmware table.
    EXPECT_EQ(table[0].wire, "\"calibrate_sensor\"");
    // The odd spelling is pinned as it stands, like platenin_locat in row 136; tidying it would
    // send another key.
    EXPECT_EQ(table[7].wire, "\"configguration_page\"");
    EXPECT_EQ(table[84].wire, "\"tear_off\"");
    EXPECT_EQ(table[85].wire, "\"ppl\"");
    EXPECT_EQ(table[99].wire, "\"version\"");
    EXPECT_EQ(table[111].wire, "\"tear_off\"");
    EXPECT_EQ(table[124].wire, "~!F");
    EXPECT_EQ(table[125].wire, "^HWE:");
    EXPECT_EQ(table[136].wire, "\"platenin_locat\"");
    EXPECT_EQ(table[143].wire, "\"wifi_name\"");
    EXPECT_EQ(table[171].wire, "\"stickers_times\"");
    EXPECT_EQ(KeyText(TextKey::Ppl), "\"ppl\"");
    EXPECT_EQ(KeyText(TextKey::PrinterStatus), "\"printer_status\"");
    EXPECT_EQ(KeyText(TextKey::TearOff2), "\"tear_off\"");
}

TEST(KeyTable, BinaryKeysCarryTheirValueSizes) {
    const auto table = BinaryKeyTable();
    ASSERT_EQ(table.size(), 24u);
    std::set<std::uint16_t> numbers;
    for (const auto& e : table) {
        EXPECT_TRUE(numbers.insert(KeyNumber(e.key)).second) << "duplicate key " << KeyNumber(e.key);
        // Compares addresses, not contents: the lookup must hand out the table's own row. A number
        // listed twice could not pass this for both rows.
        EXPECT_EQ(BinaryKeyInfo(e.key), &e);
        const std::set<int> sizes{1, 2, 4, 12};
        EXPECT_TRUE(sizes.count(e.valueBytes)) << KeyNumber(e.key);
    }
    EXPECT_EQ(table.front().key, BinaryKey::EthDhcp);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::BtName)->valueBytes, 12);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::BtName)->kind, BinaryValueKind::Text);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::BtPassword)->valueBytes, 4);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::EthGateway)->valueBytes, 4);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::StopPosition)->valueBytes, 2);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::MinLearnLength)->valueBytes, 2);
    EXPECT_EQ(BinaryKeyInfo(BinaryKey::CodePage)->valueBytes, 2);
    // This is the one row outside the module list, which is why 24 rows give a count of 23 below.
    EXPECT_FALSE(BinaryKeyInfo(BinaryKey::PrinterMode)->inModuleList);
    EXPECT_EQ(
        std::count_if(table.begin(), table.end(), [](const BinaryKeyEntry& e) { return e.inModuleList; }),
        23);
    // An unlisted number gives null, so callers holding a number from elsewhere must check before
    // they dereference. The connection class list below holds 0x0079 three times.
    EXPECT_EQ(BinaryKeyInfo(static_cast<BinaryKey>(0x0079)), nullptr);
}

TEST(KeyTable, ConnectionClassLists) {
    const auto numbers = ConnectionClassKeyNumbers();
    ASSERT_EQ(numbers.size(), 36u);
    EXPECT_EQ(numbers.front(), 0x0068);
    EXPECT_EQ(numbers.back(), 0x0191);
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 0x0079), 3);
    // The constant counts the numbers that come before the split: the entry at index constant - 1
    // is the last before it, the entry at the constant the first after it.
    EXPECT_EQ(numbers[kConnectionClassWifiNameAfter - 1], 0x007C);
    EXPECT_EQ(numbers[kConnectionClassWifiNameAfter], 0x007D);
    EXPECT_EQ(ConnectionClassNamedKeys().size(), 6u);
    EXPECT_EQ(BinaryModuleNamedKeys().size(), 14u);
    EXPECT_EQ(BinaryModuleNamedKeys().back(), kKeyUnlockPara);
}

} // namespace
} // namespace vorn
