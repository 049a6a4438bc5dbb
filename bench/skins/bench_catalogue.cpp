// How long the start of the program spends on the skin catalogue: checking and loading
// "skin_v2.db" for a folder of generated skins (the rebuild runs once, untimed).
// Usage: bench_catalogue [skins] [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "skins/skin_catalogue.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the work the given number of times and returns the element at index size/2 of the sorted
// times, which for an even count is the upper of the two middle values (4 runs give the third
// smallest); an empty list would be indexed out of range, so main clamps repetitions to at least
// 1.
template <typename Work>
double MedianMilliseconds(int repetitions, Work work) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Skin i: a definition file; usable ones also get a (tiny, never decoded here) bitmap.
void WriteSkin(const fs::path& folder, int i, bool usable) {
    const std::string name = "skin" + std::to_string(i);
    std::ofstream ini(folder / (name + ".ini"));
    // The title number is (i * 7919) % 1000, so skin 3 gets 23757 % 1000 = 757, and every third
    // skin is marked transparent.
    ini << "[Info]\nver=1.5\ntitle=Generated frame " << (i * 7919) % 1000 << "\ndirection="
        << i % 2 << "\ntype=" << (i % 3 == 0 ? "transparent" : "") << "\n";
    const char* skinSections[] = {"Skin", "Skin-Horz", "Skin-Vert"};
    const char* makeSections[] = {"Make", "Make-Horz", "Make-Vert"};
    // Even skins write only the plain section (s = 0); odd skins write the horizontal and vertical
    // pair (s = 1 and 2).
    for (int s = i % 2 == 0 ? 0 : 1; s < (i % 2 == 0 ? 1 : 3); ++s) {
        ini << "[" << skinSections[s] << "]\nfile=" << name << "_" << s << ".bmp\n";
        for (const char* key : {"upleft", "upmid", "upright", "ctleft", "ctright", "btleft",
                                "btmid", "btright"})
            ini << key << "=" << 10 + i % 5 << " " << 12 + i % 3 << "\n";
        ini << "[" << makeSections[s] << "]\nstretch_mode=" << i % 2
            << "\nextraspace=30 30\npic_drawpt=15 15\n";
        // Only usable skins get their two-byte bitmap per section, so the skins from skinCount on
        // lack their pictures.
        if (usable) std::ofstream(folder / (name + "_" + std::to_string(s) + ".bmp")) << "BM";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int skinCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int repetitions = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
    const int unusableCount = 5;
    const fs::path folder =
        fs::temp_directory_path() / ("kelvamiron-bench-catalogue-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // With the default 200 this writes skins 0 to 204, of which 200 to 204 are the unusable ones.
    for (int i = 0; i < skinCount + unusableCount; ++i) WriteSkin(folder, i, i < skinCount);

    // The rebuild is timed once, outside the median, since it is meant to run only when the
    // catalogue must be rewritten.
    const auto rebuildStart = Clock::now();
    const auto rebuilt =
        km::skins::RebuildSkinCatalogue(folder, km::platform::UiLanguage::English, {}, {});
    const double rebuild =
        std::chrono::duration<double, std::milli>(Clock::now() - rebuildStart).count();
    if (rebuilt.status != km::skins::RebuildStatus::Written) {
        std::fprintf(stderr, "rebuild failed\n");
        return 1;
    }
    std::size_t loadedSkins = 0;
    // loadedSkins keeps the record count of the last repetition, and a failed load leaves 0.
    const double load = MedianMilliseconds(repetitions, [&] {
        const auto catalogue =
            km::skins::LoadSkinCatalogue(folder, km::platform::UiLanguage::English);
        loadedSkins = catalogue ? catalogue->skins.size() : 0;
    });
    volatile std::uint32_t sink = 0;  // keeps the checksum work from being dropped
    const double checksums = MedianMilliseconds(repetitions, [&] {
        // The checksum result goes to a volatile sink, so the median shows the part of the load
        // spent on folder checksums.
        sink = km::skins::ComputeFolderChecksums(km::skins::ListDefinitionFiles(folder)).timeSum;
    });
    std::printf("skins %d (+%d unusable), file %ju bytes, repetitions %d\n", skinCount,
                unusableCount, static_cast<std::uintmax_t>(fs::file_size(folder / "skin_v2.db")),
                repetitions);
    std::printf("rebuild without thumbnails (once): %.3f ms\n", rebuild);
    std::printf("load skin_v2.db (median): %.3f ms, of which folder checksums %.3f ms; "
                "%zu records\n",
                load, checksums, loadedSkins);
    // The target needs both a median under 50 ms and exactly skinCount + 1 records, 201 for the
    // default 200.
    const bool met = load < 50.0 && loadedSkins == static_cast<std::size_t>(skinCount) + 1;
    std::printf("target under 50 ms with every record loaded: %s\n", met ? "met" : "NOT met");
    fs::remove_all(folder);
    return 0;
}
