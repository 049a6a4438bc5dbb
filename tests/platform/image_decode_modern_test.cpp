// HEIF, AVIF and WebP decoding on the photos of scripts/make-modern-fixtures.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <webp/decode.h>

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

TEST(ModernDecode, ALargeWebpDecodesAsLibwebpDecodesItWhole) {
    // Noise compresses badly: the file spans many of the pieces the decoder is fed.
    constexpr int kWidth = 400, kHeight = 300, kStride = kWidth * 3;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kStride) * kHeight);
    std::uint32_t state = 12345;
    for (auto& byte : bgr) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const auto path = std::filesystem::temp_directory_path() / "kelvamiron-noise-test.webp";
    ASSERT_TRUE(EncodeWebp(path, RasterView{bgr.data(), kWidth, kHeight, kStride}, 95));
    const auto bytes = FileBytes(path);
    std::filesystem::remove(path);
    ASSERT_GT(bytes.size(), 100'000u);

    const Bitmap bitmap = DecodeImageBytes(bytes);
    ASSERT_EQ(bitmap.Width(), kWidth);
    ASSERT_EQ(bitmap.Height(), kHeight);
    int width = 0, height = 0;
    std::uint8_t* whole = WebPDecodeBGRA(bytes.data(), bytes.size(), &width, &height);
    ASSERT_NE(whole, nullptr);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        differing += std::memcmp(bitmap.Row(y), whole + static_cast<std::ptrdiff_t>(y) * kWidth * 4, kWidth * 4) != 0;
    WebPFree(whole);
    EXPECT_EQ(differing, 0);
}

TEST(ModernEncode, EmptyPicturesAreRefused) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "kelvamiron-never-written.webp";
    EXPECT_FALSE(EncodeWebp(path, RasterView{}, 80));
    EXPECT_FALSE(EncodeAvif(path, RasterView{}, 80));
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace km::platform
