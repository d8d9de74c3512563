#pragma once
// The printer list: "PrinterList.txt", one printer a line, fields separated by "|":
// model name | port kind | port string | notes | tool variant. Lines ended by CR LF, UTF-8 here.
// Lines that are empty after trimming are ignored, so the empty first line that saving writes never
// shifts the entry positions.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct PrinterEntry {
    std::string Model;
    std::string PortKind;   ///< "USB", "COM", "LPT" or "NET"
    std::string PortString; ///< "USB", "COM3,BAUDRATE_115200", "LPT1", "NET,192.168.0.33"
    std::string Notes;
    std::string ToolVariant;

    bool operator==(const PrinterEntry&) const = default;
};

/// Longest note the editor accepts.
constexpr std::size_t MaxNotesLength = 64;

/// Splits one line at every "|"; missing trailing fields are empty, pieces past the fifth are ignored.
PrinterEntry ParsePrinterLine(std::string_view line);

/// The fields joined by "|". `columns` is the number of list columns (5): the notes field is written
/// when there are more than 3, the tool variant when there are more than 4.
std::string FormatPrinterLine(const PrinterEntry& entry, int columns = 5);

/// Language keys of the reasons an entry cannot be stored.
inline constexpr std::string_view kEntrySeparatorKey = "FormPrinterManage_MSGNoSeparator";
inline constexpr std::string_view kEntryNoModelKey = "FormPrinterManage_MSGNoModel";
inline constexpr std::string_view kEntryNotesTooLongKey = "FormPrinterManage_MSGNotesTooLong";

/// Why an entry cannot be stored (the language key of the reason), or nullopt when it can. A "|" in
/// any field would split the line and shift the fields after it, so it is refused; so are line breaks,
/// an empty model name and notes over 64 characters.
std::optional<std::string> ValidatePrinterEntry(const PrinterEntry& entry);

/// Row to select after deleting row `deleted` of `countBefore` rows: the same position, or the
/// previous one when the last row went. -1 when the list is then empty.
int IndexAfterDelete(int countBefore, int deleted);

/// What reading a list found.
enum class ListReadStatus {
    Ok,        ///< entries read
    Missing,   ///< no file
    Empty,     ///< a file of blank lines only
    Unreadable ///< a file that exists but is no list to read: no access, not a regular file, a line
               ///< longer than any entry
};

struct ListRead {
    ListReadStatus status = ListReadStatus::Missing;
    std::vector<std::string> lines; ///< the non-empty lines (none unless Ok)
};

/// Reads, writes and edits one printer list file. Every write replaces the file atomically, so a
/// crash or a full disk never leaves a half list, and a list that cannot be read is never written.
class PrinterListFile {
public:
    explicit PrinterListFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    /// Reads the file: its non-empty lines and what was found.
    ListRead Read() const;
    /// The non-empty lines of the file (an unreadable file gives none).
    std::vector<std::string> ReadLines() const;

    /// Loads the entries. A missing list, or one of blank lines only, is created with the single line
    /// "<firstModel>|USB|USB||" and read again. A list that exists but cannot be read gives no
    /// entries and is left as it is; `status` (may be null) tells which happened.
    std::vector<PrinterEntry> Load(const std::string& firstModel, ListReadStatus* status = nullptr);

    /// Rewrites the whole list: one empty line, then one line per entry (after a delete). False, and
    /// the file unchanged, when a field holds a "|" or a line break or the file cannot be written.
    bool Save(const std::vector<PrinterEntry>& entries, int columns = 5);

    /// Appends an entry (Add). False when the entry is invalid, or the list exists but cannot be read,
    /// or the file cannot be written.
    bool Append(const PrinterEntry& entry);

    /// Replaces the entry at `index` among the non-empty lines (Modify). False when the index is out of
    /// range, the entry is invalid or the file cannot be written; the file is then unchanged.
    bool Replace(int index, const PrinterEntry& entry);

    /// Removes the entry at `index` and saves. False when out of range, when it is the last entry
    /// (the list is never emptied by a delete), or when the file cannot be written.
    bool Remove(int index);

private:
    bool writeLines(const std::vector<std::string>& lines, bool leadingEmptyLine);

    std::string path_;
};

} // namespace vorn
