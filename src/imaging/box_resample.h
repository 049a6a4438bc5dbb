// Fixed-point box resampling, with which frame pieces are shrunk or stretched.
#pragma once
#include "imaging/photo_buffer.h"

namespace km::imaging {

/// src shrunk or stretched to width x height; every destination pixel is the box-weighted sum of
/// the source pixels it covers, weights in 1/4096, the sum truncated. Empty for an empty source or size.
PhotoBuffer BoxResample(const PhotoBuffer& src, int width, int height);

}  // namespace km::imaging
