/*
 * Checks the crop operations on pictures whose every pixel records its own column and memory row.
 * After a crop, the label of the first kept pixel shows how many columns and rows went from each
 * side. The tests also fix the shape of the ratio table, the stride of cropped rows, the sizes
 * that cut nothing, and that two ratio rows crop alike.
 */
#include "imaging/crop.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace km::imaging {
namespace {

// Every pixel tells where it came from: blue and green = column, red = memory row.
PhotoBuffer MakeLabelled(int width, int height) {
    // The column is split into a low byte and a high byte, so widths over 255 (such as 640) still
    // give each column its own label. The row label keeps only 8 bits, and the checks read it only
    // where the row is below 256.
    PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = photo.RowData(y) + x * 3;
            p[0] = std::uint8_t(x), p[1] = std::uint8_t(x >> 8), p[2] = std::uint8_t(y);
        }
    return photo;
}

// Rebuilds the 16-bit column from bytes 0 and 1, so the check works for any width up to 65535.
int ColumnOf(const PhotoBuffer& photo, int x, int y) {
    const std::uint8_t* p = photo.RowData(y) + x * 3;
    return p[0] | p[1] << 8;
}

int MemoryRowOf(const PhotoBuffer& photo, int x, int y) { return photo.RowData(y)[x * 3 + 2]; }

TEST(CropRatios, TableKeepsTheSharedAndTheEmptyRows) {
    // Fifteen rows: rows 1 and 2 hold the same proportions, row 13 is the square, and row 14 has a
    // long part of 0.
    ASSERT_EQ(kCropRatios.size(), 15u);
    EXPECT_EQ(kCropRatios[1].longPart, kCropRatios[2].longPart);
    EXPECT_EQ(kCropRatios[1].shortPart, kCropRatios[2].shortPart);
    EXPECT_EQ(kCropRatios[13].text, "Regular square");
    EXPECT_EQ(kCropRatios[14].longPart, 0);
}

TEST(CropToWidthOrHeight, AreaDecidesWhichSideLosesTheExcess) {
    // Width 7 -> 4 drops 3 columns; height 7 -> 4 drops 3 memory rows (the first ones are the bottom).
    const struct { int area, firstColumn, firstMemoryRow; } cases[] = {
        {0, 1, 1}, {1, 3, 0}, {2, 0, 3}, {3, 3, 3}, {4, 0, 0}, {9, 1, 1}};
    // Example: with area 0 (and also 9), 7 -> 4 keeps columns 1..4, dropping one column on the
    // left and two on the right. Area 1 keeps columns 3..6, and area 2 keeps memory rows 3..6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        PhotoBuffer narrow = MakeLabelled(7, 5);
        CropToWidthOrHeight(narrow, c.area, 4, 5);
        ASSERT_EQ(narrow.Width(), 4);
        ASSERT_EQ(narrow.Height(), 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(ColumnOf(narrow, x, y), c.firstColumn + x);
                EXPECT_EQ(MemoryRowOf(narrow, x, y), y);
            }
        PhotoBuffer low = MakeLabelled(5, 7);
        CropToWidthOrHeight(low, c.area, 5, 4);
        ASSERT_EQ(low.Width(), 5);
        ASSERT_EQ(low.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(ColumnOf(low, x, y), x);
                EXPECT_EQ(MemoryRowOf(low, x, y), c.firstMemoryRow + y);
            }
    }
}

TEST(CropToWidthOrHeight, NewRowsArePaddedForTheirWidth) {
    // A row holds 3 bytes a pixel, rounded up to a multiple of 4: width 5 needs 15 bytes and gets
    // a stride of 16, width 6 needs 18 and gets 20.
    const struct { int width, stride; } cases[] = {{1, 4}, {4, 12}, {5, 16}, {6, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        PhotoBuffer photo = MakeLabelled(7, 3);
        CropToWidthOrHeight(photo, 2, c.width, 3);
        EXPECT_EQ(photo.Stride(), c.stride);
        EXPECT_EQ(photo.SizeBytes(), std::size_t(c.stride) * 3);
        for (int y = 0; y < 3; ++y) EXPECT_EQ(ColumnOf(photo, c.width - 1, y), c.width - 1);
    }
}

TEST(CropToWidthOrHeight, SizesThatCutNothingLeaveThePicture) {
    // Sizes equal to or larger than the picture, zero, and negative all leave it unchanged, even
    // when only one side is out of range.
    const struct { int newWidth, newHeight; } cases[] = {{7, 5}, {8, 9}, {0, 0}, {-3, 0}, {7, 0}, {7, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.newWidth << "x" << c.newHeight);
        PhotoBuffer photo = MakeLabelled(7, 5);
        CropToWidthOrHeight(photo, 0, c.newWidth, c.newHeight);
        EXPECT_EQ(photo, MakeLabelled(7, 5));
    }
}

TEST(CropToRatio, CutsTheSideThatBreaksTheRatio) {
    // Example: 640x427 at the 3 x 4 ratio keeps 427 * 4 / 3 = 569.3, truncated to 569 columns, and
    // starts at column (640 - 569) / 2 = 35.5, truncated to 35.
    const struct { int width, height, ratio, area; int newWidth, newHeight, firstColumn, firstMemoryRow; } cases[] = {
        {640, 480, 0, 0, 640, 480, 0, 0},   // already 3 x 4
        {640, 427, 0, 0, 569, 427, 35, 0},  // long side too long
        {427, 640, 0, 0, 427, 569, 0, 35},
        {640, 480, 13, 0, 480, 480, 80, 0}, // square: 80 columns off each side
        {480, 640, 13, 1, 480, 480, 0, 0},  // from the top: the bottom memory rows stay
        {640, 480, 10, 0, 640, 360, 0, 60}, // 9 x 16: short side too long
        {640, 480, 10, 2, 640, 360, 0, 120},
        {480, 640, 10, 3, 360, 640, 120, 0},
        {640, 480, 14, 0, 640, 480, 0, 0},  // the source's own ratio
        {640, 480, 15, 0, 640, 480, 0, 0},  // no such row
        {640, 480, -1, 0, 640, 480, 0, 0},
        {5, 1, 12, 0, 2, 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " ratio " << c.ratio << " area " << c.area);
        PhotoBuffer photo = MakeLabelled(c.width, c.height);
        CropToRatio(photo, c.ratio, c.area);
        ASSERT_EQ(photo.Width(), c.newWidth);
        ASSERT_EQ(photo.Height(), c.newHeight);
        EXPECT_EQ(ColumnOf(photo, 0, 0), c.firstColumn);
        EXPECT_EQ(MemoryRowOf(photo, 0, 0), c.firstMemoryRow);
        EXPECT_EQ(ColumnOf(photo, c.newWidth - 1, c.newHeight - 1), c.firstColumn + c.newWidth - 1);
    }
}

TEST(CropToRatio, ThreeByFiveCropsLikeThreeAndAHalfByFive) {
    const struct { int width, height, newWidth, newHeight; } cases[] = {
        {640, 480, 640, 448}, {480, 640, 448, 640}, {640, 300, 428, 300}, {101, 99, 101, 70}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        PhotoBuffer a = MakeLabelled(c.width, c.height), b = MakeLabelled(c.width, c.height);
        CropToRatio(a, 1, 0);
        CropToRatio(b, 2, 0);
        EXPECT_EQ(a.Width(), c.newWidth);
        EXPECT_EQ(a.Height(), c.newHeight);
        EXPECT_EQ(a, b);
    }
}

}  // namespace
}  // namespace km::imaging
