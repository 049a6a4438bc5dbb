// Conversion benchmark: makes a corpus of photo-like JPEGs, converts it with the default
// options and reports the median time per image and the peak resident memory. Also measures
// how close reduced-scale JPEG decoding stays to the full-size path (PSNR).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "photo_generator.h"

namespace fs = std::filesystem;
using namespace km;

namespace {

std::vector<fs::path> CorpusFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

int MakeCorpus(const fs::path& folder, int count, int width, int height, int quality) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "corpus_%02d.jpg", i + 1);
        imaging::PhotoBuffer photo = bench::MakePhotoLikePicture(width, height, 1000u + i);
        const fs::path path = folder / name;
        if (!engine::SaveResultImage(photo, path, 0, quality)) {
            std::cerr << "cannot write " << path << '\n';
            return 1;
        }
        const double bpp = fs::file_size(path) * 8.0 / (double(width) * height);
        std::printf("%s  %dx%d  %.2f bits per pixel\n", path.c_str(), width, height, bpp);
    }
    return 0;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

int Run(const fs::path& folder, const fs::path& outFolder) {
    fs::create_directories(outFolder);
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    options.stepsPerFile = engine::ComputeStepsPerFile(options) + 2;
    engine::RunState run;
    engine::Converter converter(options, run);
    std::vector<double> ms;
    for (const fs::path& file : CorpusFiles(folder)) {
        engine::Converter::Call call;
        call.source = file;
        call.checkExisting = true;
        call.duplicateMode = engine::DuplicateMode::OverwriteAll;
        call.result = outFolder / file.filename();
        const auto start = std::chrono::steady_clock::now();
        const auto result = converter.ConvertOneFile(call);
        const auto end = std::chrono::steady_clock::now();
        if (result != engine::ConvertResult::Converted || converter.lastSaveFailed) {
            std::cerr << "conversion failed: " << file << '\n';
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        std::printf("%s  %.1f ms\n", file.filename().c_str(), ms.back());
    }
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    std::printf("median_ms_per_image %.1f\n", ms[ms.size() / 2]);
    std::printf("peak_rss_mb %.1f\n", PeakRssMb());
    return 0;
}

double Psnr(const imaging::PhotoBuffer& a, const imaging::PhotoBuffer& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 0;
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const auto ra = a.Row(y), rb = b.Row(y);
        for (std::size_t i = 0; i < ra.size(); ++i) {
            const double d = double(ra[i]) - double(rb[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(a.Width()) * a.Height() * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

int ComparePsnr(const fs::path& folder) {
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    engine::RunState run;
    engine::Converter converter(options, run);
    double worst = 99;
    for (const fs::path& file : CorpusFiles(folder)) {
        imaging::PhotoBuffer pictures[2];
        for (int reduced = 0; reduced < 2; ++reduced) {
            converter.allowReducedDecoding = reduced == 1;
            engine::Converter::Call call;
            call.source = file;
            if (converter.ConvertOneFile(call) != engine::ConvertResult::Converted) return 1;
            pictures[reduced] = converter.previewPicture;
        }
        const double psnr = Psnr(pictures[0], pictures[1]);
        worst = std::min(worst, psnr);
        std::printf("%s  PSNR %.2f dB\n", file.filename().c_str(), psnr);
    }
    std::printf("worst_psnr_db %.2f\n", worst);
    std::printf("peak_rss_mb_with_full_size_decoding %.1f\n", PeakRssMb());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "make-corpus") {
        const int count = args.size() > 2 ? std::stoi(args[2]) : 12;
        const int width = args.size() > 3 ? std::stoi(args[3]) : 6000;
        const int height = args.size() > 4 ? std::stoi(args[4]) : 4000;
        const int quality = args.size() > 5 ? std::stoi(args[5]) : 92;
        return MakeCorpus(args[1], count, width, height, quality);
    }
    if (args.size() == 3 && args[0] == "run") return Run(args[1], args[2]);
    if (args.size() == 2 && args[0] == "psnr") return ComparePsnr(args[1]);
    std::cerr << "usage: bench_convert make-corpus DIR [COUNT WIDTH HEIGHT QUALITY]\n"
                 "       bench_convert run CORPUS OUT\n"
                 "       bench_convert psnr CORPUS\n";
    return 2;
}
