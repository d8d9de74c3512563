// A printer that emulates TSPL, ZPL and DPL, set to each of them and to its own language: a picture
// and a font listed, downloaded, printed and deleted through the storage and font managers. What
// reaches the printer is compared byte for byte with the commands as the rules spell them, and what
// the printer stores with the file that was sent.

#include "integration/transfer/storage_fixture.h"
#include "transfer/font_manager.h"
#include "transfer/image_packing.h"
#include "unit/transfer/font_fixture.h"

namespace vorn {
namespace {

using test::Bytes;

// A literal passed here ends at its first zero byte, so this is for commands without one; binary
// data is compared as Bytes.
Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// An empty needle is found in any haystack that isn't empty. The empty commands of the
// own-language row would therefore always pass, which is why the test builds frames for that row
// instead.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

/// The control-protocol frame of do `key` `argument` "value".
Bytes DoFrame(std::string_view key, std::string_view argument, std::string_view value) {
    // For example, DoFrame("delete", "fonts", "E_TEST.ttf") gives ESC FS, then & V1 do "delete"
    // "fonts" "E_TEST.ttf" and CR LF. Nothing is escaped, so the arguments must not contain
    // quotes.
    return B("\x1B\x1C& V1 do \"" + std::string(key) + "\" \"" + std::string(argument) + "\" \"" +
             std::string(value) + "\"\r\n");
}

// One printer setting with the names and commands expected under it. The commands are written out
// as literals rather than built by the code under test, so a change in how they are spelled shows
// up as a failure.
struct LanguageCase {
    const char* ppl;
    const char* codes; ///< "control_codes" of the DPL cases
    // Picture: the name listed, the name stored, the command that prints it, the one that deletes it.
    const char* pictureListed;
    // Differs from the listed name under DPL: the picture is listed as LOGO.BMP but stored as
    // LOGO.
    const char* pictureStored;
    std::string printJob;
    std::string deleteCommand;
    // Font: as for the picture.
    const char* fontListed;
    const char* fontStored;
    // Only the beginning of the download command; the font's bytes that follow are checked through
    // what the printer stored.
    std::string fontDownloadHead;
    std::string fontPrintJob;
    std::string fontDeleteCommand;
};

// Shared by the tsc, zpl and tspl rows: the font test print is this job in each of them, with the
// font's name in place of {F}.
const std::string kTsplFontJob =
    "SIZE 48 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"{F}\",0,48,48,\"Hello\"\r\nPRINT 1,1\r\n";

std::vector<LanguageCase> Cases() {
    auto fontJob = [](const std::string& font) {
        std::string job = kTsplFontJob;
        // The 3 is the length of the mark "{F}". The mark must stay in the template, as replace
        // throws when find comes back without a position.
        job.replace(job.find("{F}"), 3, font);
        return job;
    };
    // The sizes in these rows belong to the 4844-byte test font: hexadecimal 12EC is 4844, and
    // 2422 is half of it. The literal "\x01" is kept apart from the "D" after it because D is a
    // hexadecimal digit and would become part of the escape. CL0800 in the picture job and CL800
    // in the font job are both compared as written.
    return {
        {"tsc", "standard", "LOGO.BMP", "LOGO.BMP",
         "SIZE 100mm,80mm\r\nGAP 0,0\r\nDIRECTION 0\r\nCLS\r\nPUTBMP 0,0,\"LOGO.BMP\"\r\nPRINT 1,1\r\n",
         "KILL E,\"LOGO.BMP\"\r\n", "TEST.ttf", "TEST.ttf", "DOWNLOAD E,\"TEST.ttf\"\r\n",
         fontJob("TEST.ttf"), "KILL E,\"TEST.ttf\"\r\n"},
        {"zpl", "standard", "LOGO.GRF", "LOGO.GRF", "^XA^PW600^LL480^POI^FO100,100^XGE:LOGO.GRF^FS^XZ",
         "^XA\r\n^IDE:LOGO.GRF\r\n^XZ\r\n", "TEST.FNT", "TEST.FNT", "~DSE:TEST.FNT,2422,",
         fontJob("TEST.FNT"), "^XA\r\n^IDE:TEST.FNT\r\n^XZ\r\n"},
        {"dpl", "standard", "LOGO.BMP", "LOGO",
         "\x02m\r\n\x02KcLW1000;CL0800\r\n\x02L\r\n1Y1100000000000LOGO\r\nE\r\r\n", "\x02xEGLOGO\r\r\n",
         "S51TEST.ttf", "S51TEST",
         "\x01"
         "D\x02iET51TEST\r000012EC",
         "\x02m\r\n\x02KcLW1000;CL800\r\n\x02L\r\n1911S5100200020P010P010Hello\r\nE\r\r\n",
         "\x02xES51TEST\r\r\n"},
        // The alternate control codes: ^ for SOH, ~ for STX, | for CR.
        {"dpl", "alternate-2", "LOGO.BMP", "LOGO", "~m|\n~KcLW1000;CL0800|\n~L|\n1Y1100000000000LOGO|\nE||\n",
         "~xEGLOGO|\r\n", "S51TEST.ttf", "S51TEST", "^D~iET51TEST|000012EC",
         "~m|\n~KcLW1000;CL800|\n~L|\n1911S5100200020P010P010Hello|\nE||\n", "~xES51TEST|\r\n"},
        // Any other answer is the printer's own language: everything by key-value.
        {"tspl", "standard", "LOGO.GRF", "LOGO.GRF", "", "", "TEST.ttf", "TEST.ttf", "", fontJob("TEST.ttf"),
         ""},
    };
}

// The base starts one simulator over TCP for each test, so the rows of a test share that simulator
// and one application.
class LanguagePaths : public test::StorageSimTest {};

TEST_F(LanguagePaths, PictureAndFontInEveryLanguage) {
    const test::RgbPicture pic = test::NineByThree();
    const Bytes source = test::MakeBmp(pic, 24);
    const std::string picturePath = File("LOGO.bmp", source);
    const Bytes font = test::MinimalFont(2, 2400); // 4844 bytes
    // Guards the sizes written into the rows: with another font length they would fail with a far
    // less obvious message.
    ASSERT_EQ(font.size(), 4844u);
    const std::string fontPath = File("TEST.ttf", font);
    // The expected bitmap goes through the same decoding and scaling at factor 1 as a download, so
    // the branches below differ only in how each language packs it.
    const MonoBitmap bitmap = ScaleToMono(DecodePicture(source, PictureFormat::Bmp).mask, 1.0f);

    for (const LanguageCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.ppl) + " " + c.codes);
        // The order matters: restoring the defaults would undo the two settings, so it comes
        // first, and the log is cleared before the model is selected so that `received` holds this
        // row's traffic only.
        sim.restoreDefaults();
        sim.setValue("ppl", c.ppl);
        sim.setValue("control_codes", c.codes);
        sim.clearLog();
        shipped.prompter.clear();
        Select("Lirn-412");
        // The expected DPL image is packed with the codes of this row, so the alternate row proves
        // that the manager uses them too.
        const DplControlCodes codes = DplControlCodesFromReply(c.codes, {});
        const bool own = std::string(c.ppl) == "tspl";

        // --- picture ---------------------------------------------------------------------------
        TransferState transfer;
        // Both managers of a row get a local TransferState in place of the fixture's, so nothing
        // is carried over from the row before.
        StorageManager storage(*shipped.selection, transfer, StorageVariant::Full);
        ASSERT_TRUE(storage.Open().ok);
        EXPECT_EQ(storage.PrinterLanguage(), c.ppl);
        // The request says "ZPL" in each row, yet the branches below expect the form of the
        // language the printer reported.
        const DownloadResult dl =
            storage.Download({picturePath, StorageFileType::Picture, StorageArea::Flash, 1.0f, "ZPL"});
        ASSERT_EQ(dl.outcome, DownloadOutcome::Completed) << ::testing::PrintToString(Errors());
        EXPECT_EQ(dl.storedName, c.pictureStored);
        const auto stored = Stored(false, c.pictureStored);
        ASSERT_TRUE(stored);
        const std::string ppl = c.ppl;
        if (ppl == "tsc") {
            // Under tsc the stored file is a BMP: the header for the 9 x 3 picture, then the
            // packed rows.
            std::array<std::uint8_t, kTsplBmpHeaderSize> header{};
            BMPHeaderbyte(6, 9, 3, 62, header);
            Bytes file(header.begin(), header.end());
            const Bytes rows = PackTsplBmp(bitmap);
            file.insert(file.end(), rows.begin(), rows.end());
            EXPECT_EQ(*stored, file);
            EXPECT_TRUE(Contains(sim.received(), TsplBmpDownload(B("LOGO.BMP"), bitmap)));
        } else if (ppl == "zpl") {
            EXPECT_EQ(*stored, PrinterRows(bitmap));
            // Nine pixels need 2 bytes a row and three rows make 6, hence "6,2"; the six bytes
            // then follow in hexadecimal.
            EXPECT_TRUE(Contains(sim.received(), B("~DGE:LOGO.GRF,6,2,80 80 00 00 FF 80 ")));
        } else if (ppl == "dpl") {
            // DPL takes the source file unchanged, so the printer must hold the very bytes of the
            // BMP.
            EXPECT_EQ(*stored, source);
            EXPECT_TRUE(Contains(sim.received(), PackDplImage(source, B("LOGO"), codes)));
        } else {
            EXPECT_EQ(*stored, PackPrinterBitmap(bitmap));
            EXPECT_TRUE(Contains(sim.received(), DoFrame("download", "bitmaps", "E_LOGO.GRF")));
        }
        const StorageListing pictures = storage.List(StorageFileType::Picture, StorageArea::Flash);
        // Printing and deleting take the entry as it was listed. For DPL the manager must turn
        // LOGO.BMP back into LOGO in its commands.
        const StorageEntry picture{StorageArea::Flash, c.pictureListed};
        ASSERT_NE(std::find(pictures.entries.begin(), pictures.entries.end(), picture),
                  pictures.entries.end())
            << ::testing::PrintToString(pictures.entries.size());
        ASSERT_TRUE(storage.Print(StorageFileType::Picture, picture, PictureSettings{}));
        // The print frame names the picture without an area, while the download and delete frames
        // carry the prefix "E_".
        const Bytes printJob = own ? DoFrame("print", "bitmaps", "LOGO.GRF") : B(c.printJob);
        EXPECT_TRUE(Eventually([&] { return Contains(sim.received(), printJob); }));
        storage.Delete(StorageFileType::Picture, picture, StorageArea::Flash);
        const Bytes deleteCommand = own ? DoFrame("delete", "bitmaps", "E_LOGO.GRF") : B(c.deleteCommand);
        EXPECT_TRUE(Eventually([&] { return Contains(sim.received(), deleteCommand); }));
        // Seeing the command arrive is not enough; the file must be gone, which shows that the
        // simulator understood it.
        EXPECT_TRUE(Eventually([&] { return !Stored(false, c.pictureStored); }));

        // --- font ------------------------------------------------------------------------------
        TransferState fontTransfer;
        FontManager fonts(*shipped.selection, fontTransfer);
        ASSERT_TRUE(fonts.Open().capacity.ok);
        EXPECT_EQ(fonts.showComponents().dplSettings, ppl == "dpl");
        // The "51" becomes part of the name only in the DPL rows, where TEST.ttf is stored as
        // S51TEST; the other rows keep TEST.
        const FontDownloadResult fdl = fonts.Download(fontPath, StorageArea::Flash, "51");
        ASSERT_EQ(fdl.outcome, DownloadOutcome::Completed) << ::testing::PrintToString(Errors());
        // Unlike a picture, the font is stored unchanged in each language. A missing file compares
        // unequal too, so no separate check is needed.
        EXPECT_EQ(Stored(false, c.fontStored), font);
        if (!own)
            EXPECT_TRUE(Contains(sim.received(), B(c.fontDownloadHead)));
        else
            EXPECT_TRUE(Contains(sim.received(), DoFrame("download", "fonts", "E_TEST.ttf")));
        ASSERT_TRUE(fdl.listing);
        const StorageEntry listedFont{StorageArea::Flash, c.fontListed};
        ASSERT_NE(std::find(fdl.listing->entries.begin(), fdl.listing->entries.end(), listedFont),
                  fdl.listing->entries.end());
        EXPECT_EQ(fonts.GetAllFonts().entries, fdl.listing->entries);

        FontTestPrint print;
        print.text = "Hello";
        ASSERT_TRUE(fonts.TestPrint(listedFont, print));
        // No own-language branch here: the tspl row prints its test text with a TSPL job as well,
        // not with a key-value frame.
        EXPECT_TRUE(Eventually([&] { return Contains(sim.received(), B(c.fontPrintJob)); }));
        fonts.Delete(listedFont, StorageArea::Flash);
        const Bytes fontDelete = own ? DoFrame("delete", "fonts", "E_TEST.ttf") : B(c.fontDeleteCommand);
        EXPECT_TRUE(Eventually([&] { return Contains(sim.received(), fontDelete); }));
        EXPECT_TRUE(Eventually([&] { return !Stored(false, c.fontStored); }));

        // Exactly two messages, one for each download; listing, printing and deleting must add
        // none.
        EXPECT_EQ(Infos(), (std::vector<std::string>{Text("_DownloadSuccess"), Text("_DownloadSuccess")}));
        EXPECT_TRUE(Errors().empty());
        // Copied once, so the check and the note come from the same list. The note is read only
        // when the check fails, that is, when there is a first error.
        const auto errors = sim.errors();
        EXPECT_TRUE(errors.empty()) << errors[0].note;
    }
}

TEST_F(LanguagePaths, ZplDeleteAllSendsOnlyWhatTheLastListingKept) {
    sim.setValue("ppl", "zpl");
    Select("Lirn-412");
    TransferState transfer;
    StorageManager storage(*shipped.selection, transfer, StorageVariant::Full);
    storage.Open();
    // Cleared after Open, whose own queries are of no interest here.
    sim.clearLog();
    // Before any ZPL listing of the window: nothing is sent.
    storage.DeleteAll(StorageFileType::Picture, {{StorageArea::Flash, "X.GRF"}}, StorageArea::Flash);
    EXPECT_FALSE(Contains(sim.received(), B("^ID")));

    auto state = sim.state();
    // The files are put straight into the printer's state, so the manager can learn their names
    // only from the listing that follows.
    state.storage.flash.files["A.GRF"] = {sim::StoredKind::Picture, Bytes(10, 0), "ZPL"};
    state.storage.flash.files["B.GRF"] = {sim::StoredKind::Picture, Bytes(10, 0), "ZPL"};
    sim.setState(state);
    EXPECT_EQ(storage.List(StorageFileType::Picture, StorageArea::Flash).entries.size(), 2u);
    // The list passed is empty, yet both files must go: the names come from the last listing, and
    // they are sent together between one ^XA and one ^XZ.
    storage.DeleteAll(StorageFileType::Picture, {}, StorageArea::Flash);
    EXPECT_TRUE(Eventually(
        [&] { return Contains(sim.received(), B("^XA\r\n^IDE:A.GRF\r\n^IDE:B.GRF\r\n^XZ\r\n")); }));
    EXPECT_TRUE(Eventually([&] { return sim.state().storage.flash.files.empty(); }));
}

TEST_F(LanguagePaths, TsplTemplatesAndAFontThatIsNoFont) {
    sim.setValue("ppl", "tsc");
    Select("Lirn-412");
    TransferState transfer;
    StorageManager storage(*shipped.selection, transfer, StorageVariant::Full);
    storage.Open();
    const Bytes label = B("SIZE 50 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"X\"\r\nPRINT 1\r\n");
    const DownloadResult r = storage.Download(
        {File("LABEL.prn", label), StorageFileType::Template, StorageArea::Flash, 1.0f, "TSPL"});
    ASSERT_EQ(r.outcome, DownloadOutcome::Completed) << ::testing::PrintToString(Errors());
    // Under tsc the extension .prn becomes .BAS while the content stays as it was; the later RUN
    // command uses the stored name.
    EXPECT_EQ(r.storedName, "LABEL.BAS");
    EXPECT_EQ(Stored(false, "LABEL.BAS"), label);
    ASSERT_TRUE(r.listing);
    EXPECT_EQ(r.listing->entries, (std::vector<StorageEntry>{{StorageArea::Flash, "LABEL.BAS"}}));
    ASSERT_TRUE(storage.Print(StorageFileType::Template, r.listing->entries[0], {}));
    EXPECT_TRUE(Eventually([&] { return Contains(sim.received(), B("RUN \"LABEL.BAS\"\r\n")); }));

    // A ".ttf" that is a picture: refused before anything of it is sent.
    TransferState fontTransfer;
    FontManager fonts(*shipped.selection, fontTransfer);
    fonts.Open();
    // Cleared after Open, so the single error and the absence of "DOWNLOAD" below speak of this
    // download alone.
    shipped.prompter.clear();
    sim.clearLog();
    // The name ends in .ttf but the bytes are a PNG, so the refusal must come from the content and
    // not from the extension.
    const FontDownloadResult f =
        fonts.Download(File("FAKE.ttf", test::MakePng(test::NineByThree())), StorageArea::Flash, "51");
    EXPECT_EQ(f.outcome, DownloadOutcome::Refused);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("TrueType"), std::string::npos) << Errors()[0];
    EXPECT_FALSE(Contains(sim.received(), B("DOWNLOAD")));
}

} // namespace
} // namespace vorn
