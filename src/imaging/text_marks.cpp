/*
 * Turns one text mark's ANSI text and font description into UTF-8 text and two platform text
 * styles, measures the text, anchors it on the canvas and draws it. DrawTextMark fills a TextPass
 * with a styled and a plain style, then sizes the mark either by its ink box (installed face) or
 * by its measured extent. It anchors the mark through AnchorTextMark, draws an optional shadow
 * first and the text over it. It may rewrite settings.font and the offsets, and reports those
 * changes in MarkOutcome.
 */
#include "imaging/text_marks.h"

#include <algorithm>
#include <climits>

#include "imaging/font_description.h"
#include "platform/codepage.h"
#include "platform/graphics/text_render.h"

namespace km::imaging {
namespace {

using platform::HorizontalAlign;
using platform::TextBox;
using platform::TextStyle;
using platform::VerticalAlign;

// Layout boxes reach this far beyond the canvas so that no line is ever cut or wrapped.
constexpr int kLayoutReach = 2560;

// Only the space character counts as blank, so tabs or newlines make a text drawable; an empty
// view is blank because all_of holds on an empty range.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Out-of-range results become INT_MIN or INT_MAX instead of wrapping, for example a huge offset
// added to a layout edge.
int Saturate(long long value) {
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Any column other than 1 or 2, including out-of-range ones, aligns left.
HorizontalAlign AlignForColumn(int column) {
    return column == 1   ? HorizontalAlign::Center
           : column == 2 ? HorizontalAlign::Right
                         : HorizontalAlign::Left;
}

// Any row other than 1 or 2 aligns to the top.
VerticalAlign AlignForRow(int row) {
    return row == 1 ? VerticalAlign::Center : row == 2 ? VerticalAlign::Bottom : VerticalAlign::Top;
}

// The horizontal extent of the layout box; the vertical one comes from the placed mark.
TextBox LayoutBox(int column, int canvasWidth, int offsetX) {
    // Left marks start at the canvas edge. For the other columns the box reaches kLayoutReach to
    // the left: column 2 ends exactly at canvasWidth, and column 1 on a 640-wide canvas spans
    // -2560..3200, so its centre stays at 320.
    const int left = column == 0 ? 0 : -kLayoutReach;
    const int width = canvasWidth + (column == 2 ? kLayoutReach : 2 * kLayoutReach);
    return {Saturate(static_cast<long long>(left) + offsetX), 0, width, 0};
}

// How one mark is drawn: its face installed (styled, faded, ink-sized) or plain.
struct TextPass {
    std::string text;  // UTF-8
    bool installed = false;
    TextStyle styled, plain;
    int alpha = 255;
    int column = 0, row = 0;

    void Draw(PhotoBuffer& canvas, TextBox box, std::uint32_t colorRef) const {
        // COLORREF keeps red in the low byte: 0x00FF8000 gives red 0, green 0x80, blue 0xFF.
        const auto red = static_cast<std::uint8_t>(colorRef & 0xFF);
        const auto green = static_cast<std::uint8_t>(colorRef >> 8 & 0xFF);
        const auto blue = static_cast<std::uint8_t>(colorRef >> 16 & 0xFF);
        if (installed)
            platform::DrawText(canvas.View(), text, styled, box, AlignForColumn(column),
                               VerticalAlign::Top, red, green, blue, alpha);
        else  // the plain path knows no transparency
            platform::DrawText(canvas.View(), text, plain, box, AlignForColumn(column),
                               AlignForRow(row), red, green, blue, 255);
    }
};

}  // namespace

int FontHeightPixels(int sizePoints) {
    // The product is taken in long long so that points times dpi cannot overflow before the
    // division truncates.
    return static_cast<int>(static_cast<long long>(sizePoints) * platform::kTextDpi / 72);
}

MarkOutcome DrawTextMark(PhotoBuffer& canvas, std::string_view textAnsi, TextMarkSettings& settings,
                         std::optional<int> resizePercent, platform::UiLanguage language) {
    return DrawTextMark(canvas, textAnsi, settings, resizePercent, language, platform::AnsiCodePage(language));
}

MarkOutcome DrawTextMark(PhotoBuffer& canvas, std::string_view text, TextMarkSettings& settings,
                         std::optional<int> resizePercent, platform::UiLanguage language,
                         platform::CodePage codePage) {
    MarkOutcome outcome;
    // Returns before the font is parsed, so settings stay untouched and requestUsed stays false.
    if (IsBlank(text)) return outcome;
    FontDescription font = ParseFontDescription(settings.font, codePage);
    if (resizePercent) {
        // Truncates: 15 points at 50 % becomes 7. The new size is written back to settings.font,
        // and requestUsed reports that the request was applied.
        font.sizePoints = Saturate(static_cast<long long>(font.sizePoints) * *resizePercent / 100);
        settings.font = FormatFontDescription(font);
        outcome.requestUsed = true;
    }
    TextPass pass;
    pass.text = platform::AnsiToUtf8(text, codePage);
    const std::string face = platform::AnsiToUtf8(font.face, codePage);
    pass.installed = platform::IsFontInstalled(face);
    const bool antiAliased = settings.kind == 1;
    pass.plain = {face, static_cast<double>(FontHeightPixels(font.sizePoints)), false, false,
                  antiAliased, platform::DefaultFontFamily(language)};
    pass.styled = {face, font.sizePoints * static_cast<double>(platform::kTextDpi) / 72.0,
                   DrawsBold(font), font.italic, antiAliased, {}};
    // Transparency 30 gives 0.7 * 255 = 178.5, truncated to 178. Percentages outside 0..100 clamp
    // to 0 or 255.
    pass.alpha = std::clamp(static_cast<int>((100 - settings.transparency) / 100.0 * 255), 0, 255);
    // Drawn by the same column and row the anchor uses, also for a position outside 0..8.
    pass.column = MarkColumn(settings.position);
    pass.row = MarkRow(settings.position);

    // The measured extent bounds the ink scan; an installed face is then sized by its ink.
    const platform::TextExtent extent = platform::MeasureText(pass.text, pass.plain);
    // Plain faces keep the measured extent and a zero bearing.
    int w = extent.width, h = extent.height, bearing = 0;
    if (pass.installed) {
        const platform::InkBox ink =
            platform::ScanInkBox(pass.text, pass.styled, pass.alpha, extent);
        w = ink.width, h = ink.height, bearing = ink.leftBearing;
    }

    TextBox box = LayoutBox(pass.column, canvas.Width(), settings.offsetX);
    const MarkPoint at = AnchorTextMark(settings.position, canvas.Width(), canvas.Height(), w, h,
                                        settings.offsetX, settings.offsetY);
    if (IsWhollyOffCanvas(at.x, at.y, w, h, canvas.Width(), canvas.Height())) {
        // Removes the offsetX that LayoutBox added, so the box matches the zeroed offsets used for
        // the second anchoring.
        box.left = Saturate(static_cast<long long>(box.left) - settings.offsetX);
        settings.offsetX = settings.offsetY = 0;
        outcome.offsetsReset = true;
    }
    const MarkPoint placed = AnchorTextMark(settings.position, canvas.Width(), canvas.Height(), w,
                                            h, settings.offsetX, settings.offsetY);
    // Right-aligned text may start left of its box edge: the recorded rectangle includes that.
    outcome.rect = {placed.x - (pass.column == 2 ? bearing : 0), placed.y, placed.x + w,
                    placed.y + h};
    box.top = placed.y;
    box.height = h;

    // The shadow is drawn one pixel right and down before the main text, so the text covers it
    // wherever they overlap.
    if (settings.shadow)
        pass.Draw(canvas, {box.left + 1, box.top + 1, box.width, box.height}, settings.shadowColor);
    pass.Draw(canvas, box, settings.color);
    return outcome;
}

}  // namespace km::imaging
