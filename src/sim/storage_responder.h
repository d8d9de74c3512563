#pragma once
// What the simulated printer does with its storage: the key-value storage commands (listings,
// capacities, download with the block transfer, print, delete, user-font library) and the storage
// commands of the emulated languages (TSPL, ZPL, DPL). Hooked into respond() with one call.

#include "sim/simulator.h"
#include "sim/storage_state.h"
#include "sim/storage_wire.h"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace vorn::sim {

/// The answer to a storage command, or nullopt when `event` is none (respond() goes on as before).
/// A command that starts a block transfer installs its receiver in `receiver` (when given).
std::optional<std::vector<std::uint8_t>> respondStorage(Event& event, PrinterState& state,
                                                        std::unique_ptr<StreamReceiver>* receiver);

/// The storage dialect of the printer's settings: DPL commands while "ppl" is "dpl", with the
/// control characters of "control_codes".
StorageDialect storageDialectOf(const PrinterState& state);

/// Reads profile member "storage" into `out`; throws std::runtime_error on a bad member.
void applyStorageProfile(const nlohmann::json& j, StorageState& out);

} // namespace vorn::sim
