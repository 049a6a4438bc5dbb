// The preview's quick re-render: a photo of the bench corpus is previewed once at LENGTH pixels
// (default 640; 0: resize off, the photo at its own size), then re-rendered from the kept photo
// after a quick-page change (brightness stepped each time) with sharpening, a frame, an image
// mark and a text mark, all redone every time.
//
//   bench_preview SKIN_FOLDER MARK_PICTURE PHOTO [REPEATS [LENGTH]]
//
// Prints one line per re-render and "preview_rerender_median_ms N" last.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/run.h"
#include "skins/frame_skin.h"

namespace {

class Quiet : public km::engine::RunObserver {
public:
    km::engine::DuplicateDecision AskDuplicate(const km::engine::DuplicateQuestion&) override {
        return km::engine::DuplicateDecision::No;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_preview SKIN_FOLDER MARK_PICTURE PHOTO [REPEATS [LENGTH]]\n");
        return 2;
    }
    const std::filesystem::path skinFolder = argv[1];
    const int repeats = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    const int length = argc > 5 ? std::max(0, std::atoi(argv[5])) : 640;

    km::skins::SkinCatalogue catalogue;
    catalogue.skins.resize(1);
    km::skins::FrameSkin skin;
    if (!std::filesystem::is_regular_file(skinFolder / "metal_brushed.ini")) {
        std::fprintf(stderr, "no frame metal_brushed.ini in %s\n", argv[1]);
        return 1;
    }
    km::skins::ReadFrameSkin(skin, skinFolder / "metal_brushed.ini", skinFolder, false);
    catalogue.skins.push_back(skin);
    catalogue.loaded = true;

    km::engine::ConversionOptions options;
    km::engine::ResetOptions(options);
    options.resizeEnabled = length > 0 ? 1 : 0;
    options.resizeLength = length > 0 ? length : 640;
    options.keepResizeValue = 0;
    options.frameFile = "metal_brushed";
    options.sharpenEnabled = 1;
    options.sharpenLevel = 3;
    options.brightnessEnabled = 1;
    options.markEnabled[0] = 1;
    options.marks[0].SetSourceAnsi(argv[2]);
    options.marks[0].markPosition = 8;
    options.markEnabled[1] = 1;
    options.marks[1].markKind = 1;
    options.marks[1].SetSourceAnsi("[E1] [E2]");
    options.marks[1].SetFontAnsi("DejaVu Sans, 18, not Bold, not Italic");

    km::engine::ConversionRun run(options, &catalogue, skinFolder);
    Quiet observer;
    const km::engine::RunOutcome first = run.Preview(std::filesystem::path(argv[3]), observer);
    if (first.refused || run.State().runStatus != 0) {
        std::fprintf(stderr, "the first preview failed (%d)\n", run.State().runStatus.load());
        return 1;
    }
    std::printf("preview %dx%d from %dx%d\n", run.Pipeline().previewPicture.Width(),
                run.Pipeline().previewPicture.Height(), run.Pipeline().sourceWidth, run.Pipeline().sourceHeight);
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        options.brightness = (i % 2 == 0) ? 12 : -12;  // the quick page's change
        const auto start = std::chrono::steady_clock::now();
        const km::engine::ConvertResult result = run.Rerender();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result != km::engine::ConvertResult::Converted) {
            std::fprintf(stderr, "re-render %d failed (%d)\n", i, static_cast<int>(result));
            return 1;
        }
        times.push_back(ms);
        std::printf("rerender %d %.1f ms\n", i, ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("preview_rerender_median_ms %.1f\n", times[times.size() / 2]);
    return 0;
}
