// The exchanges the tools repeat most, against the simulated printer on loopback, each from opening
// the port to closing it: the status read, one getval, the parameter block read, the information
// readout and the command-language question. Every fixed wait goes through a counting clock, so each
// benchmark reports "pauses_ms" (the sum of the waits the exchange asked for) and "over_pauses" (the
// exchange's time divided by that sum). 1.00 would be an exchange that costs nothing but its waits;
// what is left over is the transport's quiet gaps, the connect and the close.

#include "device/system_sdk.h"
#include "platform/clock.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "protocol/param_block_transport.h"
#include "protocol/printer_protocol_query.h"
#include "protocol/text_exchange.h"
#include "sim/simulator.h"
#include "tools/printer_information.h"
#include "tools/printer_status.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <set>
#include <string>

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

/// A model that runs two languages; with `gds` it is asked by getval "ppl", else by 1B 1B 08.
class TwoLanguageModel final : public vorn::PrinterProtocolLists {
public:
    explicit TwoLanguageModel(bool gds) : gds_(gds) {}
    bool InParameterSetList(std::string_view key, std::string_view) const override {
        return key == "HaveTwoProtocol" || (gds_ && key == "GDS");
    }
    bool InProtocolList(std::string_view, std::string_view) const override { return false; }

private:
    bool gds_;
};

/// The simulator, a link to it over TCP and a counting clock: one exchange per iteration.
struct Bench {
    vorn::sim::Simulator sim;
    vorn::SystemSdks sdks;
    CountingClock clock;
    vorn::RecordingPrompter prompter;
    vorn::MapTextSource texts;
    vorn::PrinterLink link{sdks.set(), clock, prompter, texts};
    vorn::ProtocolContext ctx{link, prompter, texts, 1252};

    bool start() {
        if (!sim.startTcp())
            return false;
        link.SetCurrentPortString("NET,127.0.0.1:" + std::to_string(sim.port()));
        return link.CreateTsplPrinterObject("Brisk") == vorn::SdkOk;
    }

    /// Runs `exchange` once per iteration; it answers false when the exchange failed.
    void run(benchmark::State& state, const std::function<bool()>& exchange) {
        if (!start()) {
            state.SkipWithError("simulator did not start");
            return;
        }
        double pauses = 0;
        double total = 0;
        for (auto _ : state) {
            clock.slept = 0;
            const auto begin = std::chrono::steady_clock::now();
            const bool ok = exchange();
            total +=
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
            pauses += static_cast<double>(clock.slept);
            if (!ok) {
                state.SkipWithError("the exchange failed");
                return;
            }
        }
        const auto n = static_cast<double>(state.iterations());
        state.counters["pauses_ms"] = pauses / n;
        state.counters["over_pauses"] = pauses > 0 ? total / pauses : 0;
    }
};

void BM_Status(benchmark::State& state) {
    Bench b;
    b.run(state, [&] { return RefreshPrinterStatus(b.ctx).replyOk; });
}
BENCHMARK(BM_Status)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_Getval(benchmark::State& state) {
    Bench b;
    b.run(state, [&] {
        vorn::PortGuard port(b.link);
        return port.opened() && !vorn::QueryGetval(b.ctx, "\"speed\"", 100).empty();
    });
}
BENCHMARK(BM_Getval)->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_ParamsRead(benchmark::State& state) {
    Bench b;
    b.run(state, [&] {
        vorn::ParamBlock block{};
        return vorn::ReadParamBlock(b.ctx, block).ok();
    });
}
BENCHMARK(BM_ParamsRead)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The information window's readout: the production date from the serial number, the print
/// length from the journey counter, the firmware version from its bytes (Arg 0) or from the
/// "printer_version" text read to the end (Arg 1).
void BM_Info(benchmark::State& state) {
    Bench b;
    vorn::PrinterInformationRules rules;
    rules.showProduceDate = true;
    rules.produceDate.serialByGetval = true;
    rules.firmwareVersion = state.range(0) == 0 ? vorn::FirmwareVersionRule::VersionBytes
                                                : vorn::FirmwareVersionRule::PrinterVersion;
    b.run(state, [&] {
        const auto info = vorn::ReadPrinterInformation(b.ctx, rules, 2024);
        return info.portOpened && !info.printLength.failed && !info.firmwareVersion.failed &&
               !info.firmwareVersion.text.empty();
    });
}
BENCHMARK(BM_Info)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

/// The command-language question: 1B 1B 08 and one byte (Arg 0), or getval "ppl" (Arg 1).
void BM_Protocol(benchmark::State& state) {
    Bench b;
    const TwoLanguageModel lists(state.range(0) == 1);
    b.run(state, [&] {
        vorn::PortGuard port(b.link);
        return port.opened() && vorn::QueryPrinterProtocol(b.ctx, lists, "Model").asked;
    });
}
BENCHMARK(BM_Protocol)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

BENCHMARK_MAIN();
