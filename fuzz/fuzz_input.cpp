/*
 * Puts fuzz input on disk for parsers that take a path, inside a uniquely named folder created on
 * the first request.
 */
#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vorn::fuzz {

std::string ScratchDir() {
    static const std::string dir = [] {
        std::string path = (std::filesystem::temp_directory_path() / "vorn-fuzz-XXXXXX").string();
        if (::mkdtemp(path.data()) == nullptr)
            std::abort();
        // atexit takes a plain function pointer, so the path reaches the handler through a static;
        // constructed before the registration, it is destroyed only after the handler has run.
        static std::string removeAtExit;
        removeAtExit = path;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return path + "/";
    }();
    return dir;
}

void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

} // namespace vorn::fuzz
