// Small files that claim far more than they hold, and files cut short: what a careless or
// hostile writer hands the decoders. Built in code, a few kilobytes each, for the memory-limit
// tests and the hostile-input benchmark. JPEG ones are in hostile_jpeg.h (they need libjpeg).
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace km::test {

using Bytes = std::vector<std::uint8_t>;

inline void PutLe(Bytes& b, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) b[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void AppendLe(Bytes& b, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void AppendBe(Bytes& b, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

/// BMP file header + BITMAPINFOHEADER (+ palette) for the given layout, pixel data to follow.
inline Bytes BmpHeaders(int width, int height, int bits, std::uint32_t compression, int paletteCount) {
    Bytes b(54 + 4 * paletteCount, 0);
    b[0] = 'B', b[1] = 'M';
    PutLe(b, 10, static_cast<std::uint32_t>(b.size()), 4);
    PutLe(b, 14, 40, 4);
    PutLe(b, 18, static_cast<std::uint32_t>(width), 4);
    PutLe(b, 22, static_cast<std::uint32_t>(height), 4);
    PutLe(b, 26, 1, 2);
    PutLe(b, 28, static_cast<std::uint32_t>(bits), 2);
    PutLe(b, 30, compression, 4);
    for (int i = 0; i < paletteCount; ++i) PutLe(b, 54 + 4 * i, static_cast<std::uint32_t>(i * 0x010101), 3);
    return b;
}

inline void SetBmpFileSize(Bytes& b) { PutLe(b, 2, static_cast<std::uint32_t>(b.size()), 4); }

/// An RLE8 bitmap of width x height: every row a few runs of changing colour, an end of line,
/// and the end-of-bitmap escape. With keepRows < height only the first rows are kept (no end).
inline Bytes Rle8Bmp(int width, int height, int keepRows) {
    Bytes b = BmpHeaders(width, height, 8, 1, 256);
    for (int y = 0; y < std::min(height, keepRows); ++y) {
        for (int x = 0; x < width;) {
            const int run = std::min(width - x, 7 + (x + y) % 5);
            b.push_back(static_cast<std::uint8_t>(run));
            b.push_back(static_cast<std::uint8_t>((x * 3 + y * 5) & 0xFF));
            x += run;
        }
        b.push_back(0), b.push_back(0);  // end of line
    }
    if (keepRows >= height) b.push_back(0), b.push_back(1);  // end of bitmap
    SetBmpFileSize(b);
    return b;
}

/// A 24-bit bitmap header claiming width x height with only `dataBytes` of pixels after it.
inline Bytes BmpClaiming(int width, int height, std::size_t dataBytes = 64) {
    Bytes b = BmpHeaders(width, height, 24, 0, 0);
    b.resize(b.size() + dataBytes, 0x80);
    SetBmpFileSize(b);
    return b;
}

inline std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

inline void AppendPngChunk(Bytes& b, const char* type, const Bytes& data) {
    AppendBe(b, static_cast<std::uint32_t>(data.size()), 4);
    const std::size_t start = b.size();
    b.insert(b.end(), type, type + 4);
    b.insert(b.end(), data.begin(), data.end());
    AppendBe(b, Crc32(b.data() + start, b.size() - start), 4);
}

/// An 8-bit RGB PNG claiming width x height, with one stored (uncompressed) deflate block of
/// zeros as its only data: valid chunks, far too little picture.
inline Bytes PngClaiming(int width, int height) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    AppendBe(ihdr, static_cast<std::uint32_t>(width), 4);
    AppendBe(ihdr, static_cast<std::uint32_t>(height), 4);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    AppendPngChunk(b, "IHDR", ihdr);
    Bytes idat = {0x78, 0x01, 0x01, 0x00, 0x01, 0xFF, 0xFE};  // zlib, last stored block, 256 bytes
    idat.resize(idat.size() + 256, 0);
    AppendPngChunk(b, "IDAT", idat);
    AppendPngChunk(b, "IEND", {});
    return b;
}

/// A little-endian TIFF claiming width x height of 8-bit RGB in one uncompressed strip that
/// the file does not hold.
inline Bytes TiffClaiming(int width, int height) {
    Bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const std::array<std::array<std::uint32_t, 3>, 9> entries = {{
        {256, 4, static_cast<std::uint32_t>(width)},   // ImageWidth, LONG
        {257, 4, static_cast<std::uint32_t>(height)},  // ImageLength
        {258, 3, 8},                                   // BitsPerSample (one value stands for all)
        {259, 3, 1},                                   // Compression: none
        {262, 3, 2},                                   // Photometric: RGB
        {273, 4, 200},                                 // StripOffsets
        {277, 3, 3},                                   // SamplesPerPixel
        {278, 4, static_cast<std::uint32_t>(height)},  // RowsPerStrip
        {279, 4, static_cast<std::uint32_t>(std::min<std::uint64_t>(0xFFFFFFFFu, std::uint64_t(width) * height * 3))},
    }};
    AppendLe(b, entries.size(), 2);
    for (const auto& e : entries) {
        AppendLe(b, e[0], 2);
        AppendLe(b, e[1], 2);
        AppendLe(b, 1, 4);
        AppendLe(b, e[2], e[1] == 3 ? 2 : 4);
        if (e[1] == 3) AppendLe(b, 0, 2);
    }
    AppendLe(b, 0, 4);  // no next directory
    b.resize(264, 0x80);
    return b;
}

/// A GIF whose screen and only frame claim width x height, with a few bytes of LZW data.
inline Bytes GifClaiming(int width, int height) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    AppendLe(b, static_cast<std::uint32_t>(width), 2);
    AppendLe(b, static_cast<std::uint32_t>(height), 2);
    b.insert(b.end(), {0x80, 0, 0});  // global table of 2 colours
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.push_back(0x2C);
    AppendLe(b, 0, 4);  // left, top
    AppendLe(b, static_cast<std::uint32_t>(width), 2);
    AppendLe(b, static_cast<std::uint32_t>(height), 2);
    b.push_back(0);
    b.push_back(2);  // LZW minimum code size
    b.insert(b.end(), {4, 0x84, 0x8F, 0xA9, 0xCB});  // one sub-block of codes
    b.push_back(0);
    b.push_back(0x3B);
    return b;
}

/// An enhanced metafile whose frame is width x height pixels at 96 dpi, holding no drawing.
inline Bytes EmfClaiming(int width, int height) {
    Bytes b(88, 0);
    PutLe(b, 0, 1, 4);    // EMR_HEADER
    PutLe(b, 4, 88, 4);   // record size
    PutLe(b, 8, 0, 4);    // bounds, device units
    PutLe(b, 16, static_cast<std::uint32_t>(width - 1), 4);
    PutLe(b, 20, static_cast<std::uint32_t>(height - 1), 4);
    // Frame in 0.01 mm: pixels at 96 dpi.
    PutLe(b, 32, static_cast<std::uint32_t>(static_cast<std::int64_t>(width) * 2540 / 96), 4);
    PutLe(b, 36, static_cast<std::uint32_t>(static_cast<std::int64_t>(height) * 2540 / 96), 4);
    PutLe(b, 40, 0x464D4520, 4);  // " EMF"
    PutLe(b, 44, 0x10000, 4);     // version
    PutLe(b, 48, 88 + 20, 4);     // file size
    PutLe(b, 52, 2, 4);           // records
    PutLe(b, 56, 1, 2);           // handles
    PutLe(b, 72, 1024, 4);        // reference device in pixels
    PutLe(b, 76, 768, 4);
    PutLe(b, 80, 270, 4);         // and in millimetres: 96 dpi
    PutLe(b, 84, 203, 4);
    AppendLe(b, 14, 4);  // EMR_EOF
    AppendLe(b, 20, 4);
    AppendLe(b, 0, 4);
    AppendLe(b, 16, 4);
    AppendLe(b, 20, 4);
    return b;
}

/// A lossless WebP whose header claims width x height (each at most 16384), its coded data
/// a few arbitrary bytes.
inline Bytes WebpClaiming(int width, int height) {
    Bytes b{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 0, 0, 0, 0, 0x2F};
    // 14 bits of width - 1, 14 of height - 1, no alpha, version 0.
    AppendLe(b, static_cast<std::uint32_t>(width - 1) | static_cast<std::uint32_t>(height - 1) << 14, 4);
    for (int i = 0; i < 11; ++i) b.push_back(static_cast<std::uint8_t>(0x5A ^ i * 17));
    PutLe(b, 16, static_cast<std::uint32_t>(b.size() - 20), 4);
    PutLe(b, 4, static_cast<std::uint32_t>(b.size() - 8), 4);
    return b;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

}  // namespace km::test
