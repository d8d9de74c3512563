/*
 * Cuts job text into lines and takes a control-code switch through three steps:
 * matchControlCodeCommand finds the six bytes in the receive buffer, describeControlCodeCommand
 * reads name and prefix from the event's raw bytes, and applyControlCodeCommand checks them
 * against the printer state. Describing has to come before applying, which reads the keyNumber and
 * value it sets.
 */
#include "sim/print_console_events.h"

#include <array>

namespace vorn::sim {
namespace {

struct CodeSet {
    std::string_view name;
    std::uint8_t prefix;
    char selector;
};

constexpr std::array<CodeSet, 3> kSets = {{
    {"standard", 0x02, 'S'},
    {"alternate", 0x7E, '1'},
    {"alternate-2", 0x7E, '2'},
}};

constexpr std::string_view kLetters = "KcCC";

const CodeSet* setNamed(std::string_view name) {
    for (const auto& set : kSets)
        if (set.name == name)
            return &set;
    return nullptr;
}

const CodeSet* setSelected(std::uint8_t selector) {
    for (const auto& set : kSets)
        if (static_cast<std::uint8_t>(set.selector) == selector)
            return &set;
    return nullptr;
}

void addNote(Event& e, const std::string& text, bool isError) {
    if (isError)
        e.error = true;
    if (!e.note.empty())
        e.note += "; ";
    e.note += text;
}

} // namespace

std::vector<std::string> jobLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is cleared before the next line
            // is collected.
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    // Text after the last LF still counts as a line, and there a CR stays: "a\r\nb\r" gives "a"
    // and "b\r".
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::optional<std::size_t> matchControlCodeCommand(std::span<const std::uint8_t> buf, bool atEnd) {
    constexpr std::size_t kLength = 6;
    if (buf.empty() || (buf[0] != 0x02 && buf[0] != 0x7E && buf[0] != 0x00))
        return std::nullopt;
    for (std::size_t i = 1; i < kLength; ++i) {
        if (i >= buf.size())
            return atEnd ? std::nullopt : std::optional<std::size_t>(0);
        // Bytes 1 to 4 must spell kLetters and byte 5 must be a known selector: 02 4B 63 43 43 31
        // matches and selects "alternate".
        const bool fits = i <= kLetters.size() ? buf[i] == static_cast<std::uint8_t>(kLetters[i - 1])
                                               : setSelected(buf[i]) != nullptr;
        if (!fits)
            return std::nullopt;
    }
    return kLength;
}

void describeControlCodeCommand(Event& e) {
    e.key = std::string(kControlCodeAction);
    e.keyNumber = e.raw.front();
    if (const CodeSet* chosen = setSelected(e.raw.back())) {
        e.value = std::string(chosen->name);
        e.hasValue = true;
    }
}

void applyControlCodeCommand(Event& e, PrinterState& state) {
    const auto language = state.values.find("ppl");
    if (language == state.values.end() || language->second != "dpl") {
        addNote(e, "not a DPL printer: ignored", true);
        return;
    }
    std::string& current = state.values["control_codes"];
    const CodeSet* set = setNamed(current);
    // The prefix is checked against the set in force, not the chosen one: from "standard", 02 with
    // selector '2' is accepted, and the next switch then needs 7E.
    if (set == nullptr || set->prefix != e.keyNumber) {
        addNote(e,
                "prefix " + hexSpaced(std::span(e.raw).first(1)) + " is not the prefix of set \"" + current +
                    "\": ignored",
                true);
        return;
    }
    current = e.value;
    addNote(e, "control codes now " + e.value, false);
}

} // namespace vorn::sim
