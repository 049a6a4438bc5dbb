// The mark stages of the pipeline: image marks 1-4, then text marks 1-4, drawn on the result
// canvas with the corrections they make written back into the options.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/run_observer.h"
#include "imaging/marks.h"
#include "imaging/photo_buffer.h"
#include "metadata/photo_info.h"

namespace km::engine {

/// A size change for one mark asked by the preview window: image marks take (width, height)
/// in percent, text marks take first as the new font size percentage.
struct MarkResizeRequest {
    int markIndex = -1;  // index into ConversionOptions::marks; -1: none
    int first = 0, second = 0;
};

/// While one lives, each image mark's picture is decoded once and shared by every photo and
/// worker (until its file changes); a run holds one for its whole length.
class MarkPicturesForRun {
public:
    MarkPicturesForRun();
    ~MarkPicturesForRun();
    MarkPicturesForRun(const MarkPicturesForRun&) = delete;
    MarkPicturesForRun& operator=(const MarkPicturesForRun&) = delete;
};

/// Draws the enabled image marks; true when a mark's offsets were reset because it lay wholly
/// outside the canvas (the signature page then shows the new offsets). Marks left out are
/// added to warnings when given.
bool DrawImageMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas,
                    MarkResizeRequest& request, imaging::MarkRectTable& rects,
                    std::vector<MarkWarning>* warnings = nullptr);
/// Draws the enabled text marks with their placeholders expanded from info; same result.
bool DrawTextMarks(ConversionOptions& options, imaging::PhotoBuffer& canvas, const metadata::PhotoInfo& info,
                   const std::filesystem::path& source, MarkResizeRequest& request,
                   imaging::MarkRectTable& rects, std::vector<MarkWarning>* warnings = nullptr);

}  // namespace km::engine
