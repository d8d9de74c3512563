/*
 * Turns a picture file into a 1-bit BMP on disk and reads that file back for later steps.
 * ConvertPictureToMono runs its checks, the decoding, the scaling and the writing in that order
 * and returns at the first failure, so the working file is replaced only after the other steps
 * have succeeded. LoadWorkingBitmap and CheckMonoWidth share nothing with it but the path, and so
 * need a conversion to have run before. Messages are shown through the prompter, while the
 * detailed reason for an unreadable picture is returned in the result.
 */
#include "transfer/picture_conversion.h"

#include "platform/log_sink.h"
#include "platform/paths.h"
#include "platform/text_fill.h"
#include "transfer/transfer_messages.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

bool IsRegularFile(const std::string& path) {
    // stat follows symbolic links, so a link to a regular file counts; folders, devices and a
    // failing stat do not.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FolderOf(const std::string& path) {
    // The slash is kept: "/a/b.bmp" gives "/a/". A bare name gives an empty text, which tells the
    // caller that there is no folder to create.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// Replaces the working bitmap: written under a temporary name and renamed over the old one, so a
/// reader never sees half a file and a failed write leaves the old one. Not synced to disk: it is a
/// cache file, made again by the next conversion.
bool WriteWorkingFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The temporary file sits beside the target, since rename can replace a file in one step only
    // within one file system. mkstemp fills in the six X characters in place, so temp holds the
    // real name afterwards.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // write may take only part of the data, so the loop goes on from where it stopped. An
    // interrupted call is repeated; any other failure leaves done short of the size.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const bool written = done == bytes.size() && ::fchmod(fd, 0600) == 0;
    // The descriptor is closed whatever happened before, and a close that reports an error counts
    // as a failed write.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace

std::optional<float> ScaleFactorOf(std::string_view text) {
    // The entries pair up with kScaleFactorTexts by index, so both lists must keep the same order
    // and length.
    static constexpr float kFactors[] = {1.0f, 1.5f, 2.0f, 2.5f, 3.0f};
    for (std::size_t i = 0; i < kScaleFactorTexts.size(); ++i)
        if (kScaleFactorTexts[i] == text)
            return kFactors[i];
    return std::nullopt;
}

std::optional<int> ParseDpiReply(std::string_view reply, bool emptyIs203) {
    const auto first = reply.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return emptyIs203 ? std::optional<int>(203) : std::nullopt;
    const auto last = reply.find_last_not_of(" \t\r\n");
    const std::string_view digits = reply.substr(first, last - first + 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The whole trimmed text must be a number: " 300\r\n" gives 300, while "300 dpi" stops at the
    // inner blank and gives nullopt, as does a number too large for int.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string PictureErrorMessage(const TextSource& texts, DecodeError error, std::uint32_t declaredWidth,
                                std::uint32_t declaredHeight) {
    switch (error) {
    case DecodeError::None:
        break;
    case DecodeError::TooLarge:
        return FillNumbered(texts.textOf("FormDLFile_ErrPictureSize"),
                            {std::to_string(declaredWidth), std::to_string(declaredHeight)});
    case DecodeError::Truncated:
        return texts.textOf("FormDLFile_ErrPictureTruncated");
    case DecodeError::Corrupt:
        return texts.textOf("FormDLFile_ErrPictureFile");
    case DecodeError::Unsupported:
        return texts.textOf("FormDLFile_ErrPictureVariant");
    }
    return {};
}

// The message gives the limit in MB.
static_assert(kMaxPictureFileBytes % (1u << 20) == 0);

std::string PictureFileMessage(const TextSource& texts, const std::string& path, paths::ReadStatus status) {
    switch (status) {
    case paths::ReadStatus::Ok:
        break;
    case paths::ReadStatus::Missing:
        return texts.textOf("_Err_FileNotExist") + " " + path;
    case paths::ReadStatus::TooLarge:
        return FillNumbered(texts.textOf("_Err_FileLargerThanMB"),
                            {path, std::to_string(kMaxPictureFileBytes / (1u << 20))});
    case paths::ReadStatus::NotRegularFile:
        return FillNumbered(texts.textOf("_Err_FileNotRegular"), {path});
    case paths::ReadStatus::Error:
        return FillNumbered(texts.textOf("_Err_FileUnreadable"), {path});
    }
    return {};
}

ConversionResult ConvertPictureToMono(const std::string& sourcePath, float factor,
                                      const std::string& workingPath, Prompter& prompter,
                                      const TextSource& texts) {
    ConversionResult result;
    if (!IsRegularFile(sourcePath)) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return result;
    }
    const auto format = PictureFormatOfPath(sourcePath);
    if (!format) {
        ShowErrorKey(prompter, texts, "_E_IC");
        return result;
    }
    // The file can change after the first check, so one that has vanished since then is dealt with
    // here, this time with a reason in errorMessage.
    const paths::FileContents file = paths::readFile(sourcePath, kMaxPictureFileBytes);
    if (file.status != paths::ReadStatus::Ok) {
        ShowErrorKey(prompter, texts, "_E_IC");
        result.errorMessage = PictureFileMessage(texts, sourcePath, file.status);
        return result;
    }
    DecodedPicture decoded = DecodePicture(Bytes(file.bytes), *format);
    if (!decoded.ok()) {
        // The decoder's own words are for the log; the user gets the text of what kind of fault it is.
        logMessage(LogLevel::Info, "transfer", sourcePath + ": " + decoded.detail);
        ShowErrorKey(prompter, texts, "_E_IC");
        result.errorMessage =
            PictureErrorMessage(texts, decoded.error, decoded.declaredWidth, decoded.declaredHeight);
        return result;
    }
    MonoBitmap bitmap = ScaleToMono(decoded.mask, factor);
    const std::vector<std::uint8_t> bmp = EncodeMonoBmp(bitmap);
    const std::string folder = FolderOf(workingPath);
    const bool written =
        (folder.empty() || paths::makeDirs(folder, 0700)) && WriteWorkingFile(workingPath, bmp);
    if (!written) {
        prompter.error(texts.textOf("_MSG_Title_Error"),
                       ReplaceAll(texts.textOf("FormDLFile_ErrWorkingFile"), "{0}", workingPath));
        return result;
    }
    result.ok = true;
    result.bitmap = std::move(bitmap);
    return result;
}

std::optional<MonoBitmap> LoadWorkingBitmap(const std::string& workingPath) {
    const paths::FileContents file = paths::readFile(workingPath, kMaxPictureFileBytes);
    if (file.status != paths::ReadStatus::Ok)
        return std::nullopt;
    MonoRead read = DecodeMonoBmp(Bytes(file.bytes));
    if (!read.ok())
        return std::nullopt;
    // The bitmap is a member of read, so it would be copied without the explicit move.
    return std::move(read.bitmap);
}

bool CheckMonoWidth(const std::string& workingPath, std::uint32_t maxDots, Prompter& prompter,
                    const TextSource& texts) {
    // Only the headers are needed; a file too short for them is as good as missing.
    const paths::FileContents file = paths::readFile(workingPath, kMaxPictureFileBytes);
    // BmpDeclaredSize also answers for a picture over the size limit, so such a file is judged by
    // its width. A file cut short has no size here and ends in the message for a missing one.
    const auto size =
        file.status == paths::ReadStatus::Ok ? BmpDeclaredSize(Bytes(file.bytes)) : std::nullopt;
    if (!size) {
        ShowErrorKey(prompter, texts, "_Err_FileNotExist");
        return false;
    }
    // A width equal to maxDots passes: with a limit of 864, 864 is accepted and 865 refused.
    if (size->first > maxDots) {
        ShowErrorKey(prompter, texts, "_E_ITW");
        return false;
    }
    return true;
}

} // namespace vorn
