// vornctl network [set]: the Ethernet window's exchanges for the current printer, whatever its model
// (the model only decides where the GUI offers the window). `network set` does what a user of the
// window does: the window reads the printer's settings when it opens, the options change fields, Set
// writes them. Addresses are checked before anything is sent.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "tools/network_settings.h"

namespace vorn::cli {
namespace {

struct NetworkArguments {
    std::string action; ///< "" or "set"
    std::string dhcp;
    std::string ip, mask, gateway;
};

nlohmann::json SettingsJson(const EthernetSettings& settings) {
    return {{"dhcp", settings.dhcpOn},
            {"ip", DottedAddress(settings.ip)},
            {"mask", DottedAddress(settings.mask)},
            {"gateway", DottedAddress(settings.gateway)}};
}

std::vector<std::string> SettingsLines(const EthernetSettings& settings) {
    return {std::string("dhcp ") + (settings.dhcpOn ? "on" : "off"), "ip " + DottedAddress(settings.ip),
            "mask " + DottedAddress(settings.mask), "gateway " + DottedAddress(settings.gateway)};
}

/// The address options, checked: the rows they fill, or the usage failure of the first bad one.
struct AddressOption {
    EthernetAddress row;
    const std::string* text;
    const char* name;
};

CommandResult Network(CliSession& session, std::size_t mark, const NetworkArguments& args) {
    const bool set = args.action == "set";
    if (!set && !args.action.empty())
        return CommandResult::Failed(
            UsageFailure("network takes no word but \"set\" (got \"" + args.action + "\")"));
    const std::vector<AddressOption> addresses = {{EthernetAddress::Ip, &args.ip, "--ip"},
                                                  {EthernetAddress::Mask, &args.mask, "--mask"},
                                                  {EthernetAddress::Gateway, &args.gateway, "--gateway"}};
    const bool anyOption =
        !args.dhcp.empty() || !args.ip.empty() || !args.mask.empty() || !args.gateway.empty();
    if (!set && anyOption)
        return CommandResult::Failed(
            UsageFailure("--dhcp, --ip, --mask and --gateway belong to \"network set\""));
    if (set && !anyOption)
        return CommandResult::Failed(
            UsageFailure("network set needs at least one of --dhcp, --ip, --mask, --gateway"));
    if (!args.dhcp.empty() && args.dhcp != "on" && args.dhcp != "off")
        return CommandResult::Failed(UsageFailure("--dhcp \"" + args.dhcp + "\" is neither on nor off"));
    for (const AddressOption& option : addresses) {
        if (!option.text->empty() && !ParseDottedAddress(*option.text))
            return CommandResult::Failed(
                UsageFailure(std::string(option.name) + " \"" + *option.text +
                             "\" is not a dotted IPv4 address (four parts of 0..255, such as 192.168.1.20)"));
    }
    // The printer takes an address of its own only with DHCP off; the window sends none otherwise.
    // Without --dhcp that is the printer's own setting, known once it has been read.
    if (!args.ip.empty() && args.dhcp == "on")
        return CommandResult::Failed(UsageFailure("--ip needs DHCP off (--dhcp off)"));
    if (auto failure = PrepareConsole(session, mark))
        return CommandResult::Failed(*failure);

    ProtocolContext ctx = session.Context();
    const EthernetReadResult read = ReadEthernetSettings(ctx);
    if (!read.portOpened)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    if (!set) {
        CommandResult result;
        result.json = SettingsJson(read.settings);
        result.lines = SettingsLines(read.settings);
        for (const std::string& reply : read.replies)
            if (reply.empty())
                result.failure = TextFailure(session.Texts(), "_Err_ReadData");
        return result;
    }

    // Without --dhcp the window would send its choice as read; an unanswered question must not turn
    // into "on" by the window's fallback.
    if (args.dhcp.empty() && read.replies[0].empty())
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_ReadData"));
    EthernetSettings settings = read.settings;
    if (!args.dhcp.empty())
        settings.dhcpOn = args.dhcp == "on";
    if (!args.ip.empty() && settings.dhcpOn)
        return CommandResult::Failed(
            UsageFailure("--ip needs DHCP off: the printer has DHCP on (add --dhcp off)"));
    for (const AddressOption& option : addresses)
        if (!option.text->empty())
            settings.Row(option.row) = *ParseDottedAddress(*option.text);

    const EthernetWriteResult write = WriteEthernetSettings(ctx, settings);
    if (write.refused) // a row as the printer reported it, which the window would refuse as well
        return CommandResult::Failed(
            Failure{ExitCode::Failed, write.refused->key, write.refused->text, std::nullopt, false});
    if (!write.portOpened)
        return CommandResult::Failed(TextFailure(session.Texts(), "_Err_OpenPort"));
    if (write.failure)
        return CommandResult::Failed(
            Failure{ExitCode::Failed, write.failure->key, write.failure->text, ctx.link.LastResult(), false});
    CommandResult result;
    result.json = SettingsJson(settings);
    result.json["sent"] = nlohmann::json::object();
    for (const auto& [key, value] : write.sent) {
        // Keys travel with their quotes; the JSON names them as scripts type them.
        result.json["sent"][key.substr(1, key.size() - 2)] = value;
        result.lines.push_back(key + " " + value);
    }
    return result;
}

} // namespace

void RegisterNetworkCommands(CommandRegistry& registry) {
    NetworkArguments& args = registry.Arguments<NetworkArguments>();
    registry.Add(
        {{"network"},
         "The wired network settings: {\"dhcp\",\"ip\",\"mask\",\"gateway\"}; \"network set\" with options "
         "changes them as the Ethernet window's Set does",
         {Positional("ACTION", "\"set\" to change the settings", &args.action, false),
          Option("--dhcp", "on or off", &args.dhcp, "on|off"),
          Option("--ip", "IPv4 address (needs DHCP off: the printer's, or --dhcp off)", &args.ip, "A"),
          Option("--mask", "Subnet mask", &args.mask, "M"),
          Option("--gateway", "Default gateway", &args.gateway, "G")},
         [&args](CliSession& session, std::size_t mark) { return Network(session, mark, args); }});
}

} // namespace vorn::cli
