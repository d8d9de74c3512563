/*
 * Turns the current printer selection into the environment a parameter window runs in, applies
 * edits to the window's settings model, and picks the implementation for a window class. The
 * environment mixes values taken once, such as model names, modes and protocol, with callbacks
 * that go back to the selection or the application when called. An edit is filtered and corrected
 * here, then handed to the window's Changed hook so that dependent settings can follow. Class
 * lookup tries the block table first and falls back to the numbered and named key windows.
 */
#include "paramset/param_window.h"

#include "app/printer_selection.h"
#include "paramset/block_windows.h"
#include "paramset/key_windows.h"

#include <algorithm>

namespace vorn {

// The callbacks hold references to the selection and its application, so both must outlive the
// returned environment and any window built from it.
ParamWindowEnv MakeParamWindowEnv(PrinterSelection& selection) {
    AppState& app = selection.App();
    ParamWindowEnv env(MakeProtocolContext(app));
    env.listedModel = app.ListedModel;
    env.currentModel = app.CurrentModel;
    env.baseModel = app.BaseModel;
    env.lists = [&selection](std::string_view key) { return selection.List(key); };
    env.permission = [&selection](std::string_view number) { return selection.Permission(number); };
    env.debugMode = app.DebugMode;
    env.factoryMode = app.FactoryMode;
    env.factoryParameters = app.FactoryParameters;
    env.protocol = app.Link().CurrentProtocol();
    env.askProtocol = [&selection]() -> std::optional<int> {
        PrinterLink& link = selection.App().Link();
        // The question goes through the TSPL object, as every tool asks it.
        link.SetCurrentProtocol(ProtocolTspl);
        // The guard stays in scope until the lambda returns, so the query below runs while the
        // port is held.
        PortGuard port(link);
        if (!port.opened()) {
            link.ReportOpenFailure(port.result());
            return std::nullopt;
        }
        const ProtocolQueryResult answer = selection.QueryProtocol(ProtocolQueryStage::ToolButton);
        if (!answer.ok)
            return std::nullopt;
        return answer.protocol;
    };
    env.commandSets = CommandSetList(selection.Switches(), app.Texts());
    env.log = [&app](std::string_view text) { app.WriteLog(text); };
    return env;
}

std::string ParamWindow::Edit(std::string_view control, std::string_view text) {
    Setting* s = model_.Find(control);
    if (s == nullptr)
        return {};
    if (!s->enabled || !model_.Shown(*s) || s->kind == SettingKind::Note)
        return s->value;
    switch (s->kind) {
    case SettingKind::List:
    case SettingKind::Radio:
        // An item must match exactly; otherwise the old value is returned and Changed is not
        // called.
        if (std::find(s->choices.begin(), s->choices.end(), text) == s->choices.end())
            return s->value;
        s->value = std::string(text);
        break;
    case SettingKind::Check:
        s->value = text == "1" ? "1" : "0";
        break;
    default: {
        // What the key filter and the field's length let through, then the correction on leaving.
        std::string kept;
        for (char c : text)
            if (FilterAccepts(s->filter, static_cast<unsigned char>(c)) ||
                (s->kind == SettingKind::Address && c == '.'))
                kept += c;
        // Length is cut after filtering, so dropped characters don't use up room: with a
        // digits-only filter and maxLength 3, "1a234" becomes "1234", then "123". A maxLength of 0
        // means no limit.
        if (s->kind != SettingKind::Address && s->maxLength > 0 &&
            kept.size() > static_cast<std::size_t>(s->maxLength))
            kept.resize(static_cast<std::size_t>(s->maxLength));
        s->value = CorrectedValue(*s, kept);
        break;
    }
    }
    // Runs after the value is stored, so the rules see the new one; the return re-reads it in case
    // they altered it.
    Changed(*s);
    return s->value;
}

std::optional<std::string> ParamWindow::EditRefusal(std::string_view control, std::string_view text) const {
    const Setting* s = model_.Find(control);
    if (s == nullptr)
        return model_.window + " has no parameter \"" + std::string(control) + "\"";
    // Tested before enabled, so a setting both hidden and disabled is reported as not shown.
    if (!model_.Shown(*s))
        return s->name + " is not shown for this model";
    if (!s->enabled)
        return s->name + " cannot be changed for this model";
    return SettingRefusal(*s, text);
}

void ParamWindow::ShowError(std::string_view key) const {
    env_.ctx.prompter.error(TextOf("_MSG_Title_Error"), TextOf(key));
}

void ParamWindow::ShowErrorText(const std::string& text) const {
    env_.ctx.prompter.error(TextOf("_MSG_Title_Error"), text);
}

void ParamWindow::ShowInformation(std::string_view key) const {
    env_.ctx.prompter.information(TextOf("_MSG_Title_Message"), TextOf(key));
}

std::vector<std::string> ParamWindowClasses() {
    std::vector<std::string> out;
    for (const auto& def : BlockWindowDefs())
        out.emplace_back(def.windowClass);
    for (const auto& name : KeyWindowClasses())
        out.emplace_back(name);
    return out;
}

std::unique_ptr<ParamWindow> CreateParamWindow(std::string_view windowClass, ParamWindowEnv env) {
    if (const BlockWindowDef* def = FindBlockWindow(windowClass))
        return std::make_unique<BlockParamWindow>(*def, std::move(env));
    return CreateKeyWindow(windowClass, std::move(env));
}

} // namespace vorn
