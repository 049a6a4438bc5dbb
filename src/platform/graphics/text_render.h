// Text on 24-bit pictures: which faces are installed, how large a text is and where its ink
// lies, and drawing it into a layout box. Text is UTF-8; sizes are pixels at kTextDpi.
//
// Fonts need Qt's GUI application. The first call that needs fonts creates one when none
// exists (the offscreen platform when the environment names no display) on the calling
// thread, which Qt then treats as its GUI thread, and registers the faces shipped in
// /usr/share/wine/fonts (Tahoma among them). Later calls may come from any thread; painting
// on separate pictures from several threads is safe. Inside a program that already has a
// QCoreApplication that is not a GUI application no font can be used: every call then
// measures zero and draws nothing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/graphics/raster.h"
#include "platform/ui_language.h"

namespace km::platform {

/// The resolution text sizes in points are converted at.
inline constexpr int kTextDpi = 96;

struct TextStyle {
    std::string face;           // UTF-8, drawn in InstalledFamily(face), else in standIn
    double pixelSize = 0;       // em height in pixels
    bool bold = false;
    bool italic = false;
    bool antiAliased = true;    // false: each pixel is either ink or untouched
    std::string standIn;        // drawn when face is not installed; empty: DefaultFontFamily()
};

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Center, Bottom };

/// A layout box in picture pixels; it may reach far beyond the picture.
struct TextBox {
    int left = 0, top = 0, width = 0, height = 0;
};

struct TextExtent {
    int width = 0, height = 0;
};

/// Where text drawn from the top-left of a box puts its ink (see ScanInkBox).
struct InkBox {
    int width = 0;        // one past the rightmost ink column
    int height = 0;       // one past the lowest ink row
    int leftBearing = 0;  // the first ink column, 0 without ink
};

/// Creates the GUI application and registers the shipped faces when that has not happened;
/// false when fonts cannot be used (another kind of application exists). Call it from
/// main() to choose the thread Qt treats as its GUI thread.
bool PrepareTextRendering();

/// The installed family (shipped faces included) that draws a face: the family with exactly
/// this name, the family this is another name of (나눔고딕 is NanumGothic), or for a usual
/// Windows face the installed face that stands in for it (굴림 is drawn in NanumGothic,
/// Arial in Liberation Sans); empty when there is none.
std::string InstalledFamily(std::string_view faceUtf8);
/// True when InstalledFamily finds one.
bool IsFontInstalled(std::string_view faceUtf8);

/// The family that stands in for a face that is not installed: NanumGothic for Korean,
/// Tahoma otherwise; Hangul missing from a face always comes from NanumGothic.
std::string DefaultFontFamily(UiLanguage language);
/// The same for CurrentUiLanguage().
std::string DefaultFontFamily();

/// The box DrawText's calculation gives: the widest line's advance (rounded up) by the
/// height of the lines at the font's line spacing. Lines are split at '\n'; empty text is 0 x 0.
TextExtent MeasureText(std::string_view textUtf8, const TextStyle& style);

/// Draws the lines (split at '\n') in the box: each line aligned on its own, the block of
/// lines placed by vertical; ink is clipped to the box and the picture. Colour is blended by
/// the glyph coverage times alpha (0..255); alpha 0 or an empty box changes nothing.
void DrawText(const RasterView& picture, std::string_view textUtf8, const TextStyle& style,
              TextBox box, HorizontalAlign horizontal, VerticalAlign vertical,
              std::uint8_t red, std::uint8_t green, std::uint8_t blue, int alpha);

/// Draws the text black at alpha from the top-left of a white picture of twice the extent
/// and reads its ink: width = 1 + the last column in 1 .. w + w/3 with a non-white pixel in
/// rows 0 .. h + h/10 - 1; height = 1 + the last row in 1 .. h + h/10 with one in columns
/// 0 .. w + w/10 - 1 (w x h = extent); leftBearing = the first non-white column. No ink in a
/// range leaves width or height 1 (0 for an empty extent).
InkBox ScanInkBox(std::string_view textUtf8, const TextStyle& style, int alpha, TextExtent extent);

}  // namespace km::platform
