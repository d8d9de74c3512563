// vornctl image and storage run as a process: the byte images of image convert, and a round of
// download, list, print and delete against the simulated printer, with the exit codes of the
// contract.

#include "integration/cli/vornctl_fixture.h"
#include "transfer/image_packing.h"
#include "transfer/picture_decode.h"
#include "unit/transfer/picture_fixtures.h"

namespace vorn::cli_test {
namespace {

using test::Bytes;

// These tests compare the files vornctl writes, and those the simulated printer stores, with bytes
// from the packing functions called directly or with short arrays worked out by hand. Nearly
// everything starts from one picture of 9 x 3 dots, small enough to follow each byte. The
// conversion tests work on files alone, while the storage tests look into the simulator's memory
// after each command. Within a storage test the order matters, since later commands act on the
// file an earlier download left there.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the file is complete before
// vornctl is started on it.
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class VornctlImage : public VornctlTest {};

TEST_F(VornctlImage, EachFormatIsThePackingOfThePicture) {
    const test::RgbPicture pic = test::NineByThree();
    WriteBytes(Path("pic.png"), test::MakePng(pic));
    // The same picture is written a second time as BMP because the dpl row below takes its input
    // in that format.
    WriteBytes(Path("pic.bmp"), test::MakeBmp(pic, 24));
    const MonoBitmap bitmap = ScaleToMono(DecodePicture(test::MakePng(pic), PictureFormat::Png).mask, 1.0f);
    const Bytes bmpRows = PackTsplBmp(bitmap);
    std::array<std::uint8_t, kTsplBmpHeaderSize> header{};
    // PackTsplBmp returns the rows alone. They are packed first because the header needs their
    // size, and the expected file is the header followed by the rows.
    BMPHeaderbyte(static_cast<std::uint32_t>(bmpRows.size()), 9, 3, 62, header);
    Bytes bmpFile(header.begin(), header.end());
    bmpFile.insert(bmpFile.end(), bmpRows.begin(), bmpRows.end());
    // vornctl gets only a path and has to form this name itself, from "pic.png" to "pic.GRF". The
    // dpl packing takes the bare "pic", and the whole BMP file instead of the bitmap.
    const Bytes name = {'p', 'i', 'c', '.', 'G', 'R', 'F'};
    Bytes dpl = PackDplImage(test::MakeBmp(pic, 24), Bytes{'p', 'i', 'c'}, {0x01, 0x02, 0x0D});
    struct Case {
        const char* format;
        const char* in;
        Bytes expected;
    };
    const Case cases[] = {
        {"bitmap", "pic.png", PackPrinterBitmap(bitmap)},
        {"bmp", "pic.png", bmpFile},
        {"zpl", "pic.png", PackZplGraphic(bitmap, name)},
        {"dpl", "pic.bmp", dpl},
    };
    // The rows share out.bin and preview.png, so each run also has to replace what the run before
    // it wrote.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const RunResult r = Run({"--json", "image", "convert", Path(c.in), "--out", Path("out.bin"),
                                 "--format", c.format, "--preview", Path("preview.png")});
        ASSERT_EQ(r.exitCode, 0) << Describe(r);
        EXPECT_EQ(r.Json()["width"], 9);
        EXPECT_EQ(r.Json()["height"], 3);
        EXPECT_EQ(r.Json()["bytes"], c.expected.size());
        EXPECT_EQ(ReadBytes(Path("out.bin")), c.expected);
        const auto preview = DecodePicture(ReadBytes(Path("preview.png")), PictureFormat::Png);
        ASSERT_TRUE(preview.ok());
        // The preview is compared dot by dot after decoding, since two PNG files of the same
        // picture need not have the same bytes.
        EXPECT_EQ(preview.mask.black, DecodePicture(test::MakePng(pic), PictureFormat::Png).mask.black);
    }
    // Nothing of it needed a printer.
    EXPECT_EQ(sim.connectionsAccepted(), 0);
}

TEST_F(VornctlImage, BadPicturesAreBadInput) {
    Bytes cut = test::MakePng(test::NineByThree());
    // The closing IEND chunk of a PNG takes 12 bytes, so cutting 20 also damages the chunk before
    // it.
    cut.resize(cut.size() - 20);
    WriteBytes(Path("cut.png"), cut);
    Bytes huge = test::MakeBmp(test::NineByThree(), 24);
    // Offset 18 of a BMP holds its width. The header now claims 25000 dots while the height stays
    // 3, which gives the "25000 x 3" expected in the message.
    test::PutLe32(huge, 18, 25000);
    WriteBytes(Path("huge.bmp"), huge);
    // One row of 865 black dots: too wide at the default resolution, but accepted at 300 dpi at
    // the end of the test.
    BlackMask wide;
    wide.width = 865;
    wide.height = 1;
    wide.black.assign(865, 1);
    WriteBytes(Path("wide.bmp"), EncodeMonoBmp(ScaleToMono(wide, 1.0f)));
    struct Case {
        std::vector<std::string> args;
        std::string key;
        std::string textPart;
    };
    // The last two rows use the picture that is too wide and still expect "usage", so a bad format
    // or scale is reported ahead of the picture's own error.
    const Case cases[] = {
        {{"image", "convert", Path("cut.png"), "--out", Path("o"), "--format", "bitmap"},
         "_E_IC",
         LanguageText(filesDir(), "1033", "FormDLFile_ErrPictureTruncated")},
        {{"image", "convert", Path("huge.bmp"), "--out", Path("o"), "--format", "bitmap"},
         "_E_IC",
         "25000 x 3"},
        {{"image", "convert", Path("wide.bmp"), "--out", Path("o"), "--format", "bitmap"}, "_E_ITW", ""},
        {{"image", "convert", Path("none.png"), "--out", Path("o"), "--format", "bitmap"},
         "_Err_FileNotExist",
         ""},
        {{"image", "convert", Path("wide.bmp"), "--out", Path("o"), "--format", "tiff"}, "usage", ""},
        {{"image", "convert", Path("wide.bmp"), "--out", Path("o"), "--format", "bitmap", "--scale", "1.2"},
         "usage",
         ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args);
        SCOPED_TRACE(Describe(r));
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(ErrorKey(r), c.key);
        EXPECT_NE(r.Json()["error"]["text"].get<std::string>().find(c.textPart), std::string::npos);
        // A refused conversion leaves no output file. All rows name the same path, so a file left
        // by one of them would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(Path("o")));
    }
    // 865 dots are accepted at 300 dpi.
    const RunResult ok =
        Run({"image", "convert", Path("wide.bmp"), "--out", Path("o"), "--format", "bitmap", "--dpi", "300"});
    EXPECT_EQ(ok.exitCode, 0) << Describe(ok);
}

class VornctlStorage : public VornctlTest {};

TEST_F(VornctlStorage, DownloadListPrintDelete) {
    WriteBytes(Path("LOGO.png"), test::MakePng(test::NineByThree()));
    const RunResult dl =
        Run({"--json", "storage", "download", Path("LOGO.png"), "--flash", "--scale", "2.0"});
    ASSERT_EQ(dl.exitCode, 0) << Describe(dl);
    EXPECT_EQ(dl.Json()["name"], "LOGO.GRF");
    EXPECT_EQ(dl.Json()["blocks"], 1);
    // 18 x 6 at factor 2.0: R = 3, V = 1, 4 + 24 bytes.
    EXPECT_EQ(dl.Json()["bytes"], 28);
    const auto held = sim.state().storage.flash.files.at("LOGO.GRF").bytes;
    EXPECT_EQ(held.size(), 28u);
    // The two sizes from above, each as two bytes with the low one first: 18 dots need 3 bytes
    // across, and 6 rows fill one group of 8. That makes 3 x 1 x 8 = 24 bytes of data after these
    // 4.
    EXPECT_EQ(Bytes(held.begin(), held.begin() + 4), (Bytes{3, 0, 1, 0}));

    const RunResult list = Run({"--json", "storage", "list", "--flash"});
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    // The listing carries the name but no size, which is reported as null and not as 0.
    EXPECT_EQ(list.Json()["files"], nlohmann::json::parse(R"([{"name":"LOGO.GRF","size":null}])"));
    EXPECT_EQ(list.Json()["total"], 8 * 1024 * 1024);
    EXPECT_EQ(list.Json()["free"], 8 * 1024 * 1024 - 28);
    // Without --flash the command looks at the RAM, where the download must not have left
    // anything.
    const RunResult ram = Run({"--json", "storage", "list"});
    ASSERT_EQ(ram.exitCode, 0) << Describe(ram);
    EXPECT_TRUE(ram.Json()["files"].empty());

    const RunResult print = Run({"--json", "storage", "print", "LOGO.GRF", "--flash"});
    EXPECT_EQ(print.exitCode, 0) << Describe(print);
    // The print command has no reply: it reaches the printer a moment after vornctl has ended.
    for (int i = 0; i < 300 && sim.state().storage.printed.empty(); ++i)
        sim.waitForEvents(sim.events().size() + 1, 10);
    EXPECT_EQ(sim.state().storage.printed, std::vector<std::string>{"bitmaps LOGO.GRF"});

    // Deleting everything needs --yes. Without it the command fails and the file has to be still
    // there; the same command with --yes then empties the flash and gives back its full size.
    const RunResult refused = Run({"--json", "storage", "delete", "--all", "--flash"});
    EXPECT_EQ(refused.exitCode, 1) << Describe(refused);
    EXPECT_TRUE(sim.state().storage.flash.files.contains("LOGO.GRF"));
    const RunResult all = Run({"--json", "--yes", "storage", "delete", "--all", "--flash"});
    EXPECT_EQ(all.exitCode, 0) << Describe(all);
    EXPECT_TRUE(sim.state().storage.flash.files.empty());
    EXPECT_EQ(all.Json()["free"], 8 * 1024 * 1024);
    // The streamed part is evaluated only when the check fails, so element 0 is read only when
    // there is an error.
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
}

TEST_F(VornctlStorage, AFaultyTransferFailsWithItsMessage) {
    WriteBytes(Path("LOGO.png"), test::MakePng(test::NineByThree()));
    auto state = sim.state();
    // Index 0 is the first block, so the transfer fails at its start; -1 further down switches the
    // fault off again. A failed download must leave no file behind.
    state.storage.faults.badBlockAt = 0;
    sim.setState(state);
    const RunResult r = Run({"--json", "storage", "download", Path("LOGO.png"), "--flash"});
    EXPECT_EQ(r.exitCode, 1) << Describe(r);
    EXPECT_EQ(ErrorKey(r), "FormGDL_ErrIO");
    EXPECT_FALSE(sim.state().storage.flash.files.contains("LOGO.GRF"));

    // Not enough room: refused before anything is sent.
    state = sim.state();
    state.storage.faults.badBlockAt = -1;
    // Without --flash the file goes to the RAM. Even at factor 1.0 the picture takes 4 + 2 x 1 x 8
    // = 20 bytes, more than the 10 there are. The input is good, so the exit code is 1 and not 2.
    state.storage.ram.capacity = 10;
    sim.setState(state);
    const RunResult full = Run({"--json", "storage", "download", Path("LOGO.png")});
    EXPECT_EQ(full.exitCode, 1) << Describe(full);
    EXPECT_EQ(ErrorKey(full), "mNoSP");
}

TEST_F(VornctlStorage, ALanguageEmulatingPrinterGetsItsLanguagesCommands) {
    WriteBytes(Path("LOGO.bmp"), test::MakeBmp(test::NineByThree(), 24));
    // The simulator now answers that it speaks ZPL, and the stored file's "via" below shows that
    // the download followed that answer.
    sim.setValue("ppl", "zpl");
    const std::vector<std::string> printer = {"--port", TcpPort(), "--model", "Lirn-412", "--json"};
    // Takes the arguments by value and puts the printer options in front of its own copy.
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), printer.begin(), printer.end());
        return args;
    };
    const RunResult dl = Run(with({"storage", "download", Path("LOGO.bmp"), "--flash"}));
    ASSERT_EQ(dl.exitCode, 0) << Describe(dl);
    EXPECT_EQ(dl.Json()["name"], "LOGO.GRF");
    const auto stored = sim.state().storage.flash.files.at("LOGO.GRF");
    EXPECT_EQ(stored.via, "ZPL");
    // Nine dots need two bytes a row, with the first dot in the highest bit and no size header in
    // front. Row one has its first and ninth dots set, row two none, row three all nine: FF and
    // 80.
    EXPECT_EQ(stored.bytes, (Bytes{0x80, 0x80, 0x00, 0x00, 0xFF, 0x80}));
    const RunResult list = Run(with({"storage", "list", "--flash"}));
    ASSERT_EQ(list.exitCode, 0) << Describe(list);
    EXPECT_EQ(list.Json()["files"][0]["name"], "LOGO.GRF");
    EXPECT_TRUE(sim.errors().empty()) << sim.errors()[0].note;
}

} // namespace
} // namespace vorn::cli_test
