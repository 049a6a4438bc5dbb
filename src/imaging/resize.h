// Target size, scaling of the decoded source (optionally in several passes) and repair of
// the outer pixels that the scaled drawing leaves uneven.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/raster.h"

namespace km::imaging {

struct Size {
    int width = 0, height = 0;
    friend bool operator==(Size, Size) = default;
};

/// The resize options. axis 0 puts the length on the long side, 1 on the short side; the
/// vertical rule replaces axis and length for pictures shown upright.
struct ResizeRule {
    bool enabled = true;
    int axis = 0;
    int length = 640;
    bool verticalEnabled = false;
    int verticalAxis = 0;
    int verticalLength = 640;
};

/// The size the source is scaled to; the source size when the rule is off. The side that does
/// not get the length keeps the aspect ratio, rounded half up.
Size ComputeTargetSize(const ResizeRule& rule, int sourceWidth, int sourceHeight, bool isLandscape);

/// 1, 2 or 3: several passes only with multiPass and a reduction by more than half in both axes.
int ResizePassCount(int sourceWidth, int sourceHeight, int width, int height, bool multiPass);

/// The source scaled to width x height with resizeAlgorithm 0..3 (nearest, bilinear, bicubic,
/// bicubic). afterPass runs after every pass; when it returns false the result is empty. cancel
/// is asked between rows of every pass; once it says so the passes stop and the result is empty.
/// Empty too for an empty source or size. Throws only std::bad_alloc.
PhotoBuffer ResizeSource(const platform::Bitmap& source, int width, int height, int algorithm,
                         bool multiPass, const std::function<bool()>& afterPass = {},
                         const platform::CancelToken& cancel = {});

/// ResizeSource's single pass for an opaque BGRA source that comes a few rows at a time, top
/// row first: only the rows the filter still needs and the source's outer edges are held, and
/// the result has the same bytes ResizeSource gives for the whole source.
class RowFedResize {
public:
    /// True when ResizeSource scales this in one pass that this class reproduces (a reduction).
    static bool Handles(int sourceWidth, int sourceHeight, int width, int height, bool multiPass);
    /// Throws std::bad_alloc when the result does not fit.
    RowFedResize(int sourceWidth, int sourceHeight, int width, int height, int algorithm);
    /// The next count source rows, stride bytes apart; false when cancel stopped it.
    bool Feed(const std::uint8_t* rows, std::ptrdiff_t stride, int count, const platform::CancelToken& cancel = {});
    /// The result once every source row came; empty otherwise.
    PhotoBuffer Finish();

private:
    bool IsOuterRow(int memoryRow) const;
    std::uint8_t* OuterRow(int memoryRow);

    int W_, H_;
    int received_ = 0;
    int lowRows_ = 0, highRowsFrom_ = 0;          // memory rows kept whole
    int leftColumns_ = 0, rightColumnsFrom_ = 0;  // columns kept of every row
    std::vector<std::uint8_t> edges_, outerRows_;
    PhotoBuffer out_;
    platform::RowFedDrawing drawing_;
};

/// Recomputes the two outermost rows and columns of dst as area means of source (its colour bytes).
void RepairBorder(const platform::ArgbView& source, PhotoBuffer& dst);
/// The same from a 24-bit source.
void RepairBorder(const PhotoBuffer& source, PhotoBuffer& dst);

}  // namespace km::imaging
