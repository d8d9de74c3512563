/*
 * Walks a fixed table of catalogue lists and returns the window of the first list that holds the
 * base model. Four tests without a table row run inside the same loop, each tied to the step
 * number of the row it must precede. A match needing the printer's identity or firmware version
 * reports itself through a hook first, then asks, then settles the window. The final table row has
 * no list and catches whatever is left.
 */
#include "paramset/param_window_choice.h"

#include "catalogue/builtin_groups.h"
#include "catalogue/model_group.h"

#include <array>

namespace vorn {
namespace {

/// One step of the order: a catalogue list (or a built-in group) and the window it gives; a version
/// threshold picks between the plain window (older firmware) and the other one.
struct ChoiceStep {
    // Number reported to the caller, not the array index: 2, 3, 13 and 17 have no row because the
    // loop tests them itself.
    int step;
    std::string_view list;
    std::string_view window;
    // Read only when `threshold` is set, so a row needs both or neither.
    std::string_view newerWindow = {};
    std::string_view threshold = {};
};

// Row order is test order, and a model present in two lists gets the earlier window. The loop
// looks for the step numbers 4, 8, 14 and 18 to place its extra tests, so dropping or renumbering
// one of those rows also drops the tests hung on it.
constexpr std::array<ChoiceStep, 16> kListSteps = {{
    {1, "Pavoline_NoNetParameterSetting", "T_frmParaSet_Pavo_Lomax"},
    {4, "Rono_ParameterSetting", "T_frmParaSet_Rono"},
    {5, "Hamp_ParameterSetting", "T_frmParaSet_Hamp"},
    {6, "Ulva_ParameterSetting", "T_frmParaSet_Ulva"},
    {7, "Dree_ParameterSetting", "T_frmParaSet_Dree"},
    {8, "Dulo_ParameterSetting", "T_frmParaSet_Dulo"},
    {9, "Sabe_ParameterSetting", "T_frmParaSet_Sabe"},
    {10, "Kemp_ParameterSetting", "T_frmParaSet_Kemp"},
    {11, "Holt_ParameterSetting", "T_frmParaSet_Holt"},
    {12, "Tulk_ParameterSetting", "T_frmParaSet_Tulk", "T_frmParaSet_Tulk_Seagull", kTulkVersionThreshold},
    {14, "Ossan_ParameterSetting", "T_frmParaSet_Ossan"},
    {15, "Sorn_ParameterSetting", "T_frmParaSet_Sorn"},
    {16, "Pavoline_ParameterSetting", "T_frmParaSet_Pavo", "T_frmParaSet_Pavo_Seagull",
     kPavoVersionThreshold},
    {18, "Nerb_ParameterSetting", "T_frmParaSet_Nerb", "T_frmParaSet_Nerb_Seagull", kNerbVersionThreshold},
    {19, "Lirn_ParameterSetting", "T_frmParaSet_Lirn"},
    {20, "", "T_frmParaSet_Ossa"},
}};

ParamWindowChoice Choice(std::string_view window, int step, std::string list) {
    return ParamWindowChoice{std::string(window), step, std::move(list), {}};
}

} // namespace

ParamWindowChoice ChooseParamWindow(std::string_view baseModel, const CatalogueListReader& lists,
                                    const ParamWindowChoiceHooks& hooks) {
    const auto list = [&lists](std::string_view key) { return lists ? lists(key) : std::string(); };
    const auto before = [&hooks](const ParamWindowChoice& c) {
        if (hooks.beforeQuestion)
            hooks.beforeQuestion(c);
    };

    for (const ChoiceStep& step : kListSteps) {
        // The steps without a list of their own come between the list steps, in the program's order.
        if (step.step == 4) {
            const std::string quil = list("Quil_ParameterSetting");
            if (InGroup(baseModel, quil)) {
                ParamWindowChoice c = Choice("T_frmParaSet_Quil", 2, quil);
                // The hook sees step 2 and the Quil window; a switch to step 3 below happens
                // afterwards and keeps the Quil list as the matched one.
                before(c);
                // The second USB generation of these printers takes the numbered keys.
                const std::string identity = hooks.usbIdentity ? hooks.usbIdentity() : std::string();
                if (identity.find(UpdateUsbPrefix) != std::string::npos) {
                    c.windowClass = "T_frmParaSet_Pesk";
                    c.step = 3;
                }
                return c;
            }
            const std::string pesk = list("Pesk_ParameterSetting");
            if (InGroup(baseModel, pesk))
                return Choice("T_frmParaSet_Pesk", 3, pesk);
        }
        // The built-in group counts only for models the Dulo list lacks. A model in both goes on
        // to the ordinary test below, which reports the list instead of an empty match.
        if (step.step == 8 && InBuiltinGroup(baseModel, BuiltinGroupId::GroupParaSetDuloExtra) &&
            !InGroup(baseModel, list(step.list)))
            return Choice(step.window, 8, "");
        if (step.step == 14) {
            const std::string ossa = list("Ossa_ParameterSetting");
            const std::string mirk = list("Mirk_ParameterSetting");
            if (InGroup(baseModel, ossa) || InGroup(baseModel, mirk))
                return Choice("T_frmParaSet_Ossa", 13, ossa + "   ," + mirk);
        }
        if (step.step == 18) {
            const std::string& tulkar = BuiltinGroup(BuiltinGroupId::GroupParaSetTulkar);
            if (InGroup(baseModel, tulkar))
                return Choice("T_frmParaSet_Tulkar", 17, tulkar);
        }
        if (step.list.empty())
            return Choice(step.window, step.step, "Other Prt...(...)");
        const std::string members = list(step.list);
        if (!InGroup(baseModel, members))
            continue;
        ParamWindowChoice c = Choice(step.window, step.step, members);
        if (!step.threshold.empty()) {
            c.versionThreshold = std::string(step.threshold);
            before(c);
            // With no `olderThan` hook this is false, so the newer window is chosen.
            const bool older = hooks.olderThan && hooks.olderThan(step.threshold);
            c.windowClass = std::string(older ? step.window : step.newerWindow);
        }
        return c;
    }
    return Choice("T_frmParaSet_Ossa", 20, "Other Prt...(...)");
}

} // namespace vorn
