/*
 * Exercises a printer list kept as text, one entry per line with fields parted by bars, in two
 * layers: functions that parse, format and check a single line, and PrinterListFile, which loads
 * and rewrites a whole file. The line tests work on values alone. The file tests share a fixture
 * that gives each test its own folder and handles raw bytes, so line endings and blank lines are
 * compared exactly. They write a starting file, call the list, then look at the result through
 * Load or straight from disk. Refused changes and unreadable lists must leave what is on disk as
 * it was.
 */
#include "printers/printer_list.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

class PrinterListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep folders apart when tests run in parallel;
        // with a shared folder, one test's remove_all would delete the files another is using.
        dir_ = fs::temp_directory_path() / ("vorn-printers-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that crashed skips TearDown, and its process id can come round again, so leftovers
        // are cleared first. remove_all does not fail when the folder is absent.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "PrinterList.txt").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode keeps "\r\n" exactly as given. The temporary stream is closed at the end of the
    // statement, so the bytes are in the file before the list under test opens it.
    void write(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    // A missing file gives an empty string just as an empty file does, so an empty result does not
    // show that the file exists.
    std::string read() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path dir_;
    std::string path_;
};

// Missing fields come back empty and a sixth field is dropped. A carriage return at the end
// belongs to the line ending, not to the last field: "note\r" gives the note "note".
TEST(PrinterLine, ParsesEveryShape) {
    struct Case {
        const char* line;
        PrinterEntry expected;
    } cases[] = {
        {"VL-420|USB|USB||", {"VL-420", "USB", "USB", "", ""}},
        {"VL-420|NET|NET,192.168.0.33|shop|A2", {"VL-420", "NET", "NET,192.168.0.33", "shop", "A2"}},
        {"VL-420|COM|COM3,BAUDRATE_9600", {"VL-420", "COM", "COM3,BAUDRATE_9600", "", ""}},
        {"VL-420|LPT|LPT1|note\r", {"VL-420", "LPT", "LPT1", "note", ""}},
        {"VL-420", {"VL-420", "", "", "", ""}},
        {"a|b|c|d|e|f", {"a", "b", "c", "d", "e"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePrinterLine(c.line), c.expected) << c.line;
}

// The column count alone decides how many fields are written, not whether they are empty. With no
// count given all five go out, so two empty trailing fields still leave "||" at the end.
TEST(PrinterLine, FormatWritesTrailingFieldsByColumnCount) {
    PrinterEntry e{"M", "USB", "USB", "n", "v"};
    EXPECT_EQ(FormatPrinterLine(e, 5), "M|USB|USB|n|v");
    EXPECT_EQ(FormatPrinterLine(e, 4), "M|USB|USB|n");
    EXPECT_EQ(FormatPrinterLine(e, 3), "M|USB|USB");
    EXPECT_EQ(FormatPrinterLine(PrinterEntry{"M", "USB", "USB", "", ""}), "M|USB|USB||");
}

// The result converts to true when there is something to object to, so EXPECT_FALSE means the
// entry was accepted. A bar would add a field and a newline would split the entry into two lines.
TEST(PrinterLine, ValidationRefusesWhatWouldShiftFields) {
    PrinterEntry ok{"M", "NET", "NET,10.0.0.1", "front desk", "A1"};
    EXPECT_FALSE(ValidatePrinterEntry(ok));
    auto bar = ok;
    bar.Notes = "left|right";
    EXPECT_TRUE(ValidatePrinterEntry(bar));
    auto newline = ok;
    newline.Notes = "two\nlines";
    EXPECT_TRUE(ValidatePrinterEntry(newline));
    // One past the limit. 65 characters are refused here while 64 three-byte characters pass
    // below, so the length is counted in characters and not in bytes.
    auto longNote = ok;
    longNote.Notes = std::string(65, 'x');
    EXPECT_TRUE(ValidatePrinterEntry(longNote));
    auto cjkNote = ok;
    cjkNote.Notes.clear();
    for (int i = 0; i < 64; ++i)
        cjkNote.Notes += "\xE5\xBA\x97"; // 64 characters, 192 bytes
    EXPECT_FALSE(ValidatePrinterEntry(cjkNote));
}

// Takes the count before the delete and the deleted index, and gives the index to use next. The
// same index stays while an entry follows; deleting index 2 of 3 falls back to 1, and deleting the
// only entry gives -1.
TEST(PrinterLine, IndexAfterDelete) {
    EXPECT_EQ(IndexAfterDelete(3, 0), 0);
    EXPECT_EQ(IndexAfterDelete(3, 1), 1);
    EXPECT_EQ(IndexAfterDelete(3, 2), 1);
    EXPECT_EQ(IndexAfterDelete(1, 0), -1);
}

TEST_F(PrinterListTest, BlankOrMissingFileIsRecreatedWithTheFirstModelOnUsb) {
    // The second content holds only spaces, tabs and line ends, which counts as blank just like a
    // file of no bytes.
    for (const std::string& content : {std::string(), std::string("\r\n  \r\n\t\n")}) {
        write(content);
        PrinterListFile list(path_);
        auto entries = list.Load("VL-420");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], (PrinterEntry{"VL-420", "USB", "USB", "", ""}));
        // The recreated file starts directly with its entry, without the empty first line that
        // Save writes.
        EXPECT_EQ(read(), "VL-420|USB|USB||\r\n");
    }
    fs::remove(path_);
    EXPECT_EQ(PrinterListFile(path_).Load("X").size(), 1u);
}

TEST_F(PrinterListTest, SaveBeginsWithEmptyLineAndLoadingKeepsPositions) {
    write("A|USB|USB\nB|NET|NET,1.2.3.4|n|v\n");
    PrinterListFile list(path_);
    auto entries = list.Load("A");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Notes, "");
    ASSERT_TRUE(list.Save(entries));
    // The bare "\n" endings become "\r\n", and the three-field line of A gains its two empty
    // fields, hence "A|USB|USB||".
    EXPECT_EQ(read(), "\r\nA|USB|USB||\r\nB|NET|NET,1.2.3.4|n|v\r\n");
    auto again = list.Load("A");
    EXPECT_EQ(again, entries);
    // Modify of the second entry addresses the second non-empty line despite the leading blank one.
    ASSERT_TRUE(list.Replace(1, {"B", "NET", "NET,1.2.3.4", "n2", "v"}));
    EXPECT_EQ(list.Load("A")[1].Notes, "n2");
}

TEST_F(PrinterListTest, AppendReplaceRemove) {
    write("A|USB|USB||\r\n");
    PrinterListFile list(path_);
    ASSERT_TRUE(list.Append({"B", "LPT", "LPT1", "", ""}));
    ASSERT_TRUE(list.Append({"C", "COM", "COM1,BAUDRATE_115200", "x", "y"}));
    EXPECT_EQ(list.Load("A").size(), 3u);
    // Three entries make 0 to 2 the valid indexes, so 3 is the first one past the end.
    EXPECT_FALSE(list.Replace(3, {"D", "USB", "USB", "", ""}));
    EXPECT_FALSE(list.Replace(-1, {"D", "USB", "USB", "", ""}));
    ASSERT_TRUE(list.Remove(1));
    auto entries = list.Load("A");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].Model, "C");
    ASSERT_TRUE(list.Remove(0));
    EXPECT_FALSE(list.Remove(0)) << "the last entry is never deleted";
    EXPECT_EQ(list.Load("A").size(), 1u);
}

// The bar in the notes makes both entries invalid. Raw bytes are compared because even saving the
// same entries again would show, as an added empty first line.
TEST_F(PrinterListTest, RefusedEntryLeavesTheFileAsItWas) {
    write("A|USB|USB||\r\nB|USB|USB||\r\n");
    const auto before = read();
    PrinterListFile list(path_);
    EXPECT_FALSE(list.Append({"C", "USB", "USB", "a|b", ""}));
    EXPECT_FALSE(list.Replace(0, {"C", "USB", "USB", "a|b", ""}));
    EXPECT_EQ(read(), before);
}

// The 70-character note is longer than ValidatePrinterEntry accepts, yet removing another entry
// must write it back unchanged. Applying the length limit to every line on a rewrite would make
// such a list impossible to edit.
TEST_F(PrinterListTest, HandEditedEntriesDoNotStopADelete) {
    const std::string longNote(70, 'n');
    write("A|USB|USB|" + longNote + "|\r\n|NET|NET,1.2.3.4||\r\nC|USB|USB||\r\n");
    PrinterListFile list(path_);
    ASSERT_TRUE(list.Remove(2));
    EXPECT_EQ(read(), "\r\nA|USB|USB|" + longNote + "|\r\n|NET|NET,1.2.3.4||\r\n");
    // A bar is still refused by Save, since it would not survive the round trip: "A|USB|USB|x|y|"
    // would load with "x" as the note and "y" as the fifth field.
    EXPECT_FALSE(list.Save({{"A", "USB", "USB", "x|y", ""}}));
}

TEST_F(PrinterListTest, AListThatCannotBeReadIsReportedAndNeverWritten) {
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    // A good line comes before the 70000-byte one, so this also shows that one impossible line
    // makes the whole list unreadable instead of yielding the entries before it.
    const std::string overlong = "A|USB|USB||\r\n" + std::string(70000, 'n') + "\r\n";
    const Case cases[] = {
        {"a folder", [&] { fs::create_directories(path_); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }},
        {"a line no entry can be", [&] { write(overlong); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before leaves a folder, a FIFO or a file at the same path, and it has to go
        // before the next one can be made.
        fs::remove_all(path_);
        c.make();
        const auto before = fs::status(path_).type();
        // Only a regular file is read, because opening a FIFO that has no writer would block the
        // test. For the other cases the file type is what gets compared.
        const std::string content = fs::is_regular_file(path_) ? read() : std::string();
        PrinterListFile list(path_);
        // Starts at the opposite of the expected value, so the check below proves that Load set
        // it.
        ListReadStatus status = ListReadStatus::Ok;
        EXPECT_TRUE(list.Load("X", &status).empty());
        EXPECT_EQ(status, ListReadStatus::Unreadable);
        EXPECT_FALSE(list.Append({"B", "USB", "USB", "", ""}));
        EXPECT_FALSE(list.Replace(0, {"B", "USB", "USB", "", ""}));
        EXPECT_FALSE(list.Remove(0));
        EXPECT_EQ(fs::status(path_).type(), before);
        if (fs::is_regular_file(path_)) {
            EXPECT_EQ(read(), content);
        }
    }
}

TEST_F(PrinterListTest, ABigListLoadsWhole) {
    // Tens of thousands of printers: no size of ours refuses them.
    std::string content;
    const int count = 82101;
    for (int i = 0; i < count; ++i)
        content += "Dulo-330|NET|NET,10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                   "." + std::to_string(i % 256) + "|rack and shelf number " + std::to_string(i) + "|0\r\n";
    // Guards the premise of the test: 4u << 20 is 4194304 bytes, and a shorter line text above
    // could bring the list under that size unnoticed.
    ASSERT_GT(content.size(), 4u << 20);
    write(content);
    PrinterListFile list(path_);
    ListReadStatus status = ListReadStatus::Missing;
    const auto entries = list.Load("X", &status);
    EXPECT_EQ(status, ListReadStatus::Ok);
    ASSERT_EQ(entries.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(entries.back().Notes, "rack and shelf number 82100");
    EXPECT_EQ(read(), content) << "loading never rewrites a list it read";
}

TEST_F(PrinterListTest, UnwritableFolderFailsWithoutTouchingTheList) {
    write("A|USB|USB||\r\n");
    // The parent folder does not exist, so Load cannot create its default entry as it does for a
    // missing file in an existing folder, and returns an empty list.
    PrinterListFile list((dir_ / "missing-folder" / "PrinterList.txt").string());
    EXPECT_FALSE(list.Append({"B", "USB", "USB", "", ""}));
    EXPECT_TRUE(list.Load("A").empty()) << "nothing can be created there either";
}

} // namespace
} // namespace vorn
