#include "imaging/resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

#include "platform/graphics/draw_scaled.h"

namespace km::imaging {
namespace {

using platform::Bitmap;
using platform::Interpolation;

Bitmap RandomBitmap(int width, int height, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Row(y) + x * 4;
            p[0] = std::uint8_t(byte(rng)), p[1] = std::uint8_t(byte(rng)), p[2] = std::uint8_t(byte(rng)), p[3] = 255;
        }
    return bitmap;
}

PhotoBuffer RandomPhoto(int width, int height, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (std::uint8_t& v : photo.Row(y)) v = std::uint8_t(byte(rng));
    return photo;
}

// Pixel (x, shown row r) of a picture whose rows are stored bottom-up.
const std::uint8_t* Shown(const PhotoBuffer& photo, int x, int r) { return photo.RowData(photo.Height() - 1 - r) + x * 3; }

double Overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// Truncated exact area mean of the footprint of dst pixel (x, memory row y); source rows counted
// from the bottom, as the repair counts them.
template <class PixelAt>
int AreaMean(int W, int H, const PixelAt& pixelAt, int w, int h, int x, int y, int c) {
    const double sx = double(W) / w, sy = double(H) / h;
    double sum = 0;
    for (int j = 0; j < H; ++j) {
        const double wy = Overlap(j, j + 1, y * sy, (y + 1) * sy);
        for (int i = 0; wy > 0 && i < W; ++i) sum += wy * Overlap(i, i + 1, x * sx, (x + 1) * sx) * pixelAt(i, j)[c];
    }
    return std::min(255, int(sum / (sx * sy)));
}

auto BitmapPixels(const Bitmap& b) {
    return [&b](int i, int j) { return b.Row(b.Height() - 1 - j) + i * 4; };
}
auto PhotoPixels(const PhotoBuffer& p) {
    return [&p](int i, int j) { return p.RowData(j) + i * 3; };
}

TEST(ComputeTargetSize, LengthGoesToTheChosenSideAndTheOtherKeepsTheRatio) {
    const ResizeRule on{}, off{false}, shortSide{true, 1, 640};
    const ResizeRule vertical{true, 0, 640, true, 1, 800};
    const struct { ResizeRule rule; int w, h; bool landscape; Size expected; } cases[] = {
        {on, 4000, 3000, true, {640, 480}},
        {on, 3000, 4000, false, {480, 640}},
        {vertical, 3000, 4000, false, {800, 1067}},     // the vertical rule, short side 800
        {vertical, 4000, 3000, true, {640, 480}},       // landscape keeps the main rule
        {vertical, 4000, 3000, false, {1067, 800}},     // stored on its side: 800 x 1067 once turned
        {shortSide, 4000, 3000, true, {853, 640}},
        {on, 1000, 1000, true, {640, 640}},             // square: the length is the height
        {ResizeRule{true, 0, 2}, 4, 3, true, {2, 2}},   // 1.5 rounds up
        {ResizeRule{true, 0, 3}, 5, 2, true, {3, 1}},   // 1.2 rounds down
        {ResizeRule{true, 0, 640}, 100000, 10, true, {640, 1}},
        {off, 4000, 3000, true, {4000, 3000}},
        {ResizeRule{true, 0, 0}, 4000, 3000, true, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " axis " << c.rule.axis << " length " << c.rule.length);
        EXPECT_EQ(ComputeTargetSize(c.rule, c.w, c.h, c.landscape), c.expected);
    }
}

TEST(ResizePassCount, SeveralPassesOnlyForBigReductionsInBothAxes) {
    const struct { int W, H, w, h; bool multi; int passes; } cases[] = {
        {4000, 3000, 1000, 750, true, 2}, {4000, 3000, 900, 675, true, 3}, {4000, 3000, 900, 675, false, 1},
        {4000, 3000, 2000, 1500, true, 1}, {4000, 3000, 1999, 1000, true, 2}, {3000, 4000, 1000, 2000, true, 1},
        {640, 480, 1280, 960, true, 1}, {4001, 3000, 1000, 100, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        EXPECT_EQ(ResizePassCount(c.W, c.H, c.w, c.h, c.multi), c.passes);
    }
}

TEST(ResizeSource, CallsAfterPassOncePerPassAndStopsWhenAsked) {
    std::mt19937 rng(1);
    const Bitmap source = RandomBitmap(400, 300, rng);
    const struct { int w, h; bool multi; int calls; } cases[] = {
        {100, 75, true, 2}, {90, 67, true, 3}, {90, 67, false, 1}, {500, 200, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        int calls = 0;
        const PhotoBuffer out = ResizeSource(source, c.w, c.h, 2, c.multi, [&] { return ++calls > 0; });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(out.Width(), c.w);
        EXPECT_EQ(out.Height(), c.h);
        calls = 0;
        EXPECT_TRUE(ResizeSource(source, c.w, c.h, 2, c.multi, [&] { return ++calls < std::min(2, c.calls); }).IsEmpty());
        EXPECT_EQ(calls, std::min(2, c.calls));
    }
}

TEST(ResizeSource, EnlargingAlwaysDrawsTheInnerSourceWithBicubicAndNoRepair) {
    std::mt19937 rng(2);
    const Bitmap source = RandomBitmap(6, 5, rng);
    const struct { int w, h; } sizes[] = {{13, 9}, {9, 4}, {6, 6}};
    for (const auto& s : sizes)
        for (int algorithm = 0; algorithm < 4; ++algorithm) {
            SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " algorithm " << algorithm);
            PhotoBuffer expected(s.w, s.h);
            expected.Fill(255, 255, 255);
            platform::DrawScaled(source.View(), {1, 1, 4, 3}, expected.View(), {-1, -1, s.w + 2.0f, s.h + 2.0f},
                                 Interpolation::HighQualityBicubic);
            EXPECT_EQ(ResizeSource(source, s.w, s.h, algorithm, true), expected);
        }
}

TEST(ResizeSource, ReductionsBeyondOneAndAHalfAreDrawnOffByAFraction) {
    std::mt19937 rng(3);
    const struct { int W, H, w, h; bool offset; } cases[] = {
        {40, 30, 20, 15, true}, {28, 21, 20, 15, false}, {31, 30, 20, 15, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        const Bitmap source = RandomBitmap(c.W, c.H, rng);
        const PhotoBuffer out = ResizeSource(source, c.w, c.h, 0, false);
        const double ox = c.offset ? -0.7 : 0, oy = c.offset ? -0.35 : 0;
        // Nearest neighbour shows the offset as a different choice of source pixel; the outer
        // two rows and columns are repaired, so only the inside is compared.
        for (int r = 2; r < c.h - 2; ++r)
            for (int x = 2; x < c.w - 2; ++x) {
                const int i = int(std::floor((x + 0.5 - ox) * c.W / c.w - 0.5 + 0.5));
                const int j = int(std::floor((r + 0.5 - oy) * c.H / c.h - 0.5 + 0.5));
                ASSERT_TRUE(std::equal(Shown(out, x, r), Shown(out, x, r) + 3, source.Row(j) + i * 4)) << x << "," << r;
            }
    }
}

TEST(ResizeSource, SinglePassFillsWhiteAndRepairsTheBorder) {
    std::mt19937 rng(4);
    Bitmap clear(30, 20);  // transparent black
    clear.SetOpaque(false);
    const PhotoBuffer onWhite = ResizeSource(clear, 9, 7, 1, false);
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 7; ++x) EXPECT_EQ(onWhite.RowData(y)[x * 3], 255) << x << "," << y;

    const Bitmap source = RandomBitmap(37, 29, rng);
    const PhotoBuffer out = ResizeSource(source, 10, 7, 2, false);
    for (const auto& [x, y] : {std::pair{0, 0}, {9, 6}, {1, 5}, {8, 1}})
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.RowData(y)[x * 3 + c], AreaMean(37, 29, BitmapPixels(source), 10, 7, x, y, c), 1);
}

TEST(ResizeSource, LaterPassesDrawFromThePreviousPass) {
    std::mt19937 rng(5);
    const Bitmap source = RandomBitmap(97, 61, rng);
    const int w = 11, h = 7;  // 4w < 97, 2h < 61: three passes
    PhotoBuffer first(4 * w, 4 * h), second(2 * w, 2 * h), last(w, h);
    platform::DrawScaled(source.View(), {0, 0, 97, 61}, first.View(), {0, 0, 4.0f * w, 4.0f * h}, Interpolation::HighQualityBilinear);
    RepairBorder(source.View(), first);
    platform::DrawScaled(first.View(), {0, 0, 4 * w, 4 * h}, second.View(), {0, 0, 2.0f * w, 2.0f * h}, Interpolation::HighQualityBilinear);
    RepairBorder(first, second);
    platform::DrawScaled(second.View(), {0, 0, 2 * w, 2 * h}, last.View(), {-0.7f, -0.35f, float(w), float(h)}, Interpolation::HighQualityBilinear);
    RepairBorder(second, last);
    EXPECT_EQ(ResizeSource(source, w, h, 1, true), last);
}

TEST(ResizeSource, EmptySourceOrSizeGivesNothing) {
    std::mt19937 rng(6);
    const Bitmap source = RandomBitmap(5, 5, rng);
    EXPECT_TRUE(ResizeSource(Bitmap(), 4, 4, 2, false).IsEmpty());
    EXPECT_TRUE(ResizeSource(source, 0, 4, 2, false).IsEmpty());
    EXPECT_TRUE(ResizeSource(source, 4, -1, 2, true).IsEmpty());
}

TEST(ResizeSource, TinySourcesStillEnlarge) {
    Bitmap dot(1, 2);
    for (int y = 0; y < 2; ++y) std::copy_n(std::array<std::uint8_t, 4>{10, 20, 30, 255}.data(), 4, dot.Row(y));
    const PhotoBuffer out = ResizeSource(dot, 3, 5, 2, false);
    PhotoBuffer flat(3, 5);
    flat.Fill(10, 20, 30);
    EXPECT_EQ(out, flat);
}

TEST(RepairBorder, OuterTwoRowsAndColumnsBecomeAreaMeans) {
    const struct { int W, H, w, h; } cases[] = {
        {37, 29, 10, 7}, {23, 23, 7, 5}, {64, 48, 16, 12}, {7, 5, 7, 5}, {9, 4, 2, 3}, {100, 3, 9, 1}, {41, 13, 5, 13}};
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        const Bitmap bitmap = RandomBitmap(c.W, c.H, rng);
        const PhotoBuffer photo = RandomPhoto(c.W, c.H, rng);
        PhotoBuffer fromBitmap(c.w, c.h), fromPhoto(c.w, c.h);
        fromBitmap.Fill(7, 7, 7);
        fromPhoto.Fill(7, 7, 7);
        RepairBorder(bitmap.View(), fromBitmap);
        RepairBorder(photo, fromPhoto);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    SCOPED_TRACE(testing::Message() << x << "," << y << " channel " << ch);
                    if (x >= 2 && x < c.w - 2 && y >= 2 && y < c.h - 2) {
                        ASSERT_EQ(fromBitmap.RowData(y)[x * 3 + ch], 7);
                        ASSERT_EQ(fromPhoto.RowData(y)[x * 3 + ch], 7);
                        continue;
                    }
                    ASSERT_NEAR(fromBitmap.RowData(y)[x * 3 + ch], AreaMean(c.W, c.H, BitmapPixels(bitmap), c.w, c.h, x, y, ch), 1);
                    ASSERT_NEAR(fromPhoto.RowData(y)[x * 3 + ch], AreaMean(c.W, c.H, PhotoPixels(photo), c.w, c.h, x, y, ch), 1);
                }
    }
}

}  // namespace
}  // namespace km::imaging
