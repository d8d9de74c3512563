// A 1 MB BIN image through the packet update against the simulated printer over loopback TCP, driven
// as vornctl and the window drive it (a step, then the timer's pause). The clock adds up every pause
// the packet update mandates (the mode switch, the packet-size question, 10 ms after each packet, the
// timer between packets); "ratio" is the run's wall time over that sum and should stay at or below
// 1.05: everything beyond the mandated pauses is the cost of writing, answering and reading.

#include "device/system_sdk.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "sim/simulator.h"
#include "transfer/firmware_update.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <unistd.h>

namespace {

/// The real clock, counting what it was asked to sleep.
class CountingClock final : public vorn::Clock {
public:
    void sleepMs(int ms) override {
        if (ms > 0)
            slept_ += static_cast<std::uint64_t>(ms);
        vorn::systemClock().sleepMs(ms);
    }
    std::uint64_t tickMs() const override { return vorn::systemClock().tickMs(); }
    std::uint64_t slept() const { return slept_.load(); }
    void reset() { slept_ = 0; }

private:
    std::atomic<std::uint64_t> slept_{0};
};

std::string WriteImage(std::size_t size) {
    std::mt19937 gen(1);
    std::vector<char> bytes(size);
    for (auto& b : bytes)
        b = static_cast<char>(gen());
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorn-bench-fw-" + std::to_string(::getpid()) + ".bin"))
            .string();
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

void BM_PacketUpdate1MB(benchmark::State& state) {
    const bool enterOtaByDo = state.range(0) != 0;
    vorn::sim::Profile profile = vorn::sim::defaultProfile();
    profile.state.firmware.packLength = 4096;
    vorn::sim::Simulator sim(profile);
    std::string error;
    if (!sim.startTcp("127.0.0.1", 0, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = WriteImage(1024 * 1024);
    // The file stays until the end: every start checks it is still the checked copy.
    struct RemoveFile {
        std::string path;
        ~RemoveFile() { std::filesystem::remove(path); }
    } removeFile{path};
    vorn::FirmwareLoad load = vorn::LoadFirmwareFile(path, vorn::FirmwareKind::Bin);
    if (!load.ok()) {
        state.SkipWithError("image not loaded");
        return;
    }

    CountingClock clock;
    vorn::SystemSdks sdks;
    vorn::RecordingPrompter prompter;
    vorn::MapTextSource texts;
    vorn::PrinterLink link(sdks.set(), clock, prompter, texts);
    link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
    link.CreateTsplPrinterObject("Brisk");
    vorn::ProtocolContext ctx{link, prompter, texts};

    double wallMs = 0, mandatedMs = 0;
    for (auto _ : state) {
        clock.reset();
        const auto start = std::chrono::steady_clock::now();
        vorn::PacketUpdate job(ctx, *load.file, vorn::PacketUpdateOptions{enterOtaByDo});
        std::optional<vorn::FirmwareOutcome> outcome = job.Start();
        while (!outcome) {
            vorn::FirmwareStep step = job.Step();
            if (!step.again)
                outcome = step.end;
            else
                clock.sleepMs(step.delayMs);
        }
        const bool ok = outcome->succeeded();
        const auto end = std::chrono::steady_clock::now();
        if (!ok || sim.state().firmware.image != load.file->bytes) {
            const std::string why = "the image did not arrive whole: " + outcome->key + " " + outcome->text;
            state.SkipWithError(why.c_str());
            return;
        }
        wallMs += std::chrono::duration<double, std::milli>(end - start).count();
        mandatedMs += static_cast<double>(clock.slept());
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["mandated_ms"] = mandatedMs / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wallMs / static_cast<double>(state.iterations());
    state.counters["ratio"] = wallMs / mandatedMs;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024 * 1024);
}
// 0: the mode switch by 1D 75 55 AA (4 s); 1: by do "enter_ota" and a reopened port.
BENCHMARK(BM_PacketUpdate1MB)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
