/*
 * Takes a click on a firmware button from the printer check to the right update window or the
 * external DFU tool. Questions to the printer go into the runner's work function, and the
 * completion function that follows opens dialogs or starts the next run. btnDFUClick gathers the
 * inputs, gets a plan directly or through the method chooser, and passes it to follow;
 * btnDFU2Click needs just the check. On both paths the check has to pass before anything opens.
 */
#include "gui/firmware_launch.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/firmware_windows.h"
#include "gui/qt_text.h"

#include <optional>
#include <string>

namespace vorn {

// The window is the QObject parent, so Qt deletes this object together with it. The app and the
// selection are kept as references and must outlive it.
FirmwareButtons::FirmwareButtons(AppState& app, PrinterSelection& selection, QWidget* window, QLabel* status,
                                 std::initializer_list<QWidget*> controls)
    : QObject(window), app_(app), selection_(selection), window_(window),
      runner_(new ExchangeRunner(window, status)) {
    for (QWidget* control : controls)
        runner_->AddControl(control);
}

namespace {

/// What btnDFU learns before anything is shown: whether the check passed, the route's inputs, and
/// either the printer's answer on its update method or, when nothing is asked, the plan.
struct FirmwareStart {
    bool ready = false;
    FirmwareRouteInputs inputs;
    std::optional<UpdateMethodAnswer> answer;
    // With ready set, exactly one of answer and plan is filled. With ready false both stay empty,
    // so the completion function tests ready first.
    std::optional<FirmwarePlan> plan;
};

} // namespace

QString FirmwareButtons::busyText() const {
    return Q(app_.Texts().TextOf("FormCommon_Busy"));
}

// The USB read is handed over as a callback, so it happens only if PlanForMethod calls it while
// working out the plan.
FirmwarePlan FirmwareButtons::planFor(std::string_view method, const FirmwareRouteInputs& inputs) {
    PrinterLink& link = app_.Link();
    return PlanForMethod(method, inputs, [&link] { return link.ReadUsbIdentity(); });
}

void FirmwareButtons::btnDFUClick() {
    // The check, the printer's answer and the USB identity all ask the system or the printer: on
    // the worker. Only the chooser and the windows are opened here.
    runner_->Run<FirmwareStart>(
        busyText(),
        [this] {
            FirmwareStart start;
            start.ready = selection_.CheckBeforeTool();
            if (!start.ready)
                return start; // its message, if any, has been shown
            start.inputs = CollectFirmwareRouteInputs(selection_);
            if (AsksUpdateMethod(start.inputs)) {
                ProtocolContext ctx = MakeProtocolContext(app_);
                start.answer = QueryUpdateMethod(ctx);
            } else {
                start.plan = planFor("DFU", start.inputs);
            }
            return start;
        },
        [this](FirmwareStart start) {
            if (!start.ready)
                return;
            if (start.plan) {
                follow(*start.plan);
                return;
            }
            // Having no plan means the printer was asked, so answer holds a value here. A failed
            // open is reported and ends the click before the chooser appears.
            if (!start.answer->opened) {
                app_.Link().ReportOpenFailure(start.answer->openResult);
                return;
            }
            const MethodPreset preset = PresetForUpdateMethod(start.answer->reply);
            TfrmDownFirmwareSelType chooser(app_, window_);
            if (!preset.method.empty())
                chooser.Preselect(preset.method, preset.locked);
            chooser.exec();
            if (!chooser.Chosen())
                return;
            // The chooser's value, such as "DFU 01", becomes the short form planFor takes, such as
            // "DFU". The run captures its own copy, since the local string ends with this
            // function.
            const std::string method(UpdateMethodOfChoice(chooser.ChosenMethod()));
            runner_->Run<FirmwarePlan>(
                busyText(), [this, method, inputs = start.inputs] { return planFor(method, inputs); },
                [this](FirmwarePlan plan) { follow(plan); });
        });
}

void FirmwareButtons::btnDFU2Click() {
    runner_->Run<bool>(
        busyText(), [this] { return selection_.CheckBeforeTool(); },
        [this](bool ready) {
            if (ready)
                ShowPacketUpdateWindow(app_, selection_, window_);
        });
}

// Only the Dfu route uses plan.mode. There is no default case, so a new route opens nothing until
// it gets its own case.
void FirmwareButtons::follow(const FirmwarePlan& plan) {
    switch (plan.route) {
    case FirmwareRoute::Package:
        ShowPackageDownloadWindow(app_, selection_, window_);
        return;
    case FirmwareRoute::Packet:
        ShowPacketUpdateWindow(app_, selection_, window_);
        return;
    case FirmwareRoute::Dfu:
        runExternal(plan.mode);
        return;
    }
}

void FirmwareButtons::runExternal(DfuModeCommand mode) {
    const TextSource& texts = app_.Texts();
    // Everything is in place before the printer leaves its normal mode: the tool and the image.
    const std::optional<std::string> tool = FindDfuUtilFor(selection_);
    if (!tool) {
        ShowFirmwareOutcome(app_.prompter(), texts, DfuToolMissing(texts));
        return;
    }
    const QString path = ChooseFirmwareFile(window_, texts, QStringLiteral("DFU (*.bin *.dfu);;* (*)"));
    if (path.isEmpty())
        return;
    FirmwareLoad load = LoadFirmwareFile(S(path), FirmwareKind::Bin);
    if (!load.ok()) {
        ShowFirmwareOutcome(app_.prompter(), texts,
                            FirmwareOutcome{FirmwareOutcome::Kind::Failure,
                                            std::string(FirmwareProblemKey(load.check.problem)),
                                            FirmwareProblemText(texts, load.check), std::nullopt});
        return;
    }
    // load.file is dereferenced only past the ok() test above. The run owns its context, image and
    // tool path, because the locals here do not live as long as the worker's task.
    ProtocolContext ctx = MakeProtocolContext(app_);
    runner_->Run<FirmwareOutcome>(
        busyText(),
        [ctx, mode, file = std::move(*load.file), tool = *tool]() mutable {
            return RunDfuUpdate(ctx, mode, file, tool, FirmwareCopyDir());
        },
        [this](FirmwareOutcome outcome) { ShowFirmwareOutcome(app_.prompter(), app_.Texts(), outcome); });
}

} // namespace vorn
