/*
 * Turns one-bit pictures into the byte layouts that TSPL, ZPL and DPL downloads carry, and derives
 * the names they are stored under. The rows of a MonoBitmap go through CopyRows, which whitens the
 * padding bits and, where printer polarity is wanted, inverts every byte. In the source a set bit
 * is white; after inversion a set bit is black. The download builders then put command text, name
 * and size in front of the data. The functions share no state, and the caller supplies names
 * already encoded.
 */
#include "transfer/image_packing.h"

#include <algorithm>

namespace vorn {
namespace {

// Keeps the low 16 bits only; a value above 65535 loses the rest. The caller must provide two
// bytes at `at`.
void PutLe16(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

void PutLe32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
}

void Append(std::vector<std::uint8_t>& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

void Append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

/// The mask of the padding bits of a row's last byte (0 when the width fills it).
std::uint8_t PaddingMask(std::uint32_t width) {
    // The leftmost pixel is the high bit, so padding sits at the low end: a width of 13 uses 5
    // bits of the last byte and gives the mask 0x07.
    const unsigned used = width % 8;
    return used == 0 ? 0 : static_cast<std::uint8_t>(0xFFu >> used);
}

/// Copies the rows with the padding bits white, inverted for printer polarity.
void CopyRows(const MonoBitmap& bitmap, bool invert, std::uint8_t* out) {
    // `rows` and `out` must both hold RowBytes() times height bytes; neither is checked here.
    const std::size_t r = bitmap.RowBytes();
    const std::uint8_t pad = PaddingMask(bitmap.width);
    for (std::uint32_t y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* src = bitmap.rows.data() + static_cast<std::size_t>(y) * r;
        std::uint8_t* dst = out + static_cast<std::size_t>(y) * r;
        for (std::size_t i = 0; i < r; ++i) {
            std::uint8_t b = src[i];
            // Padding is set before the inversion because white is 1 only in source polarity. With
            // mask 0x07 a last byte of 0xA0 becomes 0xA7, and 0x58 once inverted.
            if (i == r - 1)
                b = static_cast<std::uint8_t>(b | pad);
            dst[i] = invert ? static_cast<std::uint8_t>(~b) : b;
        }
    }
}

} // namespace

std::vector<std::uint8_t> PrinterRows(const MonoBitmap& bitmap) {
    std::vector<std::uint8_t> out(bitmap.RowBytes() * bitmap.height);
    CopyRows(bitmap, true, out.data());
    return out;
}

std::vector<std::uint8_t> PackPrinterBitmap(const MonoBitmap& bitmap) {
    const std::size_t r = bitmap.RowBytes();
    // The height is counted in blocks of eight rows, rounded up: 20 rows give 3 blocks. The four
    // extra rows stay zero, which is white in printer polarity.
    const std::size_t v = (static_cast<std::size_t>(bitmap.height) + 7) / 8;
    std::vector<std::uint8_t> out(4 + r * v * 8, 0);
    PutLe16(out, 0, static_cast<std::uint32_t>(r));
    PutLe16(out, 2, static_cast<std::uint32_t>(v));
    CopyRows(bitmap, true, out.data() + 4);
    return out;
}

std::vector<std::uint8_t> PackTsplBmp(const MonoBitmap& bitmap) {
    std::vector<std::uint8_t> out(bitmap.RowBytes() * bitmap.height);
    CopyRows(bitmap, false, out.data());
    return out;
}

void BMPHeaderbyte(std::uint32_t imageSize, std::uint32_t width, std::uint32_t height,
                   std::uint32_t headerSize, std::span<std::uint8_t, kTsplBmpHeaderSize> buffer) {
    std::fill(buffer.begin(), buffer.end(), 0);
    buffer[0] = 'B';
    buffer[1] = 'M';
    PutLe32(buffer, 2, imageSize + headerSize);
    // The pixel data starts right behind the header, so this must equal the number of header bytes
    // sent.
    PutLe32(buffer, 10, static_cast<std::uint32_t>(kTsplBmpHeaderSize));
    PutLe32(buffer, 14, 40);
    PutLe32(buffer, 18, width);
    PutLe32(buffer, 22, height);
    PutLe16(buffer, 26, 1);
    PutLe16(buffer, 28, 1);
    PutLe32(buffer, 34, imageSize);
    // The second palette entry is white and the first stays black, so set bits print white and
    // PackTsplBmp can leave the rows uninverted.
    buffer[58] = buffer[59] = buffer[60] = 0xFF;
}

// Counts UTF-8 characters, not bytes: dropping one from "né", which has three bytes, leaves "n".
// Dropping more than there are gives an empty string.
std::string DropLastChars(std::string_view text, std::size_t count) {
    std::size_t end = text.size();
    for (std::size_t dropped = 0; dropped < count; ++dropped) {
        if (end == 0)
            return {};
        --end;
        // Step back over the continuation bytes of a multi-byte character.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
    }
    return std::string(text.substr(0, end));
}

std::string TsplPictureName(std::string_view chosenName) {
    // The dot stays, and the extension is taken to have three letters: "logo.png" becomes
    // "logo.BMP".
    return DropLastChars(chosenName, 3) + "BMP";
}

std::string ZplPictureName(std::string_view chosenName) {
    return DropLastChars(chosenName, 3) + "GRF";
}

std::string DplPictureName(std::string_view chosenName) {
    // The fourth character takes the dot along: "logo.png" becomes "logo".
    return DropLastChars(chosenName, 4);
}

std::vector<std::uint8_t> TsplBmpDownload(std::span<const std::uint8_t> name, const MonoBitmap& bitmap) {
    const std::vector<std::uint8_t> rows = PackTsplBmp(bitmap);
    const auto imageSize = static_cast<std::uint32_t>(rows.size());
    std::vector<std::uint8_t> out;
    out.reserve(64 + name.size() + kTsplBmpHeaderSize + rows.size());
    Append(out, "DOWNLOAD E,\"");
    Append(out, name);
    Append(out, "\",");
    // The announced size covers header and rows together and has to match the bytes that follow.
    Append(out, std::to_string(imageSize + kTsplBmpHeaderSize));
    Append(out, ",");
    std::array<std::uint8_t, kTsplBmpHeaderSize> header{};
    BMPHeaderbyte(imageSize, bitmap.width, bitmap.height, static_cast<std::uint32_t>(kTsplBmpHeaderSize),
                  header);
    Append(out, header);
    Append(out, rows);
    return out;
}

std::vector<std::uint8_t> PackZplGraphic(const MonoBitmap& bitmap, std::span<const std::uint8_t> name) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::vector<std::uint8_t> rows = PrinterRows(bitmap);
    std::vector<std::uint8_t> out;
    out.reserve(48 + name.size() + rows.size() * 3);
    Append(out, "~DGE:");
    Append(out, name);
    // First the total number of bytes, then the bytes per row, both counted before the hex
    // encoding.
    Append(out, "," + std::to_string(rows.size()) + "," + std::to_string(bitmap.RowBytes()) + ",");
    // Each byte becomes two hex digits and a space, 0x58 giving "58 "; hence the factor 3 in the
    // reservation.
    for (std::uint8_t b : rows) {
        out.push_back(static_cast<std::uint8_t>(kDigits[b >> 4]));
        out.push_back(static_cast<std::uint8_t>(kDigits[b & 0x0F]));
        out.push_back(' ');
    }
    return out;
}

DplControlCodes DplControlCodesFromReply(std::string_view reply, DplControlCodes current) {
    if (reply == "standard")
        return {0x01, 0x02, 0x0D};
    if (reply == "alternate")
        return {0x5E, 0x7E, 0x0D};
    if (reply == "alternate-2")
        return {0x5E, 0x7E, 0x7C};
    // An empty or unknown reply keeps the codes in use.
    return current;
}

std::vector<std::uint8_t> PackDplImage(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> name, const DplControlCodes& codes) {
    std::vector<std::uint8_t> out;
    out.reserve(8 + name.size() + source.size());
    out.push_back(codes.soh);
    out.push_back('D');
    out.push_back(codes.stx);
    Append(out, "IEB");
    Append(out, name);
    out.push_back(codes.cr);
    // The picture goes in as it is, without the inversion or padding the other formats get.
    Append(out, source);
    return out;
}

// "20" gives "0020". Text longer than four characters gives an empty string instead of being cut,
// and so does empty text.
std::string MakeUp0(std::string_view text) {
    if (text.empty() || text.size() > 4)
        return {};
    return std::string(4 - text.size(), '0') + std::string(text);
}

} // namespace vorn
