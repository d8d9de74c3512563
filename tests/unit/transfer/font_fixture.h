#pragma once
// A TrueType file as small as the format allows: the sfnt header, a table directory and the tables.

#include <cstdint>
#include <vector>

namespace vorn::test {

/// `tables` tables of `tableLength` bytes (filled with 0x55) behind a directory that points at them.
inline std::vector<std::uint8_t> MinimalFont(std::uint16_t tables, std::uint32_t tableLength) {
    std::vector<std::uint8_t> f = {0x00,
                                   0x01,
                                   0x00,
                                   0x00,
                                   static_cast<std::uint8_t>(tables >> 8),
                                   static_cast<std::uint8_t>(tables),
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    const std::uint32_t dataAt = 12 + 16u * tables;
    auto be32 = [&f](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            f.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    for (std::uint16_t i = 0; i < tables; ++i) {
        f.insert(f.end(), {'t', 'a', 'b', static_cast<std::uint8_t>('0' + i % 10)});
        be32(0);                        // checksum
        be32(dataAt + i * tableLength); // offset
        be32(tableLength);              // length
    }
    f.resize(dataAt + static_cast<std::size_t>(tables) * tableLength, 0x55);
    return f;
}

} // namespace vorn::test
