// Effects benchmark: megapixels per second of each filter and tone operation on one core,
// for a 6000x4000 picture of gradients and noise. Every run starts from a fresh copy.
// Usage: bench_imaging [repeats]   (prints the best of the repeats for each operation)
// Times are the thread's CPU time, so other busy processes on the machine distort them less
// than the wall clock; the wall clock of the same best run is printed beside.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "imaging/filters.h"
#include "imaging/tone.h"

namespace {

using km::imaging::PhotoBuffer;

// Smooth colour gradients with noise: photo-like, so neither flat nor random.
PhotoBuffer MakePicture(int width, int height) {
    PhotoBuffer photo(width, height);
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = photo.RowData(y);
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(std::clamp(x * 255 / width + noise(rng), 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(y * 255 / height + noise(rng), 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp((x + y) * 127 / (width + height) + 64 + noise(rng), 0, 255));
        }
    }
    return photo;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

struct Timing {
    double cpu = 1e30, wall = 0;
};

Timing Best(const PhotoBuffer& source, const std::function<void(PhotoBuffer&)>& op, int repeats) {
    Timing best;
    for (int i = 0; i < repeats; ++i) {
        PhotoBuffer photo = source;
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        op(photo);
        const double cpu = ThreadSeconds() - cpuStart;
        const auto wallEnd = std::chrono::steady_clock::now();
        if (photo.IsEmpty()) std::abort();
        if (cpu < best.cpu) best = {cpu, std::chrono::duration<double>(wallEnd - wallStart).count()};
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace km::imaging;
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int width = 6000, height = 4000;
    const PhotoBuffer source = MakePicture(width, height);
    const CImgFilters filters;
    const std::pair<const char*, std::function<void(PhotoBuffer&)>> cases[] = {
        {"UnsharpMask 1 pass, 0.45", [](PhotoBuffer& p) { UnsharpMask(p, 1, 0, 0.45); }},
        {"ApplyFilter Gaussian 3x3", [&](PhotoBuffer& p) { (void)filters.ApplyFilter(kBlurFilters, 3, p); }},
        {"ApplyFilter Lowpass 3x3 #1", [&](PhotoBuffer& p) { (void)filters.ApplyFilter(kBlurFilters, 0, p); }},
        {"ApplyFilter Sobel 3x3", [&](PhotoBuffer& p) { (void)filters.ApplyFilter(kEdgeDetectionFilters, 8, p); }},
        {"Emboss #1", [&](PhotoBuffer& p) { (void)filters.Emboss(p, 0); }},
        {"Blur level 2 (Gaussian 5x5)", [](PhotoBuffer& p) { Blur(p, 2); }},
        {"AutoLevel 0.5", [](PhotoBuffer& p) { AutoLevel(p, 0.5); }},
        {"AutoContrast 0.5", [](PhotoBuffer& p) { AutoContrast(p, 0.5); }},
        {"Greyscale", [](PhotoBuffer& p) { Greyscale(p); }},
        {"Brighten 0.3", [](PhotoBuffer& p) { Brighten(p, 0.3); }},
        {"Contrast 42", [](PhotoBuffer& p) { Contrast(p, 42); }},
        {"Negate", [](PhotoBuffer& p) { Negate(p); }},
    };
    const double megapixels = width * static_cast<double>(height) / 1e6;
    std::printf("%dx%d, best of %d\n", width, height, repeats);
    for (const auto& [name, op] : cases) {
        const Timing t = Best(source, op, repeats);
        std::printf("%-30s %8.1f ms cpu %8.1f MPix/s   (wall %8.1f ms)\n", name, t.cpu * 1e3, megapixels / t.cpu,
                    t.wall * 1e3);
    }
    return 0;
}
