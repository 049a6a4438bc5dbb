#include "imaging/orientation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace km::imaging {
namespace {

// Every pixel tells where it came from: blue = column, green = row as shown.
PhotoBuffer MakeLabelled(int width, int height) {
    PhotoBuffer photo(width, height);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = photo.RowData(height - 1 - r) + x * 3;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(r), p[2] = std::uint8_t(x * 7 + r * 13);
        }
    return photo;
}

// Column and shown row that pixel (x, shown row r) carries.
std::array<int, 2> Origin(const PhotoBuffer& photo, int x, int r) {
    const std::uint8_t* p = photo.RowData(photo.Height() - 1 - r) + x * 3;
    return {p[0], p[1]};
}

constexpr std::array<std::array<int, 2>, 5> kSizes{{{5, 3}, {1, 4}, {4, 1}, {7, 7}, {2, 9}}};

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

TEST(TurnQuarter, AnglesCountInQuartersModuloFour) {
    const PhotoBuffer photo = MakeLabelled(5, 3);
    const struct { int angle, same; } cases[] = {{0, 0}, {-45, 0}, {360, 0}, {450, 90}, {-90, 270}, {-270, 90}, {-180, 180}, {179, 90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(TurnQuarter(photo, c.angle), c.same == 0 ? photo : TurnQuarter(photo, c.same));
    }
}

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

}  // namespace
}  // namespace km::imaging
