#pragma once
// The settings model of the parameter windows: what a window shows, as a list of parameters, each
// with its control name (the Qt objectName), a friendly name for scripts, the shown value, its choices
// or range and its state (visible, enabled). The windows render it, vornctl `settings` prints and edits
// it, and the settings files store it. Pure data and pure rules (input filters, range correction,
// validation); no I/O.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// How a window exchanges its parameters with the printer.
enum class SettingsTransport { Block, Numbered, Named };

/// "block", "numbered", "named".
std::string_view SettingsTransportName(SettingsTransport transport);

enum class SettingKind {
    List,     ///< drop-down list: the value is the selected item's text ("" for no selection)
    Radio,    ///< group of radio buttons: the value is the chosen item's text
    Number,   ///< whole number in an edit field, with a range
    Decimal,  ///< decimal number in an edit field ("1.0"), with a range
    Text,     ///< free text (a Bluetooth name)
    Password, ///< secret text: shown masked, never logged
    Check,    ///< check box: "1" checked, "0" not
    Address,  ///< four dotted parts in four fields (control name + "1".."4"), "a.b.c.d"; parts may be empty
    Note,     ///< read-only text beside a row (a hint); not an input
};

/// The key filters of the edit fields.
enum class InputFilter {
    None,
    Digits,      ///< CheckImportNumber: Backspace, Enter, Delete, "0".."9"
    DigitsMinus, ///< CheckImportNumber_: also "-"
    Decimal,     ///< digits and "."
    BtName,      ///< CheckImportBTN: Backspace, Enter, characters 33..127
    BtPassword,  ///< CheckImportBTP: Backspace, Enter, Delete, digits
};

/// True when the filter lets the key through (a character code; 8 Backspace, 13 Enter, 127 Delete).
bool FilterAccepts(InputFilter filter, unsigned key);
/// True when every character of `text` passes the filter.
bool FilterAcceptsText(InputFilter filter, std::string_view text);

struct Setting {
    std::string control;  ///< objectName of the input ("cmbDensity"); the Address kind names its parts
                          ///< control+"1".."4"
    std::string name;     ///< friendly name for vornctl ("density")
    std::string labelKey; ///< language key of the row's label
    std::string label;    ///< the label's text in the current language
    SettingKind kind = SettingKind::List;
    std::string value;                ///< the shown text
    std::vector<std::string> choices; ///< List and Radio items, in order
    /// Number and Decimal: the range the field forces on leaving (Decimal in tenths).
    long min = 0;
    long max = 0;
    int maxLength = 0; ///< edit fields: most characters (0: no limit)
    InputFilter filter = InputFilter::None;
    bool secret = false;
    bool visible = true;
    bool enabled = true;
    std::string group;    ///< control name of the group box it stands in ("" for none)
    std::string note;     ///< text beside the input (a range label, a hint); may be empty
    std::string noteName; ///< objectName of the note's label ("" for no label)

    /// The selected item's position; -1 when the value is no item.
    int Index() const;
    /// True for kinds the user types into.
    bool Typed() const;
};

/// A group box of a window.
struct SettingsGroup {
    std::string control;
    std::string captionKey;
    std::string caption;
    std::string page; ///< the tab it stands on ("" for a window without tabs)
    int column = 0;   ///< 0 left, 1 right
    bool visible = true;
};

/// A tab of a window with tabs.
struct SettingsPage {
    std::string control;
    std::string captionKey;
    std::string caption;
    bool visible = true;
};

struct SettingsModel {
    std::string window; ///< window class ("T_frmParaSet_Dulo")
    SettingsTransport transport = SettingsTransport::Block;
    std::vector<SettingsPage> pages;
    std::vector<SettingsGroup> groups;
    std::vector<Setting> settings;

    /// The setting with that control or friendly name (an Address also by a part's name); null when none.
    Setting* Find(std::string_view controlOrName);
    const Setting* Find(std::string_view controlOrName) const;
    SettingsGroup* FindGroup(std::string_view control);
    const SettingsGroup* FindGroup(std::string_view control) const;
    /// True when the setting, its group and its page are all visible.
    bool Shown(const Setting& setting) const;
};

/// `CheckValue`: what a typed field shows after it loses focus: empty (after trimming) becomes "0";
/// then a number above the range becomes the maximum and one below it the minimum. Other kinds pass
/// unchanged.
std::string CorrectedValue(const Setting& setting, std::string_view text);

/// Why `text` cannot be entered into `setting` as the window would take it, or nullopt when it can:
/// characters its key filter drops, more than its length, an item that is not in its list, a number
/// outside its range, a part of an address that is not 0..255. An empty text is refused for numbers.
std::optional<std::string> SettingRefusal(const Setting& setting, std::string_view text);

/// A value as the "#.0" format shows it: one decimal, no leading zero (1.0 -> "1.0", 0.5 -> ".5").
std::string OneDecimalText(double value);
/// A decimal text ("1.0", ".5", "3"); nullopt when it is not one.
std::optional<double> ParseDecimal(std::string_view text);

/// A whole number (optional leading "-"); nullopt for anything else or overflow past ±1e9.
std::optional<long> ParseWhole(std::string_view text);

/// The four parts of an address value ("192.168.1.20"; fewer dots leave the last parts empty).
std::vector<std::string> AddressParts(std::string_view value);

} // namespace vorn
