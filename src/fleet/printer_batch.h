#pragma once
// Running one job on many printers of the list: which entries ("2-50", "1,3,7-9"), and a runner that
// works on up to eight of them at a time, each on a thread of its own with its own link, so one printer
// that hangs until its timeouts or fails never holds up or stops the others. Also the backup file that
// `backup` writes per printer and `restore` reads.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Printers worked on at once.
inline constexpr int kMaxParallelPrinters = 8;

/// The entry numbers (from 1) of a list of numbers and ranges ("2-50", "1,3,7-9"), each once, in the
/// order first given. nullopt with `error` set for a word that is neither, a reversed range, 0, or a
/// number past `listSize`.
std::optional<std::vector<int>> ParsePrinterNumbers(std::string_view text, std::size_t listSize,
                                                    std::string* error = nullptr);

/// Calls `job(i)` for every i in [0, count), at most `parallel` (1 .. kMaxParallelPrinters) at a time,
/// and returns when all ended. A job that throws does not stop the others: its message is returned at
/// its index (an empty text for the jobs that ended normally).
std::vector<std::string> RunOnPrinters(std::size_t count, int parallel, const std::function<void(std::size_t)>& job);

/// What the backup keeps of one printer.
struct PrinterBackup {
    int printer = 0;           ///< its entry number when it was saved
    std::string model;         ///< the listed model
    std::string port;          ///< the port string
    std::string windowClass;   ///< the parameter window the settings belong to
    std::string settings;      ///< the settings file text
    std::string informationJson = "null"; ///< the information rows as JSON text
    std::string statusJson = "null";      ///< the status conditions as JSON text
};

/// The backup file of one printer: "printer-<N>.json".
std::string BackupFileName(int printer);
/// The file's text (one JSON object).
std::string BackupText(const PrinterBackup& backup);
/// A backup from its file text; nullopt with `error` set when the text is not one (a member missing or
/// of the wrong type).
std::optional<PrinterBackup> ParseBackup(std::string_view text, std::string* error = nullptr);

} // namespace vorn
