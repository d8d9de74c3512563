#pragma once
// Optional companion libraries: a shared library that may or may not be installed beside the
// program, whose entries may or may not exist. Neither is an error; a caller skips what is missing.

#include <string>

namespace vorn {

class Plugin {
public:
    /// A plugin that is not loaded (every entry is null).
    Plugin() = default;
    /// Loads the library at `path` with dlopen (RTLD_NOW | RTLD_LOCAL). A missing file leaves the
    /// plugin unloaded; a file that exists but cannot be loaded also does, and is logged with the
    /// loader's reason. `path` names a file: a bare name is taken in the current folder, never
    /// searched for along the library path.
    explicit Plugin(const std::string& path);
    ~Plugin();
    Plugin(Plugin&& other) noexcept;
    Plugin& operator=(Plugin&& other) noexcept;
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    /// Why a file that exists could not be loaded; empty when loaded or simply missing.
    const std::string& loadError() const { return loadError_; }

    /// Address of the entry `name`; null when the plugin is not loaded or has no such entry.
    void* entry(const char* name) const;

    /// The entry as a function pointer of type `F` (e.g. `int(const char16_t*)`); null when missing.
    template <typename F> F* function(const char* name) const { return reinterpret_cast<F*>(entry(name)); }

    /// Unloads now (also done by the destructor); entries taken before must no longer be called.
    void unload();

private:
    void* handle_ = nullptr;
    std::string loadError_;
};

} // namespace vorn
