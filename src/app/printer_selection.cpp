/*
 * Makes one entry of the printer list the application's current printer and answers later
 * questions about it. ApplySelection is the centre: it resolves the entry's model name, publishes
 * the result in AppState, PrinterLink and the companion libraries, then builds the connection
 * object from that shared state. CheckBeforeTool runs the selection again before it decides on the
 * USB check, while QueryProtocol asks the printer for its language and stores the answer in the
 * link. The two switch lookups depend on model names that ApplySelection left behind, so a
 * selection has to come first.
 */
#include "app/printer_selection.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"
#include "platform/codepage.h"
#include "platform/log_sink.h"

namespace vorn {
namespace {

// Copied keys come from the copies once they were taken; before that (a CLI run that never builds
// the main window) and for every other key the catalogue is read now. The copies themselves say
// what was copied, so the "FTN_" lists of the general switches are served from them too.
std::string ListOf(const TCatalogue& catalogue, const TCatalogueCopies* copies, std::string_view key) {
    if (copies != nullptr)
        if (const std::string* copied = copies->Find(key))
            return *copied;
    return catalogue.ParameterList(key);
}

/// True for an entry on a USB port: the only printers the USB identity check can recognise.
bool IsUsbEntry(const PrinterEntry& entry) {
    return TDevNewPrt::ParsePortType(entry.PortKind) == 1;
}

// Dereferences without a test, so ApplySelection must not run once the holders are gone.
// ModelSwitchOn reads the pointer itself and answers off in that case.
TVornVar& VornVarOf(AppState& app) {
    // The holders live from the application state's construction to MainWindowDestroyed; a selection
    // after that is a programming error, not a user's.
    return *app.VornVar();
}

} // namespace

// Parameter lists go through ListOf and may come from the copies; the protocol lists below are
// read from the catalogue on each call.
bool CatalogueProtocolLists::InParameterSetList(std::string_view key, std::string_view model) const {
    return InGroup(model, ListOf(catalogue_, copies_, key));
}

bool CatalogueProtocolLists::InProtocolList(std::string_view name, std::string_view model) const {
    return InGroup(model, catalogue_.ProtocolList(name));
}

std::vector<UsbIdentityRule> FeatureUsbIdentityRules::FixedUsbRules() const {
    std::vector<UsbIdentityRule> rules;
    for (const auto& row : FixedUsbRuleTable())
        rules.push_back({std::string(row.group), std::string(row.vidPid), std::string(row.yieldName),
                         std::string(row.reportText)});
    return rules;
}

// Without a feature object there is no match. The object belongs to AppState and is only borrowed
// here, so an instance must not be used after ReplaceFeatureObject.
std::optional<UsbFeatureMatch> FeatureUsbIdentityRules::FeatureObjectUsbMatch(std::string_view model,
                                                                              std::string_view identifier,
                                                                              bool lastDevice) const {
    if (object_ == nullptr)
        return std::nullopt;
    auto match = registry_.UsbRules(*object_, model, identifier, lastDevice);
    if (!match)
        return std::nullopt;
    return UsbFeatureMatch{match->name, match->recordedPair, match->recorded};
}

ProtocolContext MakeProtocolContext(AppState& app) {
    return ProtocolContext{app.Link(), app.prompter(), app.Texts(), app.SystemAnsiCodePage()};
}

std::string InitialProtocolText() {
    return ProtocolName(1) + ",InitProtocolType";
}

PrinterSelection::PrinterSelection(AppState& app, UsbDeviceList& usbDevices)
    : app_(app), usbDevices_(usbDevices) {}

// On a first call the flag is set only after both copies are complete, so a throw in between does
// not mark them as taken.
void PrinterSelection::CopyCatalogueLists() {
    copies_.CopyFtnLists(app_.Catalogue());
    copies_.CopyWindowLists(app_.Catalogue());
    copied_ = true;
}

std::string PrinterSelection::List(std::string_view key) const {
    return ListOf(app_.Catalogue(), CopiesIfTaken(), key);
}

// The name passes through up to three replacements, each overriding the one before: the companion
// library's, then the tool variant's or, failing that, the USB identity's. If A is listed, the
// companion gives B and the variant gives C, the effective name is C, or A again when A is in
// GroupKeepListedName.
ResolvedModel PrinterSelection::ResolveModelName(const PrinterEntry& entry) {
    ResolvedModel names;
    names.listed = entry.Model;
    app_.ListedModel = entry.Model;
    // The new feature object must be in place before VariantRule and UsbIdentityCheck, since both
    // work on CurrentFeatureObject.
    app_.ReplaceFeatureObject(app_.FeatureRegistry().SelectFeatureClass(app_.ListedModel));
    app_.FeatureRegistry().ApplyRegistryFlags(*app_.CurrentFeatureObject, app_.ListedModel,
                                              app_.RowsMarker());

    std::string working = app_.ListedModel;
    // Group membership is tested on the listed name, not on the replacement. The companion library
    // is called either way; the group only decides whether its answer is used.
    if (auto replacement = app_.Companions().TransformPrtName(working);
        replacement && !InBuiltinGroup(app_.ListedModel, BuiltinGroupId::GroupNoTransform))
        working = *replacement;

    // A variant that yields a name wins, and the USB scan is then skipped. A failure text from the
    // scan is not shown here; CheckBeforeTool is the method that reports it.
    std::optional<std::string> yielded =
        app_.FeatureRegistry().VariantRule(*app_.CurrentFeatureObject, entry.ToolVariant);
    // The USB identity tells which printer is attached by USB; a printer on another port is not the
    // one the scan finds, so the check is for USB ports only.
    if (!yielded && IsUsbEntry(entry))
        yielded = UsbIdentityCheck(working).yieldedName;
    if (yielded)
        working = *yielded;

    names.effective =
        InBuiltinGroup(app_.ListedModel, BuiltinGroupId::GroupKeepListedName) ? app_.ListedModel : working;
    return names;
}

// A model outside GroupUsbIdentify passes without a scan and without a yielded name.
UsbCheckResult PrinterSelection::UsbIdentityCheck(const std::string& name) {
    UsbCheckResult result;
    if (!InBuiltinGroup(name, BuiltinGroupId::GroupUsbIdentify)) {
        result.passed = true;
        return result;
    }
    // Built anew for each check because every selection replaces the feature object whose pointer
    // it holds.
    FeatureUsbIdentityRules rules(app_.FeatureRegistry(), app_.CurrentFeatureObject.get());
    const UsbIdentifyResult found =
        IdentifyUsbModel(name, usbDevices_, rules, app_.Texts(), app_.PgmOrCdrDir());
    result.passed = found.matched;
    if (found.matched)
        result.yieldedName = found.modelName;
    else
        result.failureText = found.failureText;
    return result;
}

// Returns the creation result of the SDK object. The order matters: names first, then the port in
// the link, then the SDK object, and last the connection that takes its handle.
int PrinterSelection::ApplySelection(const PrinterEntry& entry) {
    entry_ = entry;
    hasEntry_ = true;
    TVornVar& vorn = VornVarOf(app_);
    const CompanionLibraries& companions = app_.Companions();

    const ResolvedModel names = ResolveModelName(entry);
    app_.CurrentModel = names.effective;
    app_.BaseModel = app_.CurrentModel;
    companions.Cmds_SetPrinterDefName(app_.ListedModel);
    companions.Cmds_SetPrinterBasName(app_.CurrentModel);
    companions.Cmds_DoAfterInitPara_SetPermission();

    app_.CurrentFeatureObject->SetNames(app_.ListedModel, app_.BaseModel);
    app_.CurrentFeatureObject->ModelSet(app_.ListedModel);

    app_.CurrentMapModel = app_.Catalogue().MapModelLookup(app_.CurrentModel, DefaultSdkModel, vorn.Edition);

    switches_ = SelectionSwitches::Compute({app_.CurrentModel, app_.ListedModel, app_.BaseModel}, companions);
    // FeatureSwitchOn tests this saved name, not app_.CurrentModel, so its answers stay with the
    // model the switches were computed for.
    switchModel_ = app_.CurrentModel;

    PrinterLink& link = app_.Link();
    link.SetCurrentPortString(entry.PortString);
    vorn.ConnectionFactory.PortTypeName = entry.PortKind;
    vorn.ConnectionFactory.PortType = TDevNewPrt::ParsePortType(entry.PortKind);

    const int created = link.CreatePrinterObject(DefaultSdkModel);
    // A failure is shown but does not end the selection, so the connection, the factory and the
    // log still describe the new entry and not the previous one.
    if (created != SdkOk) {
        app_.prompter().error(app_.Texts().textOf("_MSG_Title_Error"),
                              ErrorTextWithCode(app_.Texts(), "_Err_CreatePrinter", created));
    }

    // The connection type and the handle both follow the link's current language, so the handle is
    // fetched only after CreatePrinterObject has run.
    TDevBasePrt& connection = vorn.ConnectionFactory.CreateConnection(link.CurrentProtocol());
    connection.ModelName = app_.CurrentModel;
    connection.MappedModelName = app_.CurrentMapModel;
    vorn.ConnectionFactory.FactoryPortString = link.CurrentPortString();
    connection.SetHandle(link.HandleOf(link.CurrentSdkKind()));

    app_.WriteLog("ApplySelection: " + app_.ListedModel + " -> " + app_.CurrentModel + " (" +
                  app_.CurrentMapModel + ") " + link.CurrentPortString());
    return created;
}

// False only when the USB check ran and failed. A failed object creation does not change the
// result, as ApplySelection has already shown it.
bool PrinterSelection::CheckBeforeTool() {
    if (hasEntry_) {
        // ApplySelection assigns entry_ from its argument, so it gets a separate copy.
        const PrinterEntry entry = entry_;
        ApplySelection(entry);
    }
    if (InBuiltinGroup(app_.ListedModel, BuiltinGroupId::GroupNoConsole))
        return true;
    if (!ModelSwitchOn("FTNNo_ReadPrtBasicInfo_0"))
        return true;
    // With no entry selected the port kind is unknown, and the check goes ahead.
    if (hasEntry_ && !IsUsbEntry(entry_))
        return true;
    // Only pass or fail counts here; a yielded name is ignored, since ResolveModelName has already
    // applied it.
    const UsbCheckResult check = UsbIdentityCheck(app_.CurrentModel);
    if (check.passed)
        return true;
    if (!check.failureText.empty())
        app_.ShowInfo(check.failureText);
    return false;
}

// The question starts from TSPL, and the answered language is set only on success. For a tool
// button the texts end in "(02_01)" before and "(02_02)" after the answer, otherwise in "(03_01)"
// and "(03_02)"; on failure finalText is left unset.
ProtocolQueryResult PrinterSelection::QueryProtocol(ProtocolQueryStage stage) {
    const bool tool = stage == ProtocolQueryStage::ToolButton;
    const std::string first = tool ? ",ProtocolType(02_01)" : ",ProtocolType(03_01)";
    const std::string second = tool ? ",ProtocolType(02_02)" : ",ProtocolType(03_02)";
    PrinterLink& link = app_.Link();
    link.SetCurrentProtocol(ProtocolTspl);

    ProtocolQueryResult result;
    result.firstText = ProtocolName(ProtocolTspl) + first;

    // The tool buttons hold the port already. The system options button asks on its own, and the
    // printer can only answer on an open port, so it opens and closes around the question; the guard
    // closes through the object that opened, whatever language the answer names.
    std::optional<PortGuard> port;
    if (!tool) {
        // The guard is declared outside this block so that the port stays open through the query
        // and is closed on every return.
        port.emplace(link);
        if (!port->opened()) {
            link.ReportOpenFailure(port->result());
            result.ok = false;
            result.failure = port->result();
            return result;
        }
    }

    ProtocolContext ctx = MakeProtocolContext(app_);
    CatalogueProtocolLists lists(app_.Catalogue(), CopiesIfTaken());
    const ProtocolAnswer answer = QueryPrinterProtocol(ctx, lists, app_.CurrentModel);
    result.asked = answer.asked;
    if (!answer.ok()) {
        app_.prompter().error(app_.Texts().textOf("_MSG_Title_Error"),
                              ErrorTextWithCode(app_.Texts(), answer.FailureKey(), answer.failure));
        result.ok = false;
        result.failure = answer.failure;
        return result;
    }
    result.protocol = answer.protocol;
    // This changes the language only and creates no SDK object for it; MainConnectionTest creates
    // a lacking one itself.
    link.SetCurrentProtocol(result.protocol);
    result.finalText = ProtocolName(result.protocol) + second;

    if (tool && app_.DebugMode)
        app_.ShowInfo("Test:ProtocolType:" + std::to_string(result.protocol));
    return result;
}

// Translates the switch name to its catalogue key and looks for the model in that list. An unknown
// name counts as off.
bool PrinterSelection::FeatureSwitchOn(std::string_view switchName) const {
    for (const auto& row : GeneralSwitchRows())
        if (row.name == switchName)
            return InGroup(switchModel_, List(row.key));
    return false;
}

// The connection's own model name takes precedence, with CurrentModel as the fallback before a
// connection exists. ApplySelection sets both to the same name.
bool PrinterSelection::ModelSwitchOn(std::string_view switchName) const {
    const TVornVar* vorn = app_.VornVar();
    if (vorn == nullptr)
        return false;
    const TDevBasePrt* connection = vorn->ConnectionFactory.Printer.get();
    const std::string model = connection != nullptr ? connection->ModelName : app_.CurrentModel;
    return vorn->FeatureLists.ModelSwitchOn(switchName, model, vorn->Edition).on;
}

} // namespace vorn
