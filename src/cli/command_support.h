#pragma once
// What the command areas of vornctl share: turning what the core reported into a Failure with the
// texts the windows show, and the first steps of a command that talks to a printer.

#include "cli/arguments.h"
#include "cli/cli_result.h"
#include "cli/cli_session.h"
#include "tools/simple_actions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::cli {

/// The console's send-and-read wait: a printer answering a command of its own language needs up to a
/// second before the answer is complete.
inline constexpr std::uint32_t kSendReadWaitMs = 1000;

/// The error text and code as the windows show them: text, ":", the code and what it means.
Failure CodeFailure(const TextSource& texts, std::string_view key, int code);
/// A failure (exit 1) named by `key`, with its text as given; `shown` when the prompter showed it.
Failure NamedFailure(std::string key, std::string text, bool shown);
/// The text of `key` alone.
Failure TextFailure(const TextSource& texts, std::string_view key);
/// `failure` with the text the prompter already showed for it, when it showed one.
Failure WithShownText(Failure failure, const std::optional<std::string>& shown);
/// A question refused because --yes was not given: "refused: pass --yes" (the question went to stderr).
Failure RefusedFailure(CliSession& session, std::size_t mark);
/// Largest value --value-file takes: far beyond any password or setting.
inline constexpr std::size_t kMaxValueFileBytes = 64 * 1024;
/// The value of `--value-file FILE` (FILE "-": standard input), so a secret never stands among the
/// arguments where every user of the machine can read it (/proc/PID/cmdline). One line end at its end
/// is dropped (what `echo` and editors leave). Bad usage when it cannot be read or is too large.
std::optional<Failure> ReadValueFile(const std::string& file, std::string& value);

/// A file named on the command line that is not there: bad usage, in the program's own words.
Failure MissingFile(const TextSource& texts, const std::string& path);
/// A reply that did not come: the link's last result tells a failed write from a silent printer.
Failure MissingReply(CliSession& session);
/// The last write failed: "_Err_WriteData" with the link's last result.
Failure WriteFailed(CliSession& session);
/// A failed CheckBeforeTool: the USB identity check's text, shown as information by the check.
Failure CheckFailure(CliSession& session, std::size_t mark);
/// The failure of an action the main window runs, by how it ended; nullopt for Done.
std::optional<Failure> OutcomeFailure(CliSession& session, std::size_t mark,
                                      const SimpleActionResult& result);

/// Makes the printer current and runs CheckBeforeTool, as the command console's button does.
std::optional<Failure> PrepareConsole(CliSession& session, std::size_t mark);
/// Makes the printer current and runs the first steps of a tool button of the main window into
/// `prepared`: the check, the port, the command-language query.
std::optional<Failure> PrepareTool(CliSession& session, std::size_t mark, SimpleActionResult& prepared);

/// `text` as a number up to `max`, or `fallback` when it is empty; nullopt when it is not a number.
std::optional<std::uint32_t> OptionalNumber(const std::string& text, std::uint32_t fallback,
                                            std::uint32_t max);
/// The usage failure of an option that is not a number in range.
Failure BadNumber(std::string_view what, const std::string& text, std::uint32_t max);

/// {"ok":true} and the text of `key` as the readable line.
CommandResult Ok(CliSession& session, std::string_view key);

} // namespace vorn::cli
