#pragma once
// vornctl's work on many printers and over time, called from the commands they extend (settings load
// --printers, status --watch) and from the fleet commands, and the steps of the settings commands the
// fleet commands reuse.

#include "cli/cli_result.h"
#include "cli/cli_session.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::cli {

/// settings load FILE --printers LIST: the settings text applied to each listed printer, up to 8 at a
/// time, each in a run of its own; {"results":[...]}, a failure (exit 1) naming the printers that
/// failed, or a usage failure for a bad LIST.
CommandResult CloneSettings(CliSession& session, std::string_view text, const std::string& origin,
                            const std::string& printers);

/// status --watch: one JSON line per change until stopped (Ctrl+C, or after `count` lines).
CommandResult WatchStatus(CliSession& session, const std::string& interval, const std::string& count);

/// The parameter window of the selected printer read, `text` loaded into it, and Set (as settings load).
CommandResult ApplySettingsText(CliSession& session, std::size_t mark, std::string_view text,
                                const std::string& origin);

/// The parameter window of the selected printer read and its settings file text (as settings save).
std::optional<Failure> ReadSettingsText(CliSession& session, std::size_t mark, bool withSecrets,
                                        std::string& windowClass, std::string& text);

} // namespace vorn::cli
