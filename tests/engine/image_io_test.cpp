/*
 * Tests the engine's image input and output against files written to a TempFolder and fixtures.
 * SaveResultImage is checked for encoder choice, exact or bounded round trips, header layout,
 * atomic replacement and cancellation. LoadSourceBitmap is checked for colour management, JPEG
 * scale hints, cancellation, FIFOs and broken input. LoadResizedSource must equal a whole decode
 * followed by imaging::ResizeSource, and ProbeSourceImage must read header sizes. Most tests save
 * first and then load, so they lean on SaveResultImage working; file types are the indices 0 to 5
 * of Extension's table.
 */
#include "engine/image_io.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics/jpeg_file.h"
#include "support/jpeg_structure.h"
#include "imaging/resize.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::engine {
namespace {

using platform::DecodeJpegScaled;

using test::Fixture;
using test::ReadAll;
using km::test::TempFolder;
using test::WriteAll;

// Every byte different from its neighbours, so a swapped channel or row shows.
imaging::PhotoBuffer PatternPhoto(int width, int height) {
    // The buffer holds three bytes per pixel, as the 3 * x offsets show.
    imaging::PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = photo.RowData(y) + 3 * x;
            // The casts wrap modulo 256: x = 1, y = 1 gives 48, 148 and 233 for the three
            // channels.
            p[0] = static_cast<std::uint8_t>(x * 37 + y * 11);
            p[1] = static_cast<std::uint8_t>(x * 5 + y * 53 + 90);
            p[2] = static_cast<std::uint8_t>(255 - x * 19 - y * 3);
        }
    return photo;
}

// Gentle linear gradients keep JPEG's error small enough for the round-trip tolerances. Integer
// division is exact: width 13, x = 12 gives 200 - 1200 / 13 = 108 for the first channel.
imaging::PhotoBuffer SmoothPhoto(int width, int height) {
    imaging::PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = photo.RowData(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(200 - 100 * x / width);
            p[1] = static_cast<std::uint8_t>(60 + 120 * y / height);
            p[2] = static_cast<std::uint8_t>(20 + 80 * x / width);
        }
    return photo;
}

// Largest channel difference between the photo and the bitmap as shown; -1 for a size mismatch.
int WorstDifference(const imaging::PhotoBuffer& photo, const platform::Bitmap& bitmap) {
    if (photo.Width() != bitmap.Width() || photo.Height() != bitmap.Height()) return -1;
    int worst = 0;
    for (int y = 0; y < photo.Height(); ++y) {
        // Buffer memory rows run bottom first while bitmap rows run top first, so buffer row
        // Height - 1 - y is bitmap row y.
        const std::uint8_t* a = photo.RowData(photo.Height() - 1 - y);
        const std::uint8_t* b = bitmap.Row(y);
        for (int x = 0; x < photo.Width(); ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[3 * x + c] - b[4 * x + c]));
    }
    return worst;
}

// Largest channel difference between two bitmaps; -1 for a size mismatch.
int WorstDifferenceOf(const platform::Bitmap& a, const platform::Bitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width() * 4; ++x) worst = std::max(worst, std::abs(a.Row(y)[x] - b.Row(y)[x]));
    return worst;
}

// fileType must be 0 to 5; the index is not checked.
const char* Extension(int fileType) {
    static const char* const kExtensions[] = {".jpg", ".bmp", ".png", ".tif", ".webp", ".avif"};
    return kExtensions[fileType];
}

TEST(SaveResultImage, JpegQualityPicksTheEncoder) {
    // Quality 89 stays on the standard encoder, while 90 and above go to the adapter, which writes
    // tables for one quality lower and a density of 96.
    const struct { int quality; std::pair<int, int> lumaSampling; int tableQuality; int density; } cases[] = {
        {89, {2, 2}, 89, 1},   // standard encoder: 4:2:0 at the quality itself
        {90, {1, 1}, 89, 96},  // the adapter: 4:4:4 at one below, 96 x 96
        {100, {1, 1}, 99, 96},
    };
    TempFolder folder;
    auto photo = SmoothPhoto(13, 7);
    // The copy lets each pass check that saving leaves the caller's buffer untouched.
    const auto before = photo;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        ASSERT_TRUE(SaveResultImage(photo, folder / "q.jpg", 0, c.quality));
        EXPECT_EQ(photo, before);
        test::JpegFacts facts = test::InspectJpeg(ReadAll(folder / "q.jpg"));
        // Three components; the luma sampling factors are what tells the two encoders apart.
        ASSERT_EQ(facts.sampling.size(), 3u);
        EXPECT_EQ(facts.sampling[0], c.lumaSampling);
        EXPECT_EQ(facts.sampling[1], std::make_pair(1, 1));
        // Both quantisation tables must equal the standard base tables scaled to tableQuality.
        EXPECT_EQ(facts.quant[0], test::ExpectedQuant(test::kLumaBase, c.tableQuality));
        EXPECT_EQ(facts.quant[1], test::ExpectedQuant(test::kChromaBase, c.tableQuality));
        // Density unit 0 carries no unit, so only the 1 or 96 ratio is checked.
        EXPECT_EQ(facts.densityUnit, 0);
        EXPECT_EQ(facts.xDensity, c.density);
        EXPECT_EQ(facts.yDensity, c.density);
    }
}

// Widths 1, 5 and 7 give row byte counts of 3, 15 and 21, none a multiple of four, so BMP row
// padding is exercised.
TEST(SaveResultImage, LosslessKindsRoundTripExactlyAndKeepTheBuffer) {
    TempFolder folder;
    for (const int fileType : {1, 2, 3})
        for (const int width : {1, 5, 7})
            for (const int height : {1, 4}) {
                SCOPED_TRACE(::testing::Message() << "type " << fileType << ", " << width << " x " << height);
                auto photo = PatternPhoto(width, height);
                const auto before = photo;
                const auto path = folder / (std::string("r") + Extension(fileType));
                ASSERT_TRUE(SaveResultImage(photo, path, fileType, 95));
                EXPECT_EQ(photo, before);
                const platform::Bitmap back = LoadSourceBitmap(path, true);
                // Zero means every channel of every pixel survived the trip, rows in order.
                EXPECT_EQ(WorstDifference(photo, back), 0);
                EXPECT_TRUE(back.IsOpaque());
            }
}

TEST(SaveResultImage, JpegRoundTripsWithinTolerance) {
    TempFolder folder;
    // The tolerance grows as quality drops: 4 at 100, 12 at 75.
    const struct { int quality, tolerance; } cases[] = {{100, 4}, {95, 6}, {75, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        auto photo = SmoothPhoto(37, 21);
        ASSERT_TRUE(SaveResultImage(photo, folder / "r.jpg", 0, c.quality));
        const int worst = WorstDifference(photo, LoadSourceBitmap(folder / "r.jpg", true));
        // -1 would mean the loaded size differs, which the upper bound alone would let pass.
        EXPECT_GE(worst, 0);
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(SaveResultImage, ReplacesAnExistingFileAndLeavesNoTemporary) {
    TempFolder folder;
    for (const int fileType : {0, 1, 2, 3}) {
        SCOPED_TRACE(fileType);
        const std::string name = std::string("result") + Extension(fileType);
        // The 50000-byte filler outlasts any of these small pictures, so a write in place that
        // left its tail would break the reload.
        WriteAll(folder / name, std::vector<std::uint8_t>(50000, 'x'));
        auto photo = SmoothPhoto(6, 4);
        ASSERT_TRUE(SaveResultImage(photo, folder / name, fileType, 95));
        // Only the target's name may remain, so no temporary file outlives the save.
        EXPECT_EQ(test::FileNames(folder.Path()), std::vector<std::string>{name});
        const platform::Bitmap back = LoadSourceBitmap(folder / name, true);
        EXPECT_EQ(back.Width(), 6);
        EXPECT_EQ(back.Height(), 4);
        // Removal keeps the next type's listing to its own single file.
        std::filesystem::remove(folder / name);
    }
}

TEST(SaveResultImage, AFailedSaveKeepsTheOldFile) {
    TempFolder folder;
    const std::vector<std::uint8_t> old{'o', 'l', 'd'};
    auto photo = SmoothPhoto(4, 4);
    imaging::PhotoBuffer empty;
    // Types -1, 6 and 7 lie outside 0 to 5, and an empty buffer has nothing to encode; each must
    // fail.
    const struct { const char* what; imaging::PhotoBuffer* photo; int fileType; } cases[] = {
        {"type -1", &photo, -1}, {"type 6", &photo, 6}, {"type 7", &photo, 7}, {"empty buffer", &empty, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old bytes are rewritten every pass, so each case starts from the same file.
        WriteAll(folder / "keep.jpg", old);
        EXPECT_FALSE(SaveResultImage(*c.photo, folder / "keep.jpg", c.fileType, 95));
        EXPECT_EQ(ReadAll(folder / "keep.jpg"), old);
        EXPECT_EQ(test::FileNames(folder.Path()), std::vector<std::string>{"keep.jpg"});
    }
    // The rename onto a folder fails after the picture was written: the temporary goes too.
    std::filesystem::create_directory(folder / "taken.png");
    // A non-empty directory cannot be replaced by a rename, so the save fails only at its last
    // step.
    std::filesystem::create_directory(folder / "taken.png" / "inside");
    for (const int fileType : {0, 1, 2, 3}) {
        SCOPED_TRACE(fileType);
        EXPECT_FALSE(SaveResultImage(photo, folder / "taken.png", fileType, 95));
        EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.png" / "inside"));
        // keep.jpg remains from the earlier loop; any third name would be a left temporary.
        EXPECT_EQ(test::FileNames(folder.Path()), (std::vector<std::string>{"keep.jpg", "taken.png"}));
    }
    // A missing parent folder fails the save, and the check after it shows the folder is not
    // created.
    EXPECT_FALSE(SaveResultImage(photo, folder / "missing" / "r.png", 2, 95));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(SaveResultImage, ACancelledSaveWritesNothingAndKeepsTheBuffer) {
    TempFolder folder;
    // Tall enough that every encoder, JPEG's included, works through rows before it is done.
    const imaging::PhotoBuffer original = PatternPhoto(40, 300);
    // Types 4 and 5 are tried only here, at quality 80.
    const struct { int fileType, quality; } cases[] = {{0, 95}, {0, 80}, {1, 95}, {2, 95}, {3, 95}, {4, 80}, {5, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.fileType << " quality " << c.quality);
        const std::string name = std::string("r") + Extension(c.fileType);
        std::atomic<int> flag{0};
        imaging::PhotoBuffer photo = original;
        // The name "plain" has no extension: the format comes from fileType alone.
        ASSERT_TRUE(SaveResultImage(photo, folder / "plain", c.fileType, c.quality));
        ASSERT_TRUE(SaveResultImage(photo, folder / name, c.fileType, c.quality, platform::CancelToken(&flag)));
        // The same bytes with and without a clear token show that passing a token alters no
        // output.
        EXPECT_EQ(ReadAll(folder / name), ReadAll(folder / "plain"));  // a clear flag changes nothing
        std::filesystem::remove(folder / name);
        std::filesystem::remove(folder / "plain");
        // The flag is set before the call, so the encoder sees the cancel while it works through
        // rows.
        flag = 1;
        EXPECT_FALSE(SaveResultImage(photo, folder / name, c.fileType, c.quality, platform::CancelToken(&flag)));
        EXPECT_EQ(photo, original);
        // The folder is empty: no target and no temporary, since plain was removed above.
        EXPECT_TRUE(test::FileNames(folder.Path()).empty());
    }
}

// Reads size bytes little-endian: bytes 36 00 00 00 give 54.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

TEST(SaveResultImage, BmpIsBottomUp24BitWithA40ByteHeader) {
    TempFolder folder;
    auto photo = PatternPhoto(5, 3);
    ASSERT_TRUE(SaveResultImage(photo, folder / "r.bmp", 1, 95));
    const auto b = ReadAll(folder / "r.bmp");
    // A 54-byte header (14 for the file, 40 for the info header), then three rows of 15 pixel
    // bytes padded to 16.
    ASSERT_EQ(b.size(), 54u + 16 * 3);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The size field must equal the whole file.
    EXPECT_EQ(Le(b, 2, 4), b.size());
    // Pixel data starts right after the two headers.
    EXPECT_EQ(Le(b, 10, 4), 54u);
    EXPECT_EQ(Le(b, 14, 4), 40u);
    EXPECT_EQ(Le(b, 18, 4), 5u);
    EXPECT_EQ(Le(b, 22, 4), 3u);  // positive: bottom-up
    // One colour plane and, on the next line, 24 bits per pixel.
    EXPECT_EQ(Le(b, 26, 2), 1u);
    EXPECT_EQ(Le(b, 28, 2), 24u);
    EXPECT_EQ(Le(b, 30, 4), 0u);  // BI_RGB
    EXPECT_EQ(Le(b, 46, 4), 0u);  // no palette
    // The file's rows are the buffer's memory rows, bottom first, with their padding zeroed.
    for (int y = 0; y < 3; ++y) {
        // Each file row holds the 15 bytes of buffer memory row y unchanged, so the buffer's
        // channel order and bottom-first rows are written as they stand.
        EXPECT_TRUE(std::equal(b.begin() + 54 + 16 * y, b.begin() + 54 + 16 * y + 15, photo.RowData(y)));
        // The single padding byte of every row is zero.
        EXPECT_EQ(b[54 + 16 * y + 15], 0);
    }
}

// The value of a one-value SHORT tag in the first directory of a TIFF file; -1 when absent.
int TiffShortTag(const std::vector<std::uint8_t>& b, int tag) {
    // "II" marks little-endian; anything else is read big-endian.
    const bool little = b[0] == 'I';
    auto read = [&](std::size_t at, int size) {
        std::uint32_t v = 0;
        for (int i = 0; i < size; ++i) v = v << 8 | b[at + (little ? size - 1 - i : i)];
        return v;
    };
    // The first directory's offset is the 4-byte value at byte 4.
    const std::uint32_t ifd = read(4, 4);
    // A directory starts with a 2-byte entry count, followed by 12-byte entries.
    const std::uint32_t count = read(ifd, 2);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = ifd + 2 + 12 * i;
        // For one SHORT value the number sits in the first two bytes of the value field, at entry
        // + 8, in either byte order.
        if (read(entry, 2) == static_cast<std::uint32_t>(tag)) return static_cast<int>(read(entry + 8, 2));
    }
    return -1;
}

TEST(SaveResultImage, TiffIsLzwCompressedRgb) {
    TempFolder folder;
    auto photo = PatternPhoto(7, 5);
    ASSERT_TRUE(SaveResultImage(photo, folder / "r.tif", 3, 95));
    const auto b = ReadAll(folder / "r.tif");
    ASSERT_GT(b.size(), 8u);
    EXPECT_EQ(TiffShortTag(b, 259), 5);  // Compression: LZW
    EXPECT_EQ(TiffShortTag(b, 262), 2);  // PhotometricInterpretation: RGB
    EXPECT_EQ(TiffShortTag(b, 277), 3);  // SamplesPerPixel
}

TEST(SaveResultImage, PngIsEightBitRgb) {
    TempFolder folder;
    auto photo = PatternPhoto(7, 5);
    ASSERT_TRUE(SaveResultImage(photo, folder / "r.png", 2, 95));
    const auto b = ReadAll(folder / "r.png");
    ASSERT_GT(b.size(), 26u);
    // IHDR's type follows the 8-byte signature and its 4-byte length field.
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    // Width and height take bytes 16 to 23, so depth and colour type follow at 24 and 25.
    EXPECT_EQ(b[24], 8);  // bit depth
    EXPECT_EQ(b[25], 2);  // colour type RGB
}

// The streamed reduction must match the whole-picture result byte for byte, for each algorithm and
// with a hint.
TEST(LoadResizedSource, GivesTheBytesOfTheWholePictureDecodedAndReduced) {
    const TempFolder folder;
    // 4:4:4 (quality 95) and 4:2:0 (quality 80), odd sizes so the last strip is short.
    const struct {
        int width, height, quality;
    } files[] = {{203, 157, 95}, {310, 77, 80}};
    for (const auto& f : files) {
        const std::filesystem::path path = folder / ("p" + std::to_string(f.width) + ".jpg");
        imaging::PhotoBuffer photo = PatternPhoto(f.width, f.height);
        ASSERT_TRUE(SaveResultImage(photo, path, 0, f.quality));
        const struct {
            DecodeHint hint;
            int width, height, algorithm;
            bool multiPass;
        } cases[] = {{{}, 100, 60, 2, false}, {{}, 37, 20, 1, false}, {{}, 150, 70, 0, false},
                     {{50, 30}, 25, 15, 2, false}, {{}, 120, 74, 3, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << f.width << "x" << f.height << " to " << c.width << "x" << c.height
                                              << " mode " << c.algorithm);
            // The target is clamped to the file's size, so no case asks for an enlargement.
            const imaging::Size target{std::min(c.width, f.width), std::min(c.height, f.height)};
            const platform::Bitmap whole = LoadSourceBitmap(path, true, c.hint);
            ASSERT_FALSE(whole.IsEmpty());
            // The expected result comes from the whole-picture path with the same hint, algorithm
            // and pass setting.
            const imaging::PhotoBuffer expected =
                imaging::ResizeSource(whole, target.width, target.height, c.algorithm, c.multiPass);
            const auto streamed = LoadResizedSource(path, true, c.hint, target, c.algorithm, c.multiPass);
            ASSERT_TRUE(streamed.has_value());
            EXPECT_EQ(*streamed, expected);
        }
    }
}

// No value means LoadResizedSource declined, leaving PNG, enlargement, equal size and three-pass
// reductions to the whole-picture path.
TEST(LoadResizedSource, LeavesOtherKindsEnlargementsAndCopiesToTheWholePicturePath) {
    const TempFolder folder;
    imaging::PhotoBuffer photo = PatternPhoto(40, 30);
    ASSERT_TRUE(SaveResultImage(photo, folder / "a.png", 2, 95));
    ASSERT_TRUE(SaveResultImage(photo, folder / "a.jpg", 0, 95));
    EXPECT_FALSE(LoadResizedSource(folder / "a.png", true, {}, {20, 15}, 2, false).has_value());
    EXPECT_FALSE(LoadResizedSource(folder / "a.jpg", true, {}, {80, 60}, 2, false).has_value());
    EXPECT_FALSE(LoadResizedSource(folder / "a.jpg", true, {}, {40, 30}, 2, false).has_value());
    EXPECT_FALSE(LoadResizedSource(folder / "a.jpg", true, {}, {5, 4}, 2, true).has_value());  // three passes
    // A set flag still gives a value, but an empty picture: the call took the job and then
    // stopped.
    std::atomic<int> flag{1};
    const auto cancelled = LoadResizedSource(folder / "a.jpg", true, {}, {20, 15}, 2, false, platform::CancelToken(&flag));
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_TRUE(cancelled->IsEmpty());
    // A broken file gives an empty picture, as the whole-picture path would.
    std::vector<std::uint8_t> bytes = ReadAll(folder / "a.jpg");
    // Half a file keeps a valid header, so the damage shows only while decoding.
    bytes.resize(bytes.size() / 2);
    WriteAll(folder / "cut.jpg", bytes);
    const auto cut = LoadResizedSource(folder / "cut.jpg", true, {}, {20, 15}, 2, false);
    ASSERT_TRUE(cut.has_value());
    EXPECT_TRUE(cut->IsEmpty());
}

// The fixture carries an Adobe RGB profile; true loads colours as stored and false converts them.
TEST(LoadSourceBitmap, ColourManagesOnlyWhenTheSourceIsNotSrgb) {
    const auto path = Fixture("Nikon_D1X_AdobeRGB.jpg");
    const platform::Bitmap asIs = LoadSourceBitmap(path, true);
    const platform::Bitmap managed = LoadSourceBitmap(path, false);
    const platform::Bitmap plain = DecodeJpegScaled(path, 1).bitmap;
    ASSERT_EQ(asIs.Width(), 200);
    ASSERT_EQ(managed.Width(), 200);
    int changed = 0, differentFromPlain = 0;
    for (int y = 0; y < asIs.Height(); ++y)
        for (int x = 0; x < asIs.Width(); ++x) {
            changed += asIs.PixelArgb(x, y) != managed.PixelArgb(x, y);
            differentFromPlain += asIs.PixelArgb(x, y) != plain.PixelArgb(x, y);
        }
    // More than half of 200 x 130 pixels must change under conversion.
    EXPECT_GT(changed, 200 * 130 / 2);
    // The as-is load must match the plain decoder at scale 1 pixel for pixel.
    EXPECT_EQ(differentFromPlain, 0);
}

TEST(LoadSourceBitmap, ACancelledDecodeGivesNothing) {
    TempFolder folder;
    auto photo = PatternPhoto(40, 30);
    ASSERT_TRUE(SaveResultImage(photo, folder / "p.png", 2, 95));
    ASSERT_TRUE(SaveResultImage(photo, folder / "p.bmp", 1, 95));
    // Baseline and progressive JPEG (its scans are all read before the first row), one with a
    // profile to convert, PNG and BMP.
    const std::filesystem::path files[] = {Fixture("Canon_PowerShot_S40.jpg"), Fixture("Canon_EOS_6D_progressive.jpg"),
                                           Fixture("Nikon_D1X_AdobeRGB.jpg"), folder / "p.png", folder / "p.bmp"};
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::atomic<int> flag{0};
        const platform::Bitmap plain = LoadSourceBitmap(file, false);
        // A clear token must give the same bitmap as no token.
        const platform::Bitmap kept = LoadSourceBitmap(file, false, {}, platform::CancelToken(&flag));
        ASSERT_FALSE(plain.IsEmpty());
        EXPECT_EQ(WorstDifferenceOf(plain, kept), 0);
        flag = 1;
        // A flag set before the call gives an empty bitmap for every kind.
        EXPECT_TRUE(LoadSourceBitmap(file, false, {}, platform::CancelToken(&flag)).IsEmpty());
        if (file.extension() == ".jpg") {
            // The decoder itself stops, at any scale.
            EXPECT_TRUE(DecodeJpegScaled(file, 1, platform::CancelToken(&flag)).bitmap.IsEmpty());
            EXPECT_TRUE(DecodeJpegScaled(file, 4, platform::CancelToken(&flag)).bitmap.IsEmpty());
        }
    }
}

// A zero in the hint sets no limit. {189, 0}: an eighth is 188 wide, too small, so a quarter at
// 375 x 250 is used. {751, 1}: half is 750, so the full size is used, as it also is for {9000,
// 9000}, which no scale meets.
TEST(LoadSourceBitmap, AJpegHintPicksTheSmallestSufficientScale) {
    // 1500 x 1000: an eighth is 187.5 x 125, which libjpeg rounds up to 188 x 125.
    const struct { DecodeHint hint; int width, height; } cases[] = {
        {{0, 0}, 1500, 1000}, {{188, 125}, 188, 125}, {{189, 0}, 375, 250}, {{0, 126}, 375, 250},
        {{375, 250}, 375, 250}, {{376, 1}, 750, 500}, {{751, 1}, 1500, 1000}, {{9000, 9000}, 1500, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hint.minWidth << " x " << c.hint.minHeight);
        const platform::Bitmap bitmap = LoadSourceBitmap(Fixture("Canon_EOS_6D_progressive.jpg"), true, c.hint);
        EXPECT_EQ(bitmap.Width(), c.width);
        EXPECT_EQ(bitmap.Height(), c.height);
    }
}

TEST(LoadSourceBitmap, OrientationFixturesDecodeAtTheirStoredSize) {
    for (const auto& f : test::FixtureSizes()) {
        // Only names starting with "orientation_" are checked, against the sizes FixtureSizes
        // lists.
        if (f.file.rfind("orientation_", 0) != 0) continue;
        SCOPED_TRACE(f.file);
        const platform::Bitmap bitmap = LoadSourceBitmap(Fixture(f.file), false);
        EXPECT_EQ(bitmap.Width(), f.width);
        EXPECT_EQ(bitmap.Height(), f.height);
    }
}

TEST(ProbeSourceImage, ReadsSizesOfEveryWrittenKind) {
    TempFolder folder;
    auto photo = PatternPhoto(7, 3);
    for (const int fileType : {0, 1, 2, 3}) {
        SCOPED_TRACE(fileType);
        const auto path = folder / (std::string("p") + Extension(fileType));
        ASSERT_TRUE(SaveResultImage(photo, path, fileType, 95));
        const SourceInfo info = ProbeSourceImage(path);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 3);
        // isJpeg holds only for type 0.
        EXPECT_EQ(info.isJpeg, fileType == 0);
    }
    const SourceInfo phone = ProbeSourceImage(Fixture("Sony_Xperia_D5803_phone.jpg"));
    EXPECT_EQ(phone.width, 720);
    EXPECT_EQ(phone.height, 1280);
    EXPECT_TRUE(phone.isJpeg);
}

// The loader must not open the FIFO at all: opening one for reading with no writer would block.
TEST(LoadSourceBitmap, AFifoGivesNothingWithoutBeingOpened) {
    TempFolder folder;
    const km::test::WatchedFifo fifo(folder / "photo.jpg");
    ASSERT_TRUE(fifo.Made());
    EXPECT_TRUE(LoadSourceBitmap(fifo.Path(), true).IsEmpty());
    // A width of 0 is how a failed probe shows.
    EXPECT_EQ(ProbeSourceImage(fifo.Path()).width, 0);
    EXPECT_FALSE(fifo.WasOpenedForReading());
}

TEST(LoadSourceBitmap, BrokenFilesOfEveryKindGiveNothing) {
    TempFolder folder;
    auto photo = PatternPhoto(40, 30);
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files = {
        {"empty", {}},
        {"garbage", std::vector<std::uint8_t>(300, 0x5A)},
        {"jpeg magic", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3}},
        {"png magic", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2}},
        {"gif magic", {'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0xF7, 0, 0, 1, 2, 3}},
        {"tiff magic", {'I', 'I', '*', 0, 8, 0, 0, 0, 0xFF, 0xFF, 1, 2, 3}},
        {"bmp magic", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 0, 0, 0, 5}},
        {"truncated jpeg", {}},
    };
    const auto real = ReadAll(Fixture("Canon_PowerShot_S40.jpg"));
    // The last entry becomes the first half of a real camera JPEG.
    files.back().second.assign(real.begin(), real.begin() + real.size() / 2);
    for (const int fileType : {1, 2, 3}) {
        const auto path = folder / (std::string("whole") + Extension(fileType));
        ASSERT_TRUE(SaveResultImage(photo, path, fileType, 95));
        const auto bytes = ReadAll(path);
        // Halves of this program's own BMP, PNG and TIFF files keep valid headers but lose picture
        // data.
        files.push_back({std::string("truncated ") + Extension(fileType), {bytes.begin(), bytes.begin() + bytes.size() / 2}});
    }
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        WriteAll(folder / "broken", bytes);
        EXPECT_TRUE(LoadSourceBitmap(folder / "broken", true).IsEmpty());
        // The hint path must fail on the same input.
        EXPECT_TRUE(LoadSourceBitmap(folder / "broken", false, {10, 10}).IsEmpty());
        // A header probe cannot see faults past the header: only headers that are broken count.
        if (what.rfind("truncated", 0) != 0 && what != "gif magic") {
            // The "gif magic" bytes are excluded from this check: it tests only headers the probe
            // must reject.
            EXPECT_EQ(ProbeSourceImage(folder / "broken").width, 0);
        }
    }
    // A file that does not exist gives nothing from either call.
    EXPECT_TRUE(LoadSourceBitmap(folder / "missing.png", false).IsEmpty());
    EXPECT_EQ(ProbeSourceImage(folder / "missing.png").width, 0);
    // A fixture of only 17 bytes must also give an empty bitmap.
    EXPECT_TRUE(LoadSourceBitmap(Fixture("truncated_17_bytes.jpg"), false).IsEmpty());
}

}  // namespace
}  // namespace km::engine
