/*
 * Checks MakeSelectionThumbnail, which writes a small JPEG for a chosen photo and reports the
 * photo's size, and FallbackThumbnailSize, which sizes the picture drawn from the photo when no
 * Exif thumbnail exists. The helpers build JPEGs with a hand-made Exif APP1 block holding an
 * orientation and, if asked, an embedded thumbnail with a red and a blue half, so colours show
 * where a turn moved each half. The cases cover turning with autoRotate on and off, drawing small,
 * unreadable sources, and photos in modern formats.
 */
#include "support/test_paths.h"
#include "engine/selection_thumbnail.h"

#include <gtest/gtest.h>

#include "engine/image_io.h"
#include "support/jpeg_structure.h"
#include "support/exif_builder.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using test::ReadAll;
using test::WriteAll;
using km::test::ExifBuilder;
using km::test::TempFolder;

// The JPEG APP1 marker, the segment that carries Exif.
constexpr int kApp1 = 0xE1;

// A 16 x 8 JPEG whose left half is red and right half blue, so a turn shows where it went.
km::test::Bytes TwoColourJpeg(const TempFolder& temp) {
    imaging::PhotoBuffer picture(16, 8);
    const platform::RasterView view = picture.View();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = view.Row(y) + x * 3;
            p[0] = x < 8 ? 0 : 255;  // blue
            p[1] = 0;
            p[2] = x < 8 ? 255 : 0;  // red
        }
    const auto path = temp / "thumbnail-source.jpg";
    // Saved at quality 95 and read back as bytes so it can be embedded as an Exif thumbnail.
    EXPECT_TRUE(SaveResultImage(picture, path, 0, 95));
    return ReadAll(path);
}

// A 300 x 200 photo with an Exif block: orientation and, when given, a thumbnail.
std::filesystem::path PhotoWithExif(const TempFolder& temp, const std::string& name, int orientation,
                                    const km::test::Bytes& thumbnail) {
    const auto path = km::test::WritePicture(temp / name, 300, 200);
    ExifBuilder exif;
    // 0x0112 is the Exif Orientation tag. The block is inserted right after the JPEG start marker.
    exif.ifd0.push_back(exif.Short(0x0112, static_cast<std::uint16_t>(orientation)));
    exif.thumbnail = thumbnail;
    WriteAll(path, km::test::InsertAfterStart(ReadAll(path), {km::test::MarkerSegmentFromData(kApp1, exif.Section())}));
    return path;
}

// Red is bits 16 to 23 of ARGB and blue the low byte; the loose thresholds allow for JPEG blurring
// the colours.
bool IsReddish(std::uint32_t argb) { return (argb >> 16 & 0xFF) > 180 && (argb & 0xFF) < 80; }
bool IsBluish(std::uint32_t argb) { return (argb & 0xFF) > 180 && (argb >> 16 & 0xFF) < 80; }

TEST(FallbackThumbnailSize, ShorterSideIsAHundredLongerSideRoundedHalfUp) {
    // Worked through: 300x200 sets the short side 200 to 100 and the long side to 300*100/200 =
    // 150. 199x200 gives 200*100/199 = 100.5, rounded up to 101. 1000x3 gives 33333. A zero side
    // gives 0x0.
    const struct { int w, h, expectW, expectH; } cases[] = {
        {300, 200, 150, 100}, {200, 300, 100, 150}, {640, 640, 100, 100}, {199, 200, 100, 101},
        {3, 2, 150, 100},     {1000, 3, 33333, 100}, {0, 5, 0, 0},         {5, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const ThumbnailSize size = FallbackThumbnailSize(c.w, c.h);
        EXPECT_EQ(size.width, c.expectW);
        EXPECT_EQ(size.height, c.expectH);
    }
}

TEST(SelectionThumbnail, ExifThumbnailIsTurnedUprightAndThePhotoSidesExchanged) {
    TempFolder temp;
    const auto photo = PhotoWithExif(temp, "portrait.jpg", 6, TwoColourJpeg(temp));
    const auto thumb = temp / "~thumb.jpg";
    for (const bool autoRotate : {true, false}) {
        SCOPED_TRACE(autoRotate);
        metadata::PhotoInfo info;
        const SelectionThumbnail made = MakeSelectionThumbnail(photo, thumb, autoRotate, info);
        ASSERT_TRUE(made.written);
        // With autoRotate off nothing is turned: the sides stay 300x200 and the thumbnail keeps
        // 16x8, red on the left and blue on the right.
        EXPECT_EQ(made.photoWidth, autoRotate ? 200 : 300);
        EXPECT_EQ(made.photoHeight, autoRotate ? 300 : 200);
        const platform::Bitmap picture = LoadSourceBitmap(thumb, true);
        ASSERT_EQ(picture.Width(), autoRotate ? 8 : 16);
        ASSERT_EQ(picture.Height(), autoRotate ? 16 : 8);
        // Orientation 6 is turned clockwise: the red left half ends on top.
        EXPECT_TRUE(IsReddish(picture.PixelArgb(1, 1)));
        if (autoRotate) EXPECT_TRUE(IsBluish(picture.PixelArgb(1, 14)));
        else EXPECT_TRUE(IsBluish(picture.PixelArgb(14, 1)));
    }
}

TEST(SelectionThumbnail, WithoutExifThumbnailThePhotoIsDrawnSmall) {
    TempFolder temp;
    const auto thumb = temp / "~thumb.jpg";
    const struct { std::string name; int w, h, fileType, expectW, expectH; } cases[] = {
        {"wide.jpg", 300, 200, 0, 150, 100},
        {"tall.png", 120, 360, 2, 100, 300},
        {"square.bmp", 64, 64, 1, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without Exif the thumbnail follows FallbackThumbnailSize, so the 64x64 square is drawn
        // larger, at 100x100.
        const auto photo = km::test::WritePicture(temp / c.name, c.w, c.h, c.fileType);
        metadata::PhotoInfo info;
        const SelectionThumbnail made = MakeSelectionThumbnail(photo, thumb, true, info);
        ASSERT_TRUE(made.written);
        EXPECT_EQ(made.photoWidth, c.w);
        EXPECT_EQ(made.photoHeight, c.h);
        const platform::Bitmap picture = LoadSourceBitmap(thumb, true);
        EXPECT_EQ(picture.Width(), c.expectW);
        EXPECT_EQ(picture.Height(), c.expectH);
    }
}

TEST(SelectionThumbnail, PhotoWithoutThumbnailIsTurnedByItsOrientation) {
    TempFolder temp;
    // Orientation 8 without a thumbnail: the 300x200 photo is reported as 200x300 and drawn at
    // 100x150.
    const auto photo = PhotoWithExif(temp, "turned.jpg", 8, {});
    metadata::PhotoInfo info;
    const SelectionThumbnail made = MakeSelectionThumbnail(photo, temp / "~thumb.jpg", true, info);
    ASSERT_TRUE(made.written);
    EXPECT_EQ(made.photoWidth, 200);
    EXPECT_EQ(made.photoHeight, 300);
    const platform::Bitmap picture = LoadSourceBitmap(temp / "~thumb.jpg", true);
    EXPECT_EQ(picture.Width(), 100);
    EXPECT_EQ(picture.Height(), 150);
}

TEST(SelectionThumbnail, AnUnreadablePhotoLeavesNoPicture) {
    TempFolder temp;
    // An old thumbnail already exists; it must be removed, not left showing, when the photo cannot
    // be read.
    const auto thumb = temp.Write("~thumb.jpg", "an old picture");
    const auto photo = temp.Write("broken.jpg", "not a picture at all");
    metadata::PhotoInfo info;
    const SelectionThumbnail made = MakeSelectionThumbnail(photo, thumb, true, info);
    EXPECT_FALSE(made.written);
    EXPECT_EQ(made.photoWidth, 0);
    EXPECT_EQ(made.photoHeight, 0);
    EXPECT_FALSE(std::filesystem::exists(thumb));
}

}  // namespace
}  // namespace km::engine

namespace km::engine {
namespace {

// The modern test photos are stored on their side; the AVIF turns itself (irot) and says so in
// its Exif orientation as well. Each list picture is upright once: portrait, red at the top right.
TEST(SelectionThumbnail, ModernPhotosAreTurnedOnce) {
    // These fixtures are reported as 48x64 once turned, with red on the right and blue on the left
    // in the top rows.
    const std::filesystem::path fixtures = std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern";
    TempFolder temp;
    for (const char* file : {"photo.heic", "photo.avif", "photo.webp"}) {
        SCOPED_TRACE(file);
        metadata::PhotoInfo info;
        const SelectionThumbnail made = MakeSelectionThumbnail(fixtures / file, temp / "thumb.jpg", true, info);
        ASSERT_TRUE(made.written);
        EXPECT_EQ(made.photoWidth, 48);
        EXPECT_EQ(made.photoHeight, 64);
        const platform::Bitmap picture = LoadSourceBitmap(temp / "thumb.jpg", true);
        ASSERT_GT(picture.Height(), picture.Width());
        EXPECT_TRUE(IsReddish(picture.PixelArgb(picture.Width() * 3 / 4, picture.Height() / 8)));
        EXPECT_TRUE(IsBluish(picture.PixelArgb(picture.Width() / 4, picture.Height() / 8)));
    }
}

}  // namespace
}  // namespace km::engine
