// The frame stage of a photo's chain.
#pragma once
#include <optional>

#include "engine/conversion_options.h"
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"
#include "skins/frame_composition.h"
#include "skins/frame_skin.h"

namespace km::engine {

/// Puts photo into skin's frame: cut to and placed in the picture area of framedSize when the
/// length is kept with the frame, else the frame laid around the photo as it is (enlarged for
/// photo-print mode and given back after). An empty picture when cancel stopped the drawing.
imaging::PhotoBuffer FramePhoto(imaging::PhotoBuffer photo, skins::FrameSkin& skin,
                                const std::optional<skins::FramedPictureSize>& framedSize,
                                const ConversionOptions& options, skins::FrameBitmapCache& bitmaps,
                                const platform::CancelToken& cancel);

}  // namespace km::engine
