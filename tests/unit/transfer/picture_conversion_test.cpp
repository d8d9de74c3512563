// From a picture file to the working bitmap: the messages of each failure, the working file left
// alone when a conversion fails, and the width check by resolution.

#include "platform/text_fill.h"
#include "transfer/image_packing.h"
#include "transfer/picture_conversion.h"
#include "unit/app/test_support.h"
#include "unit/shipped_texts.h"
#include "unit/transfer/picture_fixtures.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace vorn {
namespace {

using test::Bytes;

// Short made-up texts, each different, so that a test can tell from the prompt alone which message
// was chosen.
MapTextSource Texts() {
    return MapTextSource({{"_MSG_Title_Error", "Error"},
                          {"_Err_FileNotExist", "No such file"},
                          {"_E_IC", "Cannot convert"},
                          {"_E_ITW", "Too wide"},
                          {"FormDLFile_ErrPictureSize", "Picture of {0} x {1} is too large"},
                          {"FormDLFile_ErrPictureFile", "Damaged picture"},
                          {"FormDLFile_ErrWorkingFile", "Cannot write {0}"}});
}

// Built from a range and not from a pointer, because picture data contains zero bytes at which a C
// string would end.
std::string Write(const test::TempDir& dir, const std::string& name, const Bytes& bytes) {
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

class ConversionTest : public ::testing::Test {
protected:
    // The texts of the error prompts only, in order. An empty result therefore means that no error
    // was shown, and comparing whole lists also catches a message shown twice.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& r : prompter.recordsOf(PromptRecord::Kind::Error))
            out.push_back(r.text);
        return out;
    }

    // Members are initialised in the order they are declared, so `dir` must stay above `work`,
    // whose path is built from it.
    test::TempDir dir;
    RecordingPrompter prompter;
    MapTextSource texts = Texts();
    std::string work = dir.str() + "cache/vorn-utility/CBT.bmp";
};

TEST_F(ConversionTest, ConvertsScalesAndWritesTheWorkingBitmap) {
    const std::string source = Write(dir, "logo.png", test::MakePng(test::NineByThree()));
    const ConversionResult r = ConvertPictureToMono(source, 2.0f, work, prompter, texts);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(r.bitmap.width, 18u);
    EXPECT_EQ(r.bitmap.height, 6u);
    // Read back from disk, so the test covers the file that was written and not only the bitmap
    // returned.
    const auto loaded = LoadWorkingBitmap(work);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->rows, r.bitmap.rows);
    // At factor 2 the black pixel in the corner covers columns and rows 0 and 1; column 2 belongs
    // to the white pixel beside it.
    EXPECT_TRUE(loaded->Black(0, 0));
    EXPECT_TRUE(loaded->Black(1, 1));
    EXPECT_FALSE(loaded->Black(2, 0));
}

TEST_F(ConversionTest, FailuresShowTheirMessageAndKeepTheEarlierWorkingBitmap) {
    const std::string good = Write(dir, "good.bmp", test::MakeBmp(test::NineByThree(), 24));
    // A successful conversion has to come first: it leaves the working file whose bytes each
    // failure below must not change.
    ASSERT_TRUE(ConvertPictureToMono(good, 1.0f, work, prompter, texts).ok);
    const std::string before = test::readAll(work);
    prompter.clear();

    Bytes truncated = test::MakePng(test::NineByThree());
    truncated.resize(truncated.size() / 2);
    Bytes damaged = test::MakeBmp(test::NineByThree(), 24);
    // Offset 28 of a BMP file holds the bits per pixel, and 7 is not a depth the format knows.
    damaged[28] = 7; // 7 bits per pixel
    Bytes compressed = test::MakeBmp(test::NineByThree(), 8, false, Bytes(8, 0), Bytes(27, 0));
    test::PutLe32(compressed, 30, 1); // RLE8
    Bytes huge = test::MakeBmp(test::NineByThree(), 24);
    // Offset 18 holds the width. The file has nowhere near enough pixels for 30000 x 3, yet the
    // expected message is about size and not about a cut file, so the dimensions must be judged
    // before the pixel data.
    test::PutLe32(huge, 18, 30000);
    // Larger than any picture taken: a sparse file, so the test writes next to nothing.
    const std::string oversized = dir.str() + "oversized.png";
    // One byte over the limit, the smallest size that must be refused.
    std::filesystem::resize_file(Write(dir, "oversized.png", {}), kMaxPictureFileBytes + 1);

    // Under the Chinese texts, so a word written in code would show as English among them.
    const test::ShippedTexts zh("2052");
    // `errors` is what the user is shown and `travelling` what the result carries back. When the
    // contents or the size of the file are at fault, the prompt stays general and the exact cause
    // goes with the result; for a missing file or an extension that is not taken, the result
    // carries no text.
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> errors;
        std::string travelling;
    };
    // The file logo.BMP holds a good picture and is refused for its extension alone, which is
    // compared with its case.
    const Case cases[] = {
        {"missing", dir.str() + "none.bmp", {zh.textOf("_Err_FileNotExist")}, ""},
        {"upper-case extension",
         Write(dir, "logo.BMP", test::MakeBmp(test::NineByThree(), 24)),
         {zh.textOf("_E_IC")},
         ""},
        {"unknown extension", Write(dir, "logo.tif", Bytes{1, 2, 3}), {zh.textOf("_E_IC")}, ""},
        {"truncated",
         Write(dir, "cut.png", truncated),
         {zh.textOf("_E_IC")},
         "图片文件不完整：文件在图片结束之前就结束了。"},
        {"damaged", Write(dir, "bad.bmp", damaged), {zh.textOf("_E_IC")}, "图片文件已损坏。"},
        {"unsupported variant",
         Write(dir, "rle.bmp", compressed),
         {zh.textOf("_E_IC")},
         zh.textOf("FormDLFile_ErrPictureVariant")},
        {"too large",
         Write(dir, "huge.bmp", huge),
         {zh.textOf("_E_IC")},
         FillNumbered(zh.textOf("FormDLFile_ErrPictureSize"), {"30000", "3"})},
        {"file too large",
         oversized,
         {zh.textOf("_E_IC")},
         FillNumbered(zh.textOf("_Err_FileLargerThanMB"), {oversized, "128"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter collects over its whole life, so without this a case would also see the
        // messages of those before it.
        prompter.clear();
        const ConversionResult r = ConvertPictureToMono(c.path, 1.0f, work, prompter, zh);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(Errors(), c.errors);
        EXPECT_EQ(r.errorMessage, c.travelling);
        EXPECT_EQ(test::readAll(work), before);
    }
}

TEST(PictureMessages, EachKindOfFaultHasItsOwnText) {
    const test::ShippedTexts en("1033");
    // The two numbers are width and height. They appear only in the message for a picture that is
    // too large, so the other kinds get zeros.
    EXPECT_EQ(PictureErrorMessage(en, DecodeError::Truncated, 0, 0),
              "The picture file is incomplete: it ends before the picture does.");
    EXPECT_EQ(PictureErrorMessage(en, DecodeError::Corrupt, 0, 0), "The picture file is damaged.");
    EXPECT_EQ(PictureErrorMessage(en, DecodeError::TooLarge, 30000, 3),
              "The picture is too large: 30000 x 3 pixels (at most 20000 x 20000 pixels and 64 MB).");
    EXPECT_EQ(PictureErrorMessage(en, DecodeError::Unsupported, 0, 0),
              en.textOf("FormDLFile_ErrPictureVariant"));
    // A file that cannot be read at all, whatever the reason, names the file.
    const test::ShippedTexts tw("1028");
    // For a missing file the path is added behind the shipped text; in the other three messages it
    // stands inside the sentence.
    const std::pair<paths::ReadStatus, std::string> reads[] = {
        {paths::ReadStatus::Missing, tw.textOf("_Err_FileNotExist") + " /p/a.png"},
        {paths::ReadStatus::TooLarge, "檔案 /p/a.png 大於 128 MB。"},
        {paths::ReadStatus::NotRegularFile, "/p/a.png 不是一般檔案。"},
        {paths::ReadStatus::Error, "無法讀取檔案 /p/a.png。"},
    };
    for (const auto& [status, text] : reads)
        EXPECT_EQ(PictureFileMessage(tw, "/p/a.png", status), text) << static_cast<int>(status);
}

TEST_F(ConversionTest, WidthCheckByResolution) {
    struct Case {
        std::uint32_t width;
        int dpi;
        bool accepted;
    };
    // The limit itself is still accepted: 864 dots at 203 dpi and 1248 at 300. At 600 dpi the
    // limit is 864 again, so it does not grow with the resolution.
    const Case cases[] = {{1, 203, true},    {8, 203, true},   {9, 203, true},    {864, 203, true},
                          {865, 203, false}, {865, 300, true}, {1248, 300, true}, {1249, 300, false},
                          {864, 600, true},  {865, 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + std::to_string(c.dpi));
        BlackMask mask;
        mask.width = c.width;
        mask.height = 2;
        mask.black.assign(c.width * 2u, 1);
        // The check reads a file and not a bitmap in memory, so each width is first written in the
        // form of the working bitmap.
        const Bytes file = EncodeMonoBmp(ScaleToMono(mask, 1.0f));
        Write(dir, "w.bmp", file);
        prompter.clear();
        EXPECT_EQ(CheckMonoWidth(dir.str() + "w.bmp", MaxDotsForDpi(c.dpi), prompter, texts), c.accepted);
        // A refusal shows exactly one message, and an accepted width shows none.
        EXPECT_EQ(Errors(), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{"Too wide"});
    }
    prompter.clear();
    // A file that is not there counts as refused and is reported as missing, not as too wide.
    EXPECT_FALSE(CheckMonoWidth(dir.str() + "missing.bmp", 864, prompter, texts));
    EXPECT_EQ(Errors(), std::vector<std::string>{"No such file"});
}

TEST(PictureConversion, ResolutionReplies) {
    EXPECT_EQ(ParseDpiReply("300", true), 300);
    EXPECT_EQ(ParseDpiReply(" 203\r\n", false), 203);
    // The flag decides only what an empty reply means: 203 when it is set, no value when it is
    // not.
    EXPECT_EQ(ParseDpiReply("", true), 203);
    EXPECT_EQ(ParseDpiReply("", false), std::nullopt);
    // Text behind the number spoils the whole reply, even with the flag set, while the blanks and
    // line end around 203 above are ignored.
    EXPECT_EQ(ParseDpiReply("300dpi", true), std::nullopt);
    EXPECT_EQ(ScaleFactorOf("2.5"), 2.5f);
    // Equal in value to 2.5 but refused, so it is the spelling that counts and not just the
    // number.
    EXPECT_EQ(ScaleFactorOf("2.50"), std::nullopt);
    // 300 / 25.4 is about 11.8 and 203 / 25.4 about 7.99; both are given as the nearest whole
    // number.
    EXPECT_EQ(DotsPerMmForDpi(300), 12);
    EXPECT_EQ(DotsPerMmForDpi(203), 8);
}

} // namespace
} // namespace vorn
