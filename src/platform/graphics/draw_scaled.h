// Scaled drawing of one picture into another: our own replacement for the platform's
// DrawImage with an interpolation mode. Separable filtering with precomputed weights.
#pragma once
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

}  // namespace km::platform
