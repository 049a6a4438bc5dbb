#include "engine/marks_stage.h"

#include <optional>

#include "engine/image_io.h"
#include "imaging/image_marks.h"
#include "imaging/text_marks.h"
#include "metadata/mark_text.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::engine {

bool DrawImageMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas, MarkResizeRequest& request,
                    imaging::MarkRectTable& rects, std::vector<MarkWarning>* warnings) {
    bool offsetsReset = false;
    for (int k = 0; k < 4; ++k) {
        const int i = 2 * k;
        rects[imaging::ImageMarkSlot(k)] = {};
        if (!options.markEnabled[i]) continue;
        SignatureMark& mark = options.marks[i];
        // The mark picture keeps its alpha: no colour management, as the decoder gives it.
        const std::filesystem::path path = platform::AnsiToUtf8(mark.SourceAnsi());
        platform::ForgetRefusedPicture();
        const platform::Bitmap picture = path.empty() ? platform::Bitmap{} : LoadSourceBitmap(path, true);
        if (picture.IsEmpty() && warnings != nullptr) {
            // A picture over the budget is left out like an unreadable one, but said so.
            const auto refused = platform::LastRefusedPicture();
            const bool overLimit = refused && refused->pixelLimit > 0;
            warnings->push_back({i, path.empty()   ? MarkWarning::Reason::NoPicture
                                    : overLimit    ? MarkWarning::Reason::PictureOverLimit
                                                   : MarkWarning::Reason::PictureUnreadable,
                                 path, overLimit ? refused : std::nullopt});
        }
        imaging::ImageMarkSettings settings{mark.markPosition, mark.markOffsetX, mark.markOffsetY,
                                            mark.markTransparency, options.imageMarkWidth[k],
                                            options.imageMarkHeight[k]};
        std::optional<imaging::MarkSize> size;
        if (request.markIndex == i) size = imaging::MarkSize{request.first, request.second};
        const imaging::MarkOutcome outcome = imaging::DrawImageMark(canvas, picture, settings, size);
        if (outcome.requestUsed) request.markIndex = -1;
        mark.markOffsetX = settings.offsetX;
        mark.markOffsetY = settings.offsetY;
        options.imageMarkWidth[k] = settings.widthPercent;
        options.imageMarkHeight[k] = settings.heightPercent;
        rects[imaging::ImageMarkSlot(k)] = outcome.rect;
        offsetsReset |= outcome.offsetsReset;
    }
    return offsetsReset;
}

bool DrawTextMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas, const metadata::PhotoInfo& info,
                   const std::filesystem::path& source, MarkResizeRequest& request,
                   imaging::MarkRectTable& rects, std::vector<MarkWarning>* warnings) {
    bool offsetsReset = false;
    const platform::UiLanguage language = platform::CurrentUiLanguage();
    for (int k = 0; k < 4; ++k) {
        const int i = 2 * k + 1;
        rects[imaging::TextMarkSlot(k)] = {};
        if (!options.markEnabled[i]) continue;
        SignatureMark& mark = options.marks[i];
        const std::string text =
            metadata::ExpandMarkText(mark.SourceAnsi(), mark.markTextClass, info, source, language);
        if (metadata::IsBlankMarkText(text) && warnings != nullptr) warnings->push_back({i, MarkWarning::Reason::EmptyText, {}, std::nullopt});
        imaging::TextMarkSettings settings{mark.markKind,      mark.markPosition, mark.markOffsetX,
                                           mark.markOffsetY,   mark.markTransparency, mark.FontAnsi(),
                                           mark.markColor,     mark.markShadow != 0, mark.markShadowColor};
        std::optional<int> percent;
        if (request.markIndex == i) percent = request.first;
        const imaging::MarkOutcome outcome = imaging::DrawTextMark(canvas, text, settings, percent, language);
        if (outcome.requestUsed) {
            request.markIndex = -1;
            mark.SetFontAnsi(settings.font);
        }
        mark.markOffsetX = settings.offsetX;
        mark.markOffsetY = settings.offsetY;
        rects[imaging::TextMarkSlot(k)] = outcome.rect;
        offsetsReset |= outcome.offsetsReset;
    }
    return offsetsReset;
}

}  // namespace km::engine
