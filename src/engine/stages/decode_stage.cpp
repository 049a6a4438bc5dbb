#include "engine/stages/decode_stage.h"

#include "engine/image_io.h"

namespace km::engine {

namespace {

// Reduced-scale JPEG decoding is only worth it for a strong reduction; decoding to at least
// twice the target keeps the filtered resize doing the real work (and the result close to
// the full-size path).
DecodeHint HintFor(const ConversionOptions& options, imaging::Size source, imaging::Size target) {
    if (!options.resizeEnabled || options.multiPassResize || options.resizeAlgorithm == 0) return {};
    if (target.width * 4 > source.width || target.height * 4 > source.height) return {};
    return {target.width * 2, target.height * 2};
}

}  // namespace

DecodedSource DecodeSource(const DecodeRequest& request, const ConversionOptions& options,
                           const platform::CancelToken& cancel) {
    const DecodeHint hint =
        request.allowReducedDecoding ? HintFor(options, request.sourceSize, request.target) : DecodeHint{};
    DecodedSource decoded;
    // A reduction in one pass takes the decoded rows as they come: the full-size picture,
    // the largest allocation of the call, is then never made.
    if (options.resizeEnabled && request.isJpeg)
        decoded.reduced = LoadResizedSource(request.source, request.isSrgb, hint, request.target,
                                            options.resizeAlgorithm, options.multiPassResize != 0, cancel);
    if (!decoded.reduced) decoded.whole = LoadSourceBitmap(request.source, request.isSrgb, hint, cancel);
    return decoded;
}

}  // namespace km::engine
