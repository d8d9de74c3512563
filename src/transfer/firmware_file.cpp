/*
 * Turns a path into a checked in-memory copy of a firmware file, and later confirms that the disk
 * still holds that copy. LoadFirmwareFile reads the bytes, compares the stamps from both ends of
 * the read, hands the bytes to the checker for their kind, and sets `file` only when all of that
 * succeeded. CheckFirmwareFileUnchanged takes the result and reads the disk again. A refusal
 * travels as a FirmwareCheck, which FirmwareProblemText turns into a message with its numbers
 * filled in.
 */
#include "transfer/firmware_file.h"

#include "platform/text_fill.h"
#include "protocol/checksums.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {

// Lowest byte first: 10 02 00 00 gives 0x210, which is 528. Each byte is widened to unsigned
// before its shift, since a promoted int shifted by 24 could reach the sign bit. The caller must
// ensure that at + 3 is inside the span; the package walk does so by requiring a whole header
// first.
std::uint32_t LittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A name field: its bytes up to the first control byte or space (the field is padded with either).
std::string HeaderText(std::span<const std::uint8_t> field) {
    std::string text;
    for (std::uint8_t b : field) {
        // The byte is unsigned, so values from 0x80 up are kept instead of comparing as negative.
        // A field without such an end byte gives its full length.
        if (b <= 0x20)
            break;
        text += static_cast<char>(b);
    }
    return text;
}

// Builds a refusal from scratch, so its section list is empty even when earlier sections of the
// package were sound.
FirmwareCheck Problem(FirmwareFileProblem problem, std::size_t number = 0, std::size_t offset = 0) {
    FirmwareCheck check;
    check.problem = problem;
    check.sectionNumber = number;
    check.offset = offset;
    return check;
}

// The same file with the same contents as far as the system tells: the creation and permission
// times may differ (a backup tool touching the file) without the bytes changing.
bool SameFileAndTimes(const paths::FileStamp& a, const paths::FileStamp& b) {
    // Device and inode catch a file replaced by another one of equal size and time.
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.mtimeNs == b.mtimeNs;
}

} // namespace

std::string_view FirmwareKindName(FirmwareKind kind) {
    return kind == FirmwareKind::Package ? "package" : "bin";
}

FirmwareKind FirmwareKindOfPath(std::string_view path) {
    // Only the last path component counts: "/a.bin/fw" is a package, because the dot belongs to a
    // folder.
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.size() <= 4)
        return FirmwareKind::Package; // ".bin" alone is a hidden file's name, not an extension
    std::string tail(name.substr(name.size() - 4));
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".bin" ? FirmwareKind::Bin : FirmwareKind::Package;
}

// Each section must start exactly where the previous one ends. With a body size of 100, the first
// section covers bytes 0 to 175. A file of 176 bytes then ends the loop with one section, while
// one of 200 bytes leaves only 24 for the next header and is refused as HeaderCut, section 2,
// offset 176.
FirmwareCheck CheckFirmwarePackage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return Problem(FirmwareFileProblem::Empty);
    if (bytes.size() > kMaxFirmwareBytes)
        return Problem(FirmwareFileProblem::TooLarge);
    FirmwareCheck check;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::size_t number = check.sections.size() + 1;
        // The loop condition keeps offset below the size, so this subtraction cannot wrap.
        if (bytes.size() - offset < kPackageHeaderSize)
            return Problem(FirmwareFileProblem::HeaderCut, number, offset);
        FirmwareSection section;
        section.offset = offset;
        section.bodySize = LittleEndian32(bytes, offset + 4);
        section.type = LittleEndian32(bytes, offset + 8);
        section.name = HeaderText(bytes.subspan(offset + 12, 32));
        section.version = HeaderText(bytes.subspan(offset + 44, 32));
        // Compared as sizes, never as a sum that could wrap.
        if (section.bodySize > bytes.size() - section.BodyStart())
            return Problem(FirmwareFileProblem::SectionPastEnd, number, offset);
        // The end is at most the file size after the test above, and at least 76 bytes further on
        // even for an empty body, so the walk always finishes.
        offset = section.End();
        check.sections.push_back(std::move(section));
    }
    return check;
}

FirmwareCheck CheckBinImage(std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return Problem(FirmwareFileProblem::Empty);
    if (bytes.size() > kMaxFirmwareBytes)
        return Problem(FirmwareFileProblem::TooLarge);
    // The default result means no problem and no sections, so a BIN file is loaded with an empty
    // section list.
    return {};
}

FirmwareCheck CheckFirmwareBytes(FirmwareKind kind, std::span<const std::uint8_t> bytes) {
    return kind == FirmwareKind::Package ? CheckFirmwarePackage(bytes) : CheckBinImage(bytes);
}

FirmwareLoad LoadFirmwareFile(const std::string& path, FirmwareKind kind) {
    FirmwareLoad load;
    const paths::FileContents contents = paths::readFile(path, kMaxFirmwareBytes, true);
    switch (contents.status) {
    case paths::ReadStatus::Ok:
        break;
    case paths::ReadStatus::Missing:
        load.check = Problem(FirmwareFileProblem::Missing);
        return load;
    case paths::ReadStatus::NotRegularFile:
        load.check = Problem(FirmwareFileProblem::NotRegularFile);
        return load;
    case paths::ReadStatus::TooLarge:
        load.check = Problem(FirmwareFileProblem::TooLarge);
        return load;
    case paths::ReadStatus::Error:
        load.check = Problem(FirmwareFileProblem::Unreadable);
        return load;
    }
    // A writer still at work (a download in progress, a copy not finished) moves the size or the
    // modification time between the open and the end of the read.
    const auto after = contents.file ? contents.file->stamp() : std::nullopt;
    // A second stamp that cannot be had counts as a change. The byte count is compared as well: a
    // stamp announcing 1000 bytes with only 900 read is refused although both stamps agree.
    if (!after || !SameFileAndTimes(*after, contents.stamp) ||
        static_cast<std::int64_t>(contents.bytes.size()) != contents.stamp.size) {
        load.check = Problem(FirmwareFileProblem::ChangedWhileRead);
        return load;
    }
    FirmwareFile file;
    file.path = path;
    file.kind = kind;
    file.bytes.assign(contents.bytes.begin(), contents.bytes.end());
    file.stamp = contents.stamp;
    // The check runs on the copy that will be kept. When it fails, `file` stays unset and `check`
    // carries the reason.
    load.check = CheckFirmwareBytes(kind, file.bytes);
    if (!load.check.ok())
        return load;
    // Copied, not moved, so that the returned check still lists its sections.
    file.sections = load.check.sections;
    file.crc32 = Crc32Zero(file.bytes, 0, file.bytes.size());
    // Setting the optional comes last because it is what makes ok() true.
    load.file = std::move(file);
    return load;
}

// The stamp goes first as the cheap test; the whole file is read again only when it matches.
FirmwareFileProblem CheckFirmwareFileUnchanged(const FirmwareFile& file) {
    const auto now = paths::fileStamp(file.path);
    if (!now)
        return FirmwareFileProblem::Missing;
    if (!SameFileAndTimes(*now, file.stamp))
        return FirmwareFileProblem::ChangedSinceChecked;
    // Times can be set back by a program that rewrote the file; the bytes cannot lie.
    const paths::FileContents contents = paths::readFile(file.path, kMaxFirmwareBytes);
    if (contents.status == paths::ReadStatus::Missing)
        return FirmwareFileProblem::Missing;
    // The sizes must be compared before std::equal, which takes no end for the second range and
    // would run past a shorter one. The cast matters where char is signed: byte 0xFF would be -1
    // on one side and 255 on the other.
    if (contents.status != paths::ReadStatus::Ok || contents.bytes.size() != file.bytes.size() ||
        !std::equal(contents.bytes.begin(), contents.bytes.end(), file.bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return FirmwareFileProblem::ChangedSinceChecked;
    return FirmwareFileProblem::None;
}

// There is no default case, so a compiler can warn when a new problem has no key. The last return
// serves values outside the enum.
std::string_view FirmwareProblemKey(FirmwareFileProblem problem) {
    switch (problem) {
    case FirmwareFileProblem::None:
        return "";
    case FirmwareFileProblem::Missing:
        return "_Err_FileNotExist";
    case FirmwareFileProblem::NotRegularFile:
    case FirmwareFileProblem::Unreadable:
        return "FormFirmware_ErrUnreadable";
    case FirmwareFileProblem::TooLarge:
        return "FormFirmware_ErrTooLarge";
    case FirmwareFileProblem::Empty:
        return "FormFirmware_ErrEmpty";
    case FirmwareFileProblem::HeaderCut:
        return "FormFirmware_ErrHeaderCut";
    case FirmwareFileProblem::SectionPastEnd:
        return "FormFirmware_ErrSectionPastEnd";
    case FirmwareFileProblem::ChangedWhileRead:
        return "FormFirmware_ErrChangedWhileRead";
    case FirmwareFileProblem::ChangedSinceChecked:
        return "FormFirmware_ErrChanged";
    }
    return "";
}

std::string FirmwareProblemText(const TextSource& texts, const FirmwareCheck& check) {
    std::string text = texts.textOf(FirmwareProblemKey(check.problem));
    // {0} stands for the size limit in bytes, 16777216, when the file is too large, and for the
    // section number otherwise. Problems not tied to a section carry 0 for both number and offset.
    text = ReplaceAll(std::move(text), "{0}",
                      check.problem == FirmwareFileProblem::TooLarge ? std::to_string(kMaxFirmwareBytes)
                                                                     : std::to_string(check.sectionNumber));
    return ReplaceAll(std::move(text), "{1}", std::to_string(check.offset));
}

std::uint32_t KbCount(std::size_t bytes) {
    // Quotient and remainder are used instead of adding 1023 first, which could wrap for a size
    // near the type's maximum.
    return static_cast<std::uint32_t>(bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0));
}

// A section with an empty body still counts one step for its header. Bodies of 100 and 2048 bytes
// give (1 + 1) + (1 + 2) = 5 steps.
std::uint32_t PackageTotalSteps(std::span<const FirmwareSection> sections) {
    std::uint32_t steps = 0;
    for (const auto& s : sections)
        steps += 1 + KbCount(s.bodySize);
    return steps;
}

} // namespace vorn
