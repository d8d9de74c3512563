/*
 * Fills the registry that the parser and the help are built from, one call per area. Commands are
 * listed in the order they are added, so a new call belongs where its commands should appear.
 */
#include "cli/command_areas.h"

#include "cli/command_registry.h"

namespace vorn::cli {

void RegisterAllCommands(CommandRegistry& registry) {
    RegisterPrinterListCommands(registry);
    RegisterMainWindowCommands(registry);
    RegisterExchangeCommands(registry);
    RegisterParamBlockCommands(registry);
    RegisterConsoleCommands(registry);
    RegisterRfidCommands(registry);
    RegisterNetworkCommands(registry);
    RegisterScanTestCommands(registry);
    RegisterFirmwareCommands(registry);
    RegisterSettingsCommands(registry);
    RegisterImageCommands(registry);
    RegisterStorageCommands(registry);
    RegisterFontCommands(registry);
    RegisterFleetCommands(registry);
}

} // namespace vorn::cli
