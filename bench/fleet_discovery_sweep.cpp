// The TCP sweep of a whole /24 on loopback (127.0.0.0/24) with three simulated printers, one
// listener that takes connections and never answers, and one whose backlog is full. The connects
// and language questions run side by side, so the sweep should end within about one connect bound;
// the counter "x_bound" is the elapsed time over that bound (the goal: at most 2).

#include "../tests/integration/fleet/fleet_test_support.h"
#include "fleet/network_discovery.h"

#include <benchmark/benchmark.h>
#include <chrono>

namespace {

void BM_SweepLoopback24(benchmark::State& state) {
    const int boundMs = static_cast<int>(state.range(0));
    vorn::fleet_test::LoopbackPrinters printers({"127.0.0.10", "127.0.0.100", "127.0.0.250"}, {1, 3, 1});
    if (!printers.Started()) {
        state.SkipWithError(printers.Error().c_str());
        return;
    }
    vorn::fleet_test::SilentListener silent("127.0.0.77", printers.Port());
    vorn::fleet_test::FullBacklogListener full("127.0.0.78", printers.Port());
    vorn::SweepOptions options;
    options.port = printers.Port();
    options.connectTimeoutMs = boundMs;
    options.probeTimeoutMs = boundMs;
    const auto hosts = vorn::SubnetHosts(*vorn::ParseSubnet("127.0.0.0/24"));

    std::size_t found = 0;
    double worstMs = 0;
    for (auto _ : state) {
        found = 0;
        const auto start = std::chrono::steady_clock::now();
        vorn::SweepHosts(hosts, options, [&](const vorn::FoundPrinter&) { ++found; });
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        worstMs = std::max(worstMs, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["hosts"] = static_cast<double>(hosts.size());
    state.counters["found"] = static_cast<double>(found);
    state.counters["connect_bound_ms"] = boundMs;
    state.counters["worst_ms"] = worstMs;
    state.counters["x_bound"] = worstMs / boundMs;
    state.counters["backlog_full"] = full.Full() ? 1 : 0;
}
BENCHMARK(BM_SweepLoopback24)->Arg(500)->Arg(1500)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
