#include "imaging/orientation.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace km::imaging {
namespace {

// Pixels as shown: the top row first, rows stride bytes apart (negative for bottom-up memory).
struct ShownPixels {
    const std::uint8_t* top = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
};

// Where the source pixel of output pixel (x, shown row y) lies: base + x * stepX + y * stepY.
struct SourceMap {
    const std::uint8_t* base = nullptr;
    std::ptrdiff_t stepX = 0, stepY = 0;
};

// The shown coordinates in the source of output pixel (x, y): the turns undone, then the mirror.
void SourceOf(Orientation orientation, int sourceWidth, int outWidth, int outHeight, int& x, int& y) {
    int width = outWidth, height = outHeight;
    for (int i = 0; i < platform::QuartersOf(orientation); ++i) {
        const int before = x;
        x = y, y = width - 1 - before;
        std::swap(width, height);
    }
    if (platform::MirrorsFirst(orientation)) x = sourceWidth - 1 - x;
}

// The source position is affine in the output position, so three points give the whole map.
SourceMap MapFor(const ShownPixels& source, Orientation orientation, int outWidth, int outHeight, int bytes) {
    const auto offset = [&](int x, int y) {
        SourceOf(orientation, source.width, outWidth, outHeight, x, y);
        return y * source.stride + static_cast<std::ptrdiff_t>(x) * bytes;
    };
    const std::ptrdiff_t origin = offset(0, 0);
    return {source.top + origin, offset(1, 0) - origin, offset(0, 1) - origin};
}

// Tiles keep both the rows read and the rows written in cache on big pictures. False when
// cancelled.
template <int kBytes>
bool CopyMapped(const SourceMap& map, std::uint8_t* outTop, std::ptrdiff_t outStride, int width, int height,
                const platform::CancelToken& cancel) {
    constexpr int kTile = 32;
    for (int y0 = 0; y0 < height; y0 += kTile) {
        if (cancel.Requested()) return false;
        for (int x0 = 0; x0 < width; x0 += kTile) {
            const int y1 = std::min(height, y0 + kTile), x1 = std::min(width, x0 + kTile);
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* to = outTop + y * outStride + x0 * kBytes;
                const std::uint8_t* from = map.base + x0 * map.stepX + y * map.stepY;
                for (int x = x0; x < x1; ++x, to += kBytes, from += map.stepX) std::copy(from, from + kBytes, to);
            }
        }
    }
    return true;
}

ShownPixels ShownOf(const PhotoBuffer& photo) {
    // Rows are stored bottom-up.
    return {photo.Data() + static_cast<std::ptrdiff_t>(photo.Height() - 1) * photo.Stride(), -photo.Stride(),
            photo.Width(), photo.Height()};
}

// A new buffer holding photo as orientation shows it; empty when cancelled.
PhotoBuffer OrientedCopy(const PhotoBuffer& photo, Orientation orientation, const platform::CancelToken& cancel) {
    const bool swap = platform::SwapsSides(orientation);
    PhotoBuffer out = swap ? PhotoBuffer(photo.Height(), photo.Width()) : PhotoBuffer(photo.Width(), photo.Height());
    std::uint8_t* outTop = out.Data() + static_cast<std::ptrdiff_t>(out.Height() - 1) * out.Stride();
    const SourceMap map = MapFor(ShownOf(photo), orientation, out.Width(), out.Height(), 3);
    if (!CopyMapped<3>(map, outTop, -out.Stride(), out.Width(), out.Height(), cancel)) return {};
    return out;
}

}  // namespace

bool Orient(PhotoBuffer& photo, Orientation orientation, const platform::CancelToken& cancel) {
    if (photo.IsEmpty()) return true;
    switch (orientation) {
    case Orientation::Normal: return true;
    case Orientation::Mirror: return MirrorHorizontal(photo, cancel);
    case Orientation::Flip: return FlipVertical(photo, cancel);
    default: break;
    }
    PhotoBuffer out = OrientedCopy(photo, orientation, cancel);
    if (out.IsEmpty()) return false;
    photo = std::move(out);
    return true;
}

void Orient(platform::Bitmap& bitmap, Orientation orientation) {
    if (orientation == Orientation::Normal || bitmap.IsEmpty()) return;
    const bool swap = platform::SwapsSides(orientation);
    platform::Bitmap out(swap ? bitmap.Height() : bitmap.Width(), swap ? bitmap.Width() : bitmap.Height());
    const ShownPixels from{bitmap.Row(0), bitmap.Stride(), bitmap.Width(), bitmap.Height()};
    CopyMapped<4>(MapFor(from, orientation, out.Width(), out.Height(), 4), out.Row(0), out.Stride(), out.Width(),
                  out.Height(), {});
    out.SetOpaque(bitmap.IsOpaque());
    bitmap = std::move(out);
}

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
    const Orientation turn = platform::TurnBy(angleDegrees);
    if (turn == Orientation::Normal || photo.IsEmpty()) return photo;
    return OrientedCopy(photo, turn, cancel);
}

}  // namespace km::imaging
