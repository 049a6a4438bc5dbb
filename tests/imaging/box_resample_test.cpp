#include "imaging/box_resample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "support/random_pictures.h"

namespace km::imaging {
namespace {

PhotoBuffer Grey(const std::vector<int>& row) {
    PhotoBuffer photo(static_cast<int>(row.size()), 1);
    for (std::size_t x = 0; x < row.size(); ++x) std::fill_n(photo.RowData(0) + x * 3, 3, std::uint8_t(row[x]));
    return photo;
}

// Length of [a0, a1) inside [b0, b1).
double Overlap(double a0, double a1, double b0, double b1) { return std::max(0.0, std::min(a1, b1) - std::max(a0, b0)); }

// The exact mean of the source area under destination pixel (x, y), channel c.
double AreaMean(const PhotoBuffer& src, int w, int h, int x, int y, int c) {
    const double sx = double(src.Width()) / w, sy = double(src.Height()) / h;
    double sum = 0;
    for (int j = 0; j < src.Height(); ++j) {
        const double wy = Overlap(j, j + 1, y * sy, (y + 1) * sy);
        if (wy == 0) continue;
        for (int i = 0; i < src.Width(); ++i) sum += wy * Overlap(i, i + 1, x * sx, (x + 1) * sx) * src.RowData(j)[i * 3 + c];
    }
    return sum / (sx * sy);
}

TEST(BoxResample, RowsWorkedOutByHand) {
    const struct { std::vector<int> source; std::vector<int> expected; } cases[] = {
        {{0, 100, 200, 40}, {50, 120}},
        {{10, 250}, {10, 10, 250, 250}},
        {{10, 250}, {10, 130, 250}},        // the middle pixel straddles both
        {{255, 255, 255}, {254, 254}},      // 2/3 in 1/4096 falls a little short
        {{0, 120, 240}, {39, 199}},
        {{7, 9, 11, 200, 3}, {7, 9, 11, 200, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source.size() << " -> " << c.expected.size());
        const PhotoBuffer out = BoxResample(Grey(c.source), static_cast<int>(c.expected.size()), 1);
        EXPECT_EQ(out, Grey(c.expected));
    }
}

TEST(BoxResample, StaysJustBelowTheExactAreaMean) {
    // Truncated weights never add up to more than the exact ones, so the result is at most the
    // exact mean and at most two below it.
    const struct { int sw, sh, w, h; } cases[] = {
        {7, 5, 7, 5}, {37, 23, 5, 7}, {5, 7, 37, 23}, {31, 9, 7, 40}, {1, 1, 3, 5}, {13, 11, 1, 1}, {64, 48, 16, 12}};
    std::mt19937 rng(5);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.w << "x" << c.h);
        const PhotoBuffer src = km::test::RandomPhoto(c.sw, c.sh, rng);
        const PhotoBuffer out = BoxResample(src, c.w, c.h);
        ASSERT_EQ(out.Width(), c.w);
        ASSERT_EQ(out.Height(), c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                for (int ch = 0; ch < 3; ++ch) {
                    const double exact = AreaMean(src, c.w, c.h, x, y, ch);
                    const int v = out.RowData(y)[x * 3 + ch];
                    ASSERT_LE(v, exact + 1e-9) << x << "," << y;
                    ASSERT_GT(v, exact - 2) << x << "," << y;
                }
    }
}

TEST(BoxResample, EmptySourceOrSizeGivesNothing) {
    EXPECT_TRUE(BoxResample(PhotoBuffer(), 4, 4).IsEmpty());
    EXPECT_TRUE(BoxResample(Grey({1, 2, 3}), 0, 1).IsEmpty());
    EXPECT_TRUE(BoxResample(Grey({1, 2, 3}), 2, -1).IsEmpty());
}

}  // namespace
}  // namespace km::imaging
