// Image marks: a picture with transparency (a logo) drawn onto the result canvas at one of
// nine anchors, scaled by percentages and faded by the mark's transparency.
#pragma once
#include <optional>

#include "imaging/marks.h"
#include "imaging/photo_buffer.h"
#include "platform/graphics/raster.h"

namespace km::imaging {

/// The settings of one image mark that drawing reads and may correct.
struct ImageMarkSettings {
    int position = 0;            // anchor 0..8
    int offsetX = 0, offsetY = 0;
    int transparency = 0;        // percent; 100 is invisible
    int widthPercent = 100, heightPercent = 100;
};

/// Draws picture (decoded by the caller, straight alpha) onto canvas with high-quality
/// bicubic scaling. The anchor uses the picture's own size; the drawn size is the
/// percentages of it, rounded half up. A resize request (pixels) first rewrites the
/// percentages as (int)(requested / own size * 100). A mark wholly off the canvas has its
/// offsets reset to 0 and is drawn at its anchor. An empty picture draws nothing, changes
/// nothing and records an empty rectangle.
MarkOutcome DrawImageMark(PhotoBuffer& canvas, const platform::Bitmap& picture,
                          ImageMarkSettings& settings,
                          std::optional<MarkSize> resizeRequest = std::nullopt);

}  // namespace km::imaging
