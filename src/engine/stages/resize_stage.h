// The resize stage of a photo's chain.
#pragma once
#include <functional>

#include "engine/conversion_options.h"
#include "engine/stages/decode_stage.h"
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::engine {

/// How a stage tells its progress: step(n) after n finished progress stages (false: stop
/// now), addSteps(n) when it finds it has n more than counted beforehand.
struct StageSteps {
    std::function<bool(int stages)> step;
    std::function<void(int stages)> addSteps;
};

/// Brings the decoded source to target in the passes the options ask for (a source reduced
/// while decoding is taken as it is); an empty picture when stopped.
imaging::PhotoBuffer ResizeDecoded(DecodedSource decoded, imaging::Size target, const ConversionOptions& options,
                                   const StageSteps& steps, const platform::CancelToken& cancel);

}  // namespace km::engine
