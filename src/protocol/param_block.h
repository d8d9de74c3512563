#pragma once
// The 256-byte parameter block: a 0x78 marker, 253 parameter bytes whose layout belongs to the
// parameter windows, and the 16-bit byte sum of bytes 0..253 in bytes 254 (low) and 255 (high).
// Pure functions; the transport is in protocol/param_block_transport.h.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vorn {

inline constexpr std::size_t kParamBlockSize = 256;
/// The letter x: the first byte of every block a printer sends.
inline constexpr std::uint8_t kParamBlockMarker = 0x78;
/// Offset of the stored sum (low byte; the high byte follows).
inline constexpr std::size_t kParamBlockSumOffset = 254;

using ParamBlock = std::array<std::uint8_t, kParamBlockSize>;

/// ByteSum16 of bytes 0..253.
std::uint16_t ParamBlockSum(const ParamBlock& block);
/// The sum stored in bytes 254 and 255.
std::uint16_t ParamBlockStoredSum(const ParamBlock& block);
/// Writes ParamBlockSum into bytes 254 and 255.
void StoreParamBlockSum(ParamBlock& block);

enum class ParamBlockCheck { Ok, BadMarker, BadSum };

/// Checks a block as read: the marker first (a block with a right sum but another first byte is not a
/// parameter block), then the sum.
ParamBlockCheck CheckParamBlock(const ParamBlock& block);

} // namespace vorn
