/*
 * Exercises INI lookups, the cache behind them and value writes on real files in temporary
 * folders. Tables fix the parsing rules and the exact bytes a write leaves. Further tests cover
 * when a change becomes visible: after a short wait if made from outside, at the next lookup if
 * made through the program's own functions. The rest cover refused and failed writes, which must
 * keep the old file, readers racing a writer, and oversized files, which are ignored, logged and
 * listed once per version.
 */
#include "platform/ini.h"
#include "platform/log_sink.h"
#include "platform/paths.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vorn {
namespace {

using test::TempDir;

// ASCII text as the bytes of a UTF-16 file with its BOM, as Windows tools save INI files.
std::string utf16(std::string_view ascii, bool littleEndian = true) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // Each ASCII character becomes a two-byte unit: "k" is 6B 00 in little-endian order and 00 6B
    // in big-endian. The zero is added as a single char, since a string literal would end at it.
    for (char c : ascii) {
        out += littleEndian ? c : '\0';
        out += littleEndian ? '\0' : c;
    }
    return out;
}

// An empty expected value is ambiguous, as readValue gives "" both for a key with no value and for
// a missing key. The present flag tells the two apart.
struct ReadCase {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
    bool present;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FollowsProfileRules) {
    const ReadCase& c = GetParam();
    TempDir dir;
    auto path = dir.write("t.ini", c.file);
    EXPECT_EQ(ini::readValue(path, c.section, c.key), c.expected);
    EXPECT_EQ(ini::hasKey(path, c.section, c.key), c.present);
    // The fallback is for absent keys only, so the EmptyValuePresent row must give "" here and not
    // the marker.
    EXPECT_EQ(ini::readValueOr(path, c.section, c.key, "<none>"), c.present ? c.expected : "<none>");
}

// Some rows look like misses but are rules. In FirstSectionWins the later [s] is a repeat of [S],
// so its k is not found even though the first section lacks that key. In UnclosedHeaderEndsSection
// the line "[Broken" opens nothing that can be looked up but still closes [S]. Only the outermost
// quotes go, so ""x"" reads as "x" with one pair left.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"CaseInsensitiveNames", "[Option]\nToolType=Label\n", "OPTION", "tooltype", "Label", true},
        ReadCase{"ValueTrimmed", "[S]\n  k  =  \t a b \t\n", "S", "k", "a b", true},
        ReadCase{"OnePairOfQuotesRemoved", "[S]\nk=\"  a  \"\n", "S", "k", "  a  ", true},
        ReadCase{"OnlyOnePairRemoved", "[S]\nk=\"\"x\"\"\n", "S", "k", "\"x\"", true},
        ReadCase{"UnbalancedQuoteKept", "[S]\nk=\"abc\n", "S", "k", "\"abc", true},
        ReadCase{"FirstKeyWins", "[S]\nk=1\nK=2\n", "S", "k", "1", true},
        ReadCase{"FirstSectionWins", "[S]\na=1\n[s]\nk=2\n", "S", "k", "", false},
        ReadCase{"CommentLineIgnored", "[S]\n;k=1\n  ; k=2\nk=3\n", "S", "k", "3", true},
        ReadCase{"SemicolonInValueKept", "[S]\nk=1 ; not a comment\n", "S", "k", "1 ; not a comment", true},
        ReadCase{"EqualsInValueKept", "[S]\nk=a=b\n", "S", "k", "a=b", true},
        ReadCase{"CrLf", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w", true},
        ReadCase{"BomBeforeFirstSection", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v", true},
        ReadCase{"Utf8Value", "[2052]\n_OK=\xE7\xA1\xAE\xE5\xAE\x9A\n", "2052", "_OK",
                 "\xE7\xA1\xAE\xE5\xAE\x9A", true},
        ReadCase{"EmptyValuePresent", "[S]\nk=\n", "S", "k", "", true},
        ReadCase{"LastLineWithoutEnding", "[S]\nk=v", "S", "k", "v", true},
        ReadCase{"MalformedLinesSkipped", "[S]\ngarbage\n=nokey\n]\nk=v\n", "S", "k", "v", true},
        ReadCase{"KeyBeforeAnySectionUnreachable", "k=v\n[S]\n", "S", "k", "", false},
        ReadCase{"UnclosedHeaderEndsSection", "[S]\na=1\n[Broken\nk=v\n", "S", "k", "", false},
        ReadCase{"TextAfterHeaderIgnored", "[S] trailing\nk=v\n", "S", "k", "v", true},
        ReadCase{"MissingSection", "[S]\nk=v\n", "T", "k", "", false},
        ReadCase{"MissingKey", "[S]\nk=v\n", "S", "x", "", false},
        ReadCase{"EmptyFile", "", "S", "k", "", false},
        ReadCase{"Utf16LittleEndian", utf16("[S]\r\nk = v\r\n"), "s", "K", "v", true},
        ReadCase{"Utf16BigEndian", utf16("[S]\nk=v\n", false), "S", "k", "v", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniRead, MissingFileReadsEmpty) {
    TempDir dir;
    auto path = dir.file("absent.ini");
    // The file is never created, so each kind of lookup has to fall back to its own empty result
    // instead of failing.
    EXPECT_EQ(ini::readValue(path, "S", "k"), "");
    EXPECT_EQ(ini::readValueOr(path, "S", "k", "dflt"), "dflt");
    EXPECT_FALSE(ini::hasKey(path, "S", "k"));
    EXPECT_TRUE(ini::readSection(path, "S").empty());
    EXPECT_TRUE(ini::sectionNames(path).empty());
}

TEST(IniRead, FolderAndFifoReadAsMissingWithoutBlocking) {
    TempDir dir;
    auto fifo = dir.file("pipe.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ini::readValue(fifo, "S", "k"), ""); // would block forever if opened for a plain read
    // Linux lets a folder be opened for reading but fails the read itself, so a successful open
    // does not prove there is a file to parse.
    EXPECT_EQ(ini::readValue(dir.path(), "S", "k"), "");
}

TEST(IniRead, SectionInFileOrderWithDuplicatesAndNamesOnce) {
    TempDir dir;
    auto path = dir.write("t.ini", "[A]\nx=1\n; note\ny = \"2\"\nx=3\nbad line\n[b]\nz=9\n[a]\nw=0\n");
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The repeated x stays in the list, though a lookup by key would return only the first. The
    // comment and "bad line" drop out, and the second [a] adds neither its w entry nor another
    // name, because names match without regard to case.
    EXPECT_EQ(ini::readSection(path, "a"), (Pairs{{"x", "1"}, {"y", "2"}, {"x", "3"}}));
    EXPECT_EQ(ini::sectionNames(path), (std::vector<std::string>{"A", "b"}));
}

// Gives a file a fixed access and modification time, so that a case decides by the nanosecond part
// alone whether two versions look equally old. The change time kept by the kernel cannot be set
// this way.
void setTimes(const std::string& path, long nsec) {
    struct timespec times[2] = {{1700000000, nsec}, {1700000000, nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything and
// get the folder and path as arguments.
struct ChangeCase {
    const char* name;
    void (*change)(const TempDir& dir, const std::string& path);
    std::string expected; // value of [S] k after the change
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class IniCache : public ::testing::TestWithParam<ChangeCase> {};

// Every change made behind the reader's back is seen once the file is looked at again (a few
// milliseconds at most), even when the new file has the same size and a time that differs only in
// nanoseconds, or none at all.
TEST_P(IniCache, ChangeSeenWithinTheRecheckInterval) {
    TempDir dir;
    auto path = dir.write("t.ini", "[S]\nk=old\n");
    // Nanosecond 100 is the baseline: one case moves it to 101, two others set it to 100 again.
    setTimes(path, 100);
    // This lookup also fills the cache; without it the later one would read the file for the first
    // time and prove nothing.
    ASSERT_EQ(ini::readValue(path, "S", "k"), "old");
    GetParam().change(dir, path);
    // Past the recheck interval and a step of the coarse clock, however long the kernel's tick is.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(ini::readValue(path, "S", "k"), GetParam().expected);
}

// What the program writes itself is seen by the very next lookup, with no interval.
TEST(IniCache, OwnReplaceSeenAtNextLookup) {
    TempDir dir;
    auto path = dir.write("t.ini", "[S]\nk=old\n");
    ASSERT_EQ(ini::readValue(path, "S", "k"), "old");
    ASSERT_TRUE(paths::replaceFileAtomically(path, "[S]\nk=new\n"));
    // No sleep comes before this lookup or the one after the next write, so a cached copy that
    // outlived either write would show up as the older value.
    EXPECT_EQ(ini::readValue(path, "S", "k"), "new");
    ASSERT_TRUE(ini::writeValue(path, "S", "k", "newer"));
    EXPECT_EQ(ini::readValue(path, "S", "k"), "newer");
}

// "old" and "new" are equally long, so the file size never gives a change away in the rows that
// write new text. The edit in place keeps the same inode with a time one nanosecond later; the
// other two put a different inode at the path with the time unchanged.
INSTANTIATE_TEST_SUITE_P(
    Changes, IniCache,
    ::testing::Values(ChangeCase{"EditInPlaceSameSizeNanosecondLater",
                                 [](const TempDir&, const std::string& path) {
                                     // Mode "r+" does not truncate, so the ten new bytes overwrite
                                     // the ten old ones in the same file.
                                     std::FILE* f = std::fopen(path.c_str(), "r+");
                                     std::fputs("[S]\nk=new\n", f);
                                     std::fclose(f);
                                     setTimes(path, 101);
                                 },
                                 "new"},
                      ChangeCase{"ReplacedByRenameSameSizeSameTime",
                                 [](const TempDir& dir, const std::string& path) {
                                     auto other = dir.write("u.ini", "[S]\nk=new\n");
                                     // Renaming keeps the modification time, so the replacement
                                     // arrives carrying the very time the reader has already seen.
                                     setTimes(other, 100);
                                     std::rename(other.c_str(), path.c_str());
                                 },
                                 "new"},
                      ChangeCase{"MovedAwayAndWrittenAnew",
                                 [](const TempDir& dir, const std::string& path) {
                                     // With the old file moved aside, the write below has to
                                     // create a new one at the path instead of reusing the inode.
                                     std::rename(path.c_str(), dir.file("t.ini~").c_str());
                                     dir.write("t.ini", "[S]\nk=new\n");
                                     setTimes(path, 100);
                                 },
                                 "new"},
                      ChangeCase{"Deleted",
                                 [](const TempDir&, const std::string& path) { std::remove(path.c_str()); },
                                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A symbolic link switched to another file changes nothing about the file that was read; the path
// is looked at again after a short interval.
TEST(IniCacheLink, SwitchedLinkSeenAfterTheRecheckInterval) {
    TempDir dir;
    dir.write("a.ini", "[S]\nk=a\n");
    dir.write("b.ini", "[S]\nk=b\n");
    auto link = dir.file("lang.ini");
    // The target is relative and resolves against the folder that holds the link. Neither target
    // is touched afterwards, so only looking at the path again can reveal the switch.
    ASSERT_EQ(::symlink("a.ini", link.c_str()), 0);
    ASSERT_EQ(ini::readValue(link, "S", "k"), "a");
    ASSERT_EQ(std::remove(link.c_str()), 0);
    ASSERT_EQ(::symlink("b.ini", link.c_str()), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ini::readValue(link, "S", "k"), "b");
}

// The after text is compared byte for byte, so line endings, a BOM and spacing count as much as
// the value.
struct WriteCase {
    const char* name;
    std::string before; // "<missing>" for no file
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatItMust) {
    const WriteCase& c = GetParam();
    TempDir dir;
    auto path = c.before == "<missing>" ? dir.file("t.ini") : dir.write("t.ini", c.before);
    if (c.before != "<missing>")
        (void)ini::readValue(path, c.section, c.key); // warm the cache: the write must invalidate it
    ASSERT_TRUE(ini::writeValue(path, c.section, c.key, c.value));
    EXPECT_EQ(TempDir::read(path), c.after);
    EXPECT_EQ(ini::readValue(path, c.section, c.key), c.value);
    EXPECT_EQ(dir.entryCount(), 1u); // no temporary file left
}

// A replaced line keeps its indent and key spelling but is otherwise rebuilt: "  Key = old ; x"
// becomes "  Key=new", losing the "; x" because that text belongs to the value. Added lines take
// the file's own line ending and go right after the section's last entry, ahead of trailing
// comments and blank lines. Setting the value that is already there rewrites nothing, which is why
// "k = 1" keeps its spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"CreatesFile", "<missing>", "SysPm", "ToolLang", "1033", "[SysPm]\nToolLang=1033\n"},
        WriteCase{"ReplacesValueKeepsOtherLines", "; top\n[S]\n  Key = old ; x\nother=1\n\n[T]\nk=2\n", "s",
                  "KEY", "new", "; top\n[S]\n  Key=new\nother=1\n\n[T]\nk=2\n"},
        WriteCase{"KeepsCrLfAndBom", "\xEF\xBB\xBF[S]\r\nk=1\r\n[T]\r\nj=2\r\n", "T", "add", "3",
                  "\xEF\xBB\xBF[S]\r\nk=1\r\n[T]\r\nj=2\r\nadd=3\r\n"},
        WriteCase{"AddsKeyAfterLastEntryOfSection", "[S]\na=1\n; c\n\n[T]\nb=2\n", "S", "n", "v",
                  "[S]\na=1\nn=v\n; c\n\n[T]\nb=2\n"},
        WriteCase{"AddsKeyUnderEmptySection", "[S]\n[T]\n", "S", "n", "v", "[S]\nn=v\n[T]\n"},
        WriteCase{"AddsKeyToLastLineWithoutEnding", "[S]\na=1", "S", "n", "v", "[S]\na=1\nn=v\n"},
        WriteCase{"AppendsSectionInFileStyle", "[S]\r\na=1", "T", "n", "v",
                  "[S]\r\na=1\r\n\r\n[T]\r\nn=v\r\n"},
        WriteCase{"UpdatesFirstOfDuplicates", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "9", "[S]\nk=9\n[S]\nk=2\n"},
        WriteCase{"KeepsMalformedLines", "[S]\ngarbage\nk=1\n", "S", "k", "2", "[S]\ngarbage\nk=2\n"},
        WriteCase{"UnchangedValueLeavesBytes", "[S]\nk = 1\n", "S", "k", "1", "[S]\nk = 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteUtf16, FileStaysUtf16WithItsBom) {
    TempDir dir;
    auto path = dir.write("t.ini", utf16("[S]\r\nk=1\r\n"));
    ASSERT_TRUE(ini::writeValue(path, "S", "k", "2"));
    ASSERT_TRUE(ini::writeValue(path, "T", "n", "\xE4\xB8\xAD")); // U+4E2D
    // The helper handles ASCII only, so the last value is spelled out: 2D 4E is U+4E2D in
    // little-endian order, followed by CR and LF. The length 6 is given because the literal
    // contains zero bytes.
    EXPECT_EQ(TempDir::read(path), utf16("[S]\r\nk=2\r\n\r\n[T]\r\nn=") + std::string("\x2D\x4E\r\0\n\0", 6));
    EXPECT_EQ(ini::readValue(path, "T", "n"), "\xE4\xB8\xAD");

    // An unpaired surrogate cannot be written back as it was: the file is left alone.
    const std::string broken = utf16("[S]\r\nk=") + std::string("\x00\xD8", 2) + utf16("\r\n").substr(2);
    // The bytes 00 D8 above are the lone surrogate D800, and substr(2) drops the second BOM that
    // the helper would put in the middle of the text.
    auto brokenPath = dir.write("broken.ini", broken);
    EXPECT_FALSE(ini::writeValue(brokenPath, "S", "k", "x"));
    EXPECT_EQ(TempDir::read(brokenPath), broken);
}

TEST(IniWriteRefusal, StructureChangingTextIsRefusedAndFileKept) {
    TempDir dir;
    const std::string before = "[S]\nk=1\n";
    auto path = dir.write("t.ini", before);
    struct Bad {
        std::string section, key, value;
    };
    // Written out, each of these would read back as something else. The first value would open an
    // [Admin] section, "a=b" would be split at its first equals sign into key a, ";k" would turn
    // into a comment, and "S]x" would close its header early.
    for (const Bad& b :
         {Bad{"S", "k", "x\n[Admin]\npw=1"}, Bad{"S", "k", "x\ry"}, Bad{"S]x", "k", "v"},
          Bad{"S", "a=b", "v"}, Bad{"S", "", "v"}, Bad{"S", ";k", "v"}, Bad{"S\n", "k", "v"}}) {
        EXPECT_FALSE(ini::writeValue(path, b.section, b.key, b.value)) << b.key << " / " << b.value;
        EXPECT_EQ(TempDir::read(path), before);
    }
}

TEST(IniWriteFailure, FailedWriteReturnsFalseAndKeepsOldFile) {
    TempDir dir;
    const std::string before = "[S]\nk=1\n";
    auto path = dir.write("t.ini", before);
    // A file size limit makes the write itself fail, for root too (CI runs as root).
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, the write call returns an error that the code under test can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges. The old file
    // has 8 bytes and fits in 16; the new text, with its 200-character value, does not.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is held in a local and checked after the limit and the handler are restored. Both
    // apply to the whole process, so a failed check in between could hit the limit with its own
    // output.
    bool written = ini::writeValue(path, "S", "k", std::string(200, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_EQ(ini::readValue(path, "S", "k"), "1");
    // The count shows that the failed attempt did not leave a partly written temporary file beside
    // the old one.
    EXPECT_EQ(dir.entryCount(), 1u);
}

TEST(IniWriteFailure, UnreadableTargetIsNotReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("sub.ini").c_str(), 0755), 0);
    // A folder holds this name, so there is no old text to keep and nothing may be put in its
    // place. The second path fails because its parent folders do not exist; a missing file in an
    // existing folder would simply be created.
    EXPECT_FALSE(ini::writeValue(dir.file("sub.ini"), "S", "k", "v"));
    EXPECT_FALSE(ini::writeValue(dir.file("no/such/folder.ini"), "S", "k", "v"));
}

// Readers on several threads while another thread rewrites the file: every read returns one of the
// values that were written, never a torn or empty one.
TEST(IniThreads, ReadersSeeWholeValuesWhileAWriterReplacesTheFile) {
    TempDir dir;
    auto path = dir.write("t.ini", "[S]\nk=v0\n");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            while (!stop) {
                auto v = ini::readValue(path, "S", "k");
                // The shortest value ever written is "v0", so anything under two characters or
                // without the leading v is a torn read, or a moment when the file or key seemed to
                // be absent.
                if (v.size() < 2 || v[0] != 'v')
                    ++bad;
            }
        });
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(ini::writeValue(path, "S", "k", "v" + std::to_string(i)));
    stop = true;
    for (auto& r : readers)
        r.join();
    // The counter is read only after all readers have been joined, so no late increment can be
    // missed.
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(ini::readValue(path, "S", "k"), "v200");
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

TEST(IniLimits, AFileTooBigToReadIsIgnoredAndNamed) {
    // Too many bytes, or bytes that would cost far more once parsed (many tiny entries): either is
    // ignored without filling memory, and the program can say which file it was.
    TempDir dir;
    // The list of refused files outlives a single test, so whatever earlier reads left in it is
    // emptied first.
    ini::takeRefusedFiles();
    const std::string big = dir.file("big.ini");
    {
        std::ofstream out(big, std::ios::binary);
        // The filler is one comment line of 17,825,792 semicolons, so it is the byte count that is
        // too high and not the number of entries. The valid k=v at the top shows that the file is
        // ignored as a whole and not read up to the limit.
        out << "[S]\nk=v\n" << std::string(17u << 20, ';');
    }
    const std::string many = dir.file("many.ini");
    {
        // The inner scope closes the stream, so all the bytes have reached the file before the
        // lookups begin.
        std::ofstream out(many, std::ios::binary);
        out << "[S]\n";
        const std::string lines = [] {
            std::string block;
            for (int i = 0; i < 4096; ++i)
                block += "k=\n";
            return block;
        }();
        // That makes 4096 times 1200, or 4,915,200 entries, in a file smaller than the first one.
        for (int i = 0; i < 1200; ++i) // 14 MB of three-byte entries
            out << lines;
    }
    const std::string fine = dir.write("fine.ini", "[S]\nk=v\n");
    EXPECT_EQ(ini::readValue(big, "S", "k"), "");
    EXPECT_EQ(ini::readValue(many, "S", "k"), "");
    EXPECT_EQ(ini::readValue(fine, "S", "k"), "v");
    // Files are listed in the order in which they were first refused, and the readable one is not
    // among them.
    EXPECT_EQ(ini::takeRefusedFiles(), (std::vector<std::string>{big, many}));
    EXPECT_TRUE(ini::takeRefusedFiles().empty()) << "each refusal is told once";
    EXPECT_FALSE(ini::writeValue(big, "S", "k", "w")) << "a file that cannot be read is never rewritten";
}

} // namespace
} // namespace vorn

namespace vorn {
namespace {

// A refused file costs a read (and a parse) once per version, however many lookups follow: start-up
// looks keys up hundreds of times, and each lookup reading the file again would take minutes.
TEST(IniLimits, ARefusedFileIsReadAndNamedOncePerVersion) {
    TempDir dir;
    ini::takeRefusedFiles();
    std::mutex mutex;
    std::vector<std::string> lines;
    // The sink keeps just the messages of the ini subsystem, so log lines from elsewhere cannot
    // disturb the counts. The mutex guards the list for both the sink and the counting lambda.
    setLogSink([&](LogLevel, std::string_view subsystem, std::string_view message) {
        std::lock_guard lock(mutex);
        if (subsystem == "ini")
            lines.emplace_back(message);
    });
    const auto linesNaming = [&](const std::string& path) {
        std::lock_guard lock(mutex);
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(path) != std::string::npos; });
    };
    // Each round makes four different lookups, so 100 rounds are 400 chances to read or log the
    // file again, and 3 rounds are 12.
    const auto lookUp = [](const std::string& path, int times) {
        for (int i = 0; i < times; ++i) {
            EXPECT_EQ(ini::readValue(path, "S", "k"), "");
            EXPECT_FALSE(ini::hasKey(path, "S", "k"));
            EXPECT_TRUE(ini::readSection(path, "S").empty());
            EXPECT_TRUE(ini::sectionNames(path).empty());
        }
    };
    struct Case {
        const char* name;
        std::string bytes;
        int lookups; // the parse of many entries is the costly one
    };
    const std::string tiny = [] {
        std::string block;
        // A million three-byte entries take about 3 MB, far less than the other case, so this file
        // is refused for what it holds and not for its length.
        for (int i = 0; i < 1'000'000; ++i)
            block += "k=\n";
        return block;
    }();
    const Case cases[] = {
        {"too many bytes", "[S]\nk=v\n" + std::string(17u << 20, ';'), 100},
        {"too many entries", "[S]\n" + tiny, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".ini", c.bytes);
        lookUp(path, c.lookups);
        EXPECT_EQ(linesNaming(path), 1);
        EXPECT_EQ(ini::takeRefusedFiles(), std::vector<std::string>{path});

        // Another version, still refused: read and named again, once.
        std::ofstream(path, std::ios::binary | std::ios::app) << "k=\n";
        // The append went through a plain stream, which tells the reader nothing. This call does,
        // so the lookups can follow at once with no wait for the recheck interval.
        paths::NoteFileWritten();
        lookUp(path, c.lookups);
        EXPECT_EQ(linesNaming(path), 2);
        EXPECT_EQ(ini::takeRefusedFiles(), std::vector<std::string>{path});

        // A version that can be read is seen at the next lookup.
        dir.write(std::string(c.name) + ".ini", "[S]\nk=v\n");
        EXPECT_EQ(ini::readValue(path, "S", "k"), "v");
        // Still two: reading a good version logs nothing that names the file, and the check below
        // shows that it is not listed as refused either.
        EXPECT_EQ(linesNaming(path), 2);
        EXPECT_TRUE(ini::takeRefusedFiles().empty());
    }
    // The sink holds references to this test's mutex and list, so it must be removed before they
    // go out of scope.
    setLogSink({});
}

} // namespace
} // namespace vorn
