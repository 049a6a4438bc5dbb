#include "imaging/filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>


#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km::imaging {
namespace {

// ---------------------------------------------------------------------------------------------
// The table. Weights are whole numbers row by row (row 0 meets the lowest memory row); the
// divisor is applied when a filter is registered.

constexpr int kMaxSide = 7;
constexpr int kMaxTaps = kMaxSide * kMaxSide;

struct FilterSpec {
    int kind, width, height, divisor;
    std::string_view name;
    std::array<int, kMaxTaps> weights{};
    std::array<int, kMaxTaps> weights2{};
};

constexpr FilterSpec kBlur[] = {
    {0, 3, 3, 9, "Lowpass 3x3 #1", {1, 1, 1, /**/ 1, 1, 1, /**/ 1, 1, 1}},
    {0, 3, 3, 10, "Lowpass 3x3 #2", {1, 1, 1, /**/ 1, 2, 1, /**/ 1, 1, 1}},
    {0, 5, 5, 25, "Lowpass 5x5", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {0, 3, 3, 16, "Gaussian 3x3", {1, 2, 1, /**/ 2, 4, 2, /**/ 1, 2, 1}},
    {0, 5, 5, 115, "Gaussian 5x5", {2, 4, 5, 4, 2, /**/ 4, 9, 12, 9, 4, /**/ 5, 12, 15, 12, 5, /**/ 4, 9, 12, 9, 4,
                                    /**/ 2, 4, 5, 4, 2}},
};

constexpr FilterSpec kSharpen[] = {
    {0, 3, 3, 0, "Highpass 3x3 #1", {0, -1, 0, /**/ -1, 5, -1, /**/ 0, -1, 0}},
    {0, 3, 3, 0, "Highpass 3x3 #2", {1, -2, 1, /**/ -2, 5, -2, /**/ 1, -2, 1}},
    {0, 3, 3, 3, "Highpass 3x3 #3", {0, -2, 0, /**/ -2, 11, -2, /**/ 0, -2, 0}},
    {0, 3, 3, 7, "Highpass 3x3 #4", {-1, -2, -1, /**/ -2, 19, -2, /**/ -1, -2, -1}},
};

constexpr FilterSpec kEdgeDetection[] = {
    {0, 3, 3, 0, "Laplacian 3x3 #1", {0, 1, 0, /**/ 1, -4, 1, /**/ 0, 1, 0}},
    {0, 3, 3, 0, "Laplacian 3x3 #2", {-1, -1, -1, /**/ -1, 8, -1, /**/ -1, -1, -1}},
    {0, 3, 3, 0, "Laplacian 3x3 #3", {2, -1, 2, /**/ -1, -4, -1, /**/ 2, -1, 2}},
    {0, 3, 3, 0, "Laplacian 3x3 #4", {-1, 2, -1, /**/ 2, -4, 2, /**/ -1, 2, -1}},
    {0, 5, 5, 0, "Laplacian of Gaussian 5x5 (LoG)", {0, 0, -1, 0, 0, /**/ 0, -1, -2, -1, -1, /**/ -2, 16, -2, -1, 0,
                                                     /**/ -1, -2, -1, 0, 0, /**/ 0, -1, 0, 0, 0}},
    {0, 7, 7, 0, "Difference of Gaussian 7x7 (DoG)",
     {0, 0, -1, -1, -1, 0, 0, /**/ 0, -2, -3, -3, -3, -2, 0, /**/ -1, -3, 5, 5, 5, -3, -1,
      /**/ -1, -3, 5, 16, 5, -3, -1, /**/ -1, -3, 5, 5, 5, -3, -1, /**/ 0, -2, -3, -3, -3, -2, 0,
      /**/ 0, 0, -1, -1, -1, 0, 0}},
    {4, 3, 3, 0, "Roberts 3x3", {0, 0, -1, /**/ 0, 1, 0, /**/ 0, 0, 0}, {-1, 0, 0, /**/ 0, 1, 0, /**/ 0, 0, 0}},
    {4, 3, 3, 0, "Prewitt 3x3", {1, 0, -1, /**/ 1, 0, -1, /**/ 1, 0, -1}, {-1, -1, -1, /**/ 0, 0, 0, /**/ 1, 1, 1}},
    {4, 3, 3, 0, "Sobel 3x3", {1, 0, -1, /**/ 2, 0, -2, /**/ 1, 0, -1}, {-1, -2, -1, /**/ 0, 0, 0, /**/ 1, 2, 1}},
    {0, 3, 3, 0, "ForOptimizeBlur 3x3", {4, 4, 4, /**/ 4, -33, 4, /**/ 4, 4, 4}},
};

constexpr FilterSpec kEmbossing[] = {
    {0, 3, 3, 0, "Embossing 3x3 #1", {1, 2, 1, /**/ 0, 0, 0, /**/ -1, -2, -1}},
    {0, 3, 3, 0, "Embossing 3x3 #2", {-1, 0, 0, /**/ 0, 0, 0, /**/ 0, 0, 1}},
};

constexpr FilterSpec kCommon[] = {
    {-1, 3, 3, 0, "Rectagle 3x3", {1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {-1, 5, 5, 0, "Rectagle 5x5", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {-1, 3, 3, 0, "Diamond 3x3", {0, 1, 0, /**/ 1, 1, 1, /**/ 0, 1, 0}},
    {-1, 5, 5, 0, "Diamond 5x5", {0, 0, 1, 0, 0, /**/ 0, 1, 1, 1, 0, /**/ 1, 1, 1, 1, 1, /**/ 0, 1, 1, 1, 0,
                                  /**/ 0, 0, 1, 0, 0}},
    {-1, 5, 5, 0, "Circle 5x5", {0, 1, 1, 1, 0, /**/ 1, 1, 1, 1, 1, /**/ 1, 1, 1, 1, 1, /**/ 1, 1, 1, 1, 1,
                                 /**/ 0, 1, 1, 1, 0}},
    {-1, 3, 3, 0, "Cross 3x3", {0, 1, 0, /**/ 1, 1, 1, /**/ 0, 1, 0}},
    {-1, 3, 3, 0, "X 3x3", {1, 0, 1, /**/ 0, 1, 0, /**/ 1, 0, 1}},
    {-1, 5, 5, 0, "X 5x5", {1, 0, 0, 0, 1, /**/ 0, 1, 0, 1, 0, /**/ 0, 0, 1, 0, 0, /**/ 0, 1, 0, 1, 0,
                            /**/ 1, 0, 0, 0, 1}},
    {-1, 3, 1, 0, "Horizontal 3x1", {1, 1, 1}},
    {-1, 1, 3, 0, "Vertical 1x3", {1, 1, 1}},
    {-1, 1, 5, 0, "Vertical 1x5", {1, 1, 1, 1, 1}},
    {-1, 1, 7, 0, "Vertical 1x7", {1, 1, 1, 1, 1, 1, 1}},
};

struct GroupSpec {
    std::string_view name;
    std::span<const FilterSpec> filters;
};

constexpr GroupSpec kGroups[] = {
    {"Blur Filters", kBlur},           {"Sharpen Filters", kSharpen},     {"Edge Detection Filters", kEdgeDetection},
    {"Embossing Filters", kEmbossing}, {"Common Filters", kCommon},
};

// The fast sums run in 16-bit lanes. Signed lanes hold any kernel whose positive and negative
// parts each stay within 32767 at full white; "Gaussian 5x5" (weights summing to 159) needs
// unsigned lanes, which only its divided finish reads.
struct WeightTotals {
    int positive = 0, negative = 0;
};

constexpr WeightTotals Totals(const std::array<int, kMaxTaps>& weights) {
    WeightTotals totals;
    for (int w : weights) (w > 0 ? totals.positive : totals.negative) += w > 0 ? w : -w;
    return totals;
}

constexpr bool FitsSignedLanes(const std::array<int, kMaxTaps>& weights) {
    const WeightTotals t = Totals(weights);
    return t.positive * 255 <= 32767 && t.negative * 255 <= 32767;
}

constexpr bool IsPowerOfTwoOrNone(int divisor) { return divisor == 0 || (divisor & (divisor - 1)) == 0; }

constexpr bool TableSuitsFastPath() {
    for (const GroupSpec& group : kGroups)
        for (const FilterSpec& f : group.filters) {
            if (f.width > kMaxSide || f.height > kMaxSide || f.width % 2 == 0 || f.height % 2 == 0) return false;
            if (f.kind == 4 && (f.divisor != 0 || !FitsSignedLanes(f.weights) || !FitsSignedLanes(f.weights2)))
                return false;
            const WeightTotals t = Totals(f.weights);
            const bool unsignedOk = t.negative == 0 && t.positive * 255 <= 65535 && !IsPowerOfTwoOrNone(f.divisor);
            if (!FitsSignedLanes(f.weights) && !unsignedOk) return false;
        }
    return true;
}
static_assert(TableSuitsFastPath());

ImgFilter Register(const FilterSpec& spec) {
    ImgFilter filter{spec.kind, spec.width, spec.height, spec.divisor, std::string(spec.name), {}, {}};
    const int count = spec.width * spec.height;
    const auto scaled = [&](int w) { return spec.divisor != 0 ? static_cast<double>(w) / spec.divisor : w; };
    for (int i = 0; i < count; ++i) filter.weights.push_back(scaled(spec.weights[i]));
    if (spec.kind == 4)
        for (int i = 0; i < count; ++i) filter.weights2.push_back(scaled(spec.weights2[i]));
    return filter;
}

// ---------------------------------------------------------------------------------------------
// Convolution internals, shared by ApplyFilter and the unsharp mask.

// -1 -> 1, n -> n - 1; repeated when a kernel reaches further than a narrow picture is wide,
// so on a 1-pixel-wide picture every neighbour is the pixel itself.
int Reflect(int c, int n) {
    while (c < 0 || c >= n) c = c < 0 ? -c : 2 * n - c - 1;
    return c;
}

// The non-zero weights of one kernel as (row, column, weight).
struct Taps {
    int count = 0;
    std::array<int, kMaxTaps> row{}, column{}, weight{};
};

Taps NonZeroTaps(const std::array<int, kMaxTaps>& weights, int width, int height) {
    Taps taps;
    for (int k = 0; k < height; ++k)
        for (int l = 0; l < width; ++l)
            if (const int w = weights[k * width + l]; w != 0) {
                taps.row[taps.count] = k, taps.column[taps.count] = l, taps.weight[taps.count] = w;
                ++taps.count;
            }
    return taps;
}

// One output row in the making: the input rows the kernel rows meet, and the reflected
// column of every position from -rw to width + rw - 1 (index shifted by rw).
struct RowContext {
    std::array<const std::uint8_t*, kMaxSide> rows{};
    const int* columnMap = nullptr;
    int width = 0, rw = 0;
};

// Whole-number sums of weight x byte for output bytes [begin, end) of the row; the caller
// guarantees that no tap reaches outside the row there.
void SumInterior(const Taps& taps, const RowContext& ctx, int begin, int end, std::int16_t* sums) {
    // src[t][i] is tap t's byte for output byte i + lead (begin >= lead keeps i >= 0).
    const int lead = 3 * ctx.rw;
    std::array<const std::uint8_t*, kMaxTaps> src{};
    for (int t = 0; t < taps.count; ++t) src[t] = ctx.rows[taps.row[t]] + 3 * taps.column[t];
    int j = begin;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= end; j += 16) {
        __m128i lo = zero, hi = zero;
        for (int t = 0; t < taps.count; ++t) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src[t] + (j - lead)));
            const __m128i w = _mm_set1_epi16(static_cast<short>(taps.weight[t]));
            lo = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), w));
            hi = _mm_add_epi16(hi, _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), w));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 8), hi);
    }
#endif
    for (; j < end; ++j) {
        int s = 0;
        for (int t = 0; t < taps.count; ++t) s += taps.weight[t] * src[t][j - lead];
        sums[j] = static_cast<std::int16_t>(s);
    }
}

// Sums for the pixels of columns [x0, x1), reflecting every column.
void SumReflected(const Taps& taps, const RowContext& ctx, int x0, int x1, std::int16_t* sums) {
    for (int x = x0; x < x1; ++x)
        for (int ch = 0; ch < 3; ++ch) {
            int s = 0;
            for (int t = 0; t < taps.count; ++t)
                s += taps.weight[t] * ctx.rows[taps.row[t]][3 * ctx.columnMap[x + taps.column[t]] + ch];
            sums[3 * x + ch] = static_cast<std::int16_t>(s);
        }
}

void SumRow(const Taps& taps, const RowContext& ctx, std::int16_t* sums) {
    const int width = ctx.width, rw = ctx.rw;
    if (width <= 2 * rw) {
        SumReflected(taps, ctx, 0, width, sums);
        return;
    }
    SumReflected(taps, ctx, 0, rw, sums);
    SumInterior(taps, ctx, 3 * rw, 3 * (width - rw), sums);
    SumReflected(taps, ctx, width - rw, width, sums);
}

// Sum >> shift limited to 0..255; exact when the divisor is a power of two (1/16 is exact).
void FinishShifted(const std::int16_t* sums, int count, int shift, std::uint8_t* out) {
    int j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= count; j += 16) {
        const __m128i lo = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j)), shift);
        const __m128i hi = _mm_srai_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + j + 8)), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; j < count; ++j) out[j] = static_cast<std::uint8_t>(std::clamp(sums[j] >> shift, 0, 255));
}

// |first| + |second| limited to 0..255.
void FinishGradient(const std::int16_t* first, const std::int16_t* second, int count, std::uint8_t* out) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    const auto load = [](const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    for (; j + 16 <= count; j += 16) {
        const __m128i lo = _mm_adds_epi16(abs16(load(first + j)), abs16(load(second + j)));
        const __m128i hi = _mm_adds_epi16(abs16(load(first + j + 8)), abs16(load(second + j + 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; j < count; ++j) out[j] = static_cast<std::uint8_t>(std::min(std::abs(first[j]) + std::abs(second[j]), 255));
}

// For a divisor like 9 or 115 the weights w/d are not exact in binary. The double sum still
// lands within 1e-11 of S/d, so its truncation is S/d's, except when S is an exact multiple
// of d: then the double sum may fall just short. Those sums are redone in double, in order.
class DividedFinish {
public:
    DividedFinish(const Taps& taps, int divisor) : divisor_(divisor) {
        int low = 0, high = 0;
        for (int t = 0; t < taps.count; ++t) (taps.weight[t] > 0 ? high : low) += taps.weight[t] * 255;
        low_ = low;
        unsignedLanes_ = low == 0;
        results_.resize(static_cast<std::size_t>(high - low + 1));
        for (int s = low; s <= high; ++s) results_[s - low] = Result(s);
    }
    void Finish(const std::int16_t* sums, int count, const ImgFilter& filter, const RowContext& ctx,
                std::uint8_t* out) {
        // Redo positions are listed first and summed afterwards: no unpredictable branch in the
        // loop, and the separate double sums can overlap.
        redo_.resize(static_cast<std::size_t>(count));
        int redoCount = 0;
        for (int j = 0; j < count; ++j) {
            const int sum = unsignedLanes_ ? static_cast<std::uint16_t>(sums[j]) : sums[j];
            const std::int16_t r = results_[sum - low_];
            out[j] = static_cast<std::uint8_t>(r);
            redo_[redoCount] = j;
            redoCount += r < 0;
        }
        // Inside the row every tap reads at a fixed offset; only the border columns reflect.
        std::array<const std::uint8_t*, kMaxTaps> src{};
        const int taps = filter.width * filter.height, lead = 3 * ctx.rw;
        for (int t = 0; t < taps; ++t) src[t] = ctx.rows[t / filter.width] + 3 * (t % filter.width);
        for (int i = 0; i < redoCount; ++i) {
            const int j = redo_[i];
            if (j < lead || j >= count - lead) {
                out[j] = static_cast<std::uint8_t>(ReflectedDoubleSum(filter, ctx, j));
                continue;
            }
            double sum = 0;
            for (int t = 0; t < taps; ++t) sum += filter.weights[t] * src[t][j - lead];
            out[j] = static_cast<std::uint8_t>(std::clamp(sum, 0.0, 255.0));
        }
    }

private:
    static constexpr std::int16_t kRedo = -1;
    std::int16_t Result(int sum) const {
        if (sum <= 0) return 0;
        const int quotient = sum / divisor_;
        if (quotient >= 256) return 255;
        return sum % divisor_ != 0 ? static_cast<std::int16_t>(quotient) : kRedo;
    }
    // The plain formulation: every weight of the kernel, row by row, summed in double.
    static int ReflectedDoubleSum(const ImgFilter& filter, const RowContext& ctx, int byte) {
        const int x = byte / 3, ch = byte % 3;
        double sum = 0;
        for (int k = 0; k < filter.height; ++k)
            for (int l = 0; l < filter.width; ++l)
                sum += filter.weights[k * filter.width + l] * ctx.rows[k][3 * ctx.columnMap[x + l] + ch];
        return static_cast<int>(std::clamp(sum, 0.0, 255.0));
    }
    int divisor_;
    int low_ = 0;
    bool unsignedLanes_ = false;
    std::vector<std::int16_t> results_;
    std::vector<int> redo_;
};

int PowerOfTwoShift(int divisor) {
    if (divisor <= 1) return 0;
    if ((divisor & (divisor - 1)) != 0) return -1;
    int shift = 0;
    while ((1 << shift) < divisor) ++shift;
    return shift;
}

// Output rows replace the picture's rows from the bottom up, so no second picture is needed
// (on a 24-megapixel photo a fresh buffer costs more than the sums). Each input row is saved
// just before its output replaces it. Output row y reads no saved row below y - rh: one
// reflection at the top lands at 2 * height - 1 - (y + rh) or higher, and a picture short
// enough to reflect twice has no rows below y - rh at all. So a ring of rh + 1 rows serves.
class OriginalRows {
public:
    OriginalRows(PhotoBuffer& photo, int rh)
        : photo_(photo), rowBytes_(3 * static_cast<std::size_t>(photo.Width())), slots_(rh + 1),
          ring_(slots_ * rowBytes_) {}
    /// Call for y = 0, 1, ... before output row y is written.
    void Save(int y) {
        std::copy_n(photo_.RowData(y), rowBytes_, Slot(y));
        saved_ = y;
    }
    const std::uint8_t* Row(int r) { return r <= saved_ ? Slot(r) : photo_.RowData(r); }

private:
    std::uint8_t* Slot(int r) { return ring_.data() + static_cast<std::size_t>(r % slots_) * rowBytes_; }
    PhotoBuffer& photo_;
    std::size_t rowBytes_;
    int slots_;
    int saved_ = -1;
    std::vector<std::uint8_t> ring_;
};

// The emboss lift: v >= 128 becomes 255, anything else v + 128, so v + 128 limited to 255.
void LiftRow(std::uint8_t* row, int count) {
    int j = 0;
#if defined(__SSE2__)
    const __m128i half = _mm_set1_epi8(static_cast<char>(128));
    for (; j + 16 <= count; j += 16) {
        __m128i* p = reinterpret_cast<__m128i*>(row + j);
        _mm_storeu_si128(p, _mm_adds_epu8(_mm_loadu_si128(p), half));
    }
#endif
    for (; j < count; ++j) row[j] = static_cast<std::uint8_t>(std::min(row[j] + 128, 255));
}

// `lift` applies the emboss lift to each finished row while it is still in the cache. False
// when cancel stopped it (the rows below are then filtered, the rest not).
bool Convolve(const FilterSpec& spec, const ImgFilter& filter, PhotoBuffer& photo, bool lift,
              const platform::CancelToken& cancel) {
    const int width = photo.Width(), height = photo.Height();
    const int rw = spec.width / 2, rh = spec.height / 2;
    const Taps taps = NonZeroTaps(spec.weights, spec.width, spec.height);
    const Taps taps2 = NonZeroTaps(spec.weights2, spec.width, spec.height);
    const int shift = PowerOfTwoShift(spec.divisor);
    std::optional<DividedFinish> divided;
    if (spec.kind == 0 && shift < 0) divided.emplace(taps, spec.divisor);

    std::vector<int> columnMap(static_cast<std::size_t>(width + 2 * rw));
    for (int i = 0; i < width + 2 * rw; ++i) columnMap[i] = Reflect(i - rw, width);
    const int rowBytes = 3 * width;
    std::vector<std::int16_t> sums(rowBytes), sums2(spec.kind == 4 ? rowBytes : 0);
    OriginalRows original(photo, rh);
    RowContext ctx{{}, columnMap.data(), width, rw};
    for (int y = 0; y < height; ++y) {
        if (cancel.Requested()) return false;
        original.Save(y);
        for (int k = 0; k < spec.height; ++k) ctx.rows[k] = original.Row(Reflect(y - rh + k, height));
        std::uint8_t* out = photo.RowData(y);
        SumRow(taps, ctx, sums.data());
        if (spec.kind == 4) {
            SumRow(taps2, ctx, sums2.data());
            FinishGradient(sums.data(), sums2.data(), rowBytes, out);
        } else if (divided) {
            divided->Finish(sums.data(), rowBytes, filter, ctx, out);
        } else {
            FinishShifted(sums.data(), rowBytes, shift, out);
        }
        if (lift) LiftRow(out, rowBytes);
    }
    return true;
}

}  // namespace

CImgFilters::CImgFilters() {
    for (const GroupSpec& spec : kGroups) {
        ImgFilterGroup group{std::string(spec.name), {}};
        for (const FilterSpec& filter : spec.filters) group.filters.push_back(Register(filter));
        groups_.push_back(std::move(group));
    }
}

const ImgFilterGroup* CImgFilters::Group(int group) const {
    return group >= 0 && group < GroupCount() ? &groups_[group] : nullptr;
}

const ImgFilter* CImgFilters::Filter(int group, int index) const {
    const ImgFilterGroup* g = Group(group);
    if (!g || index < 0 || index >= static_cast<int>(g->filters.size())) return nullptr;
    return &g->filters[index];
}

std::optional<int> CImgFilters::FindGroup(std::string_view name) const {
    for (int g = 0; g < GroupCount(); ++g)
        if (groups_[g].name == name) return g;
    return std::nullopt;
}

std::optional<FilterIndex> CImgFilters::FindFilter(std::string_view name) const {
    for (int g = 0; g < GroupCount(); ++g)
        for (int i = 0; i < static_cast<int>(groups_[g].filters.size()); ++i)
            if (groups_[g].filters[i].name == name) return FilterIndex{g, i};
    return std::nullopt;
}

bool CImgFilters::Apply(int group, int index, PhotoBuffer& photo, bool embossLift,
                        const platform::CancelToken& cancel) const {
    const ImgFilter* filter = Filter(group, index);
    if (!filter) return false;
    if ((filter->kind != 0 && filter->kind != 4) || photo.IsEmpty()) return true;
    // The whole-number weights behind the registered doubles drive the fast sums.
    return Convolve(kGroups[group].filters[index], *filter, photo, embossLift, cancel);
}

bool CImgFilters::ApplyFilter(int group, int index, PhotoBuffer& photo,
                              const platform::CancelToken& cancel) const {
    return Apply(group, index, photo, false, cancel);
}

bool CImgFilters::Emboss(PhotoBuffer& photo, int index, const platform::CancelToken& cancel) const {
    // A zero or negative response becomes 128, a positive one 128 + r, limited to 255.
    return Apply(kEmbossingFilters, index, photo, true, cancel);
}


namespace {

constexpr std::array<int, kMaxTaps> kUnsharpSmoothing{1, 2, 1, /**/ 2, 4, 2, /**/ 1, 2, 1};

// Row y of one smoothing pass of the unsharp mask, `rowOf(r)` giving input row r. Unlike
// ApplyFilter the border is not reflected: the outermost columns, then the outermost rows,
// repeat the input one step inside (a picture one pixel wide or high keeps its own pixels).
template <typename RowOf>
void SmoothedRow(RowOf rowOf, int y, int width, int height, std::int16_t* sums, std::uint8_t* out) {
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    if (y == 0 || y == height - 1) {
        std::copy_n(rowOf(y == 0 ? std::min(1, height - 1) : std::max(height - 2, 0)), rowBytes, out);
        return;
    }
    const std::uint8_t* row = rowOf(y);
    if (width >= 3) {
        static const Taps taps = NonZeroTaps(kUnsharpSmoothing, 3, 3);
        const RowContext ctx{{rowOf(y - 1), row, rowOf(y + 1)}, nullptr, width, 1};
        SumInterior(taps, ctx, 3, 3 * width - 3, sums);
        FinishShifted(sums + 3, 3 * width - 6, 4, out + 3);
    }
    std::copy_n(row + 3 * std::min(1, width - 1), 3, out);
    std::copy_n(row + 3 * std::max(width - 2, 0), 3, out + 3 * (width - 1));
}

// Empty when cancelled.
PhotoBuffer SmoothForUnsharp(const PhotoBuffer& in, const platform::CancelToken& cancel) {
    PhotoBuffer out(in.Width(), in.Height());
    std::vector<std::int16_t> sums(3 * static_cast<std::size_t>(in.Width()));
    const auto rowOf = [&](int r) { return in.RowData(r); };
    for (int y = 0; y < in.Height(); ++y) {
        if (cancel.Requested()) return {};
        SmoothedRow(rowOf, y, in.Width(), in.Height(), sums.data(), out.RowData(y));
    }
    return out;
}

// Amounts such as 0.95 are not exact in binary: the formula would turn a flat 100 into
// 99.99999999999991 and truncate it to 99, and a difference would not come out times 20.
// A result within a millionth below a whole number counts as that number.
constexpr double kWholeNumberTolerance = 1e-6;

std::uint8_t UnsharpValue(int reference, int smoothed, double amount) {
    const double value = (reference - amount * smoothed) / (1.0 - amount) + kWholeNumberTolerance;
    return value <= 0.0 ? 0 : value >= 255.0 ? 255 : static_cast<std::uint8_t>(value);
}

// (reference, smoothed) -> result. Only 65536 pairs exist: a large picture looks them up.
class UnsharpCombiner {
public:
    UnsharpCombiner(double amount, std::size_t bytes) : amount_(amount) {
        if (bytes < 65536) return;
        table_.resize(65536);
        for (int r = 0; r < 256; ++r)
            for (int a = 0; a < 256; ++a) table_[r << 8 | a] = UnsharpValue(r, a, amount);
    }
    void Combine(const std::uint8_t* reference, const std::uint8_t* smoothed, std::size_t count,
                 std::uint8_t* out) const {
        if (table_.empty()) {
            for (std::size_t i = 0; i < count; ++i) out[i] = UnsharpValue(reference[i], smoothed[i], amount_);
            return;
        }
        for (std::size_t i = 0; i < count; ++i) out[i] = table_[reference[i] << 8 | smoothed[i]];
    }

private:
    double amount_;
    std::vector<std::uint8_t> table_;
};

// One pass with the reference taken before it, the pipeline's case: each row is smoothed and
// combined as it goes, the input rows it still needs kept in a ring of two.
bool UnsharpOnePass(PhotoBuffer& photo, const UnsharpCombiner& combiner, const platform::CancelToken& cancel) {
    const int width = photo.Width(), height = photo.Height();
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(width);
    std::vector<std::int16_t> sums(rowBytes);
    std::vector<std::uint8_t> smoothed(rowBytes);
    OriginalRows original(photo, 1);
    const auto rowOf = [&](int r) { return original.Row(r); };
    for (int y = 0; y < height; ++y) {
        if (cancel.Requested()) return false;
        original.Save(y);
        SmoothedRow(rowOf, y, width, height, sums.data(), smoothed.data());
        combiner.Combine(original.Row(y), smoothed.data(), rowBytes, photo.RowData(y));
    }
    return true;
}

}  // namespace

bool UnsharpMask(PhotoBuffer& photo, int passes, int referencePass, double amount,
                 const platform::CancelToken& cancel) {
    // The formula divides by 1 - amount: at 1 or above, or not a number, it means nothing.
    if (photo.IsEmpty() || passes < 1 || referencePass < 0 || referencePass >= passes) return true;
    if (!std::isfinite(amount) || amount >= 1.0) return true;
    if (amount == 0.0 && referencePass == 0) return true;  // R unchanged, times 1
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(photo.Width());
    const UnsharpCombiner combiner(amount, rowBytes * photo.Height());
    if (passes == 1) return UnsharpOnePass(photo, combiner, cancel);
    PhotoBuffer smoothed, reference;
    for (int pass = 0; pass < passes; ++pass) {
        PhotoBuffer next = SmoothForUnsharp(pass == 0 ? photo : smoothed, cancel);
        if (next.IsEmpty()) return false;
        // The picture entering pass 0 is the photo itself, which stays untouched until the end.
        if (pass == referencePass && pass > 0) reference = std::move(smoothed);
        smoothed = std::move(next);
    }
    if (referencePass > 0) photo = std::move(reference);
    for (int y = 0; y < photo.Height(); ++y) {
        if (cancel.Requested()) return false;
        combiner.Combine(photo.RowData(y), smoothed.RowData(y), rowBytes, photo.RowData(y));
    }
    return true;
}

namespace {

// The table's "Gaussian 5x5" divides weights summing to 159 by 115, which lifts every level by
// 38 %; the blur effect uses the same weights divided by their sum so that it only smooths.
constexpr FilterSpec kBlurGaussian5x5{0, 5, 5, 159, "Gaussian 5x5", kBlur[4].weights};

}  // namespace

bool Blur(PhotoBuffer& photo, int level, const platform::CancelToken& cancel) {
    static const ImgFilter gaussian3x3 = Register(kBlur[3]);
    static const ImgFilter gaussian5x5 = Register(kBlurGaussian5x5);
    if (photo.IsEmpty()) return true;
    switch (level) {
    case 1: return Convolve(kBlur[3], gaussian3x3, photo, false, cancel);
    case 2: return Convolve(kBlurGaussian5x5, gaussian5x5, photo, false, cancel);
    case 3:
        return Convolve(kBlurGaussian5x5, gaussian5x5, photo, false, cancel) &&
               Convolve(kBlurGaussian5x5, gaussian5x5, photo, false, cancel);
    default: return true;
    }
}

}  // namespace km::imaging
