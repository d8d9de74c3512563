/*
 * Decodes BMP, PNG, JPEG and GIF bytes into a mask with one byte per pixel, 1 for black and 0 for
 * white, top row first. DecodePicture picks the decoder; each one checks the signature, reads the
 * declared size, passes it through PictureSizeAccepted before allocating the mask, and reduces
 * colours with IsBlack. Failures come back as a DecodeError with a detail text, never as a partly
 * filled picture. The PNG and JPEG libraries report errors by a long jump, so their library calls
 * sit in separate functions whose callers own the buffers and the clean-up.
 */
#include "transfer/picture_decode.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace vorn {
namespace {

/// The nearer of black and white: black when the distance to black is the smaller one, that is when
/// R + G + B is below half of 3 x 255. The sum can never fall on the half, so there is no tie.
constexpr bool IsBlack(unsigned r, unsigned g, unsigned b) {
    // Half of 765 is 382.5. Grey 127 sums to 381 and is black, grey 128 sums to 384 and is white.
    return r + g + b <= 382;
}

// The mask of a failed result stays empty, so callers have to test ok() before they use it.
DecodedPicture Failed(DecodeError error, std::string detail) {
    DecodedPicture out;
    out.error = error;
    out.detail = std::move(detail);
    return out;
}

// Sides beyond 32 bits are capped in the declared size, while the detail text keeps the full
// numbers.
DecodedPicture TooLarge(std::uint64_t width, std::uint64_t height) {
    DecodedPicture out = Failed(DecodeError::TooLarge, "declared size " + std::to_string(width) + " x " +
                                                           std::to_string(height) + " pixels");
    out.declaredWidth = static_cast<std::uint32_t>(std::min<std::uint64_t>(width, UINT32_MAX));
    out.declaredHeight = static_cast<std::uint32_t>(std::min<std::uint64_t>(height, UINT32_MAX));
    return out;
}

/// A mask of the given size, allocated only after the size passed the limits.
DecodedPicture Allocated(std::uint32_t width, std::uint32_t height) {
    DecodedPicture out;
    out.declaredWidth = width;
    out.declaredHeight = height;
    out.mask.width = width;
    out.mask.height = height;
    // A flag of 0 is white, so pixels that a decoder never writes come out as background.
    out.mask.black.assign(static_cast<std::size_t>(width) * height, 0);
    return out;
}

std::uint16_t Le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// --- BMP ------------------------------------------------------------------------------------------

constexpr std::size_t kBmpFileHeader = 14;
// Values of the compression field in the BMP information header. Uncompressed and bit-field
// pictures are decoded; the two run-length forms are named so that they can be refused with a text
// of their own.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

// What DecodeBmp needs to walk the pixels. The width and height are filled only when the headers
// pass or the picture is too large; the offsets can be relied on only when parsing ended without
// an error.
struct BmpLayout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    unsigned bpp = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t dataOffset = 0;
    std::size_t paletteOffset = 0;
    // Stays 0 above 8 bits per pixel, where pixels hold colours instead of indices.
    std::size_t paletteEntries = 0;
    std::size_t paletteEntrySize = 4;
    // Stay zero unless the file has bit fields or 16-bit pixels.
    std::array<std::uint32_t, 3> masks{}; // red, green, blue
};

struct BmpParse {
    DecodeError error = DecodeError::None;
    std::string detail;
    BmpLayout layout;
};

// Checks the headers from front to back, each length test coming before the reads that depend on
// it. A result without an error guarantees that the palette and all pixel rows lie inside the
// file, which lets DecodeBmp index the bytes without further tests.
BmpParse ParseBmpHeaders(std::span<const std::uint8_t> b) {
    BmpParse p;
    auto fail = [&](DecodeError e, std::string why) {
        p.error = e;
        p.detail = std::move(why);
        return p;
    };
    if (b.size() < 2 || b[0] != 'B' || b[1] != 'M')
        return fail(DecodeError::Corrupt, "not a BMP file (no \"BM\" signature)");
    // The four extra bytes are the size field of the information header, read just below at offset
    // 14.
    if (b.size() < kBmpFileHeader + 4)
        return fail(DecodeError::Truncated, "the BMP file ends inside its header");
    BmpLayout& l = p.layout;
    l.dataOffset = Le32(b, 10);
    const std::uint32_t infoSize = Le32(b, 14);
    // The size tells the header variants apart. The 12-byte one has 16-bit sides, no compression
    // field and palette entries of three bytes; the others share the field offsets of the 40-byte
    // header.
    if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
        infoSize != 124)
        return fail(DecodeError::Corrupt,
                    "unknown BMP information header of " + std::to_string(infoSize) + " bytes");
    if (b.size() < kBmpFileHeader + infoSize)
        return fail(DecodeError::Truncated, "the BMP file ends inside its information header");

    // Signed 64-bit sides let a negative height be recognised and negated without overflow, even
    // at the lowest 32-bit value.
    std::int64_t width = 0;
    std::int64_t height = 0;
    unsigned planes = 0;
    std::uint32_t colorsUsed = 0;
    if (infoSize == 12) {
        width = Le16(b, 18);
        height = Le16(b, 20);
        planes = Le16(b, 22);
        l.bpp = Le16(b, 24);
        l.paletteEntrySize = 3;
    } else {
        width = static_cast<std::int32_t>(Le32(b, 18));
        height = static_cast<std::int32_t>(Le32(b, 22));
        planes = Le16(b, 26);
        l.bpp = Le16(b, 28);
        l.compression = Le32(b, 30);
        colorsUsed = Le32(b, 46);
    }
    if (planes != 1)
        return fail(DecodeError::Corrupt, "BMP with " + std::to_string(planes) + " planes");
    if (width <= 0 || height == 0)
        return fail(DecodeError::Corrupt,
                    "BMP of width " + std::to_string(width) + " and height " + std::to_string(height));
    // A negative height means that the rows are stored top row first; only its magnitude is the
    // picture's height.
    if (height < 0) {
        l.topDown = true;
        height = -height;
    }
    if (l.bpp != 1 && l.bpp != 4 && l.bpp != 8 && l.bpp != 16 && l.bpp != 24 && l.bpp != 32)
        return fail(DecodeError::Corrupt, "BMP with " + std::to_string(l.bpp) + " bits per pixel");
    if (l.compression == kBiRle8 || l.compression == kBiRle4)
        return fail(DecodeError::Unsupported, "run-length compressed BMP files are not supported");
    if (l.compression != kBiRgb && l.compression != kBiBitfields && l.compression != kBiAlphaBitfields)
        return fail(DecodeError::Unsupported,
                    "BMP compression " + std::to_string(l.compression) + " is not supported");
    const bool bitfields = l.compression == kBiBitfields || l.compression == kBiAlphaBitfields;
    if (bitfields && l.bpp != 16 && l.bpp != 32)
        return fail(DecodeError::Corrupt, "BMP bit fields with " + std::to_string(l.bpp) + " bits per pixel");
    // The size is tested before any row arithmetic. The sides are still stored for a refused
    // picture, since the error message and BmpDeclaredSize report them.
    if (!PictureSizeAccepted(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
        p.error = DecodeError::TooLarge;
        p.layout.width = static_cast<std::uint32_t>(std::min<std::int64_t>(width, UINT32_MAX));
        p.layout.height = static_cast<std::uint32_t>(std::min<std::int64_t>(height, UINT32_MAX));
        return p;
    }
    l.width = static_cast<std::uint32_t>(width);
    l.height = static_cast<std::uint32_t>(height);

    std::size_t afterInfo = kBmpFileHeader + infoSize;
    if (bitfields) {
        // A 40-byte header keeps its masks behind it; the longer headers hold them inside.
        const std::size_t maskAt = kBmpFileHeader + 40;
        // Behind a 40-byte header the masks take 12 bytes, or 16 with alpha, so the palette or
        // pixels start at 66 or 70 at the earliest. Longer headers have the masks at the same
        // offset 54, already counted in infoSize.
        if (infoSize == 40)
            afterInfo += l.compression == kBiAlphaBitfields ? 16 : 12;
        if (b.size() < maskAt + 12)
            return fail(DecodeError::Truncated, "the BMP file ends inside its colour masks");
        l.masks = {Le32(b, maskAt), Le32(b, maskAt + 4), Le32(b, maskAt + 8)};
    } else if (l.bpp == 16) {
        // Without bit fields a 16-bit pixel has five bits per colour: red in bits 10 to 14, green
        // in 5 to 9, blue in 0 to 4.
        l.masks = {0x7C00, 0x03E0, 0x001F};
    }
    if (l.bpp <= 8) {
        const std::size_t full = std::size_t{1} << l.bpp;
        // A count of 0 stands for the full table, and a larger count than the depth can address is
        // cut: 4 bits per pixel give at most 16 entries.
        l.paletteEntries = colorsUsed == 0 ? full : std::min<std::size_t>(colorsUsed, full);
        l.paletteOffset = afterInfo;
        if (b.size() < l.paletteOffset + l.paletteEntries * l.paletteEntrySize)
            return fail(DecodeError::Truncated, "the BMP file ends inside its palette");
    }
    // Rows are padded to 32 bits: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words, so
    // 32 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(l.width) * l.bpp + 31) / 32 * 4;
    if (l.dataOffset < afterInfo || l.dataOffset > b.size())
        return fail(DecodeError::Corrupt,
                    "BMP pixel data offset " + std::to_string(l.dataOffset) + " lies outside the file");
    // The stride is 64 bits wide, so the sum is formed in 64 bits and cannot wrap at the 32-bit
    // limit.
    if (l.dataOffset + stride * l.height > b.size())
        return fail(DecodeError::Truncated, "the BMP file ends before its last row of pixels");
    return p;
}

/// A colour channel under a bit mask, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t max = 0;

    // Derives the shift and the largest value from the mask: 0x03E0 gives shift 5 and max 31. An
    // empty mask has to return early, as the loop below would never find a set bit.
    explicit Channel(std::uint32_t m) : mask(m) {
        if (mask == 0)
            return;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        max = mask >> shift;
    }
    unsigned operator()(std::uint32_t pixel) const {
        if (max == 0)
            return 0;
        // Adding half of max rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The product
        // needs 64 bits because a mask may cover the whole pixel.
        return static_cast<unsigned>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255 + max / 2) /
                                     max);
    }
};

DecodedPicture DecodeBmp(std::span<const std::uint8_t> b) {
    const BmpParse parsed = ParseBmpHeaders(b);
    // Handled apart from the other errors so that the declared size reaches the caller along with
    // the error.
    if (parsed.error == DecodeError::TooLarge)
        return TooLarge(parsed.layout.width, parsed.layout.height);
    if (parsed.error != DecodeError::None)
        return Failed(parsed.error, parsed.detail);
    const BmpLayout& l = parsed.layout;

    std::array<std::uint8_t, 256> paletteBlack{};
    // Indices past a short palette are black, as the drawing code treats them.
    paletteBlack.fill(1);
    for (std::size_t i = 0; i < l.paletteEntries; ++i) {
        const std::size_t at = l.paletteOffset + i * l.paletteEntrySize;
        // Palette entries are stored blue, green, red. Judging each entry once leaves a single
        // table lookup per pixel.
        paletteBlack[i] = IsBlack(b[at + 2], b[at + 1], b[at]) ? 1 : 0;
    }
    // For depths that do not use masks these are built from zero masks and are not called.
    const Channel red(l.masks[0]), green(l.masks[1]), blue(l.masks[2]);

    DecodedPicture out = Allocated(l.width, l.height);
    const std::size_t stride = (static_cast<std::size_t>(l.width) * l.bpp + 31) / 32 * 4;
    for (std::uint32_t row = 0; row < l.height; ++row) {
        // The mask is top row first, so for a bottom-up file of 10 rows, mask row 0 comes from
        // file row 9.
        const std::uint32_t fileRow = l.topDown ? row : l.height - 1 - row;
        const std::uint8_t* src = b.data() + l.dataOffset + static_cast<std::size_t>(fileRow) * stride;
        std::uint8_t* dst = out.mask.black.data() + static_cast<std::size_t>(row) * l.width;
        switch (l.bpp) {
        case 1:
            // The leftmost pixel is in the top bit: x = 10 reads byte 1 shifted right by 5.
            for (std::uint32_t x = 0; x < l.width; ++x)
                dst[x] = paletteBlack[(src[x >> 3] >> (7 - (x & 7))) & 1];
            break;
        case 4:
            // Two pixels share a byte, the even one in the upper half.
            for (std::uint32_t x = 0; x < l.width; ++x)
                dst[x] = paletteBlack[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
            break;
        case 8:
            for (std::uint32_t x = 0; x < l.width; ++x)
                dst[x] = paletteBlack[src[x]];
            break;
        case 16:
            // The two bytes are joined into a number first, because a colour field may cross the
            // byte border.
            for (std::uint32_t x = 0; x < l.width; ++x) {
                const std::uint32_t px = Le16(std::span(src + 2 * x, 2), 0);
                dst[x] = IsBlack(red(px), green(px), blue(px)) ? 1 : 0;
            }
            break;
        case 24:
            for (std::uint32_t x = 0; x < l.width; ++x) {
                // Pixels are stored blue, green, red, hence the reversed indices.
                const std::uint8_t* p = src + 3 * static_cast<std::size_t>(x);
                dst[x] = IsBlack(p[2], p[1], p[0]) ? 1 : 0;
            }
            break;
        case 32:
            for (std::uint32_t x = 0; x < l.width; ++x) {
                const std::uint8_t* p = src + 4 * static_cast<std::size_t>(x);
                if (l.compression == kBiRgb) {
                    // The fourth byte of an uncompressed 32-bit bitmap is not drawn.
                    dst[x] = IsBlack(p[2], p[1], p[0]) ? 1 : 0;
                } else {
                    // Only the three colour masks are applied; bits outside them, such as alpha,
                    // have no effect on the result.
                    const std::uint32_t px = Le32(std::span(p, 4), 0);
                    dst[x] = IsBlack(red(px), green(px), blue(px)) ? 1 : 0;
                }
            }
            break;
        }
    }
    return out;
}

// --- PNG ------------------------------------------------------------------------------------------

struct PngSource {
    std::span<const std::uint8_t> bytes;
    // Never runs past the end of bytes, since PngRead advances it only after its length test.
    std::size_t at = 0;
};

// Where PngError leaves its text and where it jumps to. PngDecodeInto has to set the jump point
// before it makes the calls that can fail.
struct PngErrors {
    std::jmp_buf jump;
    char message[256];
};

// libpng does not allow its error handler to return, so this one ends in the long jump. The text
// is copied first, cut to the buffer if need be, because DecodePng reads it after the decoder has
// been destroyed.
extern "C" void PngError(png_structp png, png_const_charp message) {
    auto* errors = static_cast<PngErrors*>(png_get_error_ptr(png));
    std::snprintf(errors->message, sizeof errors->message, "%s", message != nullptr ? message : "error");
    std::longjmp(errors->jump, 1);
}

extern "C" void PngWarning(png_structp, png_const_charp) {
    // Warnings concern chunks the picture does not need (a bad ancillary chunk is skipped).
}

extern "C" void PngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // The subtraction cannot wrap because at never exceeds the size. DecodePng searches for "ends
    // early" in this text to report a truncated file, so the two wordings have to change together.
    if (src->bytes.size() - src->at < length)
        png_error(png, "the file ends early");
    std::memcpy(out, src->bytes.data() + src->at, length);
    src->at += length;
}

/// Reduces one decoded row (RGB, or RGBA laid on white) to the mask.
void PngRowToMask(const std::uint8_t* row, std::uint32_t width, unsigned channels, std::uint8_t* dst) {
    if (channels == 3) {
        for (std::uint32_t x = 0; x < width; ++x, row += 3)
            dst[x] = IsBlack(row[0], row[1], row[2]) ? 1 : 0;
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x, row += 4) {
        const unsigned a = row[3];
        // Blends with white, rounding to nearest. A black pixel with alpha 128 becomes 127 and
        // stays black; with alpha 127 it becomes 128 and turns white. Full transparency gives 255.
        auto onWhite = [a](unsigned c) { return (c * a + 255 * (255 - a) + 127) / 255; };
        dst[x] = IsBlack(onWhite(row[0]), onWhite(row[1]), onWhite(row[2])) ? 1 : 0;
    }
}

// Jumped stands for any error raised by the library or by PngRead; its text is in PngErrors.
enum class PngStep { Done, Jumped, TooLarge };

/// The part of the PNG decoder that the library may leave by a long jump: as for JPEG, every object
/// with a destructor lives in the caller's frame.
PngStep PngDecodeInto(png_structp png, png_infop info, PngErrors* errors, DecodedPicture& out,
                      std::vector<std::uint8_t>& buffer) {
    // setjmp returns 0 when the jump point is set and nonzero when PngError comes back to it,
    // which ends the decoding.
    if (setjmp(errors->jump) != 0)
        return PngStep::Jumped;
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // Stored before the size test, since DecodePng builds the too-large result from these two
    // fields.
    out.declaredWidth = width;
    out.declaredHeight = height;
    if (!PictureSizeAccepted(width, height))
        return PngStep::TooLarge;
    // Every form becomes 8-bit RGB, with an alpha channel where the file has transparency.
    png_set_strip_16(png);
    // Expands palettes to RGB, low-depth grey to 8 bits and a transparency chunk to an alpha
    // channel; the next call turns grey into RGB.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // Has to come before png_read_update_info. It returns 1 for a plain file and more for an
    // interlaced one.
    const int passes = png_set_interlace_handling(png);
    // From here on the channel count and row size describe the rows after the conversions, not
    // those in the file.
    png_read_update_info(png, info);
    const unsigned channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    // PngRowToMask steps by three or four bytes and relies on this layout. png_error does not
    // return; it ends up at the jump point above.
    if ((channels != 3 && channels != 4) || rowBytes != static_cast<std::size_t>(width) * channels)
        png_error(png, "unexpected pixel layout");
    out.mask.width = width;
    out.mask.height = height;
    out.mask.black.assign(static_cast<std::size_t>(width) * height, 0);
    // A plain file needs just one row in memory at a time, each reduced to the mask before the
    // next is read.
    if (passes == 1) {
        buffer.resize(rowBytes);
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, buffer.data(), nullptr);
            PngRowToMask(buffer.data(), width, channels,
                         out.mask.black.data() + static_cast<std::size_t>(y) * width);
        }
    } else {
        // Interlaced rows arrive in passes: the whole picture is gathered first (within the size limit).
        buffer.resize(rowBytes * height);
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = buffer.data() + static_cast<std::size_t>(y) * rowBytes;
        png_read_image(png, rows.data());
        // The rows are reduced only now, after the last pass has completed them.
        for (png_uint_32 y = 0; y < height; ++y)
            PngRowToMask(rows[y], width, channels,
                         out.mask.black.data() + static_cast<std::size_t>(y) * width);
    }
    // The end of the file is read too: a file cut short is an error even when its rows were all there.
    png_read_end(png, nullptr);
    return PngStep::Done;
}

DecodedPicture DecodePng(std::span<const std::uint8_t> bytes) {
    // Testing the signature here gives a file of another kind a clear message before the library
    // is started.
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return Failed(DecodeError::Corrupt, "not a PNG file (no PNG signature)");
    PngErrors errors{};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, PngError, PngWarning);
    if (png == nullptr)
        return Failed(DecodeError::Corrupt, "PNG: the decoder could not start");
    png_infop info = png_create_info_struct(png);
    PngSource source{bytes};
    png_set_read_fn(png, &source, PngRead);
    DecodedPicture out;
    std::vector<std::uint8_t> buffer;
    // Without an info structure nothing is decoded, and the result is treated like an error jump
    // with an empty text.
    const PngStep step = info != nullptr ? PngDecodeInto(png, info, &errors, out, buffer) : PngStep::Jumped;
    // Runs before the outcome is looked at, so each of them releases the decoder. The error text
    // and the declared size live in this frame and outlast it.
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    switch (step) {
    case PngStep::TooLarge:
        return TooLarge(out.declaredWidth, out.declaredHeight);
    case PngStep::Jumped: {
        const std::string why = errors.message;
        // A file that ran out of bytes is told apart from a damaged one by the text PngRead
        // raised.
        return Failed(why.find("ends early") != std::string::npos ? DecodeError::Truncated
                                                                  : DecodeError::Corrupt,
                      "PNG: " + why);
    }
    case PngStep::Done:
        break;
    }
    return out;
}

// --- JPEG -----------------------------------------------------------------------------------------

struct JpegErrors {
    // Has to remain the first member: the library hands back a pointer to it, and the handlers
    // cast that to the whole JpegErrors.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // Set by the first warning; it stops the row loop and makes DecodeJpeg reject the picture.
    bool warned;
    char warning[JMSG_LENGTH_MAX];
};

// The library does not expect its error exit to return. The message is formatted before the jump,
// while the error details are still in place.
extern "C" void JpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

extern "C" void JpegEmitMessage(j_common_ptr cinfo, int level) {
    // Level -1 is a warning about the data (a premature end, corrupt entropy data): the library goes
    // on and fills the rest with grey. A picture patched up that way is not the picture in the file.
    if (level < 0) {
        auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
        // Only the first warning's text is kept, as later ones tend to be consequences of it.
        if (!errors->warned)
            (*cinfo->err->format_message)(cinfo, errors->warning);
        errors->warned = true;
        cinfo->err->num_warnings++;
    }
}

// Besides the outcomes shared with PNG, Cmyk marks a colour space that is refused, and Short a row
// the library did not deliver.
enum class JpegStep { Done, Jumped, TooLarge, Cmyk, Short };

/// The part of the JPEG decoder that the library may leave by a long jump. No object with a
/// destructor is made or changed in this frame across a library call: the picture and the row buffer
/// live in the caller's frame and are reached through references, so nothing here goes stale.
JpegStep JpegDecodeInto(jpeg_decompress_struct* cinfo, JpegErrors* errors,
                        std::span<const std::uint8_t> bytes, DecodedPicture& out,
                        std::vector<std::uint8_t>& row) {
    if (setjmp(errors->jump) != 0)
        return JpegStep::Jumped;
    // Called after the jump point is set, because creating the decoder can already raise an error.
    // DecodeJpeg has to install the error handlers before this.
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(cinfo, TRUE);
    out.declaredWidth = cinfo->image_width;
    out.declaredHeight = cinfo->image_height;
    // Tested right after the header, before jpeg_start_decompress sets up its working memory and
    // before the mask is allocated.
    if (!PictureSizeAccepted(cinfo->image_width, cinfo->image_height))
        return JpegStep::TooLarge;
    // libjpeg has no conversion from these colour spaces to RGB, so they are turned away before
    // decompression starts.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK)
        return JpegStep::Cmyk;
    const bool gray = cinfo->jpeg_color_space == JCS_GRAYSCALE;
    // Grey pictures stay at one component per pixel, which keeps the row buffer at a third of the
    // RGB size; other colour spaces are converted to RGB by the library.
    cinfo->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(cinfo);
    out.mask.width = cinfo->output_width;
    out.mask.height = cinfo->output_height;
    out.mask.black.assign(static_cast<std::size_t>(cinfo->output_width) * cinfo->output_height, 0);
    row.resize(static_cast<std::size_t>(cinfo->output_width) * cinfo->output_components);
    // A warning ends the loop at once, since the rows that follow would be invented by the
    // library.
    while (cinfo->output_scanline < cinfo->output_height && !errors->warned) {
        // Taken before the read, because jpeg_read_scanlines moves output_scanline on to the next
        // row.
        const JDIMENSION y = cinfo->output_scanline;
        JSAMPROW rows[1] = {row.data()};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1)
            return JpegStep::Short;
        std::uint8_t* dst = out.mask.black.data() + static_cast<std::size_t>(y) * cinfo->output_width;
        if (gray) {
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x)
                dst[x] = IsBlack(row[x], row[x], row[x]) ? 1 : 0;
        } else {
            for (JDIMENSION x = 0; x < cinfo->output_width; ++x)
                dst[x] = IsBlack(row[3 * x], row[3 * x + 1], row[3 * x + 2]) ? 1 : 0;
        }
    }
    // Finishing reads on to the end of the file and can raise a warning of its own, which
    // DecodeJpeg still sees. After an earlier warning it is skipped, and destroying the decoder
    // releases everything.
    if (!errors->warned)
        jpeg_finish_decompress(cinfo);
    return JpegStep::Done;
}

DecodedPicture DecodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return Failed(DecodeError::Corrupt, "not a JPEG file (no start-of-image marker)");
    // Zeroed so that jpeg_destroy_decompress has defined fields to look at even if creation fails.
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    // jpeg_std_error fills in the default handlers, so the two replacements have to follow it.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = JpegErrorExit;
    errors.base.emit_message = JpegEmitMessage;

    DecodedPicture out;
    std::vector<std::uint8_t> row;
    const JpegStep step = JpegDecodeInto(&cinfo, &errors, bytes, out, row);
    jpeg_destroy_decompress(&cinfo);
    // Sorts a failure by the library's wording: "Premature end of JPEG file" contains "end" and
    // counts as truncated, texts without "end" or "EOF" as corrupt.
    auto kindOf = [](const std::string& why) {
        return why.find("end") != std::string::npos || why.find("EOF") != std::string::npos
                   ? DecodeError::Truncated
                   : DecodeError::Corrupt;
    };
    switch (step) {
    case JpegStep::Jumped:
        return Failed(kindOf(errors.message), std::string("JPEG: ") + errors.message);
    case JpegStep::TooLarge:
        return TooLarge(out.declaredWidth, out.declaredHeight);
    case JpegStep::Cmyk:
        return Failed(DecodeError::Unsupported, "CMYK JPEG files are not supported");
    case JpegStep::Short:
        return Failed(DecodeError::Truncated, "JPEG: the picture ends early");
    case JpegStep::Done:
        break;
    }
    // The decoding step can end as Done although a warning stopped it, so the partly filled mask
    // is discarded here.
    if (errors.warned)
        return Failed(kindOf(errors.warning), std::string("JPEG: ") + errors.warning);
    out.declaredWidth = out.mask.width;
    out.declaredHeight = out.mask.height;
    return out;
}

// --- GIF ------------------------------------------------------------------------------------------

struct GifSource {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
};

// Hands out at most what is left. At the end of the data it returns fewer bytes than asked for,
// which giflib takes as a failed read; a negative length counts as 0.
extern "C" int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const std::size_t left = src->bytes.size() - src->at;
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(std::max(length, 0)));
    std::memcpy(buffer, src->bytes.data() + src->at, n);
    src->at += n;
    return static_cast<int>(n);
}

// Closes the decoder on each of the many returns in DecodeGif. It holds null when opening failed,
// and an error while closing is dropped.
struct GifCloser {
    GifFileType* gif = nullptr;
    ~GifCloser() {
        if (gif != nullptr) {
            int error = 0;
            DGifCloseFile(gif, &error);
        }
    }
};

std::string GifErrorText(int code) {
    const char* text = GifErrorString(code);
    return std::string("GIF: ") + (text != nullptr ? text : "error " + std::to_string(code));
}

// Running out of data counts as truncated, and every other library code as corrupt.
DecodeError GifErrorKind(int code) {
    return code == D_GIF_ERR_READ_FAILED || code == D_GIF_ERR_EOF_TOO_SOON ? DecodeError::Truncated
                                                                           : DecodeError::Corrupt;
}

/// The first frame of a GIF, laid on a white screen of the file's logical size.
DecodedPicture DecodeGif(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF", 3) != 0)
        return Failed(DecodeError::Corrupt, "not a GIF file (no GIF signature)");
    GifSource source{bytes};
    int error = 0;
    // The library keeps the pointer to source for later reads. Because source is declared first,
    // it is destroyed after the closer has finished with the file.
    GifCloser file{DGifOpen(&source, GifRead, &error)};
    if (file.gif == nullptr)
        return Failed(GifErrorKind(error), GifErrorText(error));
    GifFileType* gif = file.gif;

    // A value of -1 means that no colour is transparent. If several control blocks come before the
    // frame, the last one read decides.
    int transparent = -1;
    // Walks the records up to the first image and returns from inside the loop; extensions on the
    // way are read only for the transparent colour.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
        if (type == TERMINATE_RECORD_TYPE)
            return Failed(DecodeError::Corrupt, "GIF: the file holds no picture");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr) {
                GraphicsControlBlock gcb{};
                // The first byte of an extension block is its length, and the data starts behind
                // it.
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks have to be read until the library gives null, or the next
            // record type would be looked for in the middle of this extension.
            while (ext != nullptr) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
        const GifImageDesc& desc = gif->Image;
        const std::uint32_t frameW = static_cast<std::uint32_t>(std::max(desc.Width, 0));
        const std::uint32_t frameH = static_cast<std::uint32_t>(std::max(desc.Height, 0));
        std::uint32_t screenW = static_cast<std::uint32_t>(std::max(gif->SWidth, 0));
        std::uint32_t screenH = static_cast<std::uint32_t>(std::max(gif->SHeight, 0));
        // A file that declares no logical screen gets one of the frame's size.
        if (screenW == 0 || screenH == 0) {
            screenW = frameW;
            screenH = frameH;
        }
        // Both sizes need the test: the screen sets the size of the mask, the frame that of the
        // line buffer. The message names the larger of each side.
        if (!PictureSizeAccepted(screenW, screenH) || !PictureSizeAccepted(frameW, frameH))
            return TooLarge(std::max(screenW, frameW), std::max(screenH, frameH));
        if (frameW == 0 || frameH == 0)
            return Failed(DecodeError::Corrupt, "GIF: a frame of no pixels");
        // The frame's own colour table takes precedence over the one for the whole file.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr)
            return Failed(DecodeError::Corrupt, "GIF: the frame has no colour table");
        std::array<std::uint8_t, 256> indexBlack{};
        // Indices beyond the colour table count as black, which also keeps every byte value a
        // valid index.
        indexBlack.fill(1);
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            const GifColorType& c = map->Colors[i];
            indexBlack[static_cast<std::size_t>(i)] = IsBlack(c.Red, c.Green, c.Blue) ? 1 : 0;
        }
        // Set after the table so that it overrides the entry's colour: a transparent pixel shows
        // the white screen.
        if (transparent >= 0 && transparent < 256)
            indexBlack[static_cast<std::size_t>(transparent)] = 0;

        DecodedPicture out = Allocated(screenW, screenH);
        std::vector<GifPixelType> line(frameW);
        const auto left = static_cast<std::uint32_t>(std::max(desc.Left, 0));
        const auto top = static_cast<std::uint32_t>(std::max(desc.Top, 0));
        // Copies the decoded line to its place on the screen, cutting off what hangs over the
        // right or bottom edge. Lines below the screen are still decoded by the caller, as the
        // compressed data has to be read in order.
        auto putRow = [&](std::uint32_t y) {
            if (top + y >= screenH)
                return;
            std::uint8_t* dst = out.mask.black.data() + static_cast<std::size_t>(top + y) * screenW;
            for (std::uint32_t x = 0; x < frameW && left + x < screenW; ++x)
                dst[left + x] = indexBlack[line[x]];
        };
        if (desc.Interlace) {
            // Interlaced rows come in four passes. A frame of 10 rows arrives as 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9, and putRow gets the true row number.
            static constexpr std::uint32_t kStart[] = {0, 4, 2, 1};
            static constexpr std::uint32_t kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (std::uint32_t y = kStart[pass]; y < frameH; y += kStep[pass]) {
                    if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR)
                        return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
                    putRow(y);
                }
            }
        } else {
            for (std::uint32_t y = 0; y < frameH; ++y) {
                if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR)
                    return Failed(GifErrorKind(gif->Error), GifErrorText(gif->Error));
                putRow(y);
            }
        }
        // Returning here leaves any later frames unread.
        return out;
    }
}

} // namespace

// Looks for the dot only in the last path part, so "/a.b/pic" has no format. The comparison is
// case-sensitive. The extension only selects the decoder: a PNG named ".jpg" then fails the JPEG
// signature test.
std::optional<PictureFormat> PictureFormatOfPath(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view ext = name.substr(dot);
    if (ext == ".bmp")
        return PictureFormat::Bmp;
    if (ext == ".jpg")
        return PictureFormat::Jpeg;
    if (ext == ".png")
        return PictureFormat::Png;
    if (ext == ".gif")
        return PictureFormat::Gif;
    return std::nullopt;
}

bool PictureSizeAccepted(std::uint64_t width, std::uint64_t height) {
    // The sides are tested first, so the product is formed only from bounded values. Four bytes a
    // pixel is the most the interlaced PNG path gathers. A side of 0 passes, so decoders that need
    // pixels test for that themselves.
    return width <= kMaxPictureSide && height <= kMaxPictureSide && width * height * 4 <= kMaxPictureBytes;
}

DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return DecodeBmp(bytes);
    case PictureFormat::Jpeg:
        return DecodeJpeg(bytes);
    case PictureFormat::Png:
        return DecodePng(bytes);
    case PictureFormat::Gif:
        return DecodeGif(bytes);
    }
    // Reached only by a value outside the enumeration, as each listed format returns above.
    return Failed(DecodeError::Unsupported, "unknown picture format");
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> BmpDeclaredSize(std::span<const std::uint8_t> bytes) {
    const BmpParse parsed = ParseBmpHeaders(bytes);
    // A too-large picture still has a declared size, so the caller can compare its width. The
    // other errors give nullopt, including a file whose pixel rows are cut short.
    if (parsed.error != DecodeError::None && parsed.error != DecodeError::TooLarge)
        return std::nullopt;
    return std::make_pair(parsed.layout.width, parsed.layout.height);
}

} // namespace vorn
