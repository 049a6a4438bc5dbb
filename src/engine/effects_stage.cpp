#include "engine/effects_stage.h"

#include <algorithm>

#include "imaging/filters.h"
#include "imaging/tone.h"

namespace km::engine {

double SharpenAmount(const ConversionOptions& options) {
    if (options.sharpenEnabled) return options.sharpenLevel * 0.1 + 0.05;
    // The recommended bicubic resize always sharpens a little.
    if (options.resizeAlgorithm == 2) return 0.3;
    return 0;
}

double BrightnessOffset(int brightness) { return std::clamp(brightness / 30.0 * 0.9, -1.0, 1.0); }

int ContrastAmount(int contrast) { return std::clamp(static_cast<int>(contrast / 30.0 * 127), -127, 127); }

bool ApplyEffects(const ConversionOptions& options, imaging::PhotoBuffer& photo,
                  const std::function<bool()>& stageDone, const platform::CancelToken& cancel) {
    constexpr double kClipPercent = 0.5;
    // An operation that stopped for cancel ends the effects at once.
    const auto stage = [&](bool wanted, auto&& operation) {
        if (!wanted) return true;
        return operation() && stageDone();
    };
    const double sharpen = SharpenAmount(options);
    return stage(sharpen > 0, [&] { return imaging::UnsharpMask(photo, 1, 0, sharpen, cancel); }) &&
           // Blur comes before emboss so that an embossed result is not smoothed away.
           stage(options.blurEnabled != 0, [&] { return imaging::Blur(photo, options.blurLevel, cancel); }) &&
           // Index 0 always names a filter, so false can only mean cancel.
           stage(options.embossEnabled != 0, [&] { return imaging::CImgFilters().Emboss(photo, 0, cancel); }) &&
           stage(options.autoLevel != 0, [&] { return imaging::AutoLevel(photo, kClipPercent, cancel); }) &&
           stage(options.autoContrast != 0, [&] { return imaging::AutoContrast(photo, kClipPercent, cancel); }) &&
           stage(options.negative != 0, [&] { return imaging::Negate(photo, cancel); }) &&
           stage(options.grayscale != 0, [&] { return imaging::Greyscale(photo, cancel); }) &&
           stage(options.brightnessEnabled && options.brightness != 0,
                 [&] { return imaging::Brighten(photo, BrightnessOffset(options.brightness), cancel); }) &&
           stage(options.contrastEnabled && options.contrast != 0,
                 [&] { return imaging::Contrast(photo, ContrastAmount(options.contrast), cancel); });
}

}  // namespace km::engine
