// Colour management with lcms2: embedded ICC profiles to sRGB.
#pragma once
#include <cstdint>
#include <span>

#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// Converts the pixels from the given RGB or grey profile to sRGB in place (perceptual intent,
/// alpha untouched). False, with the pixels unchanged, when the profile does not open, is of
/// another colour space, or is grey while the picture has colour. cancel is asked between rows;
/// false too when it stopped the conversion (the pixels then partly converted).
bool ConvertToSrgb(Bitmap& bitmap, std::span<const std::uint8_t> iccProfile, const CancelToken& cancel = {});
/// True when the profile opens and its description contains "sRGB".
bool IccProfileNamesSrgb(std::span<const std::uint8_t> iccProfile);

}  // namespace km::platform
