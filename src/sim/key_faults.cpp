/*
 * Applies the configured silence and slowness to the answers of getval and getkey. Both lookups
 * need one spelling per key, so key numbers go through hexKey whether they come from an event or
 * from a written name.
 */
#include "sim/key_faults.h"

#include <charconv>
#include <cstdio>

namespace vorn::sim {
namespace {

// The mask keeps four digits, so the text and its terminator take 7 of the 8 bytes.
std::string hexKey(unsigned number) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", number & 0xFFFFu);
    return text;
}

} // namespace

std::string faultKeyOf(const Event& event) {
    if (event.kind == EventKind::Getval)
        return event.key;
    if (event.kind == EventKind::Getkey && event.keyNumber >= 0)
        return hexKey(static_cast<unsigned>(event.keyNumber));
    return {};
}

// "29" and "0x1d" both become "0x001D"; "65536" or "eth_ip" comes back unchanged.
std::string normalFaultKey(const std::string& name) {
    const char* first = name.data();
    const char* last = name.data() + name.size();
    int base = 10;
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        first += 2;
        base = 16;
    }
    unsigned value = 0;
    const auto [p, ec] = std::from_chars(first, last, value, base);
    if (first != last && ec == std::errc() && p == last && value <= 0xFFFF)
        return hexKey(value);
    return name;
}

// Returns the slowKeys value, 0 without one, even for a silenced key.
int applyKeyFaults(Event& event, std::vector<std::uint8_t>& reply, const Faults& faults) {
    const std::string key = faultKeyOf(event);
    if (key.empty())
        return 0;
    if (faults.silentKeys.contains(key) && !reply.empty()) {
        reply.clear();
        if (!event.note.empty())
            event.note += "; ";
        event.note += "silent by fault";
    }
    const auto slow = faults.slowKeys.find(key);
    return slow == faults.slowKeys.end() ? 0 : slow->second;
}

} // namespace vorn::sim
