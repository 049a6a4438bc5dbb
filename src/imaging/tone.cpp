#include "imaging/tone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace km::imaging {
namespace {

using Histogram = std::array<std::uint64_t, 256>;

ToneCurve IdentityCurve() {
    ToneCurve curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<std::uint8_t>(v);
    return curve;
}

// Per-channel counts. Neighbouring pixels of a photo often share a value, so even and odd
// pixels count into separate tables: the increments then do not wait on each other.
// Nothing when cancelled.
std::optional<std::array<Histogram, 3>> ChannelHistograms(const PhotoBuffer& photo,
                                                          const platform::CancelToken& cancel) {
    std::vector<std::uint32_t> counts(2 * 3 * 256, 0);
    std::uint32_t* even = counts.data();
    std::uint32_t* odd = counts.data() + 3 * 256;
    std::array<Histogram, 3> result{};
    const auto flush = [&] {
        for (int c = 0; c < 3; ++c)
            for (int v = 0; v < 256; ++v) result[c][v] += even[c * 256 + v] + std::uint64_t{odd[c * 256 + v]};
        std::fill(counts.begin(), counts.end(), 0);
    };
    // 32-bit counters: flush to the 64-bit totals long before one could overflow.
    const std::int64_t rowsPerFlush = std::max<std::int64_t>(1, (std::int64_t{1} << 30) / photo.Width());
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return std::nullopt;
        const std::uint8_t* p = photo.RowData(y);
        const std::uint8_t* end = p + photo.Width() * 3;
        for (; p + 6 <= end; p += 6) {
            ++even[p[0]], ++even[256 + p[1]], ++even[512 + p[2]];
            ++odd[p[3]], ++odd[256 + p[4]], ++odd[512 + p[5]];
        }
        if (p < end) ++even[p[0]], ++even[256 + p[1]], ++even[512 + p[2]];
        if ((y + 1) % rowsPerFlush == 0) flush();
    }
    flush();
    return result;
}

// The clip test compares percentages in single precision.
bool PassesClip(std::uint64_t running, std::uint64_t total, double clipPercent) {
    return static_cast<float>(running) * 100.0f / static_cast<float>(total) > static_cast<float>(clipPercent);
}

// low - high + 255: how many output values the stretch leaves out. When the clip is never
// passed (clip of 100 % or more), low = 256 and high = -1 make it large, so nothing changes.
struct LevelRange {
    int low = 256, high = -1;
    int Gap() const { return low - high + 255; }
};

LevelRange FindLevelRange(const Histogram& histogram, std::uint64_t total, double clipPercent) {
    LevelRange range;
    std::uint64_t running = 0;
    for (int v = 0; v < 256; ++v) {
        running += histogram[v];
        if (PassesClip(running, total, clipPercent)) { range.low = v; break; }
    }
    running = 0;
    for (int v = 255; v >= 0; --v) {
        running += histogram[v];
        if (PassesClip(running, total, clipPercent)) { range.high = v; break; }
    }
    return range;
}

// Values low..high take the output values in order, skipping gap of them spread evenly.
ToneCurve LevelCurve(LevelRange range) {
    const int gap = range.Gap();
    if (gap <= 0) return IdentityCurve();
    std::array<bool, 257> skipped{};
    for (int l = 0; l < gap; ++l)
        skipped[std::min(256, static_cast<int>(static_cast<double>(l + 1) / (gap + 1) * 256))] = true;
    ToneCurve curve{};
    int next = 0;
    for (int v = 0; v < 256; ++v) {
        if (v < range.low) {
            curve[v] = 0;
        } else if (v > range.high) {
            curve[v] = 255;
        } else {
            while (next < 255 && skipped[next]) ++next;
            curve[v] = static_cast<std::uint8_t>(std::min(next, 255));
            ++next;
        }
    }
    return curve;
}

bool ApplyChannelCurves(PhotoBuffer& photo, const std::array<ToneCurve, 3>& curves,
                        const platform::CancelToken& cancel) {
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = photo.RowData(y);
        for (int x = 0; x < photo.Width(); ++x, p += 3) {
            p[0] = curves[0][p[0]];
            p[1] = curves[1][p[1]];
            p[2] = curves[2][p[2]];
        }
    }
    return true;
}

}  // namespace

bool ApplyToneCurve(PhotoBuffer& photo, const ToneCurve& curve, const platform::CancelToken& cancel) {
    const std::size_t rowBytes = static_cast<std::size_t>(photo.Width()) * 3;
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = photo.RowData(y);
        std::size_t i = 0;
        for (; i + 4 <= rowBytes; i += 4) {
            const std::uint8_t a = curve[p[i]], b = curve[p[i + 1]], c = curve[p[i + 2]], d = curve[p[i + 3]];
            p[i] = a, p[i + 1] = b, p[i + 2] = c, p[i + 3] = d;
        }
        for (; i < rowBytes; ++i) p[i] = curve[p[i]];
    }
    return true;
}

bool Negate(PhotoBuffer& photo, const platform::CancelToken& cancel) {
    // 255 - v is v with every bit flipped: eight bytes per step.
    const std::size_t rowBytes = static_cast<std::size_t>(photo.Width()) * 3;
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = photo.RowData(y);
        std::size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            word = ~word;
            std::memcpy(p + i, &word, 8);
        }
        for (; i < rowBytes; ++i) p[i] = static_cast<std::uint8_t>(255 - p[i]);
    }
    return true;
}

bool Greyscale(PhotoBuffer& photo, const platform::CancelToken& cancel) {
    // Each product is the same double as 0.299 * red etc. computed inline, and the sum is
    // taken in the same order, so the tables change the speed, not a single result.
    std::array<double, 256> red{}, green{}, blue{};
    for (int v = 0; v < 256; ++v) red[v] = 0.299 * v, green[v] = 0.587 * v, blue[v] = 0.114 * v;
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = photo.RowData(y);
        for (int x = 0; x < photo.Width(); ++x, p += 3) {
            const auto grey = static_cast<std::uint8_t>(static_cast<int>(red[p[2]] + green[p[1]] + blue[p[0]]));
            p[0] = p[1] = p[2] = grey;
        }
    }
    return true;
}

bool AutoLevel(PhotoBuffer& photo, double clipPercent, const platform::CancelToken& cancel) {
    if (photo.IsEmpty()) return true;
    const auto counted = ChannelHistograms(photo, cancel);
    if (!counted) return false;
    const std::array<Histogram, 3>& histograms = *counted;
    const std::uint64_t total = static_cast<std::uint64_t>(photo.Width()) * photo.Height();
    std::array<LevelRange, 3> ranges;
    for (int c = 0; c < 3; ++c) {
        ranges[c] = FindLevelRange(histograms[c], total, clipPercent);
        // A nearly flat channel would be stretched into noise: leave the whole picture alone.
        if (ranges[c].Gap() > 250) return true;
    }
    if (std::all_of(ranges.begin(), ranges.end(), [](LevelRange r) { return r.Gap() <= 0; })) return true;
    return ApplyChannelCurves(photo, {LevelCurve(ranges[0]), LevelCurve(ranges[1]), LevelCurve(ranges[2])}, cancel);
}

bool AutoContrast(PhotoBuffer& photo, double clipPercent, const platform::CancelToken& cancel) {
    if (photo.IsEmpty()) return true;
    const auto counted = ChannelHistograms(photo, cancel);
    if (!counted) return false;
    const std::array<Histogram, 3>& histograms = *counted;
    Histogram all{};
    for (int v = 0; v < 256; ++v) all[v] = histograms[0][v] + histograms[1][v] + histograms[2][v];
    const std::uint64_t total = static_cast<std::uint64_t>(photo.Width()) * photo.Height() * 3;
    const LevelRange range = FindLevelRange(all, total, clipPercent);
    if (range.Gap() > 250 || range.Gap() <= 0) return true;
    return ApplyToneCurve(photo, LevelCurve(range), cancel);
}

bool Brighten(PhotoBuffer& photo, double offset, const platform::CancelToken& cancel) {
    if (offset == 0.0 || std::isnan(offset)) return true;
    ToneCurve curve{};
    for (int c = 0; c < 256; ++c) {
        const double value = c + offset * 255.0;
        curve[c] = value <= 0.0 ? 0 : value >= 255.0 ? 255 : static_cast<std::uint8_t>(value);
    }
    return ApplyToneCurve(photo, curve, cancel);
}

bool Contrast(PhotoBuffer& photo, int amount, const platform::CancelToken& cancel) {
    if (amount == 0) return true;
    ToneCurve curve{};
    for (int c = 0; c < 256; ++c) {
        // 64-bit so that no int amount can overflow; the division truncates toward zero.
        const std::int64_t value = c + std::int64_t{amount} * (c - 128) / 128;
        curve[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(value, 0, 255));
    }
    return ApplyToneCurve(photo, curve, cancel);
}

}  // namespace km::imaging
