#pragma once
// Checksums of the control protocol: the 16-bit byte sum of the parameter block and transfer blocks,
// and the CRC-32 variant the firmware loader checks.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vorn {

/// Sum of the bytes as unsigned values, low 16 bits kept. Pure.
std::uint16_t ByteSum16(std::span<const std::uint8_t> bytes);

/// CRC-32 of the reflected polynomial 0xEDB88320 with the register starting at 0 (not all ones) and
/// the result inverted, over `count` bytes from `start`. The firmware loader computes it this way, so
/// it differs from the usual CRC-32 ("abc" gives 0x359A672F, no bytes 0xFFFFFFFF). A range past the
/// end of `bytes` is cut to what is there. Pure.
std::uint32_t Crc32Zero(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t count);

} // namespace vorn
