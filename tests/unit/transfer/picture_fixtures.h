/*
 * Turns pictures written as text rows into complete BMP, PNG, JPEG and GIF files held in memory,
 * so a test can decode them and compare the result with the rows it began with. An RGB picture
 * feeds the PNG, JPEG and true-colour BMP builders directly, while GIF and the palette depths of
 * BMP take one colour index per pixel, which can be derived from the same picture. The
 * little-endian writers fill the BMP fields and also let a test patch a finished file. The
 * builders share no state and index their inputs directly, so pixel, index and alpha arrays must
 * match the stated size.
 */
#pragma once
// Small picture files made in memory for the conversion tests: PNG, JPEG and GIF by their reference
// encoders, BMP written byte by byte from the file format (so the reader is checked against the
// format, not against our own writer).

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace vorn::test {

using Bytes = std::vector<std::uint8_t>;

/// A picture as RGB triples, row by row from the top.
struct RgbPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Bytes rgb;

    /// From rows of '#' (black) and '.' (white).
    static RgbPicture FromRows(const std::vector<std::string>& rows) {
        // The first row sets the width for the whole picture, so the rows must all have the same
        // length; an empty list gives a 0 x 0 picture.
        RgbPicture p;
        p.height = static_cast<std::uint32_t>(rows.size());
        p.width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
        for (const auto& row : rows)
            for (char c : row) {
                const std::uint8_t v = c == '#' ? 0 : 255;
                p.rgb.insert(p.rgb.end(), {v, v, v});
            }
        return p;
    }
};

/// The 9 x 3 picture of the packing tests: row 0 black at x = 0 and x = 8, row 1 white, row 2 black.
inline RgbPicture NineByThree() {
    return RgbPicture::FromRows({"#.......#", ".........", "#########"});
}

// Overwrites two bytes in place, so the buffer must already reach at + 2; bits of v above the low
// 16 are dropped.
inline void PutLe16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

/// A BMP with a 40-byte information header. `bpp` 24 or 32 (BI_RGB), or 1/4/8 with `palette`
/// (BGRA entries) and `indices` (one per pixel). Rows bottom-up unless `topDown`.
inline Bytes MakeBmp(const RgbPicture& pic, int bpp, bool topDown = false, const Bytes& palette = {},
                     const Bytes& indices = {}) {
    // BMP rows are padded to a multiple of four bytes. Nine pixels at 24 bits are 216 bits: (216 +
    // 31) / 32 = 7 words, so 28 bytes; at 1 bit, (9 + 31) / 32 = 1 word, so 4 bytes.
    const std::size_t stride = (static_cast<std::size_t>(pic.width) * bpp + 31) / 32 * 4;
    const std::size_t header = 14 + 40 + palette.size();
    // The zero fill matters twice: it supplies the row padding and the header fields not set
    // below, and the 1-bit and 4-bit cases OR their pixels into bytes that must start at zero.
    Bytes b(header + stride * pic.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b, 2, static_cast<std::uint32_t>(b.size()));
    PutLe32(b, 10, static_cast<std::uint32_t>(header));
    PutLe32(b, 14, 40);
    PutLe32(b, 18, pic.width);
    // A negative height marks a top-down file, so height 3 is stored as 0xFFFFFFFD.
    PutLe32(b, 22, topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(pic.height)) : pic.height);
    PutLe16(b, 26, 1);
    PutLe16(b, 28, static_cast<std::uint32_t>(bpp));
    PutLe32(b, 34, static_cast<std::uint32_t>(stride * pic.height));
    PutLe32(b, 46, static_cast<std::uint32_t>(palette.size() / 4));
    std::copy(palette.begin(), palette.end(), b.begin() + 54);
    for (std::uint32_t y = 0; y < pic.height; ++y) {
        // y counts from the top of the picture. In a bottom-up file of height 3, y = 0 goes to
        // file row 2 and y = 2 to file row 0.
        const std::uint32_t fileRow = topDown ? y : pic.height - 1 - y;
        std::uint8_t* row = b.data() + header + fileRow * stride;
        for (std::uint32_t x = 0; x < pic.width; ++x) {
            const std::uint8_t* px = pic.rgb.data() + 3 * (static_cast<std::size_t>(y) * pic.width + x);
            const std::size_t i = static_cast<std::size_t>(y) * pic.width + x;
            switch (bpp) {
            case 1:
                // The leftmost pixel takes the highest bit: x = 0 shifts by 7, and x = 8 starts
                // the next byte. An index above 1 would spill into its neighbour's bit.
                row[x / 8] = static_cast<std::uint8_t>(row[x / 8] | (indices[i] << (7 - x % 8)));
                break;
            case 4:
                // An even x fills the high half of the byte and an odd x the low half, so indices
                // must stay below 16.
                row[x / 2] = static_cast<std::uint8_t>(row[x / 2] | (indices[i] << ((x % 2) ? 0 : 4)));
                break;
            case 8:
                row[x] = indices[i];
                break;
            case 24:
                row[3 * x] = px[2];
                row[3 * x + 1] = px[1];
                row[3 * x + 2] = px[0];
                break;
            case 32:
                row[4 * x] = px[2];
                row[4 * x + 1] = px[1];
                row[4 * x + 2] = px[0];
                row[4 * x + 3] = 0; // not drawn
                break;
            }
        }
    }
    return b;
}

inline Bytes MakePng(const RgbPicture& pic, const Bytes& alpha = {}) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = pic.width;
    image.height = pic.height;
    Bytes pixels = pic.rgb;
    image.format = PNG_FORMAT_RGB;
    // With alpha given, the pixel count comes from its length, so it needs one value per pixel,
    // row by row. An empty array leaves the file without an alpha channel.
    if (!alpha.empty()) {
        image.format = PNG_FORMAT_RGBA;
        pixels.clear();
        for (std::size_t i = 0; i < alpha.size(); ++i)
            pixels.insert(pixels.end(), {pic.rgb[3 * i], pic.rgb[3 * i + 1], pic.rgb[3 * i + 2], alpha[i]});
    }
    // The first write has no buffer and only reports the size needed; the second fills a buffer of
    // that size. A row stride of 0 tells libpng that the rows are tightly packed.
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    Bytes out(size);
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

inline Bytes MakeJpeg(const RgbPicture& pic, bool gray = false) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager has to be in place before the compressor is created, because creation
    // itself may report through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    // Starting from null and 0 makes the library allocate and grow the buffer, which then belongs
    // to the caller.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = pic.width;
    cinfo.image_height = pic.height;
    cinfo.input_components = gray ? 1 : 3;
    cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; quality comes after,
    // since the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<std::size_t>(pic.width) * (gray ? 1 : 3));
    // The library advances next_scanline as each row is written, which is what ends this loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* src =
            pic.rgb.data() + 3 * static_cast<std::size_t>(cinfo.next_scanline) * pic.width;
        // Grey output takes the red sample alone, which equals the pixel's grey value only where
        // R, G and B are the same.
        for (std::uint32_t x = 0; x < pic.width; ++x) {
            if (gray)
                row[x] = src[3 * x];
            else
                std::memcpy(&row[3 * x], src + 3 * x, 3);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Finishing flushes the last data and settles buffer and size, so the copy must come after it.
    // Destroying the compressor does not release the buffer.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// UserData is the vector handed to EGifOpen. The full length is returned because giflib takes a
// shorter count as a failed write.
inline int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

/// A GIF of one frame with a two-colour table (0 black, 1 white, 2 red); `indices` per pixel.
/// `transparent` marks a colour index as transparent; the frame may sit in a larger screen.
inline Bytes MakeGif(std::uint32_t width, std::uint32_t height, const Bytes& indices, int transparent = -1,
                     int screenW = 0, int screenH = 0, int left = 0, int top = 0, bool interlace = false) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GifWrite, &error);
    const GifColorType colors[4] = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
    // A GIF colour table must have a power-of-two number of entries, hence four.
    ColorMapObject* map = GifMakeMapObject(4, colors);
    // The version has to be chosen before the screen descriptor, which writes the file signature.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenW ? screenW : static_cast<int>(width),
                      screenH ? screenH : static_cast<int>(height), 2, 1, map);
    // Index 0 is a valid transparent colour, so a negative value stands for none. The extension
    // must precede the image descriptor, as it applies to the frame that follows.
    if (transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    }
    EGifPutImageDesc(gif, left, top, static_cast<int>(width), static_cast<int>(height), interlace, nullptr);
    // Each row is copied here because EGifPutLine takes a writable pointer and may alter the
    // pixels.
    Bytes line(width);
    auto put = [&](std::uint32_t y) {
        std::copy_n(indices.begin() + static_cast<std::ptrdiff_t>(y * width), width, line.begin());
        EGifPutLine(gif, line.data(), static_cast<int>(width));
    };
    if (interlace) {
        // The encoder only records the interlace flag, so rows must be supplied in interlaced
        // order. With height 3 the passes send row 0, nothing, row 2, then row 1.
        const std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (std::uint32_t y = start[pass]; y < height; y += step[pass])
                put(y);
    } else {
        for (std::uint32_t y = 0; y < height; ++y)
            put(y);
    }
    // Closing writes the end marker and frees the encoder. The colour map is freed separately
    // because giflib kept its own copy.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return out;
}

/// Indices of a '#'/'.' picture: 0 black, 1 white.
inline Bytes IndicesOf(const RgbPicture& pic) {
    // Looks only at the red sample, and any value other than 0 becomes index 1.
    Bytes out;
    for (std::size_t i = 0; i < pic.rgb.size(); i += 3)
        out.push_back(pic.rgb[i] == 0 ? 0 : 1);
    return out;
}

} // namespace vorn::test
