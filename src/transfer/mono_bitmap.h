#pragma once
// The 1-bit working bitmap: a picture scaled by the chosen factor and reduced to black and white,
// kept as rows of bits, and its file form (a Windows BMP with 1 bit per pixel and the two-colour
// palette 0 = black, 1 = white) that every packing step reloads.

#include "transfer/picture_decode.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn {

/// A 1-bit picture. Rows are stored top row first, (width + 7) / 8 bytes each, the first pixel of a
/// row in the most significant bit, 1 = white (the polarity of the BMP file); the unused bits of a
/// row's last byte are white.
struct MonoBitmap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rows;

    /// Bytes per row R = (width + 7) div 8.
    std::size_t RowBytes() const { return (static_cast<std::size_t>(width) + 7) / 8; }
    /// True when pixel (x, y) is black.
    bool Black(std::uint32_t x, std::uint32_t y) const {
        return (rows[y * RowBytes() + x / 8] & (0x80u >> (x % 8))) == 0;
    }
};

/// Round(factor x side): to nearest, halves to even (factor 2.5 makes 3 pixels 8). Pure.
std::uint32_t ScaledSide(std::uint32_t side, float factor);

/// The mask stretched to Round(factor x width) by Round(factor x height), each target pixel taking
/// the source pixel under its centre (no smoothing). Pure.
MonoBitmap ScaleToMono(const BlackMask& mask, float factor);

/// The BMP file of a bitmap: 14-byte file header, 40-byte information header, the palette black and
/// white, rows bottom-up padded to four bytes. Pure.
std::vector<std::uint8_t> EncodeMonoBmp(const MonoBitmap& bitmap);

/// A PNG of the bitmap (8-bit grey, 0 black, 255 white), for looking at what the printer will get.
/// Empty when the encoder fails.
std::vector<std::uint8_t> EncodeMonoPng(const MonoBitmap& bitmap);

/// A BMP file read back as a 1-bit bitmap (any BMP the picture reader takes, reduced the same way).
struct MonoRead {
    DecodeError error = DecodeError::None;
    std::string detail;
    MonoBitmap bitmap;
    bool ok() const { return error == DecodeError::None; }
};
MonoRead DecodeMonoBmp(std::span<const std::uint8_t> bytes);

} // namespace vorn
