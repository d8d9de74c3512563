// Every catalogue read of one printer selection with the shipped files: the feature class, the SDK
// model name, the command language, the button lists (copied and read-now), the general switches,
// the group switches and the 42 permissions. The budget for all of it together is 2 ms.

#include "catalogue/catalogue.h"
#include "catalogue/editions.h"
#include "catalogue/feature_classes.h"
#include "catalogue/feature_switches.h"
#include "catalogue/model_group.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vorn;

// Times the chain of lookups that follows from picking a model. Loading the catalogue, building
// the protocol lists and copying the button lists happen once before the timed loop, so only the
// reads count. BuildProtocolLists runs before the lists are copied and the models listed. In each
// pass the listed name picks a feature object, the registry may turn it into a variant name, and
// that current name drives the later lookups.
void BM_PrinterSelection(benchmark::State& state) {
    TCatalogue catalogue(VORN_SOURCE_DIR "/data/files");
    const TOemClass edition = CreateEdition({"Label", "Label_Neutral_OfAllA", "", false, nullptr});
    catalogue.BuildProtocolLists(edition);
    TCatalogueCopies copies;
    copies.CopyFtnLists(catalogue);
    copies.CopyWindowLists(catalogue);
    const TASetFtnA registry;
    const std::vector<std::string> models = catalogue.CatalogueModelList(edition);
    std::size_t next = 0;
    for (auto _ : state) {
        // Walks the models round robin, so the time is an average over the list: three models give
        // indexes 0, 1, 2, 0. The list must not be empty, as the modulo needs a non-zero divisor.
        const std::string& listed = models[next++ % models.size()];
        auto feature = registry.SelectFeatureClass(listed);
        registry.ApplyRegistryFlags(*feature, listed, false);
        // Without a variant rule for this feature the listed name stays the current one.
        const std::string current = registry.VariantRule(*feature, "0").value_or(listed);
        feature->SetNames(listed, current);
        feature->ModelSet(listed);
        benchmark::DoNotOptimize(catalogue.MapModelLookup(current, DefaultSdkModel, edition));
        benchmark::DoNotOptimize(catalogue.ProtocolOfModel(current));
        const auto switches = SelectionSwitches::Compute({current, listed, current}, catalogue.Companion());
        benchmark::DoNotOptimize(switches.Permission("0301000001"));
        // Sums the membership answers, at most 9 + 6 + 2 = 17, so the tests feed a result the
        // optimizer must keep.
        int shown = 0;
        for (std::string_view key :
             {"NIsbtnPrinterInformation", "NIsbtnStartLearn", "IsbtnFrontLearn", "IsbtnDLF", "IsbtnModel",
              "x1", "IsbtnDLFont", "FTN_AdvancedSettings_0", "FTN_RfidSet_0"}) {
            shown += InGroup(current, copies.List(key)) ? 1 : 0;
        }
        for (std::string_view key : {"IsbtnCommandTest", "IsbtnPrinterStatus", "HaveScanTest",
                                     "Pesk_PrintSelf", "Pesk_AutoLearn", "Pesk_FactorySetting"}) {
            shown += InGroup(current, catalogue.ParameterList(key)) ? 1 : 0;
        }
        shown += copies.FeatureSwitchOn("FTNNo_DfuBin_Visible", current).on ? 1 : 0;
        shown += copies.FeatureSwitchOn("FTNNo_btnPrintText_Form1", current).on ? 1 : 0;
        // Stops at the first family that holds the model, so a model in no family costs the full
        // walk.
        for (std::string_view key : FamilyParameterKeys()) {
            if (InGroup(current, catalogue.ParameterList(key))) {
                break;
            }
        }
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_PrinterSelection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
