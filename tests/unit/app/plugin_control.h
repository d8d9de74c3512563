/*
 * Holds a test plugin open for the length of a test and forwards replies and the call log through
 * C entries looked up by name. The constructor calls the plugin's reset entry, so create the
 * object before the code under test loads the same file. A file that cannot be opened or an entry
 * that is not found throws.
 */
#pragma once
// Reaches the test companion libraries (tests/plugins) the program loads: dlopen of the same file
// gives the same instance, so the test can set replies and read the recorded calls.

#include "vorn/companion.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace vorn::test {

class PluginControl {
public:
    explicit PluginControl(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            throw std::runtime_error("cannot open test plugin " + path);
        call<void()>("VornTestPlugin_Reset")();
    }
    ~PluginControl() { dlclose(handle_); }
    // A copy would own the same handle and close it a second time.
    PluginControl(const PluginControl&) = delete;
    PluginControl& operator=(const PluginControl&) = delete;

    void setText(const std::string& key, const std::string& text) {
        call<void(const char*, const char*)>("VornTestPlugin_SetText")(key.c_str(), text.c_str());
    }
    void setNameTransform(const std::string& from, const std::string& to) {
        call<void(const char*, const char*)>("VornTestPlugin_SetNameTransform")(from.c_str(), to.c_str());
    }
    void setMapTransform(const std::string& from, const std::string& to) {
        call<void(const char*, const char*)>("VornTestPlugin_SetMapTransform")(from.c_str(), to.c_str());
    }
    void setPermission(const std::string& number, int value) {
        call<void(const char*, int)>("VornTestPlugin_SetPermission")(number.c_str(), value);
    }
    void setOverflow(bool on) { call<void(int)>("VornTestPlugin_SetOverflow")(on ? 1 : 0); }
    // The text is copied into a std::string, so later calls cannot change a log already taken.
    std::string calls() { return call<const char*()>("VornTestPlugin_Calls")(); }

private:
    // F is a plain function type such as void(int). dlsym knows no types, so F must match the
    // plugin's definition exactly.
    template <typename F> F* call(const char* name) {
        auto* f = reinterpret_cast<F*>(dlsym(handle_, name));
        if (!f)
            throw std::runtime_error(std::string("test plugin lacks ") + name);
        return f;
    }
    void* handle_;
};

// The result ends in a slash, so a file name can be appended directly.
inline std::string pluginDir(bool partial = false) {
    return std::string(VORN_TEST_PLUGIN_DIR) + (partial ? "PrtDllPartial/" : "PrtDll/");
}

} // namespace vorn::test
