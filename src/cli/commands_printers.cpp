// vornctl printers, ports: the printer list and what is attached to the machine.

#include "app/main_layout.h"
#include "cli/command_areas.h"
#include "cli/command_registry.h"
#include "cli/command_support.h"
#include "device/discovery.h"
#include "protocol/printer_protocol_query.h"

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
        result.json["printers"].push_back({{"entry", number + 1},
                                           {"model", entry.Model},
                                           {"port_kind", entry.PortKind},
                                           {"port", entry.PortString},
                                           {"notes", entry.Notes},
                                           {"variant", entry.ToolVariant}});
        result.lines.push_back(std::to_string(++number) + "\t" + entry.Model + "\t" + entry.PortKind + "\t" +
                               entry.PortString + "\t" + entry.Notes + "\t" + entry.ToolVariant);
    }
    return result;
}

/// The catalogue's models, each with its command language and the tools the main window offers
/// for it. Reads catalogue files only: selecting a model here opens no port, scans nothing and
/// writes nothing.
CommandResult Models(CliSession& session) {
    AppState& app = session.App();
    PrinterSelection& selection = session.Selection();
    CommandResult result;
    result.json["models"] = nlohmann::json::array();
    for (const auto& model : app.CatalogueModels()) {
        // The model on no port: a USB entry would run the USB identity check, which scans the
        // attached printers (the tools would then follow whatever printer is plugged in) and writes
        // a check record for every model. No port is a serial one, so the layout is the USB one.
        selection.ApplySelection(PrinterEntry{model, "", "", "", ""});
        CatalogueProtocolLists lists(app.Catalogue(), &selection.Copies());
        // A model that runs two languages is asked at each tool; the others are named by the catalogue.
        std::string language = "asked";
        if (!lists.InParameterSetList("HaveTwoProtocol", app.CurrentModel)) {
            ProtocolContext ctx = session.Context();
            language = ProtocolName(QueryPrinterProtocol(ctx, lists, app.CurrentModel).protocol);
        }
        const ButtonVisibility buttons = ApplyButtonVisibility(CollectButtonInputs(app, selection));
        nlohmann::json tools = nlohmann::json::array();
        std::string names;
        for (const auto& button : buttons.shown) {
            tools.push_back(button);
            names += (names.empty() ? "" : " ") + button;
        }
        result.json["models"].push_back({{"name", model}, {"language", language}, {"tools", tools}});
        result.lines.push_back(model + "\t" + language + "\t" + names);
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
                  "List the printer list: {\"printers\":[{entry,model,port_kind,port,notes,variant}...]}",
                  {},
                  [](CliSession& session, std::size_t) { return Printers(session); }});
    registry.Add(
        {{"models"},
         "List the catalogue's models: {\"models\":[{name,language,tools}...]}; language \"asked\" for "
         "a model whose printers are asked at each tool",
         {},
         [](CliSession& session, std::size_t) { return Models(session); }});
    registry.Add({{"ports"},
                  "List serial and parallel ports and USB devices: {\"serial\",\"parallel\",\"usb\"}",
                  {},
                  [](CliSession& session, std::size_t) { return Ports(session); }});
}

} // namespace vorn::cli
