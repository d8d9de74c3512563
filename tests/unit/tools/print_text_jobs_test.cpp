// The jobs of the print-text windows byte for byte, the size fields, the language box list and the
// receipt window's choice of job.

#include "platform/text_source.h"
#include "tools/print_text.h"
#include "tools/print_text_jobs.h"
#include "tools/user_text.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Keeps the text of each write and drops its code page, which the tests check separately where it
// matters.
std::vector<std::string> Texts(const std::vector<JobWrite>& writes) {
    std::vector<std::string> texts;
    for (const auto& w : writes)
        texts.push_back(w.text);
    return texts;
}

// A label job with both code pages at 1252 and the font, Lirnox, UTF-8 and form flags at their
// defaults. Sizes are strings because they come as typed into the fields.
LabelJobInput Label(std::vector<std::string> lines, std::string width = "30", std::string height = "30") {
    LabelJobInput in;
    in.lines = std::move(lines);
    in.width = std::move(width);
    in.height = std::move(height);
    in.ansiCodePage = 1252;
    in.textCodePage = 1252;
    return in;
}

TEST(PrintTextJobs, TsplLabelIsFiveWritesForTwoLines) {
    // Clear, size, one TEXT per line, print: two lines make five writes. The first line stands at
    // y = 10 and each further one 54 lower, so the second is at 64.
    const auto writes = TsplLabelJob(Label({"A", "B"}, "40", "30"));
    EXPECT_EQ(Texts(writes),
              (std::vector<std::string>{"CLS\r\n", "SIZE 40 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"A\"\r\n",
                                        "TEXT 10,64,\"0\",0,1,1,\"B\"\r\n", "PRINT 1\r\n"}));
    for (const auto& w : writes)
        EXPECT_EQ(w.codePage, 1252);
}

TEST(PrintTextJobs, TsplLabelVariants) {
    struct Case {
        const char* name;
        LabelJobInput in;
        std::vector<std::string> expected;
    };
    // The blanks around 48 are deliberate: the SIZE command has to come out without them.
    auto vector = Label({"A"}, " 48 ", "30");
    vector.vectorFont = true;
    // Two settings belong together here: utf8 selects the commands, and textCodePage 65001, the
    // Windows number for UTF-8, selects the encoding of the line.
    auto lirnoxUtf8 = Label({"Ä"});
    lirnoxUtf8.lirnox = true;
    lirnoxUtf8.utf8 = true;
    lirnoxUtf8.textCodePage = 65001;
    // The Lirnox flag alone must change nothing; the viet_mode command and font "Z" appear when
    // utf8 is set as well.
    auto lirnoxAnsi = Label({"A"});
    lirnoxAnsi.lirnox = true;
    // The blank line still gets a TEXT command, so "C" lands at 10 + 2 * 54 = 118 and not at 64.
    // Double quotes delimit the TSPL string, so one inside the line is sent as \["] to keep it
    // from ending the string early.
    const Case cases[] = {
        {"blank middle line keeps its place",
         Label({"A", "", "C"}),
         {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"A\"\r\n",
          "TEXT 10,64,\"0\",0,1,1,\"\"\r\n", "TEXT 10,118,\"0\",0,1,1,\"C\"\r\n", "PRINT 1\r\n"}},
        {"vector font, fields trimmed",
         vector,
         {"CLS\r\n", "SIZE 48 mm,30 mm\r\n", "TEXT 10,10,\"9\",0,50,50,\"A\"\r\n", "PRINT 1\r\n"}},
        {"UTF-8 job of a Lirnox model",
         lirnoxUtf8,
         {"\x1B\x1C& V1 setval \"viet_mode\" \"2\"\r\n", "CLS\r\n", "SIZE 30 mm,30 mm\r\n",
          "TEXT 10,10,\"Z\",0,1,1,\"Ä\"\r\n", "PRINT 1\r\n"}},
        {"Lirnox model without UTF-8",
         lirnoxAnsi,
         {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"A\"\r\n", "PRINT 1\r\n"}},
        {"a quote in the line is escaped",
         Label({"say \"hi\""}),
         {"CLS\r\n", "SIZE 30 mm,30 mm\r\n", "TEXT 10,10,\"0\",0,1,1,\"say \\[\"]hi\\[\"]\"\r\n",
          "PRINT 1\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Texts(TsplLabelJob(c.in)), c.expected);
    }
    // The UTF-8 line travels in UTF-8 whatever the ANSI code page; the commands in ANSI.
    const auto writes = TsplLabelJob(lirnoxUtf8);
    // The viet_mode write comes first in this job, which puts CLS at index 1 and the TEXT line at
    // index 3.
    EXPECT_EQ(writes[3].codePage, 65001);
    EXPECT_EQ(writes[1].codePage, 1252);
}

TEST(PrintTextJobs, CpclLabelOfThePortablePrinters) {
    auto in = Label({"X"}, "48", "30");
    in.form = true;
    // Millimetres become dots at 8 per millimetre: height 30 gives 240, width 48 gives 384. FORM
    // shares a write with PRINT.
    EXPECT_EQ(Texts(CpclLabelJob(in)),
              (std::vector<std::string>{"! 0 200 200 240 1\r\n", " PW 384\r\n", "TEXT 5 0 10 10 X\r\n",
                                        "FORM\r\nPRINT\r\n"}));
    // Sizes that are no numbers fall back instead of failing: width to 576 dots, which is 72 mm,
    // and height to 1680 dots, which is 210 mm.
    auto noNumbers = Label({"X", "Y"}, "", "abc");
    EXPECT_EQ(Texts(CpclLabelJob(noNumbers)),
              (std::vector<std::string>{"! 0 200 200 1680 1\r\n", " PW 576\r\n", "TEXT 5 0 10 10 X\r\n",
                                        "TEXT 5 0 10 64 Y\r\n", "PRINT\r\n"}));
}

TEST(PrintTextJobs, OneCpclLabelPerLine) {
    // Each line becomes a complete label in a single write. The size fields play no part: a height
    // of 30 mm would be 240 dots, but the header says 80.
    EXPECT_EQ(Texts(CpclLabelPerLineJob(Label({"A", "B"}))),
              (std::vector<std::string>{"! 0 200 200 80 1\r\nTEXT 5 0 30 40 A\r\nPRINT\r\n",
                                        "! 0 200 200 80 1\r\nTEXT 5 0 30 40 B\r\nPRINT\r\n"}));
}

TEST(PrintTextJobs, ReceiptJobs) {
    // Builds the input of one job type from a common base, then lets the case change it. The text
    // is given twice, as lines and as a whole, and a case that alters one has to alter the one its
    // type reads: the EPL quote case changes lines alone and the output follows.
    auto in = [](int type, auto change) {
        ReceiptJobInput job;
        job.type = type;
        job.lines = {"A", "B"};
        job.wholeText = "A\r\nB";
        job.printableHeight = "160";
        job.rowHeight = "30";
        change(job);
        return job;
    };
    const auto none = [](ReceiptJobInput&) {};
    struct Case {
        const char* name;
        ReceiptJobInput in;
        std::string expected;
    };
    // The base sets a printable height of 160, but the type 6 header stays at 80 until
    // heightChoice is on. Rows of the multi-line form start at 40 and advance by the row height,
    // so 30 puts the second at 70. The ZPL and EPL jobs keep the label's line step of 54. EPL
    // escapes both quotes and backslashes with a backslash.
    const Case cases[] = {
        {"1 ZPL TrueType", in(1, none),
         "^XA\r\n^LL208^FO0,10^A@N,50,50,E:SIMSUN.TTF^FDA^FS\r\n^FO0,64^A@N,50,50,E:SIMSUN.TTF^FDB^FS\r\n^"
         "XZ\r\n"},
        {"2 plain", in(2, none), "A\r\nB\r\n"},
        {"3 ZPL", in(3, none),
         "^XA\r\n^LL208\r\n^LH0,0\r\n^FO0,10^CI14^A@N,24,24,E:SIMSUN.TTF^FDA^FS\r\n"
         "^FO0,64^CI14^A@N,24,24,E:SIMSUN.TTF^FDB^FS\r\n^XZ\r\n"},
        {"3 ZPL UTF-8 of a Lirnox model", in(3, [](ReceiptJobInput& j) { j.lirnox = j.utf8 = true; }),
         "\x1B\x1C& V1 setval \"viet_mode\" \"2\"\r\n^XA\r\n^CI32\r\n^LL208\r\n^LH0,0\r\n"
         "^FO0,10^AZN,24,12^FDA^FS\r\n^FO0,64^AZN,24,12^FDB^FS\r\n^XZ\r\n"},
        {"3 Kempa on esc", in(3, [](ReceiptJobInput& j) { j.kempaEsc = true; }),
         "A\r\nB\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"4 EPL", in(4, none), "N\r\nA10,10,0,1,2,2,N,\"A\"\r\nA10,64,0,1,2,2,N,\"B\"\r\nP1\r\n"},
        {"4 EPL escapes quotes", in(4, [](ReceiptJobInput& j) { j.lines = {"a\"b\\"}; }),
         "N\r\nA10,10,0,1,2,2,N,\"a\\\"b\\\\\"\r\nP1\r\n"},
        {"5 plain with LF", in(5, none), "A\r\nB\n"},
        {"6 CPCL one line", in(6, none), "! 0 200 200 80 1\r\nTEXT 5 0 30 40 A\r\nB\r\nPRINT\r\n"},
        {"6 CPCL height choice", in(6, [](ReceiptJobInput& j) { j.heightChoice = true; }),
         "! 0 200 200 160 1\r\nTEXT 5 0 30 40 A\r\nB\r\nPRINT\r\n"},
        {"6 CPCL multi-line", in(6, [](ReceiptJobInput& j) { j.multiLine = true; }),
         "! 0 200 200 80 1\r\nTEXT 5 0 30 40 A\r\nTEXT 5 0 30 70 B\r\nPRINT\r\n"},
        {"6 CPCL multi-line with row height",
         in(6,
            [](ReceiptJobInput& j) {
                // With a row height of 50 the second line moves from 70 to 40 + 50 = 90.
                j.multiLine = j.rowHeightChoice = true;
                j.rowHeight = "50";
            }),
         "! 0 200 200 80 1\r\nTEXT 5 0 30 40 A\r\nTEXT 5 0 30 90 B\r\nPRINT\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildReceiptJob(c.in).text, c.expected);
    }
}

TEST(PrintTextJobs, ReceiptCpclBoxesWithoutANumberAreSetToTheValueUsed) {
    ReceiptJobInput job;
    job.type = 6;
    job.lines = {"A", "B"};
    // With the choices switched on, the box contents would be used, so contents that are no number
    // need a fallback: 80 for the height and 30 for the row.
    job.heightChoice = job.multiLine = job.rowHeightChoice = true;
    job.printableHeight = "";
    job.rowHeight = "x";
    const ReceiptJob built = BuildReceiptJob(job);
    EXPECT_EQ(built.text, "! 0 200 200 80 1\r\nTEXT 5 0 30 40 A\r\nTEXT 5 0 30 70 B\r\nPRINT\r\n");
    // The values used are handed back so that the window can show them in its boxes, in line with
    // what was printed.
    EXPECT_EQ(built.printableHeight, "80");
    EXPECT_EQ(built.rowHeight, "30");
}

TEST(PrintTextJobs, SizeFieldsWhenLeft) {
    struct Case {
        bool width;
        const char* typed;
        bool valid;
        const char* shown;
    };
    // Numbers are pulled into the range and still count as valid. Width runs from 10 to the
    // maximum passed in, so 60 becomes 48; height runs from 10 to a fixed 210, so 250 becomes 210
    // and 9 becomes 10.
    const Case cases[] = {
        {true, "5", true, "10"},  {true, "60", true, "48"},    {true, "48", true, "48"},
        {true, "10", true, "10"}, {true, "", false, ""},       {false, "250", true, "210"},
        {false, "9", true, "10"}, {false, "210", true, "210"}, {false, "", false, ""},
        {false, "0", true, "10"},
    };
    for (const auto& c : cases) {
        // The std::string in front is needed: two char pointers cannot be joined with +.
        SCOPED_TRACE(std::string(c.width ? "width " : "height ") + c.typed);
        const SizeFieldCheck check = c.width ? CheckWidthField(c.typed, "48") : CheckHeightField(c.typed);
        EXPECT_EQ(check.valid, c.valid);
        EXPECT_EQ(check.text, c.shown);
    }
    // 8, 13 and 127 are the control codes backspace, carriage return and delete. Tab, code 9, is
    // refused below.
    for (int key : std::initializer_list<int>{'0', '9', 8, 13, 127})
        EXPECT_TRUE(AcceptsSizeFieldKey(key)) << key;
    for (int key : std::initializer_list<int>{'a', '-', ' ', '.', 9})
        EXPECT_FALSE(AcceptsSizeFieldKey(key)) << key;
}

TEST(PrintTextJobs, LinesAndWholeText) {
    EXPECT_EQ(PrintTextLines("A\r\nB\nC"), (std::vector<std::string>{"A", "B", "C"}));
    // A line break at the very end adds no further line, while a blank line in the middle is kept
    // because it takes up space on the label.
    EXPECT_EQ(PrintTextLines("A\n\nC\n"), (std::vector<std::string>{"A", "", "C"}));
    EXPECT_TRUE(PrintTextLines("").empty());
    // Lone LFs become CR LF, and an existing CR LF is not doubled.
    EXPECT_EQ(PrintTextWhole("A\nB\r\nC"), "A\r\nB\r\nC");
    EXPECT_TRUE(PrintTextBlank(" \r\n\t"));
    EXPECT_FALSE(PrintTextBlank(" x "));
}

TEST(PrintTextJobs, LanguageBoxEntriesPairNamesWithCodePages) {
    // Names and numbers are paired by position before the bad ones are dropped. "Broken" goes
    // because x is no number, yet UTF-8 still gets the fourth number, and "Extra" goes because it
    // has no partner.
    EXPECT_EQ(ParseCodePageEntries("USA,China,Broken,UTF-8,Extra", "437,936,x,65001"),
              (std::vector<CodePageEntry>{{"USA", 437}, {"China", 936}, {"UTF-8", 65001}}));
    EXPECT_TRUE(ParseCodePageEntries("", "").empty());
}

TEST(PrintTextJobs, ACharacterTheCodePageLacksIsNamedNotReplaced) {
    // The ü and ß exist in 1252 and are not listed. 测 occurs twice in the text but is named once.
    const PrinterText latin = EncodeForPrinter("Grüße 测试 ok 测", 1252);
    EXPECT_FALSE(latin.ok);
    EXPECT_EQ(latin.missing, "测试");
    // The question mark is part of the text. It must not be mistaken for the replacement character
    // that a lossy conversion puts in.
    const PrinterText gbk = EncodeForPrinter("测试?", 936);
    ASSERT_TRUE(gbk.ok);
    EXPECT_EQ(gbk.bytes, (std::vector<std::uint8_t>{0xB2, 0xE2, 0xCA, 0xD4, '?'}));
    // An unknown code page fails even for plain ASCII.
    EXPECT_FALSE(EncodeForPrinter("a", 4242).ok);
    MapTextSource texts;
    texts.set("_Err_CodePage", "Code page {0} lacks {1}");
    EXPECT_EQ(EncodeFailureText(texts, 1252, latin), "Code page 1252 lacks 测试");
}

TEST(PrintTextJobs, ReceiptJobTypeByLanguageAndModeQuery) {
    auto rules = [](int protocol, auto change) {
        PrintTextRules r;
        r.protocol = protocol;
        change(r);
        return r;
    };
    const auto none = [](PrintTextRules&) {};
    // The three flags that let a CPCL printer be asked for its mode. With cpclQueryB left out, as
    // in one case below, even a reply of "1" counts as a failed question.
    const auto queried = [](PrintTextRules& r) { r.cpclModeQuery = r.cpclQueryA = r.cpclQueryB = true; };
    struct Case {
        const char* name;
        PrintTextRules rules;
        std::optional<std::string> reply;
        int type;
        bool plain;
        bool askFailed;
    };
    // The order of the rules shows here: tarsk beats the protocol, and the reply matters just for
    // protocol 3. The two reply groups read the same digit differently: "0" means ZPL (3) with
    // cpclReplyOne but CPCL (6) with cpclReplyZero. Type 2 is reached in several ways, and plain
    // marks the one where the printer itself answered "2".
    const Case cases[] = {
        {"Tarsk wins", rules(4, [](PrintTextRules& r) { r.tarsk = true; }), std::nullopt, 1, false, false},
        {"ZPL", rules(4, none), std::nullopt, 3, false, false},
        {"EPL", rules(5, none), std::nullopt, 4, false, false},
        {"ESC", rules(0, none), std::nullopt, 5, false, false},
        {"TSPL", rules(1, none), std::nullopt, 5, false, false},
        {"STAR", rules(2, none), std::nullopt, 5, false, false},
        {"CPCL outside the query group", rules(3, none), std::nullopt, 2, false, false},
        {"CPCL in one query group only",
         rules(3, [](PrintTextRules& r) { r.cpclModeQuery = r.cpclQueryA = true; }), "1", 2, false, true},
        {"no byte", rules(3, queried), std::nullopt, 2, false, true},
        {"reply one: 1",
         rules(3,
               [&](PrintTextRules& r) {
                   queried(r);
                   r.cpclReplyOne = true;
               }),
         "1", 6, false, false},
        {"reply one: 0",
         rules(3,
               [&](PrintTextRules& r) {
                   queried(r);
                   r.cpclReplyOne = true;
               }),
         "0", 3, false, false},
        {"reply zero: 0",
         rules(3,
               [&](PrintTextRules& r) {
                   queried(r);
                   r.cpclReplyZero = true;
               }),
         "0", 6, false, false},
        {"reply zero: 2 is plain",
         rules(3,
               [&](PrintTextRules& r) {
                   queried(r);
                   r.cpclReplyZero = true;
               }),
         "2", 2, true, false},
        {"no reply group", rules(3, queried), "7", 2, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReceiptJobChoice choice = ChooseReceiptJobType(c.rules, c.reply);
        EXPECT_EQ(choice.type, c.type);
        // plain and type are separate results: type 2 as a fallback leaves plain false, and
        // PrintText then sends no extra feeds.
        EXPECT_EQ(choice.plain, c.plain);
        EXPECT_EQ(choice.askFailed, c.askFailed);
    }
}

TEST(PrintTextJobs, WindowClassNames) {
    EXPECT_EQ(PrintTextWindowClass(1), "T_frmPrintTextLabelCpclPeskbt");
    EXPECT_EQ(PrintTextWindowClass(2), "T_frmPrintTextLabel");
    EXPECT_EQ(PrintTextWindowClass(3), "T_frmPrintText");
    // A number outside 1 to 3 names no window. The same numbers select the window in PrintText.
    EXPECT_EQ(PrintTextWindowClass(4), "");
}

} // namespace
} // namespace vorn
