#pragma once
// The wired-network keys of the simulated printer: setval "eth_dhcp" takes "on" or "off", and
// setval "eth_ip", "eth_mask", "eth_gateway" take a dotted IPv4 address (a trailing dot, as the
// product sends it, is allowed) and keep it without that dot. Anything else is refused and logged
// as an error; the stored value stays. getval answers from the stored values as for any key.

#include "sim/wire_parser.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sim {

/// Handles setval of the four keys (no answer); nullopt for every other event.
std::optional<std::vector<std::uint8_t>> respondEthernet(Event& event,
                                                         std::map<std::string, std::string>& values);

} // namespace vorn::sim
