// Windows bitmaps: core (12-byte) and info (40 to 124-byte) headers; 1, 4, 8-bit palettes,
// RLE8 and RLE4, 16 and 32-bit with or without bit fields, 24-bit; bottom-up and top-down.
#include <algorithm>
#include <bit>

#include "platform/graphics/image_decode_formats.h"

namespace km::platform::detail {
namespace {

enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

struct BmpHeader {
    int width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::size_t dataOffset = 0;
    std::size_t paletteOffset = 0, paletteCount = 0, paletteEntry = 4;
    std::uint32_t masks[4] = {};  // red, green, blue, alpha
};

bool IsValidLayout(const BmpHeader& h) {
    switch (h.compression) {
    case kRgb: return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
    case kRle8: return h.bits == 8 && !h.topDown;
    case kRle4: return h.bits == 4 && !h.topDown;
    case kBitFields:
    case kAlphaBitFields: return h.bits == 16 || h.bits == 32;
    default: return false;
    }
}

// Bit-field masks sit after a 40-byte header, or inside the larger headers (V2 and up).
bool ReadMasks(std::span<const std::uint8_t> bytes, std::uint32_t headerSize, BmpHeader& h) {
    if (h.compression == kRgb) {
        if (h.bits == 16) h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
        if (h.bits == 32) h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
        return true;
    }
    if (h.compression != kBitFields && h.compression != kAlphaBitFields) return true;
    const int count = headerSize >= 56 || h.compression == kAlphaBitFields ? 4 : 3;
    for (int i = 0; i < count; ++i) {
        const auto mask = ReadLe(bytes, 54 + 4 * i, 4);
        if (!mask) return false;
        h.masks[i] = *mask;
    }
    if (headerSize == 40) h.paletteOffset += 4 * count;
    return true;
}

std::optional<BmpHeader> ParseHeader(std::span<const std::uint8_t> bytes) {
    const auto offset = ReadLe(bytes, 10, 4), headerSize = ReadLe(bytes, 14, 4);
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M' || !offset || !headerSize) return std::nullopt;
    BmpHeader h;
    h.dataOffset = *offset;
    h.paletteOffset = 14 + std::size_t{*headerSize};
    if (*headerSize == 12) {
        const auto w = ReadLe(bytes, 18, 2), ht = ReadLe(bytes, 20, 2), bits = ReadLe(bytes, 24, 2);
        if (!w || !ht || !bits) return std::nullopt;
        h.width = static_cast<int>(*w), h.height = static_cast<int>(*ht), h.bits = static_cast<int>(*bits);
        h.paletteEntry = 3;
    } else if (*headerSize >= 40 && *headerSize <= 124) {
        const auto w = ReadLe(bytes, 18, 4), ht = ReadLe(bytes, 22, 4), bits = ReadLe(bytes, 28, 2),
                   compression = ReadLe(bytes, 30, 4), used = ReadLe(bytes, 46, 4);
        if (!w || !ht || !bits || !compression || !used) return std::nullopt;
        const auto width = static_cast<std::int32_t>(*w), height = static_cast<std::int32_t>(*ht);
        if (height == INT32_MIN) return std::nullopt;
        h.width = width, h.height = height < 0 ? -height : height, h.topDown = height < 0;
        h.bits = static_cast<int>(*bits), h.compression = *compression;
        // OS/2 2.x headers (64 bytes) number their compressions differently from 3 on.
        if (*headerSize == 64 && h.compression >= kBitFields) return std::nullopt;
        if (h.bits <= 8 && *used != 0) h.paletteCount = *used;
        if (!ReadMasks(bytes, *headerSize, h)) return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!IsValidLayout(h) || h.width <= 0 || h.height <= 0) return std::nullopt;
    if (h.bits <= 8) {
        const std::size_t full = std::size_t{1} << h.bits;
        h.paletteCount = h.paletteCount == 0 ? full : std::min(h.paletteCount, full);
        // The table ends where the pixels start; core headers never state its length.
        if (h.dataOffset > h.paletteOffset)
            h.paletteCount = std::min(h.paletteCount, (h.dataOffset - h.paletteOffset) / h.paletteEntry);
    }
    return h;
}

struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;
    explicit Channel(std::uint32_t m) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = (std::uint64_t{1} << std::popcount(m >> shift)) - 1;
    }
    std::uint8_t Value(std::uint32_t pixel) const {
        if (!max) return 0;
        const std::uint64_t v = std::min<std::uint64_t>((pixel & mask) >> shift, max);
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

std::vector<std::uint32_t> ReadPalette(std::span<const std::uint8_t> bytes, const BmpHeader& h) {
    std::vector<std::uint32_t> palette(256, 0xFF000000u);  // indices past the table read black
    for (std::size_t i = 0; i < h.paletteCount; ++i) {
        const std::size_t at = h.paletteOffset + i * h.paletteEntry;
        const auto bgr = ReadLe(bytes, at, 3);
        if (!bgr) break;
        palette[i] = 0xFF000000u | *bgr;
    }
    return palette;
}

void PutArgb(std::uint8_t* p, std::uint32_t argb) {
    p[0] = static_cast<std::uint8_t>(argb), p[1] = static_cast<std::uint8_t>(argb >> 8);
    p[2] = static_cast<std::uint8_t>(argb >> 16), p[3] = static_cast<std::uint8_t>(argb >> 24);
}

// Row bytes times rows must be there: a file cut short is damaged, checked before allocating.
bool HoldsUncompressedRows(std::span<const std::uint8_t> bytes, const BmpHeader& h) {
    const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
    return h.dataOffset <= bytes.size() && stride * h.height <= bytes.size() - h.dataOffset;
}

// False when cancelled.
bool DecodeUncompressed(std::span<const std::uint8_t> bytes, const BmpHeader& h, Bitmap& out,
                        const CancelToken& cancel) {
    const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
    const auto palette = ReadPalette(bytes, h);
    const Channel red(h.masks[0]), green(h.masks[1]), blue(h.masks[2]), alpha(h.masks[3]);
    for (int r = 0; r < h.height; ++r) {
        if (cancel.Requested()) return false;
        const std::uint8_t* src = bytes.data() + h.dataOffset + r * stride;
        std::uint8_t* dst = out.Row(h.topDown ? r : h.height - 1 - r);
        for (int x = 0; x < h.width; ++x, dst += 4) {
            if (h.bits <= 8) {
                const std::size_t bit = std::size_t(x) * h.bits;
                const int index = (src[bit / 8] >> (8 - h.bits - bit % 8)) & ((1 << h.bits) - 1);
                PutArgb(dst, palette[index]);
            } else if (h.bits == 24) {
                dst[0] = src[3 * x], dst[1] = src[3 * x + 1], dst[2] = src[3 * x + 2], dst[3] = 255;
            } else {
                const std::size_t size = h.bits / 8;
                std::uint32_t pixel = 0;
                for (std::size_t i = size; i-- > 0;) pixel = pixel << 8 | src[size * x + i];
                dst[0] = blue.Value(pixel), dst[1] = green.Value(pixel), dst[2] = red.Value(pixel);
                dst[3] = h.masks[3] ? alpha.Value(pixel) : 255;
            }
        }
    }
    return true;
}

// Walks the run-length stream (pairs of count and value, and escapes), calling put(x, y, index)
// for every pixel inside the picture, y counted from the bottom; positions never run past it.
// True when the stream is whole: it reaches its end-of-bitmap escape or every row. Data that
// runs out before that (or inside a run or a move) is a cut file, however much of it decoded.
template <typename Put>
bool WalkRle(std::span<const std::uint8_t> bytes, const BmpHeader& h, Put&& put) {
    if (h.dataOffset >= bytes.size()) return false;
    const bool rle4 = h.compression == kRle4;
    int x = 0, y = 0;
    const auto emit = [&](int index) {
        if (x >= h.width) return;
        if (y < h.height) put(x, y, index);
        ++x;
    };
    const std::uint8_t* d = bytes.data();
    std::size_t pos = h.dataOffset;
    while (y < h.height) {
        // The last row may end with the data, without its end of line or the end of the bitmap.
        if (bytes.size() - pos < 2) return y == h.height - 1 && x >= h.width;
        const int count = d[pos], value = d[pos + 1];
        pos += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) emit(rle4 ? (i % 2 == 0 ? value >> 4 : value & 15) : value);
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (bytes.size() - pos < 2) return false;
            x = std::min(x + d[pos], h.width), y = std::min(y + d[pos + 1], h.height);
            pos += 2;
        } else {
            const std::size_t used = rle4 ? (value + 1) / 2 : value;
            if (bytes.size() - pos < used) return false;
            for (int i = 0; i < value; ++i) emit(rle4 ? (i % 2 == 0 ? d[pos + i / 2] >> 4 : d[pos + i / 2] & 15) : d[pos + i]);
            pos += used + (used & 1);  // absolute runs are padded to 16 bits
            pos = std::min(pos, bytes.size());
        }
    }
    return true;
}

// Pixels the stream never reaches keep palette index 0.
void DecodeRle(std::span<const std::uint8_t> bytes, const BmpHeader& h, Bitmap& out) {
    const auto palette = ReadPalette(bytes, h);
    for (int r = 0; r < h.height; ++r) {
        std::uint8_t* dst = out.Row(r);
        for (int c = 0; c < h.width; ++c, dst += 4) PutArgb(dst, palette[0]);
    }
    WalkRle(bytes, h, [&](int x, int y, int index) { PutArgb(out.Row(h.height - 1 - y) + 4 * x, palette[index]); });
}

// Many writers fill the alpha field of 32-bit bit-field bitmaps with zeros and mean "opaque".
void OpaqueWhenAlphaUnused(Bitmap& bitmap) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.Row(y)[x * 4 + 3] != 0) return;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.Row(y)[x * 4 + 3] = 255;
}

}  // namespace

std::optional<ImageSize> ProbeBmp(std::span<const std::uint8_t> head) {
    const auto header = ParseHeader(head);
    if (!header) return std::nullopt;
    return ImageSize{header->width, header->height};
}

Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const CancelToken& cancel) {
    const auto header = ParseHeader(bytes);
    if (!header || !AdmitPicture(header->width, header->height)) return {};
    // The whole picture must be in the file before anything is allocated for it.
    const bool rle = header->compression == kRle8 || header->compression == kRle4;
    const bool whole = rle ? WalkRle(bytes, *header, [](int, int, int) {}) : HoldsUncompressedRows(bytes, *header);
    if (!whole) return {};
    Bitmap bitmap(header->width, header->height);
    if (rle) DecodeRle(bytes, *header, bitmap);
    else if (!DecodeUncompressed(bytes, *header, bitmap, cancel)) return {};
    if (header->masks[3] != 0) OpaqueWhenAlphaUnused(bitmap);
    return bitmap;
}

}  // namespace km::platform::detail
