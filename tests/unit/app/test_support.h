#pragma once
// Small fixtures shared by the application-shell tests.

#include "app/wall_clock.h"
#include "platform/paths.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vorn::test {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("vorn-app-test-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    /// The folder as text, ending with '/'.
    std::string str() const { return path_.string() + "/"; }
    const std::filesystem::path& path() const { return path_; }

    /// Writes `content` to `relative` (folders created as needed) and returns the full path.
    std::string write(const std::string& relative, const std::string& content) const {
        const auto full = path_ / relative;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary) << content;
        // An edit by the program itself: readers that cache the file see it at the next lookup.
        paths::NoteFileWritten();
        return full.string();
    }

private:
    std::filesystem::path path_;
};

/// A wall clock the test sets.
class FakeWallClock : public WallClock {
public:
    LocalTime now() const override { return now_; }
    void set(LocalTime t) { now_ = t; }

private:
    LocalTime now_;
};

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace vorn::test
