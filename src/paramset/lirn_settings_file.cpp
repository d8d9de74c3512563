// The settings files of the full named-key window: an INI file with the one section "params" and 37
// keys, radio groups and lists by item index, fields by their text. Files from the field load
// unchanged, and a file this window saved loads back to the same bytes.

#include "paramset/named_key_windows.h"
#include "protocol/frames.h"

#include <algorithm>
#include <map>

namespace vorn {
namespace {

enum class Stored { Index, Text, AddressPart };

struct FileKey {
    std::string_view key;
    std::string_view control;
    Stored stored;
    int part = 0; ///< the address part (1..4)
};

constexpr FileKey kFileKeys[] = {
    {"gpbReprintWhenError", "gpbReprintWhenError", Stored::Index},
    {"g5", "g5", Stored::Index},
    {"gpbPrintType", "gpbPrintType", Stored::Index},
    {"gpbAutoPosition", "gpbAutoPosition", Stored::Index},
    {"RadioGroup1", "RadioGroup1", Stored::Index},
    {"txtTearOff", "txtTearOff", Stored::Text},
    {"cmbPrintMode", "cmbPrintMode", Stored::Index},
    {"cmbJudgePaperMode", "cmbJudgePaperMode", Stored::Index},
    {"cmbDensity", "cmbDensity", Stored::Index},
    {"cmbHeatAdj", "cmbHeatAdj", Stored::Index},
    {"cmbPrintSpeed", "cmbPrintSpeed", Stored::Index},
    {"cmbProtocol", "cmbProtocol", Stored::Index},
    {"txtZPrintWidth", "txtZPrintWidth", Stored::Text},
    {"txtZPrintHeight", "txtZPrintHeight", Stored::Text},
    {"txtDRowOffset", "txtDRowOffset", Stored::Text},
    {"txtDColumnOffset", "txtDColumnOffset", Stored::Text},
    {"cmbCodepage", "cmbCodepage", Stored::Index},
    {"cmbDHCP", "cmbDHCP", Stored::Index},
    {"txtIP1", "txtIP", Stored::AddressPart, 1},
    {"txtIP2", "txtIP", Stored::AddressPart, 2},
    {"txtIP3", "txtIP", Stored::AddressPart, 3},
    {"txtIP4", "txtIP", Stored::AddressPart, 4},
    {"txtSubnet1", "txtSubnet", Stored::AddressPart, 1},
    {"txtSubnet2", "txtSubnet", Stored::AddressPart, 2},
    {"txtSubnet3", "txtSubnet", Stored::AddressPart, 3},
    {"txtSubnet4", "txtSubnet", Stored::AddressPart, 4},
    {"txtGateway1", "txtGateway", Stored::AddressPart, 1},
    {"txtGateway2", "txtGateway", Stored::AddressPart, 2},
    {"txtGateway3", "txtGateway", Stored::AddressPart, 3},
    {"txtGateway4", "txtGateway", Stored::AddressPart, 4},
    {"cmbBaudrate", "cmbBaudrate", Stored::Index},
    {"cmbDataBits", "cmbDataBits", Stored::Index},
    {"cmbStopBits", "cmbStopBits", Stored::Index},
    {"cmbParity", "cmbParity", Stored::Index},
    {"txtBTName", "txtBTName", Stored::Text},
    {"txtBTPWD", "txtBTPWD", Stored::Text},
    {"cmbReleasePaper", "cmbReleasePaper", Stored::Index},
};
static_assert(std::size(kFileKeys) == 37);

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

const FileKey* FindKey(std::string_view key) {
    // INI keys are compared without regard to case.
    const std::string lower = LowerAscii(key);
    for (const auto& k : kFileKeys)
        if (LowerAscii(k.key) == lower)
            return &k;
    return nullptr;
}

SettingsFileProblem LineProblem(int line, SettingsFileProblemKind kind, std::string key = {},
                                std::string value = {}, std::string detail = {}) {
    return MakeSettingsFileProblem(kind, line, std::move(key), std::move(value), std::move(detail));
}

} // namespace

std::string NamedKeyWindow::SaveSettings(bool withPassword) const {
    std::string out = "[params]\r\n";
    for (const FileKey& k : kFileKeys) {
        const Setting& s = *model_.Find(k.control);
        std::string value;
        switch (k.stored) {
        case Stored::Index:
            value = std::to_string(s.Index());
            break;
        case Stored::Text:
            value = s.secret && !withPassword ? std::string() : s.value;
            break;
        case Stored::AddressPart:
            value = AddressParts(s.value)[static_cast<std::size_t>(k.part - 1)];
            break;
        }
        out += std::string(k.key) + "=" + value + "\r\n";
    }
    return out;
}

std::optional<SettingsFileProblem> NamedKeyWindow::LoadSettings(std::string_view text) {
    // First pass: every line read and checked; nothing changes before the whole file is good.
    struct Entry {
        const FileKey* key;
        std::string value;
        int line;
    };
    std::vector<Entry> entries;
    std::string section;
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        line = Trim(line);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return LineProblem(lineNumber, SettingsFileProblemKind::NotSection, {}, std::string(line));
            section = LowerAscii(Trim(line.substr(1, line.size() - 2)));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0)
            return LineProblem(lineNumber, SettingsFileProblemKind::NotKeyValue, {}, std::string(line));
        if (section != "params")
            return LineProblem(lineNumber, SettingsFileProblemKind::OutsideSection);
        const std::string_view key = Trim(line.substr(0, eq));
        const FileKey* k = FindKey(key);
        if (k == nullptr)
            return LineProblem(lineNumber, SettingsFileProblemKind::UnknownKey, std::string(key));
        // The first of a key twice counts, as for every INI file of the program.
        if (std::any_of(entries.begin(), entries.end(), [k](const Entry& e) { return e.key == k; }))
            continue;
        entries.push_back({k, std::string(Trim(line.substr(eq + 1))), lineNumber});
    }

    std::map<std::string, std::string> values; // control -> shown value
    std::map<std::string, std::vector<std::string>> addresses;
    for (const Entry& e : entries) {
        const std::string control(e.key->control);
        const Setting& s = *model_.Find(control);
        switch (e.key->stored) {
        case Stored::Index: {
            // The indexes are items of the lists the window shows now: loading sets the controls and
            // does not run the command-set change, so the density and code-page lists stay those of
            // the printer read (a file saved from it loads back to the same items).
            const std::vector<std::string>& items = s.choices;
            const auto index = ParseWhole(e.value);
            if (!index || *index < -1 || *index >= static_cast<long>(items.size()))
                return LineProblem(e.line, SettingsFileProblemKind::NotInList, std::string(e.key->key),
                                   e.value, std::to_string(static_cast<long>(items.size()) - 1));
            values[control] = *index < 0 ? std::string() : items[static_cast<std::size_t>(*index)];
            break;
        }
        case Stored::Text: {
            if (s.secret && e.value.empty())
                break; // no password in the file: the password stays
            if (s.kind == SettingKind::Number && e.value.empty()) {
                values[control] = e.value;
                break;
            }
            if (auto problem = SettingsFileValueProblem(s, e.key->key, e.value, e.line))
                return problem;
            values[control] = e.value;
            break;
        }
        case Stored::AddressPart: {
            auto& parts = addresses[control];
            if (parts.empty())
                parts = AddressParts(s.value);
            const bool digits = e.value.size() <= 3 && FilterAcceptsText(InputFilter::Digits, e.value);
            if (!digits || (!e.value.empty() && *ParseWhole(e.value) > 255))
                return LineProblem(e.line, SettingsFileProblemKind::NotAddressPart, std::string(e.key->key),
                                   e.value);
            parts[static_cast<std::size_t>(e.key->part - 1)] = e.value;
            break;
        }
        }
    }

    // Second pass: the controls take the values, as the file holds them.
    for (auto& [control, value] : values)
        S(control).value = value;
    for (auto& [control, parts] : addresses)
        S(control).value = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
    S("txtTip_ReleasePaper").value =
        AntiAdhesiveHint(Texts(), PairValueOf(antiPairs_, S("cmbReleasePaper").value));
    ApplyRules();
    return std::nullopt;
}

} // namespace vorn
