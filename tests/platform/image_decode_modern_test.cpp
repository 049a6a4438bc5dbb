// HEIF, AVIF and WebP decoding on the photos of scripts/make-modern-fixtures.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include <webp/decode.h>

#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"
#include "support/heif_grid.h"
#include "support/temp_folder.h"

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

// A turn belongs to the item it is associated with: a thumbnail's irot neither turns the
// picture shown nor stands for the Exif orientation (it made the primary's Exif turn be
// dropped, as if libheif had turned the picture already).
TEST(ModernDecode, OnlyThePrimaryPicturesOwnTurnCounts) {
    using namespace km::test::heif;
    std::vector<std::uint8_t> bgr(64 * 48 * 3, 0x40);
    const auto encoded = EncodeAvif(RasterView{bgr.data(), 64, 48, 64 * 3}, 50);
    ASSERT_TRUE(encoded);
    const CodedPicture coded = TakeCodedPicture(*encoded);
    ASSERT_TRUE(coded.ok);
    const auto item = [&](bool turned) {
        Item made{coded.type, coded.properties, coded.data};
        made.properties.push_back(Ispe(64, 48));
        if (turned) made.properties.push_back(Irot(1));
        return made;
    };
    const struct {
        const char* what;
        bool primaryTurned, thumbnailTurned;
        int width, height;
    } cases[] = {
        {"no turn", false, false, 64, 48},
        {"the thumbnail's turn only", false, true, 64, 48},
        {"the primary's turn", true, false, 48, 64},
        {"both turned", true, true, 48, 64},
    };
    km::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Item thumbnail = item(c.thumbnailTurned);
        thumbnail.thumbnailOf = {1};
        const auto file = BuildFile("avif", {item(c.primaryTurned), thumbnail}, 1);
        const auto path = folder / "photo.avif";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                     static_cast<std::streamsize>(file.size()));
        const auto found = ReadEmbeddedMetadata(path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->turnsItself, c.primaryTurned);
        EXPECT_EQ(found->width, c.width);
        EXPECT_EQ(found->height, c.height);
        const Bitmap bitmap = DecodeImageFile(path);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
    }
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
    const auto encoded = EncodeWebp(RasterView{bgr.data(), kWidth, kHeight, kStride}, 95);
    ASSERT_TRUE(encoded);
    const auto& bytes = *encoded;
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

// The first child process of this one, if there is one (where the AV1 encoder runs).
std::optional<int> ChildProcess() {
    std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    int pid = 0;
    if (children >> pid) return pid;
    return std::nullopt;
}

// libheif's AV1 encoding cannot be interrupted and took about 4 s on a large result after
// Cancel: it runs in a child process that Cancel ends.
TEST(ModernEncode, CancelStopsTheAv1EncoderWhileItEncodes) {
    constexpr int kWidth = 1600, kHeight = 1200;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
    std::uint32_t state = 99;
    for (auto& byte : bgr) byte = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const RasterView picture{bgr.data(), kWidth, kHeight, kWidth * 3};

    // A flag that stays clear gives the whole file.
    std::atomic<int> clear{0};
    const auto started = std::chrono::steady_clock::now();
    const auto file = EncodeAvif(picture, 90, CancelToken(&clear));
    const auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(file);
    EXPECT_EQ(SniffImageKind(*file), ImageKind::Heif);
    EXPECT_EQ(DecodeImageBytes(*file).Width(), kWidth);

    std::atomic<int> flag{0};
    std::optional<int> encoder;
    std::chrono::steady_clock::time_point cancelled;
    std::thread watcher([&] {
        // Cancel once the encoder runs in its own process.
        const auto begun = std::chrono::steady_clock::now();
        while (!(encoder = ChildProcess()) && std::chrono::steady_clock::now() - begun < std::chrono::minutes(1))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        cancelled = std::chrono::steady_clock::now();
        flag = 1;
    });
    EXPECT_FALSE(EncodeAvif(picture, 90, CancelToken(&flag)));
    const auto stopped = std::chrono::steady_clock::now();
    watcher.join();
    ASSERT_TRUE(encoder) << "the encoder ran in no child process";
    EXPECT_NE(::kill(*encoder, 0), 0) << "the encoder's process is still there";
    // Stopped well before the encoding could have ended.
    EXPECT_LT((stopped - cancelled) * 4, whole);
}

TEST(ModernEncode, EmptyPicturesAreRefused) {
    EXPECT_FALSE(EncodeWebp(RasterView{}, 80));
    EXPECT_FALSE(EncodeAvif(RasterView{}, 80));
}

}  // namespace
}  // namespace km::platform
