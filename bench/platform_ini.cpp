// Start-up reads the language and catalogue files through one reader hundreds of times; each lookup
// also has to notice an edit of the file. Measured: lookups of keys that exist (every lookup hits:
// the file has each language section once, as the shipped language files do), in a 1 MB file that
// does not change, with the change check included. Target: at least 500,000 lookups a second.

#include "platform/ini.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct LanguageLikeFile {
    std::string dir;
    std::string path;
    std::vector<std::pair<std::string, std::string>> keys; // section, key

    LanguageLikeFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        path = dir + "/UtilityForLabelLanguage.ini";
        std::ofstream out(path, std::ios::binary);
        // Shaped like a language file: a section per language, a few thousand text keys in each,
        // every section once (a repeated section would be unreachable, so its keys would miss).
        const char* sections[] = {"2052", "1033", "1028", "1041", "1049",
                                  "1046", "1034", "1042", "1040", "1036"};
        constexpr std::size_t kSectionBytes = (1u << 20) / 10 + 1;
        int n = 0;
        for (const char* section : sections) {
            std::string text = "[" + std::string(section) + "]\r\n";
            while (text.size() < kSectionBytes) {
                std::string key = "FormMain_Label_Control" + std::to_string(n);
                text += key + "=Text of the control number " + std::to_string(n) + "\r\n";
                keys.emplace_back(section, key);
                ++n;
            }
            out << text;
        }
        std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    }
    ~LanguageLikeFile() { std::filesystem::remove_all(dir); }
};

LanguageLikeFile& file() {
    static LanguageLikeFile f;
    return f;
}

void BM_IniLookupUnchangedFile(benchmark::State& state) {
    auto& f = file();
    (void)vorn::ini::readValue(f.path, "1033", "x"); // the first lookup parses
    std::size_t i = 0;
    std::size_t misses = 0;
    for (auto _ : state) {
        const auto& [section, key] = f.keys[i++ % f.keys.size()];
        std::string value = vorn::ini::readValue(f.path, section, key);
        misses += value.empty() ? 1 : 0;
        benchmark::DoNotOptimize(value);
    }
    if (misses > 0)
        state.SkipWithError("lookups missed: the file does not hold every key looked up");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["keys"] = static_cast<double>(f.keys.size());
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(f.path));
}
BENCHMARK(BM_IniLookupUnchangedFile);

// The one fstat that tells whether the file changed. A lookup pays it at most once per few
// milliseconds of the coarse clock, no longer once per lookup; kept to show what that saves on a
// machine where a system call is slow (a virtual machine).
void BM_FstatFloor(benchmark::State& state) {
    int fd = ::open(file().path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    for (auto _ : state)
        benchmark::DoNotOptimize(::fstat(fd, &st));
    ::close(fd);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FstatFloor);

// The cost paid once per edit of the file: read and parse the whole megabyte again.
void BM_IniParseAfterChange(benchmark::State& state) {
    auto& f = file();
    for (auto _ : state) {
        vorn::ini::clearCache();
        benchmark::DoNotOptimize(vorn::ini::readValue(f.path, "1033", f.keys.front().second));
    }
}
BENCHMARK(BM_IniParseAfterChange)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
