#pragma once
// Making a printer of the list the current printer, and what the tools check before they start.
// The one place that sets the current printer of the application state: the listed and effective
// model names, the model feature object, the SDK model name, the per-selection switches and
// permissions, the port string and port kind, the SDK printer object and the connection object.
// Shared by the main window and vornctl; it never touches a window (messages go to the Prompter).
//
// Typical use (the CLI does the same with the entry it was given):
//     PrinterSelection selection(app, usbDevices);
//     selection.CopyCatalogueLists();               // once, when the main window builds
//     selection.ApplySelection(entry);              // on every click in the list
//     if (selection.CheckBeforeTool()) ...          // before a tool that needs the printer

#include "app/app_state.h"
#include "catalogue/feature_switches.h"
#include "device/discovery.h"
#include "printers/printer_list.h"
#include "protocol/context.h"
#include "protocol/printer_protocol_query.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// The catalogue lists the command-language query consults. Keys copied when the main window was
/// built are taken from `copies` (when given), every other key is read from the catalogue now.
class CatalogueProtocolLists final : public PrinterProtocolLists {
public:
    explicit CatalogueProtocolLists(const TCatalogue& catalogue, const TCatalogueCopies* copies = nullptr)
        : catalogue_(catalogue), copies_(copies) {}
    bool InParameterSetList(std::string_view key, std::string_view model) const override;
    bool InProtocolList(std::string_view name, std::string_view model) const override;

private:
    const TCatalogue& catalogue_;
    const TCatalogueCopies* copies_;
};

/// The USB identity rules of the scan: the catalogue's fixed table, then the rules of the feature
/// object (rules A, B, C on every device, the exact rule on the last one). `object` may be null (no
/// feature rules). Both must outlive the adapter.
class FeatureUsbIdentityRules final : public UsbIdentityRules {
public:
    FeatureUsbIdentityRules(const TASetFtnA& registry, const TFtnABase* object)
        : registry_(registry), object_(object) {}
    std::vector<UsbIdentityRule> FixedUsbRules() const override;
    std::optional<UsbFeatureMatch> FeatureObjectUsbMatch(std::string_view model, std::string_view identifier,
                                                         bool lastDevice) const override;

private:
    const TASetFtnA& registry_;
    const TFtnABase* object_;
};

/// The control-protocol context of the application: its link, prompter and texts, and the ANSI code
/// page of the system language (the interface language the user picked does not change what the
/// printer receives).
ProtocolContext MakeProtocolContext(AppState& app);

/// What `UsbIdentityCheck` found.
struct UsbCheckResult {
    /// True for a name outside GroupUsbIdentify (passes at once) and for a match.
    bool passed = false;
    /// The model name a rule yielded; nullopt when the check passed at once or failed.
    std::optional<std::string> yieldedName;
    /// The text of "Lang_All_00210272_11" on failure; "" otherwise.
    std::string failureText;
};

/// The names `ResolveModelName` gives.
struct ResolvedModel {
    std::string listed;    ///< the row's model name
    std::string effective; ///< the name the tools work with (CurrentModel)
};

/// Which button asked for the command language: the tool buttons ("02") or the system options page
/// ("03"). It decides the texts written into `txtProtocolType`.
enum class ProtocolQueryStage { ToolButton, SystemOptions };

/// The command-language query of the main window.
struct ProtocolQueryResult {
    /// False when the port did not open or the question failed (the message has been shown);
    /// CurrentProtocol then stays 1 and finalText is empty.
    bool ok = true;
    int protocol = 1;      ///< the new CurrentProtocol
    int failure = 0;       ///< the failing result code when !ok
    bool asked = false;    ///< the printer was asked (a model that runs two languages)
    std::string firstText; ///< "TSPL,ProtocolType(02_01)" (or "(03_01)"), shown before asking
    std::string finalText; ///< ProtocolName(answer) + ",ProtocolType(02_02)" (or "(03_02)")
};

/// `txtProtocolType` when the main window has been built: ProtocolName(1) + ",InitProtocolType".
std::string InitialProtocolText();

/// The state behind the current printer that the application state does not hold itself: the
/// catalogue copies taken when the main window builds, the switches of the current selection and the
/// entry that was applied last.
class PrinterSelection {
public:
    /// `usbDevices` is the machine's USB device list (LibusbDeviceList in the programs, a fake in
    /// tests); both must outlive this object.
    PrinterSelection(AppState& app, UsbDeviceList& usbDevices);

    /// Window build steps 3 and 7: copies the "FTN_" lists and the lists the windows test. Lists
    /// copied here do not follow later edits of the catalogue file.
    void CopyCatalogueLists();
    const TCatalogueCopies& Copies() const { return copies_; }

    /// `ResolveModelName`: sets ListedModel, selects and prepares the feature object of the listed
    /// name, then tries the name transform of the commands library, the entry's tool variant and the
    /// USB identity check, in that order; the first that yields a name wins. The model of
    /// GroupKeepListedName keeps its listed name. Scans USB devices and writes the check record.
    ResolvedModel ResolveModelName(const PrinterEntry& entry);

    /// `UsbIdentityCheck(name)`: passes at once outside GroupUsbIdentify, else scans the attached USB
    /// devices (fixed rules, then the feature object's) and writes the check record under
    /// PgmOrCdrDir. Never shows anything.
    UsbCheckResult UsbIdentityCheck(const std::string& name);

    /// `ApplySelection` of `entry`: names, commands library, feature object, CurrentMapModel, the
    /// per-selection switches, CurrentPortString, the factory's port kind and type,
    /// CreatePrinterObject("Brisk") and CreateConnection(CurrentProtocol). A non-zero creation result
    /// is shown as "_Err_CreatePrinter" text + ":" + code under "_MSG_Title_Error" and returned; the
    /// connection object is created in every case. The caller lays out its buttons afterwards.
    int ApplySelection(const PrinterEntry& entry);

    /// True once ApplySelection ran.
    bool HasSelection() const { return hasEntry_; }
    /// The entry applied last (empty before the first selection).
    const PrinterEntry& Entry() const { return entry_; }

    /// `CheckBeforeTool`: ApplySelection of the entry again; then, unless ListedModel is in
    /// GroupNoConsole, when "FTNNo_ReadPrtBasicInfo_0" is on, UsbIdentityCheck(CurrentModel). False
    /// when the check failed (its text, when not empty, shown with ShowInfo); the tool must not start.
    bool CheckBeforeTool();

    /// The command-language query: CurrentProtocol := 1, then QueryPrinterProtocol for CurrentModel
    /// (the asking branches need the port open: the tool buttons hold it; the system options stage
    /// opens and closes it itself, reporting an open failure and stopping there). Sets the link's
    /// CurrentProtocol and returns the texts for `txtProtocolType`. A question that fails is shown
    /// ("_Err_WriteData" or "_Err_ReadData" with its code) and is no answer. The tool-button stage
    /// shows "Test:ProtocolType:<number>" in DebugMode.
    ProtocolQueryResult QueryProtocol(ProtocolQueryStage stage);

    // --- switches of the current selection -------------------------------------------------------

    const SelectionSwitches& Switches() const { return switches_; }
    /// Permission value of the commands library as fetched at the last selection.
    int Permission(std::string_view number) const { return switches_.Permission(number); }
    /// `FeatureSwitchOn` for CurrentModel (as at the last selection), over the copied "FTN_" lists.
    bool FeatureSwitchOn(std::string_view switchName) const;
    /// `ModelSwitchOn` for the connection's model name (CurrentModel after a selection).
    bool ModelSwitchOn(std::string_view switchName) const;
    /// A copied list when the key was copied, else the catalogue's list read now.
    std::string List(std::string_view key) const;

    AppState& App() const { return app_; }

private:
    /// The copies once CopyCatalogueLists ran; null before (every list is then read now).
    const TCatalogueCopies* CopiesIfTaken() const { return copied_ ? &copies_ : nullptr; }

    AppState& app_;
    UsbDeviceList& usbDevices_;
    TCatalogueCopies copies_;
    bool copied_ = false;
    SelectionSwitches switches_;
    PrinterEntry entry_;
    bool hasEntry_ = false;
    std::string switchModel_; // CurrentModel as copied at the last selection
};

} // namespace vorn
