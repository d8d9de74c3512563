#include "platform/plugin.h"

#include "platform/log_sink.h"

#include <dlfcn.h>
#include <unistd.h>
#include <utility>

namespace vorn {

Plugin::Plugin(const std::string& path) {
    if (path.empty() || ::access(path.c_str(), F_OK) != 0)
        return; // not installed: the program runs without it
    // dlopen searches the library path for a name without a slash; the plugin must be this file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        loadError_ = why ? why : "cannot load " + path;
        logMessage(LogLevel::Warning, "plugin", loadError_);
    }
}

Plugin::~Plugin() {
    unload();
}

Plugin::Plugin(Plugin&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), loadError_(std::move(other.loadError_)) {}

Plugin& Plugin::operator=(Plugin&& other) noexcept {
    if (this != &other) {
        unload();
        handle_ = std::exchange(other.handle_, nullptr);
        loadError_ = std::move(other.loadError_);
    }
    return *this;
}

void* Plugin::entry(const char* name) const {
    if (!handle_ || !name)
        return nullptr;
    return ::dlsym(handle_, name);
}

void Plugin::unload() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

} // namespace vorn
