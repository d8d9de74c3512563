#pragma once
// From a picture file to the working bitmap and back: decoding, scaling by the chosen factor,
// reduction to black and white, the working bitmap file, and the width check against the printable
// width. Messages go through the Prompter with texts of the language file; the storage manager and
// vornctl call the same functions.

#include "platform/paths.h"
#include "platform/prompter.h"
#include "platform/text_source.h"
#include "transfer/mono_bitmap.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

/// The scale factors offered, as their texts ("1.0" first, the default).
inline constexpr std::array<std::string_view, 5> kScaleFactorTexts{"1.0", "1.5", "2.0", "2.5", "3.0"};

/// The factor of a factor text; nullopt for a text that is not one of those offered. Pure.
std::optional<float> ScaleFactorOf(std::string_view text);

/// The printer's "dpi" reply as a number: the decimal integer it holds (blanks around it ignored); an
/// empty reply counts as 203 when `emptyIs203`. nullopt for anything else. Pure.
std::optional<int> ParseDpiReply(std::string_view reply, bool emptyIs203);

/// What ConvertPictureToMono ended with.
struct ConversionResult {
    bool ok = false;
    /// A picture that could not be read: the message that travels on to the caller, which shows it
    /// after the "_E_IC" box has been shown here. Empty for every other outcome.
    std::string errorMessage;
    MonoBitmap bitmap; ///< the working bitmap (on success)
};

/// Converts `sourcePath` to the working bitmap at `workingPath` (created or replaced; its folder is
/// created). Missing file: "_Err_FileNotExist"; extension not one of ".bmp", ".jpg", ".png", ".gif"
/// in lower case: "_E_IC"; a picture that cannot be read or is too large: "_E_IC" here and the reason
/// in errorMessage; a working file that cannot be written: its own message. The working bitmap of an
/// earlier run stays on disk on every failure.
ConversionResult ConvertPictureToMono(const std::string& sourcePath, float factor,
                                      const std::string& workingPath, Prompter& prompter,
                                      const TextSource& texts);

/// The message of a picture that cannot be decoded, a text per kind of fault: too large
/// ("FormDLFile_ErrPictureSize" with the declared size), cut short, damaged, an unsupported variant.
std::string PictureErrorMessage(const TextSource& texts, DecodeError error, std::uint32_t declaredWidth,
                                std::uint32_t declaredHeight);

/// The message of a picture file that cannot be read at all (`status` not Ok), naming the file.
std::string PictureFileMessage(const TextSource& texts, const std::string& path, paths::ReadStatus status);

/// The working bitmap read back; nullopt when it is missing or unreadable.
std::optional<MonoBitmap> LoadWorkingBitmap(const std::string& workingPath);

/// `CheckMonoWidth`: the working bitmap exists ("_Err_FileNotExist" when not) and is at most
/// `maxDots` wide ("_E_ITW" when wider).
bool CheckMonoWidth(const std::string& workingPath, std::uint32_t maxDots, Prompter& prompter,
                    const TextSource& texts);

} // namespace vorn
