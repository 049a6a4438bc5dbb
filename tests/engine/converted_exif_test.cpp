// Converted JPEGs read back with Exiv2, an independent reader: the carry-over must leave
// what the photo's Exif says consistent with the picture that was written.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <fstream>
#include <sstream>

#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "metadata/jpeg_sections.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct ReadBack {
    Exiv2::ExifData exif;
    bool hasXmp = false, hasIcc = false;
    std::vector<std::uint8_t> bytes;
    std::string comment;
};

ReadBack ReadWithExiv2(const std::filesystem::path& path) {
    ReadBack back;
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    back.exif = image->exifData();
    back.hasXmp = !image->xmpPacket().empty() || !image->xmpData().empty();
    back.hasIcc = image->iccProfileDefined();
    back.comment = image->comment();
    back.bytes = ReadAll(path);
    return back;
}

long Long(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? -1 : it->toLong();
}

std::string Text(const Exiv2::ExifData& exif, const char* key) {
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? "" : it->toString();
}

void ExpectJfifDensity(const std::vector<std::uint8_t>& bytes, int dpi) {
    ASSERT_EQ(std::string(bytes.begin() + 6, bytes.begin() + 10), "JFIF");
    EXPECT_EQ(bytes[13], 1);  // dots per inch
    EXPECT_EQ(bytes[14] << 8 | bytes[15], dpi);
    EXPECT_EQ(bytes[16] << 8 | bytes[17], dpi);
}

class ConvertedExif : public ::testing::Test {
protected:
    ConvertedExif() {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        ResetOptions(options);
        options.resizeLength = 320;
        options.setDpi = 1;
        options.dpiChoice = 4;  // 300 dots per inch
    }
    std::filesystem::path Convert(const char* file) {
        const std::filesystem::path result = folder / file;
        Converter::Call call;
        call.source = kPhotos / file;
        call.checkExisting = true;
        call.duplicateMode = DuplicateMode::OverwriteAll;
        call.result = result;
        EXPECT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted) << file;
        return result;
    }
    km::test::TempFolder folder;
    ConversionOptions options;
    RunState run;
    Converter converter{options, run};
};

TEST_F(ConvertedExif, ExifDescribesTheWrittenPicture) {
    const struct {
        const char* file;
        bool hasSoftware;
        long oldThumbnailLength;  // from the independent tool; 0: none
    } cases[] = {
        {"Canon_EOS_300D.jpg", false, 9728},         // orientation 6, no Software tag
        {"Pentax_K10D_orient8.jpg", true, 28},        // orientation 8
        {"Nikon_COOLPIX_P6000_gps.jpg", true, 6702},  // XMP
        {"Nikon_D1X_AdobeRGB.jpg", true, 4196},       // Adobe RGB ICC profile, XMP
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto result = Convert(c.file);
        const platform::Bitmap picture = LoadSourceBitmap(result, true);
        ReadBack back = ReadWithExiv2(result);
        ASSERT_FALSE(back.exif.empty());
        if (c.hasSoftware) {
            const std::string software = Text(back.exif, "Exif.Image.Software");
            EXPECT_EQ(software.rfind("k", 0), 0u) << software;  // one of the stamp's forms
            EXPECT_NE(software.find("23"), std::string::npos) << software;
        }
        EXPECT_EQ(Long(back.exif, "Exif.Image.Orientation"), 1);
        EXPECT_EQ(Long(back.exif, "Exif.Photo.ColorSpace"), 1);
        EXPECT_EQ(Long(back.exif, "Exif.Photo.PixelXDimension"), picture.Width());
        EXPECT_EQ(Long(back.exif, "Exif.Photo.PixelYDimension"), picture.Height());
        EXPECT_EQ(Text(back.exif, "Exif.Image.XResolution"), "300/1");
        EXPECT_EQ(Text(back.exif, "Exif.Image.YResolution"), "300/1");
        EXPECT_FALSE(back.hasXmp);
        EXPECT_FALSE(back.hasIcc);
        // A JFIF header is written only when the Exif block has no resolution of its own;
        // when there is one, it carries the chosen density.
        ASSERT_GT(back.bytes.size(), 20u);
        if (back.bytes[3] == 0xE0) ExpectJfifDensity(back.bytes, 300);
        // The thumbnail is a JPEG of at most the old length.
        const Exiv2::ExifThumbC thumbnail(back.exif);
        const Exiv2::DataBuf data = thumbnail.copy();
        ASSERT_GT(data.size_, 0);
        EXPECT_LE(data.size_, c.oldThumbnailLength);
        // No JPEG fits into 28 bytes: such a thumbnail is left as it was.
        if (c.oldThumbnailLength >= 1000) {
            EXPECT_EQ(data.pData_[0], 0xFF);
            EXPECT_EQ(data.pData_[1], 0xD8);
            const auto path = folder / "thumbnail.jpg";
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.pData_), data.size_);
            const platform::Bitmap decoded = LoadSourceBitmap(path, true);
            EXPECT_EQ(std::max(decoded.Width(), decoded.Height()), 160);
        }
    }
    // The picture itself was turned upright: the orientation-6 photo is taller than wide.
    const platform::Bitmap canon = LoadSourceBitmap(folder / "Canon_EOS_300D.jpg", true);
    EXPECT_GT(canon.Height(), canon.Width());
}

TEST_F(ConvertedExif, TheCommentIsKept) {
    const auto result = Convert("Kodak_DC210_comment.jpg");
    EXPECT_EQ(ReadWithExiv2(result).comment, "Lovely smoke effect here, of which I'm secretly very proud.");
}

TEST_F(ConvertedExif, NoAutoRotateKeepsTheOrientationTag) {
    options.noAutoRotate = 1;
    const auto result = Convert("Canon_EOS_300D.jpg");
    EXPECT_EQ(Long(ReadWithExiv2(result).exif, "Exif.Image.Orientation"), 6);
    const platform::Bitmap picture = LoadSourceBitmap(result, true);
    EXPECT_GT(picture.Width(), picture.Height());  // stored on its side, as the tag says
}

TEST_F(ConvertedExif, NoExifLeavesAJfifHeaderOnly) {
    options.noExif = 1;
    const auto result = Convert("Nikon_COOLPIX_P6000_gps.jpg");
    const ReadBack back = ReadWithExiv2(result);
    EXPECT_TRUE(back.exif.empty());
    ASSERT_EQ(back.bytes[3], 0xE0);
    ExpectJfifDensity(back.bytes, 300);
}

}  // namespace
}  // namespace km::engine
