#pragma once
// Firmware files as the update tools take them: a firmware package (sections, each a 76-byte header
// and the body it announces) or a BIN image (the program as it is flashed). A file is read once,
// checked whole, and only that checked copy is ever sent: a file that is cut, padded, empty, too
// large or that changes while it is read or before the transfer starts is refused with a message,
// and nothing reaches the printer. A wrong or cut image can leave a printer that no longer starts.

#include "platform/paths.h"
#include "platform/text_source.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class FirmwareKind {
    Package, ///< sections with headers, sent by the package download
    Bin,     ///< a plain image, sent in packets (or handed to the DFU tool)
};

/// "package" or "bin".
std::string_view FirmwareKindName(FirmwareKind kind);

/// A file whose name ends in ".bin" (any case) is a BIN image; any other file a package.
FirmwareKind FirmwareKindOfPath(std::string_view path);

/// Size of a package section header.
inline constexpr std::size_t kPackageHeaderSize = 76;
/// Largest firmware file taken (package or image). Label printer firmware is a few MB; anything far
/// larger is not firmware for these printers, and refusing it keeps the whole file in memory small.
inline constexpr std::size_t kMaxFirmwareBytes = 16u * 1024u * 1024u;

/// One section of a package, as its header describes it.
struct FirmwareSection {
    std::size_t offset = 0;     ///< where its header starts in the file
    std::uint32_t bodySize = 0; ///< header bytes 4..7
    std::uint32_t type = 0;     ///< header bytes 8..11
    std::string name;           ///< header bytes 12..43 up to the first byte <= 0x20
    std::string version;        ///< header bytes 44..75, same rule
    std::size_t BodyStart() const { return offset + kPackageHeaderSize; }
    std::size_t End() const { return BodyStart() + bodySize; }
    bool operator==(const FirmwareSection&) const = default;
};

/// Why a firmware file is refused.
enum class FirmwareFileProblem {
    None,
    Missing,             ///< no file at the path
    NotRegularFile,      ///< a folder, a device, a pipe
    Unreadable,          ///< the system refused the read
    TooLarge,            ///< more than kMaxFirmwareBytes
    Empty,               ///< no byte at all
    HeaderCut,           ///< fewer than 76 bytes left where a section header must start
    SectionPastEnd,      ///< a section's body runs past the end of the file
    ChangedWhileRead,    ///< the file changed while it was being read
    ChangedSinceChecked, ///< the file on disk is no longer the copy that was checked
};

/// The outcome of checking a file's bytes.
struct FirmwareCheck {
    FirmwareFileProblem problem = FirmwareFileProblem::None;
    /// HeaderCut, SectionPastEnd: the number of the faulty section (from 1) and where it starts.
    std::size_t sectionNumber = 0;
    std::size_t offset = 0;
    /// Package: every section, in file order (complete only when problem is None).
    std::vector<FirmwareSection> sections;
    bool ok() const { return problem == FirmwareFileProblem::None; }
};

/// Walks a package's sections to the end. Refuses an empty package, a header cut short and a body
/// that runs past the end, so the sections always add up to the file's size exactly. Pure.
FirmwareCheck CheckFirmwarePackage(std::span<const std::uint8_t> bytes);

/// A BIN image carries no structure of its own: refused when empty or larger than kMaxFirmwareBytes.
/// Pure.
FirmwareCheck CheckBinImage(std::span<const std::uint8_t> bytes);

/// Checks `bytes` as `kind`.
FirmwareCheck CheckFirmwareBytes(FirmwareKind kind, std::span<const std::uint8_t> bytes);

/// A firmware file read and checked: the copy every later step sends.
struct FirmwareFile {
    std::string path;
    FirmwareKind kind = FirmwareKind::Bin;
    std::vector<std::uint8_t> bytes;
    std::vector<FirmwareSection> sections; ///< packages only
    paths::FileStamp stamp;                ///< of the file as it was read
    std::uint32_t crc32 = 0;               ///< Crc32Zero of the whole file
};

/// What LoadFirmwareFile found.
struct FirmwareLoad {
    FirmwareCheck check; ///< problem None when `file` is set
    std::optional<FirmwareFile> file;
    bool ok() const { return file.has_value(); }
};

/// Reads the file at `path` whole and checks it as `kind`. The file's stamp is taken when it is
/// opened and again after the last byte: a file that another program is still writing (or that is
/// replaced meanwhile) is refused as ChangedWhileRead. Never blocks on a pipe or a device.
FirmwareLoad LoadFirmwareFile(const std::string& path, FirmwareKind kind);

/// Whether the file on disk is still the copy that was checked: the same file (device, inode), the
/// same size and time, and the same bytes. Missing when it is gone, ChangedSinceChecked otherwise.
/// Reads the file again; no printer is involved.
FirmwareFileProblem CheckFirmwareFileUnchanged(const FirmwareFile& file);

/// The language key of a problem's message ("_Err_FileNotExist" for a missing file).
std::string_view FirmwareProblemKey(FirmwareFileProblem problem);

/// The message of a refused file, with what is wrong and where (section number, byte offset, the
/// size limit), in the current language.
std::string FirmwareProblemText(const TextSource& texts, const FirmwareCheck& check);

/// Rounds a byte count up to whole KB (1024): 0 gives 0, 1 gives 1, 1025 gives 2.
std::uint32_t KbCount(std::size_t bytes);

/// The steps of a package download: one per section header, plus one per 1024-byte body chunk.
std::uint32_t PackageTotalSteps(std::span<const FirmwareSection> sections);

} // namespace vorn
