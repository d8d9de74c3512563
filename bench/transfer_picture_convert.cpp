// A 1248 x 1800 PNG (the widest picture a 300 dpi printer takes, a label's length) to the printer
// bitmap the storage manager sends: decoding, black and white, the working bitmap written to the
// cache folder and read back, packing. Beside it, in the same run, ImageMagick reducing the same file
// to a 1-bit PBM (`convert in.png -threshold 50% out.pbm`), when ImageMagick is installed; the
// conversion is to take at most a fifth of ImageMagick's time: the last line of the output gives the
// ratio of the two times.

#include "platform/prompter.h"
#include "platform/text_source.h"
#include "transfer/image_packing.h"
#include "transfer/picture_conversion.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <png.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using namespace vorn;

constexpr std::uint32_t kWidth = 1248;
constexpr std::uint32_t kHeight = 1800;

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        auto p =
            std::filesystem::temp_directory_path() / ("vorn-bench-picture-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return folder;
}

/// A label-like picture: a frame, bars of a barcode, blocks of "text", a grey gradient and a photo-like
/// patch, in colour, written as an ordinary 8-bit RGB PNG.
std::string MakeLabelPng() {
    const std::filesystem::path path = Folder() / "label.png";
    if (std::filesystem::exists(path))
        return path.string();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3, 255);
    std::uint32_t seed = 7;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto put = [&](std::uint32_t x, std::uint32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = rgb.data() + 3 * (static_cast<std::size_t>(y) * kWidth + x);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    for (std::uint32_t y = 0; y < kHeight; ++y)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            const bool frame = x < 12 || y < 12 || x >= kWidth - 12 || y >= kHeight - 12;
            if (frame)
                put(x, y, 0, 0, 0);
            else if (y > 100 && y < 400 && ((x / 6) * 2654435761u >> 29) % 2 == 0 && x > 100 && x < 1100)
                put(x, y, 10, 10, 10); // barcode bars
            else if (y >= 1400 && y < 1700)
                put(x, y, static_cast<std::uint8_t>(x * 255 / kWidth), static_cast<std::uint8_t>(y % 256),
                    128);
        }
    for (int block = 0; block < 600; ++block) { // "characters"
        const std::uint32_t x0 = 60 + rnd() % 1100, y0 = 480 + rnd() % 880;
        const std::uint32_t w = 8 + rnd() % 30, h = 12 + rnd() % 30;
        const std::uint8_t shade = static_cast<std::uint8_t>(rnd() % 120);
        for (std::uint32_t y = y0; y < std::min(y0 + h, kHeight - 12); ++y)
            for (std::uint32_t x = x0; x < std::min(x0 + w, kWidth - 12); ++x)
                put(x, y, shade, static_cast<std::uint8_t>(shade / 2), shade);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    return path.string();
}

void BM_PngToPrinterBitmap(benchmark::State& state) {
    const std::string png = MakeLabelPng();
    const std::string work = (Folder() / "cache" / "CBT.bmp").string();
    RecordingPrompter prompter;
    MapTextSource texts;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ConversionResult converted = ConvertPictureToMono(png, 1.0f, work, prompter, texts);
        if (!converted.ok || !CheckMonoWidth(work, MaxDotsForDpi(300), prompter, texts)) {
            state.SkipWithError("conversion failed");
            return;
        }
        const auto bitmap = LoadWorkingBitmap(work);
        const std::vector<std::uint8_t> packed = PackPrinterBitmap(*bitmap);
        bytes = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    state.counters["bitmap_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PngToPrinterBitmap)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The program that answers to "convert" when it is ImageMagick's; "" when there is none.
std::string ImageMagickConvert() {
    static const std::string found = [] {
        const char* path = std::getenv("PATH");
        std::string dirs = path != nullptr ? path : "/usr/bin";
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t colon = dirs.find(':', start);
            const std::string dir =
                dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            const std::string candidate = dir + "/convert";
            if (::access(candidate.c_str(), X_OK) == 0) {
                // Another program may stand in under the same name; only ImageMagick names itself.
                const std::string probe = candidate + " -version 2>/dev/null";
                if (FILE* p = ::popen(probe.c_str(), "r")) {
                    char line[256] = {};
                    const bool magick = std::fgets(line, sizeof line, p) != nullptr &&
                                        std::string(line).find("ImageMagick") != std::string::npos;
                    ::pclose(p);
                    if (magick)
                        return candidate;
                }
            }
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
        return std::string();
    }();
    return found;
}

void BM_ImageMagickThreshold(benchmark::State& state) {
    const std::string convert = ImageMagickConvert();
    if (convert.empty()) {
        state.SkipWithError("ImageMagick's convert is not installed: no comparison in this run");
        return;
    }
    const std::string png = MakeLabelPng();
    const std::string pbm = (Folder() / "out.pbm").string();
    std::vector<std::string> args = {convert, png, "-threshold", "50%", pbm};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawn(&pid, convert.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("convert did not start");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("convert failed");
            return;
        }
    }
}
BENCHMARK(BM_ImageMagickThreshold)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The console output, and the real time of each benchmark for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.times.find("BM_PngToPrinterBitmap");
    const auto magick = reporter.times.find("BM_ImageMagickThreshold");
    if (ours != reporter.times.end() && magick != reporter.times.end() && ours->second > 0)
        std::printf("speedup over ImageMagick: %.1fx (required: at least 5x)\n",
                    magick->second / ours->second);
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
