#pragma once
// The registration function of each area of vornctl's commands, one file each. A new area declares
// its function here and adds one call to RegisterAllCommands (command_areas.cpp).

namespace vorn::cli {

class CommandRegistry;

/// printers, ports: the printer list and what is attached to the machine.
void RegisterPrinterListCommands(CommandRegistry& registry);
/// protocol, info, status and the main window's simple actions.
void RegisterMainWindowCommands(CommandRegistry& registry);
/// getval, setval, do, getkey, setkey, send: single exchanges of the control protocol.
void RegisterExchangeCommands(CommandRegistry& registry);
/// params read, params write: the 256-byte parameter block.
void RegisterParamBlockCommands(CommandRegistry& registry);
/// settings, settings set/save/load: the parameter window of the printer.
void RegisterSettingsCommands(CommandRegistry& registry);

} // namespace vorn::cli
