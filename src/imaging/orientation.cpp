#include "imaging/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace km::imaging {
namespace {

// Where the source pixel of turned pixel (x, memory row y) lies: base + x * stepX + y * stepY.
struct TurnMap {
    const std::uint8_t* base = nullptr;
    std::ptrdiff_t stepX = 0, stepY = 0;
};

TurnMap MapForQuarters(const PhotoBuffer& photo, int quarters) {
    const std::ptrdiff_t stride = photo.Stride();
    const int W = photo.Width(), H = photo.Height();
    const std::uint8_t* data = photo.Data();
    switch (quarters) {
    case 1:  // clockwise: row x of the source, column W - 1 - y
        return {data + (W - 1) * 3, stride, -3};
    case 2:
        return {data + (H - 1) * stride + (W - 1) * 3, -3, -stride};
    default:  // counter-clockwise: row H - 1 - x of the source, column y
        return {data + (H - 1) * stride, -stride, 3};
    }
}

// Tiles keep both the rows read and the rows written in cache on big pictures. False when
// cancelled.
bool CopyTurned(const TurnMap& map, PhotoBuffer& out, const platform::CancelToken& cancel) {
    constexpr int kTile = 32;
    const int width = out.Width(), height = out.Height();
    for (int y0 = 0; y0 < height; y0 += kTile) {
        if (cancel.Requested()) return false;
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int y1 = std::min(height, y0 + kTile), x1 = std::min(width, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* to = out.RowData(y) + x0 * 3;
                const std::uint8_t* from = map.base + x0 * map.stepX + y * map.stepY;
                for (int x = x0; x < x1; ++x, to += 3, from += map.stepX) std::copy(from, from + 3, to);
            }
        }
    }
    return true;
}

}  // namespace

bool MirrorHorizontal(PhotoBuffer& photo, const platform::CancelToken& cancel) {
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* left = photo.RowData(y);
        std::uint8_t* right = left + (photo.Width() - 1) * 3;
        for (; left < right; left += 3, right -= 3) std::swap_ranges(left, left + 3, right);
    }
    return true;
}

bool FlipVertical(PhotoBuffer& photo, const platform::CancelToken& cancel) {
    for (int top = photo.Height() - 1, bottom = 0; bottom < top; --top, ++bottom) {
        if (cancel.Requested()) return false;
        std::swap_ranges(photo.RowData(bottom), photo.RowData(bottom) + photo.Stride(), photo.RowData(top));
    }
    return true;
}

PhotoBuffer TurnQuarter(const PhotoBuffer& photo, int angleDegrees, const platform::CancelToken& cancel) {
    const int quarters = (angleDegrees / 90 % 4 + 4) % 4;
    if (quarters == 0 || photo.IsEmpty()) return photo;
    PhotoBuffer out = quarters == 2 ? PhotoBuffer(photo.Width(), photo.Height())
                                    : PhotoBuffer(photo.Height(), photo.Width());
    if (!CopyTurned(MapForQuarters(photo, quarters), out, cancel)) return {};
    return out;
}

}  // namespace km::imaging
