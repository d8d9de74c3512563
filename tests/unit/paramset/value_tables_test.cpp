// The value lists of the parameter windows, each read in both directions: what a stored value shows,
// and what a chosen item stores.

#include "paramset/value_tables.h"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>
#include <span>

namespace vorn {
namespace {

// --- the lists as the value tables give them, item by item -----------------------------------------

// The block code-page list, item and number, in list order.
const std::pair<const char*, int> kBlockCodePageList[] = {
    {"Default", 0},
    {"PC437(USA:Standard Europe)", 0},
    {"Katakana", 1},
    {"PC850(Multilingual)", 2},
    {"PC860(Portuguese)", 3},
    {"PC863(Canadian-French)", 4},
    {"PC865(Nordic)", 5},
    {"PC857(Turkish)", 13},
    {"PC737(Greek)", 14},
    {"ISO8859-7(Greek)", 15},
    {"WPC1252", 16},
    {"PC866(Cyrillic #2)", 17},
    {"PC852(Latin 2)", 18},
    {"PC858(Euro)", 19},
    {"KU42", 20},
    {"TIS11(Thai)", 21},
    {"TIS18(Thai)", 26},
    {"PC720", 32},
    {"WPC775", 33},
    {"PC855(Cyrillic)", 34},
    {"PC862(Hebrew)", 36},
    {"PC864(Arabic)", 37},
    {"ISO8859-2(Latin2)", 39},
    {"ISO8859-15(Latin9)", 40},
    {"WPC1250", 45},
    {"WPC1251(Cyrillic)", 46},
    {"WPC1253", 47},
    {"WPC1254", 48},
    {"WPC1255", 49},
    {"WPC1256", 50},
    {"WPC1257", 51},
    {"WPC1258", 52},
    {"MIK(Cyrillic/Bulgarian)", 54},
    {"CP755(East Europe,Latvian 2)", 55},
    {"Iran", 56},
    {"Iran II", 57},
    {"Latvian", 58},
    {"ISO-8859-1(West Europe)", 59},
    {"ISO-8859-3(Latin 3)", 60},
    {"ISO-8859-4(Baltic)", 61},
    {"ISO-8859-5(Cyrillic)", 62},
    {"ISO-8859-6(Arabic)", 63},
    {"ISO-8859-8(Hebrew)", 64},
    {"ISO-8859-9(Turkish)", 65},
    {"PC856", 66},
    {"ABICOMP", 67},
};
// The position in this array is the stored number, from 0 for U.S.A. to 15 for China, so an entry
// put in the middle would renumber those after it.
const char* const kCharacterSets[] = {
    "U.S.A.", "France",     "Germany",  "U.K.",  "Denmark I", "Sweden",           "Italy", "Spain I", "Japan",
    "Norway", "Denmark II", "Spain II", "Latin", "Korea",     "Slovenia/Croatia", "China"};
// The text in the last parentheses is what an item sends. "Vietnam(1258)" stands at positions 32
// and 47, so a reply of 1258 cannot tell the two apart and selects 32.
const char* const kTscCodePages[] = {"USA(USA)",
                                     "British(BRI)",
                                     "German(GER)",
                                     "French(FRE)",
                                     "Danish(DAN)",
                                     "Italian(ITA)",
                                     "Spanish(SPA)",
                                     "Swedish(SWE)",
                                     "Swiss(SWI)",
                                     "United States(437)",
                                     "Greek(737)",
                                     "Multilingual(850)",
                                     "Greek1(851)",
                                     "Slavic(852)",
                                     "Cyrillic(855)",
                                     "Turkish(857)",
                                     "Portuguese(860)",
                                     "Icelandic(861)",
                                     "Hebrew(862)",
                                     "Canadian/French(863)",
                                     "Arabic(864)",
                                     "Nordic(865)",
                                     "Russian(866)",
                                     "Greek2(869)",
                                     "Central Europe(1250)",
                                     "Cyrillic(1251)",
                                     "LatinI(1252)",
                                     "Greek(1253)",
                                     "Turkish(1254)",
                                     "Hebrew(1255)",
                                     "Arabic(1256)",
                                     "Baltic(1257)",
                                     "Vietnam(1258)",
                                     "Latin1(8859-1)",
                                     "Latin2(8859-2)",
                                     "Latin3(8859-3)",
                                     "Baltic(8859-4)",
                                     "Cyrillic(8859-5)",
                                     "Arabic(8859-6)",
                                     "Greek(8859-7)",
                                     "Hebrew(8859-8)",
                                     "Turkish(8859-9)",
                                     "Latin6(8859-10)",
                                     "Latin9(8859-15)",
                                     "Simplified Chinese GBK(936)",
                                     "Traditional Chinese Big5(950)",
                                     "Japanese Shift-JIS(932)",
                                     "Vietnam(1258)"};
// The wording differs from the TSC list while the sent part can be the same: "U.K.(BRI)" here and
// "British(BRI)" there both send BRI. No sent value occurs twice in this list.
const char* const kZplCodePages[] = {"USA(USA)",
                                     "U.K.(BRI)",
                                     "German(GER)",
                                     "French(FRE)",
                                     "Denmark/Norway(DAN)",
                                     "Italy(ITA)",
                                     "Spain(SPA)",
                                     "Sweden/Finland(SWE)",
                                     "Swiss(SWI)",
                                     "Latin(850)",
                                     "Arabic(864)",
                                     "Central and Eastern European Latin(1250)",
                                     "Cyrillic(1251)",
                                     "Latin(1252)",
                                     "Modern Greek(1253)",
                                     "Turkish(1254)",
                                     "Hebrew(1255)",
                                     "Arabic(1256)",
                                     "Vietnam(1258)",
                                     "Simplified Chinese GBK(936)",
                                     "Shift-JIS(932)"};
// "Latin 2 (Cyrillic II/Slavic)(852)" has two pairs of parentheses, which is why the sent value
// has to be taken from the last pair and not the first.
const char* const kEplCodePages[] = {"USA(USA)",        "British(BRI)",
                                     "German(GER)",     "French(FRE)",
                                     "Danish(DAN)",     "Italian(ITA)",
                                     "Spanish(SPA)",    "Swedish(SWE)",
                                     "Swiss(SWI)",      "English - US(437)",
                                     "Greek(737)",      "Latin 1(850)",
                                     "Greek 1(851)",    "Latin 2 (Cyrillic II/Slavic)(852)",
                                     "Cyrillic(855)",   "Turkish(857)",
                                     "Portuguese(860)", "Icelandic(861)",
                                     "Hebrew(862)",     "French/Canadian(863)",
                                     "Nordic(865)",     "Cyrillic CIS 1(866)",
                                     "Greek 2(869)",    "Latin 2(1250)",
                                     "Cyrillic(1251)",  "Latin 1(1252)",
                                     "Greek(1253)",     "Turkish(1254)",
                                     "Hebrew(1255)"};
// Each pair holds the stored value and the last part of the entry's text; the description between
// them is left out. Values are unique but code pages are not: 0 and 19 both name PC437.
const std::pair<const char*, const char*> kPcTable[] = {
    {"0", "PC437"},        {"16", "PC850"},           {"18", "PC874"},
    {"19", "PC437"},       {"21", "PC860"},           {"22", "PC863"},
    {"23", "PC865"},       {"24", "PC866"},           {"25", "PC852"},
    {"26", "PC858"},       {"27", "PC857"},           {"28", "PC737"},
    {"29", "WPC1252"},     {"30", "PC720"},           {"31", "WPC775"},
    {"32", "PC855"},       {"33", "PC862"},           {"34", "PC864"},
    {"35", "WPC1250"},     {"36", "WPC1251"},         {"37", "WPC1253"},
    {"38", "WPC1254"},     {"39", "WPC1255"},         {"40", "WPC1256"},
    {"41", "WPC1257"},     {"42", "WPC1258"},         {"43", "WPC755"},
    {"44", "PC856"},       {"45", "ISO-8859-1"},      {"46", "ISO-8859-2"},
    {"47", "ISO-8859-3"},  {"48", "ISO-8859-4"},      {"49", "ISO-8859-5"},
    {"50", "ISO-8859-6"},  {"51", "ISO-8859-8"},      {"52", "ISO-8859-9"},
    {"53", "ISO-8859-15"}, {"54", "Korea"},           {"55", "Traditional Chinese"},
    {"56", "Japanese"},    {"57", "Simplied Chinese"}};
// Uses the numbers of the table above plus 17 and 58, which makes 43 entries against 41. A number
// may mean something else here: 18 is WPC1253, where the table above has PC874. The spelling of
// the names differs too, such as CP_437 for PC437.
const std::pair<const char*, const char*> kCpTable[] = {
    {"0", "CP_437"},      {"16", "CP_850"},           {"17", "WPC1252"},    {"18", "WPC1253"},
    {"19", "CP_437"},     {"21", "CP_860"},           {"22", "CP_863"},     {"23", "CP_865"},
    {"24", "CP_866"},     {"25", "CP_852"},           {"26", "CP_858"},     {"27", "CP_857"},
    {"28", "CP_737"},     {"29", "WPC1252"},          {"30", "CP_720"},     {"31", "WPC775"},
    {"32", "CP_855"},     {"33", "CP_862"},           {"34", "CP_864"},     {"35", "WPC1250"},
    {"36", "WPC1251"},    {"37", "WPC1253"},          {"38", "WPC1254"},    {"39", "WPC1255"},
    {"40", "WPC1256"},    {"41", "WPC1257"},          {"42", "WPC1258"},    {"43", "CP_755"},
    {"44", "PC856"},      {"45", "ISO-8859-1"},       {"46", "ISO8859-2"},  {"47", "ISO-8859-3"},
    {"48", "ISO-8859-4"}, {"49", "ISO-8859-5"},       {"50", "ISO-8859-6"}, {"51", "ISO-8859-8"},
    {"52", "ISO-8859-9"}, {"53", "ISO8859-15"},       {"54", "Korea"},      {"55", "Traditional Chinese"},
    {"56", "Japanese"},   {"57", "Simplied Chinese"}, {"58", "Null"}};
// These 28 entries also feed the wide table, which takes them over without 20 and 21. A change
// here therefore alters what is expected of both tables.
const std::pair<const char*, const char*> kEscTable[] = {
    {"0", "PC437"},    {"2", "PC850"},    {"3", "PC860"},    {"4", "PC863"},      {"5", "PC865"},
    {"13", "PC857"},   {"14", "PC737"},   {"16", "WPC1252"}, {"17", "PC866"},     {"18", "PC852"},
    {"19", "PC858"},   {"20", "KU42"},    {"21", "TIS11"},   {"32", "PC720"},     {"33", "WPC775"},
    {"34", "PC855"},   {"36", "PC862"},   {"37", "PC864"},   {"39", "ISO8859-2"}, {"40", "ISO8859-15"},
    {"45", "WPC1250"}, {"46", "WPC1251"}, {"47", "WPC1253"}, {"48", "WPC1254"},   {"49", "WPC1255"},
    {"50", "WPC1256"}, {"51", "WPC1257"}, {"52", "WPC1258"}};
// This table has its own numbering and no entry for 0: 1 is CP_437 here, while 1 in the wide table
// is Katakana. Values cannot be carried from one table to another without going through the code
// page name.
const std::pair<const char*, const char*> kDefaultTable[] = {
    {"1", "CP_437"},         {"2", "CP_KATAKANA"},   {"3", "CP_720"},        {"4", "CP_737"},
    {"5", "CP_755"},         {"8", "CP_775"},        {"9", "CP_850"},        {"12", "CP_853"},
    {"14", "CP_855"},        {"15", "CP_856"},       {"16", "CP_857"},       {"17", "CP_858"},
    {"19", "CP_860"},        {"21", "CP_862"},       {"22", "CP_863"},       {"23", "CP_864"},
    {"24", "CP_865"},        {"25", "CP_866"},       {"36", "CP_1250"},      {"37", "CP_1251"},
    {"38", "CP_1252"},       {"39", "CP_1253"},      {"40", "CP_1254"},      {"41", "CP_1255"},
    {"42", "CP_1256"},       {"43", "CP_1257"},      {"44", "CP_1258"},      {"62", "CP_ISO8859_1"},
    {"63", "CP_ISO8859_2"},  {"64", "CP_ISO8859_3"}, {"65", "CP_ISO8859_4"}, {"66", "CP_ISO8859_5"},
    {"67", "CP_ISO8859_6"},  {"68", "CP_ISO8859_7"}, {"69", "CP_ISO8859_8"}, {"70", "CP_ISO8859_9"},
    {"73", "CP_ISO8859_15"}, {"77", "CP_THAI11"},    {"82", "CP_THAI18"},    {"84", "CP_MIK"},
    {"85", "CP_IRAN"},       {"86", "CP_IRANII"},    {"87", "CP_LATVIAN"}};
// The wide table's own entries after the ESC entries it keeps.
const std::pair<const char*, const char*> kWideTail[] = {
    {"1", "Katakana"},          {"59", "ISO-8859-1"},           {"60", "ISO-8859-3"},
    {"61", "ISO-8859-4"},       {"62", "ISO-8859-5"},           {"63", "ISO-8859-6"},
    {"64", "ISO-8859-8"},       {"65", "ISO-8859-9"},           {"66", "PC856"},
    {"110", "Korea"},           {"111", "Traditional Chinese"}, {"112", "Japanese"},
    {"113", "Simplied Chinese"}};

// Works on a copy and leaves the caller's text alone, so the tests can use it for both the sent
// values and the shown names.
std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// The code page an entry's text names: the part after its last " : ".
std::string CodePageOfEntry(const std::string& text) {
    // Searching from the end skips the separator after the number: "77 : Thai Character Code 11,
    // TIS11 : CP_THAI11" gives "CP_THAI11". The 3 is the length of the separator. A text without
    // one gives an empty string, which matches none of the expected names.
    const auto at = text.rfind(" : ");
    return at == std::string::npos ? std::string() : text.substr(at + 3);
}

// Goes from the stored number to the list position and then to the text at that position. Indexing
// directly relies on the position being valid for every number, which holds because an unknown
// number gives item 0 and not -1.
std::string ItemOfBlockNumber(int number) {
    return std::string(BlockCodePageItems()[static_cast<std::size_t>(BlockCodePageItemIndex(number))]);
}

TEST(BlockCodePages, TheListHolds46ItemsFromDefaultToAbicomp) {
    const auto items = BlockCodePageItems();
    // This check ends the test when the size is wrong, so the fixed positions read below exist.
    ASSERT_EQ(items.size(), 46u);
    EXPECT_EQ(items.front(), "Default");
    EXPECT_EQ(items[1], "PC437(USA:Standard Europe)");
    EXPECT_EQ(items[24], "WPC1250");
    EXPECT_EQ(items.back(), "ABICOMP");
    // A set drops repeated texts, so a duplicate item would make its size smaller than 46.
    EXPECT_EQ(std::set<std::string_view>(items.begin(), items.end()).size(), 46u) << "no item twice";
}

// The two directions are not mirror images. Number 0 belongs to both "Default" and the PC437 item
// and shows the first, while both names store 0. Unknown numbers show "Default" and unknown names
// store 0.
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
    // Looking up a name covers more than the list does: 67 gives CP790 and 68 gives MONGOLIAN, and
    // neither is an item a user can pick.
    EXPECT_EQ(BlockCodePageName(67), "CP790");
    EXPECT_EQ(BlockCodePageName(68), "MONGOLIAN");
}

TEST(BlockCodePages, EveryItemReadsBackAsAnItemWithTheSameNumber) {
    for (const auto item : BlockCodePageItems()) {
        if (item == "ABICOMP")
            continue; // 67 reads as CP790, which the list does not show
        const int number = BlockCodePageNumber(item);
        // Numbers are compared, not names, because a name may change on the way: the PC437 item
        // stores 0, which reads back as "Default", and that stores 0 again.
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
    // A negative number falls back to item 0 in the same way as one past the end, so a caller can
    // use the result as a position without checking it.
    EXPECT_EQ(CharacterSetItemIndex(-1), 0);
}

TEST(SpeedList, TheFirstIpsListWithTheModelAndAComma) {
    // Membership is tested on the model name with a comma on both sides, so these strings begin
    // with a comma and each full member also ends with one. "Trail" has no comma after it and is
    // left out on purpose. The transparent comparator lets find take a string_view without
    // building a string.
    const std::map<std::string, std::string, std::less<>> lists = {
        {"IPS4", ",Both,Trail"}, {"IPS7", ",Both,Seven,"}, {"IPS10", ",Ten,"}};
    // An absent key reads as an empty string, in which no model can be found, so the search simply
    // goes on to the next list.
    const CatalogueListReader read = [&](std::string_view key) {
        const auto it = lists.find(key);
        return it == lists.end() ? std::string() : it->second;
    };
    EXPECT_EQ(SpeedMaximum("Both", read, false), 4) << "IPS4 is tested before IPS7";
    EXPECT_EQ(SpeedMaximum("Seven", read, false), 7);
    EXPECT_EQ(SpeedMaximum("Ten", read, false), 10);
    // A model found in no list gets 3, the lowest of the maxima seen here.
    EXPECT_EQ(SpeedMaximum("Nobody", read, false), 3);
    // "Ten" alone would give 10; the flag overrides the lists and holds it at 4.
    EXPECT_EQ(SpeedMaximum("Ten", read, true), 4) << "GroupSpeedMax4 wins";
    EXPECT_EQ(SpeedMaximum("Trail", read, false), 3) << "without the trailing comma it is no member";
    // Speeds start at 2, so a maximum of 4 gives three items and a maximum of 10 gives nine.
    EXPECT_EQ(SpeedItems(4), (std::vector<std::string>{"2", "3", "4"}));
    EXPECT_EQ(SpeedItems(10).size(), 9u);
    // These lists start at 0 and include the end, so 15 gives sixteen items.
    EXPECT_EQ(NumberedItems(15).size(), 16u);
    EXPECT_EQ(NumberedItems(30).back(), "30");
    const auto heat = HeatAdjustItems();
    // From -50 to 50 in 21 items means steps of 5, with 0 in the middle at position 10.
    ASSERT_EQ(heat.size(), 21u);
    EXPECT_EQ(heat.front(), "-50");
    EXPECT_EQ(heat[10], "0");
    EXPECT_EQ(heat.back(), "50");
}

TEST(NamedWords, EveryWordTranslatesBothWays) {
    // The outer position is the list number passed to NamedWords and the inner position is the
    // number a word stands for. The same word can have different numbers: "off" is 1 in list 0 and
    // 0 in list 2. Spelling counts, since the words are compared exactly.
    const std::vector<std::vector<std::string>> expected = {{"on", "off"},
                                                            {"gap", "black mark", "continuous"},
                                                            {"off", "tear", "peel", "cutter"},
                                                            {"fixed", "auto"},
                                                            {"feed", "calibation", "length", "none"},
                                                            {"standard", "alternate", "alternate-2"},
                                                            {"tear", "peel", "cutter"},
                                                            {"wpa", "wep1", "wep2"}};
    // Stops the test before expected is indexed by a list number it does not have.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kNamedWordListCount));
    for (int list = 0; list < kNamedWordListCount; ++list) {
        const auto words = NamedWords(list);
        ASSERT_EQ(words.size(), expected[static_cast<std::size_t>(list)].size()) << list;
        for (std::size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i], expected[static_cast<std::size_t>(list)][i]);
            // Getting i back also shows that no word occurs twice in its list, because a repeated
            // word would return its earlier position.
            EXPECT_EQ(NamedWordPosition(list, words[i]), static_cast<int>(i));
            EXPECT_EQ(NamedWord(list, static_cast<int>(i)), words[i]);
        }
    }
    EXPECT_EQ(NamedWordPosition(1, "Gap"), 0) << "a reply is compared exactly";
    EXPECT_EQ(NamedWordPosition(1, "black mark"), 1);
    EXPECT_EQ(NamedWordPosition(6, "cutter"), 2);
    // List 6 has positions 0 to 2, so 3 lies just past its end and gives an empty word instead of
    // reading beyond the list.
    EXPECT_EQ(NamedWord(6, 3), "");
}

// Follows the full round trip of an item: its sent value, the lower-case reply, and the item that
// reply selects. The value must survive, but the position need not.
TEST(NamedCodePages, EachItemSendsItsLastParenthesesAndItsReplySelectsTheFirstSuchItem) {
    const std::pair<NamedCodePageList, std::size_t> sizes[] = {
        {NamedCodePageList::Tsc, 48}, {NamedCodePageList::Zpl, 21}, {NamedCodePageList::Epl, 29}};
    for (const auto& [list, size] : sizes) {
        const auto items = NamedCodePageItems(list);
        ASSERT_EQ(items.size(), size);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string value = NamedCodePageValue(items[i]);
            std::string lower = value;
            // Replies are looked up in lower case, so the value has to be lowered before it is
            // handed back; "USA" unlowered matches nothing.
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto selected = static_cast<std::size_t>(NamedCodePageItemIndex(list, lower));
            // Values are compared because a duplicate selects its first occurrence: item 47 of the
            // TSC list comes back as item 32, and both send 1258. The position can therefore be
            // smaller than i but not larger.
            EXPECT_EQ(NamedCodePageValue(items[selected]), value) << items[i];
            EXPECT_LE(selected, i);
        }
    }
    EXPECT_EQ(NamedCodePageValue("Latin 2 (Cyrillic II/Slavic)(852)"), "852");
    EXPECT_EQ(NamedCodePageValue("USA(USA)"), "USA");
    EXPECT_EQ(NamedCodePageValue("LatinI(1252)"), "1252");
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "usa"), 0);
    // Item 0 is also the answer for no match, so a result of 0 does not by itself prove that the
    // reply was recognised.
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "USA"), 0) << "no match is item 0 as well";
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Tsc, "1258"), 32) << "the first Vietnam item";
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Epl, "852"), 13);
    EXPECT_EQ(NamedCodePageItemIndex(NamedCodePageList::Zpl, "936"), 19);
}

TEST(NumberedCodePages, TablesHaveTheirEntriesAndTextsInTheirForm) {
    // The wide table has 39 entries: the 28 ESC entries without two of them, plus 13 of its own.
    // None has no entries, so the loop below does not run for it and only the sizes are compared.
    const std::pair<NumberedCodePageTable, std::size_t> sizes[] = {
        {NumberedCodePageTable::Pc, 41},      {NumberedCodePageTable::Cp, 43},
        {NumberedCodePageTable::Esc, 28},     {NumberedCodePageTable::Wide, 39},
        {NumberedCodePageTable::Default, 43}, {NumberedCodePageTable::None, 0}};
    for (const auto& [table, size] : sizes) {
        const auto pairs = NumberedCodePageList(table);
        EXPECT_EQ(pairs.size(), size);
        std::set<std::string> values;
        for (const auto& p : pairs) {
            // With a start position of 0, rfind can match only at the very beginning, which makes
            // this a test that the text starts with its own value and separator.
            EXPECT_EQ(p.text.rfind(p.value + " : ", 0), 0u) << p.text;
            values.insert(p.value);
            // The printer value selects its entry, the entry's text gives the value back.
            EXPECT_EQ(PairValueOf(pairs, PairTextOf(pairs, p.value)), p.value);
        }
        // A repeated value would be stored once in the set and leave it smaller than the table.
        EXPECT_EQ(values.size(), size) << "every number once";
    }
    EXPECT_EQ(NumberedCodePageList(NumberedCodePageTable::Pc).front().text,
              "0 : U.S.A., Standard Europe : PC437");
    // The comma in this text is the full-width character, and the texts are compared byte by byte,
    // so an ASCII comma would not match.
    EXPECT_EQ(PairTextOf(NumberedCodePageList(NumberedCodePageTable::Cp), "43"),
              "43 : East Europe，Latvian 2 : CP_755");
    const auto byDefault = NumberedCodePageList(NumberedCodePageTable::Default);
    EXPECT_EQ(PairTextOf(byDefault, "77"), "77 : Thai Character Code 11,  TIS11 : CP_THAI11");
    // Where an entry has no description of its own, the number stands in its place, so the text
    // still has three parts.
    EXPECT_EQ(PairTextOf(byDefault, "5"), "5 : 5 : CP_755");
    const auto wide = NumberedCodePageList(NumberedCodePageTable::Wide);
    // 20 and 21 exist in the ESC table but not in this one, and a missing value gives -1. That
    // differs from the block and named lists, whose lookups fall back to item 0.
    EXPECT_EQ(PairIndexOfValue(wide, "20"), -1);
    EXPECT_EQ(PairIndexOfValue(wide, "21"), -1);
    EXPECT_EQ(PairTextOf(wide, "1"), "1 : Japanese Katakana : Katakana");
    EXPECT_EQ(wide.back().value, "113");
}

// The flags are tested from left to right and the first one set decides, whatever the later ones
// hold. The number matters once the third flag decides: 0 gives Esc, 1 gives None and 3 gives Pc.
TEST(NumberedCodePages, TheFirstMatchingGroupChoosesTheTable) {
    using T = NumberedCodePageTable;
    struct Case {
        NumberedCodePageModels models;
        T table;
    };
    // The third case shows that None is a final answer: the fourth flag is set as well, yet the
    // choice does not go on to Wide. In the last case the number is 1 again, but with no flag set
    // the result is Default.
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
    // Either flag alone raises the maximum from 127 to 255.
    EXPECT_EQ(AntiAdhesiveMaximum(true, false), 255);
    EXPECT_EQ(AntiAdhesiveMaximum(false, true), 255);
    const auto anti = AntiAdhesiveList(127, "Off");
    // The range includes both ends, so a maximum of 127 gives 128 pairs. Value 0 shows the text
    // passed in, and the other values show their own number.
    ASSERT_EQ(anti.size(), 128u);
    EXPECT_EQ(anti[0], (ValuePair{"0", "Off"}));
    EXPECT_EQ(anti[127], (ValuePair{"127", "127"}));
    EXPECT_EQ(PairValueOf(anti, "Off"), "0");
    EXPECT_EQ(PairTextOf(anti, "12"), "12");
    const auto fine = HeatingFineTuneList();
    // 50 to 130 with both ends included makes 81 entries.
    ASSERT_EQ(fine.size(), 81u);
    EXPECT_EQ(fine.front().value, "50");
    EXPECT_EQ(fine.back().text, "130");
    // ON comes first, so in this list the position is not the value: "0" is found at position 1.
    EXPECT_EQ(OnOffPairs(), (std::vector<ValuePair>{{"1", "ON"}, {"0", "OFF"}}));
    EXPECT_EQ(PairValueOf(OnOffPairs(), "OFF"), "0");
    EXPECT_EQ(PairTextOf(OnOffPairs(), "1"), "ON");
    EXPECT_EQ(PairValueOf(ReprintSwitchList("yes", "no"), "no"), "0");
    // The three texts are numbered from 0, so value 2 shows the third one.
    EXPECT_EQ(PairTextOf(TulkarPaperList("a", "b", "c"), "2"), "c");
    EXPECT_EQ(CutterSwitchList("closed", "open")[0], (ValuePair{"0", "closed"}));
    // An unknown text gives an empty value, which stays distinct from the valid value "0".
    EXPECT_EQ(PairValueOf(OnOffPairs(), "maybe"), "");
    EXPECT_EQ(PairIndexOfValue(OnOffPairs(), "0"), 1);
}

TEST(ValueTables, TheBlockCodePagesEntryByEntryBothWays) {
    const auto items = BlockCodePageItems();
    ASSERT_EQ(items.size(), std::size(kBlockCodePageList));
    // The translation table: the list with CP790 before ABICOMP, then three names the list lacks.
    std::vector<std::pair<std::string, int>> translation(std::begin(kBlockCodePageList),
                                                         std::end(kBlockCodePageList));
    // Inserting at end() - 1 puts CP790 in front of ABICOMP. Both have number 67 and the first one
    // wins, so 67 reads as CP790; appended after ABICOMP, it would lose.
    translation.insert(translation.end() - 1, {"CP790", 67});
    // PC775 shares 33 with WPC775 and must come after it, so that 33 still shows WPC775. The total
    // is 46 + 1 + 3 = 50.
    translation.insert(translation.end(), {{"MONGOLIAN", 68}, {"VISCII", 69}, {"PC775", 33}});
    ASSERT_EQ(translation.size(), 50u);

    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], kBlockCodePageList[i].first) << "item " << i;
        EXPECT_EQ(BlockCodePageNumber(kBlockCodePageList[i].first), kBlockCodePageList[i].second)
            << kBlockCodePageList[i].first;
    }
    // In this direction every name counts, including the ones that lose when a number is looked
    // up: ABICOMP and CP790 both give 67.
    for (const auto& [name, number] : translation)
        EXPECT_EQ(BlockCodePageNumber(name), number) << name;
    // Every byte: the first entry with its number, and the list item of that name (item 0 when none).
    for (int number = 0; number < 256; ++number) {
        // The expected name is worked out by a plain search from the front, which gives the first
        // name wherever a number occurs twice.
        const auto first = std::find_if(translation.begin(), translation.end(),
                                        [&](const auto& entry) { return entry.second == number; });
        const std::string name = first == translation.end() ? "Default" : first->first;
        EXPECT_EQ(BlockCodePageName(number), name) << number;
        // Starts at item 0 and stays there when the list lacks the name. Number 67 gives CP790,
        // which is no item, and so ends at 0; number 26 gives "TIS18(Thai)" and ends at 16.
        int item = 0;
        // The names are compared without regard to case, and the search stops at the first equal
        // item.
        for (std::size_t i = 0; i < items.size(); ++i)
            if (Lower(items[i]) == Lower(name)) {
                item = static_cast<int>(i);
                break;
            }
        EXPECT_EQ(BlockCodePageItemIndex(number), item) << number;
    }
}

TEST(ValueTables, TheCharacterSetsEntryByEntryBothWays) {
    const auto items = CharacterSetItems();
    // Comparing the sizes first keeps the loop inside kCharacterSets and also catches an entry
    // that one side has and the other lacks.
    ASSERT_EQ(items.size(), std::size(kCharacterSets));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i], kCharacterSets[i]);
        // The position goes in as the stored number and has to come out unchanged.
        EXPECT_EQ(CharacterSetItemIndex(static_cast<int>(i)), static_cast<int>(i)) << kCharacterSets[i];
    }
}

TEST(ValueTables, TheNamedCodePagesEntryByEntryBothWays) {
    struct Table {
        NamedCodePageList list;
        // A span lets one struct refer to arrays of 48, 21 and 29 entries without copying them.
        // The arrays live as long as the program, so the views stay valid.
        std::span<const char* const> expected;
    };
    const Table tables[] = {{NamedCodePageList::Tsc, kTscCodePages},
                            {NamedCodePageList::Zpl, kZplCodePages},
                            {NamedCodePageList::Epl, kEplCodePages}};
    for (const auto& t : tables) {
        const auto items = NamedCodePageItems(t.list);
        ASSERT_EQ(items.size(), t.expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string_view text = t.expected[i];
            EXPECT_EQ(items[i], text) << "item " << i;
            // Sent: the text inside the last parentheses; a reply of it, lower-cased, selects the
            // first item that sends it.
            const auto open = text.rfind('(');
            // The length leaves out both parentheses: for "USA(USA)" the size is 8 and open is 3,
            // so 8 - 3 - 2 = 3 characters remain. This requires each text to end with its closing
            // parenthesis.
            const std::string sent(text.substr(open + 1, text.size() - open - 2));
            EXPECT_EQ(NamedCodePageValue(items[i]), sent) << text;
            // Searches from the front for the first item with the same sent value. It stops at i
            // at the latest, as long as item i sends what was just compared; for the second
            // Vietnam item it stops at 32 instead of 47.
            std::size_t first = 0;
            while (NamedCodePageValue(t.expected[first]) != sent)
                ++first;
            // The value is lowered here because a reply arrives in lower case; for numeric values
            // such as "852" this changes nothing.
            EXPECT_EQ(NamedCodePageItemIndex(t.list, Lower(sent)), static_cast<int>(first)) << text;
        }
    }
}

TEST(ValueTables, TheNumberedCodePageTablesEntryByEntryBothWays) {
    // Built at run time from the ESC entries so that the shared part is written down once.
    std::vector<std::pair<const char*, const char*>> wide;
    // The entries hold plain char pointers, and comparing those would compare addresses;
    // string_view makes it a comparison of the text.
    for (const auto& entry : kEscTable)
        if (std::string_view(entry.first) != "20" && std::string_view(entry.first) != "21")
            wide.push_back(entry);
    // The own entries go to the end, after the 26 that were kept. The order matters because the
    // tables are compared position by position below.
    wide.insert(wide.end(), std::begin(kWideTail), std::end(kWideTail));
    struct Table {
        NumberedCodePageTable table;
        // A vector of its own, and not a view, lets the fixed arrays and the assembled wide table
        // be handled alike.
        std::vector<std::pair<const char*, const char*>> expected;
    };
    // The two pointers in each inner pair of braces are the start and end of a range, so the
    // vector copies the whole array.
    const Table tables[] = {
        {NumberedCodePageTable::Pc, {std::begin(kPcTable), std::end(kPcTable)}},
        {NumberedCodePageTable::Cp, {std::begin(kCpTable), std::end(kCpTable)}},
        {NumberedCodePageTable::Esc, {std::begin(kEscTable), std::end(kEscTable)}},
        {NumberedCodePageTable::Wide, wide},
        {NumberedCodePageTable::Default, {std::begin(kDefaultTable), std::end(kDefaultTable)}},
    };
    for (const auto& t : tables) {
        const auto pairs = NumberedCodePageList(t.table);
        ASSERT_EQ(pairs.size(), t.expected.size()) << static_cast<int>(t.table);
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            // Both parts are char pointers from the expected table; the comparisons below work on
            // text because the other side holds strings.
            const auto& [value, codePage] = t.expected[i];
            EXPECT_EQ(pairs[i].value, value) << static_cast<int>(t.table) << " entry " << i;
            // Just the last part of the text is compared here, so a change in the description
            // between number and code page does not fail this check.
            EXPECT_EQ(CodePageOfEntry(pairs[i].text), codePage) << pairs[i].text;
            // Both lookups return the first match, so they succeed for every entry only if neither
            // a value nor a full text is repeated. Two entries may share a code page, as 0 and 19
            // do with PC437, since their texts still begin with different numbers.
            EXPECT_EQ(PairTextOf(pairs, value), pairs[i].text) << "the printer's value shows its entry";
            EXPECT_EQ(PairValueOf(pairs, pairs[i].text), value) << "the entry sends its value";
        }
    }
}
} // namespace
} // namespace vorn
