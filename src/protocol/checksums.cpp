/*
 * Computes a byte sum cut to 16 bits and a CRC-32 that takes one table lookup per byte from a
 * table built at compile time.
 */
#include "protocol/checksums.h"

#include <algorithm>
#include <array>

namespace vorn {
namespace {

constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit) {
            // Bits leave at the low end, matching the right shift in Crc32Zero.
            c = (c & 1U) ? (0xEDB88320U ^ (c >> 1)) : (c >> 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

std::uint16_t ByteSum16(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes) {
        sum += b;
    }
    return static_cast<std::uint16_t>(sum & 0xFFFFU);
}

std::uint32_t Crc32Zero(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t count) {
    if (start > bytes.size()) {
        start = bytes.size();
    }
    // start is at most the size here, so the subtraction cannot wrap: 10 bytes, start 8, count 5
    // reads 2.
    count = std::min(count, bytes.size() - start);
    std::uint32_t reg = 0;
    for (std::uint8_t b : bytes.subspan(start, count)) {
        reg = kCrcTable[(reg ^ b) & 0xFFU] ^ (reg >> 8);
    }
    return ~reg;
}

} // namespace vorn
