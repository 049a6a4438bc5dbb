// How long reading a photo's metadata takes next to decoding the photo itself, per fixture:
// the Exif parse alone, the parse plus the Exiv2 lens walk, and the full decode.
// Usage: bench_metadata [photo folder] [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image_io.h"
#include "metadata/photo_metadata_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Work>
double MedianMicroseconds(int repetitions, Work work) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : KM_FIXTURE_PHOTOS;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    std::vector<std::filesystem::path> photos;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
    std::sort(photos.begin(), photos.end());

    std::printf("%-36s %9s %9s %11s %10s %7s\n", "photo", "bytes", "exif us", "+exiv2 us",
                "decode us", "meta/dec");
    double sumExif = 0, sumExiv2 = 0, sumDecode = 0;
    for (const auto& photo : photos) {
        km::metadata::PhotoInfo info;
        // A fresh record each time: the record is also the cache and would skip the second read.
        const double exif = MedianMicroseconds(repetitions, [&] {
            info = {};
            km::metadata::ReadPhotoMetadata(photo, false, {}, false, info);
        });
        const double exiv2 = MedianMicroseconds(repetitions, [&] {
            info = {};
            km::metadata::ReadPhotoMetadata(photo, false, {}, true, info);
        });
        const bool isSrgb = info.isSrgb != 0;
        int width = 0;
        const double decode = MedianMicroseconds(
            repetitions, [&] { width = km::engine::LoadSourceBitmap(photo, isSrgb).Width(); });
        sumExif += exif;
        sumExiv2 += exiv2;
        sumDecode += decode;
        std::printf("%-36s %9ju %9.0f %11.0f %10.0f %6.2f%s\n", photo.filename().c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(photo)), exif, exiv2,
                    decode, decode > 0 ? exiv2 / decode : 0.0,
                    width > 0 ? "" : "  (not decodable)");
    }
    std::printf("%-36s %9s %9.0f %11.0f %10.0f %6.2f\n", "sum of medians", "", sumExif, sumExiv2,
                sumDecode, sumDecode > 0 ? sumExiv2 / sumDecode : 0.0);
    return 0;
}
