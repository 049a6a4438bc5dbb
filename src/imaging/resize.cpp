#include "imaging/resize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/graphics/draw_scaled.h"

namespace km::imaging {
namespace {

using platform::Interpolation;
using platform::RectF;
using platform::RectI;

// a / b plus one when the fraction of the single-precision quotient is at least one half.
int RoundedQuotient(std::int64_t a, std::int64_t b) {
    const std::int64_t whole = a / b;
    const float q = static_cast<float>(a) / static_cast<float>(b);
    return static_cast<int>(whole + (q - std::floor(q) >= 0.5f ? 1 : 0));
}

Interpolation ModeFor(int algorithm) {
    switch (algorithm) {
    case 0: return Interpolation::NearestNeighbor;
    case 1: return Interpolation::HighQualityBilinear;
    default: return Interpolation::HighQualityBicubic;
    }
}

RectF Whole(int width, int height) { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }

// A pass draws into white, so the transparent parts of a source end up white in every pass.
PhotoBuffer WhiteBuffer(int width, int height) {
    PhotoBuffer out(width, height);
    out.Fill(255, 255, 255);
    return out;
}

bool Enlarge(const platform::Bitmap& source, PhotoBuffer& out, const platform::CancelToken& cancel) {
    const int W = source.Width(), H = source.Height(), w = out.Width(), h = out.Height();
    // The outermost source pixels are pushed just past the edges, which keeps the bicubic
    // overshoot of the borders out of sight. A source under 3 pixels has nothing to spare.
    const RectI from{W >= 3 ? 1 : 0, H >= 3 ? 1 : 0, W >= 3 ? W - 2 : W, H >= 3 ? H - 2 : H};
    const RectF to{W >= 3 ? -1.0f : 0.0f, H >= 3 ? -1.0f : 0.0f,
                   static_cast<float>(W >= 3 ? w + 2 : w), static_cast<float>(H >= 3 ? h + 2 : h)};
    return platform::DrawScaled(source.View(), from, out.View(), to, Interpolation::HighQualityBicubic, 1.0f, cancel);
}

// Drawn at its own size, an opaque source gives back its own bytes in every mode, border
// repair included; copying them saves two passes over what may be a very large picture.
// Empty when the source turns out not to be opaque, or when cancelled.
PhotoBuffer CopyOpaque(const platform::Bitmap& source, const platform::CancelToken& cancel) {
    const int W = source.Width(), H = source.Height();
    PhotoBuffer out(W, H);
    for (int y = 0; y < H; ++y) {
        if (cancel.Requested()) return {};
        const std::uint8_t* from = source.Row(y);
        std::uint8_t* to = out.RowData(H - 1 - y);
        std::uint8_t alpha = 255;
        for (int x = 0; x < W; ++x, from += 4, to += 3) {
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
            alpha &= from[3];
        }
        if (alpha != 255) return {};
    }
    return out;
}

// Our scaled drawing maps pixel centres exactly, so a reduction is drawn over the whole
// destination: any offset would move the picture by that much. Empty when cancelled.
PhotoBuffer SinglePass(const platform::Bitmap& source, int w, int h, Interpolation mode,
                       const platform::CancelToken& cancel) {
    const int W = source.Width(), H = source.Height();
    if (w == W && h == H) {
        if (PhotoBuffer copy = CopyOpaque(source, cancel); !copy.IsEmpty() || cancel.Requested()) return copy;
    }
    PhotoBuffer out = WhiteBuffer(w, h);
    if (w > W || h > H) return Enlarge(source, out, cancel) ? std::move(out) : PhotoBuffer{};
    if (!platform::DrawScaled(source.View(), {0, 0, W, H}, out.View(), Whole(w, h), mode, 1.0f, cancel)) return {};
    RepairBorder(source.View(), out);
    return out;
}

// Footprint of one destination pixel along one axis: source pixels first..last, where the
// two end pixels count only with the part of them that lies inside.
struct Footprint {
    int first = 0, last = 0;
    float firstWeight = 1, lastWeight = 1;
    float WeightOf(int i) const { return i == first ? firstWeight : i == last ? lastWeight : 1.0f; }
};

Footprint FootprintOf(int x, float scale, int sourceLength) {
    constexpr float kExact = 0.000001f;
    const float a = static_cast<float>(x) * scale;
    const float b = static_cast<float>(x + 1) * scale;
    const int bWhole = static_cast<int>(b);
    const float bFraction = b - static_cast<float>(bWhole);
    Footprint f;
    f.first = std::min(static_cast<int>(a), sourceLength - 1);
    f.last = std::clamp(bFraction <= kExact ? bWhole - 1 : bWhole, f.first, sourceLength - 1);
    f.firstWeight = 1.0f - (a - static_cast<float>(static_cast<int>(a)));
    if (f.last != f.first && bWhole < sourceLength) f.lastWeight = bFraction <= kExact ? 1.0f : bFraction;
    return f;
}

// pixelAt(i, j) gives the blue, green, red values of source column i, memory row j (bottom-up).
template <class PixelAt>
void RepairPixel(const PixelAt& pixelAt, const Footprint& fx, const Footprint& fy, float area,
                 std::uint8_t* out) {
    double sum[3] = {0, 0, 0};
    for (int j = fy.first; j <= fy.last; ++j) {
        const double wy = fy.WeightOf(j);
        for (int i = fx.first; i <= fx.last; ++i) {
            const double w = wy * fx.WeightOf(i);
            const auto p = pixelAt(i, j);
            for (int c = 0; c < 3; ++c) sum[c] += w * p[c];
        }
    }
    for (int c = 0; c < 3; ++c) {
        const double v = sum[c] / area;
        out[c] = v > 255 ? 255 : static_cast<std::uint8_t>(v);
    }
}

// A BGRA pixel as the drawing leaves it: transparent parts count as white, as the drawing
// put them on white.
std::array<double, 3> OnWhite(const std::uint8_t* p) {
    const double alpha = p[3] / 255.0, white = 255 - p[3];
    if (p[3] == 255) return std::array<double, 3>{double(p[0]), double(p[1]), double(p[2])};
    return std::array<double, 3>{p[0] * alpha + white, p[1] * alpha + white, p[2] * alpha + white};
}

template <class PixelAt>
void RepairBorderWith(int W, int H, const PixelAt& pixelAt, PhotoBuffer& dst) {
    const int w = dst.Width(), h = dst.Height();
    if (W <= 0 || H <= 0 || dst.IsEmpty()) return;
    const float sx = static_cast<float>(W) / static_cast<float>(w);
    const float sy = static_cast<float>(H) / static_cast<float>(h);
    const float area = sx * sy;
    for (int y = 0; y < h; ++y) {
        const Footprint fy = FootprintOf(y, sy, H);
        const bool wholeRow = y < 2 || y >= h - 2;
        for (int x = 0; x < w; ++x) {
            if (!wholeRow && x == 2 && w - 2 > x) x = w - 2;  // inner pixels stay as drawn
            RepairPixel(pixelAt, FootprintOf(x, sx, W), fy, area, dst.RowData(y) + x * 3);
        }
    }
}

}  // namespace

Size ComputeTargetSize(const ResizeRule& rule, int sourceWidth, int sourceHeight, bool isLandscape) {
    if (!rule.enabled) return {sourceWidth, sourceHeight};
    if (sourceWidth <= 0 || sourceHeight <= 0) return {};
    const bool vertical = rule.verticalEnabled && !isLandscape;
    const int axis = vertical ? rule.verticalAxis : rule.axis;
    const int length = vertical ? rule.verticalLength : rule.length;
    if (length <= 0) return {};
    const bool lengthIsWidth = (axis == 0 && sourceHeight < sourceWidth) ||
                               (axis == 1 && sourceWidth < sourceHeight);
    // A sliver would round to nothing; one pixel is the least a picture can have.
    if (lengthIsWidth)
        return {length, std::max(1, RoundedQuotient(std::int64_t{length} * sourceHeight, sourceWidth))};
    return {std::max(1, RoundedQuotient(std::int64_t{sourceWidth} * length, sourceHeight)), length};
}

int ResizePassCount(int sourceWidth, int sourceHeight, int width, int height, bool multiPass) {
    const std::int64_t W = sourceWidth, H = sourceHeight, w = width, h = height;
    if (!multiPass || !(2 * w < W && 2 * h < H)) return 1;
    return 4 * w < W ? 3 : 2;
}

PhotoBuffer ResizeSource(const platform::Bitmap& source, int width, int height, int algorithm,
                         bool multiPass, const std::function<bool()>& afterPass,
                         const platform::CancelToken& cancel) {
    const int W = source.Width(), H = source.Height();
    if (source.IsEmpty() || width <= 0 || height <= 0) return {};
    const Interpolation mode = ModeFor(algorithm);
    const int passes = ResizePassCount(W, H, width, height, multiPass);
    if (passes == 1) {
        PhotoBuffer out = SinglePass(source, width, height, mode, cancel);
        if (out.IsEmpty() || (afterPass && !afterPass())) return {};
        return out;
    }
    PhotoBuffer previous;
    for (int pass = passes - 1; pass >= 0; --pass) {
        const int w = width << pass, h = height << pass;
        if (previous.IsEmpty()) {
            PhotoBuffer out = WhiteBuffer(w, h);
            if (!platform::DrawScaled(source.View(), {0, 0, W, H}, out.View(), Whole(w, h), mode, 1.0f, cancel))
                return {};
            RepairBorder(source.View(), out);
            previous = std::move(out);
        } else {
            PhotoBuffer out(w, h);
            const RectI whole{0, 0, previous.Width(), previous.Height()};
            if (!platform::DrawScaled(previous.View(), whole, out.View(), Whole(w, h), mode, 1.0f, cancel))
                return {};
            RepairBorder(previous, out);
            previous = std::move(out);
        }
        if (afterPass && !afterPass()) return {};
    }
    return previous;
}

void RepairBorder(const platform::ArgbView& source, PhotoBuffer& dst) {
    if (!source.topRow) return;
    const int H = source.height;
    const auto pixelAt = [&](int i, int j) { return OnWhite(source.Row(H - 1 - j) + i * 4); };
    RepairBorderWith(source.width, H, pixelAt, dst);
}

void RepairBorder(const PhotoBuffer& source, PhotoBuffer& dst) {
    const auto pixelAt = [&](int i, int j) { return source.RowData(j) + i * 3; };
    RepairBorderWith(source.Width(), source.Height(), pixelAt, dst);
}

}  // namespace km::imaging

namespace km::imaging {

bool RowFedResize::Handles(int sourceWidth, int sourceHeight, int width, int height, bool multiPass) {
    if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return false;
    if (width > sourceWidth || height > sourceHeight) return false;
    if (width == sourceWidth && height == sourceHeight) return false;
    return ResizePassCount(sourceWidth, sourceHeight, width, height, multiPass) == 1;
}

RowFedResize::RowFedResize(int sourceWidth, int sourceHeight, int width, int height, int algorithm)
    // No white underneath: an opaque source drawn over the whole result sets every byte.
    : W_(sourceWidth), H_(sourceHeight), out_(width, height),
      drawing_(sourceWidth, sourceHeight, out_.View(), Whole(width, height), ModeFor(algorithm)) {
    // What the border repair reads: the source rows under the two outer rows at either end
    // (memory rows count from the bottom) and the columns under the two outer columns at either side.
    const float sx = static_cast<float>(W_) / static_cast<float>(width);
    const float sy = static_cast<float>(H_) / static_cast<float>(height);
    lowRows_ = FootprintOf(std::min(1, height - 1), sy, H_).last + 1;
    highRowsFrom_ = FootprintOf(std::max(height - 2, 0), sy, H_).first;
    leftColumns_ = FootprintOf(std::min(1, width - 1), sx, W_).last + 1;
    rightColumnsFrom_ = FootprintOf(std::max(width - 2, 0), sx, W_).first;
    const std::size_t columns = static_cast<std::size_t>(leftColumns_) + (W_ - rightColumnsFrom_);
    edges_.resize(columns * 4 * H_);
    outerRows_.resize((static_cast<std::size_t>(lowRows_) + (H_ - highRowsFrom_)) * W_ * 4);
}

bool RowFedResize::IsOuterRow(int memoryRow) const { return memoryRow < lowRows_ || memoryRow >= highRowsFrom_; }

std::uint8_t* RowFedResize::OuterRow(int memoryRow) {
    const int index = memoryRow < lowRows_ ? memoryRow : lowRows_ + (memoryRow - highRowsFrom_);
    return outerRows_.data() + static_cast<std::size_t>(index) * W_ * 4;
}

bool RowFedResize::Feed(const std::uint8_t* rows, std::ptrdiff_t stride, int count, const platform::CancelToken& cancel) {
    count = std::min(count, H_ - received_);
    const std::size_t left = static_cast<std::size_t>(leftColumns_) * 4, right = (W_ - rightColumnsFrom_) * 4u;
    for (int r = 0; r < count; ++r) {
        const std::uint8_t* row = rows + r * stride;
        const int memoryRow = H_ - 1 - (received_ + r);
        std::uint8_t* edge = edges_.data() + static_cast<std::size_t>(memoryRow) * (left + right);
        std::copy_n(row, left, edge);
        std::copy_n(row + static_cast<std::size_t>(rightColumnsFrom_) * 4, right, edge + left);
        if (IsOuterRow(memoryRow)) std::copy_n(row, static_cast<std::size_t>(W_) * 4, OuterRow(memoryRow));
    }
    if (!drawing_.Feed(rows, stride, count, cancel)) return false;
    received_ += count;
    return true;
}

PhotoBuffer RowFedResize::Finish() {
    if (received_ != H_) return {};
    const std::size_t left = static_cast<std::size_t>(leftColumns_) * 4, right = (W_ - rightColumnsFrom_) * 4u;
    const auto pixelAt = [&](int i, int j) {
        if (IsOuterRow(j)) return OnWhite(OuterRow(j) + i * 4);
        const std::uint8_t* edge = edges_.data() + static_cast<std::size_t>(j) * (left + right);
        return OnWhite(i < leftColumns_ ? edge + i * 4 : edge + left + (i - rightColumnsFrom_) * 4);
    };
    RepairBorderWith(W_, H_, pixelAt, out_);
    edges_ = {};
    outerRows_ = {};
    return std::move(out_);
}

}  // namespace km::imaging
