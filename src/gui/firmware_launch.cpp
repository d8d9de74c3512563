#include "gui/firmware_launch.h"

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "gui/firmware_windows.h"
#include "gui/qt_text.h"

namespace vorn {

FirmwareButtons::FirmwareButtons(AppState& app, PrinterSelection& selection, QWidget* window,
                                 std::initializer_list<QWidget*> controls)
    : QObject(window), app_(app), selection_(selection), window_(window),
      runner_(new ExchangeRunner(window)) {
    for (QWidget* control : controls)
        runner_->AddControl(control);
}

void FirmwareButtons::btnDFUClick() {
    if (runner_->Busy())
        return;
    if (!selection_.CheckBeforeTool())
        return; // its message, if any, has been shown
    const FirmwareRouteInputs inputs = CollectFirmwareRouteInputs(selection_);
    if (!AsksUpdateMethod(inputs)) {
        continueWith(inputs, "DFU");
        return;
    }
    ProtocolContext ctx = MakeProtocolContext(app_);
    runner_->Run<UpdateMethodAnswer>(
        QString(), [ctx]() mutable { return QueryUpdateMethod(ctx); },
        [this, inputs](UpdateMethodAnswer answer) {
            if (!answer.opened) {
                app_.Link().ReportOpenFailure(answer.openResult);
                return;
            }
            const MethodPreset preset = PresetForUpdateMethod(answer.reply);
            TfrmDownFirmwareSelType chooser(app_, window_);
            if (!preset.method.empty())
                chooser.Preselect(preset.method, preset.locked);
            chooser.exec();
            if (!chooser.Chosen())
                return;
            continueWith(inputs, UpdateMethodOfChoice(chooser.ChosenMethod()));
        });
}

void FirmwareButtons::btnDFU2Click() {
    if (runner_->Busy() || !selection_.CheckBeforeTool())
        return;
    ShowPacketUpdateWindow(app_, selection_, window_);
}

void FirmwareButtons::continueWith(const FirmwareRouteInputs& inputs, std::string_view method) {
    PrinterLink& link = app_.Link();
    const FirmwarePlan plan = PlanForMethod(method, inputs, [&link] { return link.ReadUsbIdentity(); });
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
    ProtocolContext ctx = MakeProtocolContext(app_);
    runner_->Run<FirmwareOutcome>(
        QString(),
        [ctx, mode, file = std::move(*load.file), tool = *tool]() mutable {
            return RunDfuUpdate(ctx, mode, file, tool, FirmwareCopyDir());
        },
        [this](FirmwareOutcome outcome) { ShowFirmwareOutcome(app_.prompter(), app_.Texts(), outcome); });
}

} // namespace vorn
