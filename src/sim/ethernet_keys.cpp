/*
 * Answers setval of the network keys: each value is checked first, and only a good one reaches the
 * shared values map. A refusal marks the event instead and leaves the map alone. The answer is
 * empty in both cases, so the outcome shows only in the event.
 */
#include "sim/ethernet_keys.h"

#include <charconv>

namespace vorn::sim {
namespace {

/// "a.b.c.d" with an optional trailing dot, each part 0..255 in 1..3 digits; the address without
/// the trailing dot, or nullopt.
std::optional<std::string> dottedAddress(std::string_view text) {
    // One dot is dropped: "10.0.0.1." passes, while "10.0.0.1.." still ends in an empty part and
    // is refused.
    if (text.ends_with('.'))
        text.remove_suffix(1);
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        int value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The digit test is needed because from_chars accepts a minus sign: "-5" would parse and
        // pass the 255 limit.
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of("0123456789") != std::string_view::npos || ec != std::errc() ||
            end != part.data() + part.size() || value > 255)
            return std::nullopt;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Too few or too many parts end here, such as "10.0.1".
    if (parts != 4)
        return std::nullopt;
    return std::string(text);
}

void refuse(Event& e, const std::string& why) {
    e.error = true;
    e.note = "rejected: " + why;
}

} // namespace

std::optional<std::vector<std::uint8_t>> respondEthernet(Event& event,
                                                         std::map<std::string, std::string>& values) {
    if (event.kind != EventKind::Setval || event.error)
        return std::nullopt;
    if (event.key == "eth_dhcp") {
        if (event.value == "on" || event.value == "off") {
            values[event.key] = event.value;
            event.note = "stored";
        } else {
            refuse(event, "eth_dhcp takes on or off");
        }
        // An empty vector means handled without an answer; nullopt would pass the event on as not
        // ours.
        return std::vector<std::uint8_t>{};
    }
    if (event.key == "eth_ip" || event.key == "eth_mask" || event.key == "eth_gateway") {
        if (auto address = dottedAddress(event.value)) {
            values[event.key] = *address;
            event.note = "stored";
        } else {
            refuse(event, "\"" + event.value + "\" is not a dotted IPv4 address");
        }
        return std::vector<std::uint8_t>{};
    }
    return std::nullopt;
}

} // namespace vorn::sim
