// Test support: reads back the marker segments of a JPEG file we wrote, computes the
// quantisation tables libjpeg derives from a quality (its published formula over the
// Annex K tables), and lists the fixture photos with their sizes from expected.jsonl.
#pragma once
#include "support/test_paths.h"
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace km::test {

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Names of the entries of a folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct JpegFacts {
    bool jfif = false;
    int densityUnit = -1, xDensity = 0, yDensity = 0;
    int sofMarker = 0;  // 0xC0 baseline, 0xC2 progressive
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> sampling;      // (h, v) per component
    std::map<int, std::array<int, 64>> quant;       // table id -> values in zigzag order
    std::vector<std::array<int, 16>> huffmanCounts; // code counts per DHT table, in file order
    std::vector<int> huffmanClassIds;               // (class << 4) | id, in file order
    int scans = 0;
};

inline int Be16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] << 8 | b[at + 1]; }

inline JpegFacts InspectJpeg(const std::vector<std::uint8_t>& b) {
    JpegFacts f;
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return f;
    std::size_t pos = 2;
    while (pos + 4 <= b.size()) {
        if (b[pos] != 0xFF) { ++pos; continue; }
        const int marker = b[pos + 1];
        if (marker == 0xD9) break;
        if (marker == 0xFF || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x00) { ++pos; continue; }
        const int length = Be16(b, pos + 2);
        const std::size_t data = pos + 4, end = pos + 2 + length;
        if (end > b.size()) break;
        if (marker == 0xE0 && length >= 16 && std::equal(b.begin() + data, b.begin() + data + 5, "JFIF")) {
            f.jfif = true;
            f.densityUnit = b[data + 7];
            f.xDensity = Be16(b, data + 8);
            f.yDensity = Be16(b, data + 10);
        } else if (marker == 0xDB) {
            for (std::size_t p = data; p < end;) {
                const int precision = b[p] >> 4, id = b[p] & 15;
                ++p;
                std::array<int, 64> table{};
                for (int& v : table) {
                    v = precision ? Be16(b, p) : b[p];
                    p += precision ? 2 : 1;
                }
                f.quant[id] = table;
            }
        } else if (marker >= 0xC0 && marker <= 0xC3) {
            f.sofMarker = marker;
            f.height = Be16(b, data + 1);
            f.width = Be16(b, data + 3);
            for (int c = 0; c < b[data + 5]; ++c) {
                const int hv = b[data + 6 + 3 * c + 1];
                f.sampling.emplace_back(hv >> 4, hv & 15);
            }
        } else if (marker == 0xC4) {
            for (std::size_t p = data; p < end;) {
                f.huffmanClassIds.push_back(b[p]);
                std::array<int, 16> counts{};
                int total = 0;
                for (int i = 0; i < 16; ++i) total += counts[i] = b[p + 1 + i];
                f.huffmanCounts.push_back(counts);
                p += 17 + total;
            }
        } else if (marker == 0xDA) {
            ++f.scans;
            pos = end;
            // Entropy-coded data: skip to the next marker that is not a stuffed byte or RSTn.
            while (pos + 1 < b.size() && !(b[pos] == 0xFF && b[pos + 1] != 0 && (b[pos + 1] < 0xD0 || b[pos + 1] > 0xD7)))
                ++pos;
            continue;
        }
        pos = end;
    }
    return f;
}

// Annex K tables in natural order, and the zigzag order in which DQT stores them.
inline constexpr std::array<int, 64> kLumaBase = {
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57,
    69, 56, 14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
inline constexpr std::array<int, 64> kChromaBase = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
inline constexpr std::array<int, 64> kZigzag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

/// The table libjpeg's jpeg_set_quality(quality, force_baseline = TRUE) makes, in zigzag order.
inline std::array<int, 64> ExpectedQuant(const std::array<int, 64>& base, int quality) {
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    std::array<int, 64> table{};
    for (int k = 0; k < 64; ++k) table[k] = std::clamp((base[kZigzag[k]] * scale + 50) / 100, 1, 255);
    return table;
}

// Code counts of the four Annex K Huffman tables (DC luma, AC luma, DC chroma, AC chroma).
inline constexpr std::array<int, 16> kDcLumaCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
inline constexpr std::array<int, 16> kAcLumaCounts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
inline constexpr std::array<int, 16> kDcChromaCounts = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
inline constexpr std::array<int, 16> kAcChromaCounts = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};

struct FixtureSize {
    std::string file;
    int width = 0, height = 0;  // 0 when exiftool could not read it
};

inline int NumberAfter(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + key.size());
}

/// Every fixture listed in expected.jsonl with the frame size exiftool read.
inline std::vector<FixtureSize> FixtureSizes() {
    std::ifstream in(std::filesystem::path(KM_FIXTURE_PHOTOS) / "expected.jsonl");
    std::vector<FixtureSize> sizes;
    for (std::string line; std::getline(in, line);) {
        const std::string key = "\"file\": \"";
        const auto at = line.find(key);
        if (at == std::string::npos) continue;
        const auto end = line.find('"', at + key.size());
        sizes.push_back({line.substr(at + key.size(), end - at - key.size()),
                         NumberAfter(line, "\"File:ImageWidth\": "), NumberAfter(line, "\"File:ImageHeight\": ")});
    }
    return sizes;
}

inline std::filesystem::path Fixture(const std::string& name) { return std::filesystem::path(KM_FIXTURE_PHOTOS) / name; }

}  // namespace km::test
