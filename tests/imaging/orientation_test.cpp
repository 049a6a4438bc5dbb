/*
 * Checks the geometry of TurnQuarter, MirrorHorizontal, FlipVertical and Orient on PhotoBuffer and
 * platform::Bitmap. It also checks the algebra of platform's Orientation values: Exif conversion,
 * composition with Then, Inverse, TurnBy and the mirror-then-turns split. Pictures are labelled so
 * each pixel records the column and shown row it started at. Every expected position comes from a
 * separate formula or from the Exif table in StoredPixelShownAt, and Orient is compared with
 * chains of the plain operations for all eight values.
 */
#include "imaging/orientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace km::imaging {
namespace {

// Every pixel tells where it came from: blue = column, green = row as shown.
PhotoBuffer MakeLabelled(int width, int height) {
    PhotoBuffer photo(width, height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            // PhotoBuffer rows are stored bottom-up, so shown row r lives at RowData(height - 1 -
            // r). Blue holds the column and green the shown row, which stay distinct for these
            // small sizes.
            std::uint8_t* p = photo.RowData(height - 1 - r) + x * 3;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(r), p[2] = std::uint8_t(x * 7 + r * 13);
        }
    return photo;
}

// Column and shown row that pixel (x, shown row r) carries.
std::array<int, 2> Origin(const PhotoBuffer& photo, int x, int r) {
    // Reads through the same bottom-up mapping and returns the blue and green labels as column and
    // shown row.
    const std::uint8_t* p = photo.RowData(photo.Height() - 1 - r) + x * 3;
    return {p[0], p[1]};
}

// Covers one-pixel-wide, one-pixel-tall, square and tall pictures, so a swapped width or height
// shows after any turn.
constexpr std::array<std::array<int, 2>, 5> kSizes{{{5, 3}, {1, 4}, {4, 1}, {7, 7}, {2, 9}}};

// After a clockwise turn, the shown pixel (x, r) of the h x w result comes from column r and row h
// - 1 - x. On 5 x 3, result (0, 0) is source (0, 2), the bottom-left.
TEST(TurnQuarter, ClockwiseTurnsTheLeftColumnIntoTheTopRow) {
    for (const auto& [w, h] : kSizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const PhotoBuffer photo = MakeLabelled(w, h);
        const PhotoBuffer cw = TurnQuarter(photo, 90);
        const PhotoBuffer ccw = TurnQuarter(photo, 270);
        const PhotoBuffer half = TurnQuarter(photo, 180);
        ASSERT_EQ(cw.Width(), h);
        ASSERT_EQ(cw.Height(), w);
        ASSERT_EQ(ccw.Width(), h);
        ASSERT_EQ(half.Width(), w);
        for (int r = 0; r < w; ++r)
            for (int x = 0; x < h; ++x) {
                EXPECT_EQ(Origin(cw, x, r), (std::array<int, 2>{r, h - 1 - x}));
                EXPECT_EQ(Origin(ccw, x, r), (std::array<int, 2>{w - 1 - r, x}));
            }
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) EXPECT_EQ(Origin(half, x, r), (std::array<int, 2>{w - 1 - x, h - 1 - r}));
    }
}

// The angle is divided by 90 with truncation toward zero, then taken modulo 4. So 179 counts as
// one quarter, -45 as none, and -90 as three, that is 270.
TEST(TurnQuarter, AnglesCountInQuartersModuloFour) {
    const PhotoBuffer photo = MakeLabelled(5, 3);
    const struct { int angle, same; } cases[] = {{0, 0}, {-45, 0}, {360, 0}, {450, 90}, {-90, 270}, {-270, 90}, {-180, 180}, {179, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // Angle 0 is compared with the untouched photo, so TurnQuarter is never judged by itself.
        EXPECT_EQ(TurnQuarter(photo, c.angle), c.same == 0 ? photo : TurnQuarter(photo, c.same));
    }
}

// Each sequence adds up to a whole turn or none, so any lost row, swapped size or changed padding
// leaves the result unequal to the start.
TEST(TurnQuarter, TurnsThatAddUpToNothingRestoreThePicture) {
    const std::array<std::array<int, 4>, 3> sequences{{{90, 90, 90, 90}, {90, 270, 0, 0}, {180, 180, 0, 0}}};
    for (const auto& [w, h] : kSizes)
        for (const auto& sequence : sequences) {
            SCOPED_TRACE(testing::Message() << w << "x" << h << " starting " << sequence[0] << "," << sequence[1]);
            const PhotoBuffer photo = MakeLabelled(w, h);
            PhotoBuffer turned = photo;
            for (const int angle : sequence) turned = TurnQuarter(turned, angle);
            EXPECT_EQ(turned, photo);
        }
}

// Mirroring sends column x to w - 1 - x and flipping sends shown row r to h - 1 - r. Both work in
// place and each is its own inverse.
TEST(MirrorAndFlip, ExchangeSidesAndRestoreWhenDoneTwice) {
    for (const auto& [w, h] : kSizes) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const PhotoBuffer photo = MakeLabelled(w, h);
        PhotoBuffer mirrored = photo, flipped = photo;
        MirrorHorizontal(mirrored);
        FlipVertical(flipped);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(Origin(mirrored, x, r), (std::array<int, 2>{w - 1 - x, r}));
                EXPECT_EQ(Origin(flipped, x, r), (std::array<int, 2>{x, h - 1 - r}));
            }
        MirrorHorizontal(mirrored);
        FlipVertical(flipped);
        EXPECT_EQ(mirrored, photo);
        EXPECT_EQ(flipped, photo);
    }
}

// With w = 5 and h = 3, a flip then a clockwise turn puts source (r, x) at shown (x, r). A flip
// then a counter-clockwise turn puts source (4 - r, 2 - x) there.
TEST(MirrorAndFlip, FlipThenAQuarterTurnTransposes) {
    // Exif orientations 5 and 7: a flip and a turn mirror the picture about a diagonal.
    const PhotoBuffer photo = MakeLabelled(5, 3);
    PhotoBuffer flipped = photo;
    FlipVertical(flipped);
    const PhotoBuffer five = TurnQuarter(flipped, 90), seven = TurnQuarter(flipped, 270);
    for (int r = 0; r < 5; ++r)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(Origin(five, x, r), (std::array<int, 2>{r, x}));
            EXPECT_EQ(Origin(seven, x, r), (std::array<int, 2>{4 - r, 2 - x}));
        }
}


// The eight orientations in Exif order, for the tables below.
constexpr std::array<Orientation, 8> kAll{Orientation::Normal,    Orientation::Mirror,  Orientation::Turn180,
                                          Orientation::Flip,      Orientation::Transpose, Orientation::Turn90,
                                          Orientation::Transverse, Orientation::Turn270};

// Each pixel holds blue = column, green = row, red = 7 and alpha 255, so PixelArgb reads
// 0xFF07yyxx. Row(y) and PixelArgb share one row numbering.
platform::Bitmap NumberedBitmap(int width, int height) {
    platform::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Row(y) + 4 * x;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 7, p[3] = 255;
        }
    return bitmap;
}

// Which stored pixel the Exif orientation tag puts at displayed (X, Y) (TIFF/Exif definitions).
std::pair<int, int> StoredPixelShownAt(int orientation, int X, int Y, int w, int h) {
    // For orientations 5 to 8 the shown picture is h wide and w tall, so X runs over stored rows
    // and Y over stored columns.
    switch (orientation) {
    case 2: return {w - 1 - X, Y};
    case 3: return {w - 1 - X, h - 1 - Y};
    case 4: return {X, h - 1 - Y};
    case 5: return {Y, X};
    case 6: return {Y, h - 1 - X};
    case 7: return {w - 1 - Y, h - 1 - X};
    case 8: return {w - 1 - Y, X};
    default: return {X, Y};
    }
}

// The picture put each way by the plain operations, one step at a time: the mirror, then the turns.
PhotoBuffer ByMirrorAndTurns(PhotoBuffer photo, Orientation orientation) {
    // The mirror comes before the turns. With a mirror and an odd number of quarter turns, the
    // other order gives a different picture.
    if (platform::MirrorsFirst(orientation)) MirrorHorizontal(photo);
    return TurnQuarter(photo, 90 * platform::QuartersOf(orientation));
}

// Exif 4 is transform 6: two quarter turns then a mirror, which amounts to a vertical flip. Exif 6
// is transform 1, one clockwise turn. Each value must convert both ways, and 0, 9, -1 and 65535
// give nullopt.
TEST(Orientation, ExifValuesAreTurnsThenAMirror) {
    // The rotate-flip types the thumbnail used: quarter turns clockwise, then (4..7) a mirror.
    const struct { int orientation, transform; } cases[] = {
        {1, 0}, {2, 4}, {3, 2}, {4, 6}, {5, 5}, {6, 1}, {7, 7}, {8, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const Orientation expected =
            platform::Then(platform::TurnBy(90 * (c.transform & 3)), c.transform >= 4 ? Orientation::Mirror : Orientation::Normal);
        EXPECT_EQ(platform::OrientationFromExif(c.orientation), expected);
        EXPECT_EQ(platform::ExifValueOf(expected), c.orientation);
    }
    for (const int invalid : {0, 9, -1, 65535}) EXPECT_EQ(platform::OrientationFromExif(invalid), std::nullopt) << invalid;
}

// Both picture types must come out the same size, with each shown pixel the one the Exif table
// names. Only Exif 5 to 8 swap width and height.
TEST(Orientation, OrientShowsEveryExifOrientationUpright) {
    const int w = 3, h = 2;  // not square: a missed swap shows
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const Orientation o = *platform::OrientationFromExif(orientation);
        platform::Bitmap bitmap = NumberedBitmap(w, h);
        Orient(bitmap, o);
        PhotoBuffer photo = MakeLabelled(w, h);
        ASSERT_TRUE(Orient(photo, o));
        const bool swapped = orientation >= 5;
        EXPECT_EQ(platform::SwapsSides(o), swapped);
        ASSERT_EQ(bitmap.Width(), swapped ? h : w);
        ASSERT_EQ(bitmap.Height(), swapped ? w : h);
        ASSERT_EQ(photo.Width(), bitmap.Width());
        ASSERT_EQ(photo.Height(), bitmap.Height());
        for (int Y = 0; Y < bitmap.Height(); ++Y)
            for (int X = 0; X < bitmap.Width(); ++X) {
                const auto [x, y] = StoredPixelShownAt(orientation, X, Y, w, h);
                EXPECT_EQ(bitmap.PixelArgb(X, Y), 0xFF070000u | y << 8 | x) << X << "," << Y;
                EXPECT_EQ(Origin(photo, X, Y), (std::array<int, 2>{x, y})) << X << "," << Y;
            }
    }
}

// Orient keeps the bitmap's opacity flag. Normal must leave pixels and flag alone, and Transpose,
// which swaps sides, must not mark a translucent bitmap opaque.
TEST(Orientation, SixTurnsClockwiseAndNormalChangesNothing) {
    platform::Bitmap bitmap = NumberedBitmap(3, 2);
    Orient(bitmap, Orientation::Turn90);
    ASSERT_EQ(bitmap.Width(), 2);
    ASSERT_EQ(bitmap.Height(), 3);
    // The old bottom-left corner is now top-left; the old top-left is top-right.
    EXPECT_EQ(bitmap.PixelArgb(0, 0), 0xFF070100u);
    EXPECT_EQ(bitmap.PixelArgb(1, 0), 0xFF070000u);
    platform::Bitmap same = NumberedBitmap(3, 2);
    same.SetOpaque(false);
    Orient(same, Orientation::Normal);
    ASSERT_EQ(same.Width(), 3);
    EXPECT_EQ(same.PixelArgb(2, 1), 0xFF070102u);
    EXPECT_FALSE(same.IsOpaque());
    platform::Bitmap translucent = NumberedBitmap(3, 2);
    translucent.SetOpaque(false);
    Orient(translucent, Orientation::Transpose);
    EXPECT_FALSE(translucent.IsOpaque());
}

// Then(first, second) names the one orientation equal to applying first and then second. Orient on
// it must match two Orient calls in a row.
TEST(Orientation, ThenMatchesDoingOneAfterTheOther) {
    // All 64 pairs on a picture that no turn or mirror maps onto itself (5 x 3, odd rows padded).
    const PhotoBuffer photo = MakeLabelled(5, 3);
    for (const Orientation first : kAll)
        for (const Orientation second : kAll) {
            SCOPED_TRACE(testing::Message() << platform::ExifValueOf(first) << " then " << platform::ExifValueOf(second));
            PhotoBuffer stepwise = photo;
            ASSERT_TRUE(Orient(stepwise, first));
            ASSERT_TRUE(Orient(stepwise, second));
            PhotoBuffer once = photo;
            ASSERT_TRUE(Orient(once, platform::Then(first, second)));
            EXPECT_EQ(once, stepwise);
        }
}

// Inverse must undo o from either side. Orient must equal ByMirrorAndTurns, the mirror-then-turns
// reading of o, and the inverse must bring the picture back exactly.
TEST(Orientation, InverseUndoesEachAndOrientMatchesThePlainOperations) {
    const PhotoBuffer photo = MakeLabelled(5, 3);
    for (const Orientation o : kAll) {
        SCOPED_TRACE(platform::ExifValueOf(o));
        EXPECT_EQ(platform::Then(o, platform::Inverse(o)), Orientation::Normal);
        EXPECT_EQ(platform::Then(platform::Inverse(o), o), Orientation::Normal);
        PhotoBuffer oriented = photo;
        ASSERT_TRUE(Orient(oriented, o));
        EXPECT_EQ(oriented, ByMirrorAndTurns(photo, o));
        ASSERT_TRUE(Orient(oriented, platform::Inverse(o)));
        EXPECT_EQ(oriented, photo);
    }
    // The eight are all different pictures, so the tables above compared real work.
    for (std::size_t i = 0; i < kAll.size(); ++i)
        for (std::size_t j = i + 1; j < kAll.size(); ++j) {
            PhotoBuffer a = photo, b = photo;
            Orient(a, kAll[i]);
            Orient(b, kAll[j]);
            EXPECT_NE(a, b) << i << " " << j;
        }
}

// TurnBy counts an angle in quarters the same way TurnQuarter does, so 179 is Turn90 and -90 is
// Turn270. Orient with that value must match the direct turn.
TEST(Orientation, TurnsCountInQuartersAsTheTurnDoes) {
    const struct { int angle; Orientation turn; } cases[] = {
        {0, Orientation::Normal},   {90, Orientation::Turn90},   {180, Orientation::Turn180}, {270, Orientation::Turn270},
        {360, Orientation::Normal}, {450, Orientation::Turn90},  {-90, Orientation::Turn270}, {179, Orientation::Turn90},
        {-45, Orientation::Normal}};
    const PhotoBuffer photo = MakeLabelled(5, 3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(platform::TurnBy(c.angle), c.turn);
        PhotoBuffer oriented = photo;
        ASSERT_TRUE(Orient(oriented, c.turn));
        EXPECT_EQ(oriented, TurnQuarter(photo, c.angle));
    }
}

}  // namespace
}  // namespace km::imaging
