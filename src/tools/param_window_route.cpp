/*
 * Prepares the connected printer and then has ChooseParamWindow pick the settings window, handing
 * it the lists, the USB identity and the firmware question as callbacks. DebugMode adds boxes
 * around that choice without changing it. The protocol found by the preparation is put in force on
 * the link as the last step.
 */
#include "tools/param_window_route.h"

#include "platform/text_fill.h"
#include "protocol/firmware_version.h"

namespace vorn {

ParamWindowRoute RouteParameterWindow(PrinterSelection& selection) {
    AppState& app = selection.App();
    ParamWindowRoute route;
    const SimpleActionResult prepared = PrepareToolWindow(selection);
    route.outcome = prepared.outcome;
    route.lastResult = prepared.lastResult;
    route.protocol = prepared.protocol;
    route.protocolText = prepared.protocolText;
    // On this way out the choice keeps its defaults and the link's protocol is not set here.
    if (prepared.outcome != ActionOutcome::Done)
        return route;

    const std::string message = app.Texts().TextOf("_MSG_Title_Message");
    if (app.DebugMode)
        app.prompter().information(message, "Test - PrtDefName:" + app.ListedModel +
                                                ",PrtBasName:" + app.BaseModel +
                                                ",ProtocolType:" + std::to_string(route.protocol) + "," +
                                                ProtocolDescriptor(route.protocol));

    const auto debugBox = [&app, &message](const ParamWindowChoice& c) {
        // Step 8 without a matched list has nothing to show.
        if (!app.DebugMode || (c.step == 8 && c.matchedList.empty()))
            return;
        if (c.step == 20)
            app.prompter().information(message, c.matchedList);
        else
            app.prompter().information(
                message, FillNumbered(app.Texts().TextOf("Lang_Pos_00010030_11"), {c.matchedList}));
    };
    // Shows the matched list once: the hook shows it before a question to the printer, and
    // otherwise it appears after the choice.
    bool boxShown = false;
    ParamWindowChoiceHooks hooks;
    hooks.usbIdentity = [&app] { return app.Link().ReadUsbIdentity(); };
    hooks.olderThan = [&app](std::string_view threshold) {
        ProtocolContext ctx = MakeProtocolContext(app);
        return QueryFirmwareVersion(ctx, threshold);
    };
    hooks.beforeQuestion = [&](const ParamWindowChoice& c) {
        debugBox(c);
        boxShown = true;
    };
    route.choice = ChooseParamWindow(
        app.BaseModel, [&selection](std::string_view key) { return selection.List(key); }, hooks);
    if (!boxShown)
        debugBox(route.choice);
    // The typed answer is dropped, so the route keeps the step chosen above.
    if (app.DebugMode)
        (void)app.prompter().askText("SetParaSetType:", "Title:Test - SetParaSetType",
                                     std::to_string(route.choice.step));
    // The language the printer answered stays in force while the window is open.
    app.Link().SetCurrentProtocol(route.protocol);
    return route;
}

} // namespace vorn
