#include "app/printer_manager.h"

#include "app/printer_selection.h"
#include "catalogue/feature_classes.h"
#include "device/connection.h"
#include "device/port_string.h"
#include "device/printer_link.h"
#include "platform/prompter.h"
#include "platform/text_fill.h"
#include "platform/text_source.h"
#include "protocol/fixed_commands.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

std::string WithoutColons(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != ':')
            out += c;
    return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The port lists hold names as the machine reports them, possibly with a trailing ":"; the stored
// port string never has one (BuildPortString removes it), so names are compared without colons.
int PortIndex(const std::vector<std::string>& ports, std::string_view storedName) {
    for (std::size_t i = 0; i < ports.size(); ++i)
        if (EqualNoCase(WithoutColons(ports[i]), WithoutColons(storedName)))
            return static_cast<int>(i);
    return -1;
}

/// Long enough for a printer to put its one-byte answer on the wire.
constexpr int kAnswerWaitMs = 100;

void ShowOpenResult(Prompter& prompter, const TextSource& texts, int code, bool answered) {
    // An open port only proves the path to the printer; the second line says whether the printer
    // itself answered, which is what an installer wants to know.
    if (code == SdkOk)
        prompter.information(texts.textOf("_MSG_Title_Message"),
                             texts.textOf("_ConnectOK") + "\n" +
                                 texts.textOf(answered ? "_ConnectAnswered" : "_ConnectNoAnswer"));
    else
        prompter.error(texts.textOf("_MSG_Title_Error"), ErrorTextWithCode(texts, "_Err_OpenPort", code));
}

} // namespace

bool PrinterAnswers(PrinterLink& link) {
    if (link.WritePort(kLanguageQuery) != SdkOk)
        return false;
    link.clock().sleepMs(kAnswerWaitMs);
    std::array<std::uint8_t, 16> buffer{};
    std::uint32_t count = 0;
    return link.ReadPort(buffer.data(), static_cast<std::uint32_t>(buffer.size()), count) == SdkOk &&
           count > 0;
}

std::optional<std::string> BuildPortString(const PortControls& controls) {
    if (controls.kind == "COM")
        return WithoutColons(controls.serialPort) + ",BAUDRATE_" + controls.baudRate;
    if (controls.kind == "LPT")
        return WithoutColons(controls.parallelPort);
    if (controls.kind == "USB")
        return std::string("USB");
    if (controls.kind == "NET")
        return "NET," + controls.address;
    return std::nullopt;
}

PortControls PortKindDefaults(std::string_view kind, const std::vector<std::string>& serialPorts,
                              const std::vector<std::string>& parallelPorts) {
    PortControls controls;
    controls.kind = std::string(kind);
    if (kind == "COM") {
        controls.serialPort = serialPorts.empty() ? std::string() : serialPorts.front();
        controls.baudRate = std::string(BaudRates.back());
    } else if (kind == "LPT") {
        controls.parallelPort = parallelPorts.empty() ? std::string() : parallelPorts.front();
    } else if (kind == "NET") {
        controls.address = std::string(DefaultNetAddress);
    }
    return controls;
}

int ModelIndex(const std::vector<std::string>& models, std::string_view model) {
    const auto it = std::find(models.begin(), models.end(), model);
    return it == models.end() ? 0 : static_cast<int>(it - models.begin());
}

int PortKindIndex(std::string_view kind) {
    for (std::size_t i = 0; i < PortKinds.size(); ++i)
        if (EqualNoCase(PortKinds[i], kind))
            return static_cast<int>(i);
    return 0;
}

std::vector<std::string> ModelChoices(std::vector<std::string> models, const std::string& stored) {
    if (!stored.empty() && std::find(models.begin(), models.end(), stored) == models.end())
        models.push_back(stored);
    return models;
}

namespace {
/// The index of `stored` in `ports`, adding it when the list lacks it; -1 for an empty name.
int IndexKeepingStored(std::vector<std::string>& ports, std::string_view stored) {
    if (stored.empty())
        return -1;
    const int index = PortIndex(ports, stored);
    if (index >= 0)
        return index;
    ports.emplace_back(stored);
    return static_cast<int>(ports.size()) - 1;
}
} // namespace

PortPreselection PreselectPort(const PrinterEntry& entry, const std::vector<std::string>& serialPorts,
                               const std::vector<std::string>& parallelPorts) {
    PortPreselection pre;
    pre.serialPorts = serialPorts;
    pre.parallelPorts = parallelPorts;
    pre.kindIndex = PortKindIndex(entry.PortKind);
    const std::string_view kind = PortKinds[static_cast<std::size_t>(pre.kindIndex)];
    const std::string_view port = entry.PortString;
    if (kind == "COM") {
        const auto comma = port.find(',');
        pre.serialIndex = IndexKeepingStored(pre.serialPorts, port.substr(0, comma));
        if (comma != std::string_view::npos) {
            std::string_view rate = port.substr(comma + 1);
            rate = rate.substr(0, rate.find(','));
            const auto underscore = rate.find('_');
            if (underscore != std::string_view::npos) {
                rate = rate.substr(underscore + 1);
                for (std::size_t i = 0; i < BaudRates.size(); ++i)
                    if (BaudRates[i] == rate)
                        pre.baudIndex = static_cast<int>(i);
            }
        }
    } else if (kind == "LPT") {
        pre.parallelIndex = IndexKeepingStored(pre.parallelPorts, port);
    } else if (kind == "NET") {
        // Only the address goes into the field: OK puts "NET," in front again.
        constexpr std::string_view prefix = "NET,";
        pre.address =
            std::string(port.substr(0, prefix.size()) == prefix ? port.substr(prefix.size()) : port);
    }
    return pre;
}

std::vector<ToolVariantChoice> ToolVariantChoices(const TASetFtnA& registry, const std::string& model,
                                                  const TextSource& texts, bool rowsMarker) {
    auto object = registry.SelectFeatureClass(model);
    registry.ApplyRegistryFlags(*object, model, rowsMarker);
    TObj_Ult_PrtVerOfToolMg manager;
    std::vector<ToolVariantChoice> choices;
    for (const auto& [key, display] : registry.VariantList(*object, texts, manager))
        choices.push_back({key, display, registry.VariantDescription(manager, key).value_or("")});
    return choices;
}

int ToolVariantIndex(const std::vector<ToolVariantChoice>& choices, std::string_view key) {
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i].key == key)
            return static_cast<int>(i);
    return 0;
}

std::string PrinterListUnreadableMessage(const TextSource& texts, const std::string& path) {
    return ReplaceAll(texts.textOf("FormMain_Label_MSGListUnreadable"), "{0}", path);
}

std::string PrinterListNotSavedMessage(const TextSource& texts, const std::string& path) {
    return ReplaceAll(texts.textOf("FormMain_Label_MSGListNotSaved"), "{0}", path);
}

std::string MissingVariantMessage(const TextSource& texts) {
    return ReplaceAll(texts.textOf("Lang_All_00010014_11"), "{0}", texts.textOf("Lang_All_00210372_11"));
}

ManagerOkResult PrinterManagerOk(PrinterListFile& file, ManagerMode mode, int entryIndex,
                                 const std::string& model, const PortControls& controls,
                                 const std::string& notes, const std::optional<std::string>& variantKey,
                                 Prompter& prompter, const TextSource& texts) {
    ManagerOkResult result;
    const std::string title = texts.textOf("_MSG_Title_Message");
    auto refuse = [&](std::string message) {
        prompter.information(title, message);
        result.message = std::move(message);
        return result;
    };
    if (!variantKey)
        return refuse(MissingVariantMessage(texts));
    const auto port = BuildPortString(controls);
    if (!port)
        return refuse(std::string(InvalidPortKindMessage));

    PrinterEntry entry{model, controls.kind, *port, notes,
                       variantKey->empty() ? std::string(DefaultToolVariant) : *variantKey};
    if (auto why = ValidatePrinterEntry(entry))
        return refuse(texts.textOf(*why));
    // The port string must be one the link can open: no empty port, no address outside dotted IPv4.
    if (!ParsePortString(entry.PortString))
        return refuse(ReplaceAll(texts.textOf("FormPrinterManage_MSGBadPort"), "{0}", entry.PortString));

    const bool written = mode == ManagerMode::Add ? file.Append(entry) : file.Replace(entryIndex, entry);
    if (!written) {
        std::string message = PrinterListNotSavedMessage(texts, file.Path());
        prompter.error(texts.textOf("_MSG_Title_Error"), message);
        result.message = std::move(message);
        return result;
    }
    result.saved = true;
    return result;
}

ConnectionTestResult DialogConnectionTest(PrinterLink& link, const PortControls& controls, Prompter& prompter,
                                          const TextSource& texts, TDevNewPrt* factory) {
    ConnectionTestResult result;
    const auto port = BuildPortString(controls);
    if (!port) {
        // Nothing can be opened for an unknown kind; the message names the case and nothing else runs.
        result.portString = std::string(InvalidPortString);
        result.code = SdkBadPortString;
        prompter.error(texts.textOf("_MSG_Title_Error"), std::string(InvalidPortKindMessage));
        return result;
    }
    result.portString = *port;

    result.code = link.CreateTsplPrinterObject(DefaultSdkModel);
    if (factory != nullptr && factory->Printer && factory->Printer->Protocol != ProtocolEsc &&
        factory->Printer->Protocol != ProtocolCpcl)
        factory->Printer->SetHandle(link.HandleOf(SdkKind::Tspl));
    if (result.code != SdkOk) {
        prompter.error(texts.textOf("_MSG_Title_Error"),
                       ErrorTextWithCode(texts, "_Err_CreatePrinter", result.code));
        return result;
    }

    // The test always goes through the TSPL object, whatever language the selected printer speaks.
    result.code = link.OpenPortWith(SdkKind::Tspl, *port);
    result.ok = result.code == SdkOk;
    if (result.ok)
        result.answered = PrinterAnswers(link);
    link.ClosePort(*port);

    ShowOpenResult(prompter, texts, result.code, result.answered);
    return result;
}

ConnectionTestResult MainConnectionTest(PrinterLink& link, Prompter& prompter, const TextSource& texts) {
    ConnectionTestResult result;
    result.portString = link.CurrentPortString();
    // The last tool may have left the language of a printer whose SDK object was never created (the
    // selection creates the object of the language known then): the test creates it, as a tool
    // that needs another SDK's object does.
    if (link.HandleOf(link.CurrentSdkKind()) == nullptr &&
        link.CreatePrinterObject(DefaultSdkModel) != SdkOk) {
        result.code = link.LastResult();
        prompter.error(texts.textOf("_MSG_Title_Error"),
                       ErrorTextWithCode(texts, "_Err_CreatePrinter", result.code));
        return result;
    }
    PortGuard port(link);
    result.code = port.result();
    // A port still open (5) is no proof that the printer answers, so the test counts it as a failure.
    result.ok = result.code == SdkOk;
    if (result.ok)
        result.answered = PrinterAnswers(link);
    port.close(); // the printer is free again before the message waits for the user
    ShowOpenResult(prompter, texts, result.code, result.answered);
    return result;
}

std::string QuestionPrinterLine(const TextSource& texts, std::string_view model, std::string_view port) {
    return FillNumbered(texts.textOf("FormMain_QuestionPrinter"), {model, port});
}

std::optional<int> DeletePrinter(PrinterListFile& file, int index, Prompter& prompter,
                                 const TextSource& texts) {
    const auto lines = file.ReadLines();
    const int count = static_cast<int>(lines.size());
    if (count <= 1 || index < 0 || index >= count)
        return std::nullopt;
    // With dozens of entries the row under the mouse is easily not the one meant: say which.
    const PrinterEntry entry = ParsePrinterLine(lines[static_cast<std::size_t>(index)]);
    if (!prompter.confirm(texts.textOf("_MSG_Title_Warn"),
                          texts.textOf("FormMain_Label_MSGDeletePrinter") + "\n" +
                              QuestionPrinterLine(texts, entry.Model, entry.PortString)))
        return std::nullopt;
    if (!file.Remove(index)) {
        prompter.error(texts.textOf("_MSG_Title_Error"), PrinterListNotSavedMessage(texts, file.Path()));
        return std::nullopt;
    }
    return IndexAfterDelete(count, index);
}

} // namespace vorn
