#pragma once
// An application state over a copy of the shipped product data (data/files), started as the main
// window starts it, with a printer selection on top. The SDK set and the USB device list are given by
// the test: the fake SDK in unit tests, the real transports against the simulator in integration tests.

#include "app/app_state.h"
#include "app/printer_selection.h"
#include "device/fake_sdk.h"
#include "platform/clock.h"
#include "platform/ini.h"
#include "platform/prompter.h"
#include "unit/app/test_support.h"

#include <filesystem>
#include <memory>
#include <string>

namespace vorn::test {

/// The language texts the selection and actions show, as the shipped 1033 section has them.
inline std::string ShippedText(const AppState& app, std::string_view key) {
    return app.Texts().textOf(key);
}

class ShippedApp {
public:
    ShippedApp(SdkSet sdks, Clock& clock, UsbDeviceList& usb) {
        std::filesystem::create_directories(dir.path() / "prog");
        std::filesystem::copy(VORN_SOURCE_DIR "/data/files", dir.path() / "prog/files",
                              std::filesystem::copy_options::recursive);
        ini::clearCache();
        AppEnvironment env{{"vorn-utility", "-EN"},
                           dir.str() + "prog/",
                           "",
                           DeveloperMarkers::Below(dir.str() + "dev/", dir.str() + "prog/"),
                           dir.str() + "user/",
                           1033,
                           sdks,
                           prompter,
                           clock,
                           wallClock};
        app = std::make_unique<AppState>(env);
        app->MainWindowCreated();
        app->MainWindowFirstShow();
        selection = std::make_unique<PrinterSelection>(*app, usb);
        selection->CopyCatalogueLists();
    }

    /// Applies an entry of the list.
    int select(const std::string& model, const std::string& kind = "USB", const std::string& port = "USB",
               const std::string& variant = "") {
        return selection->ApplySelection(PrinterEntry{model, kind, port, "", variant});
    }

    std::string text(std::string_view key) const { return app->Texts().textOf(key); }
    std::string filesDir() const { return dir.str() + "prog/files/"; }

    TempDir dir;
    RecordingPrompter prompter;
    FakeWallClock wallClock;
    std::unique_ptr<AppState> app;
    std::unique_ptr<PrinterSelection> selection;
};

/// ShippedApp over the fake SDK and a fake USB device list.
class FakeShippedApp {
public:
    FakeShippedApp() : shipped(SdkSet{sdk, sdk, sdk}, clock, usb) {}
    FakePrinterSdk sdk;
    FakeClock clock;
    FakeUsbDeviceList usb;
    ShippedApp shipped;
};

} // namespace vorn::test
