/*
 * Tests DrawTextMark, which draws text onto a grey PhotoBuffer canvas according to
 * TextMarkSettings and reports a MarkOutcome with the recorded rectangle and whether a resize
 * request was used or the offsets were reset. Settings are passed by reference, and the call may
 * rewrite them: the font size after a resize request, and the offsets when the mark falls wholly
 * off the canvas. Pixels are read through the marks_test helpers Canvas, FindInk, Colours and
 * Pixel. Many cases compare an installed face with a face name that is not found, which takes a
 * plain path that ignores bold, italic and transparency.
 */
#include "imaging/text_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "imaging/marks_test_canvas.h"
#include "platform/codepage.h"

namespace km::imaging {
namespace {

using marks_test::Canvas;
using marks_test::Colours;
using marks_test::FindInk;
using marks_test::Ink;
using marks_test::kGrey;
using marks_test::Pixel;
using platform::UiLanguage;

// The font setting reads as face, size, then the bold and italic words.
constexpr char kTahoma[] = "Tahoma, 20, not Bold, not Italic";

// Defaults to kind 1 (anti-aliased; kind 2 is one bit per pixel) with no offsets. Pixel reports
// this colour as 0xFF0000.
TextMarkSettings Mark(int position, std::string font = kTahoma, int kind = 1) {
    TextMarkSettings settings;
    settings.kind = kind;
    settings.position = position;
    settings.font = std::move(font);
    settings.color = 0x0000FF;  // COLORREF red
    return settings;
}

// Defaults to no resize request and an English UI.
MarkOutcome Draw(PhotoBuffer& canvas, std::string_view text, TextMarkSettings& settings,
                 std::optional<int> resizePercent = std::nullopt,
                 UiLanguage language = UiLanguage::English) {
    return DrawTextMark(canvas, text, settings, resizePercent, language);
}

TEST(TextMark, BottomRightWithOffsetsEndsTenPixelsFromTheEdges) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        PhotoBuffer canvas = Canvas(321, 201);
        TextMarkSettings settings = Mark(8, kTahoma, kind);
        settings.offsetX = settings.offsetY = -10;
        // Position 8 is bottom right, and the offsets of -10 pull the mark in 10 pixels: 321 - 10
        // = 311 and 201 - 10 = 191.
        const MarkOutcome outcome = Draw(canvas, "2018-03-01", settings);
        const Ink ink = FindInk(canvas);
        EXPECT_EQ(outcome.rect.right, 311);
        EXPECT_EQ(outcome.rect.bottom, 191);
        EXPECT_EQ(ink.box.bottom, 191);  // the lowest ink row is the mark's last row
        EXPECT_LE(ink.box.right, 311);
        EXPECT_GE(ink.box.right, 308);   // the right side bearing of a "1"
        EXPECT_FALSE(outcome.offsetsReset);
    }
}

TEST(TextMark, NineAnchorsPlaceTheMarkAndItsInk) {
    int leftWidth = 0, leftBearing = 0;  // from "Top Left", where the ink starts at the bearing
    for (int position = 0; position < 9; ++position) {
        SCOPED_TRACE(position);
        // Anchors run row by row: column = position % 3 and row = position / 3.
        const int width = 301, height = 151, column = position % 3, row = position / 3;
        PhotoBuffer canvas = Canvas(width, height);
        TextMarkSettings settings = Mark(position);
        const MarkOutcome outcome = Draw(canvas, "Mark", settings);
        const MarkRect r = outcome.rect;
        const Ink ink = FindInk(canvas);
        ASSERT_GT(ink.count, 50);
        // The ink lies in the recorded rectangle and reaches its bottom row.
        EXPECT_GE(ink.box.left, r.left);
        EXPECT_LE(ink.box.right, r.right);
        EXPECT_GE(ink.box.top, r.top);
        EXPECT_EQ(ink.box.bottom, r.bottom);
        const int w = r.right - r.left, h = r.bottom - r.top;
        const int left[] = {0, width / 2 - w / 2, width - w};
        const int top[] = {0, height / 2 - h / 2, height - h};
        // Position 0 runs first, so leftWidth and leftBearing are set before any right-column
        // anchor (2, 5, 8) reads them.
        if (position == 0) leftWidth = w, leftBearing = ink.box.left;
        // Centred anchors round half widths down. With width 301 and w = 60, left is 150 - 30 =
        // 120.
        EXPECT_EQ(r.left, left[column]);
        EXPECT_EQ(r.top, top[row]);
        if (column == 1) {  // the ink is centred
            EXPECT_NEAR(ink.box.left + ink.box.right, width, 3);
        } else if (column == 2) {  // against the right edge; the mark takes in its left bearing
            EXPECT_GE(ink.box.right, width - 3);
            // The right-column rectangle is wider than the top-left one by the ink's left offset
            // measured there.
            EXPECT_EQ(w, leftWidth + leftBearing);
        }
    }
}

TEST(TextMark, APositionOutsideTheNineIsDrawnAtTheAnchorItIsRecordedAt) {
    // A column or row outside 0..2 counts as the first, for the ink as for the rectangle.
    const struct {
        int position, drawnAs;
    } cases[] = {{-1, 0}, {-2, 0}, {-4, 0}, {-8, 0}, {9, 0}, {10, 1}, {11, 2}, {14, 2},
                 {INT_MIN, 0}, {INT_MAX, 1}};
    // With truncating division, -4 gives column -1 and row -1, both out of range, so anchor 0.
    // INT_MAX % 3 is 1 and its row is out of range, so anchor 1. 14 gives column 2 and row 4, so
    // anchor 2.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        for (int kind : {1, 2}) {
            PhotoBuffer canvas = Canvas(201, 61), anchored = Canvas(201, 61);
            TextMarkSettings settings = Mark(c.position, kTahoma, kind), same = settings;
            same.position = c.drawnAs;
            settings.offsetX = same.offsetX = 7;
            settings.offsetY = same.offsetY = 5;
            const MarkOutcome outcome = Draw(canvas, "Corner", settings);
            // Both the rectangle and every pixel must match the in-range anchor, with the offsets
            // applied and kept.
            EXPECT_EQ(outcome.rect, Draw(anchored, "Corner", same).rect);
            EXPECT_GT(FindInk(canvas).count, 50);
            EXPECT_TRUE(canvas == anchored);
            EXPECT_FALSE(outcome.offsetsReset);
        }
    }
}

TEST(TextMark, ShadowLiesOnePixelRightAndBelow) {
    // One bit per pixel makes every pixel exactly text, shadow or canvas.
    PhotoBuffer plain = Canvas(120, 50), shaded = Canvas(120, 50);
    // Position 4 is the centre; kind 2 draws one bit per pixel.
    TextMarkSettings settings = Mark(4, kTahoma, 2);
    Draw(plain, "Shade", settings);
    settings.shadow = true;
    settings.shadowColor = 0xFF0000;  // COLORREF blue
    Draw(shaded, "Shade", settings);
    int shadowPixels = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 120; ++x) {
            // Pixel gives red in the high byte, so the red text reads 0xFF0000 and the blue shadow
            // 0x0000FF.
            const bool text = Pixel(plain, x, y) == 0xFF0000;
            const bool shadow = x > 0 && y > 0 && Pixel(plain, x - 1, y - 1) == 0xFF0000;
            // Text wins over shadow. A pixel becomes shadow only where the pixel one left and one
            // up was text in the plain drawing.
            const std::uint32_t expected = text ? 0xFF0000 : shadow ? 0x0000FF : kGrey;
            ASSERT_EQ(Pixel(shaded, x, y), expected) << x << "," << y;
            shadowPixels += !text && shadow;
        }
    EXPECT_GT(shadowPixels, 20);
}

TEST(TextMark, TransparencyAppliesToInstalledFacesOnly) {
    const struct {
        const char* font;
        int transparency;
        bool visible;
        std::uint32_t strongest;  // the pixel fully inside a stroke
    } cases[] = {
        {kTahoma, 0, true, 0xFF0000},
        {kTahoma, 100, false, kGrey},
        {kTahoma, 50, true, 0xBF4040},  // alpha 127
        {"NoSuchFace, 20, not Bold, not Italic", 100, true, 0xFF0000},
        {"NoSuchFace, 20, not Bold, not Italic", 50, true, 0xFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.transparency));
        PhotoBuffer canvas = Canvas(160, 50);
        TextMarkSettings settings = Mark(0, c.font, 2);
        settings.transparency = c.transparency;
        Draw(canvas, "HIMWL", settings);
        const std::set<std::uint32_t> colours = Colours(canvas);
        EXPECT_EQ(FindInk(canvas).count > 0, c.visible);
        EXPECT_TRUE(colours.count(c.strongest));
        // One-bit drawing leaves at most the grey and one ink colour.
        EXPECT_LE(colours.size(), 2u);
    }
}

TEST(TextMark, OneBitTextHasTwoColoursAntiAliasedMore) {
    for (const char* font : {kTahoma, "NoSuchFace, 20, not Bold, not Italic"}) {
        SCOPED_TRACE(font);
        PhotoBuffer oneBit = Canvas(200, 40), smooth = Canvas(200, 40);
        TextMarkSettings settings = Mark(0, font, 2);
        Draw(oneBit, "Swirl 2018", settings);
        settings.kind = 1;
        Draw(smooth, "Swirl 2018", settings);
        // Kind 2 leaves exactly grey and red; kind 1 adds more than two blend shades, for
        // installed and missing faces alike.
        EXPECT_EQ(Colours(oneBit), (std::set<std::uint32_t>{kGrey, 0xFF0000}));
        EXPECT_GT(Colours(smooth).size(), 4u);
    }
}

TEST(TextMark, KoreanAndEnglishTextLeaveInk) {
    const std::string gulim =
        platform::Utf8ToAnsi("\xEA\xB5\xB4\xEB\xA6\xBC, 20, not Bold, not Italic",
                             UiLanguage::Korean);  // 굴림
    const std::string nanum = "NanumGothic, 20, not Bold, not Italic";
    // The face names and texts are converted to the Korean ANSI code page before drawing.
    const std::string ga =
        platform::Utf8ToAnsi("\xEA\xB0\x80\xEA\xB0\x80", UiLanguage::Korean);  // 가가
    const std::string na =
        platform::Utf8ToAnsi("\xEB\x82\x98\xEB\x82\x98", UiLanguage::Korean);  // 나나
    const struct {
        std::string font;
        UiLanguage language;
    } cases[] = {
        {gulim, UiLanguage::Korean},  // drawn in NanumGothic
        {nanum, UiLanguage::Korean},
        {kTahoma, UiLanguage::Korean},  // no Hangul in Tahoma itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        PhotoBuffer first = Canvas(120, 50), second = Canvas(120, 50);
        TextMarkSettings settings = Mark(0, c.font);
        // The rectangle must hold the ink on its left and bottom sides.
        const MarkOutcome outcome = Draw(first, ga, settings, std::nullopt, c.language);
        Draw(second, na, settings, std::nullopt, c.language);
        const Ink ink = FindInk(first);
        EXPECT_GT(ink.count, 150);
        EXPECT_GE(ink.box.left, outcome.rect.left);
        EXPECT_LE(ink.box.bottom, outcome.rect.bottom);
        EXPECT_GT(FindInk(second).count, 150);
        EXPECT_FALSE(first == second);  // real syllables, not alike empty boxes
    }
    PhotoBuffer english = Canvas(160, 50);
    TextMarkSettings settings = Mark(0);
    const MarkOutcome outcome = Draw(english, "1/60s F2.8", settings);
    EXPECT_GT(FindInk(english).count, 150);
    EXPECT_GT(outcome.rect.right, 60);
}

TEST(TextMark, BoldComesFromTheWordOrAWeightOfSixHundredInstalledFacesOnly) {
    // Bold Tahoma is wider than regular; anything drawn regular matches pixel for pixel.
    const auto draw = [](const std::string& font) {
        PhotoBuffer canvas = Canvas(240, 50);
        TextMarkSettings settings = Mark(0, font);
        Draw(canvas, "Weight 2018", settings);
        return canvas;
    };
    PhotoBuffer regular = draw(kTahoma);
    // The rightmost ink column of the regular drawing is the yardstick for width.
    const int regularWidth = FindInk(regular).box.right;
    const struct {
        const char* font;
        bool bold;
    } cases[] = {
        {"Tahoma, 20, Bold, not Italic", true},
        {"Tahoma, 20, not Bold 600, not Italic", true},
        {"Tahoma, 20, Bold 500, not Italic", false},
        {"Tahoma, 20, not Bold 400, not Italic", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        PhotoBuffer canvas = draw(c.font);
        if (c.bold) {
            // Bold must reach more than 5% further right. A weight number, when given, decides
            // over the word: "Bold 500" stays regular, and "not Bold 600" turns bold.
            EXPECT_GT(FindInk(canvas).box.right, regularWidth * 21 / 20);
        } else {
            EXPECT_EQ(canvas, regular);
        }
    }
    // The plain path draws every face regular.
    EXPECT_EQ(draw("NoSuchFace, 20, Bold, Italic"), draw("NoSuchFace, 20, not Bold, not Italic"));
}

// How much ink a mark left: every channel's distance from the grey canvas, summed.
long InkWeight(PhotoBuffer& canvas) {
    long weight = 0;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) {
            const std::uint32_t p = Pixel(canvas, x, y);
            for (int shift : {0, 8, 16}) weight += std::abs(static_cast<int>(p >> shift & 0xFF) - 0x80);
        }
    return weight;
}

TEST(TextMark, UsualWindowsFacesAreInstalledFacesWithStyleAndTransparency) {
    // The Korean default face and Arial stand in as installed faces: bold is heavier, and
    // transparency 50 blends (the plain path would draw both regular and opaque).
    const std::string gulim = "\xEA\xB5\xB4\xEB\xA6\xBC";  // 굴림
    const struct {
        std::string face, text;
        UiLanguage language;
    } cases[] = {
        {platform::Utf8ToAnsi(gulim, UiLanguage::Korean),
         platform::Utf8ToAnsi("\xED\x95\x9C\xEA\xB8\x80 2018", UiLanguage::Korean),  // 한글
         UiLanguage::Korean},
        {"Arial", "Bold 2018", UiLanguage::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        const auto draw = [&](const char* style, int kind, int transparency) {
            PhotoBuffer canvas = Canvas(200, 50);
            // Each case puts the face in front of the shared size and style text.
            TextMarkSettings settings = Mark(0, c.face + ", 20, " + style, kind);
            settings.transparency = transparency;
            Draw(canvas, c.text, settings, std::nullopt, c.language);
            return canvas;
        };
        PhotoBuffer regular = draw("not Bold, not Italic", 1, 0);
        PhotoBuffer bold = draw("Bold, not Italic", 1, 0);
        const long regularWeight = InkWeight(regular), boldWeight = InkWeight(bold);
        EXPECT_GT(regularWeight, 0);
        // Bold must leave more than 1.25 times the regular ink.
        EXPECT_GT(boldWeight, regularWeight * 5 / 4) << boldWeight << " vs " << regularWeight;
        PhotoBuffer faded = draw("not Bold, not Italic", 2, 50);
        // A one-bit mark at transparency 50 leaves exactly grey and the 0xBF4040 blend, so this
        // face takes transparency as an installed face.
        EXPECT_EQ(Colours(faded), (std::set<std::uint32_t>{kGrey, 0xBF4040}));  // alpha 127
    }
}

TEST(TextMark, BlankTextRecordsAnEmptyRectangle) {
    for (const char* text : {"", " ", "     "}) {
        SCOPED_TRACE(std::string("'") + text + "'");
        PhotoBuffer canvas = Canvas(50, 20);
        const PhotoBuffer before = canvas;
        TextMarkSettings settings = Mark(4);
        settings.offsetX = 9000;
        // Even with an offset of 9000 and a 50% request, blank or whitespace-only text changes
        // nothing: no drawing, no reset of offsets, no rewritten font.
        const MarkOutcome outcome = Draw(canvas, text, settings, 50);
        EXPECT_EQ(outcome.rect, MarkRect{});
        EXPECT_FALSE(outcome.requestUsed);
        EXPECT_FALSE(outcome.offsetsReset);
        EXPECT_EQ(settings.offsetX, 9000);
        EXPECT_EQ(settings.font, kTahoma);
        EXPECT_EQ(canvas, before);
    }
}

TEST(TextMark, ResizeRequestRewritesTheFontSize) {
    const struct {
        std::string font;
        int percent;
        std::string rewritten;
    } cases[] = {
        {kTahoma, 50, "Tahoma, 10, not Bold 400, not Italic"},
        {kTahoma, 155, "Tahoma, 31, not Bold 400, not Italic"},
        {"Tahoma, 9, Bold 700, Italic", 150, "Tahoma, 13, Bold 700, Italic"},
    };
    // The new size is the old size times the percentage, truncated: 20 at 50% is 10, 20 at 155% is
    // 31, and 9 at 150% is 13.5, which becomes 13. The rewritten string spells out the weight,
    // such as 400 or 700.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewritten);
        PhotoBuffer canvas = Canvas(200, 80);
        TextMarkSettings settings = Mark(0, c.font);
        const MarkOutcome outcome = Draw(canvas, "Size", settings, c.percent);
        EXPECT_TRUE(outcome.requestUsed);
        EXPECT_EQ(settings.font, c.rewritten);
    }
    // The new size is the one drawn.
    PhotoBuffer large = Canvas(200, 80), half = Canvas(200, 80);
    TextMarkSettings big = Mark(0, "Tahoma, 40, not Bold, not Italic"), small = big;
    // At position 0 the rectangle starts at the top, so its bottom gives the mark's height.
    const int fullHeight = Draw(large, "Size", big).rect.bottom;
    const int halfHeight = Draw(half, "Size", small, 50).rect.bottom;
    // Halving the size must about halve the height, within 3 pixels.
    EXPECT_NEAR(halfHeight * 2, fullHeight, 3);
}

TEST(TextMark, AMarkWhollyOffTheCanvasComesBackToItsAnchor) {
    const struct {
        int position, offsetX, offsetY;
        bool reset;
    } cases[] = {
        {0, 5000, 0, true}, {8, 0, 400, true}, {4, -400, 0, true},
        {2, 30, 0, false},  // partly on the canvas
        {6, 0, 0, false},
    };
    // Offsets that move the mark wholly off the 150x60 canvas are set back to 0 and reported. A
    // mark that is only partly off, like position 2 shifted 30 to the right, keeps its offsets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        PhotoBuffer canvas = Canvas(150, 60), anchored = Canvas(150, 60);
        TextMarkSettings settings = Mark(c.position);
        settings.offsetX = c.offsetX, settings.offsetY = c.offsetY;
        const MarkOutcome outcome = Draw(canvas, "Back", settings);
        EXPECT_EQ(outcome.offsetsReset, c.reset);
        EXPECT_EQ(settings.offsetX, c.reset ? 0 : c.offsetX);
        EXPECT_EQ(settings.offsetY, c.reset ? 0 : c.offsetY);
        // After a reset, the rectangle and pixels must equal a drawing made at the plain anchor.
        if (!c.reset) continue;
        TextMarkSettings atAnchor = Mark(c.position);
        EXPECT_EQ(Draw(anchored, "Back", atAnchor).rect, outcome.rect);
        EXPECT_EQ(canvas, anchored);
    }
}

TEST(TextMark, LinesStackDownward) {
    PhotoBuffer one = Canvas(150, 120), two = Canvas(150, 120);
    TextMarkSettings settings = Mark(0);
    // No descenders: each mark ends on its last baseline, one line step apart.
    const MarkRect single = Draw(one, "TOP", settings).rect;
    // The newline starts a second line below the first; BOTTOM is wider than TOP, so the rectangle
    // widens too.
    const MarkRect stacked = Draw(two, "TOP\nBOTTOM", settings).rect;
    EXPECT_GE(stacked.bottom - single.bottom, 24);  // a 20-point line is about 27 pixels
    EXPECT_LE(stacked.bottom - single.bottom, 32);
    EXPECT_GT(stacked.right, single.right);
    // The first line is drawn where it is drawn alone.
    for (int y = 0; y < single.bottom; ++y)
        for (int x = 0; x < single.right; ++x)
            ASSERT_EQ(Pixel(two, x, y), Pixel(one, x, y)) << x << "," << y;
}

}  // namespace
}  // namespace km::imaging
