// Start-up reads the language and catalogue files through one reader hundreds of times; each lookup
// also checks that the file has not changed. Target: at least 500,000 lookups a second in a 1 MB
// file that does not change.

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
        // Shaped like a language file: a section per language, a few thousand text keys in each.
        const char* sections[] = {"2052", "1033", "1028", "1041", "1049",
                                  "1046", "1034", "1042", "1040", "1036"};
        std::size_t bytes = 0;
        int n = 0;
        while (bytes < (1u << 20)) {
            const char* section = sections[n % 10];
            std::string line = "[" + std::string(section) + "]\r\n";
            for (int k = 0; k < 250; ++k) {
                std::string key = "FormMain_Label_Control" + std::to_string(n * 250 + k);
                std::string entry = key + "=Text of the control number " + std::to_string(k) + "\r\n";
                line += entry;
                keys.emplace_back(section, key);
            }
            out << line;
            bytes += line.size();
            ++n;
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
    for (auto _ : state) {
        const auto& [section, key] = f.keys[i++ % f.keys.size()];
        benchmark::DoNotOptimize(vorn::ini::readValue(f.path, section, key));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(f.path));
}
BENCHMARK(BM_IniLookupUnchangedFile);

// The floor under every lookup: the one fstat that tells whether the file changed. On a machine
// where a system call is slow (a virtual machine) this decides the lookup rate.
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
