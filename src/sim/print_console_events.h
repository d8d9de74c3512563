#pragma once
// What the simulated printer makes of the test printing and the command console: the lines of each
// job it parsed, and the 6-byte command of a DPL printer that switches its control-code set
// (prefix, "KcCC", selector). The prefix must be the current set's command prefix, as on the printer;
// a switch is taken only by a printer that answers "dpl" to "ppl". Pure code.

#include "sim/printer_state.h"
#include "sim/wire_parser.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::sim {

/// The key of the Action event of a control-code switch.
inline constexpr std::string_view kControlCodeAction = "KcCC";

/// The lines of a job's text: cut at LF, a CR before it dropped; a final line break starts no line.
std::vector<std::string> jobLines(std::string_view text);

/// Whether `buf` starts with a control-code switch: its length (6) when it does, 0 when what arrived
/// so far may still become one, nullopt when it is none (or, `atEnd`, cannot become one any more).
std::optional<std::size_t> matchControlCodeCommand(std::span<const std::uint8_t> buf, bool atEnd);

/// Fills a control-code switch event from its raw bytes: key kControlCodeAction, value the chosen set's
/// name, keyNumber the prefix byte.
void describeControlCodeCommand(Event& e);

/// Applies a control-code switch to the state: "control_codes" becomes the chosen set when the printer
/// runs DPL and the prefix is its current set's; otherwise the event is an error and nothing changes.
void applyControlCodeCommand(Event& e, PrinterState& state);

} // namespace vorn::sim
