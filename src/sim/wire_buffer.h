#pragma once
// The bytes a connection has received and not parsed yet. Parsing takes frames from the front; a
// vector would move every byte behind a frame on each take, which makes a burst of small frames (or
// garbage read one byte at a time) quadratic. Here a take only moves the start, and the storage is
// compacted once the taken part outweighs what is left. Reads see one contiguous run of bytes, so
// the parsers index and search it as they would a vector.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn::sim {

class WireBuffer {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    WireBuffer() = default;
    WireBuffer(std::initializer_list<std::uint8_t> bytes) : bytes_(bytes) {}
    explicit WireBuffer(std::span<const std::uint8_t> bytes) : bytes_(bytes.begin(), bytes.end()) {}

    std::size_t size() const { return bytes_.size() - head_; }
    bool empty() const { return size() == 0; }
    const std::uint8_t* data() const { return bytes_.data() + head_; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return bytes_.data() + bytes_.size(); }
    std::uint8_t operator[](std::size_t i) const { return bytes_[head_ + i]; }
    std::uint8_t back() const { return bytes_.back(); }
    std::span<const std::uint8_t> view() const { return {data(), size()}; }
    operator std::span<const std::uint8_t>() const { return view(); }

    /// Drops the first `n` bytes (all when n is larger).
    void consume(std::size_t n) {
        head_ += std::min(n, size());
        if (head_ == bytes_.size()) {
            bytes_.clear();
            head_ = 0;
        } else if (head_ >= 4096 && head_ * 2 >= bytes_.size()) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }
    /// vector-style erase; only the front can be erased (what every parser takes).
    void erase(const_iterator first, const_iterator last) {
        if (first == begin())
            consume(static_cast<std::size_t>(last - first));
    }
    void append(std::span<const std::uint8_t> more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); }
    void prepend(std::span<const std::uint8_t> more) {
        bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(head_), more.begin(), more.end());
    }
    /// Every byte, and the buffer emptied.
    std::vector<std::uint8_t> take() {
        std::vector<std::uint8_t> out(begin(), end());
        bytes_.clear();
        head_ = 0;
        return out;
    }
    /// Bytes of memory held (for the bounds the simulator keeps).
    std::size_t capacity() const { return bytes_.capacity(); }
    void shrink() {
        if (head_ > 0) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        if (bytes_.capacity() > 2 * bytes_.size() + 65536)
            bytes_.shrink_to_fit();
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;
};

} // namespace vorn::sim
