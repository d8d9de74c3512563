// Reading picture files: every format gives the same black-and-white picture of its fixture, a file
// cut anywhere never yields a partial picture, and a declared size beyond the limits is refused from
// the header alone.

#include "transfer/picture_decode.h"
#include "unit/transfer/picture_fixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace vorn {
namespace {

using test::Bytes;
using test::RgbPicture;

std::string MaskRows(const BlackMask& mask) {
    std::string out;
    for (std::uint32_t y = 0; y < mask.height; ++y) {
        for (std::uint32_t x = 0; x < mask.width; ++x)
            out += mask.black[y * mask.width + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

const std::string kNineByThree = "#.......#\n.........\n#########\n";

/// The 9 x 3 picture enlarged eight times, so JPEG's 8 x 8 blocks hold one colour each.
RgbPicture Enlarged(const RgbPicture& pic, std::uint32_t k) {
    RgbPicture out;
    out.width = pic.width * k;
    out.height = pic.height * k;
    for (std::uint32_t y = 0; y < out.height; ++y)
        for (std::uint32_t x = 0; x < out.width; ++x) {
            const std::uint8_t* px = pic.rgb.data() + 3 * ((y / k) * pic.width + x / k);
            out.rgb.insert(out.rgb.end(), px, px + 3);
        }
    return out;
}

std::string SampledRows(const BlackMask& mask, std::uint32_t k) {
    std::string out;
    for (std::uint32_t y = k / 2; y < mask.height; y += k) {
        for (std::uint32_t x = k / 2; x < mask.width; x += k)
            out += mask.black[y * mask.width + x] ? '#' : '.';
        out += '\n';
    }
    return out;
}

struct FormatCase {
    const char* name;
    PictureFormat format;
    Bytes file;
};

std::vector<FormatCase> NineByThreeFiles() {
    const RgbPicture pic = test::NineByThree();
    const Bytes indices = test::IndicesOf(pic);
    // Palettes in BGRA; index 0 white and 1 black here, the reverse of the picture's own numbering, so a
    // reader that ignored the palette would turn the picture over.
    const Bytes whiteBlack = {255, 255, 255, 0, 0, 0, 0, 0};
    Bytes flipped;
    for (std::uint8_t i : indices)
        flipped.push_back(static_cast<std::uint8_t>(i ^ 1));
    Bytes palette16(16 * 4, 0x80);
    std::copy(whiteBlack.begin(), whiteBlack.end(), palette16.begin());
    Bytes palette256(256 * 4, 0x80);
    std::copy(whiteBlack.begin(), whiteBlack.end(), palette256.begin());
    return {
        {"bmp 24-bit", PictureFormat::Bmp, test::MakeBmp(pic, 24)},
        {"bmp 24-bit top-down", PictureFormat::Bmp, test::MakeBmp(pic, 24, true)},
        {"bmp 32-bit", PictureFormat::Bmp, test::MakeBmp(pic, 32)},
        {"bmp 1-bit", PictureFormat::Bmp, test::MakeBmp(pic, 1, false, whiteBlack, flipped)},
        {"bmp 4-bit", PictureFormat::Bmp, test::MakeBmp(pic, 4, false, palette16, flipped)},
        {"bmp 8-bit", PictureFormat::Bmp, test::MakeBmp(pic, 8, false, palette256, flipped)},
        {"png", PictureFormat::Png, test::MakePng(pic)},
        {"gif", PictureFormat::Gif, test::MakeGif(9, 3, indices)},
        {"gif interlaced", PictureFormat::Gif, test::MakeGif(9, 3, indices, -1, 0, 0, 0, 0, true)},
    };
}

TEST(PictureDecode, EveryFormatDecodesItsFixture) {
    for (const auto& c : NineByThreeFiles()) {
        SCOPED_TRACE(c.name);
        const DecodedPicture d = DecodePicture(c.file, c.format);
        ASSERT_TRUE(d.ok()) << d.detail;
        EXPECT_EQ(d.mask.width, 9u);
        EXPECT_EQ(d.mask.height, 3u);
        EXPECT_EQ(MaskRows(d.mask), kNineByThree);
    }
}

TEST(PictureDecode, JpegDecodesItsFixture) {
    const RgbPicture big = Enlarged(test::NineByThree(), 8);
    for (bool gray : {false, true}) {
        SCOPED_TRACE(gray ? "grey" : "colour");
        const DecodedPicture d = DecodePicture(test::MakeJpeg(big, gray), PictureFormat::Jpeg);
        ASSERT_TRUE(d.ok()) << d.detail;
        EXPECT_EQ(d.mask.width, 72u);
        EXPECT_EQ(d.mask.height, 24u);
        EXPECT_EQ(SampledRows(d.mask, 8), kNineByThree);
    }
}

TEST(PictureDecode, EachPixelTakesTheNearerOfBlackAndWhite) {
    // R + G + B of 382 is nearer black, 383 nearer white; mid grey 128 is white, 127 black.
    RgbPicture pic;
    pic.width = 6;
    pic.height = 1;
    pic.rgb = {127, 127, 128, 127, 128, 128, 128, 128, 128, 127, 127, 127, 255, 0, 127, 255, 0, 128};
    const DecodedPicture d = DecodePicture(test::MakeBmp(pic, 24), PictureFormat::Bmp);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(MaskRows(d.mask), "#..##.\n");
}

TEST(PictureDecode, TransparentPartsAreWhite) {
    const RgbPicture pic = RgbPicture::FromRows({"###"});
    // Opaque black, fully transparent black, half-transparent black (laid on white: grey 128, white).
    const DecodedPicture png = DecodePicture(test::MakePng(pic, {255, 0, 127}), PictureFormat::Png);
    ASSERT_TRUE(png.ok()) << png.detail;
    EXPECT_EQ(MaskRows(png.mask), "#..\n");
    // A GIF's transparent colour index, and the screen around a frame, are white too.
    const DecodedPicture gif = DecodePicture(test::MakeGif(2, 1, {0, 0}, 0), PictureFormat::Gif);
    ASSERT_TRUE(gif.ok()) << gif.detail;
    EXPECT_EQ(MaskRows(gif.mask), "..\n");
    const DecodedPicture framed =
        DecodePicture(test::MakeGif(2, 1, {0, 0}, -1, 4, 2, 1, 1), PictureFormat::Gif);
    ASSERT_TRUE(framed.ok()) << framed.detail;
    EXPECT_EQ(MaskRows(framed.mask), "....\n.##.\n");
}

TEST(PictureDecode, AFileCutAnywhereNeverGivesAPartialPicture) {
    std::vector<FormatCase> cases = NineByThreeFiles();
    cases.push_back({"jpeg", PictureFormat::Jpeg, test::MakeJpeg(Enlarged(test::NineByThree(), 8))});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture whole = DecodePicture(c.file, c.format);
        ASSERT_TRUE(whole.ok());
        for (std::size_t n = 0; n < c.file.size(); ++n) {
            const Bytes cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(n));
            const DecodedPicture d = DecodePicture(cut, c.format);
            // Trailing bytes after the picture (an end marker) may be missing; the picture itself never.
            if (d.ok()) {
                EXPECT_EQ(d.mask.black, whole.mask.black) << "cut at " << n;
            } else {
                EXPECT_NE(d.error, DecodeError::None);
                EXPECT_FALSE(d.detail.empty());
                EXPECT_TRUE(d.mask.black.empty()) << "cut at " << n;
            }
        }
    }
}

TEST(PictureDecode, CorruptFilesAreErrors) {
    const RgbPicture pic = test::NineByThree();
    Bytes png = test::MakePng(pic);
    png[png.size() / 2] ^= 0xFF; // inside the compressed data: its checksum no longer holds
    Bytes bmp = test::MakeBmp(pic, 24);
    bmp[28] = 7; // 7 bits per pixel
    Bytes gif = test::MakeGif(9, 3, test::IndicesOf(pic));
    gif[0] = 'X';
    const FormatCase cases[] = {
        {"png data", PictureFormat::Png, png},
        {"bmp depth", PictureFormat::Bmp, bmp},
        {"gif signature", PictureFormat::Gif, gif},
        {"jpeg signature", PictureFormat::Jpeg, Bytes{0x00, 0x01, 0x02, 0x03}},
        {"png of a bmp", PictureFormat::Png, test::MakeBmp(pic, 24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture d = DecodePicture(c.file, c.format);
        EXPECT_FALSE(d.ok());
        EXPECT_TRUE(d.mask.black.empty());
    }
}

TEST(PictureDecode, DamagedBytesAnywhereAreAnErrorOrAWholePicture) {
    // Bytes changed at random places: the reader answers with an error or a picture of the size the
    // file declares, and never reads outside the file (run under a sanitizer to see the latter).
    std::vector<FormatCase> cases = NineByThreeFiles();
    cases.push_back({"jpeg", PictureFormat::Jpeg, test::MakeJpeg(Enlarged(test::NineByThree(), 8))});
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 300; ++round) {
            Bytes file = c.file;
            const int changes = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < changes; ++i)
                file[next() % file.size()] = static_cast<std::uint8_t>(next());
            const DecodedPicture d = DecodePicture(file, c.format);
            if (d.ok())
                EXPECT_EQ(d.mask.black.size(), static_cast<std::size_t>(d.mask.width) * d.mask.height);
            else
                EXPECT_TRUE(d.mask.black.empty());
        }
    }
}

Bytes PatchPngSize(Bytes png, std::uint32_t width, std::uint32_t height) {
    // IHDR starts at 8: length, "IHDR", width, height (big-endian), ..., CRC over type and data.
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        png[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    return png;
}

Bytes PatchJpegSize(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return jpeg;
}

TEST(PictureDecode, DeclaredSizesBeyondTheLimitsAreRefusedFromTheHeader) {
    const RgbPicture pic = test::NineByThree();
    Bytes wideBmp = test::MakeBmp(pic, 24);
    test::PutLe32(wideBmp, 18, 20001);
    Bytes tallBmp = test::MakeBmp(pic, 24);
    test::PutLe32(tallBmp, 22, 0x80000000u); // the most negative height: top-down and far too tall
    Bytes wideGif = test::MakeGif(9, 3, test::IndicesOf(pic));
    wideGif[6] = 0x21; // screen width 20001
    wideGif[7] = 0x4E;
    const Bytes jpeg = test::MakeJpeg(Enlarged(pic, 8));
    struct Case {
        const char* name;
        PictureFormat format;
        Bytes file;
        std::uint32_t width, height;
    };
    const Case cases[] = {
        {"bmp 20001 wide", PictureFormat::Bmp, wideBmp, 20001, 3},
        {"bmp 2^31 tall", PictureFormat::Bmp, tallBmp, 9, 0x80000000u},
        {"png 20001 x 1", PictureFormat::Png, PatchPngSize(test::MakePng(pic), 20001, 1), 20001, 1},
        // 5000 x 5000 pixels are 95 MB as 32-bit pixels, over 64 MB though each side is allowed.
        {"png 5000 x 5000", PictureFormat::Png, PatchPngSize(test::MakePng(pic), 5000, 5000), 5000, 5000},
        {"jpeg 20000 x 20000", PictureFormat::Jpeg, PatchJpegSize(jpeg, 20000, 20000), 20000, 20000},
        {"gif 20001 wide", PictureFormat::Gif, wideGif, 20001, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedPicture d = DecodePicture(c.file, c.format);
        EXPECT_EQ(d.error, DecodeError::TooLarge) << d.detail;
        EXPECT_EQ(d.declaredWidth, c.width);
        EXPECT_EQ(d.declaredHeight, c.height);
        EXPECT_TRUE(d.mask.black.empty());
    }
    EXPECT_TRUE(PictureSizeAccepted(20000, 800));
    EXPECT_TRUE(PictureSizeAccepted(4096, 4096)); // exactly 64 MB
    EXPECT_FALSE(PictureSizeAccepted(4096, 4097));
}

TEST(PictureDecode, FormatFollowsTheExtensionAsSpelt) {
    const std::pair<const char*, std::optional<PictureFormat>> cases[] = {
        {"/p/logo.bmp", PictureFormat::Bmp},
        {"logo.jpg", PictureFormat::Jpeg},
        {"logo.png", PictureFormat::Png},
        {"logo.gif", PictureFormat::Gif},
        {"logo.BMP", std::nullopt},
        {"logo.jpeg", std::nullopt},
        {"logo", std::nullopt},
        {"dir.png/logo", std::nullopt},
        {"logo.Png", std::nullopt},
    };
    for (const auto& [path, format] : cases)
        EXPECT_EQ(PictureFormatOfPath(path), format) << path;
}

TEST(PictureDecode, CompressedBmpIsUnsupportedNotMisread) {
    Bytes bmp = test::MakeBmp(test::NineByThree(), 8, false, Bytes(8, 0), Bytes(27, 0));
    test::PutLe32(bmp, 30, 1); // RLE8
    const DecodedPicture d = DecodePicture(bmp, PictureFormat::Bmp);
    EXPECT_EQ(d.error, DecodeError::Unsupported);
}

} // namespace
} // namespace vorn
