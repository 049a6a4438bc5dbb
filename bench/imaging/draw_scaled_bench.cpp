// Resize benchmark: times ResizeSource (scaled drawing plus border repair) from synthetic
// 6000x4000 and 1500x1000 pictures to a long side of 640, per algorithm, single and multi-pass.
// Usage: bench_draw_scaled [repeats]   (prints the median milliseconds of each case)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/resize.h"

namespace {

// Smooth colour gradients with noise: closer to a photo than pure noise, same cost to filter.
km::platform::Bitmap MakePicture(int width, int height) {
    km::platform::Bitmap bitmap(width, height);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < width; ++x, p += 4) {
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise(rng), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise(rng), 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 127 / (width + height) + 64 + noise(rng), 0, 255));
            p[3] = 255;
        }
    }
    return bitmap;
}

double MedianMs(const km::platform::Bitmap& source, int width, int height, int algorithm, bool multiPass, int repeats) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const km::imaging::PhotoBuffer out = km::imaging::ResizeSource(source, width, height, algorithm, multiPass);
        const auto end = std::chrono::steady_clock::now();
        if (out.IsEmpty()) std::abort();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* names[] = {"nearest", "bilinear", "bicubic"};
    for (const auto& [width, height] : {std::pair{6000, 4000}, std::pair{1500, 1000}}) {
        const km::platform::Bitmap source = MakePicture(width, height);
        const km::imaging::Size target = km::imaging::ComputeTargetSize({}, width, height, true);
        for (int algorithm = 0; algorithm < 3; ++algorithm) {
            for (const bool multiPass : {false, true}) {
                std::printf("%dx%d -> %dx%d  %-9s %-11s %7.1f ms\n", width, height, target.width, target.height,
                            names[algorithm], multiPass ? "multi-pass" : "single pass",
                            MedianMs(source, target.width, target.height, algorithm, multiPass, repeats));
            }
        }
    }
    return 0;
}
