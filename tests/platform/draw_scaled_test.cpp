/*
 * Tests DrawScaled, which resamples a source rectangle of a 3- or 4-byte picture into a fractional
 * rectangle of a 3-byte destination. It supports nearest, bilinear and bicubic filtering, plus
 * alpha, opacity and cancellation. Picture owns padded test buffers, stored top-down or bottom-up,
 * and hands out the views DrawScaled takes. ReferenceDraw recomputes every destination pixel in
 * double from separable normalised weights with premultiplied compositing, and DrawScaled must
 * stay within 1 level of it. Other tests check properties directly, and the last two check how the
 * pixel thread budget limits splitting a drawing into bands.
 */
#include "platform/graphics/draw_scaled.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "platform/pixel_threads.h"

namespace km::platform {
namespace {

using Mode = Interpolation;

// Test-owned pixels (3 or 4 bytes each) with padded rows, stored top-down or bottom-up.
struct Picture {
    // Rows are rounded up to a multiple of 4 bytes and then given 4 more, so the stride never
    // equals width times bytes per pixel. For example, width 5 at 3 bytes is 15, rounded to 16,
    // plus 4 gives 20.
    Picture(int w, int h, int bytesPerPixel, bool bottomUp = false)
        : width(w), height(h), bpp(bytesPerPixel), rowBytes((w * bytesPerPixel + 3) / 4 * 4 + 4),
          bottomUp(bottomUp), bytes(static_cast<std::size_t>(rowBytes) * h, 0) {}
    // In a bottom-up picture, logical row 0 is the last stored row.
    std::uint8_t* At(int x, int y) {
        return bytes.data() + static_cast<std::ptrdiff_t>(bottomUp ? height - 1 - y : y) * rowBytes + x * bpp;
    }
    const std::uint8_t* At(int x, int y) const { return const_cast<Picture*>(this)->At(x, y); }
    // The view starts at logical row 0 and uses a negative stride for bottom-up storage, so
    // stepping one row down moves back in memory.
    RasterView Raster() {
        return {At(0, 0), width, height, bottomUp ? -std::ptrdiff_t{rowBytes} : std::ptrdiff_t{rowBytes}};
    }
    // The stride here is always positive, so the tests create 4-byte sources only top-down.
    ArgbView Argb() const { return {At(0, 0), width, height, std::ptrdiff_t{rowBytes}}; }
    void Fill(std::initializer_list<std::uint8_t> px) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) std::copy(px.begin(), px.end(), At(x, y));
    }
    // The fourth byte stays 255 unless randomAlpha is set, so 4-byte pictures are opaque by
    // default.
    void Randomize(std::mt19937& rng, bool randomAlpha = false) {
        std::uniform_int_distribution<int> byte(0, 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < bpp; ++c) At(x, y)[c] = c == 3 && !randomAlpha ? 255 : byte(rng);
    }
    int width, height, bpp, rowBytes;
    bool bottomUp;
    std::vector<std::uint8_t> bytes;
};

RectF Whole(const Picture& p) { return {0, 0, float(p.width), float(p.height)}; }
RectI WholeI(const Picture& p) { return {0, 0, p.width, p.height}; }

// ---- Slow reference: each destination pixel straight from its 2-D weighted sum in double.

double RefKernel(Mode mode, double t) {
    t = std::fabs(t);
    if (mode == Mode::HighQualityBilinear) return std::max(0.0, 1 - t);
    if (t < 1) return 1.5 * t * t * t - 2.5 * t * t + 1;            // Keys, a = -0.5
    if (t < 2) return -0.5 * t * t * t + 2.5 * t * t - 4 * t + 2;
    return 0;
}

// Normalised weights of the source pixels that destination pixel d reads along one axis.
std::map<int, double> RefWeights(Mode mode, int srcStart, int srcLength, int lo, int hi,
                                 double dstStart, double dstLength, int d) {
    const double scale = srcLength / dstLength;
    const double centre = std::clamp(srcStart + (d + 0.5 - dstStart) * scale - 0.5, double(lo), double(hi));
    std::map<int, double> w;
    if (mode == Mode::NearestNeighbor) {
        w[std::clamp(int(std::floor(centre + 0.5)), lo, hi)] = 1;
        return w;
    }
    const double stretch = std::max(1.0, scale);
    double sum = 0;
    // Fifty pixels either side covers the widened bicubic reach, about 20 source pixels at the
    // 600-to-61 reduction.
    for (int s = int(std::floor(centre)) - 50; s <= int(std::ceil(centre)) + 50; ++s) {
        const double k = RefKernel(mode, (s - centre) / stretch);
        w[std::clamp(s, lo, hi)] += k;
        sum += k;
    }
    for (auto& [i, v] : w) v /= sum;
    return w;
}

// Example: d = 7, start −0.7 and length 8 give 7.3 − 7 = 0.3.
double Coverage(int d, double start, double length) {
    return std::clamp(std::min(d + 1.0, start + length) - std::max(double(d), start), 0.0, 1.0);
}

// The source rectangle is clipped to the picture, and premultiplied colour and alpha are summed.
// The result is composited over the destination, scaled by coverage times opacity. Colour is
// clamped to the summed alpha so bicubic overshoot cannot exceed what the alpha allows.
void ReferenceDraw(const Picture& src, RectI s, Picture& dst, RectF r, Mode mode, float opacity) {
    const int lox = std::max(0, s.x), hix = std::min(src.width, s.x + s.width) - 1;
    const int loy = std::max(0, s.y), hiy = std::min(src.height, s.y + s.height) - 1;
    for (int y = 0; y < dst.height; ++y) {
        for (int x = 0; x < dst.width; ++x) {
            const double k = Coverage(x, r.x, r.width) * Coverage(y, r.y, r.height) * opacity;
            // Uncovered pixels and zero opacity leave the destination as it was.
            if (k <= 0) continue;
            const auto wx = RefWeights(mode, s.x, s.width, lox, hix, r.x, r.width, x);
            const auto wy = RefWeights(mode, s.y, s.height, loy, hiy, r.y, r.height, y);
            double sum[4] = {0, 0, 0, 0};
            for (const auto& [j, vy] : wy)
                for (const auto& [i, vx] : wx) {
                    const std::uint8_t* p = src.At(i, j);
                    const double a = src.bpp == 4 ? p[3] : 255.0;
                    for (int c = 0; c < 3; ++c) sum[c] += vx * vy * p[c] * a / 255;
                    sum[3] += vx * vy * a;
                }
            const double alpha = std::clamp(sum[3], 0.0, 255.0);
            std::uint8_t* out = dst.At(x, y);
            for (int c = 0; c < 3; ++c) {
                const double v = std::clamp(sum[c], 0.0, alpha) * k + out[c] * (1 - alpha / 255 * k);
                out[c] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
            }
        }
    }
}

// 4-byte sources go as ArgbView and 3-byte ones as RasterView. DrawScaled's result is returned,
// and the cancellation test expects false when the drawing was cancelled.
bool Draw(const Picture& src, RectI s, Picture& dst, RectF r, Mode mode, float opacity = 1,
          const CancelToken& cancel = {}) {
    if (src.bpp == 4) return DrawScaled(src.Argb(), s, dst.Raster(), r, mode, opacity, cancel);
    return DrawScaled(const_cast<Picture&>(src).Raster(), s, dst.Raster(), r, mode, opacity, cancel);
}

// Only the three colour bytes of each pixel are compared, never the row padding.
int MaxDifference(const Picture& a, const Picture& b) {
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a.At(x, y)[c] - b.At(x, y)[c]));
    return worst;
}

constexpr Mode kModes[] = {Mode::NearestNeighbor, Mode::HighQualityBilinear, Mode::HighQualityBicubic};

// Normalised weights must reproduce a flat colour exactly in every mode, including a 1-by-1 source
// enlarged and a same-size copy. The destination starts at 1, 2, 3, so any pixel left undrawn
// shows up.
TEST(DrawScaled, FlatColourStaysFlatInEveryModeAndSize) {
    const struct { int sw, sh, dw, dh, bpp; } cases[] = {
        {7, 5, 3, 2, 3}, {7, 5, 13, 11, 3}, {1, 1, 5, 7, 4}, {64, 48, 5, 3, 4}, {5, 5, 5, 5, 3}};
    for (const auto& c : cases) {
        for (Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                            << " mode " << int(mode));
            Picture src(c.sw, c.sh, c.bpp);
            src.Fill({12, 200, 77, 255});
            Picture dst(c.dw, c.dh, 3, true);
            dst.Fill({1, 2, 3});
            Draw(src, WholeI(src), dst, Whole(dst), mode);
            for (int y = 0; y < dst.height; ++y)
                for (int x = 0; x < dst.width; ++x) {
                    const std::uint8_t* p = dst.At(x, y);
                    ASSERT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{12, 200, 77})) << x << "," << y;
                }
        }
    }
}

// With alternating 0 and 255 pixels reduced 8 times, the filtering modes must average to about
// 127.5. Nearest neighbour can only return one of the two values.
TEST(DrawScaled, ReducingACheckerboardAveragesInsteadOfAliasing) {
    Picture src(64, 64, 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t v = (x + y) % 2 ? 255 : 0;
            std::uint8_t* p = src.At(x, y);
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    for (Mode mode : kModes) {
        SCOPED_TRACE(int(mode));
        Picture dst(8, 8, 3);
        Draw(src, WholeI(src), dst, Whole(dst), mode);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int v = dst.At(x, y)[1];
                // A corner's footprint reaches past two edges, where the repeated edge pixel
                // weighs a little more; edges alone stay balanced.
                const bool corner = (x == 0 || x == 7) && (y == 0 || y == 7);
                if (mode == Mode::NearestNeighbor) {
                    EXPECT_TRUE(v == 0 || v == 255) << "nearest picks single pixels: " << v;
                } else {
                    EXPECT_NEAR(v, 127.5, corner ? 4.0 : 2.0) << x << "," << y;
                }
            }
    }
}

// The ramp 0, 15, …, 225 is enlarged to 32 and reduced to 8. reach is the bicubic footprint in
// source pixels, and interior pixels keep it off the repeated edges. Example, width 8: scale 2, so
// x = 2 has centre 4.5 and reach 4, is interior, and must read about 67.5.
TEST(DrawScaled, LinearRampStaysMonotonicAndLinear) {
    constexpr int kWidth = 16, kStep = 15;
    Picture src(kWidth, 3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < kWidth; ++x) std::fill_n(src.At(x, y), 3, std::uint8_t(x * kStep));
    for (const int dw : {32, 8}) {
        for (Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << "width " << dw << " mode " << int(mode));
            Picture dst(dw, 3, 3);
            Draw(src, WholeI(src), dst, Whole(dst), mode);
            const double scale = double(kWidth) / dw, reach = 2 * std::max(1.0, scale);
            for (int x = 0; x < dw; ++x) {
                const double centre = (x + 0.5) * scale - 0.5;
                const bool interior = centre - reach >= 0 && centre + reach <= kWidth - 1;
                const int v = dst.At(x, 1)[0];
                // Bicubic overshoots a little where the ramp meets the repeated edge pixel.
                if (x > 0 && (interior || mode != Mode::HighQualityBicubic)) {
                    EXPECT_GE(v, dst.At(x - 1, 1)[0]) << x;
                }
                // Away from the edges both filters reproduce a straight line exactly.
                if (interior && mode != Mode::NearestNeighbor) {
                    EXPECT_NEAR(v, centre * kStep, 1.0) << x;
                }
            }
        }
    }
}

TEST(DrawScaled, FractionalOffsetShiftsContentAndBlendsPartialPixels) {
    Picture src(8, 6, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = src.At(x, y);
            p[0] = std::uint8_t(x * 30), p[1] = std::uint8_t(y * 40), p[2] = 200;
        }
    Picture dst(8, 6, 3, true);
    dst.Fill({100, 100, 100});
    Draw(src, WholeI(src), dst, {-0.7f, -0.35f, 8, 6}, Mode::NearestNeighbor);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // Pixel centres fall 0.7 right of a source centre: nearest picks the next column.
            const std::uint8_t* s = src.At(std::min(x + 1, 7), y);
            // The rectangle spans −0.7 to 7.3 across and −0.35 to 5.65 down, so column 7 is
            // covered 0.3 and row 5 is covered 0.65. Those pixels mix with the grey 100 underneath
            // in that proportion.
            const double k = (x == 7 ? 0.3 : 1.0) * (y == 5 ? 0.65 : 1.0);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(dst.At(x, y)[c], s[c] * k + 100 * (1 - k), 1.0) << c;
        }
}

// Only the first case draws, into columns 2 to 4 and rows 1 to 2. Every other case must leave all
// destination bytes as before: zero opacity, off the destination, an empty or outside source, or a
// negative or NaN size.
TEST(DrawScaled, PixelsOutsideTheRectangleAndInvisibleDrawsLeaveTheDestination) {
    std::mt19937 rng(7);
    Picture src(9, 7, 4);
    src.Randomize(rng);
    Picture before(7, 5, 3);
    before.Randomize(rng);
    const struct { RectI s; RectF r; float opacity; bool drawsInside; } cases[] = {
        {{0, 0, 9, 7}, {2, 1, 3, 2}, 1, true},
        {{0, 0, 9, 7}, {0, 0, 7, 5}, 0, false},
        {{0, 0, 9, 7}, {8, 0, 3, 3}, 1, false},    // right of the destination
        {{0, 0, 0, 7}, {0, 0, 7, 5}, 1, false},    // empty source rectangle
        {{20, 0, 5, 7}, {0, 0, 7, 5}, 1, false},   // source rectangle outside the picture
        {{0, 0, 9, 7}, {0, 0, -7, 5}, 1, false},
        {{0, 0, 9, 7}, {0, 0, NAN, 5}, 1, false},
    };
    for (const auto& c : cases) {
        for (Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << c.r.x << "," << c.r.y << " " << c.r.width << "x" << c.r.height
                                            << " opacity " << c.opacity << " mode " << int(mode));
            Picture dst = before;
            Draw(src, c.s, dst, c.r, mode, c.opacity);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x) {
                    const bool inside = c.drawsInside && x >= 2 && x < 5 && y >= 1 && y < 3;
                    if (!inside) {
                        ASSERT_TRUE(std::equal(dst.At(x, y), dst.At(x, y) + 3, before.At(x, y))) << x << "," << y;
                    }
                }
            // The drawing case must also change something, or the check above would pass
            // trivially.
            if (c.drawsInside) {
                EXPECT_GT(MaxDifference(dst, before), 0);
            }
        }
    }
}

// An opaque source drawn over black and over white must give identical results, so nothing of the
// destination may show through.
TEST(DrawScaled, OpaqueSourceReplacesTheDestinationWithoutBlending) {
    std::mt19937 rng(11);
    Picture src(11, 9, 4);
    src.Randomize(rng);
    Picture black(5, 4, 3), white(5, 4, 3);
    white.Fill({255, 255, 255});
    Draw(src, WholeI(src), black, Whole(black), Mode::HighQualityBicubic);
    Draw(src, WholeI(src), white, Whole(white), Mode::HighQualityBicubic);
    EXPECT_EQ(MaxDifference(black, white), 0);
}

TEST(DrawScaled, AlphaAndOpacityBlendOverTheDestination) {
    // Alpha 0 leaves 40. Alpha 255 at opacity 0.5 gives 200×0.5 + 40×0.5 = 120. Alpha 128 gives
    // 200×128/255 + 40×127/255 ≈ 120. Full alpha gives 200.
    const struct { int alpha; float opacity; int expected; } cases[] = {
        {0, 1, 40}, {255, 0.5f, 120}, {128, 1, 120}, {255, 1, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " opacity " << c.opacity);
        Picture src(5, 3, 4);
        src.Fill({200, 200, 200, std::uint8_t(c.alpha)});
        Picture dst(3, 3, 3);
        dst.Fill({40, 40, 40});
        Draw(src, WholeI(src), dst, Whole(dst), Mode::HighQualityBilinear, c.opacity);
        EXPECT_NEAR(dst.At(1, 1)[0], c.expected, 1);
    }
}

// Random sources are checked against ReferenceDraw in every mode, with destinations and 3-byte
// sources both top-down and bottom-up. One level of difference allows for rounding.
TEST(DrawScaled, MatchesTheSlowReferenceOnRandomPictures) {
    const struct { int sw, sh; RectI s; int dw, dh; RectF r; int bpp; bool randomAlpha; float opacity; } cases[] = {
        {37, 23, {0, 0, 37, 23}, 5, 3, {0, 0, 5, 3}, 3, false, 1},                // reduce 7.4 x 7.7
        {31, 17, {0, 0, 31, 17}, 31, 17, {-0.7f, -0.35f, 31, 17}, 4, false, 1},   // same size, shifted
        {13, 9, {1, 1, 11, 7}, 29, 21, {-1, -1, 31, 23}, 4, false, 1},            // enlargement trick
        {45, 33, {0, 0, 45, 33}, 7, 5, {-0.7f, -0.35f, 7, 5}, 3, false, 1},
        {21, 19, {3, 2, 9, 11}, 15, 13, {1.5f, 0.25f, 10.5f, 11.3f}, 4, true, 1}, // sub-rectangles
        {17, 15, {0, 0, 17, 15}, 9, 11, {0, 0, 9, 11}, 4, true, 0.6f},
        {600, 400, {0, 0, 600, 400}, 61, 41, {0, 0, 61, 41}, 4, false, 1},        // split over threads
        {1, 5, {0, 0, 1, 5}, 7, 3, {0, 0, 7, 3}, 3, false, 1},
    };
    std::mt19937 rng(2024);
    for (const auto& c : cases) {
        for (Mode mode : kModes) {
            for (const bool bottomUp : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh
                                                << " mode " << int(mode) << (bottomUp ? " bottom-up" : ""));
                Picture src(c.sw, c.sh, c.bpp, bottomUp && c.bpp == 3);
                src.Randomize(rng, c.randomAlpha);
                Picture fast(c.dw, c.dh, 3, bottomUp);
                fast.Randomize(rng);
                Picture slow = fast;
                Draw(src, c.s, fast, c.r, mode, c.opacity);
                ReferenceDraw(src, c.s, slow, c.r, mode, c.opacity);
                EXPECT_LE(MaxDifference(fast, slow), 1);
            }
        }
    }
}

// A flag never set must give the same bytes as a drawing without a token. A flag set before the
// call must return false and leave the destination untouched, both for small drawings and for ones
// large enough to split.
TEST(DrawScaled, ACancelledDrawingStopsBeforeItsFirstRowAndSaysSo) {
    // Small ones and ones big enough to be split over two threads; opaque and with alpha.
    const struct { int sw, sh, dw, dh, bpp; bool randomAlpha; } cases[] = {
        {37, 23, 5, 3, 3, false}, {13, 9, 29, 21, 4, true}, {600, 400, 61, 41, 4, false}, {900, 700, 450, 350, 3, false}};
    std::mt19937 rng(77);
    for (const auto& c : cases)
        for (Mode mode : kModes) {
            SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " mode " << int(mode));
            Picture src(c.sw, c.sh, c.bpp);
            src.Randomize(rng, c.randomAlpha);
            Picture plain(c.dw, c.dh, 3);
            plain.Randomize(rng);
            Picture before = plain, kept = plain, cancelled = plain;
            EXPECT_TRUE(Draw(src, WholeI(src), plain, Whole(plain), mode));
            std::atomic<int> flag{0};
            EXPECT_TRUE(Draw(src, WholeI(src), kept, Whole(kept), mode, 1, CancelToken(&flag)));
            EXPECT_EQ(kept.bytes, plain.bytes);  // a flag never set changes nothing
            flag = 1;
            EXPECT_FALSE(Draw(src, WholeI(src), cancelled, Whole(cancelled), mode, 1, CancelToken(&flag)));
            EXPECT_EQ(cancelled.bytes, before.bytes);
        }
}

TEST(DrawScaled, SplitsABigPictureOnlyWhenTheThreadBudgetHasAPlaceForTheSecondBand) {
    // The caller works in a place of its own, as a batch worker does; the second band may
    // only start in a free place, and splitting never changes a pixel.
    std::mt19937 rng(5);
    Picture src(900, 700, 3);
    src.Randomize(rng);
    Picture alone(450, 350, 3), split(450, 350, 3);
    // With budget 1, the caller's own place is the only one, so the drawing runs alone and the
    // peak is 1. With budget 2, the second band takes the free place, so the peak is 2, and it
    // gives the place back, leaving 1 in use.
    const struct { int budget; Picture* dst; int peak; } cases[] = {{1, &alone, 1}, {2, &split, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << c.budget);
        PixelThreadBudget budget(c.budget);
        const PixelThreadPlace own = budget.Take();
        const PixelThreadWork inPlace(budget);
        ResetPixelThreadsPeak();
        EXPECT_TRUE(Draw(src, WholeI(src), *c.dst, Whole(*c.dst), Mode::HighQualityBicubic));
        EXPECT_EQ(PixelThreadsPeak(), c.peak);
        EXPECT_EQ(budget.InUse(), 1);
    }
    EXPECT_EQ(alone.bytes, split.bytes);
}

// TryTake returns an unheld place once the budget is used up, a moved-from place is no longer
// held, and releasing a place makes room again.
TEST(PixelThreadPlace, TheBudgetBoundsThePlacesHeldAndAReleasedPlaceIsFreeAgain) {
    PixelThreadBudget budget(2);
    PixelThreadPlace a = budget.TryTake();
    PixelThreadPlace b = budget.Take();
    EXPECT_TRUE(a.Held());
    EXPECT_TRUE(b.Held());
    EXPECT_FALSE(budget.TryTake().Held());
    PixelThreadPlace moved = std::move(a);  // a moved place is held once
    EXPECT_FALSE(a.Held());
    EXPECT_EQ(budget.InUse(), 2);
    moved.Release();
    EXPECT_EQ(budget.InUse(), 1);
    EXPECT_TRUE(budget.TryTake().Held());
    EXPECT_EQ(budget.InUse(), 1);  // the place taken above ended with its statement
    // A budget of 0 still has one place.
    EXPECT_EQ(PixelThreadBudget(0).Size(), 1);
}

}  // namespace
}  // namespace km::platform
