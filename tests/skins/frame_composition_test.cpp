/*
 * Checks the frame-skin code: fitting the eight frame pieces to a rectangle, scaling piece sizes,
 * drawing one piece by tiling, stretching or copying, and drawing whole frames from a bitmap held
 * in a FrameBitmapCache. It also covers sizing and laying out a framed picture, composing a photo
 * with its frame, enlarging a frame bitmap, and cancelling. The helpers build a 22 x 15 test frame
 * in which every pixel encodes its piece, column and row, so any misplaced pixel changes the
 * result. TestSkinFolder writes that frame and a matching definition to a temporary folder. Most
 * drawing tests start from a canvas filled with a sentinel colour, then check the exact pixels
 * that must change and that nothing else did.
 */
#include "skins/frame_composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "imaging/box_resample.h"
#include "imaging/crop.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"
#include "support/temp_folder.h"

namespace km::skins {
namespace {

using imaging::PhotoBuffer;

// The test frame: a 22 x 15 bitmap cut into these pieces, the centre (9 x 4 at 6, 5) grey.
constexpr std::array<PieceSize, 8> kPieceSizes{
    {{6, 5}, {9, 5}, {7, 5}, {6, 4}, {7, 4}, {6, 6}, {9, 6}, {7, 6}}};
// The grey of the unused centre. DrawFrame is expected to report it as the background colour, and
// ComposeFramedPicture fills an uncovered square area with it.
constexpr std::uint32_t kCentre = 0x4D4D4D;
// The colour of untouched canvas pixels. Its red byte is 1, while PieceColour's red byte is at
// least 100, so no frame pixel can be mistaken for it.
constexpr std::uint32_t kSentinel = 0x010203;

// Every pixel of every piece differs from every other: piece, column and row are in the colour.
std::uint32_t PieceColour(int piece, int x, int y) {
    // The red byte names the piece, green encodes the row and blue the piece and column. For
    // example, piece 2 at x 3, y 1 gives red 102, green 15, blue 43, that is 0x660F2B. Within the
    // test frame x stays below 9 and y below 6, so each part fits its byte.
    return static_cast<std::uint32_t>(100 + piece) << 16 |
           static_cast<std::uint32_t>(y * 10 + 5) << 8 | static_cast<std::uint32_t>(piece * 20 + x);
}

// Treats row 0 of the buffer as the bottom, so y here counts from the top. Each pixel is 3 bytes
// in blue, green, red order, returned as 0xRRGGBB.
std::uint32_t Pixel(const PhotoBuffer& b, int x, int y) {
    const std::uint8_t* p = b.RowData(b.Height() - 1 - y) + x * 3;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

// The inverse of Pixel: splits 0xRRGGBB into the blue, green and red bytes of the pixel at (x, y)
// counted from the top.
void SetPixel(PhotoBuffer& b, int x, int y, std::uint32_t rgb) {
    std::uint8_t* p = b.RowData(b.Height() - 1 - y) + x * 3;
    p[0] = static_cast<std::uint8_t>(rgb), p[1] = static_cast<std::uint8_t>(rgb >> 8);
    p[2] = static_cast<std::uint8_t>(rgb >> 16);
}

// Fill takes its bytes in blue, green, red order, so the low byte of rgb goes first.
PhotoBuffer Filled(int width, int height, std::uint32_t rgb) {
    PhotoBuffer b(width, height);
    b.Fill(static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
           static_cast<std::uint8_t>(rgb >> 16));
    return b;
}

// The block (x, y, w, h) of b as its own picture.
PhotoBuffer Block(const PhotoBuffer& b, int x, int y, int w, int h) {
    // There is no bounds check: the block must lie inside b. The result compares with PhotoBuffer
    // equality, which is how canvas regions are matched against regions of the bitmap.
    PhotoBuffer out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) SetPixel(out, i, j, Pixel(b, x + i, y + j));
    return out;
}

// Sets the eight sizes in kPieceSizes order: upper left, middle and right, centre left and right,
// then bottom left, middle and right. extraSpace is 13 x 11, the left 6 plus right 7 columns and
// the top 5 plus bottom 6 rows. The picture is drawn just inside the upper-left corner.
// stretchMode 1 is the tiling mode exercised in EdgesFillTheGapBetweenTheCorners.
FramePieces TestPieces(const std::filesystem::path& bitmap) {
    FramePieces p;
    p.bitmapPath = bitmap;
    PieceSize* fields[] = {&p.upLeft,  &p.upMid,  &p.upRight, &p.ctLeft,
                           &p.ctRight, &p.btLeft, &p.btMid,   &p.btRight};
    for (int i = 0; i < 8; ++i) *fields[i] = kPieceSizes[i];
    p.extraSpace = {13, 11};
    p.picDrawPoint = {6, 5};
    p.stretchMode = 1;
    return p;
}

// No bitmap path is needed, because only the source rectangles of the pieces are used. Each
// rectangle PieceSourceRect gives for piece k is painted with PieceColour(k, x, y), relative to
// its own corner. Whatever no rectangle covers keeps kCentre, which is the 9 x 4 centre at (6, 5).
PhotoBuffer TestFrameBitmap() {
    const FramePieces p = TestPieces({});
    PhotoBuffer frame = Filled(22, 15, kCentre);
    for (int k = 0; k < 8; ++k) {
        const PieceRect r = PieceSourceRect(p, static_cast<FramePiece>(k));
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                SetPixel(frame, r.left + x, r.top + y, PieceColour(k, x, y));
    }
    return frame;
}

// Holds the same record as TestPieces in definition form, with CRLF line endings: the eight sizes,
// stretch mode 1, extraspace 13 11 and pic_drawpt 6 5. The bitmap is named relative to the folder
// passed to ReadFrameSkin.
constexpr const char* kTestIni =
    "[Info]\r\nver=1\r\ntitle=Test frame\r\ndirection=0\r\n"
    "[Skin]\r\nfile=frame.bmp\r\nupleft=6 5\r\nupmid=9 5\r\nupright=7 5\r\nctleft=6 4\r\nctright=7 "
    "4\r\n"
    "btleft=6 6\r\nbtmid=9 6\r\nbtright=7 6\r\n"
    "[Make]\r\nstretch_mode=1\r\nextraspace=13 11\r\npic_drawpt=6 5\r\n";

// The test frame on disk: frame.bmp and its definition in a fresh skin folder.
struct TestSkinFolder {
    // Members are initialised in declaration order. The folder must come first, because bitmapPath
    // and iniPath are built from it.
    km::test::TempFolder folder;
    PhotoBuffer bitmap = TestFrameBitmap();
    std::filesystem::path bitmapPath = folder / "frame.bmp";
    std::filesystem::path iniPath = folder.Write("test.ini", kTestIni);

    // The encoded bitmap is checked once here, so each test that builds the folder fails if
    // frame.bmp could not be written.
    TestSkinFolder() { EXPECT_TRUE(platform::EncodeBmp(bitmapPath, bitmap.View())); }

    // Parses the definition file written above. The result is the reference record that later
    // tests compare a redrawn or restored skin against.
    FrameSkin Read() const {
        FrameSkin skin;
        ReadFrameSkin(skin, iniPath, folder.Path() / "", false);
        return skin;
    }
    // The same record built in memory: no definition file to go back to.
    FrameSkin InMemory(FrameType type = FrameType::Opaque) const {
        FrameSkin skin;
        skin.version = "1";
        skin.type = type;
        skin.pieces[0] = TestPieces(bitmapPath);
        return skin;
    }
};

// Every case is at least the natural 22 x 15 in both directions. It includes the exact size and
// sizes far larger, none of which may change a piece.
TEST(FitFramePieces, NaturalSizeWhenTheRectangleHoldsEveryPiece) {
    const struct { int width, height; } cases[] = {{22, 15}, {23, 15}, {22, 400}, {500, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FrameSkin skin;
        skin.pieces[0] = TestPieces({});
        const FrameFit fit = FitFramePieces(skin, FrameOrientation::Horizontal, c.width, c.height);
        EXPECT_FALSE(fit.reduced);
        EXPECT_EQ(fit.scaleX, 1.0f);
        EXPECT_EQ(fit.scaleY, 1.0f);
        EXPECT_EQ(fit.sizes, kPieceSizes);
        // Fitting at natural size must leave the record itself as it was.
        EXPECT_EQ(skin.pieces[0], TestPieces({}));
    }
}

// The sizes in each case can be checked by sums. At width 20, the upper row is 4 + 10 + 6 = 20. In
// the height case, the left column is 2 + 1 + 4 = 7. The scales are the share of the corners' 13
// columns and 11 rows that the fit allows.
TEST(FitFramePieces, CornersOfTheTighterSideShareIt) {
    // Sizes worked out by hand from the fitting rule: ul, um, ur, cl, cr, bl, bm, br.
    const struct {
        int width, height;
        bool reduced;
        PieceSizes sizes;
        float scaleX, scaleY;
    } cases[] = {
        // Width tighter, edges fit twice: the edge takes the width's parity (9 -> 10), the
        // corners share the other 10 as 6 : 7 (4 and 6), their heights scaled alike; every
        // edge is as thick as the corner it starts from.
        {20, 100, false, {{{4, 3}, {10, 3}, {6, 4}, {4, 4}, {6, 4}, {4, 4}, {10, 4}, {6, 5}}},
         10.0f / 13, 7.0f / 11},
        // Less than twice the edge width: all four edges 1 long, corners untouched (6+1+7 <= 17).
        {17, 100, true, {{{6, 5}, {1, 5}, {7, 5}, {6, 1}, {7, 1}, {6, 6}, {1, 6}, {7, 6}}},
         1.0f, 1.0f},
        // Edges 1 and the corners share 11 - 1.
        {11, 100, true, {{{4, 3}, {1, 3}, {6, 4}, {4, 1}, {6, 1}, {4, 4}, {1, 4}, {6, 5}}},
         10.0f / 13, 7.0f / 11},
        // An even width makes the 1-long edge 2.
        {12, 100, true, {{{4, 3}, {2, 3}, {6, 4}, {4, 1}, {6, 1}, {4, 4}, {2, 4}, {6, 5}}},
         10.0f / 13, 7.0f / 11},
        // Height tighter and under twice the edge height: the columns share 7 - 1 as 5 : 6.
        {100, 7, true, {{{2, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 1}, {4, 4}, {1, 4}, {4, 4}}},
         4.0f / 13, 6.0f / 11},
    };
    // Each case starts from a fresh record, because a reduced fit changes the record's edge
    // lengths.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FrameSkin skin;
        skin.pieces[0] = TestPieces({});
        const FrameFit fit = FitFramePieces(skin, FrameOrientation::Horizontal, c.width, c.height);
        EXPECT_EQ(fit.reduced, c.reduced);
        EXPECT_EQ(fit.sizes, c.sizes);
        EXPECT_FLOAT_EQ(fit.scaleX, c.scaleX);
        EXPECT_FLOAT_EQ(fit.scaleY, c.scaleY);
        // The record keeps its sizes unless the edges had to go down to 1.
        const FramePieces& p = skin.pieces[0];
        // Even where the fitted edge is 2 long, in the width 12 case, the record holds 1. The
        // returned sizes and the record can therefore differ, and the corners in the record keep
        // their natural sizes.
        EXPECT_EQ(p.upMid.width, c.reduced ? 1 : 9);
        EXPECT_EQ(p.btMid.width, c.reduced ? 1 : 9);
        EXPECT_EQ(p.ctLeft.height, c.reduced ? 1 : 4);
        EXPECT_EQ(p.ctRight.height, c.reduced ? 1 : 4);
        EXPECT_EQ(p.upLeft, kPieceSizes[0]);
    }
}

// Both piece sets are natural-size test pieces, except that the portrait set's upper-left corner
// is 3 x 3. That corner shows which set the fit used.
TEST(FitFramePieces, DirectionOneSkinsUseThePortraitPiecesForVerticalPictures) {
    FrameSkin skin;
    skin.direction = 1;
    skin.pieces[0] = TestPieces({});
    skin.pieces[1] = TestPieces({});
    skin.pieces[1].upLeft = {3, 3};
    // With direction 1, a vertical picture takes pieces[1] and a horizontal one takes pieces[0].
    // With direction 0, pieces[0] serves both.
    EXPECT_EQ(FitFramePieces(skin, FrameOrientation::Vertical, 100, 100).sizes[0],
              (PieceSize{3, 3}));
    EXPECT_EQ(FitFramePieces(skin, FrameOrientation::Horizontal, 100, 100).sizes[0],
              (PieceSize{6, 5}));
    skin.direction = 0;
    EXPECT_EQ(FitFramePieces(skin, FrameOrientation::Vertical, 100, 100).sizes[0],
              (PieceSize{6, 5}));
    // A wider-than-tall picture is horizontal, while a square one counts as vertical.
    EXPECT_EQ(FrameOrientationFor(5, 3), FrameOrientation::Horizontal);
    EXPECT_EQ(FrameOrientationFor(3, 3), FrameOrientation::Vertical);
}

// Traced cases: 10 x 1.5 is exactly 15, while 10 x 1.55 gives 16 and 7 x 0.5 gives 4. 9 x 1/3,
// whose float product lies within a hair of 3, gives 3, and a length of 0 stays 0 however it is
// scaled.
TEST(ScaledPieceSizes, TruncatesAndRoundsUpPastTheSmallestFraction) {
    const struct {
        int length;
        float scale;
        int expected;
    } cases[] = {
        {10, 1.5f, 15}, {10, 1.55f, 16}, {7, 0.5f, 4}, {9, 1.0f / 3, 3}, {6, 1.0f, 6}, {0, 2.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " * " + std::to_string(c.scale));
        FramePieces p;
        p.upLeft = {c.length, c.length};
        p.upMid = {c.length, 0};  // an edge: never thinner than 1
        const PieceSizes sizes = ScaledPieceSizes(p, c.scale, c.scale);
        EXPECT_EQ(sizes[0], (PieceSize{c.expected, c.expected}));
        // A corner of length 0 stays 0 wide, but the edge's width is raised to 1. Its zero height
        // becomes 1 too.
        EXPECT_EQ(sizes[1], (PieceSize{std::max(1, c.expected), 1}));
    }
}

// A 9 x 5 opaque piece whose columns and rows all differ.
FrameImage StripeImage(int width, int height) {
    // Only the colour buffer is filled. The image's other members keep their defaults, which makes
    // the piece opaque for DrawFramePiece.
    FrameImage image;
    image.colour = PhotoBuffer(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel(image.colour, x, y, PieceColour(1, x, y));
    return image;
}

// True when canvas shows picture at (x, y), clipped to the canvas, with column i of the canvas
// block taken from column (i + shift) % period of picture (rows likewise when vertical).
::testing::AssertionResult ShowsTiles(const PhotoBuffer& canvas, const PhotoBuffer& piece,
                                      PieceRect dst, bool across) {
    for (int y = std::max(0, dst.top); y < std::min(canvas.Height(), dst.top + dst.height); ++y) {
        for (int x = std::max(0, dst.left); x < std::min(canvas.Width(), dst.left + dst.width);
             ++x) {
            const int i = x - dst.left, j = y - dst.top;
            const std::uint32_t want =
                across ? Pixel(piece, i % piece.Width(), j) : Pixel(piece, i, j % piece.Height());
            if (Pixel(canvas, x, y) != want)
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// Each case names the tile the result must repeat. The 9 x 5 piece is first box-resampled across
// its thickness, or as a whole when stretched or shorter than the piece. That tile is then
// repeated from the destination's corner.
TEST(DrawFramePiece, TilesCopiesAndResamples) {
    const FrameImage frame = StripeImage(9, 5);
    using enum PieceMode;
    const struct {
        const char* what;
        PieceRect dst;
        PieceMode mode;
        PieceSize tile;  // the piece as it is repeated (resampled to this first unless 9 x 5)
        bool across;
    } cases[] = {
        // 100 = 11 * 9 + 1: eleven whole copies and a twelfth cut to one column.
        {"tiled across a 100-pixel gap", {3, 2, 100, 5}, TileHorizontally, {9, 5}, true},
        {"tiled from outside the canvas", {-4, 0, 30, 5}, TileHorizontally, {9, 5}, true},
        {"thicker: resampled across, then tiled", {0, 1, 40, 8}, TileHorizontally, {9, 8}, true},
        {"shorter than the piece: one copy", {2, 2, 4, 7}, TileHorizontally, {4, 7}, true},
        {"tiled down: 12 = 2 * 5 + 2", {1, 0, 9, 12}, TileVertically, {9, 5}, false},
        {"tiled down, thinner", {1, 0, 4, 12}, TileVertically, {4, 5}, false},
        {"stretched", {0, 0, 20, 3}, Stretch, {20, 3}, true},
        {"same size: copied whatever the mode", {5, 5, 9, 5}, Stretch, {9, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 110 x 14 holds every destination except the one starting at x -4, which is clipped on
        // the left.
        PhotoBuffer canvas = Filled(110, 14, kSentinel);
        DrawFramePiece(canvas, frame, c.dst, {0, 0, 9, 5}, c.mode);
        // When the tile is the piece's own size, the expected pixels come straight from the
        // bitmap, so the copy must be exact with no resampling.
        const PhotoBuffer piece =
            c.tile == PieceSize{9, 5}
                ? frame.colour
                : imaging::BoxResample(frame.colour, c.tile.width, c.tile.height);
        EXPECT_TRUE(ShowsTiles(canvas, piece, c.dst, c.across));
        // Nothing outside the destination changed.
        int changed = 0;
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) changed += Pixel(canvas, x, y) != kSentinel;
        // The changed count must equal the visible part of the destination. For {-4, 0, 30, 5}
        // that is 26 x 5 = 130 pixels. This relies on no drawn pixel equalling the sentinel.
        const int visibleWidth =
            std::min(canvas.Width(), c.dst.left + c.dst.width) - std::max(0, c.dst.left);
        const int visibleHeight =
            std::min(canvas.Height(), c.dst.top + c.dst.height) - std::max(0, c.dst.top);
        EXPECT_EQ(changed, visibleWidth * visibleHeight);
    }
}

// A zero or negative width or height in either rectangle, or a source lying wholly outside the 9 x
// 5 bitmap, must leave every pixel as it was.
TEST(DrawFramePiece, EmptyRectanglesDrawNothing) {
    const FrameImage frame = StripeImage(9, 5);
    const struct {
        PieceRect dst, src;
    } cases[] =
        {
            {{0, 0, 0, 5}, {0, 0, 9, 5}},  {{0, 0, 5, -1}, {0, 0, 9, 5}},
            {{0, 0, 9, 5}, {0, 0, 0, 5}},  {{0, 0, 9, 5}, {3, 0, 9, -2}},
            {{0, 0, 9, 5}, {20, 0, 9, 5}},  // entirely outside the bitmap
        };
    for (const auto& c : cases) {
        PhotoBuffer canvas = Filled(12, 7, kSentinel);
        DrawFramePiece(canvas, frame, c.dst, c.src, PieceMode::Stretch);
        EXPECT_EQ(canvas, Filled(12, 7, kSentinel));
    }
}

// At natural size, the frame drawn at (3, 2) must reproduce the bitmap pixel for pixel. The centre
// rectangle, columns 6 to 14 and rows 5 to 8 of the frame, keeps the sentinel.
TEST(DrawFrame, NaturalSizeShowsEveryPieceAsInTheBitmapAndLeavesTheCentre) {
    const TestSkinFolder skins;
    FrameSkin skin = skins.InMemory();
    FrameBitmapCache cache;
    PhotoBuffer canvas = Filled(30, 20, kSentinel);
    const FrameDrawResult result = DrawFrame(canvas, skin, {3, 2, 22, 15}, cache);
    EXPECT_TRUE(result.drawn);
    EXPECT_EQ(result.background, kCentre);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const int bx = x - 3, by = y - 2;
            const bool inFrame = bx >= 0 && bx < 22 && by >= 0 && by < 15;
            const bool inCentre = bx >= 6 && bx < 15 && by >= 5 && by < 9;
            const std::uint32_t want =
                inFrame && !inCentre ? Pixel(skins.bitmap, bx, by) : kSentinel;
            ASSERT_EQ(Pixel(canvas, x, y), want) << x << ", " << y;
        }
    }
}

// 113 wide is 6 + 100 + 7, so the upper edge spans columns 6 to 105 and the upper-right corner
// starts at 106. 40 high leaves the left edge rows 5 to 33, which is 29 rows between the 5-row and
// 6-row corners. Mode 0 must match a box resample and mode 1 a tiling. One cache serves both
// modes.
TEST(DrawFrame, EdgesFillTheGapBetweenTheCorners) {
    const TestSkinFolder skins;
    FrameBitmapCache cache;
    for (const int stretchMode : {0, 1}) {
        SCOPED_TRACE(stretchMode);
        FrameSkin skin = skins.InMemory();
        skin.pieces[0].stretchMode = stretchMode;
        PhotoBuffer canvas = Filled(120, 40, kSentinel);
        DrawFrame(canvas, skin, {0, 0, 113, 40}, cache);
        // The upper-right corner sits against the right side; the upper edge fills 113 - 13.
        EXPECT_EQ(Block(canvas, 106, 0, 7, 5), Block(skins.bitmap, 15, 0, 7, 5));
        const PhotoBuffer upMid = Block(skins.bitmap, 6, 0, 9, 5);
        const PhotoBuffer edge = Block(canvas, 6, 0, 100, 5);
        if (stretchMode == 0)
            EXPECT_EQ(edge, imaging::BoxResample(upMid, 100, 5));
        else
            EXPECT_TRUE(ShowsTiles(canvas, upMid, {6, 0, 100, 5}, true));
        // The lower-left corner on the bottom, the left edge between the left corners.
        EXPECT_EQ(Block(canvas, 0, 34, 6, 6), Block(skins.bitmap, 0, 9, 6, 6));
        const PhotoBuffer ctLeft = Block(skins.bitmap, 0, 5, 6, 4);
        if (stretchMode == 0)
            EXPECT_EQ(Block(canvas, 0, 5, 6, 29), imaging::BoxResample(ctLeft, 6, 29));
        else
            EXPECT_TRUE(ShowsTiles(canvas, ctLeft, {0, 5, 6, 29}, false));
        // Column 113 lies just right of the frame, so it must keep the sentinel.
        EXPECT_EQ(Pixel(canvas, 113, 0), kSentinel);
    }
}

// At 11 wide, the width-11 fit case applies: corners 6 x 4 and 4 x 3 above, edges 1 long. The
// upper-right corner therefore starts at column 11 - 6 = 5. The bottom-right corner, 6 x 5, starts
// at row 30 - 5 = 25.
TEST(DrawFrame, ReducedPiecesAreCutFromTheBitmapsEdgesAndTheRecordIsReadBack) {
    const TestSkinFolder skins;
    const FrameSkin asRead = skins.Read();
    ASSERT_EQ(asRead.pieces[0].upMid, (PieceSize{9, 5}));  // the definition file reads as written
    FrameBitmapCache cache;
    for (const bool enlarged : {false, true}) {
        SCOPED_TRACE(enlarged);
        // Each pass starts from its own copy, because the enlarged pass is expected to leave the
        // record reduced.
        FrameSkin skin = asRead;
        PhotoBuffer canvas = Filled(11, 30, kSentinel);
        FrameDrawing drawing{0, 0, 11, 30};
        drawing.enlarged = enlarged;
        DrawFrame(canvas, skin, drawing, cache);
        // 11 wide: edges 1, corners 4 and 6 wide; the upper-right corner is the bitmap's
        // rightmost 7 x 5 shrunk to 6 x 4, the upper edge everything between the corners.
        EXPECT_EQ(Block(canvas, 5, 0, 6, 4),
                  imaging::BoxResample(Block(skins.bitmap, 15, 0, 7, 5), 6, 4));
        EXPECT_EQ(Block(canvas, 4, 0, 1, 3),
                  imaging::BoxResample(Block(skins.bitmap, 6, 0, 9, 5), 1, 3));
        EXPECT_EQ(Block(canvas, 5, 25, 6, 5),
                  imaging::BoxResample(Block(skins.bitmap, 15, 9, 7, 6), 6, 5));
        // Fitting set the record's edges to 1; drawing reads the file again unless enlarged.
        if (enlarged)
            EXPECT_EQ(skin.pieces[0].upMid.width, 1);
        else
            EXPECT_EQ(skin, asRead);
    }
}

// Huge and negative lengths go into four pieces, the extra space and the draw point, which has its
// axes swapped to mix signs. Each is tried at scales -1, 1 and 1e30. Drawing must still succeed.
// The layout's canvas must stay within the picture plus platform::kMaxDecodeSide each way. A
// framed size, when one is returned at all, must have a positive picture.
TEST(DrawFrame, HostileSizesFromADefinitionStayWithinTheCanvas) {
    const TestSkinFolder skins;
    constexpr int kHuge = 2'000'000'000;
    const PieceSize hostile[] = {{kHuge, kHuge}, {-kHuge, 7}, {kHuge, -1}};
    for (const PieceSize& size : hostile) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        FrameSkin skin = skins.InMemory();
        FramePieces& p = skin.pieces[0];
        p.upLeft = p.upMid = p.ctRight = p.btRight = size;
        p.extraSpace = {size.width, size.height};
        p.picDrawPoint = {size.height, size.width};
        // Each hostile size gets a new cache, so no decoded bitmap carries over from the previous
        // record.
        FrameBitmapCache cache;
        for (const float scale : {-1.0f, 1.0f, 1e30f}) {
            PhotoBuffer canvas = Filled(40, 30, kSentinel);
            // The same value is passed as both scales of the drawing.
            EXPECT_TRUE(DrawFrame(canvas, skin, {0, 0, 40, 30, FrameOrientation::Horizontal, scale,
                                                 scale},
                                  cache)
                            .drawn);
        }
        const FrameLayout layout = LayoutFrameAround(skin, 40, 30, false);
        EXPECT_GE(layout.canvasWidth, 40);
        EXPECT_LE(layout.canvasWidth, 40 + platform::kMaxDecodeSide);
        EXPECT_GE(layout.canvasHeight, 30);
        EXPECT_LE(layout.canvasHeight, 30 + platform::kMaxDecodeSide);
        // The request reads: length 640 on the longer side (axis 0), a 3000 x 2000 source, no
        // crop.
        const auto framed = ComputeFramedPictureSize(skin, {640, 0, 3000, 2000, false, 0});
        if (framed) {
            EXPECT_GT(framed->pictureWidth, 0);
            EXPECT_GT(framed->pictureHeight, 0);
        }
    }
}

// A missing file and a file that is not an image, here the definition itself, are both unreadable.
// Both must report not drawn, give white 0xFFFFFF as the background, and leave the canvas
// untouched.
TEST(DrawFrame, AnUnreadableBitmapLeavesTheCanvasAndGivesWhite) {
    const TestSkinFolder skins;
    FrameBitmapCache cache;
    for (const char* bitmap : {"missing.bmp", "test.ini"}) {
        SCOPED_TRACE(bitmap);
        FrameSkin skin = skins.InMemory();
        skin.pieces[0].bitmapPath = skins.folder / bitmap;
        PhotoBuffer canvas = Filled(30, 20, kSentinel);
        const FrameDrawResult result = DrawFrame(canvas, skin, {0, 0, 30, 20}, cache);
        EXPECT_FALSE(result.drawn);
        EXPECT_EQ(result.background, 0xFFFFFFu);
        EXPECT_EQ(canvas, Filled(30, 20, kSentinel));
    }
}

// The ring is a one-pixel border that is black and never sampled, and the inside is uniform. Any
// bleed of the ring would show as a darker pixel. The 16 x 10 rectangle at (5, 7) is covered one
// pixel wider on every side: columns 4 to 21, rows 6 to 17.
TEST(DrawFrame, TransparentFitCoversOnePixelBeyondTheRectangle) {
    km::test::TempFolder folder;
    // A 12 x 12 image: a black ring that is never drawn around a uniform inside.
    platform::Bitmap image(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            std::uint8_t* p = image.Row(y) + x * 4;
            const bool ring = x == 0 || y == 0 || x == 11 || y == 11;
            // The bytes are blue, green, red, alpha. 40, 160, 220 therefore read back as 0xDCA028.
            p[0] = ring ? 0 : 40, p[1] = ring ? 0 : 160, p[2] = ring ? 0 : 220, p[3] = 255;
        }
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "fit.png", image.View()));
    FrameSkin skin;
    skin.type = FrameType::TransparentFit;
    skin.pieces[0] = TestPieces(folder / "fit.png");
    FrameBitmapCache cache;
    PhotoBuffer canvas = Filled(30, 30, kSentinel);
    DrawFrame(canvas, skin, {5, 7, 16, 10}, cache);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool covered = x >= 4 && x < 22 && y >= 6 && y < 18;
            ASSERT_EQ(Pixel(canvas, x, y), covered ? 0xDCA028u : kSentinel) << x << ", " << y;
        }
}

// The reference is platform::DrawScaled of the image's inner 11 x 7, skipping its one-pixel
// border. It is drawn high-quality bicubic onto the rectangle grown by one pixel each side, as in
// the previous test. DrawFrame must match it within 1 per channel.
TEST(DrawFrame, TransparentFitBlendsLikeDrawingTheImageItself) {
    km::test::TempFolder folder;
    platform::Bitmap image(13, 9);  // colours and alpha that vary from pixel to pixel
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            std::uint8_t* p = image.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 19), p[1] = static_cast<std::uint8_t>(y * 27);
            p[2] = static_cast<std::uint8_t>(200 - x * 7),
            p[3] = static_cast<std::uint8_t>((x * 37 + y * 61) % 256);
        }
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "fit.png", image.View()));
    // Decoded here, outside the cache, so DecodeCount counts only the cache's own decodes.
    const platform::Bitmap decoded = platform::DecodeImageFile(folder / "fit.png");
    FrameSkin skin;
    skin.type = FrameType::TransparentFit;
    skin.pieces[0] = TestPieces(folder / "fit.png");
    FrameBitmapCache cache;
    // The same size twice, then another: the kept scaled image must follow the size.
    const FrameDrawing drawings[] = {{3, 2, 20, 11}, {0, 4, 20, 11}, {-2, 1, 31, 17}};
    for (const FrameDrawing& d : drawings) {
        SCOPED_TRACE(std::to_string(d.width) + " x " + std::to_string(d.height));
        PhotoBuffer canvas(30, 20);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) SetPixel(canvas, x, y, PieceColour(2, x * 8, y * 12));
        const PhotoBuffer before = canvas;
        PhotoBuffer expected = canvas;
        platform::DrawScaled(decoded.View(), {1, 1, 11, 7}, expected.View(),
                             {d.x - 1.0f, d.y - 1.0f, d.width + 2.0f, d.height + 2.0f},
                             platform::Interpolation::HighQualityBicubic);
        DrawFrame(canvas, skin, d, cache);
        int worst = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                for (int shift : {0, 8, 16})
                    worst = std::max(
                        worst, std::abs(static_cast<int>(Pixel(canvas, x, y) >> shift & 0xFF) -
                                        static_cast<int>(Pixel(expected, x, y) >> shift & 0xFF)));
        EXPECT_LE(worst, 1);
        EXPECT_NE(canvas, before);
    }
    // Three drawings of two sizes cost one decode of the file.
    EXPECT_EQ(cache.DecodeCount(), 1);
}

TEST(DrawFrame, TransparentPiecesBlendByTheirAlpha) {
    km::test::TempFolder folder;
    // The test frame with alpha: the upper-left corner opaque, the upper-right clear, the
    // upper edge half covering.
    const PhotoBuffer colours = TestFrameBitmap();
    platform::Bitmap image(22, 15);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 22; ++x) {
            const std::uint32_t rgb = Pixel(colours, x, y);
            std::uint8_t* p = image.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(rgb), p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb >> 16);
            // The alpha values give the upper-left corner and every row from 5 down alpha 255. The
            // upper-right corner, columns 15 and up in the top rows, gets 0. The upper edge
            // between them gets 128.
            p[3] = y >= 5 || x < 6 ? 255 : x >= 15 ? 0 : 128;
        }
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "frame.png", image.View()));
    FrameSkin skin;
    skin.type = FrameType::Transparent;
    skin.pieces[0] = TestPieces(folder / "frame.png");
    FrameBitmapCache cache;
    // A black canvas makes the blend easy to predict: each channel becomes the frame's channel
    // times alpha over 255.
    PhotoBuffer canvas = Filled(22, 15, 0x000000);
    DrawFrame(canvas, skin, {0, 0, 22, 15}, cache);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 22; ++x) {
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            const std::uint32_t frame = Pixel(colours, x, y), got = Pixel(canvas, x, y);
            if (x < 6)
                EXPECT_EQ(got, frame);
            else if (x >= 15)
                EXPECT_EQ(got, 0u);
            else
                for (int shift : {0, 8, 16})  // half of the colour over black
                    EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF),
                                (frame >> shift & 0xFF) * 128 / 255.0, 1.0);
        }
}

// Three drawings of the same skin must decode frame.bmp only once.
TEST(FrameBitmapCache, DecodesEachFileOnceUntilItChanges) {
    const TestSkinFolder skins;
    FrameSkin skin = skins.InMemory();
    FrameBitmapCache cache;
    PhotoBuffer canvas = Filled(40, 40, kSentinel);
    for (int i = 0; i < 3; ++i) DrawFrame(canvas, skin, {0, 0, 40, 40}, cache);
    EXPECT_EQ(cache.DecodeCount(), 1);
    // A file rewritten with other contents is decoded again.
    PhotoBuffer other = Filled(22, 16, 0x123456);
    // The rewritten file differs in both size (22 x 16) and contents, and must be decoded again.
    ASSERT_TRUE(platform::EncodeBmp(skins.bitmapPath, other.View()));
    const FrameDrawResult result = DrawFrame(canvas, skin, {0, 0, 40, 40}, cache);
    EXPECT_EQ(cache.DecodeCount(), 2);
    // The new bitmap is a single colour, so the background reported and the corner pixel drawn are
    // both that colour.
    EXPECT_EQ(result.background, 0x123456u);
    EXPECT_EQ(Pixel(canvas, 0, 0), 0x123456u);
}

// A skin with small pieces and extraSpace 40 x 40, picture drawn at (20, 20).
FrameSkin FortySkin() {
    // The record has no bitmap path, so only the sizing and layout functions use it. Corners are
    // 20 x 20 and edges 10 long and 20 thick, so extraSpace 40 is 20 on each side.
    FrameSkin skin;
    FramePieces& p = skin.pieces[0];
    p.upLeft = p.upRight = p.btLeft = p.btRight = {20, 20};
    p.upMid = p.btMid = {10, 20};
    p.ctLeft = p.ctRight = {20, 10};
    p.extraSpace = {40, 40};
    p.picDrawPoint = {20, 20};
    return skin;
}

// Request fields: length, axis (0 for the longer side, 1 for the shorter), source width and
// height, crop, crop ratio. For example, 3000 x 2000 at 640 across makes the outer width 640 and
// the picture width 600. The picture height is then 600 x 2000 / 3000 = 400 and the outer height
// 440. In the short-side case, 400 - 40 = 360 rows give 360 x 1.5 = 540 columns.
TEST(ComputeFramedPictureSize, KeepsTheResizeLengthForPictureAndFrame) {
    const struct {
        const char* what;
        FramedPictureRequest request;
        FramedPictureSize expected;
    } cases[] = {
        {"landscape 3000 x 2000 to 640",
         {640, 0, 3000, 2000, false, 0},
         {600, 400, 600, 400, 640, 440, FrameLimit::Width, {}}},
        {"portrait: the axes exchanged",
         {640, 0, 2000, 3000, false, 0},
         {400, 600, 400, 600, 440, 640, FrameLimit::Height, {}}},
        {"short side 400",
         {400, 1, 3000, 2000, false, 0},
         {540, 360, 540, 360, 580, 400, FrameLimit::Height, {}}},
        // 4 x 6: outer 640 x 426, area 600 x 386; the 600 x 400 picture loses 14 rows.
        {"cropped to 4 x 6",
         {640, 0, 3000, 2000, true, 3},
         {600, 400, 600, 386, 640, 426, FrameLimit::Height, {}}},
        // A square: outer 640 x 640, area 600 x 600, the 900 x 600 picture loses 300 columns.
        {"cropped to a square",
         {640, 0, 3000, 2000, true, 13},
         {900, 600, 600, 600, 640, 640, FrameLimit::Width, {}}},
        {"ratio of the source: no ratio",
         {640, 0, 3000, 2000, true, 14},
         {600, 400, 600, 400, 640, 440, FrameLimit::Width, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the sizes and the limit are compared; the expected layout is left empty and is not
        // checked.
        const auto size = ComputeFramedPictureSize(FortySkin(), c.request);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->resizeWidth, c.expected.resizeWidth);
        EXPECT_EQ(size->resizeHeight, c.expected.resizeHeight);
        EXPECT_EQ(size->pictureWidth, c.expected.pictureWidth);
        EXPECT_EQ(size->pictureHeight, c.expected.pictureHeight);
        EXPECT_EQ(size->outerWidth, c.expected.outerWidth);
        EXPECT_EQ(size->outerHeight, c.expected.outerHeight);
        EXPECT_EQ(size->limit, c.expected.limit);
    }
}

TEST(ComputeFramedPictureSize, FailsWhenTheFrameIsLargerThanTheLength) {
    // The pieces shrink to 1 x 1, but extraSpace stays 40 x 40. The frame therefore still takes 40
    // of the length in sizing.
    FrameSkin tiny = FortySkin();
    for (PieceSize* s : {&tiny.pieces[0].upLeft, &tiny.pieces[0].upMid, &tiny.pieces[0].upRight,
                         &tiny.pieces[0].ctLeft, &tiny.pieces[0].ctRight, &tiny.pieces[0].btLeft,
                         &tiny.pieces[0].btMid, &tiny.pieces[0].btRight})
        *s = {1, 1};
    // A length of 30 is smaller than the frame's 40.
    EXPECT_FALSE(ComputeFramedPictureSize(tiny, {30, 0, 3000, 2000, false, 0}).has_value());
    // The frame must leave the picture at least a tenth of the length: 4 of 44 is too little.
    EXPECT_FALSE(ComputeFramedPictureSize(tiny, {44, 0, 3000, 2000, false, 0}).has_value());
    // 45 leaves 5, which is at least a tenth of 45.
    EXPECT_TRUE(ComputeFramedPictureSize(tiny, {45, 0, 3000, 2000, false, 0}).has_value());
    // "1 x 2" leaves 320 across, less than the 400 that the frame takes.
    tiny.pieces[0].extraSpace = {40, 400};
    EXPECT_FALSE(ComputeFramedPictureSize(tiny, {640, 0, 3000, 2000, true, 12}).has_value());
}

// A frame much deeper below than elsewhere, like an instant photo: 8 at the sides and the top,
// 36 below, so its natural size is 40 x 72.
FrameSkin DeepBottomSkin() {
    FrameSkin skin;
    FramePieces& p = skin.pieces[0];
    p.upLeft = p.upRight = {8, 8};
    p.btLeft = p.btRight = {8, 36};
    p.upMid = {24, 8};
    p.btMid = {24, 36};
    p.ctLeft = p.ctRight = {8, 28};
    p.extraSpace = {16, 44};
    p.picDrawPoint = {8, 8};
    return skin;
}

// How much of a shapeWidth x shapeHeight picture shows when it is cut to fill width x height.
double ShownShare(int width, int height, int shapeWidth, int shapeHeight) {
    const double wide = 1.0 * width * shapeHeight, high = 1.0 * height * shapeWidth;
    return std::min(wide, high) / std::max(wide, high);
}

// Small lengths shrink the frame, and the frame's thickness changes with the outer size it is
// fitted to: whatever the skin, length and shape, the result is exactly L on the side the axis
// names, the picture keeps the source's way round and nearly its shape (or the print's ratio
// when cropping to one), or nothing fits.
TEST(ComputeFramedPictureSize, ShrunkFramesKeepTheLengthAndThePicturesShape) {
    const struct { const char* what; FrameSkin skin; } skins[] = {
        {"forty", FortySkin()}, {"deep bottom", DeepBottomSkin()}};
    // 401 x 400 is barely landscape, where a small picture may round to square.
    const struct { int width, height; } sources[] = {{400, 300}, {300, 400}, {1000, 300}, {401, 400}};
    const struct { bool crop; int ratio; int minFitted; } crops[] = {
        {false, 0, 150}, {true, 3, 100}, {true, 12, 50}};  // none, 4 x 6, 1 x 2
    for (const auto& s : skins) {
        for (const auto& source : sources) {
            for (const auto& crop : crops) {
                for (const int axis : {0, 1}) {
                    int fitted = 0;
                    for (int length = 20; length <= 240; ++length) {
                        SCOPED_TRACE(std::string(s.what) + " " + std::to_string(source.width) + " x " +
                                     std::to_string(source.height) + " crop " + std::to_string(crop.crop) +
                                     "/" + std::to_string(crop.ratio) + " axis " + std::to_string(axis) +
                                     " length " + std::to_string(length));
                        const auto size = ComputeFramedPictureSize(
                            s.skin, {length, axis, source.width, source.height, crop.crop, crop.ratio});
                        if (!size) continue;
                        ++fitted;
                        const int longer = std::max(size->outerWidth, size->outerHeight);
                        const int shorter = std::min(size->outerWidth, size->outerHeight);
                        // Axis 0 puts the length on the longer outer side and axis 1 on the
                        // shorter.
                        EXPECT_EQ(axis == 0 ? longer : shorter, length);
                        const int pw = size->pictureWidth, ph = size->pictureHeight;
                        ASSERT_GT(pw, 0);
                        ASSERT_GT(ph, 0);
                        // Never turned the other way round (a tiny one may come out square).
                        EXPECT_FALSE(source.width > source.height ? pw < ph : pw > ph) << pw << " x " << ph;
                        // The same lower bound as the failing case above: the picture's longer
                        // side is at least a tenth of the length.
                        EXPECT_GE(std::max(pw, ph) * 10, length);
                        if (crop.crop) {
                            // With a crop, the other outer side follows the print ratio by integer
                            // division. At 240 on the longer side of 4 x 6, for instance, the
                            // shorter is 240 x 4 / 6 = 160.
                            const imaging::CropRatio& r = imaging::kCropRatios[crop.ratio];
                            EXPECT_EQ(axis == 0 ? shorter : longer,
                                      axis == 0 ? length * r.shortPart / r.longPart
                                                : length * r.longPart / r.shortPart);
                            EXPECT_GE(ShownShare(pw, ph, size->outerWidth, size->outerHeight), 0.5);
                        } else {
                            // At least three quarters of the photo shows; the rest is cut to fill.
                            EXPECT_GE(ShownShare(pw, ph, source.width, source.height), 0.75) << pw << " x " << ph;
                        }
                        // The resized photo covers the picture with the source's shape.
                        EXPECT_GE(size->resizeWidth, pw);
                        EXPECT_GE(size->resizeHeight, ph);
                        // The resize covers the picture exactly along one axis, so the cut is only
                        // along the other.
                        EXPECT_TRUE(size->resizeWidth == pw || size->resizeHeight == ph);
                        // The frame was fitted to the result, and the picture lies inside it.
                        const FrameLayout& layout = size->layout;
                        // Layout sizes must agree with the outer size, and the picture must lie
                        // wholly inside the canvas.
                        EXPECT_TRUE(layout.fittedToCanvas);
                        EXPECT_EQ(layout.canvasWidth, size->outerWidth);
                        EXPECT_EQ(layout.canvasHeight, size->outerHeight);
                        EXPECT_GE(layout.pictureX, 0);
                        EXPECT_GE(layout.pictureY, 0);
                        EXPECT_LE(layout.pictureX + pw, layout.canvasWidth);
                        EXPECT_LE(layout.pictureY + ph, layout.canvasHeight);
                    }
                    EXPECT_GT(fitted, crop.minFitted);  // only the smallest lengths may fail
                }
            }
        }
    }
}

TEST(ComputeFramedPictureSize, LengthGoesAcrossWhenTheFrameIsDeeperThanThePictureIsWide) {
    // A 4 : 3 picture 224 wide would need 168 + 44 = 212 across, but the deep frame's 8 + 36
    // make the result longer across than the 240 width: the height takes the length instead.
    const auto size = ComputeFramedPictureSize(DeepBottomSkin(), {240, 0, 400, 380, false, 0});
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->outerHeight, 240);
    EXPECT_LT(size->outerWidth, 240);
    EXPECT_EQ(size->pictureHeight, 196);            // 240 - 44
    EXPECT_EQ(size->pictureWidth, 206);             // 196 x 400 / 380, rounded
    EXPECT_EQ(size->outerWidth, 206 + 16);
}

// The outer frame is 640 both ways, so the area is always 600 x 600 at (20, 20). The picture is
// centred in it by integer halves. For example, 600 x 400 sits at y 20 + (600 - 400) / 2 = 120.
TEST(ComputeFramedPictureSize, SquareFrameIsTheLengthBothWaysWithThePictureInside) {
    const struct {
        int width, height;
        bool crop;
        int cropRatio;
        int pictureWidth, pictureHeight;
    } cases[] = {
        {3000, 2000, false, 0, 600, 400},  // the area is 600 x 600; the picture keeps 3 : 2
        {2000, 3000, false, 0, 400, 600},
        {3000, 2000, true, 0, 600, 450},   // cut to 4 : 3 inside the square
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FramedPictureRequest request{640, 0, c.width, c.height, c.crop, c.cropRatio};
        request.squareFrame = true;
        const auto size = ComputeFramedPictureSize(FortySkin(), request);
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->outerWidth, 640);
        EXPECT_EQ(size->outerHeight, 640);
        EXPECT_EQ(size->pictureWidth, c.pictureWidth);
        EXPECT_EQ(size->pictureHeight, c.pictureHeight);
        EXPECT_EQ(size->layout.pictureArea, (PieceRect{20, 20, 600, 600}));
        EXPECT_EQ(size->layout.pictureX, 20 + (600 - c.pictureWidth) / 2);
        EXPECT_EQ(size->layout.pictureY, 20 + (600 - c.pictureHeight) / 2);
    }
}

TEST(LayoutFrameAround, CanvasIsThePictureOrItsSquarePlusTheScaledFrame) {
    // The halved skin has corners 8 x 8, edges 4 long and extraSpace 16. Fitted around a 12-wide
    // picture, the frame is scaled by one half: 12 + 8 = 20 wide and 100 + 8 = 108 high, with the
    // area at (4, 4).
    FrameSkin halved = FortySkin();  // 12 wide: the corners halve (sx = sy = 0.5)
    FramePieces& h = halved.pieces[0];
    h.upLeft = h.upRight = h.btLeft = h.btRight = {8, 8};
    h.upMid = h.btMid = {4, 8};
    h.extraSpace = {16, 16};
    h.picDrawPoint = {8, 8};
    const struct {
        const char* what;
        FrameSkin skin;
        int width, height;
        bool square;
        int canvasWidth, canvasHeight;
        PieceRect area;
        int pictureX, pictureY;
    } cases[] = {
        {"natural", FortySkin(), 600, 400, false, 640, 440, {20, 20, 600, 400}, 20, 20},
        {"square, landscape", FortySkin(), 600, 400, true, 640, 640, {20, 20, 600, 600}, 20, 120},
        {"square, portrait", FortySkin(), 401, 600, true, 640, 640, {20, 20, 600, 600}, 119, 20},
        {"shrunk frame", halved, 12, 100, false, 20, 108, {4, 4, 12, 100}, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameSkin before = c.skin;
        const FrameLayout layout = LayoutFrameAround(c.skin, c.width, c.height, c.square);
        EXPECT_EQ(layout.canvasWidth, c.canvasWidth);
        EXPECT_EQ(layout.canvasHeight, c.canvasHeight);
        EXPECT_EQ(layout.pictureArea, c.area);
        EXPECT_EQ(layout.pictureX, c.pictureX);
        EXPECT_EQ(layout.pictureY, c.pictureY);
        // Laying out must leave the skin record unchanged.
        EXPECT_EQ(c.skin, before);
    }
}

TEST(ComposeFramedPicture, OpaqueFrameFillsTheUncoveredSquareWithItsInnerColour) {
    const TestSkinFolder skins;
    FrameSkin skin = skins.InMemory();
    FrameBitmapCache cache;
    const PhotoBuffer photo = Filled(41, 21, 0xA0B0C0);
    // With square set, a 41 x 21 photo gets a 41 x 41 area, and the canvas adds the frame's 13 x
    // 11 extra space to that.
    const FrameLayout layout = LayoutFrameAround(skin, 41, 21, true);
    ASSERT_EQ(layout.canvasWidth, 41 + 13);
    ASSERT_EQ(layout.canvasHeight, 41 + 11);
    const PhotoBuffer canvas = ComposeFramedPicture(photo, skin, layout, cache);
    // The square area 41 x 41 at (6, 5): the photo in the middle rows, the inner colour above
    // and below it; the frame's corners outside.
    for (int y = 5; y < 46; ++y) {
        const bool photoRow = y >= 5 + 10 && y < 5 + 10 + 21;
        EXPECT_EQ(Pixel(canvas, 6, y), photoRow ? 0xA0B0C0u : kCentre) << y;
        EXPECT_EQ(Pixel(canvas, 46, y), photoRow ? 0xA0B0C0u : kCentre) << y;
    }
    EXPECT_EQ(Block(canvas, 0, 0, 6, 5), Block(skins.bitmap, 0, 0, 6, 5));
    // The bottom-right corner sits against the canvas's far edge: 54 - 7 = 47 across and 52 - 6 =
    // 46 down.
    EXPECT_EQ(Block(canvas, 47, 46, 7, 6), Block(skins.bitmap, 15, 9, 7, 6));
}

TEST(ComposeFramedPicture, TransparentFrameGoesOverThePhotoOnWhite) {
    km::test::TempFolder folder;
    platform::Bitmap image(22, 15);  // all clear except the upper-left corner, opaque red
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) image.Row(y)[x * 4 + 2] = 255, image.Row(y)[x * 4 + 3] = 255;
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "clear.png", image.View()));
    FrameSkin skin;
    skin.type = FrameType::Transparent;
    skin.pieces[0] = TestPieces(folder / "clear.png");
    FrameBitmapCache cache;
    const PhotoBuffer photo = Filled(30, 20, 0x203040);
    for (const bool square : {false, true}) {
        SCOPED_TRACE(square);
        const FrameLayout layout = LayoutFrameAround(skin, 30, 20, square);
        const PhotoBuffer canvas = ComposeFramedPicture(photo, skin, layout, cache);
        // The clear upper-right corner lets the white ground show, and the photo's last row lies
        // at pictureY + 19.
        EXPECT_EQ(Pixel(canvas, 0, 0), 0xFF0000u);                       // the opaque corner
        EXPECT_EQ(Pixel(canvas, layout.canvasWidth - 1, 0), 0xFFFFFFu);  // a clear one over white
        EXPECT_EQ(Pixel(canvas, layout.pictureX, layout.pictureY + 19), 0x203040u);
        if (square) {
            // In the square layout, the row just above the 30 x 20 photo lies inside the 30 x 30
            // area. It shows the white ground, not a frame colour.
            EXPECT_EQ(Pixel(canvas, layout.pictureX, layout.pictureY - 1), 0xFFFFFFu);
        }
    }
}

// No bitmap can be read, so nothing of the frame is drawn. The canvas is still the photo plus
// FortySkin's 40 x 40 extra space, the photo sits at the draw point (20, 20), and the rest is
// white.
TEST(ComposeFramedPicture, WithoutItsBitmapThePhotoSitsOnWhite) {
    FrameSkin skin = FortySkin();
    skin.pieces[0].bitmapPath = "/nonexistent/frame.bmp";
    FrameBitmapCache cache;
    const PhotoBuffer photo = Filled(80, 60, 0x203040);
    const PhotoBuffer canvas =
        ComposeFramedPicture(photo, skin, LayoutFrameAround(skin, 80, 60, false), cache);
    ASSERT_EQ(canvas.Width(), 120);
    ASSERT_EQ(canvas.Height(), 100);
    EXPECT_EQ(Block(canvas, 20, 20, 80, 60), photo);
    EXPECT_EQ(Pixel(canvas, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(canvas, 119, 99), 0xFFFFFFu);
}

// Each frame type is composed three ways. A clear flag must give the uncancelled result. A set
// flag must give an empty buffer. DrawFrame with the set flag must report cancelled and leave the
// canvas untouched.
TEST(ComposeFramedPicture, CancelStopsEveryKindOfFrameAndAClearFlagChangesNothing) {
    const TestSkinFolder skins;
    km::test::TempFolder folder;
    platform::Bitmap image(22, 15);  // with alpha: the upper-left corner opaque red, the rest half clear
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 22; ++x) {
            std::uint8_t* p = image.Row(y) + x * 4;
            p[0] = static_cast<std::uint8_t>(x * 11), p[2] = 255, p[3] = x < 6 && y < 5 ? 255 : 128;
        }
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "alpha.png", image.View()));
    const PhotoBuffer photo = Filled(60, 40, 0x203040);
    for (const FrameType type : {FrameType::Opaque, FrameType::Transparent, FrameType::TransparentFit}) {
        SCOPED_TRACE(static_cast<int>(type));
        FrameSkin skin = skins.InMemory(type);
        // The opaque type keeps frame.bmp, while the two transparent types take the half-clear
        // PNG.
        if (type != FrameType::Opaque) skin.pieces[0].bitmapPath = folder / "alpha.png";
        const FrameLayout layout = LayoutFrameAround(skin, 60, 40, false);
        FrameBitmapCache cache;
        const PhotoBuffer plain = ComposeFramedPicture(photo, skin, layout, cache);
        ASSERT_EQ(plain.Width(), layout.canvasWidth);
        std::atomic<int> flag{0};
        FrameBitmapCache fresh;
        // A fresh cache with the flag at 0 must give exactly what no flag gave.
        EXPECT_EQ(ComposeFramedPicture(photo, skin, layout, fresh, platform::CancelToken(&flag)), plain);
        flag = 1;
        // This cache has already decoded the bitmap, so the stop comes after decoding.
        EXPECT_TRUE(ComposeFramedPicture(photo, skin, layout, cache, platform::CancelToken(&flag)).IsEmpty());
        // Drawn on its own, the frame stops too, and says so.
        PhotoBuffer canvas = Filled(layout.canvasWidth, layout.canvasHeight, kSentinel);
        const FrameDrawing whole{0, 0, layout.canvasWidth, layout.canvasHeight, layout.orientation};
        FrameBitmapCache another;
        EXPECT_TRUE(DrawFrame(canvas, skin, whole, another, platform::CancelToken(&flag)).cancelled);
        EXPECT_EQ(canvas, Filled(layout.canvasWidth, layout.canvasHeight, kSentinel));
        // What a stopped drawing kept is not used half-made by the next one.
        EXPECT_EQ(ComposeFramedPicture(photo, skin, layout, another), plain);
    }
}

// The factor is the larger side divided by 750, truncated and capped at 6: 1499 gives 1, 1500
// gives 2, 2250 gives 3, and 9000 gives 12, capped to 6. A non-print request or a TransparentFit
// skin gives 1 whatever the size. A Transparent skin is enlarged like an opaque one.
TEST(FrameEnlargeFactor, LargerSideOver750CappedAtSix) {
    const struct {
        int width, height;
        bool print;
        FrameType type;
        int factor;
    } cases[] = {
        {1499, 1000, true, FrameType::Opaque, 1},
        {1000, 1500, true, FrameType::Opaque, 2},
        {2249, 100, true, FrameType::Opaque, 2},
        {2250, 100, true, FrameType::Opaque, 3},
        {4500, 3000, true, FrameType::Transparent, 6},
        {9000, 6000, true, FrameType::Opaque, 6},
        {3000, 2000, false, FrameType::Opaque, 1},
        {3000, 2000, true, FrameType::TransparentFit, 1},
    };
    for (const auto& c : cases) {
        FrameSkin skin;
        skin.type = c.type;
        EXPECT_EQ(FrameEnlargeFactor(skin, c.width, c.height, c.print), c.factor)
            << c.width << " x " << c.height;
    }
}

// Each piece of the test frame in one colour (and alpha): an enlarged piece must keep it to its
// very border, taking nothing from its neighbours.
platform::Bitmap UniformPieces(const std::array<std::uint8_t, 8>& alpha) {
    // Piece k is painted PieceColour(k, 3k, 2k) with alpha[k] throughout its source rectangle. The
    // centre gets only alpha 255, its colour bytes kept as the Bitmap starts them. The image is
    // marked opaque only when all eight alphas are 255.
    const FramePieces p = TestPieces({});
    platform::Bitmap image(22, 15);
    for (int k = 0; k < 8; ++k) {
        const PieceRect r = PieceSourceRect(p, static_cast<FramePiece>(k));
        const std::uint32_t rgb = PieceColour(k, 3 * k, 2 * k);
        for (int y = r.top; y < r.top + r.height; ++y)
            for (int x = r.left; x < r.left + r.width; ++x) {
                std::uint8_t* d = image.Row(y) + x * 4;
                d[0] = static_cast<std::uint8_t>(rgb), d[1] = static_cast<std::uint8_t>(rgb >> 8);
                d[2] = static_cast<std::uint8_t>(rgb >> 16), d[3] = alpha[k];
            }
    }
    for (int y = 5; y < 9; ++y)  // the centre, never drawn
        for (int x = 6; x < 15; ++x) image.Row(y)[x * 4 + 3] = 255;
    image.SetOpaque(alpha == std::array<std::uint8_t, 8>{255, 255, 255, 255, 255, 255, 255, 255});
    return image;
}

// Every pixel of every enlarged piece against its colour: exact for an opaque copy; with alpha,
// alpha within 1 and colour within what taking it back out of colour times alpha allows.
void ExpectUniformPieces(const platform::Bitmap& copy, const platform::Bitmap& natural, int factor,
                         bool exact) {
    // Piece k's enlarged copy covers its source rectangle multiplied by factor on both axes. Each
    // of its pixels is compared with the colour at the natural piece's top-left pixel.
    const FramePieces p = TestPieces({});
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        const PieceRect r = PieceSourceRect(p, static_cast<FramePiece>(k));
        const std::uint32_t want = natural.PixelArgb(r.left, r.top);
        const int alpha = static_cast<int>(want >> 24);
        const int alphaTolerance = exact ? 0 : 1;
        // The colour tolerance grows as alpha falls. At alpha 128 it is 255 / 128 + 1 = 2, and at
        // alpha 30 it is 8 + 1 = 9. Clear pixels skip the colour check entirely.
        const int colourTolerance =
            exact || alpha == 255 ? alphaTolerance : 255 / std::max(1, alpha) + 1;
        int worstAlpha = 0, worstColour = 0;
        for (int y = r.top * factor; y < (r.top + r.height) * factor; ++y)
            for (int x = r.left * factor; x < (r.left + r.width) * factor; ++x) {
                const std::uint32_t got = copy.PixelArgb(x, y);
                worstAlpha = std::max(worstAlpha, std::abs(static_cast<int>(got >> 24) - alpha));
                if (alpha == 0) continue;  // a clear pixel has no colour
                for (int shift : {0, 8, 16})
                    worstColour =
                        std::max(worstColour, std::abs(static_cast<int>(got >> shift & 0xFF) -
                                                       static_cast<int>(want >> shift & 0xFF)));
            }
        EXPECT_LE(worstAlpha, alphaTolerance);
        EXPECT_LE(worstColour, colourTolerance);
    }
}

TEST(EnlargeFrame, WritesTheCopyOnceAndReusesItOnlyAtTheSameSize) {
    const TestSkinFolder skins;
    // The pieces are uniform and opaque, so enlarging by any whole factor must keep every pixel of
    // each piece exactly.
    const platform::Bitmap uniform = UniformPieces({255, 255, 255, 255, 255, 255, 255, 255});
    PhotoBuffer opaque(22, 15);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 22; ++x) SetPixel(opaque, x, y, uniform.PixelArgb(x, y) & 0xFFFFFF);
    ASSERT_TRUE(platform::EncodeBmp(skins.bitmapPath, opaque.View()));
    const std::filesystem::path cacheFolder = skins.folder / "thumbnail" / "temp";
    // The folder is created first. EnlargeFrame is expected to fail when its folder does not
    // exist.
    std::filesystem::create_directories(cacheFolder);
    const std::filesystem::path copy = cacheFolder / "frame.bmp";

    FrameSkin skin = skins.Read();
    // Factor 3 must point the record at a copy named like the bitmap inside the given folder.
    // Every size is multiplied: upper-left 6 x 5 becomes 18 x 15, bottom-right 7 x 6 becomes 21 x
    // 18, and extraSpace 13 x 11 becomes 39 x 33. The copy is 66 x 45.
    ASSERT_TRUE(EnlargeFrame(skin, FrameOrientation::Horizontal, 3, cacheFolder));
    const FramePieces& p = skin.pieces[0];
    EXPECT_EQ(p.bitmapPath, copy);
    EXPECT_EQ(p.upLeft, (PieceSize{18, 15}));
    EXPECT_EQ(p.btRight, (PieceSize{21, 18}));
    EXPECT_EQ(p.extraSpace, (FramePoint{39, 33}));
    EXPECT_EQ(p.picDrawPoint, (FramePoint{18, 15}));
    const platform::Bitmap written = platform::DecodeImageFile(copy);
    ASSERT_EQ(written.Width(), 66);
    ASSERT_EQ(written.Height(), 45);
    ExpectUniformPieces(written, uniform, 3, true);
    // Drawn at its enlarged natural size, the frame is the enlarged bitmap.
    FrameBitmapCache cache;
    PhotoBuffer canvas = Filled(66, 45, kSentinel);
    FrameDrawing drawing{0, 0, 66, 45};
    drawing.enlarged = true;
    DrawFrame(canvas, skin, drawing, cache);
    // (65, 44) lies in the bottom-right corner and (20, 7) in the enlarged upper edge, which spans
    // columns 18 to 44. Both must match the written copy.
    EXPECT_EQ(Pixel(canvas, 65, 44), written.PixelArgb(65, 44) & 0xFFFFFF);
    EXPECT_EQ(Pixel(canvas, 20, 7), written.PixelArgb(20, 7) & 0xFFFFFF);
    // Restoring must bring back exactly the record the definition file gives.
    RestoreFramePieces(skin);
    EXPECT_EQ(skin, skins.Read());

    // A copy of the right size is used as it is (marked here so a rewrite would show).
    PhotoBuffer marked = Filled(66, 45, 0x00FF00);
    // The copy is overwritten with green but keeps the 66 x 45 size, so a second enlargement by 3
    // must leave it green.
    ASSERT_TRUE(platform::EncodeBmp(copy, marked.View()));
    FrameSkin again = skins.Read();
    ASSERT_TRUE(EnlargeFrame(again, FrameOrientation::Horizontal, 3, cacheFolder));
    EXPECT_EQ(platform::DecodeImageFile(copy).PixelArgb(0, 0) & 0xFFFFFF, 0x00FF00u);
    // Another factor needs another size: the copy is made again.
    FrameSkin twice = skins.Read();
    // Factor 2 needs a 44 x 30 copy, so the green one is replaced and checked piece by piece.
    ASSERT_TRUE(EnlargeFrame(twice, FrameOrientation::Horizontal, 2, cacheFolder));
    const platform::Bitmap remade = platform::DecodeImageFile(copy);
    EXPECT_EQ(remade.Width(), 44);
    ExpectUniformPieces(remade, uniform, 2, true);
}

// Enlarging fails in three cases: a factor of 1, a folder that does not exist, and a missing
// bitmap. The record's only change afterwards is the path the test itself set, which is put back
// before the comparison.
TEST(EnlargeFrame, LeavesTheRecordWhenItCannotEnlarge) {
    const TestSkinFolder skins;
    const FrameSkin asRead = skins.Read();
    FrameSkin skin = asRead;
    EXPECT_FALSE(EnlargeFrame(skin, FrameOrientation::Horizontal, 1, skins.folder.Path()));
    EXPECT_FALSE(
        EnlargeFrame(skin, FrameOrientation::Horizontal, 3, skins.folder / "no such folder"));
    skin.pieces[0].bitmapPath = skins.folder / "missing.bmp";
    EXPECT_FALSE(EnlargeFrame(skin, FrameOrientation::Horizontal, 3, skins.folder.Path()));
    skin.pieces[0].bitmapPath = asRead.pieces[0].bitmapPath;
    EXPECT_EQ(skin, asRead);
}

TEST(EnlargeFrame, KeepsTheAlphaOfTransparentFrames) {
    km::test::TempFolder folder;
    // The alphas mix opaque, clear and partial values, so the copy must keep per-pixel alpha, not
    // just colour.
    const platform::Bitmap uniform = UniformPieces({255, 0, 200, 128, 60, 255, 30, 0});
    ASSERT_TRUE(platform::EncodePngWithAlpha(folder / "see-through.png", uniform.View()));
    FrameSkin skin;
    skin.type = FrameType::Transparent;
    skin.pieces[0] = TestPieces(folder / "see-through.png");
    std::filesystem::create_directories(folder / "temp");
    ASSERT_TRUE(EnlargeFrame(skin, FrameOrientation::Horizontal, 4, folder / "temp"));
    // The copy keeps the PNG's name inside the given folder.
    EXPECT_EQ(skin.pieces[0].bitmapPath, folder / "temp" / "see-through.png");
    const platform::Bitmap copy = platform::DecodeImageFile(skin.pieces[0].bitmapPath);
    ASSERT_EQ(copy.Width(), 88);
    // The copy must be 4 x 22 = 88 wide and not opaque. Its pieces are compared within the alpha
    // and colour tolerances of ExpectUniformPieces.
    EXPECT_FALSE(copy.IsOpaque());
    ExpectUniformPieces(copy, uniform, 4, false);
}

}  // namespace
}  // namespace km::skins
