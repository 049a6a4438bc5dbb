/*
 * Cuts a photo to its print ratio unless cropping is off or a kept length with a frame leaves the
 * cut to the frame stage.
 */
#include "engine/stages/crop_stage.h"

#include "imaging/crop.h"

namespace km::engine {

bool CropPhoto(imaging::PhotoBuffer& photo, const ConversionOptions& options, const platform::CancelToken& cancel) {
    if (!options.cropEnabled || (options.keepResizeValue && options.frameIndex >= 1)) return true;
    return imaging::CropToRatio(photo, options.cropRatio, options.cropArea, cancel);
}

}  // namespace km::engine
