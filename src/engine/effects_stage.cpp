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
                  const std::function<bool()>& stageDone) {
    constexpr double kClipPercent = 0.5;
    const auto stage = [&](bool wanted, auto&& operation) {
        if (!wanted) return true;
        operation();
        return stageDone();
    };
    const double sharpen = SharpenAmount(options);
    return stage(sharpen > 0, [&] { imaging::UnsharpMask(photo, 1, 0, sharpen); }) &&
           // Blur comes before emboss so that an embossed result is not smoothed away.
           stage(options.blurEnabled != 0, [&] { imaging::Blur(photo, options.blurLevel); }) &&
           stage(options.embossEnabled != 0, [&] { (void)imaging::CImgFilters().Emboss(photo, 0); }) &&
           stage(options.autoLevel != 0, [&] { imaging::AutoLevel(photo, kClipPercent); }) &&
           stage(options.autoContrast != 0, [&] { imaging::AutoContrast(photo, kClipPercent); }) &&
           stage(options.negative != 0, [&] { imaging::Negate(photo); }) &&
           stage(options.grayscale != 0, [&] { imaging::Greyscale(photo); }) &&
           stage(options.brightnessEnabled && options.brightness != 0,
                 [&] { imaging::Brighten(photo, BrightnessOffset(options.brightness)); }) &&
           stage(options.contrastEnabled && options.contrast != 0,
                 [&] { imaging::Contrast(photo, ContrastAmount(options.contrast)); });
}

}  // namespace km::engine
