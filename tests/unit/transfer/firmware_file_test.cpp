// Firmware files are checked whole before anything is sent: a package's sections must add up to the
// file exactly, a BIN image must hold something and fit, and a file that changes after its check is
// never sent. Every cut of a package up to 4096 bytes (and a sample beyond) is refused.

#include "transfer/firmware_file.h"
#include "unit/transfer/firmware_fixture.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {
namespace {

using test::MakeImage;
using test::MakePackage;
using test::SectionSpec;

// Builds firmware files in memory and on disk and checks which are accepted, which problem is
// named and where it is placed. The shared package has three sections, each a 76-byte header and a
// body of 2500, 3000 or 0 bytes, 5728 bytes in all; many expected offsets follow from these sizes.
// The package and BIN tests call the checkers on bytes directly. The load tests write to a
// temporary folder, go through LoadFirmwareFile, and then alter the file to see whether
// CheckFirmwareFileUnchanged notices. The folder object must live as long as the path is used,
// since its destructor deletes everything.
std::vector<std::uint8_t> ThreeSections() {
    return MakePackage(
        {{1, "boot.bin", "V1.02", 2500}, {7, "app.bin", "V2.10.003", 3000}, {9, "font.dat", "F3", 0}});
}

TEST(FirmwarePackage, SectionsAreReadFromTheirHeaders) {
    const auto bytes = ThreeSections();
    const FirmwareCheck check = CheckFirmwarePackage(bytes);
    ASSERT_TRUE(check.ok());
    ASSERT_EQ(check.sections.size(), 3u);
    // A section's offset is where its header starts, not its body: 0, then 76 + 2500 = 2576, then
    // 152 + 5500 = 5652.
    const FirmwareSection expected[] = {{0, 2500, 1, "boot.bin", "V1.02"},
                                        {76 + 2500, 3000, 7, "app.bin", "V2.10.003"},
                                        {2 * 76 + 5500, 0, 9, "font.dat", "F3"}};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(check.sections[i], expected[i]) << i;
    // The empty last section still has its header, so it ends at 5652 + 76 = 5728, the file's
    // size.
    EXPECT_EQ(check.sections.back().End(), bytes.size());
}

TEST(FirmwarePackage, NamesEndAtTheFirstControlByteOrSpace) {
    // Empty name and version leave both fields zeroed, so the bytes can be put in by hand: the
    // name at 12, the version at 44.
    auto bytes = MakePackage({{3, "", "", 4}});
    const std::string name = "main fw.bin";
    // The name's space lands on byte 16, so only "main" from bytes 12 to 15 may be read.
    std::copy(name.begin(), name.end(), bytes.begin() + 12);
    bytes[44] = 'V';
    bytes[45] = '1';
    // The tab ends the version; the X behind it must not show up.
    bytes[46] = '\t';
    bytes[47] = 'X';
    const FirmwareCheck check = CheckFirmwarePackage(bytes);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(check.sections[0].name, "main");
    EXPECT_EQ(check.sections[0].version, "V1");
}

TEST(FirmwarePackage, OneSectionOf2500BytesTakesFourSteps) {
    const auto bytes = MakePackage({{1, "a", "b", 2500}});
    const FirmwareCheck check = CheckFirmwarePackage(bytes);
    ASSERT_TRUE(check.ok());
    EXPECT_EQ(PackageTotalSteps(check.sections), 4u); // the header, then 1024 + 1024 + 452
    // The two filled sections take a header step and three body steps each, the last of them 952
    // bytes for the 3000-byte body. The empty one takes its header alone: 9 in all.
    EXPECT_EQ(PackageTotalSteps(CheckFirmwarePackage(ThreeSections()).sections), 1 + 3 + 1 + 3 + 1u);
}

TEST(FirmwarePackage, FaultsAreNamedWithTheirSection) {
    auto pastEnd = ThreeSections();
    // The body size is the header's second word. In 32-bit sums 2576 + 76 + 0xFFFFFFF0 would wrap
    // to 2636, which lies inside the file, and the section would pass.
    test::PutLe32(pastEnd, 76 + 2500 + 4, 0xFFFFFFF0); // section 2 claims almost 4 GB: no wrap
    auto padded = ThreeSections();
    // 75 bytes are one too few for a header, so they are reported as a fourth section that is cut,
    // starting at the old end of the file.
    padded.insert(padded.end(), 75, 0);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        FirmwareFileProblem problem;
        // Sections are counted from 1; 0 means that the problem belongs to no section.
        std::size_t section;
        // Where the faulty section's header begins, even when it is the body that runs past the
        // end.
        std::size_t offset;
    } cases[] = {
        {"empty", {}, FirmwareFileProblem::Empty, 0, 0},
        {"short header", std::vector<std::uint8_t>(75, 0), FirmwareFileProblem::HeaderCut, 1, 0},
        {"huge body", pastEnd, FirmwareFileProblem::SectionPastEnd, 2, 76 + 2500},
        {"bytes after the last section", padded, FirmwareFileProblem::HeaderCut, 4, ThreeSections().size()},
    };
    for (const auto& c : cases) {
        const FirmwareCheck check = CheckFirmwarePackage(c.bytes);
        EXPECT_EQ(check.problem, c.problem) << c.what;
        EXPECT_EQ(check.sectionNumber, c.section) << c.what;
        EXPECT_EQ(check.offset, c.offset) << c.what;
    }
}

TEST(FirmwarePackage, EveryCutIsRefusedUnlessItEndsOnASectionBorder) {
    const auto whole = ThreeSections(); // 5728 bytes; sections end at 2576, 5652 and 5728
    ASSERT_GT(whole.size(), 4096u);
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 4096; ++n)
        lengths.push_back(n);
    // Steps of 37 from 4097 land on 5651 and 5688, and end at 5725. The border 5652 and the length
    // one byte short of the whole are therefore added by hand.
    for (std::size_t n = 4097; n < whole.size(); n += 37)
        lengths.push_back(n);
    lengths.push_back(5652);
    lengths.push_back(whole.size() - 1);
    for (std::size_t n : lengths) {
        // The span is a view of the first n bytes, so no cut copies the package.
        const FirmwareCheck check = CheckFirmwarePackage(std::span(whole).first(n));
        // A cut on a section border is a whole package of fewer sections; only a file that changed
        // after its check (FirmwareFileLoad tests) can tell that one apart.
        const bool border = n == 2576 || n == 5652;
        EXPECT_EQ(check.ok(), border) << n;
        // The problem depends on where the cut falls: 0 bytes are Empty, 1 to 75 cut the first
        // header, and 76 to 2575 leave its body running past the end. The same pattern follows
        // each border.
        if (!border) {
            EXPECT_TRUE(check.problem == FirmwareFileProblem::Empty ||
                        check.problem == FirmwareFileProblem::HeaderCut ||
                        check.problem == FirmwareFileProblem::SectionPastEnd)
                << n;
        }
    }
}

TEST(FirmwareBin, AnyContentIsAnImageButNothingIsNot) {
    EXPECT_EQ(CheckBinImage({}).problem, FirmwareFileProblem::Empty);
    // A single FF byte is enough, as the content of a BIN image is not judged.
    const std::vector<std::uint8_t> one(1, 0xFF);
    EXPECT_TRUE(CheckBinImage(one).ok());
    EXPECT_TRUE(CheckBinImage(MakeImage(10000)).ok());
}

TEST(FirmwareFileKind, BinByNameOnly) {
    // Only the ending of the last path part counts, in any letter case. A folder called dir.bin
    // does not make its file a BIN, and ".bin" is a name with no ending.
    const std::pair<const char*, FirmwareKind> cases[] = {
        {"fw.bin", FirmwareKind::Bin},        {"/x/FW.BIN", FirmwareKind::Bin},
        {"a.b.Bin", FirmwareKind::Bin},       {"fw.pkg", FirmwareKind::Package},
        {"fw.bin.gz", FirmwareKind::Package}, {"/dir.bin/fw", FirmwareKind::Package},
        {".bin", FirmwareKind::Package},      {"bin", FirmwareKind::Package},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(FirmwareKindOfPath(path), kind) << path;
}

TEST(FirmwareFileLoad, ReadsChecksAndKeepsTheCopy) {
    test::FirmwareFolder folder;
    const auto bytes = ThreeSections();
    const FirmwareLoad load = LoadFirmwareFile(folder.write("fw.pkg", bytes), FirmwareKind::Package);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.file->bytes, bytes);
    EXPECT_EQ(load.file->sections.size(), 3u);
    EXPECT_EQ(load.file->stamp.size, static_cast<std::int64_t>(bytes.size()));
    // The path is read again here, so an untouched file must still pass against its stored copy.
    EXPECT_EQ(CheckFirmwareFileUnchanged(*load.file), FirmwareFileProblem::None);
}

TEST(FirmwareFileLoad, FilesThatCannotBeTakenAreRefused) {
    test::FirmwareFolder folder;
    const std::string big = folder.path("big.bin");
    { std::ofstream(big, std::ios::binary).put('x'); }
    // The braces above close the stream first, so the one byte is on disk before the file is
    // stretched. It ends up one byte over the limit, the smallest size that is too large.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxFirmwareBytes) + 1), 0); // sparse: no real size
    // The folder carries a .bin name, so it is refused for what it is and not for what it is
    // called.
    std::filesystem::create_directories(folder.path("dir.bin"));
    const std::pair<std::string, FirmwareFileProblem> cases[] = {
        {folder.path("missing.bin"), FirmwareFileProblem::Missing},
        {folder.path("dir.bin"), FirmwareFileProblem::NotRegularFile},
        {big, FirmwareFileProblem::TooLarge},
        {folder.write("empty.bin", {}), FirmwareFileProblem::Empty},
        // A file whose size the system reports as 0 while it has content: it grew while it was read.
        {"/proc/self/status", FirmwareFileProblem::ChangedWhileRead},
    };
    for (const auto& [path, problem] : cases) {
        // Every path is loaded as BIN, so no refusal can come from the section checks.
        const FirmwareLoad load = LoadFirmwareFile(path, FirmwareKind::Bin);
        EXPECT_FALSE(load.ok()) << path;
        EXPECT_EQ(load.check.problem, problem) << path;
    }
}

TEST(FirmwareFileLoad, AChangeAfterTheCheckIsFound) {
    test::FirmwareFolder folder;
    const auto image = MakeImage(5000);
    const std::string path = folder.write("fw.bin", image);
    const FirmwareFile file = test::Loaded(path, FirmwareKind::Bin);

    // Same size, a byte changed, the old times put back: only the bytes tell.
    struct stat st {};
    // The times have to be saved before the rewrite below changes them.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    auto changed = image;
    // One flipped bit inside the 5000 bytes leaves the length as it was.
    changed[4321] ^= 1;
    folder.write("fw.bin", changed);
    // utimensat takes the access time first and the modification time second.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(CheckFirmwareFileUnchanged(file), FirmwareFileProblem::ChangedSinceChecked);

    // Replaced by another file with the same bytes (a new inode): no longer the checked file.
    folder.write("other.bin", image);
    // The rename puts the other file in place of the altered one, so the bytes equal the checked
    // ones again and only the file's identity differs.
    std::filesystem::rename(folder.path("other.bin"), path);
    EXPECT_EQ(CheckFirmwareFileUnchanged(file), FirmwareFileProblem::ChangedSinceChecked);

    // Removal comes last because the steps before it need something at the path.
    std::filesystem::remove(path);
    EXPECT_EQ(CheckFirmwareFileUnchanged(file), FirmwareFileProblem::Missing);
}

TEST(FirmwareFileLoad, ProblemTextsSayWhereAndWhat) {
    MapTextSource texts({{"FormFirmware_ErrSectionPastEnd", "section {0} at byte {1}"},
                         {"FormFirmware_ErrTooLarge", "more than {0} bytes"}});
    FirmwareCheck check;
    // The check is filled in by hand, so the wording is tested without a file.
    check.problem = FirmwareFileProblem::SectionPastEnd;
    check.sectionNumber = 2;
    check.offset = 2576;
    EXPECT_EQ(FirmwareProblemText(texts, check), "section 2 at byte 2576");
    check.problem = FirmwareFileProblem::TooLarge;
    // The section number and offset are still set, yet {0} is now the size limit: what fills the
    // placeholders depends on the problem.
    EXPECT_EQ(FirmwareProblemText(texts, check), "more than 16777216 bytes");
    EXPECT_EQ(FirmwareProblemKey(FirmwareFileProblem::Missing), "_Err_FileNotExist");
}

TEST(FirmwareKb, RoundsUp) {
    // A started kilobyte counts as a whole one: 1025 bytes give 2, and 10000 bytes, about 9.8,
    // give 10. Nothing stays 0.
    const std::pair<std::size_t, std::uint32_t> cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {10000, 10}};
    for (const auto& [bytes, kb] : cases)
        EXPECT_EQ(KbCount(bytes), kb) << bytes;
}

} // namespace
} // namespace vorn
