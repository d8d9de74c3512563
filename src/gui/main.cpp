// vorn-utility: the desktop program. Start-up follows the program's order: the application state
// (modes, command line, holder objects), the main window's creation (companion libraries), its
// first show (options, language, edition, printer list), then the event loop.
//
// Command line: the switches of the program ("-CN", "-EN", ... as argument 1, "-Factory" as
// argument 1 or 2, the access switches anywhere). Environment:
//   VORN_FILES_DIR   the files folder to use instead of the one beside the program (Option.ini,
//                    catalogue and language files, PrinterList.txt). Given as a variable rather
//                    than an argument, so the positions of the program's switches stay as they are.

#include "app/app_state.h"
#include "app/wall_clock.h"
#include "device/discovery.h"
#include "device/system_sdk.h"
#include "gui/form_msg_box.h"
#include "gui/main_window.h"
#include "gui/qt_prompter.h"
#include "platform/clock.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/text_source.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace {

// The prompter exists before the application state whose texts its buttons take; this hands it the
// texts once they exist.
class DeferredTexts final : public vorn::TextSource {
public:
    std::string textOf(std::string_view key) const override {
        return source_ ? source_->textOf(key) : std::string();
    }
    void Attach(const vorn::TextSource* source) { source_ = source; }

private:
    const vorn::TextSource* source_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    // A printer that drops the connection mid-write must give a write error, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    // The program's switches are positional: take them before Qt removes its own options.
    const std::vector<std::string> args(argv, argv + argc);
    QApplication application(argc, argv);
    QApplication::setApplicationName("vorn-utility");
    QApplication::setApplicationVersion(VORN_VERSION);
    // The desktop matches the windows with the menu entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("vorn-utility"));

    DeferredTexts promptTexts;
    vorn::QtPrompter prompter(nullptr, &promptTexts);
    vorn::SystemSdks sdks;
    const std::string exeDir = vorn::paths::ExeDir();
    const std::string filesDir = qEnvironmentVariable("VORN_FILES_DIR").toStdString();
    vorn::AppEnvironment env{args,
                             vorn::paths::ProgramDataDir(),
                             filesDir,
                             vorn::DeveloperMarkers::ForUser(exeDir),
                             vorn::paths::userDataDir(),
                             vorn::locale::systemDefaultLcid(),
                             sdks.set(),
                             prompter,
                             vorn::systemClock(),
                             vorn::systemWallClock()};
    vorn::AppState app(env);
    promptTexts.Attach(&app.Texts());

    const vorn::PortLister ports = [&prompter](std::string_view kind) {
        return vorn::EnumeratePorts(kind, prompter);
    };
    auto window = std::make_unique<vorn::T_frmMain_Label>(app, sdks.usbDevices, ports);
    prompter.SetParent(window.get());

    // The message box window of the text holder (edition checks and the like).
    if (vorn::TGlobalVar* global = app.GlobalVar()) {
        if (const vorn::TConstLangV* holderTexts = app.ConstLangV()) {
            global->SetMessageBoxHandler([holderTexts, w = window.get()](const std::string& text) {
                vorn::TfrmFormMsgBox box(*holderTexts, w);
                box.ShowText(QString::fromStdString(text));
            });
        }
    }

    // USB arrival and removal are watched for the whole run, as the program always has; no handler
    // acts on them yet, so the events are only taken off the queue.
    vorn::UsbNotifier usbNotifier;
    std::unique_ptr<QSocketNotifier> usbWatch;
    if (usbNotifier.Active()) {
        usbWatch = std::make_unique<QSocketNotifier>(usbNotifier.Fd(), QSocketNotifier::Read);
        QObject::connect(usbWatch.get(), &QSocketNotifier::activated,
                         [&usbNotifier] { usbNotifier.ProcessPending(); });
    }

    window->show();
    const int rc = QApplication::exec();
    usbWatch.reset();
    // The message box handler refers to the window: drop it before the window goes.
    if (vorn::TGlobalVar* global = app.GlobalVar())
        global->SetMessageBoxHandler({});
    prompter.SetParent(nullptr);
    window.reset();
    return rc;
}
