// Opening the full named-key window (T_frmParaSet_Lirn) against the simulated printer on loopback:
// one getval per parameter with its fixed wait. Reported beside the time: the mandated waits
// ("waits_ms", every sleep the exchanges asked the clock for), the number of questions, and what the
// window spent beyond the waits as a share of them ("beyond_waits_pct"). Every reply is also ended by
// the SDK's quiet gap (the TCP transport's reply gap after its last byte, a transport rule, not a wait of the
// window); "beyond_waits_and_gaps_pct" is what remains once those are taken off as well.

#include "device/system_sdk.h"
#include "device/transport.h"
#include "paramset/named_key_windows.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "sim/simulator.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

class CountingClock final : public vorn::Clock {
public:
    void sleepMs(int ms) override {
        slept += ms > 0 ? ms : 0;
        vorn::systemClock().sleepMs(ms);
    }
    std::uint64_t tickMs() const override { return vorn::systemClock().tickMs(); }
    std::uint64_t slept = 0;
};

void BM_OpenLirn(benchmark::State& state) {
    vorn::sim::Simulator sim;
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

    double waits = 0;
    double total = 0;
    std::size_t questions = 0;
    for (auto _ : state) {
        sim.clearLog();
        clock.slept = 0;
        const auto start = std::chrono::steady_clock::now();
        vorn::ParamWindowEnv env(ctx);
        env.listedModel = env.currentModel = env.baseModel = "Lirn-412";
        vorn::NamedKeyWindow window(vorn::NamedWindowKind::Lirn, env);
        if (!window.Read().ok) {
            state.SkipWithError("the read failed");
            break;
        }
        total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        waits += static_cast<double>(clock.slept);
        questions = sim.eventsOf(vorn::sim::EventKind::Getval).size();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["waits_ms"] = waits / n;
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["beyond_waits_pct"] = waits > 0 ? 100.0 * (total - waits) / waits : 0;
    const double gaps = static_cast<double>(questions) * vorn::QuietGapsForTcp().replyMs * n;
    state.counters["beyond_waits_and_gaps_pct"] = waits > 0 ? 100.0 * (total - waits - gaps) / waits : 0;
}
BENCHMARK(BM_OpenLirn)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
