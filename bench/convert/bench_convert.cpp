// Conversion benchmark: makes a corpus of photo-like JPEGs, converts it with the default
// options and reports the median time per image and the peak resident memory. Also measures
// how close reduced-scale JPEG decoding stays to the full-size path (PSNR), and how close a
// conversion comes to a reference picture of the same size (PSNR, and the sub-pixel shift of
// the reference that matches best).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "photo_generator.h"
#include "skins/frame_skin.h"

namespace fs = std::filesystem;
using namespace km;

namespace {

// Lists only the folder's direct entries whose extension is exactly ".jpg", so ".JPG" and ".jpeg"
// files are skipped. Sorting gives every mode the same file order.
std::vector<fs::path> CorpusFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".jpg") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Writes count pictures named corpus_01.jpg, corpus_02.jpg and so on, each from seed 1000 + i, so
// the same arguments always rebuild the same corpus. The two-digit padding keeps sorted order
// equal to creation order for up to 99 files. It returns 1 at the first file that cannot be saved
// and leaves the files already written.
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
        // Compressed bits per picture pixel. For example, a 6000x4000 picture saved as 9,000,000
        // bytes gives 72,000,000 / 24,000,000 = 3.00.
        const double bpp = fs::file_size(path) * 8.0 / (double(width) * height);
        std::printf("%s  %dx%d  %.2f bits per pixel\n", path.c_str(), width, height, bpp);
    }
    return 0;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak over the
// whole process so far, not just the last call.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Converts every corpus file through one Converter into outFolder and times only the
// ConvertOneFile call. Any failed file, or an empty corpus, ends with 1 and prints no median.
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
        // A Converted result alone is not taken as success: lastSaveFailed is checked as well.
        if (result != engine::ConvertResult::Converted || converter.lastSaveFailed) {
            std::cerr << "conversion failed: " << file << '\n';
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        std::printf("%s  %.1f ms\n", file.filename().c_str(), ms.back());
    }
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    // For an even count this is the upper middle value: 12 sorted times give index 6, the seventh
    // smallest.
    std::printf("median_ms_per_image %.1f\n", ms[ms.size() / 2]);
    std::printf("peak_rss_mb %.1f\n", PeakRssMb());
    return 0;
}

// Takes the mean squared error over every byte and turns it into decibels against a peak of 255.
// Pictures of different sizes give 0, and identical ones the cap of 99. An MSE of 1 gives 10
// log10(65025) ≈ 48.13 dB. The divisor assumes three bytes per pixel.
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

// Converts each corpus file twice with the default options, first with reduced decoding off and
// then on. It takes the PSNR between the two preview pictures and reports the lowest over the
// corpus as the worst.
int ComparePsnr(const fs::path& folder) {
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    engine::RunState run;
    engine::Converter converter(options, run);
    // Starts at Psnr's cap of 99, so an empty corpus prints 99.00, and a size mismatch (PSNR 0)
    // always becomes the worst.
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
    // The full-size decodes ran in this process, so this peak includes them.
    std::printf("peak_rss_mb_with_full_size_decoding %.1f\n", PeakRssMb());
    return 0;
}

// Keys cubic weight, for moving a picture by a fraction of a pixel.
double Cubic(double t) {
    // Keys kernel with a = -0.5: weight 1 at distance 0 and 0 at distances 1 and 2. For a
    // half-pixel position the four taps get -0.0625, 0.5625, 0.5625 and -0.0625, which sum to 1.
    t = std::abs(t);
    if (t < 1) return (1.5 * t - 2.5) * t * t + 1;
    if (t < 2) return ((-0.5 * t + 2.5) * t - 4) * t + 2;
    return 0;
}

// The picture as a grid of doubles, (x, shown row y, channel).
struct Plane {
    int width = 0, height = 0;
    std::vector<double> v;
    double At(int x, int y, int c) const {
        // Coordinates outside the picture read the nearest edge pixel, so Sample can reach past
        // the border.
        x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
        return v[(std::size_t(y) * width + x) * 3 + c];
    }
    // Sampled at (x, y) between the pixels.
    double Sample(double x, double y, int c) const {
        // Bicubic sample over the 4x4 pixels x0-1..x0+2 by y0-1..y0+2. At whole coordinates the
        // weights are 0, 1, 0, 0, so the pixel comes back exactly. Between pixels, the negative
        // lobes can carry the result below 0 or above 255.
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        double sum = 0;
        for (int j = -1; j <= 2; ++j) {
            const double wy = Cubic(y - (y0 + j));
            for (int i = -1; i <= 2; ++i) sum += wy * Cubic(x - (x0 + i)) * At(x0 + i, y0 + j, c);
        }
        return sum;
    }
};

// PhotoBuffer rows are stored bottom-up, as the generator's row flip also shows, so buffer row
// Height-1 becomes plane row 0. Each row copies Width*3 bytes in the buffer's own channel order.
Plane PlaneOf(const imaging::PhotoBuffer& p) {
    Plane plane{p.Width(), p.Height(), std::vector<double>(std::size_t(p.Width()) * p.Height() * 3)};
    for (int y = 0; y < p.Height(); ++y) {
        const std::uint8_t* row = p.RowData(p.Height() - 1 - y);
        for (int i = 0; i < p.Width() * 3; ++i) plane.v[std::size_t(y) * p.Width() * 3 + i] = row[i];
    }
    return plane;
}

// Takes the first three of each pixel's four bytes and drops the fourth. Rows are used in the
// bitmap's own order, with no flip.
Plane PlaneOf(const platform::Bitmap& b) {
    Plane plane{b.Width(), b.Height(), std::vector<double>(std::size_t(b.Width()) * b.Height() * 3)};
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            for (int c = 0; c < 3; ++c) plane.v[(std::size_t(y) * b.Width() + x) * 3 + c] = b.Row(y)[x * 4 + c];
    return plane;
}

// PSNR of ours against the reference moved by (mx, my) pixels (its content shows up mx to
// the right), over the inside that a move of up to two pixels never takes from beyond an edge.
double ShiftedPsnr(const Plane& ours, const Plane& reference, double mx, double my) {
    // A shift of up to two pixels plus the cubic's reach of two more never samples outside the
    // picture. For example, at x = 4 with mx = 2 the taps are columns 1 to 4. A side of eight
    // pixels or fewer leaves nothing to count, and 99 is returned.
    constexpr int kMargin = 4;
    double sum = 0;
    std::size_t count = 0;
    for (int y = kMargin; y < ours.height - kMargin; ++y)
        for (int x = kMargin; x < ours.width - kMargin; ++x)
            for (int c = 0; c < 3; ++c) {
                // The reference is read at x - mx, which shows its content mx pixels to the right.
                // Clamping removes the cubic's overshoot so the sample is compared as a real pixel
                // value.
                const double r = std::clamp(reference.Sample(x - mx, y - my, c), 0.0, 255.0);
                const double d = ours.At(x, y, c) - r;
                sum += d * d;
                ++count;
            }
    const double mse = count ? sum / double(count) : 0;
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Converts photo as the preview does (no file written) with the default options, or with
// resizeAlgorithm set, and compares the picture with reference (any decodable file).
int CompareWithReference(const fs::path& photo, const fs::path& referenceFile, int algorithm, int length,
                         bool reducedDecoding) {
    // An algorithm below 0, or a length of 0 or less, leaves the reset defaults in place.
    engine::ConversionOptions options;
    engine::ResetOptions(options);
    if (algorithm >= 0) options.resizeAlgorithm = algorithm;
    if (length > 0) options.resizeLength = length;
    engine::RunState run;
    engine::Converter converter(options, run);
    converter.allowReducedDecoding = reducedDecoding;
    engine::Converter::Call call;
    call.source = photo;
    if (converter.ConvertOneFile(call) != engine::ConvertResult::Converted) return 1;
    const platform::Bitmap reference = engine::LoadSourceBitmap(referenceFile, true);
    const Plane ours = PlaneOf(converter.previewPicture), theirs = PlaneOf(reference);
    // The sizes must match exactly; otherwise no search runs and 1 is returned.
    if (ours.width != theirs.width || ours.height != theirs.height) {
        std::printf("%s  sizes differ: %dx%d against %dx%d\n", photo.filename().c_str(), ours.width,
                    ours.height, theirs.width, theirs.height);
        return 1;
    }
    // A coarse search in tenths of a pixel around the best whole step.
    double bestX = 0, bestY = 0, best = -1;
    // Tries 21 by 21 shifts from -1.0 to +1.0 in steps of 0.1, which is 441 full ShiftedPsnr
    // passes. The strict > keeps the first of equal results. best starts at -1, below any possible
    // result (at least 0 dB for clamped 8-bit values), so the first shift is always taken.
    for (int j = -10; j <= 10; ++j)
        for (int i = -10; i <= 10; ++i) {
            const double p = ShiftedPsnr(ours, theirs, i / 10.0, j / 10.0);
            if (p > best) best = p, bestX = i / 10.0, bestY = j / 10.0;
        }
    std::printf("%s  %dx%d  PSNR %.2f dB  best with the reference moved by (%+.1f, %+.1f): %.2f dB\n",
                photo.filename().c_str(), ours.width, ours.height, ShiftedPsnr(ours, theirs, 0, 0), bestX,
                bestY, best);
    return 0;
}

// Option sets for the cancel probe: "resize" is the factory options; "multipass" reduces in
// several passes from a full-size decode; "full" keeps the full size and runs every effect, a
// turn, a crop and, with a skin, a frame.
bool ApplyProbeOptions(const std::string& name, engine::ConversionOptions& options) {
    // Resets first, so nothing in the caller's options survives. keepResizeValue is cleared for
    // every set. An unknown name returns false, which ProbeCancel turns into exit code 2.
    engine::ResetOptions(options);
    options.keepResizeValue = 0;
    if (name == "resize") return true;
    if (name == "multipass") {
        options.multiPassResize = 1;
        return true;
    }
    if (name != "full") return false;
    options.resizeEnabled = 0;
    options.sharpenEnabled = 1, options.sharpenLevel = 4;
    options.blurEnabled = 1, options.blurLevel = 1;
    options.embossEnabled = 1;
    options.autoLevel = 1, options.autoContrast = 1, options.negative = 1, options.grayscale = 1;
    options.brightnessEnabled = 1, options.brightness = 10;
    options.contrastEnabled = 1, options.contrast = 10;
    options.rotateEnabled = 1, options.rotation = 90;
    options.cropEnabled = 1, options.cropRatio = 13;
    return true;
}

// Marks when each stage ends, from the file progress the pipeline reports.
class StageClock : public engine::RunObserver {
public:
    using Clock = std::chrono::steady_clock;
    // Each progress report prints the milliseconds since start, giving a timeline of the
    // uncancelled conversion. AskDuplicate answers Yes so a duplicate question cannot halt the
    // timed run.
    explicit StageClock(Clock::time_point start) : start_(start) {}
    void SetFileProgress(int, int percent) override {
        std::printf("  %7.1f ms  file progress %d%%\n", Ms(), percent);
    }
    engine::DuplicateDecision AskDuplicate(const engine::DuplicateQuestion&) override {
        return engine::DuplicateDecision::Yes;
    }

private:
    double Ms() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }
    Clock::time_point start_;
};

// Converts photo once to time it, then again and again with Cancel pressed at steps through
// the conversion, and reports how long each call took to return after the press.
int ProbeCancel(const fs::path& photo, const std::string& optionSet, const fs::path& skinFile, int stepMs) {
    using Clock = std::chrono::steady_clock;
    engine::ConversionOptions options;
    if (!ApplyProbeOptions(optionSet, options)) return 2;
    options.stepsPerFile = engine::ComputeStepsPerFile(options) + 2;
    const fs::path out = fs::temp_directory_path() / "bench_cancel_probe.jpg";
    // Builds a fresh Converter on each call, so every trial starts alike apart from the RunState
    // passed in. With a skin, it reads the skin file, passing the skin's folder plus a trailing
    // separator, and sets options.frameIndex to 1.
    const auto convert = [&](engine::RunState& run, engine::RunObserver* observer) {
        engine::Converter converter(options, run);
        if (!skinFile.empty()) {
            converter.frameSkin.emplace();
            skins::ReadFrameSkin(*converter.frameSkin, skinFile, skinFile.parent_path() / "", false);
            options.frameIndex = 1;
        }
        engine::Converter::Call call;
        call.observer = observer;
        call.source = photo;
        call.checkExisting = true;
        call.duplicateMode = engine::DuplicateMode::OverwriteAll;
        call.result = out;
        return converter.ConvertOneFile(call);
    };
    engine::RunState once;
    const auto start = Clock::now();
    StageClock clock(start);
    // The first, uncancelled run also sets how far into the conversion presses are tried. If it
    // does not convert, the probe returns 1.
    if (convert(once, &clock) != engine::ConvertResult::Converted) return 1;
    const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("uncancelled %.1f ms\n", total);
    double worst = 0, worstAt = 0;
    // Presses at 0, stepMs, 2*stepMs and so on while below the uncancelled time. For example, 950
    // ms with steps of 100 gives 10 trials, at 0 to 900 ms.
    for (int at = 0; at < total; at += stepMs) {
        engine::RunState run;
        engine::ConvertResult result{};
        // The conversion runs on a worker thread with no observer while this thread sleeps until
        // the press. Latency is measured from setting cancelRequested to the worker's end, and
        // join makes result readable here.
        std::thread worker([&] { result = convert(run, nullptr); });
        std::this_thread::sleep_for(std::chrono::milliseconds(at));
        const auto pressed = Clock::now();
        run.cancelRequested = 1;
        worker.join();
        const double latency = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        std::printf("cancel at %5d ms: returned %d after %.1f ms\n", at, static_cast<int>(result), latency);
        if (latency > worst) worst = latency, worstAt = at;
    }
    std::printf("worst_cancel_latency_ms %.1f (pressed at %.0f ms)\n", worst, worstAt);
    fs::remove(out);
    return 0;
}

}  // namespace

// Picks the mode from the first argument and the argument count; anything else prints the usage
// and returns 2. Defaults are 12 corpus pictures of 6000x4000 at quality 92, 100 ms cancel steps
// and no skin. std::stoi throws on a non-numeric argument, which ends the program.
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
    if (args.size() >= 3 && args.size() <= 5 && args[0] == "cancel-probe")
        return ProbeCancel(args[1], args[2], args.size() > 3 ? fs::path(args[3]) : fs::path(),
                           args.size() > 4 ? std::stoi(args[4]) : 100);
    if (args.size() >= 3 && args.size() <= 6 && args[0] == "compare")
        return CompareWithReference(args[1], args[2], args.size() > 3 ? std::stoi(args[3]) : -1,
                                    args.size() > 4 ? std::stoi(args[4]) : 0, args.size() <= 5 || args[5] != "full");
    std::cerr << "usage: bench_convert make-corpus DIR [COUNT WIDTH HEIGHT QUALITY]\n"
                 "       bench_convert run CORPUS OUT\n"
                 "       bench_convert psnr CORPUS\n"
                 "       bench_convert compare PHOTO REFERENCE [RESIZE_ALGORITHM|-1 [LENGTH [full|reduced]]]\n"
                 "       bench_convert cancel-probe PHOTO resize|multipass|full [SKIN.ini|\"\" [STEP_MS]]\n";
    return 2;
}
