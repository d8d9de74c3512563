#pragma once
// The commands of vornctl. Each one checks its own arguments first (a usage failure before anything
// is opened), then makes the printer current and calls the same core functions as the window that
// offers the tool. None of them holds protocol logic of its own.

#include "cli/arguments.h"
#include "cli/cli_result.h"
#include "cli/cli_session.h"

#include <string_view>

namespace vorn::cli {

/// Every command name, for the parser and the dispatcher.
enum class Command {
    Printers,
    Ports,
    Protocol,
    Info,
    Status,
    Getval,
    Setval,
    Do,
    Getkey,
    Setkey,
    Send,
    ParamsRead,
    ParamsWrite,
    ConfigPage,
    Learn,
    FrontLearn,
    HeadTest,
    FactoryReset,
};

/// Runs `command`. Any error box the core showed while it ran turns the result into that failure,
/// with the shown text, so no failure can end with exit 0.
CommandResult RunCommand(CliSession& session, Command command, const CommandArguments& args);

} // namespace vorn::cli
