#pragma once
// What vornctl says about itself outside the commands: its summary, the options that stand before or
// after any command, the exit codes and the examples. `--help`, the manual page and the shell
// completion are all written from these, so none of them can tell a different story.

#include "cli/arguments.h"
#include "cli/command_registry.h"

#include <string>
#include <vector>

namespace vorn::cli {

/// One line: what vornctl is.
inline constexpr const char* kProgramSummary = "the tools of Vorn Utility for scripts and service work";

/// The options that stand before or after any command, bound to `options`, in the order the help
/// lists them. "--printer" and "--port" exclude each other; "--model" needs "--port".
std::vector<OptionSpec> GlobalOptionSpecs(GlobalOptions& options);

struct ExitCodeHelp {
    int code;
    std::string meaning;
};
/// The exit codes of every command (the table of cli_result.h, in words).
const std::vector<ExitCodeHelp>& ExitCodeHelps();

struct ExampleHelp {
    std::string command;
    std::string what;
};
const std::vector<ExampleHelp>& ExampleHelps();

/// The text below `vornctl --help`: exit codes, examples, where to find a command's options.
std::string HelpFooter();

} // namespace vorn::cli
