#pragma once
// The barcode scanner some label printers carry: do "scan_trigger" makes it scan, and the scanned
// text comes back over the printer connection `delayMs` later (or never, when silent).
//
// Profile member "scanner" (every member optional):
//   {"text": "VORN-0123456789", "delay_ms": 300, "silent": false}

#include "sim/wire_parser.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sim {

struct Scanner {
    /// What a scan reads; may hold CR LF between lines.
    std::string text = "VORN-0123456789";
    int delayMs = 300;
    bool silent = false;
    /// Triggers received.
    int triggers = 0;
};

/// The answer to do "scan_trigger"; nullopt for every other event.
std::optional<std::vector<std::uint8_t>> respondScanner(Event& event, Scanner& scanner);

/// Reads the profile member "scanner" over `scanner`; throws std::runtime_error on a bad member.
void applyScannerProfile(const nlohmann::json& j, Scanner& scanner);

} // namespace vorn::sim
