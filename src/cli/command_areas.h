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
/// print-text, send, control-codes: the test printing and the command console.
void RegisterConsoleCommands(CommandRegistry& registry);
/// rfid read, rfid write, rfid params, rfid calibrate: the RFID window's jobs.
void RegisterRfidCommands(CommandRegistry& registry);
/// network [set]: the Ethernet window's settings.
void RegisterNetworkCommands(CommandRegistry& registry);
/// scan-test: the scan test window's run.
void RegisterScanTestCommands(CommandRegistry& registry);
/// firmware method, check, update: the firmware button and its update windows.
void RegisterFirmwareCommands(CommandRegistry& registry);
/// settings, settings set/save/load: the parameter window of the printer.
void RegisterSettingsCommands(CommandRegistry& registry);
/// image convert: pictures to printer byte images, no printer.
void RegisterImageCommands(CommandRegistry& registry);
/// storage list, download, print, delete, auto-mode: the printer storage manager.
void RegisterStorageCommands(CommandRegistry& registry);
/// fonts list, download, delete, print, user-download: the font manager and the user-font library.
void RegisterFontCommands(CommandRegistry& registry);
/// discover, backup, restore: working with many printers.
void RegisterFleetCommands(CommandRegistry& registry);

} // namespace vorn::cli
