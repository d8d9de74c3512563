#pragma once
// A temporary files folder with small catalogue files written by each test.

#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace vorn::test {

class TempFilesDir {
public:
    TempFilesDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-catalogue-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        dir_ = pattern;
    }
    ~TempFilesDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    TempFilesDir(const TempFilesDir&) = delete;
    TempFilesDir& operator=(const TempFilesDir&) = delete;

    const std::string& path() const { return dir_; }

    void write(const std::string& name, const std::string& text) const {
        {
            std::ofstream out(dir_ + "/" + name, std::ios::binary | std::ios::trunc);
            out << text;
        }
        // An edit by the program itself: readers that cache the file see it at the next lookup.
        paths::NoteFileWritten();
    }

private:
    std::string dir_;
};

} // namespace vorn::test
