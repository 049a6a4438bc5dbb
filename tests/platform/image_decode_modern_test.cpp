// HEIF, AVIF and WebP decoding on the photos of scripts/make-modern-fixtures.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"

namespace km::platform {
namespace {

const std::filesystem::path kModern = std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern";

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(ModernDecode, KindSizeAndPixelsOfEachPhoto) {
    // The stored picture's top-left quadrant is red; only the AVIF turns itself (irot).
    const struct {
        const char* file;
        ImageKind kind;
        int width, height;
        int redX, redY;  // a point inside the red quadrant as decoded
        bool turnsItself;
    } cases[] = {
        {"photo.heic", ImageKind::Heif, 64, 48, 8, 8, false},
        {"photo.avif", ImageKind::Heif, 48, 64, 40, 8, true},
        {"photo.webp", ImageKind::Webp, 64, 48, 8, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = FileBytes(kModern / c.file);
        EXPECT_EQ(SniffImageKind(bytes), c.kind);
        const auto probed = ProbeImageFile(kModern / c.file);
        ASSERT_TRUE(probed);
        EXPECT_EQ(probed->width, c.width);
        EXPECT_EQ(probed->height, c.height);

        std::vector<std::uint8_t> icc{1, 2, 3};
        const Bitmap bitmap = DecodeImageFile(kModern / c.file, &icc);
        ASSERT_EQ(bitmap.Width(), c.width);
        ASSERT_EQ(bitmap.Height(), c.height);
        EXPECT_TRUE(bitmap.IsOpaque());
        EXPECT_TRUE(icc.empty());  // none embedded: the old content is cleared
        const std::uint32_t red = bitmap.PixelArgb(c.redX, c.redY);
        EXPECT_GT(red >> 16 & 0xFF, 170u);
        EXPECT_LT(red >> 8 & 0xFF, 80u);
        EXPECT_LT(red & 0xFF, 80u);

        const auto found = ReadEmbeddedMetadata(kModern / c.file);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->width, c.width);
        EXPECT_EQ(found->height, c.height);
        EXPECT_EQ(found->turnsItself, c.turnsItself);
        EXPECT_FALSE(found->exif.empty());
    }
    EXPECT_FALSE(ReadEmbeddedMetadata(kModern / "source.jpg"));  // a JPEG's Exif is the sections' business
}

TEST(ModernDecode, CutFilesDecodeToNothing) {
    for (const char* file : {"photo.heic", "photo.avif", "photo.webp"}) {
        const auto bytes = FileBytes(kModern / file);
        for (const std::size_t keep : {std::size_t{12}, bytes.size() / 2, bytes.size() - 40}) {
            SCOPED_TRACE(std::string(file) + " " + std::to_string(keep));
            const std::span<const std::uint8_t> cut(bytes.data(), keep);
            EXPECT_TRUE(DecodeImageBytes(cut).IsEmpty());
        }
    }
}

TEST(ModernEncode, EmptyPicturesAreRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kelvamiron-never-written.webp";
    EXPECT_FALSE(EncodeWebp(path, RasterView{}, 80));
    EXPECT_FALSE(EncodeAvif(path, RasterView{}, 80));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace km::platform
