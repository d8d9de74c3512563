// INI files (the catalogue, Option.ini, the per-user settings, the USB check record): every reader
// over one file, and a write of one value into it that must keep the file readable.
#include "fuzz_input.h"
#include "platform/ini.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vorn::fuzz::FuzzInput in(data, size);
    const std::string section = in.TextUntil('\n');
    const std::string key = in.TextUntil('\n');
    const bool write = (in.Byte() & 1) != 0;
    const std::string path = vorn::fuzz::ScratchDir() + "fuzz.ini";
    vorn::fuzz::WriteScratchFile(path, in.Rest());
    vorn::ini::clearCache();

    for (const auto& name : vorn::ini::sectionNames(path))
        for (const auto& [k, v] : vorn::ini::readSection(path, name))
            if (v.size() > size)
                std::abort(); // a value is a piece of the file
    const std::string value = vorn::ini::readValue(path, section, key);
    if (value.empty() && vorn::ini::readValueOr(path, section, key, "x") == "" &&
        !vorn::ini::hasKey(path, section, key))
        std::abort(); // an empty value that is present must be a key that is there
    // Names the program writes are plain words; a name with blanks around it or with the
    // characters of the format's syntax is not expected to read back.
    const auto plain = [](const std::string& name) {
        return !name.empty() && name.front() > ' ' && name.back() > ' ' &&
               name.find_first_of("=[];\r\n\"") == std::string::npos &&
               std::all_of(name.begin(), name.end(), [](char c) { return c >= ' ' && c < 0x7F; });
    };
    if (write && vorn::ini::writeValue(path, section, key, "v") && plain(section) && plain(key)) {
        vorn::ini::clearCache();
        if (vorn::ini::readValue(path, section, key) != "v")
            std::abort(); // a written value reads back
    }
    vorn::ini::takeRefusedFiles();
    return 0;
}
