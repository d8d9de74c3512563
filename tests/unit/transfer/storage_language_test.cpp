// The storage commands of the emulated command languages, against texts written out from the rules:
// which path each action takes, the stored names, the listings, and the command bytes.

#include "platform/text_fill.h"
#include "transfer/font_manager.h"
#include "transfer/storage_language.h"
#include "unit/shipped_texts.h"
#include "unit/transfer/font_fixture.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The expected texts below show the roles: the first byte opens a font download, the second
// introduces a command, and the third ends a name or a listing line.
const DplControlCodes kStandard{0x01, 0x02, 0x0D};
// These are the printable characters ^, ~ and |. Using a second set proves that the codes are
// taken from the argument rather than fixed in the commands.
const DplControlCodes kAlternate2{0x5E, 0x7E, 0x7C};

// A plain literal stops at its first NUL when it becomes a string_view, so expected bytes that
// contain one must be passed as a std::string with a length.
Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(StorageLanguage, ThePathOfEachAction) {
    // Lirn-412: both groups; Lirn-612: GroupFileLangAll only; Kemp-310: neither.
    using A = StorageAction;
    using P = StoragePath;
    struct Case {
        const char* model;
        const char* ppl;
        A action;
        P path;
    };
    // The path depends on model, language and action together. Lirn-612 with tsc uses KeyValue for
    // picture commands but Tspl for picture downloads, so a change to one action must not be
    // carried over to another. A language outside the three falls back to KeyValue.
    const Case cases[] = {
        {"Lirn-412", "tsc", A::PictureCommands, P::Tspl},
        {"Lirn-412", "zpl", A::PictureCommands, P::Zpl},
        {"Lirn-412", "dpl", A::PictureCommands, P::Dpl},
        {"Lirn-612", "tsc", A::PictureCommands, P::KeyValue},
        {"Lirn-612", "zpl", A::PictureCommands, P::Zpl},
        {"Lirn-612", "dpl", A::PictureCommands, P::KeyValue},
        {"Lirn-612", "tsc", A::PictureDownload, P::Tspl},
        {"Lirn-612", "dpl", A::PictureDownload, P::Dpl},
        {"Lirn-412", "tsc", A::TemplateCommands, P::Tspl},
        {"Lirn-412", "zpl", A::TemplateCommands, P::KeyValue},
        {"Lirn-412", "dpl", A::TemplateCommands, P::KeyValue},
        {"Lirn-612", "tsc", A::TemplateCommands, P::KeyValue},
        {"Lirn-412", "tsc", A::FontCommands, P::Tspl},
        {"Lirn-612", "zpl", A::FontCommands, P::Zpl},
        {"Lirn-612", "dpl", A::FontCommands, P::KeyValue},
        {"Lirn-412", "zpl", A::PictureSettings, P::KeyValue},
        {"Lirn-412", "dpl", A::PictureSettings, P::Dpl},
        {"Kemp-310", "zpl", A::PictureDownload, P::KeyValue},
        {"Lirn-412", "TSC", A::PictureCommands, P::KeyValue}, // compared as sent
        {"Lirn-412", "epl", A::PictureDownload, P::KeyValue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StoragePathFor(c.action, c.model, c.ppl), c.path)
            << c.model << " " << c.ppl << " " << int(c.action);
}

// The stored name need not keep the file's extension, and later commands must use the stored form.
// For one LOGO.BMP the results are LOGO.BMP, LOGO and LOGO.GRF.
TEST(StorageLanguage, StoredNames) {
    EXPECT_EQ(LanguagePictureName("LOGO.BMP", "Lirn-412", "tsc"), "LOGO.BMP");
    EXPECT_EQ(LanguagePictureName("LOGO.BMP", "Lirn-412", "dpl"), "LOGO");
    EXPECT_EQ(LanguagePictureName("LOGO.BMP", "Lirn-412", "zpl"), "LOGO.GRF");
    // Same language as the first case but another model: here picture commands take the KeyValue
    // path, and the name ends in .GRF.
    EXPECT_EQ(LanguagePictureName("LOGO.BMP", "Lirn-612", "tsc"), "LOGO.GRF");
    EXPECT_EQ(TsplTemplateName("LABEL.prn"), "LABEL.BAS");
    // The TSPL name gets a lower-case extension whatever the file had, while the other two
    // languages drop it.
    EXPECT_EQ(LanguageFontName("ARIAL.TTF", StoragePath::Tspl), "ARIAL.ttf");
    EXPECT_EQ(LanguageFontName("ARIAL.TTF", StoragePath::Zpl), "ARIAL");
    EXPECT_EQ(LanguageFontName("ARIAL.TTF", StoragePath::Dpl), "ARIAL");
}

TEST(StorageLanguage, Listings) {
    EXPECT_EQ(ListingCommand(StoragePath::Tspl, ListingKind::Pictures, kStandard), "~!F");
    EXPECT_EQ(ListingCommand(StoragePath::Zpl, ListingKind::Pictures, kStandard), "^XA\r\n^HWE:*.GRF\r\n^XZ");
    EXPECT_EQ(ListingCommand(StoragePath::Zpl, ListingKind::Fonts, kStandard), "^XA\r\n^HWE:*.FNT\r\n^XZ");
    EXPECT_EQ(ListingCommand(StoragePath::Dpl, ListingKind::Pictures, kStandard), "\x02WG");
    // The leading ~ is the second code of the alternate set, in the place where the standard set
    // puts 0x02.
    EXPECT_EQ(ListingCommand(StoragePath::Dpl, ListingKind::Fonts, kAlternate2), "~WF");

    // One TSPL answer lists files of every kind, so the same text is parsed three times and the
    // extension alone decides which names come back. The closing line break must not add an empty
    // name.
    const std::string tspl = "A.BMP\rB.BAS\rC.ttf\rX.BAS\r\n";
    EXPECT_EQ(ParseTsplListing(tspl, ListingKind::Pictures), std::vector<std::string>{"A.BMP"});
    EXPECT_EQ(ParseTsplListing(tspl, ListingKind::Templates), (std::vector<std::string>{"B.BAS", "X.BAS"}));
    EXPECT_EQ(ParseTsplListing(tspl, ListingKind::Fonts), std::vector<std::string>{"C.ttf"});

    // The heading contains *.GRF, yet it is not a stored file: with no *E: lines the list is
    // empty.
    EXPECT_TRUE(ParseZplListing("\r\n- DIR E:*.GRF\r\n-  100 bytes free\r\n", ListingKind::Pictures).empty());
    // Each name lies between the drive prefix and the spaces before its size, so "*E:ONE.GRF  10"
    // gives ONE.GRF.
    const std::string six = "\r\n- DIR E:*.GRF\r\n*E:ONE.GRF  10\r\n*E:TWO.GRF  20\r\n- 100 bytes free\r\n";
    EXPECT_EQ(ParseZplListing(six, ListingKind::Pictures), (std::vector<std::string>{"ONE.GRF", "TWO.GRF"}));
    EXPECT_EQ(ParseZplListing("\r\n- DIR E:*.FNT\r\n*E:F1.FNT 3\r\n- 9\r\n", ListingKind::Fonts),
              std::vector<std::string>{"F1.FNT"});

    // DPL lists bare names between a heading and an AVAILABLE line. Both of those are dropped, and
    // the extension is added according to the kind asked for.
    EXPECT_EQ(ParseDplListing("IMAGES\rLOGO\rSHIP\rAVAILABLE 100\r", ListingKind::Pictures, kStandard),
              (std::vector<std::string>{"LOGO.BMP", "SHIP.BMP"}));
    // With the alternate codes the lines end in | instead of a carriage return, so the parser must
    // be given the set that the printer is using.
    EXPECT_EQ(ParseDplListing("FONTS|S51ARIAL|AVAILABLE 9|", ListingKind::Fonts, kAlternate2),
              std::vector<std::string>{"S51ARIAL.ttf"});
    // The AVAILABLE line shows that the answer arrived whole; without it even the complete name
    // LOGO is not reported.
    EXPECT_TRUE(ParseDplListing("IMAGES\rLOGO\r", ListingKind::Pictures, kStandard).empty()); // no AVAIL
}

TEST(StorageLanguage, DeleteAndPrintCommands) {
    EXPECT_EQ(DeleteCommand(StoragePath::Tspl, ListingKind::Pictures, "LOGO.BMP", kStandard),
              "KILL E,\"LOGO.BMP\"");
    EXPECT_EQ(DeleteCommand(StoragePath::Zpl, ListingKind::Fonts, "F.FNT", kStandard),
              "^XA\r\n^IDE:F.FNT\r\n^XZ");
    // Undoes what the listing added: .BMP is removed again before the name is sent. G selects
    // pictures and S, in the next case, fonts.
    EXPECT_EQ(DeleteCommand(StoragePath::Dpl, ListingKind::Pictures, "LOGO.BMP", kStandard), "\x02xEGLOGO\r");
    EXPECT_EQ(DeleteCommand(StoragePath::Dpl, ListingKind::Fonts, "S51ARIAL.ttf", kAlternate2),
              "~xES51ARIAL|");
    // All names share a single ^XA ... ^XZ frame. An empty list gives an empty command, not an
    // empty frame.
    EXPECT_EQ(ZplDeleteAllCommand({"A.GRF", "B.GRF"}), "^XA\r\n^IDE:A.GRF\r\n^IDE:B.GRF\r\n^XZ");
    EXPECT_EQ(ZplDeleteAllCommand({}), "");

    EXPECT_EQ(TsplPicturePrintJob("LOGO.BMP", "100", "80", "0", "5"),
              "SIZE 100mm,80mm\r\nGAP 0,0\r\nDIRECTION 0\r\nCLS\r\nPUTBMP 0,5,\"LOGO.BMP\"\r\nPRINT 1,1\r\n");
    // The numbers are rewritten to fixed widths: 100 and 80 become 1000 and 0800, and the
    // positions 12 and 7 become 0012 and 0007, joined without a separator. A missing zero would
    // shift each digit after it.
    EXPECT_EQ(DplPicturePrintJob("LOGO.BMP", "100", "80", "12", "7", kStandard),
              "\x02m\r\n\x02KcLW1000;CL0800\r\n\x02L\r\n1Y1100000120007LOGO\r\nE\r\r\n");
    EXPECT_EQ(ZplPicturePrintJob("LOGO.GRF"), "^XA^PW600^LL480^POI^FO100,100^XGE:LOGO.GRF^FS^XZ");
    EXPECT_EQ(TsplRunCommand("X.BAS"), "RUN \"X.BAS\"\r\n");
}

TEST(StorageLanguage, FontDownloads) {
    // The size is chosen so that its hexadecimal form needs five digits: 70000 is 0x11170, sent as
    // the eight characters 00011170.
    const Bytes file(70000, 0x41);
    const Bytes dpl = DplFontDownload("51", B("ARIAL"), file, kStandard);
    // The literal is split after \x01 because D is a hexadecimal digit and would otherwise be read
    // as part of the escape. The prefix is 22 bytes: 8 up to the font id, 5 for the name, 1 for
    // the carriage return and 8 for the size.
    EXPECT_EQ(Bytes(dpl.begin(), dpl.begin() + 22), B("\x01"
                                                      "D\x02iET51ARIAL\r00011170"));
    // The file follows the size field directly and nothing comes after it.
    EXPECT_EQ(dpl.size(), 22u + 70000u);

    // The length field counts two-byte words, rounded up: three bytes give 2 and need one zero
    // byte of padding, while two bytes give 1 and need none.
    const Bytes odd = {1, 2, 3};
    EXPECT_EQ(ZplFontDownload(B("F"), odd),
              B(std::string("~DSE:F.FNT,2,\x01\x02\x03", 16) + std::string(1, '\0')));
    EXPECT_EQ(ZplFontDownload(B("F"), Bytes{1, 2}), B(std::string("~DSE:F.FNT,1,\x01\x02", 15)));

    // A 5000-byte font by TSPL: the command, the file and EOP go in chunks of 2048: three of them.
    const Bytes tspl = TsplFileDownload(B("A.ttf"), Bytes(5000, 7));
    // The command line is 20 bytes and the closing EOP 7, so the whole is 20 + 5000 + 7 = 5027
    // bytes; two chunks hold only 4096.
    EXPECT_EQ(Bytes(tspl.begin(), tspl.begin() + 20), B("DOWNLOAD E,\"A.ttf\"\r\n"));
    EXPECT_EQ(Bytes(tspl.end() - 7, tspl.end()), B("\r\nEOP\r\n"));
    EXPECT_EQ(TransferBlockCount(tspl.size(), 2048), 3u);
}

TEST(FontFiles, OnlyFontsAreSent) {
    const Bytes good = test::MinimalFont(3, 100);
    EXPECT_EQ(CheckFontFile("A.ttf", good), std::nullopt);
    EXPECT_EQ(CheckFontFile("A.TTF", good), std::nullopt);
    Bytes otto = good;
    // Only the four signature bytes change, so this shows that an OpenType signature is accepted
    // over the same table directory.
    otto[0] = 'O', otto[1] = 'T', otto[2] = 'T', otto[3] = 'O';
    EXPECT_EQ(CheckFontFile("A.ttf", otto), std::nullopt);
    // The collection header is 16 bytes: the tag, version 1.0, one font, and that font's offset,
    // which is 16 because the font follows immediately. The numbers are big-endian.
    Bytes collection = B("ttcf");
    collection.insert(collection.end(), {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 16});
    collection.insert(collection.end(), good.begin(), good.end());
    EXPECT_EQ(CheckFontFile("A.ttf", collection), std::nullopt);

    using F = FontFileFault;
    Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    // Eight bytes carry a valid signature but end before the 12-byte font header does.
    Bytes cutHeader(good.begin(), good.begin() + 8);
    // Three tables need a directory of 12 + 3 * 16 = 60 bytes, so 30 bytes end inside the second
    // entry.
    Bytes cutDirectory(good.begin(), good.begin() + 30);
    Bytes cutTable(good.begin(), good.end() - 1);
    Bytes noFonts = B("ttcf");
    noFonts.insert(noFonts.end(), {0, 1, 0, 0, 0, 0, 0, 0});
    // The font's table offsets were not moved when 16 bytes were put before it, so a cut of up to
    // 16 bytes would still leave the last table inside the file. Cutting 20 leaves it four bytes
    // short.
    Bytes cutMember(collection.begin(), collection.end() - 20); // its tables count from the file start
    // The number beside a fault is the table's own for TableBeyondEnd, counted from zero, so 2 is
    // the last of three. For TableCount it is the count that was found.
    const std::pair<Bytes, FontFileProblem> bad[] = {{png, {F::NoHeader}},
                                                     {cutHeader, {F::HeaderCut}},
                                                     {cutDirectory, {F::DirectoryCut}},
                                                     {cutTable, {F::TableBeyondEnd, 2}},
                                                     {test::MinimalFont(0, 0), {F::TableCount, 0}},
                                                     {noFonts, {F::CollectionDamaged}},
                                                     {cutMember, {F::TableBeyondEnd, 2}},
                                                     {Bytes{}, {F::Empty}}};
    for (const auto& [bytes, why] : bad) {
        SCOPED_TRACE(static_cast<int>(why.fault));
        EXPECT_EQ(CheckFontFile("A.ttf", bytes), why);
    }
    // The printer's own font format is not ours to read; only an empty file is refused.
    EXPECT_EQ(CheckFontFile("A.prtf", png), std::nullopt);
    EXPECT_EQ(CheckFontFile("A.prtf", Bytes{}), FontFileProblem{F::Empty});
}

TEST(FontFiles, ARefusedFileIsExplainedWhollyInTheUsersLanguage) {
    using F = FontFileFault;
    struct Case {
        FontFileProblem problem;
        const char* reasonKey;
        const char* english;
    };
    const Case cases[] = {
        {{F::Empty}, "FormDLF_ErrFontEmpty", "the file is empty"},
        {{F::HeaderCut}, "FormDLF_ErrFontHeaderCut", "the file ends inside its font header"},
        {{F::NoHeader}, "FormDLF_ErrFontNoHeader", "it does not start with a TrueType or OpenType header"},
        {{F::TableCount, 300}, "FormDLF_ErrFontTableCount", "its table count 300 is not that of a font"},
        {{F::DirectoryCut}, "FormDLF_ErrFontDirectoryCut", "the file ends inside its table directory"},
        {{F::TableBeyondEnd, 7}, "FormDLF_ErrFontTableBeyond", "table 7 lies beyond the end of the file"},
        {{F::CollectionDamaged}, "FormDLF_ErrFontCollection", "its font collection header is damaged"},
    };
    // English is compared with sentences written out here; the other languages are compared with
    // their own shipped texts, so their wording can change without touching this test.
    const test::ShippedTexts english("1033");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasonKey);
        EXPECT_EQ(FontFileMessage(english, c.problem),
                  "This is not a font file the printer can take: " + std::string(c.english) + ".");
        for (const char* section : {"2052", "1028"}) {
            const test::ShippedTexts texts(section);
            // The number is passed for every fault, including those whose text has no place for
            // it.
            const std::string reason =
                FillNumbered(texts.textOf(c.reasonKey), {std::to_string(c.problem.number)});
            // Without this check an empty reason could pass unnoticed, since the expected sentence
            // below would be filled with the same empty text.
            ASSERT_FALSE(reason.empty()) << section;
            const std::string message = FontFileMessage(texts, c.problem);
            EXPECT_EQ(message, FillNumbered(texts.textOf("FormDLF_ErrFontFile"), {reason})) << section;
            // Catches a translated sentence that still carries the English reason inside it.
            EXPECT_EQ(message.find(c.english), std::string::npos) << message;
        }
    }
}

TEST(FontFiles, FontIdsAndCodes) {
    // An id has exactly two characters, a digit and then a digit or a letter of either case. 51 is
    // accepted and 50 is not, and a letter in first place, as in A9, is refused.
    for (const char* id : {"51", "75", "99", "9A", "9Z", "9a", "9z"})
        EXPECT_TRUE(ValidFontId(id)) << id;
    for (const char* id : {"50", "49", "05", "A9", "9!", "5", "511", ""})
        EXPECT_FALSE(ValidFontId(id)) << id;
    // The code is the first three characters of the listed name; the flag replaces the leading S
    // with U and leaves the id alone.
    EXPECT_EQ(DplFontCode("S51ARIAL.ttf", false), "S51");
    EXPECT_EQ(DplFontCode("S51ARIAL.ttf", true), "U51");
}

TEST(FontFiles, SizeFieldsTakeTheirRange) {
    using F = FontSizeField;
    struct Case {
        F field;
        const char* text;
        bool dpl;
        const char* value;
    };
    // Values outside the range move to the nearer end, and an empty width becomes the minimum, 10.
    // The dpl flag selects wider limits: a width of 200 without it is cut to 80, while 999 with it
    // stays.
    const Case cases[] = {
        {F::PrintableWidth, "", false, "10"},
        {F::PrintableWidth, "200", false, "80"},
        {F::PrintableWidth, "60", false, "60"},
        {F::PrintableWidth, "0", true, "1"},
        {F::PrintableWidth, "999", true, "999"},
        {F::PrintableHeight, "300", false, "210"},
        {F::PrintableHeight, "5", false, "10"},
        {F::PrintableHeight, "1200", true, "999"},
        {F::Offset, "0", false, "1"},
        {F::Offset, "12345", true, "9999"},
    };
    // The final 80 is the upper limit for the width only: it is passed for each row, yet a height
    // of 300 still comes back as 210.
    for (const auto& c : cases)
        EXPECT_EQ(CorrectFontSizeField(c.field, c.text, c.dpl, 80), c.value) << c.text;
}

} // namespace
} // namespace vorn
