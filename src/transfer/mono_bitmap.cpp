/*
 * Turns a mask of black flags into packed 1-bit rows, and carries those rows to and from BMP files
 * and out to PNG. ScaleToMono sizes the target with ScaledSide and samples the mask, EncodeMonoBmp
 * writes the rows bottom-up, and DecodeMonoBmp brings them back top row first. Decoding first
 * tries CopyWorkingRows, which accepts just the layout EncodeMonoBmp produces; other BMPs go
 * through DecodePicture and ScaleToMono at factor 1. The header offsets written by the encoder and
 * those tested by the quick reader must therefore change together.
 */
#include "transfer/mono_bitmap.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <png.h>

namespace vorn {
namespace {

void PutLe16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void PutLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

} // namespace

std::uint32_t ScaledSide(std::uint32_t side, float factor) {
    // The factors offered are exact binary fractions, so the product is exact and a half stays a
    // half; nearbyint in the default rounding mode rounds it to even.
    const double scaled = std::nearbyint(static_cast<double>(factor) * static_cast<double>(side));
    // A factor of 1.5 on 3 pixels gives 4.5, which goes to the even 4. A zero or negative product
    // becomes 0, so the conversion to unsigned never sees a negative number.
    return scaled <= 0 ? 0u : static_cast<std::uint32_t>(scaled);
}

MonoBitmap ScaleToMono(const BlackMask& mask, float factor) {
    MonoBitmap out;
    out.width = ScaledSide(mask.width, factor);
    out.height = ScaledSide(mask.height, factor);
    const std::size_t rowBytes = out.RowBytes();
    // Starting from all ones makes the whole picture white; the tail loop below only clears bits,
    // so the unused bits of a row's last byte stay white.
    out.rows.assign(rowBytes * out.height, 0xFF);
    if (out.width == 0 || out.height == 0 || mask.width == 0 || mask.height == 0)
        return out;

    // Source column of every target column: the pixel under the target pixel's centre.
    std::vector<std::uint32_t> sourceX(out.width);
    // Stretching 3 source pixels to 4 gives (2x + 1) * 3 / 8 = 0, 1, 1, 2. The quotient stays
    // below mask.width because 2x + 1 is less than twice the target width.
    for (std::uint32_t x = 0; x < out.width; ++x)
        sourceX[x] = static_cast<std::uint32_t>((static_cast<std::uint64_t>(2 * x + 1) * mask.width) /
                                                (2ull * out.width));
    const bool sameWidth = out.width == mask.width;
    for (std::uint32_t y = 0; y < out.height; ++y) {
        const std::uint32_t sy = static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(2 * y + 1) * mask.height) / (2ull * out.height));
        const std::uint8_t* src = mask.black.data() + static_cast<std::size_t>(sy) * mask.width;
        std::uint8_t* dst = out.rows.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint32_t x = 0;
        // Whole bytes first: eight black flags become one byte, 1 bits white.
        for (std::size_t byte = 0; byte + 1 <= out.width / 8; ++byte, x += 8) {
            // The XOR with 1 turns a black flag into a 0 bit, which requires flags of exactly 0 or
            // 1. The first pixel ends up in the top bit: eight pixels with just the first one
            // black give 0x7F.
            unsigned bits = 0;
            if (sameWidth) {
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 1) | (src[x + static_cast<std::uint32_t>(i)] ^ 1u);
            } else {
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 1) | (src[sourceX[x + static_cast<std::uint32_t>(i)]] ^ 1u);
            }
            dst[byte] = static_cast<std::uint8_t>(bits);
        }
        // The last width % 8 pixels are cleared bit by bit: x = 9 clears 0x80 >> 1 = 0x40 in byte
        // 1.
        for (; x < out.width; ++x) {
            if (src[sameWidth ? x : sourceX[x]] != 0)
                dst[x / 8] = static_cast<std::uint8_t>(dst[x / 8] & ~(0x80u >> (x % 8)));
        }
    }
    return out;
}

std::vector<std::uint8_t> EncodeMonoBmp(const MonoBitmap& bitmap) {
    constexpr std::size_t kHeader = 62;
    const std::size_t rowBytes = bitmap.RowBytes();
    // BMP rows take a multiple of four bytes: 9 pixels need 2 bytes and occupy 4.
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    const std::size_t imageSize = stride * bitmap.height;
    // Zero filling supplies the fields not set below, among them compression 0 (none), as well as
    // the row padding.
    std::vector<std::uint8_t> out(kHeader + imageSize, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLe32(out, 2, static_cast<std::uint32_t>(out.size()));
    PutLe32(out, 10, kHeader);
    PutLe32(out, 14, 40);
    PutLe32(out, 18, bitmap.width);
    PutLe32(out, 22, bitmap.height);
    PutLe16(out, 26, 1);
    PutLe16(out, 28, 1);
    PutLe32(out, 34, static_cast<std::uint32_t>(imageSize));
    // Palette: entry 0 black (already zero), entry 1 white.
    out[58] = out[59] = out[60] = 0xFF;
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.rows.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* dst = out.data() + kHeader + static_cast<std::size_t>(bitmap.height - 1 - y) * stride;
        std::memcpy(dst, src, rowBytes);
    }
    return out;
}

std::vector<std::uint8_t> EncodeMonoPng(const MonoBitmap& bitmap) {
    if (bitmap.width == 0 || bitmap.height == 0)
        return {};
    std::vector<std::uint8_t> gray(static_cast<std::size_t>(bitmap.width) * bitmap.height);
    for (std::uint32_t y = 0; y < bitmap.height; ++y)
        for (std::uint32_t x = 0; x < bitmap.width; ++x)
            gray[static_cast<std::size_t>(y) * bitmap.width + x] = bitmap.Black(x, y) ? 0 : 255;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = bitmap.width;
    image.height = bitmap.height;
    image.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // The call without a buffer only asks for the size; the second one writes and sets size to the
    // bytes used. The row stride of 0 tells libpng that the rows are packed without gaps.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, gray.data(), 0, nullptr))
        return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, gray.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

namespace {

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

/// The form EncodeMonoBmp writes (1 bit, palette black then white, rows bottom-up): its rows are the
/// bitmap's rows as they stand, so they are copied instead of being decoded pixel by pixel.
std::optional<MonoBitmap> CopyWorkingRows(std::span<const std::uint8_t> b) {
    // A mismatch is no error, it only sends the file to the full reader. The size test comes first
    // because the fixed offsets up to byte 61 are read without further checks.
    if (b.size() < 62 || b[0] != 'B' || b[1] != 'M' || Le32(b, 10) != 62 || Le32(b, 14) != 40 || b[26] != 1 ||
        b[27] != 0 || b[28] != 1 || b[29] != 0 || Le32(b, 30) != 0)
        return std::nullopt;
    const bool palette = Le32(b, 54) == 0 && (Le32(b, 58) & 0x00FFFFFFu) == 0x00FFFFFFu;
    const auto width = static_cast<std::int32_t>(Le32(b, 18));
    const auto height = static_cast<std::int32_t>(Le32(b, 22));
    if (!palette || width <= 0 || height <= 0 ||
        !PictureSizeAccepted(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        return std::nullopt;
    MonoBitmap bitmap;
    bitmap.width = static_cast<std::uint32_t>(width);
    bitmap.height = static_cast<std::uint32_t>(height);
    const std::size_t rowBytes = bitmap.RowBytes();
    const std::size_t stride = (rowBytes + 3) / 4 * 4;
    if (62 + stride * bitmap.height > b.size())
        return std::nullopt; // a short file: the full reader says what is wrong with it
    bitmap.rows.resize(rowBytes * bitmap.height);
    const unsigned used = bitmap.width % 8;
    // At width 10 two bits of the last byte are used and pad is 0x3F, which sets the other six to
    // white whatever the file held there.
    const std::uint8_t pad = used == 0 ? 0 : static_cast<std::uint8_t>(0xFFu >> used);
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = b.data() + 62 + static_cast<std::size_t>(bitmap.height - 1 - y) * stride;
        std::uint8_t* dst = bitmap.rows.data() + static_cast<std::size_t>(y) * rowBytes;
        std::memcpy(dst, src, rowBytes);
        dst[rowBytes - 1] = static_cast<std::uint8_t>(dst[rowBytes - 1] | pad);
    }
    return bitmap;
}

} // namespace

MonoRead DecodeMonoBmp(std::span<const std::uint8_t> bytes) {
    MonoRead out;
    if (auto copied = CopyWorkingRows(bytes)) {
        out.bitmap = std::move(*copied);
        return out;
    }
    DecodedPicture decoded = DecodePicture(bytes, PictureFormat::Bmp);
    if (!decoded.ok()) {
        out.error = decoded.error;
        out.detail = std::move(decoded.detail);
        return out;
    }
    // Factor 1 keeps both sides, so this only packs the flags into bits.
    out.bitmap = ScaleToMono(decoded.mask, 1.0f);
    return out;
}

} // namespace vorn
