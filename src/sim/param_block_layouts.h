#pragma once
// Factory parameter blocks of the simulated printer, one per block layout its firmware may keep
// (A: most label printers, B: the small receipt-label printers, C: the receipt printers). A profile
// picks one with "block_layout"; its "block" bytes then change single offsets.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::sim {

/// Fills `block` with the factory values of layout "A", "B" or "C" (marker and sum included). False
/// for another name; the block is then untouched.
bool applyBlockLayout(std::string_view layout, std::array<std::uint8_t, 256>& block);

} // namespace vorn::sim
