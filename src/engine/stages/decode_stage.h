// The decode stage of a photo's chain.
#pragma once
#include <filesystem>
#include <optional>

#include "engine/conversion_options.h"
#include "imaging/photo_buffer.h"
#include "imaging/resize.h"
#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::engine {

/// A source as the decode stage gives it: already reduced to its target where a JPEG's rows
/// went straight into the resampler, else the whole decoded picture.
struct DecodedSource {
    std::optional<imaging::PhotoBuffer> reduced;
    platform::Bitmap whole;
    bool IsEmpty() const { return reduced ? reduced->IsEmpty() : whole.IsEmpty(); }
};

/// What the decode stage needs to know of the source and its target.
struct DecodeRequest {
    std::filesystem::path source;
    bool isJpeg = false;
    bool isSrgb = false;
    imaging::Size sourceSize, target;
    bool allowReducedDecoding = true;  // a strong reduction may decode a JPEG at 1/2..1/8 scale
};

/// Decodes the source for its target; an empty picture when it could not be decoded or cancel
/// stopped it.
DecodedSource DecodeSource(const DecodeRequest& request, const ConversionOptions& options,
                           const platform::CancelToken& cancel);

}  // namespace km::engine
