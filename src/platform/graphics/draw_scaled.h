// Scaled drawing of one picture into another: our own replacement for the platform's
// DrawImage with an interpolation mode. Separable filtering with precomputed weights.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// The interpolation modes the resize offers, numbered as the options store them.
enum class Interpolation : int { NearestNeighbor = 5, HighQualityBilinear = 6, HighQualityBicubic = 7 };

struct RectF {
    float x = 0, y = 0, width = 0, height = 0;
};

struct RectI {
    int x = 0, y = 0, width = 0, height = 0;
};

/// Draws srcRect of src (straight alpha) scaled into dstRect of dst, blending by alpha times
/// opacity and by how much of each destination pixel dstRect covers; pixels outside are untouched.
/// Samples beyond srcRect repeat its edge pixels. Reductions in modes 6 and 7 average the whole
/// footprint of each destination pixel. An empty or non-finite rectangle draws nothing.
/// cancel is asked between rows; false when it stopped the drawing (dst then partly drawn).
bool DrawScaled(const ArgbView& src, RectI srcRect, const RasterView& dst, RectF dstRect,
                Interpolation mode, float opacity = 1.0f, const CancelToken& cancel = {});

/// The same for an opaque 24-bit BGR source.
bool DrawScaled(const RasterView& src, RectI srcRect, const RasterView& dst, RectF dstRect,
                Interpolation mode, float opacity = 1.0f, const CancelToken& cancel = {});

/// DrawScaled of a whole opaque BGRA source into dstRect, for a source that arrives a few rows
/// at a time, top row first, so that it never has to be held whole. Each destination row is
/// drawn once the source rows it reads have come, with the same bytes DrawScaled gives.
class RowFedDrawing {
public:
    RowFedDrawing(int srcWidth, int srcHeight, const RasterView& dst, RectF dstRect, Interpolation mode);
    ~RowFedDrawing();
    RowFedDrawing(const RowFedDrawing&) = delete;
    RowFedDrawing& operator=(const RowFedDrawing&) = delete;
    /// The next count source rows, stride bytes apart. cancel is asked between rows; false
    /// when it stopped the drawing.
    bool Feed(const std::uint8_t* rows, std::ptrdiff_t stride, int count, const CancelToken& cancel = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace km::platform
