// Opening a block parameter window against the simulated printer on loopback: the block read (its
// fixed waits included), the decode into the window's settings and the fill. Reported beside the
// time: the mandated waits of the read ("waits_ms", every sleep the exchange asked the clock for) and
// what the window spent beyond them ("beyond_waits_ms", to stay within 20 ms).

#include "device/system_sdk.h"
#include "paramset/block_windows.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "sim/param_block_layouts.h"
#include "sim/simulator.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

/// The real clock, counting the milliseconds it was asked to sleep.
class CountingClock final : public vorn::Clock {
public:
    void sleepMs(int ms) override {
        slept += ms > 0 ? ms : 0;
        vorn::systemClock().sleepMs(ms);
    }
    std::uint64_t tickMs() const override { return vorn::systemClock().tickMs(); }
    std::uint64_t slept = 0;
};

void OpenWindow(benchmark::State& state, const char* windowClass, const char* layout) {
    vorn::sim::Simulator sim;
    std::array<std::uint8_t, 256> block{};
    vorn::sim::applyBlockLayout(layout, block);
    sim.setBlock(block);
    if (!sim.startTcp()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    vorn::SystemSdks sdks;
    CountingClock clock;
    vorn::RecordingPrompter prompter;
    vorn::MapTextSource texts;
    vorn::PrinterLink link(sdks.set(), clock, prompter, texts);
    link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
    link.CreateTsplPrinterObject("Brisk");
    vorn::ProtocolContext ctx{link, prompter, texts, 1252};
    const vorn::BlockWindowDef* def = vorn::FindBlockWindow(windowClass);

    double waits = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        clock.slept = 0;
        vorn::ParamWindowEnv env(ctx);
        env.listedModel = env.currentModel = env.baseModel = "Bench-1";
        vorn::BlockParamWindow window(*def, env);
        if (!window.Read().ok) {
            state.SkipWithError("the read failed");
            break;
        }
        benchmark::DoNotOptimize(window.Model().settings.data());
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        waits += static_cast<double>(clock.slept);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["waits_ms"] = waits / n;
    state.counters["beyond_waits_ms"] = (total - waits) / n;
}

void BM_OpenBlockWindow_Ossan(benchmark::State& state) {
    OpenWindow(state, "T_frmParaSet_Ossan", "A");
}
BENCHMARK(BM_OpenBlockWindow_Ossan)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenBlockWindow_Quil(benchmark::State& state) {
    OpenWindow(state, "T_frmParaSet_Quil", "B");
}
BENCHMARK(BM_OpenBlockWindow_Quil)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
