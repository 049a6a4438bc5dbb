#include "platform/graphics/draw_scaled.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/pixel_threads.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace km::platform {
namespace {

constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// For each drawn destination pixel of one axis, the run of source pixels it reads.
struct AxisTaps {
    int first = 0;                    // first destination pixel drawn
    int maxTaps = 0;
    std::vector<int> start;           // first source pixel read
    std::vector<int> taps;            // how many are read
    std::vector<int> offset;          // where its weights begin
    std::vector<float> weights;       // normalised to sum 1
    std::vector<std::int32_t> fixed;  // the same in 1/16384, summing to exactly 16384
    std::vector<std::int32_t> pairs;  // fixed weights two by two as 16-bit halves
    std::vector<int> pairOffset;      // where its pairs begin
    int sourceWidth = 0;              // pixels in a source row, so reads stay inside it
    std::vector<float> coverage;      // share of the destination pixel inside the rectangle
    int Count() const { return static_cast<int>(start.size()); }
};

// One axis of the mapping from source to destination.
struct AxisMapping {
    double srcStart = 0, srcLength = 0;  // the source rectangle
    int sampleLo = 0, sampleHi = 0;      // samples clamp to these (edge pixels repeat)
    double dstStart = 0, dstLength = 0;  // the destination rectangle
    int dstLimit = 0;                    // destination width or height
};

double KernelRadius(Interpolation mode) {
    return mode == Interpolation::HighQualityBilinear ? 1.0 : 2.0;
}

double Kernel(Interpolation mode, double t) {
    t = std::abs(t);
    if (mode == Interpolation::HighQualityBilinear) return t < 1 ? 1 - t : 0;
    constexpr double a = -0.5;  // Keys cubic
    if (t < 1) return ((a + 2) * t - (a + 3)) * t * t + 1;
    if (t < 2) return ((a * t - 5 * a) * t + 8 * a) * t - 4 * a;
    return 0;
}

// Weights of one destination pixel, merged onto the clamped sample range [lo, lo + size).
int FilterWeights(const AxisMapping& m, Interpolation mode, double centre, std::vector<double>& w) {
    w.clear();
    if (mode == Interpolation::NearestNeighbor) {
        w.push_back(1.0);
        return std::clamp(static_cast<int>(std::floor(centre + 0.5)), m.sampleLo, m.sampleHi);
    }
    const double scale = m.srcLength / m.dstLength;
    // Widening the kernel when reducing makes each output average its whole footprint.
    const double filterScale = std::clamp(scale, 1.0, std::max(1.0, m.srcLength));
    const double radius = KernelRadius(mode) * filterScale;
    const int a = static_cast<int>(std::ceil(centre - radius));
    const int b = static_cast<int>(std::floor(centre + radius));
    const int lo = std::clamp(a, m.sampleLo, m.sampleHi);
    const int hi = std::clamp(b, m.sampleLo, m.sampleHi);
    w.assign(hi - lo + 1, 0.0);
    double sum = 0;
    for (int s = a; s <= b; ++s) {
        const double k = Kernel(mode, (s - centre) / filterScale);
        w[std::clamp(s, m.sampleLo, m.sampleHi) - lo] += k;
        sum += k;
    }
    if (std::abs(sum) < 1e-12) {  // cannot happen for these kernels; keep a sane fallback
        w.assign(1, 1.0);
        return std::clamp(static_cast<int>(std::floor(centre + 0.5)), m.sampleLo, m.sampleHi);
    }
    for (double& v : w) v /= sum;
    int first = lo;
    while (w.size() > 1 && std::abs(w.front()) < 1e-9) w.erase(w.begin()), ++first;
    while (w.size() > 1 && std::abs(w.back()) < 1e-9) w.pop_back();
    return first;
}

void AppendFixedWeights(AxisTaps& axis, const std::vector<double>& w) {
    const std::size_t begin = axis.fixed.size();
    std::int32_t total = 0;
    std::size_t largest = begin;
    for (double v : w) {
        const auto q = static_cast<std::int32_t>(std::lround(v * kWeightOne));
        if (std::abs(v) > std::abs(w[largest - begin])) largest = axis.fixed.size();
        axis.fixed.push_back(q);
        total += q;
    }
    axis.fixed[largest] += kWeightOne - total;  // flat areas stay exactly flat
    axis.pairOffset.push_back(static_cast<int>(axis.pairs.size()));
    for (std::size_t k = begin; k < axis.fixed.size(); k += 2) {
        const std::uint32_t high = k + 1 < axis.fixed.size() ? static_cast<std::uint16_t>(axis.fixed[k + 1]) : 0;
        axis.pairs.push_back(static_cast<std::int32_t>(static_cast<std::uint16_t>(axis.fixed[k]) | high << 16));
    }
}

AxisTaps BuildAxisTaps(const AxisMapping& m, Interpolation mode) {
    AxisTaps axis;
    const double end = m.dstStart + m.dstLength;
    const double firstPixel = std::max(0.0, std::floor(m.dstStart));
    const double endPixel = std::min<double>(m.dstLimit, std::ceil(end));
    if (endPixel <= firstPixel) return axis;
    axis.first = static_cast<int>(firstPixel);
    const int count = static_cast<int>(endPixel) - axis.first;
    const double scale = m.srcLength / m.dstLength;
    for (auto* v : {&axis.start, &axis.taps, &axis.offset}) v->reserve(count);
    axis.coverage.reserve(count);
    std::vector<double> w;
    for (int i = 0; i < count; ++i) {
        const double d = axis.first + i;
        const double cover = std::min(d + 1, end) - std::max(d, m.dstStart);
        const double centre = std::clamp(m.srcStart + (d + 0.5 - m.dstStart) * scale - 0.5,
                                         double(m.sampleLo), double(m.sampleHi));
        const int first = FilterWeights(m, mode, centre, w);
        axis.start.push_back(first);
        axis.taps.push_back(static_cast<int>(w.size()));
        axis.offset.push_back(static_cast<int>(axis.weights.size()));
        for (double v : w) axis.weights.push_back(static_cast<float>(v));
        AppendFixedWeights(axis, w);
        axis.coverage.push_back(cover >= 0.99999 ? 1.0f : static_cast<float>(std::max(0.0, cover)));
        axis.maxTaps = std::max(axis.maxTaps, static_cast<int>(w.size()));
    }
    return axis;
}

struct Source {
    const std::uint8_t* topRow = nullptr;
    std::ptrdiff_t stride = 0;
    int bytesPerPixel = 3;
    bool premultiply = false;  // 4-byte pixels whose alpha is not all 255
    int Channels() const { return premultiply ? 4 : 3; }
};

using RowFilter = void (*)(const std::uint8_t* row, const AxisTaps& xs, float* out);

#if defined(__SSE2__)
// Channels of pixels k and k + 1 as 16-bit pairs b0 b1 g0 g1 r0 r1 (and two lanes not used).
template <int BytesPerPixel>
__m128i LoadPixelPair(const std::uint8_t* p) {
    const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    return _mm_unpacklo_epi16(v, _mm_srli_si128(v, BytesPerPixel * 2));
}

// Two taps per step: one multiply-add of the interleaved pixels with a pair of weights.
template <int BytesPerPixel>
void FilterRowOpaque(const std::uint8_t* row, const AxisTaps& xs, float* out) {
    constexpr float kScale = 1.0f / kWeightOne;
    // A pair of 3-byte pixels is read as 8 bytes, two past the pair.
    const int lastPairStart = BytesPerPixel == 3 ? xs.sourceWidth - 3 : xs.sourceWidth - 2;
    const int count = xs.Count();
    for (int i = 0; i < count; ++i, out += 3) {
        const std::uint8_t* p = row + xs.start[i] * BytesPerPixel;
        const std::int32_t* pair = xs.pairs.data() + xs.pairOffset[i];
        const int n = xs.taps[i];
        const int pairTaps = std::min(n, std::max(0, lastPairStart - xs.start[i] + 2)) & ~1;
        __m128i acc = _mm_setzero_si128();
        for (int k = 0; k < pairTaps; k += 2) {
            const __m128i px = LoadPixelPair<BytesPerPixel>(p + k * BytesPerPixel);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(px, _mm_set1_epi32(pair[k / 2])));
        }
        alignas(16) std::int32_t sum[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sum), acc);
        const std::int32_t* w = xs.fixed.data() + xs.offset[i];
        for (int k = pairTaps; k < n; ++k) {
            const std::uint8_t* q = p + k * BytesPerPixel;
            sum[0] += w[k] * q[0];
            sum[1] += w[k] * q[1];
            sum[2] += w[k] * q[2];
        }
        out[0] = sum[0] * kScale;
        out[1] = sum[1] * kScale;
        out[2] = sum[2] * kScale;
    }
}
#else
template <int BytesPerPixel>
void FilterRowOpaque(const std::uint8_t* row, const AxisTaps& xs, float* out) {
    constexpr float kScale = 1.0f / kWeightOne;
    const int count = xs.Count();
    for (int i = 0; i < count; ++i, out += 3) {
        const std::uint8_t* p = row + xs.start[i] * BytesPerPixel;
        const std::int32_t* w = xs.fixed.data() + xs.offset[i];
        std::int32_t b = 0, g = 0, r = 0;
        for (int k = 0, n = xs.taps[i]; k < n; ++k, p += BytesPerPixel) {
            b += w[k] * p[0];
            g += w[k] * p[1];
            r += w[k] * p[2];
        }
        out[0] = b * kScale;
        out[1] = g * kScale;
        out[2] = r * kScale;
    }
}
#endif

// Colours are weighted by their alpha, so transparent pixels lend no colour to their neighbours.
void FilterRowPremultiplied(const std::uint8_t* row, const AxisTaps& xs, float* out) {
    constexpr float kScale = 1.0f / kWeightOne;
    constexpr float kColourScale = 1.0f / (kWeightOne * 255.0f);
    const int count = xs.Count();
    for (int i = 0; i < count; ++i, out += 4) {
        const std::uint8_t* p = row + xs.start[i] * 4;
        const std::int32_t* w = xs.fixed.data() + xs.offset[i];
        std::int64_t b = 0, g = 0, r = 0, a = 0;
        for (int k = 0, n = xs.taps[i]; k < n; ++k, p += 4) {
            const std::int32_t wa = w[k] * p[3];
            b += std::int64_t{wa} * p[0];
            g += std::int64_t{wa} * p[1];
            r += std::int64_t{wa} * p[2];
            a += wa;
        }
        out[0] = static_cast<float>(b) * kColourScale;
        out[1] = static_cast<float>(g) * kColourScale;
        out[2] = static_cast<float>(r) * kColourScale;
        out[3] = static_cast<float>(a) * kScale;
    }
}

// The vertical pass and the final conversion run over whole rows of floats. -O2 leaves these
// loops scalar, so they are written out four floats at a time.
void ScaleRow(float* __restrict sum, const float* __restrict in, float w, int n) {
    int j = 0;
#if defined(__SSE2__)
    const __m128 wv = _mm_set1_ps(w);
    for (; j + 4 <= n; j += 4) _mm_storeu_ps(sum + j, _mm_mul_ps(wv, _mm_loadu_ps(in + j)));
#endif
    for (; j < n; ++j) sum[j] = w * in[j];
}

void AddScaledRow(float* __restrict sum, const float* __restrict in, float w, int n) {
    int j = 0;
#if defined(__SSE2__)
    const __m128 wv = _mm_set1_ps(w);
    for (; j + 4 <= n; j += 4)
        _mm_storeu_ps(sum + j, _mm_add_ps(_mm_loadu_ps(sum + j), _mm_mul_ps(wv, _mm_loadu_ps(in + j))));
#endif
    for (; j < n; ++j) sum[j] += w * in[j];
}

// Rounded and limited to 0..255.
void ToBytes(const float* v, int n, std::uint8_t* out) {
    int i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
    const auto whole = [&](int at) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(_mm_loadu_ps(v + at), zero), top), half));
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i low = _mm_packs_epi32(whole(i), whole(i + 4));
        const __m128i high = _mm_packs_epi32(whole(i + 8), whole(i + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<std::uint8_t>(std::min(std::max(v[i], 0.0f), 255.0f) + 0.5f);
}

std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f);
}

void BlendOpaquePixel(const float* sum, float k, std::uint8_t* out) {
    for (int c = 0; c < 3; ++c) out[c] = ToByte(std::clamp(sum[c], 0.0f, 255.0f) * k + out[c] * (1.0f - k));
}

// Only the first and the last column can be partly covered; the run between them is a
// plain conversion.
void WriteOpaqueRow(const float* sum, const AxisTaps& xs, float rowShare, std::uint8_t* out) {
    const int n = xs.Count();
    int j0 = n, j1 = n;
    if (rowShare >= 1.0f) {
        j0 = xs.coverage[0] < 1.0f ? 1 : 0;
        j1 = std::max(j0, xs.coverage[n - 1] < 1.0f ? n - 1 : n);
    }
    ToBytes(sum + 3 * j0, 3 * (j1 - j0), out + 3 * j0);
    for (int j = 0; j < j0; ++j) BlendOpaquePixel(sum + 3 * j, xs.coverage[j] * rowShare, out + 3 * j);
    for (int j = j1; j < n; ++j) BlendOpaquePixel(sum + 3 * j, xs.coverage[j] * rowShare, out + 3 * j);
}

void WritePremultipliedRow(const float* sum, const AxisTaps& xs, float rowShare, std::uint8_t* out) {
    for (int j = 0, n = xs.Count(); j < n; ++j, sum += 4, out += 3) {
        const float k = xs.coverage[j] * rowShare;
        const float alpha = std::clamp(sum[3], 0.0f, 255.0f);
        const float keep = 1.0f - alpha / 255.0f * k;
        for (int c = 0; c < 3; ++c) out[c] = ToByte(std::clamp(sum[c], 0.0f, alpha) * k + out[c] * keep);
    }
}

struct Plan {
    Source src;
    RowFilter filter = nullptr;
    AxisTaps xs, ys;
    RasterView dst;
    float opacity = 1;
};

// Horizontally filtered source rows, kept while the destination rows still need them.
struct BandScratch {
    explicit BandScratch(const Plan& plan)
        : rowFloats(plan.xs.Count() * plan.src.Channels()),
          ring(static_cast<std::size_t>(rowFloats) * plan.ys.maxTaps),
          ringRow(plan.ys.maxTaps, -1),
          sum(rowFloats) {}
    int rowFloats;
    std::vector<float> ring;
    std::vector<int> ringRow;
    std::vector<float> sum;
};

const float* FilteredRow(const Plan& plan, BandScratch& s, int row) {
    const int slot = row % plan.ys.maxTaps;
    float* data = s.ring.data() + static_cast<std::size_t>(slot) * s.rowFloats;
    if (s.ringRow[slot] != row) {
        plan.filter(plan.src.topRow + row * plan.src.stride, plan.xs, data);
        s.ringRow[slot] = row;
    }
    return data;
}

// Destination row i from the filtered source rows it reads, which row(k) gives.
template <class FilteredRowAt>
void RenderRow(const Plan& plan, int i, float* sum, int n, const FilteredRowAt& row) {
    const float rowShare = plan.ys.coverage[i] * plan.opacity;
    if (rowShare <= 0) return;
    const int start = plan.ys.start[i], taps = plan.ys.taps[i];
    const float* w = plan.ys.weights.data() + plan.ys.offset[i];
    ScaleRow(sum, row(start), w[0], n);
    for (int k = 1; k < taps; ++k) AddScaledRow(sum, row(start + k), w[k], n);
    std::uint8_t* out = plan.dst.Row(plan.ys.first + i) + plan.xs.first * 3;
    if (plan.src.premultiply)
        WritePremultipliedRow(sum, plan.xs, rowShare, out);
    else
        WriteOpaqueRow(sum, plan.xs, rowShare, out);
}

// False when cancel stopped it before the last row.
bool RenderBand(const Plan& plan, int begin, int end, BandScratch& s, const CancelToken& cancel) {
    for (int i = begin; i < end; ++i) {
        if (cancel.Requested()) return false;
        if (plan.ys.coverage[i] * plan.opacity <= 0) continue;
        const int start = plan.ys.start[i], taps = plan.ys.taps[i];
        for (int k = 0; k < taps; ++k) FilteredRow(plan, s, start + k);
        RenderRow(plan, i, s.sum.data(), s.rowFloats, [&](int row) { return FilteredRow(plan, s, row); });
    }
    return true;
}

// Big pictures are split into two bands of destination rows when the thread budget has a
// place for the second: the calling thread works in its own place (a batch worker holds one
// of its run's; any other caller takes one of the process's here), so the bands never add a
// thread over the budget.
bool Render(const Plan& plan, const CancelToken& cancel) {
    const int rows = plan.ys.Count();
    const double work = double(plan.xs.Count()) * plan.xs.maxTaps * plan.ys.maxTaps * rows;
    BandScratch first(plan);
    if (work <= 4e6 || rows < 16) return RenderBand(plan, 0, rows, first, cancel);
    PixelThreadBudget* working = CurrentPixelThreadBudget();
    PixelThreadBudget& budget = working != nullptr ? *working : PixelThreadBudget::Process();
    PixelThreadPlace own;
    if (working == nullptr) own = budget.TryTake();
    PixelThreadPlace second;
    if (working != nullptr || own.Held()) second = budget.TryTake();
    if (!second.Held()) return RenderBand(plan, 0, rows, first, cancel);
    std::optional<PixelThreadWork> ownWork;
    if (working == nullptr) ownWork.emplace(budget);
    BandScratch secondScratch(plan);
    const int middle = rows / 2;
    bool secondDone = false;
    std::thread helper;
    try {
        helper = std::thread([&] {
            const PixelThreadWork inPlace(budget);
            secondDone = RenderBand(plan, middle, rows, secondScratch, cancel);
        });
    } catch (const std::system_error&) {
        secondDone = RenderBand(plan, middle, rows, secondScratch, cancel);
    }
    const bool firstDone = RenderBand(plan, 0, middle, first, cancel);
    if (helper.joinable()) helper.join();
    return firstDone && secondDone;
}

bool IsUsable(RectF r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
           std::isfinite(r.height) && r.width > 0 && r.height > 0;
}

// Sets up both axes; false when nothing would be drawn.
bool PlanAxes(Plan& plan, int srcWidth, int srcHeight, RectI s, RectF d, Interpolation mode) {
    if (!IsUsable(d) || s.width <= 0 || s.height <= 0 || !plan.dst.topRow) return false;
    const std::int64_t x0 = std::max<std::int64_t>(s.x, 0), y0 = std::max<std::int64_t>(s.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{s.x} + s.width, srcWidth) - 1;
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{s.y} + s.height, srcHeight) - 1;
    if (x1 < x0 || y1 < y0) return false;
    const AxisMapping mx{double(s.x), double(s.width), int(x0), int(x1), d.x, d.width, plan.dst.width};
    const AxisMapping my{double(s.y), double(s.height), int(y0), int(y1), d.y, d.height, plan.dst.height};
    plan.xs = BuildAxisTaps(mx, mode);
    plan.xs.sourceWidth = srcWidth;
    plan.ys = BuildAxisTaps(my, mode);
    return plan.xs.Count() > 0 && plan.ys.Count() > 0;
}

// Nothing when cancel stopped the look before the answer was known.
std::optional<bool> IsOpaque(const ArgbView& src, RectI s, const CancelToken& cancel) {
    const int x0 = std::max(s.x, 0), x1 = std::min<std::int64_t>(std::int64_t{s.x} + s.width, src.width);
    const int y0 = std::max(s.y, 0), y1 = std::min<std::int64_t>(std::int64_t{s.y} + s.height, src.height);
    for (int y = y0; y < y1; ++y) {
        if (cancel.Requested()) return std::nullopt;
        const std::uint8_t* p = src.Row(y);
        std::uint8_t all = 255;
        for (int x = x0; x < x1; ++x) all &= p[x * 4 + 3];
        if (all != 255) return false;
    }
    return true;
}

Interpolation KnownMode(Interpolation mode) {
    switch (mode) {
    case Interpolation::NearestNeighbor:
    case Interpolation::HighQualityBilinear:
        return mode;
    default:
        return Interpolation::HighQualityBicubic;
    }
}

// Plans both axes; false when nothing would be drawn.
bool Prepare(Plan& plan, int srcWidth, int srcHeight, RectI srcRect, const RasterView& dst,
             RectF dstRect, Interpolation mode, float opacity) {
    if (!(opacity > 0)) return false;
    plan.dst = dst;
    plan.opacity = std::min(opacity, 1.0f);
    return PlanAxes(plan, srcWidth, srcHeight, srcRect, dstRect, KnownMode(mode));
}

}  // namespace

struct RowFedDrawing::State {
    Plan plan;
    int rowFloats = 0;
    int ringRows = 0;          // filtered source rows kept
    std::vector<float> ring;   // source row r in slot r % ringRows
    std::vector<float> sum;
    int received = 0;          // source rows filtered so far
    int next = 0;              // next destination row to render
    float* Filtered(int row) { return ring.data() + static_cast<std::size_t>(row % ringRows) * rowFloats; }
};

RowFedDrawing::RowFedDrawing(int srcWidth, int srcHeight, const RasterView& dst, RectF dstRect,
                             Interpolation mode)
    : state_(std::make_unique<State>()) {
    State& st = *state_;
    if (!Prepare(st.plan, srcWidth, srcHeight, {0, 0, srcWidth, srcHeight}, dst, dstRect, mode, 1.0f)) {
        state_.reset();
        return;
    }
    st.plan.filter = FilterRowOpaque<4>;
    // A destination row is drawn when the last row it reads has come; the ring must still hold
    // the first one then.
    const AxisTaps& ys = st.plan.ys;
    for (int i = 0, lastSeen = 0; i < ys.Count(); ++i) {
        lastSeen = std::max(lastSeen, ys.start[i] + ys.taps[i] - 1);
        st.ringRows = std::max(st.ringRows, lastSeen - ys.start[i] + 1);
    }
    st.rowFloats = st.plan.xs.Count() * 3;
    st.ring.resize(static_cast<std::size_t>(st.rowFloats) * st.ringRows);
    st.sum.resize(st.rowFloats);
}

RowFedDrawing::~RowFedDrawing() = default;

bool RowFedDrawing::Feed(const std::uint8_t* rows, std::ptrdiff_t stride, int count, const CancelToken& cancel) {
    if (!state_) return true;
    State& st = *state_;
    const Plan& plan = st.plan;
    const AxisTaps& ys = plan.ys;
    for (int r = 0; r < count; ++r, rows += stride) {
        if (cancel.Requested()) return false;
        const int row = st.received++;
        plan.filter(rows, plan.xs, st.Filtered(row));
        for (; st.next < ys.Count() && ys.start[st.next] + ys.taps[st.next] - 1 <= row; ++st.next)
            RenderRow(plan, st.next, st.sum.data(), st.rowFloats, [&st](int at) { return st.Filtered(at); });
    }
    return true;
}

bool DrawScaled(const ArgbView& src, RectI srcRect, const RasterView& dst, RectF dstRect,
                Interpolation mode, float opacity, const CancelToken& cancel) {
    Plan plan;
    if (!src.topRow || !Prepare(plan, src.width, src.height, srcRect, dst, dstRect, mode, opacity)) return true;
    const std::optional<bool> opaque = IsOpaque(src, srcRect, cancel);
    if (!opaque) return false;
    plan.src = {src.topRow, src.stride, 4, !*opaque};
    plan.filter = *opaque ? FilterRowOpaque<4> : FilterRowPremultiplied;
    return Render(plan, cancel);
}

bool DrawScaled(const RasterView& src, RectI srcRect, const RasterView& dst, RectF dstRect,
                Interpolation mode, float opacity, const CancelToken& cancel) {
    Plan plan;
    if (!src.topRow || !Prepare(plan, src.width, src.height, srcRect, dst, dstRect, mode, opacity)) return true;
    plan.src = {src.topRow, src.stride, 3, false};
    plan.filter = FilterRowOpaque<3>;
    return Render(plan, cancel);
}

}  // namespace km::platform
