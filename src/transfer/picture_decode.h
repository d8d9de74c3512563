#pragma once
// Reading picture files (BMP, JPEG, PNG, GIF) into a black-and-white mask. The colour reduction is
// the one a 1-bit bitmap makes when a picture is drawn into it: every pixel takes the nearer of black
// and white (by distance in RGB, so black exactly when R + G + B <= 382), without dithering. Transparent
// pixels count as white, the colour of the label they are printed on.
//
// Input is outside data: the declared size is checked before any pixel memory is taken, and a file
// that ends early or breaks its own format is an error, never a partial picture.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

/// Widest and tallest picture accepted.
inline constexpr std::uint32_t kMaxPictureSide = 20000;
/// Largest picture accepted, counted as 32-bit pixels (what a decoded colour picture takes).
inline constexpr std::uint64_t kMaxPictureBytes = 64ull * 1024 * 1024;
/// Largest picture file read at all.
inline constexpr std::size_t kMaxPictureFileBytes = 128u * 1024 * 1024;

enum class PictureFormat { Bmp, Jpeg, Png, Gif };

/// The format of a file by its extension as spelt: ".bmp", ".jpg", ".png" and ".gif", lower case
/// only (a name ending in ".BMP" has no format). Pure.
std::optional<PictureFormat> PictureFormatOfPath(std::string_view path);

/// True when a picture of `width` x `height` pixels is within the limits above. Pure.
bool PictureSizeAccepted(std::uint64_t width, std::uint64_t height);

/// A picture reduced to black and white: one byte per pixel, row by row from the top, 1 = black.
struct BlackMask {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> black;
};

/// Why a picture could not be read.
enum class DecodeError {
    None,
    TooLarge,    ///< declared size beyond the limits (nothing was allocated for it)
    Truncated,   ///< the file ends before the picture does
    Corrupt,     ///< the file breaks its own format
    Unsupported, ///< a valid variant this reader does not take (a compressed BMP, a CMYK JPEG)
};

struct DecodedPicture {
    DecodeError error = DecodeError::None;
    /// What went wrong, in the decoder's own words (English): for the diagnostic log only, never shown
    /// (the user is told by `error`); empty on success.
    std::string detail;
    /// The declared size (also set for TooLarge).
    std::uint32_t declaredWidth = 0;
    std::uint32_t declaredHeight = 0;
    BlackMask mask;

    bool ok() const { return error == DecodeError::None; }
};

/// Decodes a whole picture file held in memory. Pure (no file access).
DecodedPicture DecodePicture(std::span<const std::uint8_t> bytes, PictureFormat format);

/// Only the size a BMP file declares (width, height), after the checks of its headers; nullopt when
/// the headers are not those of a BMP this reader takes. Pure.
std::optional<std::pair<std::uint32_t, std::uint32_t>> BmpDeclaredSize(std::span<const std::uint8_t> bytes);

} // namespace vorn
