// Enhanced metafiles: enough of the format to show the pictures people save as EMF.
#pragma once
#include <cstdint>
#include <span>

#include "platform/graphics/raster.h"

namespace km::platform {

/// True when the bytes start like an enhanced metafile (EMR_HEADER with the " EMF" signature).
bool LooksLikeEmf(std::span<const std::uint8_t> bytes);
/// Renders the metafile at its frame size in pixels (96 dpi) on white; an empty Bitmap
/// when the data is not a usable metafile. Never reads outside the span.
Bitmap DecodeEmf(std::span<const std::uint8_t> bytes);

}  // namespace km::platform
