/*
 * Tests the text renderer on BGR pictures held in memory: face lookup and substitution, measuring,
 * clipping, alignment, one-bit against anti-aliased output, ink-box scanning and Hangul coverage.
 * Picture owns a byte buffer with guard bytes after every row and can lay its rows out bottom-up
 * with a negative stride, so writes past a row or past the picture show up. FindInk and Colours
 * read the result back through Picture::Pixel. Draw fixes the ink to black, so any pixel that
 * differs from the background counts as ink. Many checks compare whole byte buffers, which
 * requires identical inputs to draw identical bytes.
 */
#include "platform/graphics/text_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace km::platform {
namespace {

// Fill for the padding after each row; GuardsIntact expects every padding byte to still hold it
// after drawing.
constexpr std::uint8_t kGuard = 0xA5;

// A BGR picture with guard bytes after every row, top-down or bottom-up in memory.
struct Picture {
    int width = 0, height = 0;
    // The stride is the pixel bytes plus five guard bytes, so width 1 gives a stride of 8 and
    // width 5 gives 20.
    std::ptrdiff_t rowBytes = 0;
    bool bottomUp = false;
    std::vector<std::uint8_t> bytes;

    Picture(int w, int h, std::uint8_t grey, bool upsideDown = false)
        : width(w), height(h), rowBytes(w * 3 + 5), bottomUp(upsideDown),
          bytes(static_cast<std::size_t>(rowBytes) * h, kGuard) {
        for (int y = 0; y < h; ++y) std::fill_n(Row(y), w * 3, grey);
    }
    std::uint8_t* Row(int y) {
        // Maps a logical row to its place in memory: in a bottom-up picture of height 40, row 0 is
        // stored at physical row 39.
        return bytes.data() + (bottomUp ? height - 1 - y : y) * rowBytes;
    }
    RasterView View() {
        // A bottom-up picture passes its last stored row as the start and a negative stride, so
        // going down the picture walks memory backwards.
        return {Row(0), width, height, bottomUp ? -rowBytes : rowBytes};
    }
    std::uint32_t Pixel(int x, int y) {  // 0xRRGGBB
        const std::uint8_t* p = Row(y) + x * 3;
        // Bytes are stored blue, green, red, so p[2] becomes the high byte of the packed value.
        return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
    }
    bool GuardsIntact() {
        // Only the padding between the end of a row's pixels and the next stride is scanned.
        for (int y = 0; y < height; ++y)
            if (!std::all_of(Row(y) + width * 3, Row(y) + rowBytes,
                             [](std::uint8_t b) { return b == kGuard; }))
                return false;
        return true;
    }
};

struct Ink {
    // These extremes are replaced by the first ink pixel; with no ink, count stays 0 and the
    // bounds keep these values.
    int count = 0, left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
};

Ink FindInk(Picture& picture, std::uint32_t background) {
    Ink ink;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.Pixel(x, y) != background) {
                ++ink.count;
                ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

std::set<std::uint32_t> Colours(Picture& picture) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) colours.insert(picture.Pixel(x, y));
    return colours;
}

TextStyle Style(std::string face, double pixelSize, bool antiAliased = true) {
    // Fills the aggregate in order: face, pixel size, two flags left false, the anti-aliasing flag
    // and an empty last field; callers set bold or standIn afterwards where needed.
    return {std::move(face), pixelSize, false, false, antiAliased, {}};
}

void Draw(Picture& picture, std::string_view text, const TextStyle& style, TextBox box,
          HorizontalAlign horizontal = HorizontalAlign::Left,
          VerticalAlign vertical = VerticalAlign::Top, int alpha = 255) {
    // The three zeros are the red, green and blue of the ink, so the text is black.
    DrawText(picture.View(), text, style, box, horizontal, vertical, 0, 0, 0, alpha);
}

TEST(TextRender, InstalledFacesMatchTheirExactName) {
    ASSERT_TRUE(PrepareTextRendering());
    const struct {
        const char* face;
        bool installed;
    } cases[] = {
        {"Tahoma", true},         // shipped with the program's fonts
        {"NanumGothic", true},    // the Korean family
        {"tahoma", false},        // the name must match exactly
        {"Tahoma Bold", false},
        {"\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95", true},  // 나눔고딕: NanumGothic's Korean name
        {"nanumgothic", false},
        {"\xEA\xB5\xB4\xEB\xA6\xBC", true},  // 굴림: a Windows face with an installed stand-in
        {"gulim", false},
        {"NoSuchFace", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(IsFontInstalled(c.face), c.installed);
    }
}

TEST(TextRender, UsualWindowsFacesDrawInInstalledFacesLikeThem) {
    const struct {
        const char* face;
        const char* family;
    } cases[] = {
        {"\xEA\xB5\xB4\xEB\xA6\xBC", "NanumGothic"},  // 굴림
        {"Gulim", "NanumGothic"},
        {"\xEB\x8F\x8B\xEC\x9B\x80", "NanumGothic"},  // 돋움
        {"Dotum", "NanumGothic"},
        {"\xEB\xB0\x94\xED\x83\x95", "NanumMyeongjo"},  // 바탕
        {"Batang", "NanumMyeongjo"},
        {"\xEA\xB6\x81\xEC\x84\x9C", "NanumMyeongjo"},  // 궁서
        {"Gungsuh", "NanumMyeongjo"},
        {"\xEB\xA7\x91\xEC\x9D\x80 \xEA\xB3\xA0\xEB\x94\x95", "NanumBarunGothic"},  // 맑은 고딕
        {"Malgun Gothic", "NanumBarunGothic"},
        {"Arial", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Verdana", "DejaVu Sans"},
        {"\xEB\x82\x98\xEB\x88\x94\xEB\xAA\x85\xEC\xA1\xB0", "NanumMyeongjo"},  // 나눔명조
        {"Tahoma", "Tahoma"},
        {"NanumGothic", "NanumGothic"},
        {"arial", ""},
        {"NoSuchFace", ""},
    };
    const auto draw = [](const std::string& face) {
        Picture picture(140, 40, 255);
        TextStyle style = Style(face, 24);
        style.standIn = "Tahoma";
        Draw(picture, "Abc \xEA\xB0\x80\xEB\x82\x98 12", style, {0, 0, 140, 40});  // 가나
        return picture.bytes;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(InstalledFamily(c.face), c.family);
        // A face counts as installed exactly when it resolves to a non-empty family, including the
        // mapped names.
        EXPECT_EQ(IsFontInstalled(c.face), *c.family != 0);
        // Drawn in the installed face, not in the stand-in for faces we lack.
        EXPECT_EQ(draw(c.face), draw(*c.family ? c.family : "Tahoma"));
    }
}

TEST(TextRender, MeasureGivesTheWidestLineAndTheHeightOfAllLines) {
    const TextStyle style = Style("Tahoma", 26);
    const TextExtent one = MeasureText("Mid", style);
    const TextExtent wide = MeasureText("Middle", style);
    const TextExtent two = MeasureText("Mid\nMiddle", style);
    EXPECT_GE(one.height, 26);  // ascent plus descent hold the em
    EXPECT_LT(one.height, 40);
    EXPECT_GT(wide.width, one.width);
    // Two lines take the width of the wider one, not the sum of both.
    EXPECT_EQ(two.width, wide.width);
    // Two lines are at least twice the height of one, with less than ten pixels of extra spacing
    // allowed.
    EXPECT_GE(two.height, 2 * one.height);
    EXPECT_LT(two.height, 2 * one.height + 10);
    const TextExtent larger = MeasureText("Mid", Style("Tahoma", 52));
    // Doubling the pixel size from 26 to 52 must roughly double the width, within 4 pixels for
    // rounding.
    EXPECT_NEAR(larger.width, 2 * one.width, 4);
    EXPECT_EQ(MeasureText("", style).width, 0);
    EXPECT_EQ(MeasureText("Mid", Style("Tahoma", 0)).height, 0);
}

TEST(TextRender, InkStaysInsideTheBoxAndThePicture) {
    // Odd widths and both row orders: the guard bytes after each row must survive.
    for (int width : {1, 5, 7, 61}) {
        for (bool bottomUp : {false, true}) {
            // Encodes the case for the trace, so width 61 drawn bottom-up shows as 611.
            SCOPED_TRACE(width * 10 + bottomUp);
            Picture picture(width, 40, 255, bottomUp);
            // The box spills past every edge of the picture, so only clipping to the picture keeps
            // the guard bytes intact.
            Draw(picture, "WWWW\nWWWW", Style("Tahoma", 30), {-20, -5, 5000, 60});
            EXPECT_TRUE(picture.GuardsIntact());
            EXPECT_GT(FindInk(picture, 0xFFFFFF).count, 0);
        }
    }
    Picture picture(80, 60, 255);
    // The box covers x 10 to 39 and y 12 to 31, far smaller than nine letters at size 30, so all
    // the ink found must be clipped to those bounds.
    const TextBox box{10, 12, 30, 20};
    Draw(picture, "WWWWWWWWW\nWWWWW", Style("Tahoma", 30), box);
    const Ink ink = FindInk(picture, 0xFFFFFF);
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.left, box.left);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LT(ink.right, box.left + box.width);
    EXPECT_LT(ink.bottom, box.top + box.height);
}

TEST(TextRender, LinesAlignInTheBox) {
    const TextStyle style = Style("Tahoma", 20);
    const TextExtent extent = MeasureText("IIII", style);
    const struct {
        HorizontalAlign align;
        int lineLeft;  // where the line's advance starts
    } cases[] = {
        {HorizontalAlign::Left, 40},
        {HorizontalAlign::Center, 40 + (101 - extent.width) / 2},
        {HorizontalAlign::Right, 40 + 101 - extent.width},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        Picture picture(181, 40, 255);
        Draw(picture, "IIII", style, {40, 0, 101, 40}, c.align);
        const Ink ink = FindInk(picture, 0xFFFFFF);
        EXPECT_GE(ink.left, c.lineLeft);
        EXPECT_LE(ink.left, c.lineLeft + 4);  // the side bearing of an I
        EXPECT_LE(ink.right, c.lineLeft + extent.width - 1);
        // Allows up to four pixels of right side bearing between the last ink column and the end
        // of the advance.
        EXPECT_GE(ink.right, c.lineLeft + extent.width - 5);
    }
    // The block of lines moves down in a taller box by its vertical alignment.
    const int blockHeight = MeasureText("I\nI", style).height;
    // Each alignment pairs with the offset it should add to the ink's top in a box 90 pixels tall.
    for (const auto& [vertical, top] : {std::pair{VerticalAlign::Top, 0},
                                        std::pair{VerticalAlign::Center, (90 - blockHeight) / 2},
                                        std::pair{VerticalAlign::Bottom, 90 - blockHeight}}) {
        Picture top0(40, 90, 255), moved(40, 90, 255);
        // The reference box is exactly as tall as the block, so its ink top marks an offset of
        // zero.
        Draw(top0, "I\nI", style, {0, 0, 40, blockHeight});
        Draw(moved, "I\nI", style, {0, 0, 40, 90}, HorizontalAlign::Left, vertical);
        EXPECT_EQ(FindInk(moved, 0xFFFFFF).top, FindInk(top0, 0xFFFFFF).top + top);
    }
}

TEST(TextRender, OneBitTextHasOnlyTwoColoursAntiAliasedMore) {
    for (int alpha : {255, 128}) {
        SCOPED_TRACE(alpha);
        // Grey 200 is 0xC8C8C8, the only colour besides the ink that the one-bit picture may hold.
        Picture oneBit(120, 40, 200), smooth(120, 40, 200);
        DrawText(oneBit.View(), "Swirl 08", Style("Tahoma", 24, false), {2, 2, 118, 38},
                 HorizontalAlign::Left, VerticalAlign::Top, 255, 0, 0, alpha);
        DrawText(smooth.View(), "Swirl 08", Style("Tahoma", 24, true), {2, 2, 118, 38},
                 HorizontalAlign::Left, VerticalAlign::Top, 255, 0, 0, alpha);
        const std::uint32_t ink =
            alpha == 255 ? 0xFF0000u : 0xE46464u;  // 200 + (c - 200) * 128 / 255
        EXPECT_EQ(Colours(oneBit), (std::set<std::uint32_t>{0xC8C8C8u, ink}));
        // Smoothing must add edge shades between background and ink, more than four colours in
        // all, while still reaching the full ink colour somewhere.
        EXPECT_GT(Colours(smooth).size(), 4u);
        EXPECT_TRUE(Colours(smooth).count(ink));
    }
}

TEST(TextRender, AlphaZeroAndEmptyBoxesDrawNothing) {
    // The cases are: fully transparent, zero width, zero height, a box wholly right of the
    // 50-pixel-wide picture, and a box wholly above it, from y -40 to -11.
    const struct {
        TextBox box;
        int alpha;
    } cases[] = {{{0, 0, 50, 30}, 0}, {{0, 0, 0, 30}, 255}, {{0, 0, 50, 0}, 255},
                 {{60, 0, 50, 30}, 255}, {{0, -40, 50, 30}, 255}};
    for (const auto& c : cases) {
        Picture picture(50, 30, 255);
        Draw(picture, "Hello", Style("Tahoma", 20), c.box, HorizontalAlign::Left,
             VerticalAlign::Top, c.alpha);
        EXPECT_EQ(FindInk(picture, 0xFFFFFF).count, 0);
    }
}

TEST(TextRender, HangulComesOutInEveryFace) {
    // Empty boxes would make different syllables look alike; real glyphs differ.
    for (const char* face : {"NanumGothic", "Tahoma", "NoSuchFace"}) {
        SCOPED_TRACE(face);
        Picture ga(60, 40, 255), na(60, 40, 255);
        Draw(ga, "\xEA\xB0\x80", Style(face, 26), {0, 0, 60, 40});  // 가
        Draw(na, "\xEB\x82\x98", Style(face, 26), {0, 0, 60, 40});  // 나
        // More than 40 ink pixels rules out drawing only a dot or nothing.
        EXPECT_GT(FindInk(ga, 0xFFFFFF).count, 40);
        EXPECT_GT(FindInk(na, 0xFFFFFF).count, 40);
        EXPECT_NE(ga.bytes, na.bytes);
    }
}

TEST(TextRender, AFaceThatIsNotInstalledDrawsInItsStandIn) {
    // The default family depends on the interface language.
    EXPECT_EQ(DefaultFontFamily(UiLanguage::English), "Tahoma");
    EXPECT_EQ(DefaultFontFamily(UiLanguage::Korean), "NanumGothic");
    const auto draw = [](const std::string& face, const std::string& standIn) {
        Picture picture(100, 40, 255);
        TextStyle style = Style(face, 24);
        style.standIn = standIn;
        Draw(picture, "Abc 123", style, {0, 0, 100, 40});
        return picture.bytes;
    };
    for (const std::string standIn : {"Tahoma", "NanumGothic"}) {
        SCOPED_TRACE(standIn);
        EXPECT_EQ(draw("NoSuchFace", standIn), draw(standIn, ""));
        EXPECT_EQ(draw("Tahoma", standIn), draw("Tahoma", ""));  // installed faces ignore it
    }
    EXPECT_NE(draw("NoSuchFace", "Tahoma"), draw("NoSuchFace", "NanumGothic"));
    EXPECT_EQ(draw("NoSuchFace", ""), draw(DefaultFontFamily(), ""));
}

TEST(TextRender, InkBoxFindsWhereTheInkEnds) {
    const TextStyle style = Style("Tahoma", 26);
    const TextExtent extent = MeasureText("Hello", style);
    // The arguments are the text, the style, the alpha and the extent that bounds the scan.
    const InkBox ink = ScanInkBox("Hello", style, 255, extent);
    // The same text drawn by hand: its ink must end exactly where the scan says.
    Picture picture(2 * extent.width, 2 * extent.height, 255);
    // At twice the extent in each direction, none of the text's ink is clipped.
    Draw(picture, "Hello", style, {0, 0, picture.width, picture.height});
    const Ink drawn = FindInk(picture, 0xFFFFFF);
    // Width and height are one past the last inked column and row, and the left bearing is the
    // first inked column.
    EXPECT_EQ(ink.width, drawn.right + 1);
    EXPECT_EQ(ink.height, drawn.bottom + 1);
    EXPECT_EQ(ink.leftBearing, drawn.left);
    EXPECT_LE(ink.width, extent.width);
    EXPECT_LE(ink.height, extent.height);

    // Trailing blanks widen the extent but not the ink.
    const TextExtent padded = MeasureText("Hello    ", style);
    EXPECT_GT(padded.width, extent.width);
    EXPECT_EQ(ScanInkBox("Hello    ", style, 255, padded).width, ink.width);

    // No ink at all (fully transparent) leaves the smallest box; no extent gives nothing.
    const InkBox none = ScanInkBox("Hello", style, 0, extent);
    EXPECT_EQ(none.width, 1);
    EXPECT_EQ(none.height, 1);
    EXPECT_EQ(none.leftBearing, 0);
    // An empty extent gives a width of 0, unlike the 1 of the transparent case.
    EXPECT_EQ(ScanInkBox("Hello", style, 255, {}).width, 0);
}

TEST(TextRender, InkBoxLooksOnlyAsFarAsAThirdBeyondTheExtent) {
    // Bold ink measured against a narrow extent is cut at w + w / 3.
    TextStyle bold = Style("Tahoma", 26);
    bold.bold = true;
    // The width is forced to 30, while the height is the bold text's real height.
    const TextExtent narrow{30, MeasureText("WWWWWW", bold).height};
    // With w = 30 the scan stops at column 30 + 30 / 3 = 40, and since width is the last column
    // plus one it comes to 41; six bold W letters ink well past that.
    EXPECT_EQ(ScanInkBox("WWWWWW", bold, 255, narrow).width, 30 + 10 + 1);
}

}  // namespace
}  // namespace km::platform
