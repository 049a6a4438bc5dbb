// The crop stage of a photo's chain.
#pragma once
#include "engine/conversion_options.h"
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::engine {

/// Cuts photo to the chosen ratio when cropping is on and no frame keeps the length (the
/// frame stage cuts then); false when cancel stopped it.
bool CropPhoto(imaging::PhotoBuffer& photo, const ConversionOptions& options, const platform::CancelToken& cancel);

}  // namespace km::engine
