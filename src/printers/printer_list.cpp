#include "printers/printer_list.h"

#include "platform/paths.h"

namespace vorn {

namespace {

constexpr std::string_view Separator = "|";
constexpr std::string_view LineEnd = "\r\n";
// A printer list is a few kilobytes; anything past this is not a list of ours.
constexpr std::size_t MaxListFileBytes = 4 * 1024 * 1024;

std::string_view trimmed(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

PrinterEntry ParsePrinterLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    std::string* fields[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    PrinterEntry entry;
    fields[0] = &entry.Model;
    fields[1] = &entry.PortKind;
    fields[2] = &entry.PortString;
    fields[3] = &entry.Notes;
    fields[4] = &entry.ToolVariant;
    std::size_t index = 0;
    while (index < 5) {
        auto bar = line.find(Separator);
        *fields[index++] = std::string(line.substr(0, bar));
        if (bar == std::string_view::npos)
            break;
        line.remove_prefix(bar + 1);
    }
    return entry;
}

std::string FormatPrinterLine(const PrinterEntry& entry, int columns) {
    std::string line = entry.Model + "|" + entry.PortKind + "|" + entry.PortString;
    if (columns > 3)
        line += "|" + entry.Notes;
    if (columns > 4)
        line += "|" + entry.ToolVariant;
    return line;
}

namespace {

// What would split or shift the line when written: a "|" or a line break in any field. Lines read
// back from the file can never hold one, so a list that was loaded can always be saved again.
std::optional<std::string> LineBreakingField(const PrinterEntry& entry) {
    const std::pair<const char*, const std::string*> fields[] = {{"model name", &entry.Model},
                                                                 {"port kind", &entry.PortKind},
                                                                 {"port string", &entry.PortString},
                                                                 {"notes", &entry.Notes},
                                                                 {"tool variant", &entry.ToolVariant}};
    for (const auto& [name, value] : fields) {
        if (value->find('|') != std::string::npos)
            return std::string("the ") + name + " must not contain \"|\"";
        if (value->find_first_of("\r\n") != std::string::npos)
            return std::string("the ") + name + " must not contain a line break";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ValidatePrinterEntry(const PrinterEntry& entry) {
    if (auto fault = LineBreakingField(entry))
        return fault;
    if (entry.Model.empty())
        return std::string("the model name is empty");
    if (entry.Notes.size() > MaxNotesLength) {
        // The limit is in characters; count UTF-8 lead bytes.
        std::size_t chars = 0;
        for (unsigned char c : entry.Notes)
            chars += (c & 0xC0) != 0x80;
        if (chars > MaxNotesLength)
            return std::string("the notes are longer than 64 characters");
    }
    return std::nullopt;
}

int IndexAfterDelete(int countBefore, int deleted) {
    const int countAfter = countBefore - 1;
    if (countAfter <= 0)
        return -1;
    return deleted < countAfter ? deleted : countAfter - 1;
}

std::vector<std::string> PrinterListFile::ReadLines() const {
    std::vector<std::string> lines;
    auto file = paths::readFile(path_, MaxListFileBytes);
    if (file.status != paths::ReadStatus::Ok)
        return lines;
    std::string_view rest = file.bytes;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!trimmed(line).empty())
            lines.emplace_back(line);
    }
    return lines;
}

std::vector<PrinterEntry> PrinterListFile::Load(const std::string& firstModel) {
    auto lines = ReadLines();
    if (lines.empty()) {
        PrinterEntry fallback{firstModel, "USB", "USB", "", ""};
        if (!writeLines({FormatPrinterLine(fallback)}, false))
            return {};
        lines = ReadLines();
    }
    std::vector<PrinterEntry> entries;
    entries.reserve(lines.size());
    for (const auto& line : lines)
        entries.push_back(ParsePrinterLine(line));
    return entries;
}

bool PrinterListFile::Save(const std::vector<PrinterEntry>& entries, int columns) {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& e : entries) {
        // Only what would break the file is refused here: entries written by hand (a longer note)
        // stay as they are, so deleting another entry never fails because of them.
        if (LineBreakingField(e))
            return false;
        lines.push_back(FormatPrinterLine(e, columns));
    }
    return writeLines(lines, true);
}

bool PrinterListFile::Append(const PrinterEntry& entry) {
    if (ValidatePrinterEntry(entry))
        return false;
    auto lines = ReadLines();
    lines.push_back(FormatPrinterLine(entry));
    return writeLines(lines, false);
}

bool PrinterListFile::Replace(int index, const PrinterEntry& entry) {
    if (ValidatePrinterEntry(entry))
        return false;
    auto lines = ReadLines();
    if (index < 0 || index >= static_cast<int>(lines.size()))
        return false;
    lines[static_cast<std::size_t>(index)] = FormatPrinterLine(entry);
    return writeLines(lines, false);
}

bool PrinterListFile::Remove(int index) {
    auto lines = ReadLines();
    if (index < 0 || index >= static_cast<int>(lines.size()) || lines.size() < 2)
        return false;
    std::vector<PrinterEntry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (static_cast<int>(i) != index)
            entries.push_back(ParsePrinterLine(lines[i]));
    return Save(entries);
}

bool PrinterListFile::writeLines(const std::vector<std::string>& lines, bool leadingEmptyLine) {
    std::string content;
    if (leadingEmptyLine)
        content += LineEnd;
    for (const auto& line : lines) {
        content += line;
        content += LineEnd;
    }
    return paths::replaceFileAtomically(path_, content);
}

} // namespace vorn
