// JPEG files that claim far more than they hold, and JPEG files cut short, made with libjpeg.
#pragma once
#include <jpeglib.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "support/hostile_inputs.h"

namespace km::test {

/// Random RGB noise encoded by libjpeg: noise keeps the scan data long for its size. With
/// restartRows, a restart marker follows every that many MCU rows.
inline Bytes EncodeNoiseJpeg(int width, int height, bool progressive, unsigned seed = 1, int restartRows = 0, int quality = 90) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    if (progressive) jpeg_simple_progression(&c);
    c.restart_in_rows = restartRows;
    jpeg_start_compress(&c, TRUE);
    std::mt19937 random(seed);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    while (c.next_scanline < c.image_height) {
        for (JSAMPLE& v : row) v = static_cast<JSAMPLE>(random() & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

/// Offset of the first marker 0xFF code (SOF0 0xC0, SOF2 0xC2, SOS 0xDA, ...); size() when none.
inline std::size_t FindMarker(const Bytes& b, std::uint8_t code) {
    for (std::size_t i = 2; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == code) return i;
    return b.size();
}

/// The frame header made to claim width x height; the scan data stays that of the small picture.
inline Bytes ClaimJpegSize(Bytes b, int width, int height) {
    std::size_t sof = FindMarker(b, 0xC0);
    if (sof == b.size()) sof = FindMarker(b, 0xC2);
    b[sof + 5] = static_cast<std::uint8_t>(height >> 8), b[sof + 6] = static_cast<std::uint8_t>(height);
    b[sof + 7] = static_cast<std::uint8_t>(width >> 8), b[sof + 8] = static_cast<std::uint8_t>(width);
    return b;
}

/// A whole JPEG whose scan data stops after `keep` of it (0..1), the end marker written after the cut.
inline Bytes CutScanKeepingEndMarker(const Bytes& whole, double keep) {
    const std::size_t scan = FindMarker(whole, 0xDA);
    const std::size_t end = whole.size() - 2;  // the encoder's EOI
    std::size_t cut = scan + static_cast<std::size_t>(static_cast<double>(end - scan) * keep);
    if (whole[cut - 1] == 0xFF) --cut;  // never leave half a stuffed byte
    Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    return bytes;
}

}  // namespace km::test
