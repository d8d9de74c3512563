/*
 * Looks up settings, decides whether they are shown, and converts and checks the text typed into
 * them. Two paths handle typed text: one corrects it leniently, clamping numbers and leaving what
 * it cannot parse, while the other judges it as it stands and says why it is refused. Both rely on
 * the same strict parsers, so they agree on what a number is. Decimal settings keep their bounds
 * as whole tenths, so parsed values are multiplied by ten before comparison.
 */
#include "paramset/settings_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace vorn {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsDigit(unsigned key) {
    return key >= '0' && key <= '9';
}

/// Length in characters of UTF-8 text (edit fields count characters, not bytes).
std::size_t CharacterCount(std::string_view text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so a two-byte letter counts
    // once.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::string_view SettingsTransportName(SettingsTransport transport) {
    switch (transport) {
    case SettingsTransport::Numbered:
        return "numbered";
    case SettingsTransport::Named:
        return "named";
    case SettingsTransport::Block:
        break;
    }
    return "block";
}

// Takes one character code. Codes 8, 13 and 127 are backspace, carriage return and delete, let
// through so that editing keys work. Except under `None`, codes above 127 are refused, and so is
// any non-ASCII UTF-8 text.
bool FilterAccepts(InputFilter filter, unsigned key) {
    switch (filter) {
    case InputFilter::None:
        return true;
    case InputFilter::Digits:
        return key == 8 || key == 13 || key == 127 || IsDigit(key);
    case InputFilter::DigitsMinus:
        return key == 8 || key == 13 || key == 127 || key == '-' || IsDigit(key);
    case InputFilter::Decimal:
        return key == 8 || key == 13 || key == 127 || key == '.' || IsDigit(key);
    case InputFilter::BtName:
        return key == 8 || key == 13 || (key >= 33 && key <= 127);
    case InputFilter::BtPassword:
        return key == 8 || key == 13 || key == 127 || IsDigit(key);
    }
    return false;
}

// Empty text passes every filter, so a caller that needs content must check for it separately.
bool FilterAcceptsText(InputFilter filter, std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [filter](char c) { return FilterAccepts(filter, static_cast<unsigned char>(c)); });
}

// Gives the first match when choices repeat, and -1 when the value is not among them.
int Setting::Index() const {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == value)
            return static_cast<int>(i);
    return -1;
}

bool Setting::Typed() const {
    switch (kind) {
    case SettingKind::Number:
    case SettingKind::Decimal:
    case SettingKind::Text:
    case SettingKind::Password:
    case SettingKind::Address:
        return true;
    default:
        return false;
    }
}

Setting* SettingsModel::Find(std::string_view controlOrName) {
    // Casting const away is sound because this overload runs on a non-const model.
    return const_cast<Setting*>(static_cast<const SettingsModel&>(*this).Find(controlOrName));
}

const Setting* SettingsModel::Find(std::string_view controlOrName) const {
    // Exact matches are tried over all settings before address parts, so a setting whose own name
    // ends in a digit is not mistaken for part of an address.
    for (const auto& s : settings)
        if (s.control == controlOrName || s.name == controlOrName)
            return &s;
    // An address part ("txtIP2") names its address.
    for (const auto& s : settings)
        if (s.kind == SettingKind::Address && controlOrName.size() == s.control.size() + 1 &&
            controlOrName.starts_with(s.control) && controlOrName.back() >= '1' &&
            controlOrName.back() <= '4')
            return &s;
    return nullptr;
}

SettingsGroup* SettingsModel::FindGroup(std::string_view control) {
    return const_cast<SettingsGroup*>(static_cast<const SettingsModel&>(*this).FindGroup(control));
}

const SettingsGroup* SettingsModel::FindGroup(std::string_view control) const {
    for (const auto& g : groups)
        if (g.control == control)
            return &g;
    return nullptr;
}

// A setting is shown when it, its group and the group's page are all visible. A group or page that
// is not named, or not found in the model, does not hide it.
bool SettingsModel::Shown(const Setting& setting) const {
    if (!setting.visible)
        return false;
    const SettingsGroup* group = setting.group.empty() ? nullptr : FindGroup(setting.group);
    if (group == nullptr)
        return true;
    if (!group->visible)
        return false;
    if (group->page.empty())
        return true;
    for (const auto& page : pages)
        if (page.control == group->page)
            return page.visible;
    return true;
}

std::optional<long> ParseWhole(std::string_view text) {
    // Eleven characters are just enough for "-1000000000", the lowest value accepted below.
    if (text.empty() || text.size() > 11)
        return std::nullopt;
    long value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    const auto [p, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed: "12a" stops at the letter and is refused. Leading spaces
    // and a plus sign fail too, so callers trim first if they want to allow spaces.
    if (ec != std::errc() || p != last)
        return std::nullopt;
    if (value > 1000000000L || value < -1000000000L)
        return std::nullopt;
    return value;
}

// Takes digits with at most one dot and no sign: ".5" and "5." pass, "-1" does not.
std::optional<double> ParseDecimal(std::string_view text) {
    if (text.empty() || text.size() > 16 || text == ".")
        return std::nullopt;
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return std::nullopt;
    }
    if (dots > 1)
        return std::nullopt;
    // The copy supplies the terminating zero that `strtod` needs and a view does not guarantee.
    return std::strtod(std::string(text).c_str(), nullptr);
}

std::string OneDecimalText(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text = buffer;
    // "#.0": the integer part shows no digit when it is zero.
    if (text.starts_with("0."))
        text.erase(0, 1);
    else if (text.starts_with("-0."))
        text.erase(1, 1);
    return text;
}

// Gives exactly four parts, whatever the input. "10.0" yields "10", "0" and two empty parts; in
// "1.2.3.4.5" splitting stops after three dots and the last part is "4.5".
std::vector<std::string> AddressParts(std::string_view value) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() < 3) {
        const auto dot = value.find('.', start);
        if (dot == std::string_view::npos)
            break;
        parts.emplace_back(value.substr(start, dot - start));
        start = dot + 1;
    }
    parts.emplace_back(start <= value.size() ? value.substr(start) : std::string_view());
    parts.resize(4);
    return parts;
}

std::string CorrectedValue(const Setting& setting, std::string_view text) {
    if (setting.kind == SettingKind::Number) {
        const std::string_view trimmed = Trimmed(text);
        if (trimmed.empty())
            return "0";
        const auto value = ParseWhole(trimmed);
        // Text that is no number comes back trimmed but otherwise untouched, so the mistake stays
        // visible instead of turning into a value nobody typed.
        if (!value)
            return std::string(trimmed);
        if (*value > setting.max)
            return std::to_string(setting.max);
        if (*value < setting.min)
            return std::to_string(setting.min);
        return std::to_string(*value);
    }
    if (setting.kind == SettingKind::Decimal) {
        const std::string_view trimmed = Trimmed(text);
        if (trimmed.empty())
            return "0";
        const auto value = ParseDecimal(trimmed);
        if (!value)
            return std::string(trimmed);
        // With a maximum of 255, meaning 25.5, "30" gives 300 and is cut to "25.5". The small
        // tolerance keeps rounding in the multiplication from rejecting a value that sits exactly
        // on the bound.
        if (*value * 10 > static_cast<double>(setting.max) + 1e-9)
            return OneDecimalText(static_cast<double>(setting.max) / 10);
        // Zero is written out here because `OneDecimalText` would give ".0".
        if (*value * 10 < static_cast<double>(setting.min) - 1e-9)
            return setting.min == 0 ? std::string("0")
                                    : OneDecimalText(static_cast<double>(setting.min) / 10);
        // A value in range keeps its typed form, so "2.55" is not rounded.
        return std::string(trimmed);
    }
    if (setting.kind == SettingKind::Address) {
        // Each part is one byte on the wire; a part typed past it shows the largest byte.
        std::string out;
        for (const auto& part : AddressParts(text)) {
            const auto value = ParseWhole(Trimmed(part));
            std::string shown =
                value ? std::to_string(std::clamp<long>(*value, 0, 255)) : std::string(Trimmed(part));
            out += shown;
            out += '.';
        }
        // Removes the dot after the last part; there are four parts each time, so the string is
        // never empty here.
        out.pop_back();
        return out;
    }
    return std::string(text);
}

// Returns nullopt when the setting takes the text, otherwise the reason. Nothing is trimmed or
// clamped, so " 5" is refused for a number although `CorrectedValue` would turn it into "5".
std::optional<std::string> SettingRefusal(const Setting& setting, std::string_view text) {
    // A refused password is not repeated in the message: messages end up in terminals and logs.
    const std::string what = setting.secret ? "the value for " + setting.name
                                            : "\"" + std::string(text) + "\" for " + setting.name;
    switch (setting.kind) {
    case SettingKind::List:
    case SettingKind::Radio:
        if (std::find(setting.choices.begin(), setting.choices.end(), text) == setting.choices.end())
            return what + " is not one of its choices";
        return std::nullopt;
    case SettingKind::Check:
        if (text != "0" && text != "1")
            return what + ": a check box takes 1 or 0";
        return std::nullopt;
    case SettingKind::Note:
        return setting.name + " cannot be changed";
    case SettingKind::Number: {
        if (!FilterAcceptsText(setting.filter, text))
            return what + " holds characters the field does not take";
        // A `maxLength` of 0 means no limit.
        if (setting.maxLength > 0 && CharacterCount(text) > static_cast<std::size_t>(setting.maxLength))
            return what + " is longer than " + std::to_string(setting.maxLength) + " characters";
        const auto value = ParseWhole(text);
        if (!value)
            return what + " is not a whole number";
        if (*value < setting.min || *value > setting.max)
            return what + " is outside " + std::to_string(setting.min) + ".." + std::to_string(setting.max);
        return std::nullopt;
    }
    // The filter and length are not consulted for this kind; `ParseDecimal` does its own character
    // and size checks.
    case SettingKind::Decimal: {
        const auto value = ParseDecimal(text);
        if (!value)
            return what + " is not a decimal number";
        if (*value * 10 < static_cast<double>(setting.min) - 1e-9 ||
            *value * 10 > static_cast<double>(setting.max) + 1e-9)
            return what + " is outside " + OneDecimalText(static_cast<double>(setting.min) / 10) + ".." +
                   OneDecimalText(static_cast<double>(setting.max) / 10);
        return std::nullopt;
    }
    case SettingKind::Text:
    case SettingKind::Password:
        if (!FilterAcceptsText(setting.filter, text))
            return what + " holds characters the field does not take";
        if (setting.maxLength > 0 && CharacterCount(text) > static_cast<std::size_t>(setting.maxLength))
            return what + " is longer than " + std::to_string(setting.maxLength) + " characters";
        return std::nullopt;
    case SettingKind::Address: {
        // Dots are counted on the raw text because `AddressParts` pads and merges to four parts,
        // which would hide a missing or extra one.
        if (std::count(text.begin(), text.end(), '.') != 3)
            return what + " is not four dotted parts";
        for (const auto& part : AddressParts(text)) {
            // Blank parts are accepted, so "..." passes as an address not filled in.
            if (part.empty())
                continue;
            // The digit filter keeps out the minus sign that `ParseWhole` would take, which is why
            // only the upper bound is tested. The length test also refuses "0001", although its
            // value is 1.
            const auto value = FilterAcceptsText(InputFilter::Digits, part) ? ParseWhole(part) : std::nullopt;
            if (!value || *value > 255 || part.size() > 3)
                return what + ": each part is a number 0..255";
        }
        return std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace vorn
