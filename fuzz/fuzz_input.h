#pragma once
// Splits one fuzzer input into the few choices a target needs (a selector byte, a chunk length) and the
// bytes that are the outside input proper, so one corpus file drives one whole run.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::fuzz {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : bytes_(data, size) {}

    /// The next byte, 0 once the input is used up.
    std::uint8_t Byte() {
        if (bytes_.empty())
            return 0;
        const std::uint8_t b = bytes_.front();
        bytes_ = bytes_.subspan(1);
        return b;
    }
    /// A little-endian 16-bit number.
    std::uint16_t Word() {
        const std::uint16_t lo = Byte();
        return static_cast<std::uint16_t>(lo | (Byte() << 8));
    }
    /// The bytes up to the next `separator` (not included; the separator is consumed), or all the rest.
    std::span<const std::uint8_t> Until(std::uint8_t separator) {
        const auto it = std::find(bytes_.begin(), bytes_.end(), separator);
        const auto n = static_cast<std::size_t>(it - bytes_.begin());
        auto piece = bytes_.first(n);
        bytes_ = bytes_.subspan(std::min(bytes_.size(), n + 1));
        return piece;
    }
    std::string TextUntil(std::uint8_t separator) { return Text(Until(separator)); }
    /// At most `n` bytes.
    std::span<const std::uint8_t> Take(std::size_t n) {
        n = std::min(n, bytes_.size());
        auto piece = bytes_.first(n);
        bytes_ = bytes_.subspan(n);
        return piece;
    }
    std::span<const std::uint8_t> Rest() {
        auto piece = bytes_;
        bytes_ = {};
        return piece;
    }
    std::string RestText() { return Text(Rest()); }
    bool Empty() const { return bytes_.empty(); }

    static std::string Text(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }
    static std::vector<std::uint8_t> Vec(std::span<const std::uint8_t> b) { return {b.begin(), b.end()}; }

private:
    std::span<const std::uint8_t> bytes_;
};

/// A file of the target's own in a private temporary folder, for the parsers that read files.
/// The folder is made once per process and removed at exit.
std::string ScratchDir();

/// Writes `bytes` to `path` (replacing it).
void WriteScratchFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace vorn::fuzz
