#include "engine/stages/resize_stage.h"

#include "imaging/resize.h"

namespace km::engine {

namespace {

// Resize stages as stepsPerFile counts them: one for the single pass; multi-pass adds four
// for two passes and eight for three, spread over the passes.
int StepsForPass(int passes, int pass) {
    if (passes <= 1) return 0;
    const int extra = passes == 2 ? 4 : 8;
    return extra / passes + (pass < extra % passes ? 1 : 0);
}

}  // namespace

imaging::PhotoBuffer ResizeDecoded(DecodedSource decoded, imaging::Size target, const ConversionOptions& options,
                                   const StageSteps& steps, const platform::CancelToken& cancel) {
    if (decoded.reduced) {
        if (!steps.step(StepsForPass(1, 0))) return {};  // the one pass
        return std::move(*decoded.reduced);
    }
    const platform::Bitmap& source = decoded.whole;
    const bool multiPass = options.multiPassResize != 0;
    const int passes = imaging::ResizePassCount(source.Width(), source.Height(), target.width, target.height, multiPass);
    if (passes == 3) steps.addSteps(4);
    int pass = 0;
    // The decoded source, the largest allocation of the call, goes when this returns.
    return imaging::ResizeSource(source, target.width, target.height, options.resizeAlgorithm, multiPass,
                                 [&] { return steps.step(StepsForPass(passes, pass++)); }, cancel);
}

}  // namespace km::engine
