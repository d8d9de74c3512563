/*
 * Translates between the values a printer exchanges and the texts a parameter window lists for
 * them, using fixed tables and generated number ranges. Block code pages and character sets are
 * looked up by number, words and named code pages by a reply text and a list position, and
 * numbered code pages through value/text pairs that the Pair functions search. For the numbered
 * pages the caller first picks a table from facts about the model, then has its pairs built.
 * Forward and reverse lookups read the same rows, so the order and spelling of a row matter in
 * both directions. The tables are constant, and the one list built at run time is not changed
 * after its first use.
 */
#include "paramset/value_tables.h"

#include "catalogue/model_group.h"
#include "protocol/frames.h"

#include <array>
#include <utility>

namespace vorn {
namespace {

// One row of a name-to-number translation. Several names may share a number, so the number alone
// does not identify a row and the row order decides which name it reads back as.
struct NamedNumber {
    std::string_view name;
    int number;
};

// The translation behind the block code-page list: the list's names in list order, with CP790 before
// ABICOMP (both 67) and three names the list does not show at the end. Number -> name takes the first
// entry, so 0 reads as "Default" and 33 as "WPC775".
constexpr std::array<NamedNumber, 50> kBlockCodePageTable = {{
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
    {"CP790", 67},
    {"ABICOMP", 67},
    {"MONGOLIAN", 68},
    {"VISCII", 69},
    {"PC775", 33},
}};

/// The list shows the table without the four names only the translation knows.
const std::vector<std::string_view>& BlockCodePageList() {
    // Built on the first call and kept for the life of the program, so spans over it stay valid.
    // The views in it point at string literals and own nothing.
    static const std::vector<std::string_view> items = [] {
        std::vector<std::string_view> out;
        for (const auto& entry : kBlockCodePageTable) {
            // These names must match the table's spelling exactly; a row renamed there but not
            // here would appear in the list. Skipping four of the 50 rows leaves 46 items, so from
            // CP790 on an item's position differs from its row in the table.
            if (entry.name == "CP790" || entry.name == "MONGOLIAN" || entry.name == "VISCII" ||
                entry.name == "PC775")
                continue;
            out.push_back(entry.name);
        }
        return out;
    }();
    return items;
}

// The position in this array is the character set's number: 0 is "U.S.A.", 13 is "Korea" and 15 is
// "China". Inserting or reordering entries would change what existing numbers mean.
constexpr std::array<std::string_view, 16> kCharacterSets = {
    "U.S.A.", "France",     "Germany",  "U.K.",  "Denmark I", "Sweden",           "Italy", "Spain I", "Japan",
    "Norway", "Denmark II", "Spain II", "Latin", "Korea",     "Slovenia/Croatia", "China"};

// The kWords arrays are reached by list number through NamedWords, and a word's position is what
// the lookups return. Here "on" comes first, so position 0 means on and 1 means off.
constexpr std::array<std::string_view, 2> kWords0 = {"on", "off"};
constexpr std::array<std::string_view, 3> kWords1 = {"gap", "black mark", "continuous"};
// Shares three words with kWords6, but the leading "off" shifts them by one: "tear" is position 1
// here and 0 there. A position is therefore meaningful only together with its list number.
constexpr std::array<std::string_view, 4> kWords2 = {"off", "tear", "peel", "cutter"};
constexpr std::array<std::string_view, 2> kWords3 = {"fixed", "auto"};
// "calibation" is the printer's own spelling of the word.
constexpr std::array<std::string_view, 4> kWords4 = {"feed", "calibation", "length", "none"};
constexpr std::array<std::string_view, 3> kWords5 = {"standard", "alternate", "alternate-2"};
constexpr std::array<std::string_view, 3> kWords6 = {"tear", "peel", "cutter"};
constexpr std::array<std::string_view, 3> kWords7 = {"wpa", "wep1", "wep2"};

// The text in the last pair of parentheses is the value of an item, and what stands before it is
// for display only. Labels may repeat with different values, as "Greek(737)" and "Greek(1253)" do,
// so only the bracketed part tells them apart.
constexpr std::array<std::string_view, 48> kTscCodePages = {"USA(USA)",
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

// Follows the same item format as kTscCodePages but has its own order: 850 is at position 9 here
// and at 11 in the other two lists. Positions cannot be carried from one list to another.
constexpr std::array<std::string_view, 21> kZplCodePages = {"USA(USA)",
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

// One label here has parentheses of its own, "Latin 2 (Cyrillic II/Slavic)(852)", which is why
// NamedCodePageValue searches from the end of the item.
constexpr std::array<std::string_view, 29> kEplCodePages = {
    "USA(USA)",        "British(BRI)",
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

// One row of a numbered code-page table. The number becomes the pair's value and the start of its
// text; the name ends the text and, except for kDefaultTable, is also the key into
// kRegionOfCodePage.
struct NumberedCodePage {
    int number;
    std::string_view codePage;
};

// PC437 stands under both 0 and 19; the number in each text keeps the two entries distinct. The
// names are keys that must equal those in kRegionOfCodePage to the letter, "Simplied Chinese"
// included. A spelling changed in only one place would make the entry show its number instead of
// its region.
constexpr std::array<NumberedCodePage, 41> kPcTable = {{
    {0, "PC437"},
    {16, "PC850"},
    {18, "PC874"},
    {19, "PC437"},
    {21, "PC860"},
    {22, "PC863"},
    {23, "PC865"},
    {24, "PC866"},
    {25, "PC852"},
    {26, "PC858"},
    {27, "PC857"},
    {28, "PC737"},
    {29, "WPC1252"},
    {30, "PC720"},
    {31, "WPC775"},
    {32, "PC855"},
    {33, "PC862"},
    {34, "PC864"},
    {35, "WPC1250"},
    {36, "WPC1251"},
    {37, "WPC1253"},
    {38, "WPC1254"},
    {39, "WPC1255"},
    {40, "WPC1256"},
    {41, "WPC1257"},
    {42, "WPC1258"},
    {43, "WPC755"},
    {44, "PC856"},
    {45, "ISO-8859-1"},
    {46, "ISO-8859-2"},
    {47, "ISO-8859-3"},
    {48, "ISO-8859-4"},
    {49, "ISO-8859-5"},
    {50, "ISO-8859-6"},
    {51, "ISO-8859-8"},
    {52, "ISO-8859-9"},
    {53, "ISO-8859-15"},
    {54, "Korea"},
    {55, "Traditional Chinese"},
    {56, "Japanese"},
    {57, "Simplied Chinese"},
}};

// Uses the numbers of kPcTable plus 17 and 58, but 18 is WPC1253 here and PC874 there, so a number
// must be read with the table it was chosen from. "Null" has a region row too, which makes the
// last entry "58 : None : Null".
constexpr std::array<NumberedCodePage, 43> kCpTable = {{
    {0, "CP_437"},      {16, "CP_850"},           {17, "WPC1252"},    {18, "WPC1253"},
    {19, "CP_437"},     {21, "CP_860"},           {22, "CP_863"},     {23, "CP_865"},
    {24, "CP_866"},     {25, "CP_852"},           {26, "CP_858"},     {27, "CP_857"},
    {28, "CP_737"},     {29, "WPC1252"},          {30, "CP_720"},     {31, "WPC775"},
    {32, "CP_855"},     {33, "CP_862"},           {34, "CP_864"},     {35, "WPC1250"},
    {36, "WPC1251"},    {37, "WPC1253"},          {38, "WPC1254"},    {39, "WPC1255"},
    {40, "WPC1256"},    {41, "WPC1257"},          {42, "WPC1258"},    {43, "CP_755"},
    {44, "PC856"},      {45, "ISO-8859-1"},       {46, "ISO8859-2"},  {47, "ISO-8859-3"},
    {48, "ISO-8859-4"}, {49, "ISO-8859-5"},       {50, "ISO-8859-6"}, {51, "ISO-8859-8"},
    {52, "ISO-8859-9"}, {53, "ISO8859-15"},       {54, "Korea"},      {55, "Traditional Chinese"},
    {56, "Japanese"},   {57, "Simplied Chinese"}, {58, "Null"},
}};

// Also the base of the wide list, which copies these rows except 20 and 21 and then appends
// kWideTail. A row added here therefore appears in both lists.
constexpr std::array<NumberedCodePage, 28> kEscTable = {{
    {0, "PC437"},      {2, "PC850"},       {3, "PC860"},    {4, "PC863"},    {5, "PC865"},    {13, "PC857"},
    {14, "PC737"},     {16, "WPC1252"},    {17, "PC866"},   {18, "PC852"},   {19, "PC858"},   {20, "KU42"},
    {21, "TIS11"},     {32, "PC720"},      {33, "WPC775"},  {34, "PC855"},   {36, "PC862"},   {37, "PC864"},
    {39, "ISO8859-2"}, {40, "ISO8859-15"}, {45, "WPC1250"}, {46, "WPC1251"}, {47, "WPC1253"}, {48, "WPC1254"},
    {49, "WPC1255"},   {50, "WPC1256"},    {51, "WPC1257"}, {52, "WPC1258"},
}};

// Printers of the wide table take the ESC numbering without the two Korean and Thai pages, Katakana,
// the ISO pages from 59 and the four double-byte pages from 110.
constexpr std::array<NumberedCodePage, 13> kWideTail = {{
    {1, "Katakana"},
    {59, "ISO-8859-1"},
    {60, "ISO-8859-3"},
    {61, "ISO-8859-4"},
    {62, "ISO-8859-5"},
    {63, "ISO-8859-6"},
    {64, "ISO-8859-8"},
    {65, "ISO-8859-9"},
    {66, "PC856"},
    {110, "Korea"},
    {111, "Traditional Chinese"},
    {112, "Japanese"},
    {113, "Simplied Chinese"},
}};

// The numbers overlap those of the other tables with different meanings: 2 is CP_KATAKANA here and
// PC850 in kEscTable. That is why its regions are looked up by number in kDefaultTableRegions and
// not by name.
constexpr std::array<NumberedCodePage, 43> kDefaultTable = {{
    {1, "CP_437"},         {2, "CP_KATAKANA"},   {3, "CP_720"},        {4, "CP_737"},
    {5, "CP_755"},         {8, "CP_775"},        {9, "CP_850"},        {12, "CP_853"},
    {14, "CP_855"},        {15, "CP_856"},       {16, "CP_857"},       {17, "CP_858"},
    {19, "CP_860"},        {21, "CP_862"},       {22, "CP_863"},       {23, "CP_864"},
    {24, "CP_865"},        {25, "CP_866"},       {36, "CP_1250"},      {37, "CP_1251"},
    {38, "CP_1252"},       {39, "CP_1253"},      {40, "CP_1254"},      {41, "CP_1255"},
    {42, "CP_1256"},       {43, "CP_1257"},      {44, "CP_1258"},      {62, "CP_ISO8859_1"},
    {63, "CP_ISO8859_2"},  {64, "CP_ISO8859_3"}, {65, "CP_ISO8859_4"}, {66, "CP_ISO8859_5"},
    {67, "CP_ISO8859_6"},  {68, "CP_ISO8859_7"}, {69, "CP_ISO8859_8"}, {70, "CP_ISO8859_9"},
    {73, "CP_ISO8859_15"}, {77, "CP_THAI11"},    {82, "CP_THAI18"},    {84, "CP_MIK"},
    {85, "CP_IRAN"},       {86, "CP_IRANII"},    {87, "CP_LATVIAN"},
}};

// The language or region each code page serves, as the printers' own configuration pages name them.
// The tables of the older firmware (PC, CP, ESC, wide) share these names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 62> kRegionOfCodePage = {{
    {"PC437", "U.S.A., Standard Europe"},
    {"CP_437", "U.S.A., Standard Europe"},
    {"Katakana", "Japanese Katakana"},
    {"PC850", "Multilingual"},
    {"CP_850", "Multilingual"},
    {"PC860", "Portuguese"},
    {"CP_860", "Portuguese"},
    {"PC863", "Canadian-French"},
    {"CP_863", "Canadian-French"},
    {"PC865", "Nordic"},
    {"CP_865", "Nordic"},
    {"PC857", "Turkish"},
    {"CP_857", "Turkish"},
    {"PC737", "Greek"},
    {"CP_737", "Greek"},
    {"PC866", "Cyrillic #2"},
    {"CP_866", "Cyrillic #2"},
    {"PC852", "Latin 2"},
    {"CP_852", "Latin 2"},
    {"PC858", "Euro"},
    {"CP_858", "Euro"},
    {"KU42", "Thai Character Code 42"},
    {"TIS11", "Thai Character Code 11"},
    {"PC720", "Arabic"},
    {"CP_720", "Arabic"},
    {"WPC775", "Baltic Rim"},
    {"PC855", "Cyrillic"},
    {"CP_855", "Cyrillic"},
    {"PC862", "Hebrew"},
    {"CP_862", "Hebrew"},
    {"PC864", "Arabic"},
    {"CP_864", "Arabic"},
    {"PC874", "Thai"},
    {"WPC1250", "Central Europe"},
    {"WPC1251", "Cyrillic"},
    {"WPC1252", "Latin I"},
    {"WPC1253", "Greek"},
    {"WPC1254", "Turkish"},
    {"WPC1255", "Hebrew"},
    {"WPC1256", "Arabic"},
    {"WPC1257", "Baltic Rim"},
    {"WPC1258", "Vietnamese"},
    {"WPC755", "East Europe，Latvian 2"},
    {"CP_755", "East Europe，Latvian 2"},
    {"PC856", "Hebrew"},
    {"ISO-8859-1", "West Europe"},
    {"ISO-8859-2", "Latin 2"},
    {"ISO8859-2", "Latin 2"},
    {"ISO-8859-3", "Latin 3"},
    {"ISO-8859-4", "Baltic"},
    {"ISO-8859-5", "Cyrillic"},
    {"ISO-8859-6", "Arabic"},
    {"ISO-8859-8", "Hebrew"},
    {"ISO-8859-9", "Turkish"},
    {"ISO-8859-15", "Latin 9"},
    {"ISO8859-15", "Latin 9"},
    {"Korea", "Korean"},
    {"Traditional Chinese", "Traditional Chinese"},
    {"Japanese", "Japanese"},
    {"Simplied Chinese", "Simplified Chinese"},
    {"Null", "None"},
    {"", ""},
}};

// The current firmware numbers its pages differently; only some of them carry a region name in its
// table, the others show their number.
constexpr std::array<std::pair<int, std::string_view>, 9> kDefaultTableRegions = {{
    {1, "U.S.A., Standard Europe"},
    {2, "Japanese Katakana"},
    {9, "Multilingual"},
    {17, "Euro"},
    {38, "Latin I"},
    {77, "Thai Character Code 11,  TIS11"},
    {82, "Thai Character Code 18,  TIS18"},
    {84, "Cyrillic/Bulgarian"},
    {87, "Latvian"},
}};

// Turns a table into pairs in row order, with the number as value and "number : region : code
// page" as text. From kPcTable, row 0 gives value "0" and text "0 : U.S.A., Standard Europe :
// PC437". The flag selects whether the region is found by number or by code-page name.
template <std::size_t N>
std::vector<ValuePair> PairsOf(const std::array<NumberedCodePage, N>& table, bool defaultRegions) {
    std::vector<ValuePair> out;
    for (const auto& row : table) {
        std::string region;
        if (defaultRegions) {
            for (const auto& [number, name] : kDefaultTableRegions)
                if (number == row.number)
                    region = name;
        } else {
            for (const auto& [codePage, name] : kRegionOfCodePage)
                if (!codePage.empty() && codePage == row.codePage)
                    region = name;
        }
        const std::string n = std::to_string(row.number);
        // A page without a region repeats its number, so the text keeps its three parts: row 3 of
        // kDefaultTable reads "3 : 3 : CP_720".
        if (region.empty())
            region = n;
        out.push_back({n, n + " : " + region + " : " + std::string(row.codePage)});
    }
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return LowerAscii(a) == LowerAscii(b);
}

} // namespace

// Keeps the order of the pairs, so an index from PairIndexOfValue also selects the right entry in
// the returned texts.
std::vector<std::string> PairTexts(const std::vector<ValuePair>& pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& pair : pairs)
        out.push_back(pair.text);
    return out;
}

// Compares values as strings, not as numbers, so "01" does not find "1". The first match wins, and
// an unknown value gives an empty text.
std::string PairTextOf(const std::vector<ValuePair>& pairs, std::string_view value) {
    for (const auto& pair : pairs)
        if (pair.value == value)
            return pair.text;
    return {};
}

// The reverse of PairTextOf. The whole text must match exactly, so it has to come from the same
// list, built with the same caption texts. An empty result means no match.
std::string PairValueOf(const std::vector<ValuePair>& pairs, std::string_view text) {
    for (const auto& pair : pairs)
        if (pair.text == text)
            return pair.value;
    return {};
}

// Returns -1 for an unknown value, unlike the block and named lookups below, which fall back to
// item 0. Callers must check for it before using the result as an index.
int PairIndexOfValue(const std::vector<ValuePair>& pairs, std::string_view value) {
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].value == value)
            return static_cast<int>(i);
    return -1;
}

// The span refers to the static list inside BlockCodePageList, so callers may keep it but do not
// own it.
std::span<const std::string_view> BlockCodePageItems() {
    return BlockCodePageList();
}

// Searches the full table, so names missing from the list are understood too: "PC775" gives 33,
// just as "WPC775" does. An unknown name gives 0, which cannot be told from "Default" or the PC437
// entry.
int BlockCodePageNumber(std::string_view name) {
    for (const auto& entry : kBlockCodePageTable)
        if (entry.name == name)
            return entry.number;
    return 0;
}

// Returns the first row with the number, so a name need not survive a round trip: the PC437 entry
// gives 0, and 0 reads back as "Default". A number not in the table, such as 6, also reads as
// "Default".
std::string_view BlockCodePageName(int number) {
    for (const auto& entry : kBlockCodePageTable)
        if (entry.number == number)
            return entry.name;
    return kBlockCodePageTable[0].name;
}

// Goes from number to name to list position, because numbers have gaps and the list omits some
// rows. For 33 the name is "WPC775", which is item 18. A name that is not listed, such as
// "MONGOLIAN" for 68, selects item 0.
int BlockCodePageItemIndex(int number) {
    const std::string_view name = BlockCodePageName(number);
    const auto& items = BlockCodePageList();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (EqualNoCase(items[i], name))
            return static_cast<int>(i);
    return 0;
}

std::span<const std::string_view> CharacterSetItems() {
    return kCharacterSets;
}

// Number and position are the same here, so only the range needs checking: 15 stays 15, while 16
// and -1 become 0.
int CharacterSetItemIndex(int number) {
    return number >= 0 && number < static_cast<int>(kCharacterSets.size()) ? number : 0;
}

// The flag overrides the catalogue and gives 4 at once. Otherwise the lists "IPS3" to "IPS10" are
// tried in rising order and the first that holds the model decides, so a model in both "IPS4" and
// "IPS6" gets 4.
int SpeedMaximum(std::string_view baseModel, const CatalogueListReader& lists, bool speedMax4) {
    if (speedMax4)
        return 4;
    // The reader is tested before it is called, so without one no list is asked and the result is
    // the fallback 3, the same as for a model in none of the lists.
    for (int m = 3; m <= 10; ++m)
        if (lists && InGroupTrailing(baseModel, lists("IPS" + std::to_string(m))))
            return m;
    return 3;
}

// Speeds start at 2, so an item's position is its speed minus 2: a maximum of 4 gives "2", "3",
// "4". A maximum below 2 gives an empty list.
std::vector<std::string> SpeedItems(int maximum) {
    return RangeItems(2, maximum);
}

// The bound n is itself an item, so the list has n + 1 entries and each position equals its
// number.
std::vector<std::string> NumberedItems(int n) {
    return RangeItems(0, n);
}

// Both ends are included, and a last below first gives an empty list. The loop increments past
// last before it stops, so last must be smaller than the largest int.
std::vector<std::string> RangeItems(int first, int last) {
    std::vector<std::string> out;
    for (int v = first; v <= last; ++v)
        out.push_back(std::to_string(v));
    return out;
}

// Gives 21 items in steps of 5, so the value v is at position (v + 50) / 5: "-50" is item 0, "0"
// is item 10 and "50" is item 20.
std::vector<std::string> HeatAdjustItems() {
    std::vector<std::string> out;
    for (int v = -50; v <= 50; v += 5)
        out.push_back(std::to_string(v));
    return out;
}

// The list numbers are fixed by this switch. An unknown number gives an empty span, which the two
// lookups below rely on: they then find no word and return their fallbacks without a check of
// their own.
std::span<const std::string_view> NamedWords(int list) {
    switch (list) {
    case 0:
        return kWords0;
    case 1:
        return kWords1;
    case 2:
        return kWords2;
    case 3:
        return kWords3;
    case 4:
        return kWords4;
    case 5:
        return kWords5;
    case 6:
        return kWords6;
    case 7:
        return kWords7;
    default:
        return {};
    }
}

// The match is exact, including case. In list 2 "peel" gives 2, while an unknown reply or list
// gives 0, the same result as for the list's first word.
int NamedWordPosition(int list, std::string_view reply) {
    const auto words = NamedWords(list);
    for (std::size_t i = 0; i < words.size(); ++i)
        if (words[i] == reply)
            return static_cast<int>(i);
    return 0;
}

// The reverse of NamedWordPosition. The sign is tested before the cast because a negative position
// would turn into a huge unsigned number. Anything out of range gives an empty view, so -1 for no
// selection is acceptable input.
std::string_view NamedWord(int list, int position) {
    const auto words = NamedWords(list);
    if (position < 0 || static_cast<std::size_t>(position) >= words.size())
        return {};
    return words[static_cast<std::size_t>(position)];
}

std::span<const std::string_view> NamedCodePageItems(NamedCodePageList list) {
    switch (list) {
    case NamedCodePageList::Zpl:
        return kZplCodePages;
    case NamedCodePageList::Epl:
        return kEplCodePages;
    // Leaves the switch for the return below it, which also serves any value outside the named
    // cases, so every path returns a list.
    case NamedCodePageList::Tsc:
        break;
    }
    return kTscCodePages;
}

// Takes what stands between the last "(" and the last ")": "Latin 2 (Cyrillic II/Slavic)(852)"
// gives "852". An item without both, or with them in the wrong order, is returned whole.
std::string NamedCodePageValue(std::string_view item) {
    const auto open = item.rfind('(');
    const auto close = item.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::string(item);
    return std::string(item.substr(open + 1, close - open - 1));
}

int NamedCodePageItemIndex(NamedCodePageList list, std::string_view reply) {
    const auto items = NamedCodePageItems(list);
    // Only the item's side goes through LowerAscii, so the caller must pass the reply already in
    // lower case: "ger" finds item 2, "GER" falls through to 0. The first match wins, so 1258,
    // which stands twice in the TSC list, gives 32.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (LowerAscii(NamedCodePageValue(items[i])) == reply)
            return static_cast<int>(i);
    return 0;
}

// The order of the tests is the rule: a model that meets several conditions gets the table of the
// first one. Moving a test would change the numbering shown for such models.
NumberedCodePageTable ChooseNumberedCodePageTable(const NumberedCodePageModels& models) {
    if (models.listedInPc)
        return NumberedCodePageTable::Pc;
    if (models.baseInCp)
        return NumberedCodePageTable::Cp;
    // Membership here settles the choice whatever the protocol is. With a protocol other than 3 or
    // 0 the result is None, and the wide and default tables are not considered.
    if (models.baseInProtocol) {
        if (models.protocol == 3)
            return NumberedCodePageTable::Pc;
        if (models.protocol == 0)
            return NumberedCodePageTable::Esc;
        return NumberedCodePageTable::None;
    }
    if (models.baseInWide)
        return NumberedCodePageTable::Wide;
    return NumberedCodePageTable::Default;
}

std::vector<ValuePair> NumberedCodePageList(NumberedCodePageTable table) {
    switch (table) {
    case NumberedCodePageTable::Pc:
        return PairsOf(kPcTable, false);
    case NumberedCodePageTable::Cp:
        return PairsOf(kCpTable, false);
    // None is a real choice that yields an empty list, whereas Default leaves the switch and
    // returns the full default table.
    case NumberedCodePageTable::None:
        return {};
    case NumberedCodePageTable::Esc:
        return PairsOf(kEscTable, false);
    // Joins kEscTable without 20 (KU42) and 21 (TIS11) to kWideTail, which makes 26 + 13 = 39
    // entries. The result is not sorted by number: "1" follows "52", so positions must be found by
    // value.
    case NumberedCodePageTable::Wide: {
        std::vector<ValuePair> out;
        // Each PairsOf result is a temporary that lives until its loop ends and is used by nobody
        // else, so its pairs can be moved out instead of copied.
        for (auto& pair : PairsOf(kEscTable, false))
            if (pair.value != "20" && pair.value != "21")
                out.push_back(std::move(pair));
        for (auto& pair : PairsOf(kWideTail, false))
            out.push_back(std::move(pair));
        return out;
    }
    case NumberedCodePageTable::Default:
        break;
    }
    return PairsOf(kDefaultTable, true);
}

// Either condition alone is enough for 255; only when both are false does the limit stay at 127.
int AntiAdhesiveMaximum(bool inGroup255, bool permission255) {
    return inGroup255 || permission255 ? 255 : 127;
}

// The value 0 carries the caller's caption and the other values show themselves. Position and
// value coincide, and a maximum of 127 gives 128 entries; with a maximum below 1 only the off
// entry remains.
std::vector<ValuePair> AntiAdhesiveList(int maximum, std::string offText) {
    std::vector<ValuePair> out{{"0", std::move(offText)}};
    for (int v = 1; v <= maximum; ++v)
        out.push_back({std::to_string(v), std::to_string(v)});
    return out;
}

// Covers 50 to 130 with both ends included, 81 entries. The position is the value minus 50, so
// "100" is item 50.
std::vector<ValuePair> HeatingFineTuneList() {
    std::vector<ValuePair> out;
    for (int v = 50; v <= 130; ++v)
        out.push_back({std::to_string(v), std::to_string(v)});
    return out;
}

// "1" comes first, so position 0 means on. Convert through the pair's value and do not use the
// position as the setting.
std::vector<ValuePair> OnOffPairs() {
    return {{"1", "ON"}, {"0", "OFF"}};
}

// Has the same order as OnOffPairs, with captions supplied by the caller. PairValueOf must be
// given those same captions to find the value again.
std::vector<ValuePair> ReprintSwitchList(std::string onText, std::string offText) {
    return {{"1", std::move(onText)}, {"0", std::move(offText)}};
}

std::vector<ValuePair> TulkarPaperList(std::string text0, std::string text1, std::string text2) {
    return {{"0", std::move(text0)}, {"1", std::move(text1)}, {"2", std::move(text2)}};
}

// Here "0" comes first, the opposite of the two on/off lists above, so a selected position cannot
// be shared between them.
std::vector<ValuePair> CutterSwitchList(std::string closeText, std::string openText) {
    return {{"0", std::move(closeText)}, {"1", std::move(openText)}};
}

} // namespace vorn
