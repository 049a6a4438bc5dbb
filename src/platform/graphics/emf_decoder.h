// Enhanced metafiles: enough of the format to show the pictures people save as EMF.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "platform/graphics/raster.h"

namespace km::platform {

/// True when the bytes start like an enhanced metafile (EMR_HEADER with the " EMF" signature).
bool LooksLikeEmf(std::span<const std::uint8_t> bytes);

struct EmfPictureSize {
    int width = 0, height = 0;
};
/// Largest width or height DecodeEmf renders; bigger frames give an empty Bitmap.
inline constexpr int kMaxEmfSidePx = kMaxPictureSide;
/// The size DecodeEmf renders at (the header's frame at 96 dpi), read from the header alone;
/// nothing when the header is unusable or the size is zero or beyond kMaxEmfSidePx.
std::optional<EmfPictureSize> EmfSizeFromHeader(std::span<const std::uint8_t> bytes);
/// Renders the metafile at its frame size in pixels (96 dpi) on white; an empty Bitmap
/// when the data is not a usable metafile. Never reads outside the span. Text is drawn only
/// while a QGuiApplication exists (fonts need it); EMF+ records are not played.
Bitmap DecodeEmf(std::span<const std::uint8_t> bytes);

}  // namespace km::platform
