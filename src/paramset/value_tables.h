#pragma once
// The value lists of the parameter windows and their translations between what the user picks and
// what the printer stores: the code-page lists of the three transports, the international character
// sets, the speed, density and heat lists, the value words of the named keys, and the small lists of
// the numbered-key windows. Pure functions and constant tables; no state, no I/O.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// One entry of a value=text list: the printer's value and the text the list shows.
struct ValuePair {
    std::string value;
    std::string text;
    bool operator==(const ValuePair&) const = default;
};

/// The shown texts of a pair list, in order.
std::vector<std::string> PairTexts(const std::vector<ValuePair>& pairs);
/// `FindValueByIndex`: the text of the pair whose value equals `value`; "" when none.
std::string PairTextOf(const std::vector<ValuePair>& pairs, std::string_view value);
/// `FindIndexByValue`: the value of the pair whose text equals `text`; "" when none.
std::string PairValueOf(const std::vector<ValuePair>& pairs, std::string_view text);
/// Position of the pair whose value equals `value`; -1 when none.
int PairIndexOfValue(const std::vector<ValuePair>& pairs, std::string_view value);

// --- block code pages (control cmbCodepage of the block windows) ---------------------------------

/// The 46 items of the block code-page list, in list order.
std::span<const std::string_view> BlockCodePageItems();
/// Name -> number: the first entry of the translation table with exactly that name; 0 when unknown.
int BlockCodePageNumber(std::string_view name);
/// Number -> name: the first entry with that number; "Default" for an unknown number. The name may
/// be one the list does not hold ("CP790").
std::string_view BlockCodePageName(int number);
/// The list item a stored number selects: the item named BlockCodePageName(number), compared without
/// regard to case; item 0 when none.
int BlockCodePageItemIndex(int number);

// --- international character sets (cmbInternationalCharacter) ------------------------------------

/// The 16 character sets; the stored number is the position.
std::span<const std::string_view> CharacterSetItems();
/// The item a stored number selects: that position, or 0 when out of range.
int CharacterSetItemIndex(int number);

// --- speeds, densities, heat ----------------------------------------------------------------------

/// Reads a catalogue list of section "ParameterSet" by key.
using CatalogueListReader = std::function<std::string(std::string_view key)>;

/// The top of the speed list for `baseModel`: the first of "IPS3".."IPS10" whose list holds
/// baseModel + "," (the trailing-comma test) gives 3..10; none gives 3; `speedMax4` forces 4.
int SpeedMaximum(std::string_view baseModel, const CatalogueListReader& lists, bool speedMax4);
/// "2", "3", ..., maximum (maximum - 1 items; none for a maximum below 2).
std::vector<std::string> SpeedItems(int maximum);
/// "0" to "n".
std::vector<std::string> NumberedItems(int n);
/// `first` to `last` as texts.
std::vector<std::string> RangeItems(int first, int last);
/// The heat adjustment list "-50" to "50" in steps of 5.
std::vector<std::string> HeatAdjustItems();

// --- named-key value words ---------------------------------------------------------------------------

/// The eight word lists of the named keys (0 on/off, 1 media sensor, 2 print mode with off, 3 fixed/auto,
/// 4 power-up action, 5 control codes, 6 print mode, 7 wireless security).
inline constexpr int kNamedWordListCount = 8;
std::span<const std::string_view> NamedWords(int list);
/// The position of the word equal to `reply` (exact, case-sensitive); 0 when none or the list is unknown.
int NamedWordPosition(int list, std::string_view reply);
/// The word at `position`; "" when out of range.
std::string_view NamedWord(int list, int position);

// --- named-key code pages ---------------------------------------------------------------------------

enum class NamedCodePageList { Tsc, Zpl, Epl };
std::span<const std::string_view> NamedCodePageItems(NamedCodePageList list);
/// What is sent for an item: the text inside its last pair of parentheses ("852" for
/// "Latin 2 (Cyrillic II/Slavic)(852)"); the whole text when it has none.
std::string NamedCodePageValue(std::string_view item);
/// The item a "code_page" reply selects: the item whose value, lower-cased, equals the reply; 0 when
/// none.
int NamedCodePageItemIndex(NamedCodePageList list, std::string_view reply);

// --- numbered code-page tables (key 0x0142) -----------------------------------------------------------

enum class NumberedCodePageTable { Pc, Cp, None, Esc, Wide, Default };

/// The inputs the table is chosen by.
struct NumberedCodePageModels {
    bool listedInPc = false;     ///< listed model in GroupCodePagePC
    bool baseInCp = false;       ///< base model in GroupCodePageCP
    bool baseInProtocol = false; ///< base model in GroupCodePageProtocol
    bool baseInWide = false;     ///< base model in GroupCodePageWide
    int protocol = 1;            ///< the printer's command language (0 ESC, 3 CPCL, ...)
};

/// The table of the first matching group. Models of GroupCodePageProtocol get the table of their
/// command language: CPCL printers the PC table, ESC printers the ESC table, others none.
NumberedCodePageTable ChooseNumberedCodePageTable(const NumberedCodePageModels& models);
/// The table's pairs: value "n", text "n : label : code page" (the label is the number again where no
/// region name is known). None gives an empty list.
std::vector<ValuePair> NumberedCodePageList(NumberedCodePageTable table);

// --- small lists of the numbered-key windows ---------------------------------------------------------

/// 255 when the model is in GroupAntiAdhesive255 or permission "0135000052" is 1, else 127.
int AntiAdhesiveMaximum(bool inGroup255, bool permission255);
/// "0" = `offText`, then "1" = "1" up to `maximum`.
std::vector<ValuePair> AntiAdhesiveList(int maximum, std::string offText);
/// "50" = "50" up to "130" = "130".
std::vector<ValuePair> HeatingFineTuneList();
/// "1" = "ON", "0" = "OFF" (DHCP, and the on/off lists).
std::vector<ValuePair> OnOffPairs();
/// "1" = `onText`, "0" = `offText`.
std::vector<ValuePair> ReprintSwitchList(std::string onText, std::string offText);
/// "0", "1", "2" with the given texts.
std::vector<ValuePair> TulkarPaperList(std::string text0, std::string text1, std::string text2);
/// "0" = `closeText`, "1" = `openText`.
std::vector<ValuePair> CutterSwitchList(std::string closeText, std::string openText);

} // namespace vorn
