#pragma once
// vornctl's manual page, written from the command registry and the program's help declarations:
// every command with its options, the global options, exit codes and examples. The build writes it
// with the hidden "vornctl --print-man", so the page and `--help` come from one source.

#include "cli/command_registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn::cli {

/// "params read [--out FILE] [--wait MS] KEY...": the words of `command` and its options as typed.
std::string CommandSynopsis(const CommandSpec& command);

/// The whole page in the man macro package.
std::string VornctlManualPage(const CommandRegistry& registry, const std::vector<OptionSpec>& globals,
                              std::string_view version);

} // namespace vorn::cli
