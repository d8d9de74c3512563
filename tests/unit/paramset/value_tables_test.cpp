// The value lists of the parameter windows, each read in both directions: what a stored value shows,
// and what a chosen item stores.

#include "paramset/value_tables.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

namespace vorn {
namespace {

std::string ItemOfBlockNumber(int number) {
    return std::string(BlockCodePageItems()[static_cast<std::size_t>(BlockCodePageItemIndex(number))]);
}

TEST(BlockCodePages, TheListHolds46ItemsFromDefaultToAbicomp) {
    const auto items = BlockCodePageItems();
    ASSERT_EQ(items.size(), 46u);
    EXPECT_EQ(items.front(), "Default");
    EXPECT_EQ(items[1], "PC437(USA:Standard Europe)");
    EXPECT_EQ(items[24], "WPC1250");
    EXPECT_EQ(items.back(), "ABICOMP");
    EXPECT_EQ(std::set<std::string_view>(items.begin(), items.end()).size(), 46u) << "no item twice";
}

TEST(BlockCodePages, StoredNumbersShowTheFirstNameAndNamesStoreTheirNumber) {
    struct Case {
        int stored;
        const char* shown;
    };
    const Case shown[] = {
        {0, "Default"},
        {33, "WPC775"},
        {67, "Default"} /* CP790 is not in the list */,
        {99, "Default"},
        {55, "CP755(East Europe,Latvian 2)"},
        {5, "PC865(Nordic)"},
        {66, "PC856"},
        {26, "TIS18(Thai)"},
    };
    for (const auto& c : shown)
        EXPECT_EQ(ItemOfBlockNumber(c.stored), c.shown) << c.stored;
    const std::map<std::string, int> stored = {
        {"Default", 0},  {"PC437(USA:Standard Europe)", 0}, {"WPC775", 33},
        {"ABICOMP", 67}, {"ISO8859-15(Latin9)", 40},        {"no such page", 0}};
    for (const auto& [name, number] : stored)
        EXPECT_EQ(BlockCodePageNumber(name), number) << name;
    EXPECT_EQ(BlockCodePageName(67), "CP790");
    EXPECT_EQ(BlockCodePageName(68), "MONGOLIAN");
}

TEST(BlockCodePages, EveryItemReadsBackAsAnItemWithTheSameNumber) {
    for (const auto item : BlockCodePageItems()) {
        if (item == "ABICOMP")
            continue; // 67 reads as CP790, which the list does not show
        const int number = BlockCodePageNumber(item);
        EXPECT_EQ(BlockCodePageNumber(ItemOfBlockNumber(number)), number) << item;
    }
}

TEST(CharacterSets, PositionIsTheStoredNumber) {
    const auto items = CharacterSetItems();
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[11], "Spain II");
    EXPECT_EQ(items[15], "China");
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(CharacterSetItemIndex(n), n);
    EXPECT_EQ(CharacterSetItemIndex(20), 0) << "out of range selects U.S.A.";
    EXPECT_EQ(CharacterSetItemIndex(-1), 0);
}

TEST(SpeedList, TheFirstIpsListWithTheModelAndAComma) {
    const std::map<std::string, std::string, std::less<>> lists = {
        {"IPS4", ",Both,Trail"}, {"IPS7", ",Both,Seven,"}, {"IPS10", ",Ten,"}};
    const CatalogueListReader read = [&](std::string_view key) {
        const auto it = lists.find(key);
        return it == lists.end() ? std::string() : it->second;
    };
    EXPECT_EQ(SpeedMaximum("Both", read, false), 4) << "IPS4 is tested before IPS7";
    EXPECT_EQ(SpeedMaximum("Seven", read, false), 7);
    EXPECT_EQ(SpeedMaximum("Ten", read, false), 10);
    EXPECT_EQ(SpeedMaximum("Nobody", read, false), 3);
    EXPECT_EQ(SpeedMaximum("Ten", read, true), 4) << "GroupSpeedMax4 wins";
    EXPECT_EQ(SpeedMaximum("Trail", read, false), 3) << "without the trailing comma it is no member";
    EXPECT_EQ(SpeedItems(4), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(SpeedItems(10).size(), 9u);
    EXPECT_EQ(NumberedItems(15).size(), 16u);
    EXPECT_EQ(NumberedItems(30).back(), "30");
    const auto heat = HeatAdjustItems();
    ASSERT_EQ(heat.size(), 21u);
    EXPECT_EQ(heat.front(), "-50");
    EXPECT_EQ(heat[10], "0");
    EXPECT_EQ(heat.back(), "50");
}

TEST(NamedWords, EveryWordTranslatesBothWays) {
    const std::vector<std::vector<std::string>> expected = {{"on", "off"},
                                                            {"gap", "black mark", "continuous"},
                                                            {"off", "tear", "peel", "cutter"},
                                                            {"fixed", "auto"},
                                                            {"feed", "calibation", "length", "none"},
                                                            {"standard", "alternate", "alternate-2"},
                                                            {"tear", "peel", "cutter"},
                                                            {"wpa", "wep1", "wep2"}};
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kNamedWordListCount));
    for (int list = 0; list < kNamedWordListCount; ++list) {
        const auto words = NamedWords(list);
        ASSERT_EQ(words.size(), expected[static_cast<std::size_t>(list)].size()) << list;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i], expected[static_cast<std::size_t>(list)][i]);
            EXPECT_EQ(NamedWordPosition(list, words[i]), static_cast<int>(i));
            EXPECT_EQ(NamedWord(list, static_cast<int>(i)), words[i]);
        }
    }
    EXPECT_EQ(NamedWordPosition(1, "Gap"), 0) << "a reply is compared exactly";
    EXPECT_EQ(NamedWordPosition(1, "black mark"), 1);
    EXPECT_EQ(NamedWordPosition(6, "cutter"), 2);
    EXPECT_EQ(NamedWord(6, 3), "");
}

TEST(NamedCodePages, EachItemSendsItsLastParenthesesAndItsReplySelectsTheFirstSuchItem) {
    const std::pair<NamedCodePageList, std::size_t> sizes[] = {
        {NamedCodePageList::Tsc, 48}, {NamedCodePageList::Zpl, 21}, {NamedCodePageList::Epl, 29}};
    for (const auto& [list, size] : sizes) {
        const auto items = NamedCodePageItems(list);
        ASSERT_EQ(items.size(), size);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string value = NamedCodePageValue(items[i]);
            std::string lower = value;
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto selected = static_cast<std::size_t>(NamedCodePageItemIndex(list, lower));
            EXPECT_EQ(NamedCodePageValue(items[selected]), value) << items[i];
            EXPECT_LE(selected, i);
        }
    }
    EXPECT_EQ(NamedCodePageValue("Latin 2 (Cyrillic II/Slavic)(852)"), "852");
    EXPECT_EQ(NamedCodePageValue("USA(USA)"), "USA");
    EXPECT_EQ(NamedCodePageValue("LatinI(1252)"), "1252");
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "usa"), 0);
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "USA"), 0) << "no match is item 0 as well";
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "1258"), 32) << "the first Vietnam item";
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Epl, "852"), 13);
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Zpl, "936"), 19);
}

TEST(NumberedCodePages, TablesHaveTheirEntriesAndTextsInTheirForm) {
    const std::pair<NumberedCodePageTable, std::size_t> sizes[] = {
        {NumberedCodePageTable::Pc, 41},      {NumberedCodePageTable::Cp, 43},
        {NumberedCodePageTable::Esc, 28},     {NumberedCodePageTable::Wide, 39},
        {NumberedCodePageTable::Default, 43}, {NumberedCodePageTable::None, 0}};
    for (const auto& [table, size] : sizes) {
        const auto pairs = NumberedCodePageList(table);
        EXPECT_EQ(pairs.size(), size);
        std::set<std::string> values;
        for (const auto& p : pairs) {
            EXPECT_EQ(p.text.rfind(p.value + " : ", 0), 0u) << p.text;
            values.insert(p.value);
            // The printer value selects its entry, the entry's text gives the value back.
            EXPECT_EQ(PairValueOf(pairs, PairTextOf(pairs, p.value)), p.value);
        }
        EXPECT_EQ(values.size(), size) << "every number once";
    }
    EXPECT_EQ(NumberedCodePageList(NumberedCodePageTable::Pc).front().text,
              "0 : U.S.A., Standard Europe : PC437");
    EXPECT_EQ(PairTextOf(NumberedCodePageList(NumberedCodePageTable::Cp), "43"),
              "43 : East Europe，Latvian 2 : CP_755");
    const auto byDefault = NumberedCodePageList(NumberedCodePageTable::Default);
    EXPECT_EQ(PairTextOf(byDefault, "77"), "77 : Thai Character Code 11,  TIS11 : CP_THAI11");
    EXPECT_EQ(PairTextOf(byDefault, "5"), "5 : 5 : CP_755");
    const auto wide = NumberedCodePageList(NumberedCodePageTable::Wide);
    EXPECT_EQ(PairIndexOfValue(wide, "20"), -1);
    EXPECT_EQ(PairIndexOfValue(wide, "21"), -1);
    EXPECT_EQ(PairTextOf(wide, "1"), "1 : Japanese Katakana : Katakana");
    EXPECT_EQ(wide.back().value, "113");
}

TEST(NumberedCodePages, TheFirstMatchingGroupChoosesTheTable) {
    using T = NumberedCodePageTable;
    struct Case {
        NumberedCodePageModels models;
        T table;
    };
    const Case cases[] = {
        {{true, true, true, true, 1}, T::Pc},          {{false, true, true, true, 1}, T::Cp},
        {{false, false, true, true, 1}, T::None},      {{false, false, true, false, 3}, T::Pc},
        {{false, false, true, false, 0}, T::Esc},      {{false, false, false, true, 1}, T::Wide},
        {{false, false, false, false, 1}, T::Default},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseNumberedCodePageTable(c.models), c.table);
}

TEST(SmallLists, PairsOfTheNumberedKeyWindows) {
    EXPECT_EQ(AntiAdhesiveMaximum(false, false), 127);
    EXPECT_EQ(AntiAdhesiveMaximum(true, false), 255);
    EXPECT_EQ(AntiAdhesiveMaximum(false, true), 255);
    const auto anti = AntiAdhesiveList(127, "Off");
    ASSERT_EQ(anti.size(), 128u);
    EXPECT_EQ(anti[0], (ValuePair{"0", "Off"}));
    EXPECT_EQ(anti[127], (ValuePair{"127", "127"}));
    EXPECT_EQ(PairValueOf(anti, "Off"), "0");
    EXPECT_EQ(PairTextOf(anti, "12"), "12");
    const auto fine = HeatingFineTuneList();
    ASSERT_EQ(fine.size(), 81u);
    EXPECT_EQ(fine.front().value, "50");
    EXPECT_EQ(fine.back().text, "130");
    EXPECT_EQ(OnOffPairs(), (std::vector<ValuePair>{{"1", "ON"}, {"0", "OFF"}}));
    EXPECT_EQ(PairValueOf(OnOffPairs(), "OFF"), "0");
    EXPECT_EQ(PairTextOf(OnOffPairs(), "1"), "ON");
    EXPECT_EQ(PairValueOf(ReprintSwitchList("yes", "no"), "no"), "0");
    EXPECT_EQ(PairTextOf(TulkarPaperList("a", "b", "c"), "2"), "c");
    EXPECT_EQ(CutterSwitchList("closed", "open")[0], (ValuePair{"0", "closed"}));
    EXPECT_EQ(PairValueOf(OnOffPairs(), "maybe"), "");
    EXPECT_EQ(PairIndexOfValue(OnOffPairs(), "0"), 1);
}

} // namespace
} // namespace vorn
