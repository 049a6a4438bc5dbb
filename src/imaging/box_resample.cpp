#include "imaging/box_resample.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace km::imaging {
namespace {

constexpr std::int64_t kOne = 4096;

// One source pixel's share of one destination pixel, in 1/4096.
struct BoxTap {
    int source = 0;
    int destination = 0;
    std::int32_t weight = 0;
};

// Shrinking n source pixels to m: a source pixel is m long, a destination pixel n, and a source
// pixel that crosses a destination edge splits its share between the two.
std::vector<BoxTap> ShrinkTaps(std::int64_t n, std::int64_t m) {
    std::vector<BoxTap> taps;
    taps.reserve(n + m);
    const auto share = static_cast<std::int32_t>(m * kOne / n);
    std::int64_t d = 0;
    int destination = 0;
    for (int s = 0; s < n; ++s) {
        if (d + m <= n) {
            taps.push_back({s, destination, share});
            d += m;
            if (d == n) ++destination, d = 0;
            continue;
        }
        const std::int64_t rest = d + m - n;
        taps.push_back({s, destination, static_cast<std::int32_t>((n - d) * kOne / n)});
        taps.push_back({s, ++destination, static_cast<std::int32_t>(rest * kOne / n)});
        d = rest;
    }
    return taps;
}

// Stretching m source pixels to n: the roles are exchanged, and a destination pixel that
// straddles two source pixels takes from both.
std::vector<BoxTap> StretchTaps(std::int64_t m, std::int64_t n) {
    std::vector<BoxTap> taps;
    taps.reserve(2 * n);
    std::int64_t d = 0;
    int source = 0;
    for (int t = 0; t < n; ++t) {
        if (d + m <= n) {
            taps.push_back({source, t, static_cast<std::int32_t>(kOne)});
            d += m;
            if (d == n) ++source, d = 0;
            continue;
        }
        const std::int64_t rest = d + m - n;
        taps.push_back({source, t, static_cast<std::int32_t>((n - d) * kOne / m)});
        taps.push_back({++source, t, static_cast<std::int32_t>(rest * kOne / m)});
        d = rest;
    }
    return taps;
}

std::vector<BoxTap> AxisTaps(int sourceLength, int destinationLength) {
    if (destinationLength <= sourceLength) return ShrinkTaps(sourceLength, destinationLength);
    return StretchTaps(sourceLength, destinationLength);
}

void HorizontalSums(const std::uint8_t* row, const std::vector<BoxTap>& xs, std::vector<std::int32_t>& sums) {
    std::fill(sums.begin(), sums.end(), 0);
    for (const BoxTap& t : xs) {
        const std::uint8_t* p = row + t.source * 3;
        std::int32_t* s = sums.data() + t.destination * 3;
        for (int c = 0; c < 3; ++c) s[c] += t.weight * p[c];
    }
}

}  // namespace

PhotoBuffer BoxResample(const PhotoBuffer& src, int width, int height) {
    if (src.IsEmpty() || width <= 0 || height <= 0) return {};
    const std::vector<BoxTap> xs = AxisTaps(src.Width(), width);
    const std::vector<BoxTap> ys = AxisTaps(src.Height(), height);
    PhotoBuffer out(width, height);
    std::vector<std::int32_t> rowSums(static_cast<std::size_t>(width) * 3);
    std::vector<std::int64_t> sums(rowSums.size());
    std::size_t t = 0;
    for (int y = 0; y < height; ++y) {
        std::fill(sums.begin(), sums.end(), 0);
        // Taps come in destination order, so each row takes the next run of them.
        for (; t < ys.size() && ys[t].destination == y; ++t) {
            HorizontalSums(src.RowData(ys[t].source), xs, rowSums);
            for (std::size_t j = 0; j < sums.size(); ++j) sums[j] += std::int64_t{ys[t].weight} * rowSums[j];
        }
        std::uint8_t* outRow = out.RowData(y);
        for (std::size_t j = 0; j < sums.size(); ++j)
            outRow[j] = static_cast<std::uint8_t>(std::min<std::int64_t>(sums[j] >> 24, 255));
    }
    return out;
}

}  // namespace km::imaging
