/*
 * Draws one image mark and reports what it did. The position comes from AnchorImageMark at the
 * picture's own size, and an optional pixel resize request is first turned into stored
 * percentages, which then give the drawn size. A mark lying wholly off the canvas has its offsets
 * zeroed in the settings. The caller learns of this, and of the drawn rectangle, through the
 * returned outcome.
 */
#include "imaging/image_marks.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/draw_scaled.h"

namespace km::imaging {
namespace {

// Percentages come from stored settings: keep absurd ones from overflowing an int.
int RoundHalfUp(double value) {
    return static_cast<int>(std::clamp(std::floor(value + 0.5), -1e9, 1e9));
}

// Truncates toward zero: a request of 199 for a picture 200 wide gives 99.5, stored as 99.
int PercentOf(int requested, int own) {
    return static_cast<int>(std::clamp(static_cast<double>(requested) / own * 100.0, -1e9, 1e9));
}

}  // namespace

MarkOutcome DrawImageMark(PhotoBuffer& canvas, const platform::Bitmap& picture,
                          ImageMarkSettings& settings, std::optional<MarkSize> resizeRequest) {
    MarkOutcome outcome;
    if (picture.IsEmpty()) return outcome;
    const int iw = picture.Width(), ih = picture.Height();
    const int canvasWidth = canvas.Width(), canvasHeight = canvas.Height();
    // The anchor is computed before any resize, so it uses the unscaled picture size, not dw and
    // dh.
    MarkPoint at = AnchorImageMark(settings.position, canvasWidth, canvasHeight, iw, ih,
                                   settings.offsetX, settings.offsetY);
    if (resizeRequest) {
        settings.widthPercent = PercentOf(resizeRequest->width, iw);
        settings.heightPercent = PercentOf(resizeRequest->height, ih);
        outcome.requestUsed = true;
    }
    // For example, 50 percent of 101 pixels is 50.5, rounded to 51.
    const int dw = RoundHalfUp(settings.widthPercent / 100.0 * iw);
    const int dh = RoundHalfUp(settings.heightPercent / 100.0 * ih);
    if (IsWhollyOffCanvas(at.x, at.y, dw, dh, canvasWidth, canvasHeight)) {
        // Dragged out of sight: bring it back to its anchor rather than lose it.
        at.x -= settings.offsetX;
        at.y -= settings.offsetY;
        settings.offsetX = settings.offsetY = 0;
        outcome.offsetsReset = true;
    }
    const float opacity = std::clamp((100 - settings.transparency) / 100.0f, 0.0f, 1.0f);
    if (opacity > 0 && !canvas.IsEmpty())
        platform::DrawScaled(picture.View(), {0, 0, iw, ih}, canvas.View(),
                             {static_cast<float>(at.x), static_cast<float>(at.y),
                              static_cast<float>(dw), static_cast<float>(dh)},
                             platform::Interpolation::HighQualityBicubic, opacity);
    outcome.rect = {at.x, at.y, at.x + dw, at.y + dh};
    return outcome;
}

}  // namespace km::imaging
