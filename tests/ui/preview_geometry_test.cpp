/*
 * Checks the pure helpers behind the photo preview with fixed numbers: where and at what scale a
 * picture is placed, how photo rectangles map to the screen, which grip a point hits, how a
 * dragged grip resizes a mark, and how a finished resize or move is written into the options.
 * Smaller rules follow: the zoom caption, the handle colour and the Save As name.
 */
#include "ui/preview/preview_geometry.h"

#include <gtest/gtest.h>

#include "engine/conversion_options.h"

namespace km::ui {
namespace {

// Passed as the band argument of every placement call; in the expectations the height left for the
// picture is the client height less this band, e.g. 700 − 108 = 592.
constexpr int kBand = 108;

TEST(PreviewGeometry, PlacesThePictureCentredOrFromTheMarginsOrScaled) {
    struct Case {
        const char* what;
        int W, H, w, h;
        bool fit;
        PictureGeometry expected;
    };
    // The expected values work out as follows. A fitting picture is centred across the width, (535
    // − 500) / 2 = 17 after truncation, and across the height left by the band plus 7, so (600 −
    // 108 − 300) / 2 + 7 = 103. An oversized one at 1:1 is cut to 980 × 592 from (10, 7). Fitted,
    // the scale is the smaller of 980 / 2000 = 0.49 and 592 / 1184 = 0.5, giving 580 rows centred
    // at (592 − 580) / 2 + 7 = 13.
    const Case cases[] = {
        // A 500-pixel picture left of the Exif list: client 745 wide, 535 of it for the picture.
        {"fits beside the list", 535, 408, 500, 300, false, {false, 1.0, 17, 7, 500, 300}},
        {"fits without the list", 745, 408, 500, 300, true, {false, 1.0, 122, 7, 500, 300}},
        {"fits with room below", 745, 600, 500, 300, false, {false, 1.0, 122, 103, 500, 300}},
        {"too large, shown 1:1", 1000, 700, 2000, 1500, false, {false, 1.0, 10, 7, 980, 592}},
        {"too wide only", 1000, 700, 2000, 300, false, {false, 1.0, 10, 153, 980, 300}},
        {"too large, fitted", 1000, 700, 2000, 1184, true, {true, 0.49, 10, 13, 980, 580}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureGeometry g = ComputePictureGeometry(c.W, c.H, c.w, c.h, kBand, c.fit);
        EXPECT_EQ(g.scaled, c.expected.scaled);
        EXPECT_DOUBLE_EQ(g.scale, c.expected.scale);
        EXPECT_EQ(g.x0, c.expected.x0);
        EXPECT_EQ(g.y0, c.expected.y0);
        EXPECT_EQ(g.visibleWidth, c.expected.visibleWidth);
        EXPECT_EQ(g.visibleHeight, c.expected.visibleHeight);
    }
}

// At a chosen zoom (or 100 % on a screen of two device pixels a pixel) the picture is placed as
// at its own size, by its size on the screen, and what does not fit is panned.
TEST(PreviewGeometry, AChosenZoomPlacesThePictureByItsShownSize) {
    // At 0.5 the 2000 × 1500 photo needs 1000 × 750 screen pixels, more than 980 × 592, so it
    // fills the area from (10, 7); the scroll limits are in photo pixels, 2000 − 980 / 0.5 = 40
    // and 1500 − 592 / 0.5 = 316.
    const PictureGeometry half = ComputePictureGeometry(1000, 700, 2000, 1500, kBand, false, 0.5);
    EXPECT_TRUE(half.scaled);
    EXPECT_DOUBLE_EQ(half.scale, 0.5);
    EXPECT_EQ(half.x0, 10);
    EXPECT_EQ(half.y0, 7);
    EXPECT_EQ(half.visibleWidth, 980);
    EXPECT_EQ(half.visibleHeight, 592);
    EXPECT_EQ(half.MaxScrollX(2000), 40);
    EXPECT_EQ(half.MaxScrollY(1500), 1500 - 1184);
    // The chosen zoom wins over the fit flag: 800 × 400 at 0.5 is 400 × 200, centred at (1000 −
    // 400) / 2 = 300 and (592 − 200) / 2 + 7 = 203.
    const PictureGeometry fits = ComputePictureGeometry(1000, 700, 800, 400, kBand, true, 0.5);
    EXPECT_EQ(fits.x0, 300);
    EXPECT_EQ(fits.y0, 203);
    EXPECT_EQ(fits.visibleWidth, 400);
    EXPECT_EQ(fits.visibleHeight, 200);
    EXPECT_EQ(fits.MaxScrollX(800), 0);
    const PictureGeometry doubled = ComputePictureGeometry(1000, 700, 300, 200, kBand, false, 2.0);
    EXPECT_EQ(doubled.visibleWidth, 600);
    EXPECT_EQ(doubled.x0, 200);
}

TEST(PreviewGeometry, PicturePointsMapThroughScrollAndScale) {
    // Screen = (photo − scroll) × scale + origin, so (100 − 30) + 10 = 80 and (50 − 20) + 7 = 37.
    const PictureGeometry shown{false, 1.0, 10, 7, 980, 592};
    EXPECT_EQ(ToScreen({100, 50, 200, 100}, shown, 30, 20), (imaging::MarkRect{80, 37, 180, 87}));
    // At half scale odd edges truncate: 201 × 0.5 = 100.5 gives 100 + 12 = 112, and 101 × 0.5
    // gives 50 + 9 = 59.
    const PictureGeometry fitted{true, 0.5, 12, 9, 500, 300};
    EXPECT_EQ(ToScreen({100, 50, 201, 101}, fitted, 0, 0), (imaging::MarkRect{62, 34, 112, 59}));
}

// The rows show the top-left grip reaching two pixels out (98 hits, 97 misses) and the
// bottom-right one reaching one pixel past the stored right and bottom (201 hits, 202 misses).
TEST(PreviewGeometry, CornersAreHitBeforeEdgesAndEdgesBeforeTheInside) {
    const imaging::MarkRect r{100, 50, 200, 100};
    struct Case {
        int x, y;
        MarkGrip image, text;
    };
    const Case cases[] = {
        {100, 50, MarkGrip::TopLeft, MarkGrip::TopLeft},
        {98, 48, MarkGrip::TopLeft, MarkGrip::TopLeft},
        {199, 99, MarkGrip::BottomRight, MarkGrip::BottomRight},
        {201, 101, MarkGrip::BottomRight, MarkGrip::BottomRight},  // handles reach past the edge
        {202, 101, MarkGrip::None, MarkGrip::None},
        {97, 48, MarkGrip::None, MarkGrip::None},
        {100, 99, MarkGrip::BottomLeft, MarkGrip::BottomLeft},
        {199, 50, MarkGrip::TopRight, MarkGrip::TopRight},
        {100, 75, MarkGrip::Left, MarkGrip::Inside},         // text marks have no edge handles
        {199, 75, MarkGrip::Right, MarkGrip::Inside},
        {150, 51, MarkGrip::Top, MarkGrip::Inside},
        {150, 98, MarkGrip::Bottom, MarkGrip::Inside},
        {150, 75, MarkGrip::Inside, MarkGrip::Inside},
        {300, 75, MarkGrip::None, MarkGrip::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(HitMark(r, c.x, c.y, true), c.image);
        EXPECT_EQ(HitMark(r, c.x, c.y, false), c.text);
    }
}

// Edges move by the drag alone and stop 14 pixels from the opposite edge (186 = 200 − 14, 64 = 50
// + 14). Corners keep the opposite corner fixed and scale both sides by the smaller factor: 200 /
// 100 = 2 and 75 / 50 = 1.5 give 150 × 75. A corner dragged through the other side stops at 19 ×
// 9.
TEST(PreviewGeometry, ResizeRuleKeepsEdgesApartAndCornersInProportion) {
    const imaging::MarkRect r{100, 50, 200, 100};  // 100 x 50
    struct Case {
        const char* what;
        MarkGrip grip;
        int dx, dy;  // start minus current point
        imaging::MarkRect expected;
    };
    const Case cases[] = {
        {"right edge out", MarkGrip::Right, -50, -30, {100, 50, 250, 100}},
        {"left edge past the right", MarkGrip::Left, -200, 0, {186, 50, 200, 100}},
        {"top edge down past the bottom", MarkGrip::Top, 0, -90, {100, 86, 200, 100}},
        {"bottom edge up past the top", MarkGrip::Bottom, 0, 90, {100, 50, 200, 64}},
        {"corner twice the size", MarkGrip::BottomRight, -100, -50, {100, 50, 300, 150}},
        {"corner sideways only", MarkGrip::BottomRight, -100, 0, {100, 50, 200, 100}},
        {"corner, height factor smaller", MarkGrip::BottomRight, -100, -25, {100, 50, 250, 125}},
        {"corner, width factor smaller", MarkGrip::TopLeft, -50, 0, {150, 75, 200, 100}},
        {"top-right corner sideways only", MarkGrip::TopRight, -100, 0, {100, 50, 200, 100}},
        {"top-right corner out and up", MarkGrip::TopRight, -100, 50, {100, 0, 300, 100}},
        {"bottom-left corner", MarkGrip::BottomLeft, 100, -50, {0, 50, 200, 150}},
        {"corner held 19 away", MarkGrip::TopLeft, -200, -200, {181, 91, 200, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ApplyResizeRule(r, c.grip, c.dx, c.dy), c.expected);
    }
}

// Index 0 writes marks[1], 1 writes marks[3] and 5 writes marks[2]; in the move test 6 writes
// marks[4] and 3 writes marks[7].
TEST(PreviewGeometry, EndOfAResizeAsksForTheNewSizeAndKeepsTheMarkWhereItWasDragged) {
    engine::ConversionOptions options;
    engine::MarkResizeRequest request;
    // A Middle Center text mark drawn 100 x 50, its corner dragged to twice the size: the new
    // offsets put the grown mark's top-left where the dragged rectangle's is.
    options.marks[1].markPosition = 4;
    EndMarkResize(options, request, 0, {100, 50, 200, 100}, 0, 0, 1.0, MarkGrip::BottomRight, -100, -50);
    EXPECT_EQ(request.markIndex, 1);
    // The request carries the new width, 200; a centred mark growing by 100 × 50 gets half of that
    // added to its offsets, 50 and 25, which the anchor check below confirms.
    EXPECT_EQ(request.first, 200);
    EXPECT_EQ(options.marks[1].markOffsetX, 50);
    EXPECT_EQ(options.marks[1].markOffsetY, 25);
    const int W = 300, H = 200;
    const imaging::MarkPoint before = imaging::AnchorTextMark(4, W, H, 100, 50, 0, 0);
    const imaging::MarkPoint after = imaging::AnchorTextMark(4, W, H, 200, 100, 50, 25);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // A Bottom Right text mark dragged by its top-left corner grows towards the top-left.
    options.marks[3].markPosition = 8;
    EndMarkResize(options, request, 1, {100, 50, 200, 100}, 0, 0, 1.0, MarkGrip::TopLeft, 100, 50);
    EXPECT_EQ(request.markIndex, 3);
    EXPECT_EQ(request.first, 200);
    EXPECT_EQ(options.marks[3].markOffsetX, -100 + 100);
    EXPECT_EQ(options.marks[3].markOffsetY, -50 + 50);

    // An image mark shown at half size, scrolled: its right edge gives the width in photo
    // pixels, nothing else changes.
    options.marks[2].markOffsetX = 7;
    options.marks[2].markOffsetY = 9;
    // The rectangle is in photo pixels and the drag in screen pixels: the right edge out by 40 at
    // scale 0.5 adds 80, so 100 becomes 180 wide and the height stays 50.
    EndMarkResize(options, request, 5, {140, 70, 240, 120}, 40, 20, 0.5, MarkGrip::Right, -40, 0);
    EXPECT_EQ(request.markIndex, 2);
    EXPECT_EQ(request.first, 180);
    EXPECT_EQ(request.second, 50);
    EXPECT_EQ(options.marks[2].markOffsetX, 7);
    EXPECT_EQ(options.marks[2].markOffsetY, 9);
    // Its left edge moves the offset by the screen distance in photo pixels.
    EndMarkResize(options, request, 5, {140, 70, 240, 120}, 40, 20, 0.5, MarkGrip::Left, 10, 0);
    EXPECT_EQ(request.first, 120);
    EXPECT_EQ(options.marks[2].markOffsetX, 7 - 20);
}

TEST(PreviewGeometry, EndOfAMoveShiftsTheOffsetsInPhotoPixels) {
    engine::ConversionOptions options;
    options.marks[4].markOffsetX = 5;
    EXPECT_FALSE(EndMarkMove(options, 6, 0, 0, 0.5));  // image mark 3, back where it started
    EXPECT_EQ(options.marks[4].markOffsetX, 5);
    // Offsets move by the drag divided by the scale, against its sign: 10 / 0.5 = 20 is taken from
    // 5, and −4 / 0.5 gives +8.
    EXPECT_TRUE(EndMarkMove(options, 6, 10, -4, 0.5));
    EXPECT_EQ(options.marks[4].markOffsetX, 5 - 20);
    EXPECT_EQ(options.marks[4].markOffsetY, 8);
    EXPECT_TRUE(EndMarkMove(options, 3, -3, 0, 1.0));  // text mark 4
    EXPECT_EQ(options.marks[7].markOffsetX, 3);
}

TEST(PreviewGeometry, ZoomTextShowsADecimalOnlyForAFraction) {
    EXPECT_EQ(ZoomText(37.5), " @ 37.5%");
    EXPECT_EQ(ZoomText(50.0), " @ 50%");
    EXPECT_EQ(ZoomText(100.0), " @ 100%");
    EXPECT_EQ(ZoomText(0.0), "");
    EXPECT_EQ(ZoomText(-100.0), "");
}

TEST(PreviewGeometry, HandlesAreBlackOnlyOverLightPixels) {
    // Each sample's four values are averaged; the first row's averages, 151, 191 and 151, all
    // exceed 150, while a low first or last sample alone gives false.
    EXPECT_TRUE(HandleIsBlack({151, 151, 151, 151}, {200, 160, 255, 151}, {151, 151, 151, 151}));
    // Averages are truncated: 150.75 counts as 150, which is not above 150.
    EXPECT_FALSE(HandleIsBlack({151, 151, 151, 150}, {255, 255, 255, 255}, {255, 255, 255, 255}));
    EXPECT_FALSE(HandleIsBlack({255, 255, 255, 255}, {255, 255, 255, 255}, {0, 0, 0, 0}));
}

// In every row that appends, the filter index equals the type: 2 adds .png, 1 .bmp, 3 .tif, 0
// .jpg, 4 .webp, 5 .avif. A known extension in any letter case picks its own type whatever the
// filter; an unknown one such as .gif, or a name that is only an extension, is kept and gets the
// filter's extension.
TEST(PreviewGeometry, SaveAsNamesChooseTheirTypeOrTakeTheFilters) {
    struct Case {
        const char* name;
        int filter;
        const char* path;
        int type;
        bool added;
    };
    const Case cases[] = {
        {"photo", 2, "photo.png", 2, true},
        {"photo.JPEG", 2, "photo.JPEG", 0, false},
        {"photo.Tif", 0, "photo.Tif", 3, false},
        {"photo.tiff", 1, "photo.tiff", 3, false},
        {"photo.bmp", 3, "photo.bmp", 1, false},
        {"a.jpg", 1, "a.jpg", 0, false},
        {".jpg", 1, ".jpg.bmp", 1, true},   // nothing before the extension
        {".jpeg", 3, ".jpeg.tif", 3, true},
        {"photo.gif", 0, "photo.gif.jpg", 0, true},
        {"photo", 3, "photo.tif", 3, true},
        {"photo", 4, "photo.webp", 4, true},
        {"photo", 5, "photo.avif", 5, true},
        {"photo.WebP", 0, "photo.WebP", 4, false},
        {"photo.avif", 2, "photo.avif", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SaveAsTarget target = ResolveSaveAsName(c.name, c.filter);
        EXPECT_EQ(target.path, c.path);
        EXPECT_EQ(target.fileType, c.type);
        EXPECT_EQ(target.extensionAdded, c.added);
    }
}

}  // namespace
}  // namespace km::ui
