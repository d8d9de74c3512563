// A 200 KB download into the simulated printer's flash by the storage manager, over TCP on loopback:
// the "download" command, 200 framed blocks each answered by the printer, the listing and the
// capacity afterwards. The transfer is paced by fixed pauses (200 ms after each block, and the waits
// of the commands around it); the whole download may take at most 1.05 times those pauses. The
// "pauses_s" counter is what the clock was asked to sleep, "ratio" the wall time over it.

#include "device/system_sdk.h"
#include "sim/simulator.h"
#include "tools/simple_actions.h"
#include "transfer/storage_manager.h"
#include "unit/app/selection_fixture.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>

namespace {

using namespace vorn;

/// The real clock, counting what it is asked to sleep.
class CountingClock : public Clock {
public:
    void sleepMs(int ms) override {
        slept_ += ms > 0 ? ms : 0;
        systemClock().sleepMs(ms);
    }
    std::uint64_t tickMs() const override { return systemClock().tickMs(); }
    std::uint64_t slept() const { return slept_; }
    void reset() { slept_ = 0; }

private:
    std::atomic<std::uint64_t> slept_{0};
};

void BM_Download200KB(benchmark::State& state) {
    test::TempDir dir;
    ::setenv("XDG_CACHE_HOME", (dir.str() + "cache").c_str(), 1);
    sim::Simulator printer;
    if (!printer.startTcp()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    SystemSdks sdks;
    FakeUsbDeviceList usb;
    CountingClock clock;
    test::ShippedApp shipped(sdks.set(), clock, usb);
    shipped.select("Kemp-310", "NET", "NET,127.0.0.1:" + std::to_string(printer.port()));
    if (PrepareToolWindow(*shipped.selection).outcome != ActionOutcome::Done) {
        state.SkipWithError("the printer did not answer");
        return;
    }
    const std::string file = dir.write("LABEL.PRN", std::string(200 * 1024, 'L'));

    double wallSeconds = 0;
    double pauseSeconds = 0;
    for (auto _ : state) {
        TransferState transfer;
        StorageManager manager(*shipped.selection, transfer, StorageVariant::Full);
        manager.Open();
        clock.reset();
        const auto start = std::chrono::steady_clock::now();
        const DownloadResult r =
            manager.Download({file, StorageFileType::Template, StorageArea::Flash, 1.0f, "TSPL"});
        wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        pauseSeconds = static_cast<double>(clock.slept()) / 1000.0;
        if (r.outcome != DownloadOutcome::Completed || r.blocks != 200) {
            state.SkipWithError("the download did not complete");
            return;
        }
    }
    state.counters["pauses_s"] = pauseSeconds;
    state.counters["ratio"] = pauseSeconds > 0 ? wallSeconds / pauseSeconds : 0;
}
BENCHMARK(BM_Download200KB)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
