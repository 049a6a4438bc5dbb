// Text marks: one or more lines (the shooting date, camera settings...) drawn onto the
// result canvas at one of nine anchors, with an optional shadow one pixel right and down.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imaging/marks.h"
#include "imaging/photo_buffer.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::imaging {

/// The settings of one text mark that drawing reads and may correct.
struct TextMarkSettings {
    int kind = 1;                    // 1 anti-aliased, 2 one bit per pixel
    int position = 0;                // anchor 0..8
    int offsetX = 0, offsetY = 0;
    int transparency = 0;            // percent; applies only to installed faces
    std::string font;                // font description in the text's code page
    std::uint32_t color = 0;         // COLORREF 0x00BBGGRR
    bool shadow = false;
    std::uint32_t shadowColor = 0;   // COLORREF
};

/// Text sizes at the canvas resolution: a font height of -(points * dpi / 72) pixels.
int FontHeightPixels(int sizePoints);

/// Draws the already expanded text (ANSI code page of language, '\n' between lines).
/// Text that is empty or only spaces draws nothing and records an empty rectangle. A resize
/// request (a percentage) scales the size in settings.font. An installed face (usual Windows
/// faces count through the faces standing in for them, platform::InstalledFamily) is drawn in
/// its style with the transparency and sized by its ink; any other face is drawn plain
/// (default family, regular, opaque) and sized by its measured extent. A mark wholly off
/// the canvas has its offsets reset to 0 and is drawn at its anchor.
MarkOutcome DrawTextMark(PhotoBuffer& canvas, std::string_view textAnsi, TextMarkSettings& settings,
                         std::optional<int> resizePercent, platform::UiLanguage language);
/// The same for a text and settings.font in codePage (the mark's own).
MarkOutcome DrawTextMark(PhotoBuffer& canvas, std::string_view text, TextMarkSettings& settings,
                         std::optional<int> resizePercent, platform::UiLanguage language,
                         platform::CodePage codePage);

}  // namespace km::imaging
