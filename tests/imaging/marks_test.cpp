#include "imaging/marks.h"

#include <gtest/gtest.h>

#include <climits>

namespace km::imaging {
namespace {

// Canvas 101 x 51, mark 10 x 7, offsets (3, -2): odd sizes show the integer divisions.
TEST(MarkAnchors, NinePositionsForImageAndTextMarks) {
    const struct {
        int position;
        MarkPoint image, text;
    } cases[] = {
        {0, {3, -2}, {3, -2}},
        {1, {48, -2}, {48, -2}},   // image (101 - 10) / 2 + 3; text 101 / 2 + 3 - 10 / 2
        {2, {94, -2}, {94, -2}},
        {3, {3, 20}, {3, 20}},     // image (51 - 7) / 2 - 2; text 51 / 2 - 2 - 7 / 2
        {4, {48, 20}, {48, 20}},
        {5, {94, 20}, {94, 20}},
        {6, {3, 42}, {3, 42}},
        {7, {48, 42}, {48, 42}},
        {8, {94, 42}, {94, 42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const MarkPoint image = AnchorImageMark(c.position, 101, 51, 10, 7, 3, -2);
        const MarkPoint text = AnchorTextMark(c.position, 101, 51, 10, 7, 3, -2);
        EXPECT_EQ(image.x, c.image.x);
        EXPECT_EQ(image.y, c.image.y);
        EXPECT_EQ(text.x, c.text.x);
        EXPECT_EQ(text.y, c.text.y);
    }
}

TEST(MarkAnchors, CentringDiffersForOddSizes) {
    // (W - w) / 2 and W / 2 - w / 2 part when both sizes are odd.
    EXPECT_EQ(AnchorImageMark(4, 101, 51, 11, 9, 0, 0).x, 45);
    EXPECT_EQ(AnchorTextMark(4, 101, 51, 11, 9, 0, 0).x, 45);
    EXPECT_EQ(AnchorImageMark(4, 100, 50, 11, 9, 0, 0).x, 44);  // 89 / 2
    EXPECT_EQ(AnchorTextMark(4, 100, 50, 11, 9, 0, 0).x, 45);   // 50 - 5
    EXPECT_EQ(AnchorImageMark(4, 100, 50, 11, 9, 0, 0).y, 20);  // 41 / 2
    EXPECT_EQ(AnchorTextMark(4, 100, 50, 11, 9, 0, 0).y, 21);   // 25 - 4
    // A mark wider than the canvas: the division truncates toward zero.
    EXPECT_EQ(AnchorImageMark(1, 10, 10, 15, 1, 0, 0).x, -2);
}

TEST(MarkAnchors, UnknownPositions) {
    // Image marks go to the corner without offsets; text marks use column and row.
    for (int position : {9, 12, -1, 100}) {
        SCOPED_TRACE(position);
        const MarkPoint image = AnchorImageMark(position, 101, 51, 10, 7, 3, -2);
        EXPECT_EQ(image.x, 0);
        EXPECT_EQ(image.y, 0);
    }
    const MarkPoint nine = AnchorTextMark(9, 101, 51, 10, 7, 3, -2);  // column 0, row 3
    EXPECT_EQ(nine.x, 3);
    EXPECT_EQ(nine.y, -2);
    const MarkPoint eleven = AnchorTextMark(11, 101, 51, 10, 7, 3, -2);  // column 2, row 3
    EXPECT_EQ(eleven.x, 94);
    EXPECT_EQ(eleven.y, -2);
    const MarkPoint negative = AnchorTextMark(-1, 101, 51, 10, 7, 3, -2);
    EXPECT_EQ(negative.x, 3);
    EXPECT_EQ(negative.y, -2);
}

TEST(MarkAnchors, HugeOffsetsSaturateInsteadOfWrapping) {
    const MarkPoint far = AnchorImageMark(8, 100, 50, 10, 10, INT_MAX, INT_MAX);
    EXPECT_EQ(far.x, INT_MAX);
    EXPECT_TRUE(IsWhollyOffCanvas(far.x, far.y, 10, 10, 100, 50));
    const MarkPoint near = AnchorTextMark(0, 100, 50, 10, 10, INT_MIN, 0);
    EXPECT_EQ(near.x, INT_MIN);
    EXPECT_TRUE(IsWhollyOffCanvas(near.x, near.y, 10, 10, 100, 50));
}

TEST(MarkAnchors, WhollyOffCanvasNeedsNoPixelLeft) {
    const struct {
        int x, y, w, h;
        bool off;
    } cases[] = {
        {-10, 0, 11, 5, false},  // its last column is column 0
        {-10, 0, 10, 5, true},
        {99, 0, 10, 5, false},
        {100, 0, 10, 5, true},
        {0, -5, 10, 6, false},
        {0, -5, 10, 5, true},
        {0, 49, 10, 5, false},
        {0, 50, 10, 5, true},
        {INT_MAX - 5, 0, 10, 5, true},  // no wrap-around back onto the canvas
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(IsWhollyOffCanvas(c.x, c.y, c.w, c.h, 100, 50), c.off);
    }
}

}  // namespace
}  // namespace km::imaging
