#pragma once
// Which parameter window a printer gets: the settings-window lists of the catalogue tested in a fixed
// order on the base model, two built-in groups, the USB identity for one family and the firmware
// version for three. Pure: the identity and version questions are asked through the callbacks, only
// when their step is reached.

#include "paramset/value_tables.h"

#include <functional>
#include <string>
#include <string_view>

namespace vorn {

/// The version thresholds of the three families that have a window for older and one for newer
/// firmware.
inline constexpr std::string_view kTulkVersionThreshold = "1.0.0";
inline constexpr std::string_view kPavoVersionThreshold = "1.03.0";
inline constexpr std::string_view kNerbVersionThreshold = "1.0.0";

struct ParamWindowChoice {
    std::string windowClass;
    /// The step of the order that matched, 1..20 (a Quil printer that reports the update identity
    /// counts as step 3).
    int step = 20;
    /// What the developer box shows for the match: the matched list (both lists for the Ossa/Mirk
    /// step, the built-in group for Tulkar); "" for the extra Dulo group, which shows no box.
    std::string matchedList;
    /// The version threshold asked ("" when no version was asked).
    std::string versionThreshold;
};

/// The hooks of the choice. `usbIdentity` gives the identity text of the connected printer;
/// `olderThan(threshold)` asks the printer's firmware version and is true for firmware older than
/// the threshold; `beforeQuestion(choice)` runs after a list matched and before the identity or
/// version is asked (the developer box comes first). Each may be empty.
struct ParamWindowChoiceHooks {
    std::function<std::string()> usbIdentity;
    std::function<bool(std::string_view threshold)> olderThan;
    std::function<void(const ParamWindowChoice& matched)> beforeQuestion;
};

/// Tests the lists in their order on `baseModel` and returns the window of the first that holds it;
/// `T_frmParaSet_Ossa` when none does.
ParamWindowChoice ChooseParamWindow(std::string_view baseModel, const CatalogueListReader& lists,
                                    const ParamWindowChoiceHooks& hooks);

} // namespace vorn
