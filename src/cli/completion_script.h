#pragma once
// Shell completion for vornctl, written from the command registry and the global options (the build
// runs the hidden "vornctl --print-completion bash|zsh"): commands, subcommands, options, their
// values (files, folders, fixed choices) and the entry numbers of the printer list, which the script
// asks the program itself for ("vornctl printers") when --printer is completed.

#include "cli/command_registry.h"

#include <string>
#include <vector>

namespace vorn::cli {

/// A script for bash: sourcing it defines _vornctl and registers it with `complete`.
std::string BashCompletion(const CommandRegistry& registry, const std::vector<OptionSpec>& globals);

/// A zsh completion function file (#compdef vornctl), for a folder of $fpath.
std::string ZshCompletion(const CommandRegistry& registry, const std::vector<OptionSpec>& globals);

/// One line of help for a completion menu: the help up to its first explanation (": " or " ("),
/// at most 70 characters.
std::string ShortHelp(const std::string& help);

} // namespace vorn::cli
