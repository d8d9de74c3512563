/*
 * Answers do "scan_trigger" with the configured text and a delay that the caller applies, and
 * loads both, with the silent flag, from a JSON profile.
 */
#include "sim/scanner.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vorn::sim {

std::optional<std::vector<std::uint8_t>> respondScanner(Event& event, Scanner& scanner) {
    // A scan_trigger that carries a value is no trigger and is left to the other responders.
    if (event.kind != EventKind::Do || event.key != "scan_trigger" || event.hasValue)
        return std::nullopt;
    // Counted before the silent test, so an unanswered trigger counts too.
    ++scanner.triggers;
    if (scanner.silent) {
        event.note = "scanner silent: not answered";
        return std::vector<std::uint8_t>{};
    }
    event.note = "scanned";
    event.replyAfterMs = scanner.delayMs;
    return std::vector<std::uint8_t>(scanner.text.begin(), scanner.text.end());
}

void applyScannerProfile(const nlohmann::json& j, Scanner& scanner) {
    if (!j.is_object())
        throw std::runtime_error("scanner: expected an object");
    if (j.contains("text"))
        scanner.text = j.at("text").get<std::string>();
    if (j.contains("delay_ms"))
        scanner.delayMs = j.at("delay_ms").get<int>();
    if (scanner.delayMs < 0)
        throw std::runtime_error("scanner.delay_ms: not negative");
    if (j.contains("silent"))
        scanner.silent = j.at("silent").get<bool>();
}

} // namespace vorn::sim
