#pragma once
// The byte images a picture is stored in: the printer bitmap of the key-value storage commands, the
// BMP file of the TSPL DOWNLOAD command, the ZPL ~DG hexadecimal graphic and the DPL image download.
// Every packing reads the rows of a 1-bit bitmap top row first with the unused bits of each row's
// last byte forced to white; the printer bitmap and the ZPL graphic invert them (1 = black), the TSPL
// file keeps them (1 = white). Pure functions: nothing here touches a file or a printer.

#include "transfer/mono_bitmap.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Size of the BMP header in front of the TSPL download's rows.
inline constexpr std::size_t kTsplBmpHeaderSize = 62;

/// Widest working bitmap accepted at 300 dpi and at every other resolution.
inline constexpr std::uint32_t kMaxDots300 = 1248;
inline constexpr std::uint32_t kMaxDotsOther = 864;

/// The widest accepted bitmap for the printer's "dpi" value. Pure.
constexpr std::uint32_t MaxDotsForDpi(int dpi) {
    return dpi == 300 ? kMaxDots300 : kMaxDotsOther;
}
/// Dots per millimetre for the printer's "dpi" value: 12 at 300, 8 otherwise. Pure.
constexpr int DotsPerMmForDpi(int dpi) {
    return dpi == 300 ? 12 : 8;
}

/// The rows in printer polarity (1 = black), R x H bytes, top row first. Pure.
std::vector<std::uint8_t> PrinterRows(const MonoBitmap& bitmap);

/// The printer bitmap: R and V = (H + 7) div 8 as little-endian 16-bit numbers, then R x V x 8 bytes
/// of rows in printer polarity, the rows behind the picture 0 (white). Pure.
std::vector<std::uint8_t> PackPrinterBitmap(const MonoBitmap& bitmap);

/// The rows in BMP polarity (1 = white), R x H bytes, top row first, no row padding. Pure.
std::vector<std::uint8_t> PackTsplBmp(const MonoBitmap& bitmap);

/// Zeroes `buffer` and fills the 62-byte BMP header of the TSPL download: file size imageSize +
/// headerSize, pixel data at 62, a 40-byte information header with a positive height, 1 plane and
/// 1 bit per pixel, the image size, and the palette black, white. Pure.
void BMPHeaderbyte(std::uint32_t imageSize, std::uint32_t width, std::uint32_t height,
                   std::uint32_t headerSize, std::span<std::uint8_t, kTsplBmpHeaderSize> buffer);

/// The stored name of a picture for the TSPL download: the chosen name with its last three characters
/// replaced by "BMP". ZPL: "GRF". DPL: the chosen name without its last four characters. Pure.
std::string TsplPictureName(std::string_view chosenName);
std::string ZplPictureName(std::string_view chosenName);
std::string DplPictureName(std::string_view chosenName);

/// `text` without its last `count` characters (UTF-8 characters, not bytes); "" when it is shorter. Pure.
std::string DropLastChars(std::string_view text, std::size_t count);

/// The TSPL picture download: DOWNLOAD E,"<name>",<62 + R x H>, then the header and the rows. `name`
/// is the stored name in the printer's code page. Pure.
std::vector<std::uint8_t> TsplBmpDownload(std::span<const std::uint8_t> name, const MonoBitmap& bitmap);

/// The ZPL graphic download "~DGE:<name>,<total>,<per row>,<hex>", the hexadecimal data being every
/// byte of the rows in printer polarity as two upper-case digits and a space, without a line end.
/// The per-row count is R and the total R x H, at every resolution: the data always carries R bytes a
/// row, and a smaller count would shear the picture. `name` is the stored name in the printer's
/// code page. Pure.
std::vector<std::uint8_t> PackZplGraphic(const MonoBitmap& bitmap, std::span<const std::uint8_t> name);

/// The three control characters DPL commands are built from, set by the printer's "control_codes".
struct DplControlCodes {
    std::uint8_t soh = 0;
    std::uint8_t stx = 0;
    std::uint8_t cr = 0;
    bool operator==(const DplControlCodes&) const = default;
};

/// The codes of a "control_codes" reply ("standard", "alternate", "alternate-2"); any other reply
/// leaves `current` as it is. Pure.
DplControlCodes DplControlCodesFromReply(std::string_view reply, DplControlCodes current);

/// The DPL image download: SOH "D" STX "IEB" <name> CR, then the bytes of the source file as they are
/// on disk. `name` is the stored name in the printer's code page. Pure.
std::vector<std::uint8_t> PackDplImage(std::span<const std::uint8_t> source,
                                       std::span<const std::uint8_t> name, const DplControlCodes& codes);

/// A number text left-padded with "0" to four characters; a text of four characters is kept; any
/// other length gives "". Pure.
std::string MakeUp0(std::string_view text);

} // namespace vorn
