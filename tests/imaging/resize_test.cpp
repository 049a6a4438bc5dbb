/*
 * Tests the photo resize pipeline against references the tests build themselves. ComputeTargetSize
 * picks the output size from a ResizeRule, and ResizePassCount decides how many passes a reduction
 * takes. ResizeSource draws a top-down four-byte Bitmap into a PhotoBuffer whose rows are stored
 * bottom-up with three bytes per pixel, and RepairBorder rewrites the outer two rows and columns
 * as area means. Expected results come from platform::DrawScaled followed by RepairBorder, or from
 * the exact area means in AreaMean. RowFedResize must give the same bytes as ResizeSource when fed
 * the source in strips. Each test seeds its own mt19937, so the random pictures are the same on
 * every run.
 */
#include "imaging/resize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/graphics/draw_scaled.h"
#include "support/random_pictures.h"

namespace km::imaging {
namespace {

using platform::Bitmap;
using platform::Interpolation;

// Gives every pixel three random bytes and a fourth byte of 255. The comma operator runs the three
// draws left to right, so a given seed and size always give the same picture.
Bitmap RandomBitmap(int width, int height, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Bitmap pixels take four bytes each; only the first three carry colour here.
            std::uint8_t* p = bitmap.Row(y) + x * 4;
            p[0] = std::uint8_t(byte(rng)), p[1] = std::uint8_t(byte(rng)), p[2] = std::uint8_t(byte(rng)), p[3] = 255;
        }
    return bitmap;
}

// Pixel (x, shown row r) of a picture whose rows are stored bottom-up.
const std::uint8_t* Shown(const PhotoBuffer& photo, int x, int r) { return photo.RowData(photo.Height() - 1 - r) + x * 3; }

// Length of the overlap of [a0, a1] and [b0, b1], or 0 when they are apart. For example,
// Overlap(0, 1, 0.5, 2) is 0.5.
double Overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// Truncated exact area mean of the footprint of dst pixel (x, memory row y); source rows counted
// from the bottom, as the repair counts them.
template <class PixelAt>
int AreaMean(int W, int H, const PixelAt& pixelAt, int w, int h, int x, int y, int c) {
    // sx and sy are source pixels per destination pixel. With W = 37 and w = 10, sx is 3.7, so
    // destination x = 1 covers [3.7, 7.4). Source column 3 then weighs 0.3, columns 4 to 6 weigh 1
    // each and column 7 weighs 0.4, which sums to 3.7.
    const double sx = double(W) / w, sy = double(H) / h;
    double sum = 0;
    for (int j = 0; j < H; ++j) {
        // A zero row weight skips the inner loop, so only rows inside the footprint are read.
        const double wy = Overlap(j, j + 1, y * sy, (y + 1) * sy);
        for (int i = 0; wy > 0 && i < W; ++i) sum += wy * Overlap(i, i + 1, x * sx, (x + 1) * sx) * pixelAt(i, j)[c];
    }
    // The weights sum to sx * sy, so this division gives the mean, and int() truncates it. The min
    // keeps rounding just above 255 inside a byte.
    return std::min(255, int(sum / (sx * sy)));
}

// Reads Bitmap row j counted from the bottom, which puts j in the same order as the PhotoBuffer
// memory rows that AreaMean's y indexes. It holds the bitmap by reference, so it is only used
// while the bitmap lives.
auto BitmapPixels(const Bitmap& b) {
    return [&b](int i, int j) { return b.Row(b.Height() - 1 - j) + i * 4; };
}
// PhotoBuffer rows are already bottom-up, so memory row j is used as it is, at three bytes per
// pixel.
auto PhotoPixels(const PhotoBuffer& p) {
    return [&p](int i, int j) { return p.RowData(j) + i * 3; };
}

TEST(ComputeTargetSize, LengthGoesToTheChosenSideAndTheOtherKeepsTheRatio) {
    // Judging from the cases below, axis 1 puts the length on the short side, and the default rule
    // puts 640 on the long side.
    const ResizeRule on{}, off{false}, shortSide{true, 1, 640};
    // The second group of fields is a portrait rule: when on, it puts 800 on the short side.
    // 3000x4000 gives 800 x 4000 * 800 / 3000 = 1066.7, which rounds to 1067.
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
    // The 100000x10 case gives 10 * 640 / 100000 = 0.064 for the height, yet 1 is expected, so the
    // other side does not drop to 0 there. Length 0 gives 0x0.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " axis " << c.rule.axis << " length " << c.rule.length);
        EXPECT_EQ(ComputeTargetSize(c.rule, c.w, c.h, c.landscape), c.expected);
    }
}

// Each expected count is one more than the number of times the target can double and stay strictly
// below the source in both axes. 900x675 doubles to 1800x1350 and 3600x2700, both under 4000x3000,
// which gives 3. 2000x1500 doubles to exactly 4000x3000, which gives 1. Without multi-pass the
// count is always 1.
TEST(ResizePassCount, SeveralPassesOnlyForBigReductionsInBothAxes) {
    const struct { int W, H, w, h; bool multi; int passes; } cases[] = {
        {4000, 3000, 1000, 750, true, 2}, {4000, 3000, 900, 675, true, 3}, {4000, 3000, 900, 675, false, 1},
        {4000, 3000, 2000, 1500, true, 1}, {4000, 3000, 1999, 1000, true, 2}, {3000, 4000, 1000, 2000, true, 1},
        {640, 480, 1280, 960, true, 1}, {4001, 3000, 1000, 100, true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        EXPECT_EQ(ResizePassCount(c.W, c.H, c.w, c.h, c.multi), c.passes);
    }
}

TEST(ResizeSource, CallsAfterPassOncePerPassAndStopsWhenAsked) {
    std::mt19937 rng(1);
    const Bitmap source = RandomBitmap(400, 300, rng);
    // From 400x300, 100x75 takes 2 passes (it doubles to 200x150 only), 90x67 takes 3 and the
    // enlargement takes 1. The calls column matches those counts.
    const struct { int w, h; bool multi; int calls; } cases[] = {
        {100, 75, true, 2}, {90, 67, true, 3}, {90, 67, false, 1}, {500, 200, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        int calls = 0;
        // The callback always returns true, so every pass runs and is counted once.
        const PhotoBuffer out = ResizeSource(source, c.w, c.h, 2, c.multi, [&] { return ++calls > 0; });
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(out.Width(), c.w);
        EXPECT_EQ(out.Height(), c.h);
        calls = 0;
        // The callback returns false on call min(2, passes). A one-pass resize stops on its only
        // call, and a two- or three-pass resize stops on call 2. Even a false after the last pass
        // gives an empty result.
        EXPECT_TRUE(ResizeSource(source, c.w, c.h, 2, c.multi, [&] { return ++calls < std::min(2, c.calls); }).IsEmpty());
        EXPECT_EQ(calls, std::min(2, c.calls));
    }
}

// The cases cover one pass (reduction, enlargement, same size) and two or three passes, for each
// of the four algorithm values.
TEST(ResizeSource, ACancelledResizeStopsAndGivesNothing) {
    std::mt19937 rng(11);
    const Bitmap source = RandomBitmap(400, 300, rng);
    // Single pass, enlargement, same size, two and three passes.
    const struct { int w, h; bool multi; int passes; } cases[] = {
        {100, 75, false, 1}, {500, 200, false, 1}, {400, 300, false, 1}, {100, 75, true, 2}, {90, 67, true, 3}};
    for (const auto& c : cases)
        for (int algorithm = 0; algorithm < 4; ++algorithm) {
            SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " algorithm " << algorithm << " passes " << c.passes);
            // The token watches this atomic; a nonzero value means cancelled.
            std::atomic<int> flag{0};
            const platform::CancelToken token(&flag);
            // A flag that stays clear gives exactly what no token gives.
            EXPECT_EQ(ResizeSource(source, c.w, c.h, algorithm, c.multi, {}, token),
                      ResizeSource(source, c.w, c.h, algorithm, c.multi));
            flag = 1;
            int calls = 0;
            // When the flag is already set, no pass finishes, so the after-pass callback is never
            // reached.
            EXPECT_TRUE(ResizeSource(source, c.w, c.h, algorithm, c.multi, [&] { return ++calls > 0; }, token).IsEmpty());
            EXPECT_EQ(calls, 0);
            if (c.passes == 1) continue;
            // Cancel pressed during the first pass: the next pass does not run.
            flag = 0;
            calls = 0;
            // The callback sets the flag but still returns true, so only the token can stop the
            // second pass.
            EXPECT_TRUE(ResizeSource(source, c.w, c.h, algorithm, c.multi, [&] { flag = 1; return ++calls > 0; }, token)
                            .IsEmpty());
            EXPECT_EQ(calls, 1);
        }
}

TEST(ResizeSource, TheSameSizeGivesTheSourceBack) {
    std::mt19937 rng(12);
    const Bitmap source = RandomBitmap(37, 29, rng);
    // At the same size every algorithm, with or without multi-pass, only reorders rows bottom-up
    // and drops the fourth byte. Bitmap row r becomes memory row 28 - r.
    PhotoBuffer expected(37, 29);
    for (int r = 0; r < 29; ++r)
        for (int x = 0; x < 37; ++x) std::copy_n(source.Row(r) + x * 4, 3, expected.RowData(28 - r) + x * 3);
    for (int algorithm = 0; algorithm < 4; ++algorithm)
        for (const bool multi : {false, true}) EXPECT_EQ(ResizeSource(source, 37, 29, algorithm, multi), expected);
    // With transparent parts it is drawn on white instead.
    Bitmap seeThrough = source;
    // Sets the alpha byte of pixel (7, row 5) to 0. SetOpaque(false) makes the resize take alpha
    // into account.
    seeThrough.Row(5)[7 * 4 + 3] = 0;
    seeThrough.SetOpaque(false);
    const PhotoBuffer onWhite = ResizeSource(seeThrough, 37, 29, 2, false);
    EXPECT_EQ(std::vector<int>(Shown(onWhite, 7, 5), Shown(onWhite, 7, 5) + 3), std::vector<int>(3, 255));
    // The opaque neighbour keeps its exact bytes, so only the transparent pixel turns white.
    EXPECT_TRUE(std::equal(Shown(onWhite, 8, 5), Shown(onWhite, 8, 5) + 3, source.Row(5) + 8 * 4));
}

TEST(ResizeSource, EnlargingAlwaysDrawsTheInnerSourceWithBicubicAndNoRepair) {
    std::mt19937 rng(2);
    const Bitmap source = RandomBitmap(6, 5, rng);
    const struct { int w, h; } sizes[] = {{13, 9}, {9, 4}, {6, 6}};
    for (const auto& s : sizes)
        for (int algorithm = 0; algorithm < 4; ++algorithm) {
            SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h << " algorithm " << algorithm);
            PhotoBuffer expected(s.w, s.h);
            expected.Fill(255, 255, 255);
            // Reference: a white canvas, onto which the 4x3 inner part of the 6x5 source (one
            // pixel cut from each side) is drawn bicubic over a rectangle one pixel wider on every
            // side. Each size is larger than the source in at least one axis. 9x4 is wider but
            // shorter, and 6x6 is only taller.
            platform::DrawScaled(source.View(), {1, 1, 4, 3}, expected.View(), {-1, -1, s.w + 2.0f, s.h + 2.0f},
                                 Interpolation::HighQualityBicubic);
            EXPECT_EQ(ResizeSource(source, s.w, s.h, algorithm, true), expected);
        }
}

TEST(ResizeSource, NearestNeighbourReductionsTakeThePixelUnderEachCentre) {
    std::mt19937 rng(3);
    const struct { int W, H, w, h; } cases[] = {{40, 30, 20, 15}, {28, 21, 20, 15}, {31, 30, 20, 15}, {97, 64, 20, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        const Bitmap source = RandomBitmap(c.W, c.H, rng);
        const PhotoBuffer out = ResizeSource(source, c.w, c.h, 0, false);
        // The outer two rows and columns are repaired, so only the inside is compared.
        for (int r = 2; r < c.h - 2; ++r)
            for (int x = 2; x < c.w - 2; ++x) {
                // Source pixel under the centre of output pixel x. With W = 28 and w = 20, x = 2
                // maps to floor(2.5 * 1.4) = 3. Source row j is top-down, as is shown row r.
                const int i = int(std::floor((x + 0.5) * c.W / c.w));
                const int j = int(std::floor((r + 0.5) * c.H / c.h));
                ASSERT_TRUE(std::equal(Shown(out, x, r), Shown(out, x, r) + 3, source.Row(j) + i * 4)) << x << "," << r;
            }
    }
}

// A dark picture with a light band from column x0 to x1 and from shown row y0 to y1 (a
// cross), so every profile through the middle has a rising and a falling edge.
Bitmap CrossBitmap(int width, int height, int x0, int x1, int y0, int y1) {
    // Light pixels are 220 and dark pixels 30 in all three colour bytes, with alpha 255.
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool light = (x >= x0 && x < x1) || (y >= y0 && y < y1);
            std::uint8_t* p = bitmap.Row(y) + x * 4;
            p[0] = p[1] = p[2] = light ? 220 : 30;
            p[3] = 255;
        }
    return bitmap;
}

// Where a profile of green values crosses the half level, rising and falling, in pixel units
// (pixel i spans [i, i + 1), its value belongs to its centre i + 0.5).
std::pair<double, double> Crossings(const std::vector<int>& v) {
    // half is 125. A profile that never crosses it leaves -1 in that slot.
    constexpr double half = (220 + 30) / 2.0;
    double rising = -1, falling = -1;
    for (std::size_t i = 1; i < v.size(); ++i) {
        const double a = v[i - 1], b = v[i];
        // Linear interpolation between the centres i - 0.5 and i + 0.5. For a = 30 and b = 220 at
        // i = 5, this gives 4.5 + 95 / 190 = 5.0. The value is only kept when the pair straddles
        // half, so a and b differ then.
        const double at = i - 0.5 + (half - a) / (b - a);
        if (rising < 0 && a < half && b >= half) rising = at;
        // A falling edge is looked for only after a rising one, so a profile that starts light
        // gives no falling crossing.
        if (rising >= 0 && falling < 0 && a >= half && b < half) falling = at;
    }
    return {rising, falling};
}

TEST(ResizeSource, ReductionsKeepEveryEdgeInPlace) {
    // Edges at known source places land at place * w / W, whatever the factor and the passes.
    const struct { int W, H, w, h; bool multi; } cases[] = {
        {400, 300, 200, 150, false}, {400, 300, 160, 120, false}, {400, 300, 133, 100, false},
        {400, 300, 300, 225, false}, {401, 299, 57, 43, false},   {400, 300, 150, 113, true},
        {400, 300, 90, 67, true},    {401, 299, 57, 43, true},    {999, 700, 133, 93, true}};
    for (const auto& c : cases)
        for (int algorithm = 1; algorithm < 4; ++algorithm) {
            SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h << " algorithm "
                                            << algorithm << (c.multi ? " multi-pass" : ""));
            // Both bands cross the picture's middle. The upper edge lands in the repaired border,
            // about the middle of row 1: an area mean reads true at the half level only there.
            const int x0 = c.W * 37 / 100, x1 = c.W * 71 / 100 + 1, y1 = c.H * 53 / 100;
            // y0 is chosen so that y0 * h / H is about 1.5. For 400x300 to 200x150, y0 =
            // lround(3.0) = 3, which lands at output 1.5.
            const int y0 = int(std::lround(1.5 * c.H / c.h));
            const PhotoBuffer out = ResizeSource(CrossBitmap(c.W, c.H, x0, x1, y0, y1), c.w, c.h, algorithm, c.multi);
            ASSERT_EQ(out.Width(), c.w);
            // Row 80% down lies below y1 at 53%, and column 20% lies left of x0 at 37%. So each
            // profile crosses only one band.
            const int midRow = c.h * 80 / 100, midColumn = c.w * 20 / 100;  // outside the other band
            std::vector<int> across, down;
            for (int x = 0; x < c.w; ++x) across.push_back(Shown(out, x, midRow)[1]);
            for (int r = 0; r < c.h; ++r) down.push_back(Shown(out, midColumn, r)[1]);
            // Output pixels per source pixel. For 400 to 200, x0 = 148 is expected at 74.
            const double sx = double(c.w) / c.W, sy = double(c.h) / c.H;
            const auto [left, right] = Crossings(across);
            const auto [top, bottom] = Crossings(down);
            EXPECT_NEAR(left, x0 * sx, 0.1);
            EXPECT_NEAR(right, x1 * sx, 0.1);
            EXPECT_NEAR(top, y0 * sy, 0.1);
            EXPECT_NEAR(bottom, y1 * sy, 0.1);
        }
}

TEST(ResizeSource, TransparentSourcesLandOnWhiteInEveryPass) {
    // Transparent with a half-transparent red square in the middle; in the colour bytes the
    // transparent part is black, which must not show.
    Bitmap source(120, 90);
    // The picture is zero-filled, which is transparent black, until the square is painted.
    // SetOpaque(false) makes alpha count.
    source.SetOpaque(false);
    for (int y = 30; y < 60; ++y)
        for (int x = 40; x < 80; ++x) {
            std::uint8_t* p = source.Row(y) + x * 4;
            // Third byte 255 with alpha 128: half-transparent red over a black, zero background.
            p[2] = 255, p[3] = 128;
        }
    const struct { int w, h; bool multi; int passes; } cases[] = {
        {30, 22, false, 1}, {50, 37, true, 2}, {24, 18, true, 3}, {240, 180, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " passes " << c.passes);
        // Confirms each case takes the pass count it names, so one, two and three passes, plus an
        // enlargement, are all covered.
        ASSERT_EQ(ResizePassCount(120, 90, c.w, c.h, c.multi), c.passes);
        const PhotoBuffer out = ResizeSource(source, c.w, c.h, 2, c.multi);
        // Corners and border (repaired) are white; the square's middle is red over white.
        for (const auto& [x, r] : {std::pair{0, 0}, {c.w - 1, c.h - 1}, {1, c.h / 2}, {c.w / 2, 1}, {c.w / 8, c.h / 8}})
            for (int ch = 0; ch < 3; ++ch) EXPECT_GE(Shown(out, x, r)[ch], 250) << x << "," << r << " channel " << ch;
        const std::uint8_t* middle = Shown(out, c.w / 2, c.h / 2);
        // Red at alpha 128 over white: the third byte stays 255, and the others become 255 * 127 /
        // 255, about 127.
        EXPECT_NEAR(middle[2], 255, 2);
        EXPECT_NEAR(middle[1], 127, 3);
        EXPECT_NEAR(middle[0], 127, 3);
    }
}

TEST(ResizeSource, SinglePassFillsWhiteAndRepairsTheBorder) {
    std::mt19937 rng(4);
    Bitmap clear(30, 20);  // transparent black
    clear.SetOpaque(false);
    // A transparent black source gives white inside the repaired border, checked through the first
    // byte of each pixel.
    const PhotoBuffer onWhite = ResizeSource(clear, 9, 7, 1, false);
    for (int y = 2; y < 5; ++y)
        for (int x = 2; x < 7; ++x) EXPECT_EQ(onWhite.RowData(y)[x * 3], 255) << x << "," << y;

    const Bitmap source = RandomBitmap(37, 29, rng);
    // Border pixels, including (1, 5) and (8, 1), which are inside the two-pixel band, must match
    // the exact area mean within 1.
    const PhotoBuffer out = ResizeSource(source, 10, 7, 2, false);
    for (const auto& [x, y] : {std::pair{0, 0}, {9, 6}, {1, 5}, {8, 1}})
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.RowData(y)[x * 3 + c], AreaMean(37, 29, BitmapPixels(source), 10, 7, x, y, c), 1);
}

TEST(ResizeSource, LaterPassesDrawFromThePreviousPass) {
    std::mt19937 rng(5);
    const Bitmap source = RandomBitmap(97, 61, rng);
    const int w = 11, h = 7;  // 4w < 97, 2h < 61: three passes
    PhotoBuffer first(4 * w, 4 * h), second(2 * w, 2 * h), last(w, h);
    // Reference for three bilinear passes, each followed by RepairBorder from that pass's own
    // source: 97x61 to 44x28, then 22x14, then 11x7. Algorithm 1 must give exactly these bytes.
    platform::DrawScaled(source.View(), {0, 0, 97, 61}, first.View(), {0, 0, 4.0f * w, 4.0f * h}, Interpolation::HighQualityBilinear);
    // RepairBorder takes either a Bitmap view or a PhotoBuffer as its source; both are used here.
    RepairBorder(source.View(), first);
    platform::DrawScaled(first.View(), {0, 0, 4 * w, 4 * h}, second.View(), {0, 0, 2.0f * w, 2.0f * h}, Interpolation::HighQualityBilinear);
    RepairBorder(first, second);
    platform::DrawScaled(second.View(), {0, 0, 2 * w, 2 * h}, last.View(), {0, 0, float(w), float(h)}, Interpolation::HighQualityBilinear);
    RepairBorder(second, last);
    EXPECT_EQ(ResizeSource(source, w, h, 1, true), last);
}

// An empty Bitmap, or a zero or negative target side, gives an empty PhotoBuffer whether or not
// multi-pass is on.
TEST(ResizeSource, EmptySourceOrSizeGivesNothing) {
    std::mt19937 rng(6);
    const Bitmap source = RandomBitmap(5, 5, rng);
    EXPECT_TRUE(ResizeSource(Bitmap(), 4, 4, 2, false).IsEmpty());
    EXPECT_TRUE(ResizeSource(source, 0, 4, 2, false).IsEmpty());
    EXPECT_TRUE(ResizeSource(source, 4, -1, 2, true).IsEmpty());
}

TEST(ResizeSource, TinySourcesStillEnlarge) {
    Bitmap dot(1, 2);
    // Both pixels of the 1x2 source hold the same four bytes, so any weighting gives (10, 20, 30).
    // The 3x5 result must be that colour everywhere.
    for (int y = 0; y < 2; ++y) std::copy_n(std::array<std::uint8_t, 4>{10, 20, 30, 255}.data(), 4, dot.Row(y));
    const PhotoBuffer out = ResizeSource(dot, 3, 5, 2, false);
    PhotoBuffer flat(3, 5);
    flat.Fill(10, 20, 30);
    EXPECT_EQ(out, flat);
}

TEST(RowFedResize, GivesTheBytesOfTheWholeSourcePassFedInAnyStrips) {
    std::mt19937 rng(11);
    const struct {
        int W, H, w, h;
    } sizes[] = {{97, 61, 10, 6}, {97, 61, 48, 31}, {64, 64, 63, 5}, {40, 90, 40, 30},
                 {50, 7, 3, 1}, {33, 33, 1, 1}, {200, 150, 64, 48}, {31, 17, 30, 17}};
    for (const auto& s : sizes) {
        const Bitmap source = RandomBitmap(s.W, s.H, rng);
        for (const int algorithm : {0, 1, 2}) {
            ASSERT_TRUE(RowFedResize::Handles(s.W, s.H, s.w, s.h, false));
            const PhotoBuffer whole = ResizeSource(source, s.w, s.h, algorithm, false);
            // Strips of 1, 5 and 16 rows, and the whole height; the last strip is cut short by the
            // min below.
            for (const int strip : {1, 5, 16, s.H}) {
                SCOPED_TRACE(::testing::Message() << s.W << "x" << s.H << " to " << s.w << "x" << s.h
                                                << " mode " << algorithm << " strip " << strip);
                RowFedResize fed(s.W, s.H, s.w, s.h, algorithm);
                // Feed takes a pointer to the first row, the Bitmap stride and a row count, and
                // returns true while it can go on.
                for (int y = 0; y < s.H; y += strip)
                    ASSERT_TRUE(fed.Feed(source.Row(y), source.Stride(), std::min(strip, s.H - y)));
                EXPECT_EQ(fed.Finish(), whole);
            }
        }
    }
}

TEST(RowFedResize, TakesOnlyOnePassReductionsAndNeedsEveryRow) {
    // Handles is false for the same size, for any enlarged axis and for an empty source.
    EXPECT_FALSE(RowFedResize::Handles(100, 80, 100, 80, false));  // the same size is a copy
    EXPECT_FALSE(RowFedResize::Handles(100, 80, 120, 40, false));  // enlarges one axis
    // 100x80 to 20x16 doubles to 40x32 and 80x64, both under 100x80, so it takes three passes and
    // is refused. 60x48 doubles to 120x96, which is not under, so it takes one pass and is taken
    // even with multi-pass on.
    EXPECT_FALSE(RowFedResize::Handles(100, 80, 20, 16, true));    // several passes
    EXPECT_TRUE(RowFedResize::Handles(100, 80, 60, 48, true));     // multi-pass, but one pass here
    EXPECT_FALSE(RowFedResize::Handles(0, 80, 10, 8, false));
    std::mt19937 rng(3);
    const Bitmap source = RandomBitmap(30, 20, rng);
    RowFedResize fed(30, 20, 10, 7, 2);
    // Only 19 of the 20 rows are fed, so Finish gives an empty buffer.
    ASSERT_TRUE(fed.Feed(source.Row(0), source.Stride(), 19));
    EXPECT_TRUE(fed.Finish().IsEmpty());
    std::atomic<int> flag{1};
    RowFedResize cancelled(30, 20, 10, 7, 2);
    // With the flag already set, Feed returns false, and Finish afterwards gives nothing.
    EXPECT_FALSE(cancelled.Feed(source.Row(0), source.Stride(), 20, platform::CancelToken(&flag)));
    EXPECT_TRUE(cancelled.Finish().IsEmpty());
}

TEST(RepairBorder, OuterTwoRowsAndColumnsBecomeAreaMeans) {
    const struct { int W, H, w, h; } cases[] = {
        {37, 29, 10, 7}, {23, 23, 7, 5}, {64, 48, 16, 12}, {7, 5, 7, 5}, {9, 4, 2, 3}, {100, 3, 9, 1}, {41, 13, 5, 13}};
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " -> " << c.w << "x" << c.h);
        const Bitmap bitmap = RandomBitmap(c.W, c.H, rng);
        const PhotoBuffer photo = km::test::RandomPhoto(c.W, c.H, rng);
        PhotoBuffer fromBitmap(c.w, c.h), fromPhoto(c.w, c.h);
        // The fill of 7 marks untouched pixels: the inside must still read 7 afterwards.
        fromBitmap.Fill(7, 7, 7);
        fromPhoto.Fill(7, 7, 7);
        RepairBorder(bitmap.View(), fromBitmap);
        RepairBorder(photo, fromPhoto);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    SCOPED_TRACE(::testing::Message() << x << "," << y << " channel " << ch);
                    // Only pixels at least two away from every edge count as inside.
                    if (x >= 2 && x < c.w - 2 && y >= 2 && y < c.h - 2) {
                        ASSERT_EQ(fromBitmap.RowData(y)[x * 3 + ch], 7);
                        ASSERT_EQ(fromPhoto.RowData(y)[x * 3 + ch], 7);
                        continue;
                    }
                    // The Bitmap is read bottom-up through BitmapPixels, so memory row y of the
                    // result is compared with the same orientation of the source.
                    ASSERT_NEAR(fromBitmap.RowData(y)[x * 3 + ch], AreaMean(c.W, c.H, BitmapPixels(bitmap), c.w, c.h, x, y, ch), 1);
                    ASSERT_NEAR(fromPhoto.RowData(y)[x * 3 + ch], AreaMean(c.W, c.H, PhotoPixels(photo), c.w, c.h, x, y, ch), 1);
                }
    }
}

}  // namespace
}  // namespace km::imaging
