/*
 * Tests the BMP, PNG and TIFF encoders and the alpha PNG encoder by writing test-owned pixels
 * through a RasterView or ArgbView and decoding the file again, with DecodeImageFile, Qt or
 * libtiff, to compare every pixel with the source. The three plain encoders share one signature,
 * so kEncoders drives the same round-trip, failure and cancel checks over each of them. The checks
 * also confirm that the source bytes, padding included, are left as they were, and that a token
 * that is not set changes none of the output bytes.
 */
#include "platform/graphics/image_encode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <QImage>
#include <string>
#include <vector>

#include <tiffio.h>

#include "platform/graphics/image_decode.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::test::TempFolder;
using Encoder = bool (*)(const std::filesystem::path&, const RasterView&, const CancelToken&);

// Test-owned BGR pixels with padded rows, stored top-down or bottom-up; every byte distinct
// from its neighbours, so swapped channels or rows show.
struct Picture {
    // Each row is padded to a multiple of 4 bytes and then 4 more, so every row has padding: width
    // 5 gives 15 pixel bytes and a stride of 16 + 4 = 20. The padding stays 0xEE, so any write
    // into it shows.
    Picture(int w, int h, bool bottomUp) : width(w), height(h), stride((w * 3 + 3) / 4 * 4 + 4), bottomUp(bottomUp),
                                           bytes(static_cast<std::size_t>(stride) * h, 0xEE) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Channel values wrap modulo 256, so large coordinates still give a byte.
                std::uint8_t* p = At(x, y);
                p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + 90);
                p[2] = static_cast<std::uint8_t>(255 - x * 19 - y * 3);
            }
    }
    // Maps a row as shown to its memory row: when stored bottom-up with height 3, shown row 0 is
    // memory row 2.
    std::uint8_t* At(int x, int y) { return bytes.data() + static_cast<std::size_t>(bottomUp ? height - 1 - y : y) * stride + 3 * x; }
    // The view starts at shown row 0. When stored bottom-up, its stride is negative, so each step
    // moves one row up in memory.
    RasterView View() { return {At(0, 0), width, height, bottomUp ? -std::ptrdiff_t{stride} : std::ptrdiff_t{stride}}; }
    std::uint32_t Argb(int x, int y) {
        const std::uint8_t* p = At(x, y);
        // Packs B, G, R into opaque 0xFFRRGGBB, the form PixelArgb and QImage::pixel return.
        return 0xFF000000u | p[2] << 16 | p[1] << 8 | p[0];
    }
    int width, height, stride;
    bool bottomUp;
    std::vector<std::uint8_t> bytes;
};

// All three encoders take the same arguments, so one loop covers them; the extension picks the
// format the decoder will see.
const struct { const char* name; Encoder encode; const char* extension; } kEncoders[] = {
    {"BMP", EncodeBmp, ".bmp"}, {"PNG", EncodePng, ".png"}, {"TIFF", EncodeTiff, ".tif"}};

// Widths 1, 5 and 7 give 3, 15 and 21 pixel bytes per row, none a multiple of 4, so each width
// meets a different amount of padding.
TEST(ImageEncode, EveryKindRoundTripsExactlyFromEitherRowOrder) {
    TempFolder folder;
    for (const auto& e : kEncoders)
        for (const int width : {1, 5, 7})
            for (const bool bottomUp : {false, true}) {
                SCOPED_TRACE(::testing::Message() << e.name << " width " << width << (bottomUp ? " bottom-up" : " top-down"));
                Picture picture(width, 3, bottomUp);
                const auto before = picture.bytes;
                const auto path = folder / (std::string("p") + e.extension);
                // A default CancelToken is never cancelled.
                ASSERT_TRUE(e.encode(path, picture.View(), {}));
                // The encoder may read the caller's buffer but must leave every byte, padding
                // included, as it was.
                EXPECT_EQ(picture.bytes, before);
                const Bitmap back = DecodeImageFile(path);
                ASSERT_EQ(back.Width(), width);
                ASSERT_EQ(back.Height(), 3);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < width; ++x) ASSERT_EQ(back.PixelArgb(x, y), picture.Argb(x, y)) << x << "," << y;
            }
}

// Qt's readers are a second opinion on what we wrote (its TIFF reader is a plugin that may be absent).
TEST(ImageEncode, QtReadsWhatWeWrite) {
    TempFolder folder;
    for (const auto& e : kEncoders) {
        SCOPED_TRACE(e.name);
        Picture picture(7, 4, true);
        const auto path = folder / (std::string("q") + e.extension);
        ASSERT_TRUE(e.encode(path, picture.View(), {}));
        QImage image;
        if (!image.load(QString::fromStdString(path.string()))) {
            if (std::string(e.name) == "TIFF") continue;
            FAIL() << "Qt could not read it";
        }
        ASSERT_EQ(image.width(), 7);
        ASSERT_EQ(image.height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) ASSERT_EQ(image.pixel(x, y), picture.Argb(x, y)) << x << "," << y;
    }
}

TEST(ImageEncode, TiffIsLzwRgbWithEightBitSamples) {
    TempFolder folder;
    Picture picture(5, 2, false);
    // No token is passed, so the default argument is used.
    ASSERT_TRUE(EncodeTiff(folder / "t.tif", picture.View()));
    // Opens the file with libtiff itself, so the header tags are read as stored rather than
    // through the project's decoder.
    TIFF* tif = TIFFOpen((folder / "t.tif").c_str(), "r");
    ASSERT_TRUE(tif);
    // Starting at zero means a tag the file lacks fails its check instead of passing by chance.
    std::uint16_t compression = 0, photometric = 0, samples = 0, bits = 0;
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFClose(tif);
    EXPECT_EQ(compression, COMPRESSION_LZW);
    EXPECT_EQ(photometric, PHOTOMETRIC_RGB);
    EXPECT_EQ(samples, 3);
    EXPECT_EQ(bits, 8);
}

TEST(ImageEncode, FailuresAreReported) {
    TempFolder folder;
    Picture picture(5, 2, false);
    const RasterView empty{};
    RasterView zeroWidth = picture.View();
    zeroWidth.width = 0;
    for (const auto& e : kEncoders) {
        SCOPED_TRACE(e.name);
        // The folder "missing" is never created, so opening the file fails.
        EXPECT_FALSE(e.encode(folder / "missing" / (std::string("x") + e.extension), picture.View(), {}));
        // A default-constructed view has no pixels and must be refused.
        EXPECT_FALSE(e.encode(folder / (std::string("empty") + e.extension), empty, {}));
        EXPECT_FALSE(e.encode(folder / (std::string("zero") + e.extension), zeroWidth, {}));
        // /dev/full opens but every write to it fails, so the error has to surface from a write;
        // systems without it skip this step.
        if (std::filesystem::exists("/dev/full")) {
            Picture big(300, 300, false);  // more than any stdio buffer holds
            EXPECT_FALSE(e.encode("/dev/full", big.View(), {}));
        }
    }
}

// Reads the whole file as raw bytes so two outputs can be compared exactly.
std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImageEncode, CancelStopsEveryEncoderBetweenRows) {
    TempFolder folder;
    Picture picture(30, 40, false);
    for (const auto& e : kEncoders) {
        SCOPED_TRACE(e.name);
        // The token watches this flag: 0 lets encoding run, and any later store is seen by the
        // next encode.
        std::atomic<int> flag{0};
        const auto plain = folder / (std::string("plain") + e.extension);
        const auto kept = folder / (std::string("kept") + e.extension);
        ASSERT_TRUE(e.encode(plain, picture.View(), {}));
        ASSERT_TRUE(e.encode(kept, picture.View(), CancelToken(&flag)));
        // Identical bytes show that a token that is not set alters nothing in the output.
        EXPECT_EQ(Contents(kept), Contents(plain));
        flag = 1;
        // With the flag set before the call, the encoder must stop within its 40 rows and report
        // failure.
        EXPECT_FALSE(e.encode(folder / (std::string("cancelled") + e.extension), picture.View(), CancelToken(&flag)));
    }
}

// Bitmap pixels are 4 bytes in B, G, R, A order. Alpha is 0 where (x + y) % 3 == 0 and otherwise
// 40 + 70x + y modulo 256. Straight alpha means the decoded ARGB must match the source exactly,
// including the colour under alpha 0.
TEST(ImageEncode, PngWithAlphaKeepsStraightAlphaAndColour) {
    TempFolder folder;
    for (const int width : {1, 5, 7}) {
        SCOPED_TRACE(width);
        Bitmap picture(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = picture.Row(y) + 4 * x;
                p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
                p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + 90);
                p[2] = static_cast<std::uint8_t>(255 - x * 19);
                p[3] = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 40 + 70 * x + y);  // colour kept under alpha 0 too
            }
        // Marks the bitmap as carrying alpha; the decoded copy must report the same through
        // IsOpaque.
        picture.SetOpaque(false);
        const auto path = folder / "a.png";
        ASSERT_TRUE(EncodePngWithAlpha(path, picture.View()));
        const Bitmap back = DecodeImageFile(path);
        ASSERT_EQ(back.Width(), width);
        ASSERT_EQ(back.Height(), 3);
        EXPECT_FALSE(back.IsOpaque());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(back.PixelArgb(x, y), picture.PixelArgb(x, y)) << x << "," << y;
    }
    // The write fails because the folder does not exist.
    EXPECT_FALSE(EncodePngWithAlpha(folder / "missing" / "a.png", Bitmap(2, 2).View()));
    // An empty ArgbView must be refused.
    EXPECT_FALSE(EncodePngWithAlpha(folder / "empty.png", ArgbView{}));
}

}  // namespace
}  // namespace km::platform
