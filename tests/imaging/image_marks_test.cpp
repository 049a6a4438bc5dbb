/*
 * Checks DrawImageMark, which blends a 32-bit picture onto a grey PhotoBuffer canvas at one of
 * nine anchors. The mark is moved by offsets, scaled by width and height percentages, faded by
 * transparency and by the picture's own alpha, and clipped to the canvas. The returned MarkOutcome
 * holds the rectangle the mark is recorded at, whether offsets were reset and whether a resize
 * request was used. The ImageMarkSettings passed by reference may be rewritten. Results are read
 * back through FindInk's box of non-grey pixels.
 */
#include "imaging/image_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "imaging/marks_test_canvas.h"

namespace km::imaging {
namespace {

using marks_test::Canvas;
using marks_test::kGrey;
using marks_test::Pixel;

// A picture of one colour (0xAARRGGBB) for every pixel.
platform::Bitmap Solid(int width, int height, std::uint32_t argb) {
    // Channels are stored in byte order B, G, R, A, so shifting the 0xAARRGGBB value by 8 * c
    // picks byte c. The opaque flag is set only when alpha is 0xFF.
    platform::Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.Row(y) + x * 4;
            for (int c = 0; c < 4; ++c) p[c] = argb >> (8 * c) & 0xFF;  // B, G, R, A
        }
    bitmap.SetOpaque(argb >> 24 == 0xFF);
    return bitmap;
}

// Yields an all-zero MarkRect when no pixel differs from grey.
MarkRect Painted(PhotoBuffer& canvas) { return marks_test::FindInk(canvas).box; }

// Centring uses whole divisions: (41 - 5) / 2 = 18 across and (23 - 3) / 2 = 10 down. The far
// edges put the mark at 41 - 5 = 36 and 23 - 3 = 20.
TEST(ImageMark, NineAnchorsPlaceThePictureExactly) {
    // Canvas 41 x 23, mark 5 x 3: an opaque mark at its own size lands pixel for pixel.
    const struct {
        int position;
        MarkRect rect;
    } cases[] = {
        {0, {0, 0, 5, 3}},   {1, {18, 0, 23, 3}},   {2, {36, 0, 41, 3}},
        {3, {0, 10, 5, 13}}, {4, {18, 10, 23, 13}}, {5, {36, 10, 41, 13}},
        {6, {0, 20, 5, 23}}, {7, {18, 20, 23, 23}}, {8, {36, 20, 41, 23}},
    };
    const platform::Bitmap red = Solid(5, 3, 0xFFFF0000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        PhotoBuffer canvas = Canvas(41, 23);
        ImageMarkSettings settings{.position = c.position};
        const MarkOutcome outcome = DrawImageMark(canvas, red, settings);
        EXPECT_EQ(outcome.rect, c.rect);
        EXPECT_EQ(Painted(canvas), c.rect);
        EXPECT_EQ(Pixel(canvas, c.rect.left, c.rect.top), 0xFF0000u);
        EXPECT_EQ(Pixel(canvas, c.rect.right - 1, c.rect.bottom - 1), 0xFF0000u);
        EXPECT_FALSE(outcome.offsetsReset);
    }
}

// Out-of-range positions, INT_MIN and INT_MAX included, fall back to the top-left without applying
// offsets. The stored offsets are still left as they were.
TEST(ImageMark, APositionOutsideTheNineIsDrawnInTheCornerItIsRecordedAt) {
    // Another value goes to (0, 0) without its offsets, and is drawn there.
    const platform::Bitmap red = Solid(5, 3, 0xFFFF0000);
    for (int position : {-1, -4, 9, 11, 100, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(position);
        PhotoBuffer canvas = Canvas(41, 23);
        ImageMarkSettings settings{.position = position, .offsetX = 6, .offsetY = 4};
        const MarkOutcome outcome = DrawImageMark(canvas, red, settings);
        EXPECT_EQ(outcome.rect, (MarkRect{0, 0, 5, 3}));
        EXPECT_EQ(Painted(canvas), outcome.rect);
        EXPECT_FALSE(outcome.offsetsReset);
        EXPECT_EQ(settings.offsetX, 6);
    }
}

// Offsets are added to the anchor, so negative values pull the bottom-right 7 x 5 mark inward:
// left 61 - 7 - 10 = 44, top 37 - 5 - 10 = 22.
TEST(ImageMark, OffsetsMoveTheMarkFromItsAnchor) {
    const platform::Bitmap red = Solid(7, 5, 0xFFFF0000);
    PhotoBuffer canvas = Canvas(61, 37);
    ImageMarkSettings bottomRight{.position = 8, .offsetX = -10, .offsetY = -10};
    DrawImageMark(canvas, red, bottomRight);
    // It ends 10 pixels short of the right and bottom edges.
    EXPECT_EQ(Painted(canvas), (MarkRect{61 - 10 - 7, 37 - 10 - 5, 51, 27}));

    PhotoBuffer centred = Canvas(61, 37);
    ImageMarkSettings middle{.position = 4};
    DrawImageMark(centred, red, middle);
    const MarkRect r = Painted(centred);
    EXPECT_EQ(r.left, 61 - r.right);   // as far from the left edge as from the right
    EXPECT_EQ(r.top, 37 - r.bottom);
}

// Transparency is clamped to 0..100 and mixes linearly. At 50, red goes from 0x80 halfway to 0xFF,
// about 0xBF, and green and blue go halfway to 0, about 0x40. The centred rectangle 6..15 is
// reported even when nothing is painted.
TEST(ImageMark, TransparencyFadesTheMark) {
    const struct {
        int transparency;
        std::uint32_t centre;
    } cases[] = {
        {0, 0xFF0000},    // opaque: the mark's own colour
        {100, kGrey},     // invisible: the canvas is untouched
        {50, 0xBF4040},   // halfway between 0x80 and 0xFF / 0x00
        {-20, 0xFF0000},  // beyond the ends counts as the end
        {130, kGrey},
    };
    const platform::Bitmap red = Solid(9, 9, 0xFFFF0000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transparency);
        PhotoBuffer canvas = Canvas(21, 21);
        ImageMarkSettings settings{.position = 4, .transparency = c.transparency};
        const MarkOutcome outcome = DrawImageMark(canvas, red, settings);
        const std::uint32_t centre = Pixel(canvas, 10, 10);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(static_cast<int>(centre >> shift & 0xFF),
                        static_cast<int>(c.centre >> shift & 0xFF), 1);
        EXPECT_EQ(outcome.rect, (MarkRect{6, 6, 15, 15}));  // recorded even when invisible
        EXPECT_EQ(Painted(canvas) == MarkRect{}, c.transparency >= 100);
    }
}

// The picture's own alpha multiplies in. Alpha 0 paints nothing, and alpha 0x80 moves each channel
// 128/255 of the way from grey toward the picture, within one step of rounding.
TEST(ImageMark, ThePicturesOwnAlphaBlends) {
    PhotoBuffer clear = Canvas(11, 11), half = Canvas(11, 11);
    ImageMarkSettings settings{.position = 4};
    DrawImageMark(clear, Solid(5, 5, 0x0000FF00), settings);
    EXPECT_EQ(Painted(clear), MarkRect{});
    DrawImageMark(half, Solid(5, 5, 0x8000FF00), settings);
    EXPECT_NEAR(static_cast<int>(Pixel(half, 5, 5) >> 8 & 0xFF), 0x80 + (0xFF - 0x80) * 128 / 255,
                1);
    EXPECT_NEAR(static_cast<int>(Pixel(half, 5, 5) >> 16), 0x80 * 127 / 255, 1);
}

// Drawn size is the picture size times the percentage, rounded half up: 6 at 200% is 12, 3 at 50%
// is 1.5 and draws 2, and 3 at 10% is 0.3 and draws nothing. The anchor uses the unscaled 6 x 3
// size, so a scaled-up mark runs past the right and bottom edges and is clipped there.
TEST(ImageMark, SizeInPercentRoundsHalfUpAndAnchorsByOwnSize) {
    const struct {
        int widthPercent, heightPercent;
        int drawnWidth, drawnHeight;
    } cases[] = {
        {100, 100, 6, 3}, {200, 50, 12, 2},  // 1.5 rounds up to 2
        {50, 150, 3, 5},                      // 4.5 rounds up to 5
        {10, 10, 1, 0},                       // 0.3 rounds to nothing: no pixel drawn
        {0, 100, 0, 3},
    };
    const platform::Bitmap blue = Solid(6, 3, 0xFF0000FF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthPercent * 1000 + c.heightPercent);
        PhotoBuffer canvas = Canvas(40, 30);
        ImageMarkSettings settings{.position = 8, .widthPercent = c.widthPercent,
                                   .heightPercent = c.heightPercent};
        const MarkOutcome outcome = DrawImageMark(canvas, blue, settings);
        // "Bottom Right" anchors the 6 x 3 picture at (34, 27) whatever the drawn size.
        EXPECT_EQ(outcome.rect, (MarkRect{34, 27, 34 + c.drawnWidth, 27 + c.drawnHeight}));
        const MarkRect painted = Painted(canvas);
        if (c.drawnWidth == 0 || c.drawnHeight == 0) {
            EXPECT_EQ(painted, MarkRect{});
        } else {  // clipped at the canvas edges
            EXPECT_EQ(painted, (MarkRect{34, 27, std::min(40, 34 + c.drawnWidth),
                                         std::min(30, 27 + c.drawnHeight)}));
        }
    }
}

// A MarkSize request replaces both percentages with the requested size over the picture's, times
// 100 and truncated. For example, 4 over 5 gives 80, 1 over 3 gives 33, and 2 over 3 gives 66. The
// drawn width then follows the new percentage with the usual half-up rounding.
TEST(ImageMark, ResizeRequestRewritesThePercentages) {
    const struct {
        MarkSize request;
        int widthPercent, heightPercent;
    } cases[] = {
        {{10, 6}, 200, 200},
        {{7, 3}, 140, 100},
        {{4, 1}, 80, 33},   // (int)(1 / 3 * 100)
        {{1, 2}, 20, 66},
    };
    const platform::Bitmap blue = Solid(5, 3, 0xFF0000FF);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.widthPercent);
        PhotoBuffer canvas = Canvas(30, 30);
        ImageMarkSettings settings{.widthPercent = 100, .heightPercent = 100};
        const MarkOutcome outcome = DrawImageMark(canvas, blue, settings, c.request);
        EXPECT_TRUE(outcome.requestUsed);
        EXPECT_EQ(settings.widthPercent, c.widthPercent);
        EXPECT_EQ(settings.heightPercent, c.heightPercent);
        EXPECT_EQ(outcome.rect.right, static_cast<int>(c.widthPercent / 100.0 * 5 + 0.5));
    }
}

// On the 20 x 20 canvas a 4 x 4 mark counts as wholly off only when no pixel remains: x = -3 keeps
// column 0 and x = 19 keeps column 19, but x = 20 keeps none. Then the offsets are zeroed in
// settings, offsetsReset is set, and the mark is drawn at its bare anchor. So every case here
// paints something.
TEST(ImageMark, AMarkWhollyOffTheCanvasComesBackToItsAnchor) {
    const struct {
        int position, offsetX, offsetY;
        bool reset;
        MarkRect rect;
    } cases[] = {
        {0, 500, 0, true, {0, 0, 4, 4}},
        {8, 0, 300, true, {16, 16, 20, 20}},
        {4, -50, -50, true, {8, 8, 12, 12}},
        {0, -3, -3, false, {-3, -3, 1, 1}},   // one pixel still shows
        {8, 3, 3, false, {19, 19, 23, 23}},
        {0, 20, 0, true, {0, 0, 4, 4}},       // x = W
    };
    const platform::Bitmap green = Solid(4, 4, 0xFF00FF00);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offsetX * 1000 + c.offsetY);
        PhotoBuffer canvas = Canvas(20, 20);
        ImageMarkSettings settings{
            .position = c.position, .offsetX = c.offsetX, .offsetY = c.offsetY};
        const MarkOutcome outcome = DrawImageMark(canvas, green, settings);
        EXPECT_EQ(outcome.offsetsReset, c.reset);
        EXPECT_EQ(settings.offsetX, c.reset ? 0 : c.offsetX);
        EXPECT_EQ(settings.offsetY, c.reset ? 0 : c.offsetY);
        EXPECT_EQ(outcome.rect, c.rect);
        EXPECT_NE(Painted(canvas), MarkRect{});
    }
}

// An empty Bitmap stops the call before any other step. The resize request is not used, offsets
// and percentages stay as given, and the canvas stays byte for byte the same.
TEST(ImageMark, AnUnreadablePictureDrawsAndChangesNothing) {
    PhotoBuffer canvas = Canvas(9, 9);
    const PhotoBuffer before = canvas;
    ImageMarkSettings settings{.position = 2, .offsetX = 900, .widthPercent = 50};
    const MarkOutcome outcome = DrawImageMark(canvas, platform::Bitmap{}, settings, MarkSize{4, 4});
    EXPECT_EQ(outcome.rect, MarkRect{});
    EXPECT_FALSE(outcome.offsetsReset);
    EXPECT_FALSE(outcome.requestUsed);
    EXPECT_EQ(settings.offsetX, 900);
    EXPECT_EQ(settings.widthPercent, 50);
    EXPECT_EQ(canvas, before);
}

// Only width * 3 bytes of each row are pixels. The bytes from there up to Stride() must not be
// written, even when a larger mark covers every pixel.
TEST(ImageMark, OddCanvasWidthsKeepTheRowPadding) {
    // A mark larger than the canvas covers it all; the padding bytes stay zero.
    for (int width : {1, 5, 7}) {
        SCOPED_TRACE(width);
        PhotoBuffer canvas(width, 3);
        ImageMarkSettings settings{.position = 4};
        DrawImageMark(canvas, Solid(11, 9, 0xFFFFFFFF), settings);
        for (int y = 0; y < 3; ++y) {
            const std::uint8_t* row = canvas.RowData(y);
            EXPECT_TRUE(std::all_of(row, row + width * 3, [](std::uint8_t b) { return b == 255; }));
            EXPECT_TRUE(std::all_of(row + width * 3, row + canvas.Stride(),
                                    [](std::uint8_t b) { return b == 0; }));
        }
    }
}

}  // namespace
}  // namespace km::imaging
