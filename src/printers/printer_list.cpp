#include "printers/printer_list.h"

#include "platform/paths.h"

namespace vorn {

namespace {

constexpr std::string_view Separator = "|";
constexpr std::string_view LineEnd = "\r\n";
// A line of a list holds five short fields; a line longer than this is no printer entry, and the file
// it is in is not a list to load, edit or overwrite. A list of any length loads: memory follows the
// entries it holds, never a single line.
constexpr std::size_t MaxListLineBytes = 64 * 1024;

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
bool LineBreakingField(const PrinterEntry& entry) {
    for (const std::string* value :
         {&entry.Model, &entry.PortKind, &entry.PortString, &entry.Notes, &entry.ToolVariant})
        if (value->find_first_of("|\r\n") != std::string::npos)
            return true;
    return false;
}

} // namespace

std::optional<std::string> ValidatePrinterEntry(const PrinterEntry& entry) {
    if (LineBreakingField(entry))
        return std::string(kEntrySeparatorKey);
    if (entry.Model.empty())
        return std::string(kEntryNoModelKey);
    if (entry.Notes.size() > MaxNotesLength) {
        // The limit is in characters; count UTF-8 lead bytes.
        std::size_t chars = 0;
        for (unsigned char c : entry.Notes)
            chars += (c & 0xC0) != 0x80;
        if (chars > MaxNotesLength)
            return std::string(kEntryNotesTooLongKey);
    }
    return std::nullopt;
}

int IndexAfterDelete(int countBefore, int deleted) {
    const int countAfter = countBefore - 1;
    if (countAfter <= 0)
        return -1;
    return deleted < countAfter ? deleted : countAfter - 1;
}

ListRead PrinterListFile::Read() const {
    ListRead read;
    bool first = true;
    const paths::ReadStatus status = paths::readLines(path_, MaxListLineBytes, [&](std::string_view line) {
        if (first && line.substr(0, 3) == "\xEF\xBB\xBF")
            line.remove_prefix(3);
        first = false;
        if (!trimmed(line).empty())
            read.lines.emplace_back(line);
    });
    switch (status) {
    case paths::ReadStatus::Ok:
        read.status = read.lines.empty() ? ListReadStatus::Empty : ListReadStatus::Ok;
        break;
    case paths::ReadStatus::Missing:
        read.status = ListReadStatus::Missing;
        break;
    case paths::ReadStatus::NotRegularFile:
    case paths::ReadStatus::TooLarge:
    case paths::ReadStatus::Error:
        read.status = ListReadStatus::Unreadable;
        read.lines.clear();
        break;
    }
    return read;
}

std::vector<std::string> PrinterListFile::ReadLines() const {
    return Read().lines;
}

std::vector<PrinterEntry> PrinterListFile::Load(const std::string& firstModel, ListReadStatus* status) {
    ListRead read = Read();
    // Only a list that is not there or holds nothing is made anew. A list that exists but cannot be
    // read (no access, not a regular file, no list at all) is the user's: it is reported, never
    // replaced.
    if (read.status == ListReadStatus::Missing || read.status == ListReadStatus::Empty) {
        PrinterEntry fallback{firstModel, "USB", "USB", "", ""};
        if (writeLines({FormatPrinterLine(fallback)}, false))
            read = Read();
    }
    if (status != nullptr)
        *status = read.status;
    std::vector<PrinterEntry> entries;
    entries.reserve(read.lines.size());
    for (const auto& line : read.lines)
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
    ListRead read = Read();
    // Written back whole: a list that could not be read would lose every entry it holds.
    if (read.status == ListReadStatus::Unreadable)
        return false;
    read.lines.push_back(FormatPrinterLine(entry));
    return writeLines(read.lines, false);
}

bool PrinterListFile::Replace(int index, const PrinterEntry& entry) {
    if (ValidatePrinterEntry(entry))
        return false;
    ListRead read = Read();
    if (read.status != ListReadStatus::Ok || index < 0 || index >= static_cast<int>(read.lines.size()))
        return false;
    read.lines[static_cast<std::size_t>(index)] = FormatPrinterLine(entry);
    return writeLines(read.lines, false);
}

bool PrinterListFile::Remove(int index) {
    const ListRead read = Read();
    const auto& lines = read.lines;
    if (read.status != ListReadStatus::Ok || index < 0 || index >= static_cast<int>(lines.size()) ||
        lines.size() < 2)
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
