// vornctl printers, ports: the printer list and what is attached to the machine.

#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "device/discovery.h"

namespace vorn::cli {
namespace {

CommandResult Printers(CliSession& session) {
    CommandResult result;
    result.json["printers"] = nlohmann::json::array();
    result.lines.push_back(session.Texts().textOf("FormMain_Label_lblPrinterList"));
    int number = 0;
    std::optional<Failure> unreadable;
    const auto entries = session.LoadPrinters(&unreadable);
    if (unreadable)
        return CommandResult::Failed(*unreadable);
    for (const auto& entry : entries) {
        result.json["printers"].push_back({{"model", entry.Model},
                                           {"port_kind", entry.PortKind},
                                           {"port", entry.PortString},
                                           {"notes", entry.Notes},
                                           {"variant", entry.ToolVariant}});
        result.lines.push_back(std::to_string(++number) + "\t" + entry.Model + "\t" + entry.PortKind + "\t" +
                               entry.PortString + "\t" + entry.Notes + "\t" + entry.ToolVariant);
    }
    return result;
}

CommandResult Ports(CliSession& session) {
    CommandResult result;
    // A listing is no question for a port: an empty list says "none" without a message.
    const auto portDevices = ListPortDevices();
    const auto serial = SelectPorts("COM", portDevices);
    const auto parallel = SelectPorts("LPT", portDevices);
    std::vector<std::string> usb;
    UsbDeviceList& devices = session.Sdks().usbDevices;
    const int count = devices.DevInfo_UsbDevCount();
    for (int i = 0; i < count; ++i) {
        std::string identifier;
        if (devices.DevInfo_UsbDevInfo_VidPid(i, identifier) == SdkOk)
            usb.push_back(identifier);
    }
    result.json = {{"serial", serial}, {"parallel", parallel}, {"usb", usb}};

    auto listLines = [&result](const std::string& label, const std::vector<std::string>& names) {
        result.lines.push_back(label);
        for (const auto& name : names)
            result.lines.push_back("  " + name);
    };
    listLines(session.Texts().textOf("FormPrinterManage_lblSerial"), serial);
    listLines(session.Texts().textOf("FormPrinterManage_lblParallelList"), parallel);
    listLines("USB:", usb);
    return result;
}

} // namespace

void RegisterPrinterListCommands(CommandRegistry& registry) {
    registry.Add({{"printers"},
                  "List the printer list: {\"printers\":[{model,port_kind,port,notes,variant}...]}",
                  {},
                  [](CliSession& session, std::size_t) { return Printers(session); }});
    registry.Add({{"ports"},
                  "List serial and parallel ports and USB devices: {\"serial\",\"parallel\",\"usb\"}",
                  {},
                  [](CliSession& session, std::size_t) { return Ports(session); }});
}

} // namespace vorn::cli
