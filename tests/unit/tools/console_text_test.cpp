// The command console's page conversions, control-code sets, field rules and key filters.

#include "platform/text_fill.h"
#include "platform/text_source.h"
#include "tools/console_text.h"
#include "unit/shipped_texts.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vorn {
namespace {

// Feeds literal pages, field values, keys and files to the console's text helpers and compares the
// bytes, texts and messages with tables. Most messages and captions come from the five entries of
// kTexts, so an expected message is a template with its values filled in; the last test uses
// shipped texts instead. Set finds the control-code set that a test passes by pointer, and a null
// pointer there means that placeholders are plain characters. The two file tests work in the
// temporary directory under names holding the process id and remove what they wrote.
const MapTextSource kTexts({{"FormCommandTest_MSGCommandError", "Command Error!"},
                            {"_Err_CodePage", "Code page {0} lacks {1}"},
                            {"FormCommandTest_MSGNotText", "No text in {0}"},
                            {"FormPrintTextLabel_lblControlCode", "Codes"},
                            {"FormPrintTextLabel_lblAlternate2", "Alt 2"}});

// Returns a reference so that tests can take the address. Comparing it with FindControlCodeSet
// therefore checks for the same object, which needs the lookup to hand out one lasting object per
// name.
const ControlCodeSet& Set(std::string_view name) {
    const ControlCodeSet* set = FindControlCodeSet(name);
    EXPECT_NE(set, nullptr) << name;
    return *set;
}

using Bytes = std::vector<std::uint8_t>;

TEST(ConsoleText, HexadecimalPagesToBytes) {
    struct Case {
        const char* text;
        const ControlCodeSet* dpl;
        Bytes bytes;
        // Pieces whose value does not fit one byte, with their zero-based position in the page.
        std::vector<HexPiece> truncated;
    };
    const ControlCodeSet* alt2 = &Set("alternate-2");
    // Blanks, commas, tabs and line breaks separate pieces, and empty pieces vanish. A value that
    // is too large keeps its low byte, so 1234 sends 34. Placeholders are replaced before the
    // split: "<STX>4C" becomes the single piece 7E4C and sends only 4C, while a blank after the
    // placeholder gives two bytes.
    const Case cases[] = {
        {"0x1B,0x40", nullptr, {0x1B, 0x40}, {}},
        {"1B  40", nullptr, {0x1B, 0x40}, {}},
        {" 1b 40 \r\n0d\n0A\t", nullptr, {0x1B, 0x40, 0x0D, 0x0A}, {}},
        {"1234", nullptr, {0x34}, {{0, "1234"}}},
        {"1B 140 F", nullptr, {0x1B, 0x40, 0x0F}, {{1, "140"}}},
        {"<STX> 4C <CR>", alt2, {0x7E, 0x4C, 0x7C}, {}},
        {"<STX>4C", alt2, {0x4C}, {{0, "7E4C"}}},
        {"<Count By> 30", alt2, {0x40, 0x30}, {}},
        {"", nullptr, {}, {}},
        {" , ", nullptr, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConsoleBytes result = CreateSendByteArray(kTexts, c.text, c.dpl);
        // Truncation is no failure: rows that list truncated pieces still convert.
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.bytes, c.bytes);
        EXPECT_EQ(result.truncated, c.truncated);
    }
}

TEST(ConsoleText, ABadHexadecimalPieceSendsNothingAndIsNamed) {
    struct Case {
        const char* text;
        const ControlCodeSet* dpl;
        HexPiece bad;
    };
    // The prefix 0x is accepted only with a small x, and a sign is refused too.
    const Case cases[] = {
        {"1B 4G 40", nullptr, {1, "4G"}},
        {"1B 0X40", nullptr, {1, "0X40"}},
        {"<STX>4C", nullptr, {0, "<STX>4C"}}, // placeholders mean nothing to other printers
        {"1B,-1", nullptr, {1, "-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConsoleBytes result = CreateSendByteArray(kTexts, c.text, c.dpl);
        EXPECT_FALSE(result.ok);
        // One bad piece discards the good ones as well: in the first row the valid 1B is not
        // returned either.
        EXPECT_TRUE(result.bytes.empty());
        // Stops the test here, because the next check dereferences the optional.
        ASSERT_TRUE(result.badPiece);
        EXPECT_EQ(*result.badPiece, c.bad);
        // The first row gives "Command Error!1|4G".
        EXPECT_EQ(result.message, "Command Error!" + std::to_string(c.bad.position) + "|" + c.bad.piece);
    }
}

TEST(ConsoleText, TextPagesToBytes) {
    struct Case {
        const char* text;
        const ControlCodeSet* dpl;
        Bytes bytes;
    };
    // The same placeholder gives 02 in the standard set and 7E in the alternate one; without a set
    // its five characters are sent as typed. A lone line feed becomes CR LF, but an existing CR LF
    // is not doubled.
    const Case cases[] = {
        {"<STX>L", &Set("standard"), {0x02, 0x4C}},
        {"<SOH><STX><CR><ESC><Count By>", &Set("standard"), {0x01, 0x02, 0x0D, 0x1B, 0x5E}},
        {"<STX>L<STX>L", &Set("alternate"), {0x7E, 0x4C, 0x7E, 0x4C}},
        {"<STX>L", nullptr, {'<', 'S', 'T', 'X', '>', 'L'}},
        {"A\nB\r\nC", nullptr, {'A', '\r', '\n', 'B', '\r', '\n', 'C'}},
        {"Ä", nullptr, {0xC4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ConsoleBytes result = TextSendBytes(kTexts, c.text, c.dpl, 1252);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.bytes, c.bytes);
    }
    // One character outside the code page refuses the whole page, although a and b could be
    // encoded.
    const ConsoleBytes lacking = TextSendBytes(kTexts, "a测b", nullptr, 1252);
    EXPECT_FALSE(lacking.ok);
    EXPECT_TRUE(lacking.bytes.empty());
    EXPECT_EQ(lacking.message, "Code page 1252 lacks 测");
}

TEST(ConsoleText, SwitchingTheDataType) {
    struct Case {
        const char* name;
        const char* page;
        ConsoleDataType to;
        bool dpl;
        bool ok;
        const char* text;
    };
    // Hexadecimal text has a blank after each byte, the last one included. A line feed becomes 0D
    // 0A on the way to hexadecimal and a single line feed again on the way back, so the first two
    // rows are a round trip.
    const Case cases[] = {
        {"text to hex", "AB\n", ConsoleDataType::Hex, false, true, "41 42 0D 0A "},
        {"hex to text", "41 42 0D 0A ", ConsoleDataType::Text, false, true, "AB\n"},
        {"hex to text, ANSI byte", "C4", ConsoleDataType::Text, false, true, "Ä"},
        {"DPL printer empties the page", "<STX>L", ConsoleDataType::Hex, true, true, ""},
        {"bad piece keeps the page", "41 ZZ", ConsoleDataType::Text, false, false, "41 ZZ"},
        {"character the code page lacks keeps the page", "测", ConsoleDataType::Hex, false, false, "测"},
        {"empty page", "", ConsoleDataType::Hex, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PageConversion result = ConvertPage(kTexts, c.page, c.to, c.dpl, 1252);
        EXPECT_EQ(result.ok, c.ok);
        // A refused conversion returns the page unchanged, so the text can be checked in each row.
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.message.empty(), c.ok);
    }
    // Bytes that are no text in a multi-byte code page are refused, not shown as "?".
    const PageConversion broken = ConvertPage(kTexts, "B2", ConsoleDataType::Text, false, 936);
    // B2 is a lead byte in code page 936 and forms no character without a second byte.
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(broken.message, "No text in 936");
}

TEST(ConsoleText, CodeButtonsInsertTheCodeOrThePlaceholder) {
    // The index counts from zero. The hexadecimal form ends with a blank, so the next insertion
    // starts a new piece instead of joining this one into a value above one byte.
    EXPECT_EQ(ControlCodeInsertion(&Set("alternate-2"), 2, ConsoleDataType::Hex), "7C ");
    EXPECT_EQ(ControlCodeInsertion(&Set("standard"), 1, ConsoleDataType::Hex), "02 ");
    EXPECT_EQ(ControlCodeInsertion(&Set("standard"), 4, ConsoleDataType::Text), "<Count By>");
    EXPECT_FALSE(ControlCodeInsertion(nullptr, 0, ConsoleDataType::Hex));
}

TEST(ConsoleText, ControlCodeSetsAndTheirSwitchCommand) {
    // The command starts with the STX code of the set in force, 02 or 7E, and ends with a
    // character for the wanted set: S, 1 or 2.
    EXPECT_EQ(ControlCodeSetCommand(&Set("standard"), Set("alternate-2")),
              (Bytes{0x02, 'K', 'c', 'C', 'C', '2'}));
    EXPECT_EQ(ControlCodeSetCommand(&Set("alternate"), Set("standard")),
              (Bytes{0x7E, 'K', 'c', 'C', 'C', 'S'}));
    EXPECT_EQ(ControlCodeSetCommand(&Set("alternate-2"), Set("alternate")),
              (Bytes{0x7E, 'K', 'c', 'C', 'C', '1'}));
    // With no known current set the leading byte is zero.
    EXPECT_EQ(ControlCodeSetCommand(nullptr, Set("standard")), (Bytes{0x00, 'K', 'c', 'C', 'C', 'S'}));
    // Blanks and line ends around the name are ignored, while an empty or unknown name finds no
    // set.
    EXPECT_EQ(FindControlCodeSet(" alternate\r\n"), &Set("alternate"));
    EXPECT_EQ(FindControlCodeSet(""), nullptr);
    EXPECT_EQ(FindControlCodeSet("custom"), nullptr);
    EXPECT_EQ(ControlCodeCaption(kTexts, &Set("alternate-2")), "Codes:Alt 2");
    EXPECT_EQ(ControlCodeCaption(kTexts, nullptr), "Codes:");
}

TEST(ConsoleText, FieldsWhenLeft) {
    // The read length is held between 1 and 256, and an empty field counts as the minimum.
    const std::pair<const char*, const char*> reads[] = {{"300", "256"}, {"256", "256"}, {"0", "1"},
                                                         {"", "1"},      {"12", "12"},   {"999", "256"}};
    for (const auto& [typed, shown] : reads)
        EXPECT_EQ(CorrectReadLength(typed), shown) << typed;
    // An interval below 100, or an empty one, is raised to 100; 999999 passes unchanged.
    const std::pair<const char*, const char*> intervals[] = {
        {"50", "100"}, {"100", "100"}, {"", "100"}, {"1000", "1000"}, {"999999", "999999"}};
    for (const auto& [typed, shown] : intervals)
        EXPECT_EQ(CorrectInterval(typed), shown) << typed;
}

TEST(ConsoleText, KeyFilters) {
    for (int key : std::initializer_list<int>{8, 13, ' ', '0', '9', 'A', 'F', 'a', 'f', 127})
        EXPECT_TRUE(AcceptsHexKey(key)) << key;
    // The comma and the x are refused as keys although the page conversion accepts both in
    // "0x1B,0x40".
    for (int key : std::initializer_list<int>{'G', 'g', 'x', ',', '<', '\t'})
        EXPECT_FALSE(AcceptsHexKey(key)) << key;
    for (int key : std::initializer_list<int>{8, 13, '0', '9', 127})
        EXPECT_TRUE(AcceptsDigitKey(key)) << key;
    for (int key : std::initializer_list<int>{' ', 'a', '-'})
        EXPECT_FALSE(AcceptsDigitKey(key)) << key;
}

TEST(ConsoleText, LoadingAFileIntoAPage) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("vorn-console-" + std::to_string(::getpid()) + ".txt");
    {
        // Binary mode keeps the mixed line ends as written, and the enclosing block closes the
        // stream before the file is loaded.
        std::ofstream out(file, std::ios::binary);
        out << "SIZE 40 mm\nCLS\r\nPRINT 1";
    }
    LoadedPage page = LoadConsoleFile(file.string(), ConsoleDataType::Text, 1252);
    ASSERT_TRUE(page.ok) << static_cast<int>(page.problem);
    // Each line end becomes CR LF, and the last line, which has none in the file, gets one too.
    EXPECT_EQ(page.text, "SIZE 40 mm\r\nCLS\r\nPRINT 1\r\n");
    page = LoadConsoleFile(file.string(), ConsoleDataType::Hex, 1252);
    ASSERT_TRUE(page.ok);
    // Four bytes take three characters each, so twelve characters cover the word SIZE.
    EXPECT_EQ(page.text.substr(0, 12), "53 49 5A 45 ");
    std::filesystem::remove(file);

    page = LoadConsoleFile(file.string(), ConsoleDataType::Hex, 1252);
    EXPECT_FALSE(page.ok);
    EXPECT_EQ(page.problem, ConsoleFileProblem::Missing);
}

TEST(ConsoleText, AFileThatGivesNoPageIsNamedInTheUsersLanguage) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vorn-console-dir-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string big = (dir / "big.prn").string();
    // One byte over the limit is the smallest size that must be refused. The unnamed stream closes
    // at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(big, std::ios::binary) << std::string(kMaxConsoleFileBytes + 1, 'A');
    const std::string missing = (dir / "none.prn").string();
    struct Case {
        std::string path;
        ConsoleFileProblem problem;
        const char* key;
        // Values for the numbered places in the message. It stays empty for a missing file, whose
        // message is the text, a blank and the path.
        std::vector<std::string> values;
    };
    // /proc/self/mem is a regular file whose first read fails: a file that is there but cannot be read,
    // whoever runs the test.
    const Case cases[] = {
        {missing, ConsoleFileProblem::Missing, "_Err_FileNotExist", {}},
        {big, ConsoleFileProblem::TooLarge, "_Err_FileLargerThanMB", {big, "1"}},
        {dir.string(), ConsoleFileProblem::NotRegularFile, "_Err_FileNotRegular", {dir.string()}},
        {"/proc/self/mem", ConsoleFileProblem::Unreadable, "_Err_FileUnreadable", {"/proc/self/mem"}},
    };
    for (const char* section : {"2052", "1033", "1028"}) {
        const test::ShippedTexts texts(section);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(section) + " " + c.key);
            const LoadedPage page = LoadConsoleFile(c.path, ConsoleDataType::Text, 1252);
            EXPECT_FALSE(page.ok);
            EXPECT_EQ(page.problem, c.problem);
            const std::string text = texts.textOf(c.key);
            // The expected message is built from this same text, so a key absent from a section
            // could otherwise go unnoticed.
            ASSERT_FALSE(text.empty());
            const std::string expected =
                c.problem == ConsoleFileProblem::Missing
                    ? text + " " + c.path
                    : (c.values.size() == 1 ? FillNumbered(text, {c.values[0]})
                                            : FillNumbered(text, {c.values[0], c.values[1]}));
            EXPECT_EQ(ConsoleFileMessage(texts, c.path, page.problem), expected);
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace vorn
