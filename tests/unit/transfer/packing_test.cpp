// The four packings of a 1-bit picture, against bytes worked out by hand from the row layout: R bytes a
// row, the first pixel in the top bit, the padding bits of a row's last byte white, printer polarity
// 1 = black, BMP polarity 1 = white.

#include "transfer/image_packing.h"
#include "transfer/mono_bitmap.h"
#include "unit/transfer/picture_fixtures.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::Bytes;

// Draws a picture from text: '#' is black, any other character white. The rows must have equal
// lengths, because the width is taken from the first and the mask is one flat run of pixels with
// no marks between rows.
MonoBitmap Mono(const std::vector<std::string>& rows) {
    BlackMask mask;
    mask.height = static_cast<std::uint32_t>(rows.size());
    // With no rows there is no `rows[0]` to measure, so the width is 0.
    mask.width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
    for (const auto& row : rows)
        for (char c : row)
            mask.black.push_back(c == '#' ? 1 : 0);
    return ScaleToMono(mask, 1.0f);
}

// Nine pixels are one more than a byte holds, so each row ends in seven padding bits. The
// all-white and all-black rows show that padding stays white whatever the pixels are.
MonoBitmap NineByThree() {
    return Mono({"#.......#", ".........", "#########"});
}

// The view's length leaves out the terminating zero of a literal, so none gets in among the
// expected bytes.
Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Row 0: pixel 0 black, 1..7 white -> 0111 1111; pixel 8 black, seven padding bits white -> 0111 1111.
// Row 1: all white -> FF FF. Row 2: all black -> 00, then pixel 8 black and the padding white -> 7F.
const Bytes kNineByThreeBmpRows = {0x7F, 0x7F, 0xFF, 0xFF, 0x00, 0x7F};
// The BMP rows with every bit inverted: 7F becomes 80 and 00 becomes FF. This holds for the
// padding too, because white is 1 in one form and 0 in the other.
const Bytes kNineByThreePrinterRows = {0x80, 0x80, 0x00, 0x00, 0xFF, 0x80};

TEST(Packing, NineByThreeInEveryForm) {
    const MonoBitmap bitmap = NineByThree();
    EXPECT_EQ(bitmap.RowBytes(), 2u);
    EXPECT_EQ(PackTsplBmp(bitmap), kNineByThreeBmpRows);
    EXPECT_EQ(PrinterRows(bitmap), kNineByThreePrinterRows);

    // R = 2, V = 1; 4 + 2 x 1 x 8 = 20 bytes, the five rows behind the picture white (0).
    EXPECT_EQ(PackPrinterBitmap(bitmap),
              Cat({{0x02, 0x00, 0x01, 0x00}, kNineByThreePrinterRows, Bytes(10, 0)}));

    // 6 is the number of bytes in all and 2 the bytes in a row. The rows follow in hex, with a
    // space after each byte, the last one included.
    EXPECT_EQ(PackZplGraphic(bitmap, B("PIC.GRF")), B("~DGE:PIC.GRF,6,2,80 80 00 00 FF 80 "));

    const Bytes header = {
        'B',  'M',  68,   0, 0, 0, // file size 62 + 6
        0,    0,    0,    0,       // reserved
        62,   0,    0,    0,       // pixel data offset
        40,   0,    0,    0,       // information header size
        9,    0,    0,    0,       // width
        3,    0,    0,    0,       // height, positive although the rows run top first
        1,    0,    1,    0,       // planes, bits per pixel
        0,    0,    0,    0,       // no compression
        6,    0,    0,    0,       // image size R x H
        0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // palette 0 black
        0xFF, 0xFF, 0xFF, 0,                                                 // palette 1 white
    };
    // The header above is counted by hand: 14 + 40 bytes and a palette of 2 x 4 make 62. A
    // miscount stops the test here, before it shows up as a confusing difference below.
    ASSERT_EQ(header.size(), kTsplBmpHeaderSize);
    // The length in the command, 68, covers header and rows. The rows keep their 2 bytes each and
    // are not filled up to four, unlike those of the working bitmap file further down.
    EXPECT_EQ(TsplBmpDownload(B("PIC.BMP"), bitmap),
              Cat({B("DOWNLOAD E,\"PIC.BMP\",68,"), header, kNineByThreeBmpRows}));

    // Five bytes that are no complete picture are enough, because this form sends the source file
    // unchanged behind its command. The first two control codes stand around the 'D' and the third
    // ends the name.
    const Bytes source = {'B', 'M', 1, 2, 3};
    const DplControlCodes standard{0x01, 0x02, 0x0D};
    EXPECT_EQ(PackDplImage(source, B("PIC"), standard),
              Cat({{0x01, 'D', 0x02}, B("IEBPIC"), {0x0D}, source}));
}

TEST(Packing, BmpHeaderWriterZeroesAndFillsTheBuffer) {
    std::array<std::uint8_t, kTsplBmpHeaderSize> buffer;
    // Filled with a value other than 0, so a byte the writer leaves out would show up in the
    // checks for zero.
    buffer.fill(0xEE);
    BMPHeaderbyte(1300, 100, 100, 62, buffer);
    // 1300 + 62 = 1362, or 0x0552, stored as 52 05. Both sizes are above 255, so their second byte
    // is tested as well.
    EXPECT_EQ(buffer[2] | (buffer[3] << 8), 1362);
    EXPECT_EQ(buffer[34] | (buffer[35] << 8), 1300);
    // These zeros lie where nothing is passed in: the first byte after the image size, the last
    // before the palette, and the fourth byte of each palette entry.
    EXPECT_EQ(buffer[38], 0);
    EXPECT_EQ(buffer[53], 0);
    EXPECT_EQ(buffer[57], 0);
    EXPECT_EQ(buffer[61], 0);
}

// 100 pixels fill twelve bytes and half of a thirteenth. Ten rows need two blocks of eight, so
// sixteen rows are sent, the last six of them white.
TEST(Packing, AHundredByTenPicture) {
    BlackMask mask;
    mask.width = 100;
    mask.height = 10;
    mask.black.assign(1000, 1);
    const MonoBitmap bitmap = ScaleToMono(mask, 1.0f);
    const Bytes packed = PackPrinterBitmap(bitmap);
    ASSERT_EQ(packed.size(), 212u); // 4 + 13 x 2 x 8
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 4), (Bytes{0x0D, 0x00, 0x02, 0x00}));
    for (std::size_t row = 0; row < 16; ++row) {
        const std::uint8_t* r = packed.data() + 4 + row * 13;
        // Rows 10 to 15 only fill up the second block and hold no part of the picture.
        if (row >= 10) {
            EXPECT_EQ(Bytes(r, r + 13), Bytes(13, 0)) << "row " << row;
            continue;
        }
        EXPECT_EQ(r[0], 0xFF);
        EXPECT_EQ(r[12] & 0x0F, 0) << "row " << row; // four padding bits white in printer polarity
        EXPECT_EQ(r[12], 0xF0);
    }
    const Bytes bmpRows = PackTsplBmp(bitmap);
    // Same picture, opposite polarity: the four padding bits are white here as well, which in a
    // BMP row means 1.
    for (std::size_t row = 0; row < 10; ++row)
        EXPECT_EQ(bmpRows[row * 13 + 12] & 0x0F, 0x0F) << "row " << row;
}

TEST(Packing, RowBytesAndPaddingByWidth) {
    struct Case {
        std::uint32_t width;
        std::size_t rowBytes;
        std::uint8_t lastPrinterByte; // an all-black row
    };
    // The widths lie on both sides of a byte boundary: 864 is 108 x 8 and fills its last byte,
    // while 865 starts a new one with a single black pixel, 0x80.
    const Case cases[] = {{1, 1, 0x80},     {8, 1, 0xFF},     {9, 2, 0x80},
                          {864, 108, 0xFF}, {865, 109, 0x80}, {1249, 157, 0x80}};
    for (const auto& c : cases) {
        BlackMask mask;
        mask.width = c.width;
        mask.height = 1;
        mask.black.assign(c.width, 1);
        const MonoBitmap bitmap = ScaleToMono(mask, 1.0f);
        EXPECT_EQ(bitmap.RowBytes(), c.rowBytes) << c.width;
        const Bytes rows = PrinterRows(bitmap);
        ASSERT_EQ(rows.size(), c.rowBytes);
        EXPECT_EQ(rows.back(), c.lastPrinterByte) << c.width;
        const Bytes packed = PackPrinterBitmap(bitmap);
        EXPECT_EQ(packed[0] | (packed[1] << 8), static_cast<int>(c.rowBytes));
        // A height of 1 still takes a whole block of eight rows; width 1249 gives 4 + 157 x 8 =
        // 1260 bytes.
        EXPECT_EQ(packed.size(), 4 + c.rowBytes * 8);
    }
}

TEST(Packing, ScaleFactorsRoundHalvesToEven) {
    // 3 x 2.5 = 7.5 goes up to 8, but 3 x 1.5 = 4.5 goes down to 4. That second case is the one
    // that tells this rule from rounding halves up, which would give 5.
    const std::tuple<std::uint32_t, float, std::uint32_t> cases[] = {
        {3, 2.5f, 8}, {3, 1.5f, 4}, {5, 1.5f, 8}, {1, 3.0f, 3}, {7, 2.5f, 18}, {100, 1.0f, 100}};
    for (const auto& [side, factor, scaled] : cases)
        EXPECT_EQ(ScaledSide(side, factor), scaled) << side << " x " << factor;
}

TEST(Packing, ScalingRepeatsEachPixel) {
    BlackMask mask;
    mask.width = 3;
    mask.height = 1;
    mask.black = {1, 0, 1};
    const MonoBitmap doubled = ScaleToMono(mask, 2.0f);
    ASSERT_EQ(doubled.width, 6u);
    ASSERT_EQ(doubled.height, 2u);
    // Both output rows must be the same, since a factor of 2 turns each pixel into a block of 2 x
    // 2.
    for (std::uint32_t y = 0; y < 2; ++y) {
        std::string row;
        for (std::uint32_t x = 0; x < 6; ++x)
            row += doubled.Black(x, y) ? '#' : '.';
        EXPECT_EQ(row, "##..##");
    }
}

TEST(Packing, WorkingBitmapFileRoundTrips) {
    const MonoBitmap bitmap = NineByThree();
    const Bytes file = EncodeMonoBmp(bitmap);
    // 62-byte header, rows bottom-up padded to four bytes: 3 x 4 bytes.
    ASSERT_EQ(file.size(), 62u + 12u);
    // The first row stored is the bottom one of the picture, all black: 00 7F and two filler
    // bytes. The top row comes last, at 62 + 2 x 4 = 70.
    EXPECT_EQ(Bytes(file.begin() + 62, file.begin() + 66), (Bytes{0x00, 0x7F, 0x00, 0x00}));
    EXPECT_EQ(Bytes(file.begin() + 70, file.begin() + 74), (Bytes{0x7F, 0x7F, 0x00, 0x00}));
    const MonoRead read = DecodeMonoBmp(file);
    ASSERT_TRUE(read.ok()) << read.detail;
    EXPECT_EQ(read.bitmap.width, 9u);
    // The decoder has to turn the rows round again and drop the filler for this to match.
    EXPECT_EQ(read.bitmap.rows, bitmap.rows);
}

TEST(Packing, NamesAndNumbers) {
    EXPECT_EQ(MakeUp0("7"), "0007");
    EXPECT_EQ(MakeUp0("12"), "0012");
    EXPECT_EQ(MakeUp0("123"), "0123");
    EXPECT_EQ(MakeUp0("1234"), "1234");
    // More than four characters give an empty result, not a shortened number, and so does empty
    // input.
    EXPECT_EQ(MakeUp0("12345"), "");
    EXPECT_EQ(MakeUp0(""), "");
    EXPECT_EQ(TsplPictureName("LOGO.bmp"), "LOGO.BMP");
    EXPECT_EQ(ZplPictureName("LOGO.BMP"), "LOGO.GRF");
    EXPECT_EQ(DplPictureName("LOGO.BMP"), "LOGO");
    EXPECT_EQ(ZplPictureName("标志.bmp"), "标志.GRF"); // characters, not bytes
    // Asking for more characters than there are empties the text.
    EXPECT_EQ(DropLastChars("ab", 3), "");
}

TEST(Packing, DplControlCodesByReply) {
    const DplControlCodes none{};
    EXPECT_EQ(DplControlCodesFromReply("standard", none), (DplControlCodes{0x01, 0x02, 0x0D}));
    EXPECT_EQ(DplControlCodesFromReply("alternate", none), (DplControlCodes{0x5E, 0x7E, 0x0D}));
    EXPECT_EQ(DplControlCodesFromReply("alternate-2", none), (DplControlCodes{0x5E, 0x7E, 0x7C}));
    // The reply must match exactly, capitals included; any other text returns the codes passed in.
    EXPECT_EQ(DplControlCodesFromReply("Standard", none), none);
    const DplControlCodes alt{0x5E, 0x7E, 0x0D};
    // With codes other than zero as the second argument, this shows that the fallback is that
    // argument and not a fixed default.
    EXPECT_EQ(DplControlCodesFromReply("", alt), alt);
}

} // namespace
} // namespace vorn
