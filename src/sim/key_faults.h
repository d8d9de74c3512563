#pragma once
// Faults of single keys: a key the printer does not answer although it holds it, and a key it
// answers late. Named keys are given without quotes ("speed"), numbered keys as "0x00CB".

#include "sim/printer_state.h"
#include "sim/wire_parser.h"

#include <string>

namespace vorn::sim {

/// The name a getval or getkey event is known by in the key faults ("speed", "0x00CB"); "" for other
/// events.
std::string faultKeyOf(const Event& event);

/// The normal form of a key name of a profile: a numbered key ("0xcb", "203") as "0x00CB", a named key
/// as it is.
std::string normalFaultKey(const std::string& name);

/// Applies the key faults to the reply of `event`: a silent key loses its reply (noted on the event);
/// returns the extra delay of a slow key (0 otherwise).
int applyKeyFaults(Event& event, std::vector<std::uint8_t>& reply, const Faults& faults);

} // namespace vorn::sim
