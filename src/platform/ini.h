#pragma once
// INI files with Windows profile semantics: section and key names compared without regard to case,
// first match wins, values trimmed, one pair of surrounding double quotes removed, ';' comment lines,
// CR LF or LF, UTF-8 with or without BOM; a missing file, section or key reads as the empty text.
//
// Reads go through a process-wide cache: a file is parsed once and kept while its modification time
// and size are unchanged (checked at every lookup), so an edited file is seen at the next lookup.
// The cache is safe to use from several threads.

#include <string>
#include <utility>
#include <vector>

namespace vorn::ini {

/// Value of `key` in `section` of the file at `path`; "" when the file, section or key is missing.
std::string readValue(const std::string& path, const std::string& section, const std::string& key);

/// Value, or `fallback` when the key is absent (an empty value that is present is returned as "").
std::string readValueOr(const std::string& path, const std::string& section, const std::string& key,
                        const std::string& fallback);

/// True when the file has the key in the section (even with an empty value).
bool hasKey(const std::string& path, const std::string& section, const std::string& key);

/// Every key=value pair of the first section named `section`, in file order (duplicate keys kept).
std::vector<std::pair<std::string, std::string>> readSection(const std::string& path,
                                                             const std::string& section);

/// Names of all sections in file order.
std::vector<std::string> sectionNames(const std::string& path);

/// Writes `key`=`value` into `section`, creating the file, section or key as needed and keeping
/// every other line as it was. The file is replaced atomically; false (old file intact) on failure.
bool writeValue(const std::string& path, const std::string& section, const std::string& key,
                const std::string& value);

/// Drops every cached file (tests; never needed for correctness).
void clearCache();

/// The files refused since the last call because reading them would cost too much (larger than
/// 16 MB, or parsing to more than 64 MB); the list is emptied. The program names them to the user.
std::vector<std::string> takeRefusedFiles();

} // namespace vorn::ini
