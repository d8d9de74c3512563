// Settings files of the parameter windows: our JSON file and the full window's INI file, loaded into
// a window of any class; what loads must save again.
#include "paramset/settings_file.h"

#include "param_env.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorn;
    fuzz::FuzzInput in(data, size);
    const std::uint8_t choice = in.Byte();
    const std::string text = in.RestText();
    fuzz::FakePrinter p;
    auto window = fuzz::MakeWindow(p, choice);
    if (!window)
        return 0;
    (void)ParseJsonSettings(window->WindowClass(), text);
    if (!LoadSettingsFile(*window, text)) {
        // A file that loaded is saved again and loads again into a fresh window.
        const std::string saved = SaveSettingsFile(*window, true);
        auto again = fuzz::MakeWindow(p, choice);
        if (LoadSettingsFile(*again, saved))
            std::abort();
    }
    return 0;
}
