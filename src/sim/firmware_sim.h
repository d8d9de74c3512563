#pragma once
// The simulated printer's firmware update: its download mode (a firmware package, section by
// section, each header answered with a result byte and the whole package with one more), its update
// mode (OtaPackets, each checked for offset, length and CRC-32 and answered; the payloads assembled
// into the image), and the faults a test needs (a section refused, a packet that arrives damaged,
// silence in the middle). The profile member "firmware" sets them (data/sim/README.md).

#include "sim/firmware_sim_state.h"
#include "sim/wire_parser.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sim {

/// The name of a mode for notes and tests ("normal", "download", "update", "usb_dfu").
std::string firmwareModeName(FirmwareSimState::Mode mode);

/// Answers the firmware commands (getval "pack_length", do "dfu", do "enter_ota", do "ota",
/// 1D 75 55 AA, ZZZDFUMODE), installing the receiver of a transfer they start; nullopt for every
/// other event (the responder answers it).
std::optional<std::vector<std::uint8_t>> respondFirmware(Event& event, PrinterState& state,
                                                         std::unique_ptr<StreamReceiver>* receiver);

/// The receiver a new connection starts with: the package receiver while the printer is in its
/// download mode (it restarted into it and takes nothing else), else none.
std::unique_ptr<StreamReceiver> firmwareModeReceiver(const PrinterState& state);

/// Reads the profile member "firmware" into `out`; throws std::runtime_error naming the bad member.
void applyFirmwareProfile(const nlohmann::json& j, FirmwareSimState& out);

} // namespace vorn::sim
