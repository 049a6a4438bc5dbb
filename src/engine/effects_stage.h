// The effect stages of the pipeline in their fixed order, each driven by its options.
#pragma once
#include <functional>

#include "engine/conversion_options.h"
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::engine {

/// Sharpening, blur, emboss, auto level, auto contrast, negative, greyscale, brightness and
/// contrast, each when its option asks for it. stageDone runs after every stage that ran and
/// returns false to stop (cancel); the stages themselves ask cancel between rows. The result is
/// false when either stopped the run (the picture is then partly done).
bool ApplyEffects(const ConversionOptions& options, imaging::PhotoBuffer& photo,
                  const std::function<bool()>& stageDone, const platform::CancelToken& cancel = {});

/// The unsharp-mask amount of the options, or 0 when no sharpening runs.
double SharpenAmount(const ConversionOptions& options);
/// The brightness offset (-1..1) and contrast amount (-127..127) derived from the options.
double BrightnessOffset(int brightness);
int ContrastAmount(int contrast);

}  // namespace km::engine
