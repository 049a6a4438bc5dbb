/*
 * Compares the filter code with slow, plain versions written in this file, and requires the
 * results to match bit for bit. These are a reflect-padded double-sum convolution, a 1-2-1
 * smoothing with copied borders, and an unsharp mask built on that smoothing. A table of every
 * filter's name, size, divisor, kind and weights is checked against what CImgFilters registers.
 * The pictures are random bytes, flat greys and stepped blocks, in sizes down to one pixel.
 * Together they cover truncation, clipping, saturation, the edges and the row padding.
 */
#include "imaging/filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace km::imaging {
namespace {

// Odd widths give padded rows; 1-wide and 1-high pictures have no interior at all.
constexpr std::pair<int, int> kSizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}, {5, 3}, {7, 5}, {31, 17}, {64, 9}};

// Random bytes, with the row padding set to junk that no operation may read.
PhotoBuffer MakeNoise(int width, int height, unsigned seed) {
    PhotoBuffer photo(width, height);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = photo.RowData(y);
        // The slow versions never read past 3 * width, so any read of the padding changes the fast
        // result and breaks the bit-for-bit match.
        for (int i = 0; i < photo.Stride(); ++i) row[i] = static_cast<std::uint8_t>(i < 3 * width ? rng() : 0xEE);
    }
    return photo;
}

// Flat patches with steps between them: many exact-multiple sums, clipped responses and
// saturated pixels, which random bytes rarely give.
PhotoBuffer MakeBlocks(int width, int height) {
    // Patches 3 columns wide and 2 rows high, each channel one level apart. Example: x = 4, y = 3,
    // channel 2 gives (1 + 2 + 2) % 9 = 5, which is 115.
    static constexpr std::uint8_t kLevels[] = {0, 5, 9, 43, 100, 115, 162, 230, 255};
    PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int ch = 0; ch < 3; ++ch) photo.RowData(y)[3 * x + ch] = kLevels[(x / 3 + y / 2 * 2 + ch) % 9];
    return photo;
}

PhotoBuffer MakeFlat(int width, int height, std::uint8_t value) {
    PhotoBuffer photo(width, height);
    photo.Fill(value, value, value);
    return photo;
}

// The reference overload writes into the picture, and the const overload reads a copy of the byte.
std::uint8_t& At(PhotoBuffer& photo, int x, int y, int ch) { return photo.RowData(y)[3 * x + ch]; }
std::uint8_t At(const PhotoBuffer& photo, int x, int y, int ch) { return photo.RowData(y)[3 * x + ch]; }

// ---- Slow, plain versions of every operation --------------------------------------------

int ReflectSlow(int c, int n) {
    while (c < 0 || c >= n) c = c < 0 ? -c : 2 * n - c - 1;
    // A negative index skips the edge (-1 -> 1), but an index past the end repeats it (n = 5: 5 ->
    // 4). The loop repeats the reflection for kernels wider than the picture, for example n = 1:
    // -3 -> 3 -> -2 -> 2 -> -1 -> 1 -> 0.
    return c;
}

// The kernel is centred at width / 2 and height / 2, and its weights are read row by row. A 3x1
// kernel therefore has no vertical offset, and a 1x3 kernel has no horizontal one.
double KernelSum(const std::vector<double>& weights, const ImgFilter& f, const PhotoBuffer& in, int x, int y, int ch) {
    double sum = 0;
    for (int k = 0; k < f.height; ++k)
        for (int l = 0; l < f.width; ++l) {
            const int sx = ReflectSlow(x - f.width / 2 + l, in.Width());
            const int sy = ReflectSlow(y - f.height / 2 + k, in.Height());
            sum += weights[k * f.width + l] * At(in, sx, sy, ch);
        }
    return sum;
}

PhotoBuffer ConvolveSlow(const ImgFilter& f, const PhotoBuffer& in) {
    // Any kind other than 0 or 4 is treated as a no-op and returns the input unchanged. The
    // structuring elements in the table (kind -1) take this path.
    if (f.kind != 0 && f.kind != 4) return in;
    PhotoBuffer out(in.Width(), in.Height());
    for (int y = 0; y < in.Height(); ++y)
        for (int x = 0; x < in.Width(); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                double v = KernelSum(f.weights, f, in, x, y, ch);
                // Kind 4 adds the magnitudes of both kernels' responses, so an edge in either
                // direction gives a positive value.
                if (f.kind == 4) v = std::abs(v) + std::abs(KernelSum(f.weights2, f, in, x, y, ch));
                // The value is clamped to [0, 255] before the int cast, so the cast always
                // truncates a non-negative number: 4.9999 becomes 4.
                At(out, x, y, ch) = static_cast<std::uint8_t>(static_cast<int>(std::clamp(v, 0.0, 255.0)));
            }
    return out;
}

PhotoBuffer SmoothSlow(const PhotoBuffer& a) {
    const int w = a.Width(), h = a.Height();
    PhotoBuffer b(w, h);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Interior pixels get the 1-2-1 kernel, whose weights add up to 16, so the shift
                // divides by 16 and truncates.
                const int sum = At(a, x - 1, y - 1, ch) + 2 * At(a, x, y - 1, ch) + At(a, x + 1, y - 1, ch) +
                                2 * At(a, x - 1, y, ch) + 4 * At(a, x, y, ch) + 2 * At(a, x + 1, y, ch) +
                                At(a, x - 1, y + 1, ch) + 2 * At(a, x, y + 1, ch) + At(a, x + 1, y + 1, ch);
                At(b, x, y, ch) = static_cast<std::uint8_t>(std::min(sum >> 4, 255));
            }
    // Gives the index one step inside the edge. On a 1-wide side it falls back to 0, and on a
    // 2-wide side the two edges swap (0 -> 1, 1 -> 0).
    const auto inside = [](int i, int n) { return i == 0 ? std::min(1, n - 1) : std::max(n - 2, 0); };
    for (int y = 0; y < h; ++y)
        for (int x : {0, w - 1})
            for (int ch = 0; ch < 3; ++ch) At(b, x, y, ch) = At(a, inside(x, w), y, ch);
    // The rows are written after the columns, so the four corners follow the row rule and copy
    // input row 1 (or h - 2) whole.
    for (int y : {0, h - 1})
        for (int x = 0; x < w; ++x)
            for (int ch = 0; ch < 3; ++ch) At(b, x, y, ch) = At(a, x, inside(y, h), ch);
    return b;
}

PhotoBuffer UnsharpSlow(const PhotoBuffer& photo, int passes, int referencePass, double amount) {
    PhotoBuffer a = photo, r;
    for (int i = 0; i < passes; ++i) {
        // The reference is the picture before pass referencePass is applied, so a reference of 0
        // is the original.
        if (i == referencePass) r = a;
        a = SmoothSlow(a);
    }
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
            for (int ch = 0; ch < 3; ++ch) {
                // Within a millionth below a whole number counts as that number.
                const double v = (At(r, x, y, ch) - amount * At(a, x, y, ch)) / (1 - amount) + 1e-6;
                // Clamping to [-1, 256] first keeps the int cast in range. The cast truncates
                // toward zero, so -0.5 becomes 0 before the final clamp.
                At(r, x, y, ch) = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::clamp(v, -1.0, 256.0)), 0, 255));
            }
    return r;
}

// ---- The table ----------------------------------------------------------------------------

struct TableRow {
    int group, index;
    const char* name;
    int width, height, divisor, kind;
    // Items are split on whitespace and the "/" items are dropped, so a row written without
    // separators (Lowpass 5x5) reads the same.
    const char* weights;   // rows separated by " / ", as in the reference table
    const char* weights2;
};

constexpr TableRow kTable[] = {
    {0, 0, "Lowpass 3x3 #1", 3, 3, 9, 0, "1 1 1 / 1 1 1 / 1 1 1", ""},
    {0, 1, "Lowpass 3x3 #2", 3, 3, 10, 0, "1 1 1 / 1 2 1 / 1 1 1", ""},
    {0, 2, "Lowpass 5x5", 5, 5, 25, 0, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", ""},
    {0, 3, "Gaussian 3x3", 3, 3, 16, 0, "1 2 1 / 2 4 2 / 1 2 1", ""},
    {0, 4, "Gaussian 5x5", 5, 5, 115, 0, "2 4 5 4 2 / 4 9 12 9 4 / 5 12 15 12 5 / 4 9 12 9 4 / 2 4 5 4 2", ""},
    {1, 0, "Highpass 3x3 #1", 3, 3, 0, 0, "0 -1 0 / -1 5 -1 / 0 -1 0", ""},
    {1, 1, "Highpass 3x3 #2", 3, 3, 0, 0, "1 -2 1 / -2 5 -2 / 1 -2 1", ""},
    {1, 2, "Highpass 3x3 #3", 3, 3, 3, 0, "0 -2 0 / -2 11 -2 / 0 -2 0", ""},
    {1, 3, "Highpass 3x3 #4", 3, 3, 7, 0, "-1 -2 -1 / -2 19 -2 / -1 -2 -1", ""},
    {2, 0, "Laplacian 3x3 #1", 3, 3, 0, 0, "0 1 0 / 1 -4 1 / 0 1 0", ""},
    {2, 1, "Laplacian 3x3 #2", 3, 3, 0, 0, "-1 -1 -1 / -1 8 -1 / -1 -1 -1", ""},
    {2, 2, "Laplacian 3x3 #3", 3, 3, 0, 0, "2 -1 2 / -1 -4 -1 / 2 -1 2", ""},
    {2, 3, "Laplacian 3x3 #4", 3, 3, 0, 0, "-1 2 -1 / 2 -4 2 / -1 2 -1", ""},
    {2, 4, "Laplacian of Gaussian 5x5 (LoG)", 5, 5, 0, 0,
     "0 0 -1 0 0 / 0 -1 -2 -1 -1 / -2 16 -2 -1 0 / -1 -2 -1 0 0 / 0 -1 0 0 0", ""},
    {2, 5, "Difference of Gaussian 7x7 (DoG)", 7, 7, 0, 0,
     "0 0 -1 -1 -1 0 0 / 0 -2 -3 -3 -3 -2 0 / -1 -3 5 5 5 -3 -1 / -1 -3 5 16 5 -3 -1 / -1 -3 5 5 5 -3 -1 / "
     "0 -2 -3 -3 -3 -2 0 / 0 0 -1 -1 -1 0 0",
     ""},
    {2, 6, "Roberts 3x3", 3, 3, 0, 4, "0 0 -1 / 0 1 0 / 0 0 0", "-1 0 0 / 0 1 0 / 0 0 0"},
    {2, 7, "Prewitt 3x3", 3, 3, 0, 4, "1 0 -1 / 1 0 -1 / 1 0 -1", "-1 -1 -1 / 0 0 0 / 1 1 1"},
    {2, 8, "Sobel 3x3", 3, 3, 0, 4, "1 0 -1 / 2 0 -2 / 1 0 -1", "-1 -2 -1 / 0 0 0 / 1 2 1"},
    {2, 9, "ForOptimizeBlur 3x3", 3, 3, 0, 0, "4 4 4 / 4 -33 4 / 4 4 4", ""},
    {3, 0, "Embossing 3x3 #1", 3, 3, 0, 0, "1 2 1 / 0 0 0 / -1 -2 -1", ""},
    {3, 1, "Embossing 3x3 #2", 3, 3, 0, 0, "-1 0 0 / 0 0 0 / 0 0 1", ""},
    {4, 0, "Rectagle 3x3", 3, 3, 0, -1, "1 1 1 / 1 1 1 / 1 1 1", ""},
    {4, 1, "Rectagle 5x5", 5, 5, 0, -1, "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", ""},
    {4, 2, "Diamond 3x3", 3, 3, 0, -1, "0 1 0 / 1 1 1 / 0 1 0", ""},
    {4, 3, "Diamond 5x5", 5, 5, 0, -1, "0 0 1 0 0 / 0 1 1 1 0 / 1 1 1 1 1 / 0 1 1 1 0 / 0 0 1 0 0", ""},
    {4, 4, "Circle 5x5", 5, 5, 0, -1, "0 1 1 1 0 / 1 1 1 1 1 / 1 1 1 1 1 / 1 1 1 1 1 / 0 1 1 1 0", ""},
    {4, 5, "Cross 3x3", 3, 3, 0, -1, "0 1 0 / 1 1 1 / 0 1 0", ""},
    {4, 6, "X 3x3", 3, 3, 0, -1, "1 0 1 / 0 1 0 / 1 0 1", ""},
    {4, 7, "X 5x5", 5, 5, 0, -1, "1 0 0 0 1 / 0 1 0 1 0 / 0 0 1 0 0 / 0 1 0 1 0 / 1 0 0 0 1", ""},
    {4, 8, "Horizontal 3x1", 3, 1, 0, -1, "1 1 1", ""},
    {4, 9, "Vertical 1x3", 1, 3, 0, -1, "1 / 1 / 1", ""},
    {4, 10, "Vertical 1x5", 1, 5, 0, -1, "1 / 1 / 1 / 1 / 1", ""},
    {4, 11, "Vertical 1x7", 1, 7, 0, -1, "1 / 1 / 1 / 1 / 1 / 1 / 1", ""},
};

// Divides each weight in double precision, as the registered filters must, since the comparison
// below is exact. A divisor of 0 keeps the weights as written, and empty text gives an empty
// vector.
std::vector<double> ParseWeights(const char* text, int divisor) {
    std::istringstream in(text);
    std::vector<double> weights;
    for (std::string word; in >> word;)
        if (word != "/") weights.push_back(divisor != 0 ? std::stod(word) / divisor : std::stod(word));
    return weights;
}

TEST(CImgFilters, RegistersEveryFilterInOrderWithWeightsDividedByTheDivisor) {
    const CImgFilters filters;
    ASSERT_EQ(filters.GroupCount(), 5);
    const char* groupNames[] = {"Blur Filters", "Sharpen Filters", "Edge Detection Filters", "Embossing Filters",
                                "Common Filters"};
    // These sizes add up to the 33 rows of kTable, so every registered filter is checked.
    const std::size_t groupSizes[] = {5, 4, 10, 2, 12};
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(filters.Group(g)->name, groupNames[g]);
        EXPECT_EQ(filters.Group(g)->filters.size(), groupSizes[g]);
    }
    for (const TableRow& row : kTable) {
        SCOPED_TRACE(row.name);
        const ImgFilter* f = filters.Filter(row.group, row.index);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name, row.name);
        EXPECT_EQ(f->width, row.width);
        EXPECT_EQ(f->height, row.height);
        EXPECT_EQ(f->divisor, row.divisor);
        EXPECT_EQ(f->kind, row.kind);
        EXPECT_EQ(f->weights, ParseWeights(row.weights, row.divisor));
        EXPECT_EQ(f->weights2, ParseWeights(row.weights2, row.divisor));
    }
}

TEST(CImgFilters, FindsGroupsAndFiltersByNameAndRejectsUnknownPositions) {
    const CImgFilters filters;
    EXPECT_EQ(filters.FindGroup("Embossing Filters"), 3);
    EXPECT_EQ(filters.FindGroup("Emboss"), std::nullopt);
    // Lookup is by exact name. The table holds "Rectagle 3x3", so "Rectangle 3x3" finds nothing.
    EXPECT_EQ(filters.FindFilter("Gaussian 5x5"), (FilterIndex{0, 4}));
    EXPECT_EQ(filters.FindFilter("Sobel 3x3"), (FilterIndex{2, 8}));
    EXPECT_EQ(filters.FindFilter("Vertical 1x7"), (FilterIndex{4, 11}));
    EXPECT_EQ(filters.FindFilter("Rectangle 3x3"), std::nullopt);
    EXPECT_EQ(filters.Group(5), nullptr);
    EXPECT_EQ(filters.Group(-1), nullptr);
    // Each index is one past the end of its group, or negative.
    EXPECT_EQ(filters.Filter(0, 5), nullptr);
    EXPECT_EQ(filters.Filter(4, 12), nullptr);
    EXPECT_EQ(filters.Filter(2, -1), nullptr);
}

// ---- Convolution ----------------------------------------------------------------------------

TEST(ApplyFilter, EveryFilterMatchesThePlainDoubleSumBitForBit) {
    const CImgFilters filters;
    std::vector<PhotoBuffer> pictures;
    unsigned seed = 1;
    for (const auto& [w, h] : kSizes) {
        pictures.push_back(MakeNoise(w, h, seed++));
        pictures.push_back(MakeBlocks(w, h));
    }
    for (const TableRow& row : kTable) {
        const ImgFilter& f = *filters.Filter(row.group, row.index);
        for (const PhotoBuffer& picture : pictures) {
            SCOPED_TRACE(testing::Message() << f.name << " " << picture.Width() << "x" << picture.Height());
            PhotoBuffer fast = picture;
            // Every table filter on noise and on blocks of every size in kSizes, including the
            // 1x1, 1x7 and 7x1 pictures, where every neighbour comes from reflection.
            ASSERT_TRUE(filters.ApplyFilter(row.group, row.index, fast));
            ASSERT_EQ(fast, ConvolveSlow(f, picture));
        }
    }
}

TEST(ApplyFilter, FlatPicturesOfEveryGreyMatchTheDoubleSum) {
    // Weights like 1/9 or 1/115 are not exact: a flat 5 sums to just under 5 through
    // "Lowpass 3x3 #1" and truncates to 4. The fast sums must reproduce every such case.
    const CImgFilters filters;
    for (int value = 0; value < 256; ++value) {
        const PhotoBuffer flat = MakeFlat(5, 3, static_cast<std::uint8_t>(value));
        for (const TableRow& row : kTable) {
            SCOPED_TRACE(testing::Message() << row.name << " grey " << value);
            PhotoBuffer fast = flat;
            ASSERT_TRUE(filters.ApplyFilter(row.group, row.index, fast));
            ASSERT_EQ(fast, ConvolveSlow(*filters.Filter(row.group, row.index), flat));
        }
    }
    // Traces the case in the comment above: 5 * 9 * (1 / 9.0) falls just short of 5 and truncates
    // to 4.
    PhotoBuffer five = MakeFlat(5, 3, 5);
    ASSERT_TRUE(filters.ApplyFilter(kBlurFilters, 0, five));
    EXPECT_EQ(five, MakeFlat(5, 3, 4));
}

TEST(ApplyFilter, OnePixelWideColumnUsesItsOwnPixelForEveryColumnNeighbour) {
    // "Laplacian 3x3 #1" on one column: below + above + 2 * self - 4 * self.
    PhotoBuffer column(1, 5);
    const std::uint8_t values[] = {10, 20, 40, 20, 10};  // bottom row first
    for (int y = 0; y < 5; ++y) column.RowData(y)[0] = column.RowData(y)[1] = column.RowData(y)[2] = values[y];
    const CImgFilters filters;
    ASSERT_TRUE(filters.ApplyFilter(kEdgeDetectionFilters, 0, column));
    // Below the picture -1 reflects to row 1, above it row 5 reflects to row 4 itself.
    const int expected[] = {20 + 20 - 20, 10 + 40 - 40, 0, 10 + 40 - 40, 20 + 10 - 20};
    for (int y = 0; y < 5; ++y) {
        SCOPED_TRACE(y);
        // Only channel 1 is read, because all three channels hold the same values.
        EXPECT_EQ(column.RowData(y)[1], expected[y]);
    }
}

TEST(ApplyFilter, StructuringElementsLeaveThePictureUnchanged) {
    const CImgFilters filters;
    const PhotoBuffer picture = MakeNoise(7, 5, 99);
    for (int index = 0; index < 12; ++index) {
        PhotoBuffer photo = picture;
        EXPECT_TRUE(filters.ApplyFilter(kCommonFilters, index, photo));
        EXPECT_EQ(photo, picture) << index;
    }
}

TEST(ApplyFilter, PositionOutsideTheTableIsAnErrorAndChangesNothing) {
    const CImgFilters filters;
    const PhotoBuffer picture = MakeNoise(7, 5, 3);
    // Includes one index past the end of groups 2, 3 and 4, and groups before and after the table.
    const std::pair<int, int> bad[] = {{5, 0}, {-1, 0}, {0, 5}, {0, -1}, {2, 10}, {3, 2}, {4, 12}};
    for (const auto& [group, index] : bad) {
        PhotoBuffer photo = picture;
        EXPECT_FALSE(filters.ApplyFilter(group, index, photo)) << group << "," << index;
        EXPECT_EQ(photo, picture);
    }
    PhotoBuffer photo = picture;
    // Emboss accepts only the two embossing kernels, 0 and 1, and rejects index 2 without touching
    // the picture.
    EXPECT_FALSE(filters.Emboss(photo, 2));
    EXPECT_EQ(photo, picture);
}

TEST(ApplyFilter, EmptyPictureIsAccepted) {
    const CImgFilters filters;
    PhotoBuffer empty;
    EXPECT_TRUE(filters.ApplyFilter(kBlurFilters, 4, empty));
    EXPECT_TRUE(empty.IsEmpty());
}

// ---- Emboss ---------------------------------------------------------------------------------

TEST(Emboss, FlatGreyBecomesUniform128) {
    const CImgFilters filters;
    // Both embossing kernels add up to 0, so every flat grey gives a response of 0, which the lift
    // turns into 128.
    for (const auto& [w, h] : kSizes)
        for (int value : {0, 77, 255}) {
            PhotoBuffer photo = MakeFlat(w, h, static_cast<std::uint8_t>(value));
            ASSERT_TRUE(filters.Emboss(photo, 0));
            EXPECT_EQ(photo, MakeFlat(w, h, 128)) << w << "x" << h << " grey " << value;
        }
}

TEST(Emboss, HorizontalEdgeLiftsOnlyAPositiveResponse) {
    // Kernel row 0 (1 2 1) meets the row below, row 2 (-1 -2 -1) the row above, so at the
    // edge the response is 4 * (below - above): negative gives 128, positive 128 + r up to 255.
    const struct { int below, above, atEdge; } cases[] = {
        {40, 60, 128}, {60, 40, 128 + 80}, {100, 200, 128}, {200, 100, 255}, {90, 90, 128}};
    const CImgFilters filters;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.below << " below " << c.above);
        PhotoBuffer photo(5, 6);
        for (int y = 0; y < 6; ++y)
            for (int i = 0; i < 15; ++i) photo.RowData(y)[i] = static_cast<std::uint8_t>(y < 3 ? c.below : c.above);
        ASSERT_TRUE(filters.Emboss(photo, 0));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(At(photo, x, y, 1), y == 2 || y == 3 ? c.atEdge : 128) << x << "," << y;
    }
}

TEST(Emboss, BothKernelsMatchTheConvolutionFollowedByTheLift) {
    const CImgFilters filters;
    for (int index : {0, 1})
        for (const auto& [w, h] : kSizes) {
            const PhotoBuffer picture = MakeNoise(w, h, 40u + index);
            PhotoBuffer expected = ConvolveSlow(*filters.Filter(kEmbossingFilters, index), picture);
            for (int y = 0; y < h; ++y)
                for (std::uint8_t& v : expected.Row(y)) v = static_cast<std::uint8_t>(v >= 128 ? 255 : v + 128);
            PhotoBuffer photo = picture;
            ASSERT_TRUE(filters.Emboss(photo, index));
            EXPECT_EQ(photo, expected) << index << " " << w << "x" << h;
        }
}

// ---- Unsharp mask -----------------------------------------------------------------------

TEST(UnsharpMask, MatchesThePlainVersionForPassesReferencesAndAmounts) {
    const struct { int passes, reference; } schedules[] = {{1, 0}, {2, 0}, {2, 1}, {3, 2}};
    // Two amounts are reached by arithmetic rather than written as literals, so any last-bit
    // difference must still give the plain version's bytes. An amount of 0 and a negative amount
    // are covered as well.
    const double amounts[] = {0.3, 4 * 0.1 + 0.05, 9 * 0.1 + 0.05, 0.95, 0.0, -0.5};
    std::vector<PhotoBuffer> pictures;
    for (const auto& [w, h] : kSizes) pictures.push_back(MakeNoise(w, h, 7u * w + h));
    pictures.push_back(MakeNoise(151, 149, 5));  // large enough for the lookup table
    pictures.push_back(MakeBlocks(151, 149));
    for (const auto& s : schedules)
        for (double amount : amounts)
            for (const PhotoBuffer& picture : pictures) {
                SCOPED_TRACE(testing::Message() << s.passes << " passes, reference " << s.reference << ", amount "
                                                << amount << ", " << picture.Width() << "x" << picture.Height());
                PhotoBuffer photo = picture;
                UnsharpMask(photo, s.passes, s.reference, amount);
                ASSERT_EQ(photo, UnsharpSlow(picture, s.passes, s.reference, amount));
            }
}

TEST(UnsharpMask, AmountNinetyFivePercentLeavesFlatAreasAndMultipliesDifferencesByTwenty) {
    for (double amount : {0.95, 9 * 0.1 + 0.05}) {
        for (int value = 0; value < 256; ++value) {
            PhotoBuffer photo = MakeFlat(7, 5, static_cast<std::uint8_t>(value));
            UnsharpMask(photo, 1, 0, amount);
            ASSERT_EQ(photo, MakeFlat(7, 5, static_cast<std::uint8_t>(value))) << amount << " grey " << value;
        }
        // One pixel off a flat 100: smoothed s, result s + 20 * (pixel - s). Its right-hand
        // neighbour smooths to 100.5 or 99.5, truncated, and moves by 20 times that rest.
        const struct { int centre, sharpCentre, sharpNeighbour; } cases[] = {
            {104, 101 + 20 * 3, 100}, {96, 99 - 20 * 3, 99 + 20 * 1}, {101, 100 + 20 * 1, 100}};
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << amount << " centre " << c.centre);
            PhotoBuffer photo = MakeFlat(7, 5, 100);
            At(photo, 3, 2, 0) = At(photo, 3, 2, 1) = At(photo, 3, 2, 2) = static_cast<std::uint8_t>(c.centre);
            UnsharpMask(photo, 1, 0, amount);
            EXPECT_EQ(At(photo, 3, 2, 1), c.sharpCentre);
            EXPECT_EQ(At(photo, 4, 2, 1), c.sharpNeighbour);
            EXPECT_EQ(At(photo, 0, 0, 1), 100);
        }
    }
}

TEST(UnsharpMask, OutermostColumnsAndRowsRepeatTheInputOneStepInside) {
    // Column 1 is 150 on a flat 100: the smoothed column 0 takes 150 from it, so with amount
    // 0.5 column 0 becomes (100 - 75) / 0.5 = 50 while column 4 stays 100.
    PhotoBuffer photo = MakeFlat(5, 5, 100);
    for (int y = 0; y < 5; ++y) At(photo, 1, y, 0) = 150;
    UnsharpMask(photo, 1, 0, 0.5);
    // Rows 0 and 4 are skipped, because the outermost rows copy input rows 1 and 3 instead.
    for (int y = 1; y < 4; ++y) {
        EXPECT_EQ(At(photo, 0, y, 0), 50) << y;
        EXPECT_EQ(At(photo, 4, y, 0), 100) << y;
    }
    // Row 0 copies input row 1 whole, corner included: column 0 there is 100, not 150.
    EXPECT_EQ(At(photo, 0, 0, 0), 100);
    EXPECT_EQ(At(photo, 1, 0, 0), 150);
}

TEST(UnsharpMask, SettingsWithoutMeaningLeaveThePictureUnchanged) {
    const PhotoBuffer picture = MakeNoise(7, 5, 11);
    const struct { int passes, reference; double amount; } cases[] = {
        {0, 0, 0.3}, {1, 1, 0.3}, {1, -1, 0.3}, {1, 0, 1.0}, {1, 0, 1.5},
        {1, 0, std::numeric_limits<double>::quiet_NaN()}, {1, 0, -std::numeric_limits<double>::infinity()}};
    for (const auto& c : cases) {
        PhotoBuffer photo = picture;
        UnsharpMask(photo, c.passes, c.reference, c.amount);
        EXPECT_EQ(photo, picture) << c.passes << " " << c.reference << " " << c.amount;
    }
}

// ---- Blur -------------------------------------------------------------------------------

TEST(Blur, LevelsApplyTheGaussianKernels) {
    const CImgFilters filters;
    const ImgFilter& small = *filters.Filter(kBlurFilters, 3);
    // The blur effect divides the "Gaussian 5x5" weights by their sum (159), not by 115.
    ImgFilter large = *filters.Filter(kBlurFilters, 4);
    const int raw[] = {2, 4, 5, 4, 2, 4, 9, 12, 9, 4, 5, 12, 15, 12, 5, 4, 9, 12, 9, 4, 2, 4, 5, 4, 2};
    // Rebuilds the large kernel with weights divided by 159, so that ConvolveSlow applies the
    // kernel the blur uses. ConvolveSlow reads only the weights, not the divisor.
    for (int i = 0; i < 25; ++i) large.weights[i] = raw[i] / 159.0;
    large.divisor = 159;
    const PhotoBuffer picture = MakeNoise(31, 17, 21);
    const PhotoBuffer expected[] = {picture, ConvolveSlow(small, picture), ConvolveSlow(large, picture),
                                    ConvolveSlow(large, ConvolveSlow(large, picture)), picture};
    for (int level = 0; level <= 4; ++level) {
        PhotoBuffer photo = picture;
        Blur(photo, level);
        EXPECT_EQ(photo, expected[level]) << level;
    }
}

TEST(Blur, KeepsTheBrightnessOfFlatAreas) {
    for (int level = 1; level <= 3; ++level) {
        PhotoBuffer photo(9, 7);
        photo.Fill(100, 150, 200);
        Blur(photo, level);
        // Each pass truncates its double sum, which may cost one level; level 3 runs two passes.
        const int tolerance = level == 3 ? 2 : 1;
        for (int y = 0; y < photo.Height(); ++y) {
            for (int x = 0; x < photo.Width(); ++x) {
                const std::uint8_t* p = photo.RowData(y) + 3 * x;
                EXPECT_NEAR(p[0], 100, tolerance) << level;
                EXPECT_NEAR(p[1], 150, tolerance) << level;
                EXPECT_NEAR(p[2], 200, tolerance) << level;
            }
        }
    }
}

}  // namespace
}  // namespace km::imaging
