/*
 * Provides colour arithmetic with straight alpha, hash-based value noise, mitred-frame geometry, a
 * lighting model, soft shapes and a supersampling painter. Shaders for the designs are built from
 * these parts. Paint samples such a shader into a BGRA bitmap. Nothing here keeps state, so equal
 * inputs give equal bytes.
 */
#include "skin_painter.h"

#include <algorithm>
#include <cmath>

namespace km::tools {

// Not clamped: t outside 0..1 extrapolates, and Paint clamps only at byte conversion.
Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba Over(const Rgba& top, const Rgba& bottom) {
    // Straight-alpha "over". A top of white at alpha 0.5 over opaque black gives alpha 1 and red
    // 127.5.
    const float a = top.a + bottom.a * (1 - top.a);
    // When both are fully transparent, the bottom colour is kept at alpha 0 rather than dividing
    // by zero.
    if (a <= 0) return {bottom.r, bottom.g, bottom.b, 0};
    const float wb = bottom.a * (1 - top.a);
    return {(top.r * top.a + bottom.r * wb) / a, (top.g * top.a + bottom.g * wb) / a,
            (top.b * top.a + bottom.b * wb) / a, a};
}

// Neither Scale nor Lift clamps, so channels may leave 0..255 until Paint rounds them.
Rgba Scale(const Rgba& c, float factor) { return {c.r * factor, c.g * factor, c.b * factor, c.a}; }

Rgba Lift(const Rgba& c, float amount) { return {c.r + amount, c.g + amount, c.b + amount, c.a}; }

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float SmoothStep(float e0, float e1, float x) {
    const float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

float Hash01(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // Uses the low 16 bits, so 0 and 1 are both reachable.
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

namespace {

// Keeps negative indices in range: Wrap(-1, 4) is ((-1 % 4) + 4) % 4 = 3. A period of 0 leaves i
// unchanged.
int Wrap(int i, int period) { return period > 0 ? ((i % period) + period) % period : i; }

}  // namespace

float Noise(float u, float v, std::uint32_t seed, int periodU, int periodV) {
    const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    float fu = u - u0, fv = v - v0;
    // The cubic fade gives the interpolated noise a continuous slope across cell borders.
    fu = fu * fu * (3 - 2 * fu);
    fv = fv * fv * (3 - 2 * fv);
    // Wrapping the lattice indices makes the last cell of a period blend into cell 0, which is
    // what makes the noise tile.
    const int ua = Wrap(u0, periodU), ub = Wrap(u0 + 1, periodU);
    const int va = Wrap(v0, periodV), vb = Wrap(v0 + 1, periodV);
    const float a = Hash01(ua, va, seed), b = Hash01(ub, va, seed);
    const float c = Hash01(ua, vb, seed), d = Hash01(ub, vb, seed);
    return (a + (b - a) * fu) * (1 - fv) + (c + (d - c) * fu) * fv;
}

float Fractal(float u, float v, std::uint32_t seed, int octaves, int periodU, int periodV) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed (seed + 101 * i), so the octaves are not copies of one
        // another.
        sum += amplitude * Noise(u, v, seed + static_cast<std::uint32_t>(i) * 101u, periodU, periodV);
        total += amplitude;
        amplitude *= 0.55f;
        u *= 2, v *= 2;
        // Coordinates double each octave, so the periods double too and every octave repeats at
        // the same distance in u and v.
        periodU *= 2, periodV *= 2;
    }
    // Dividing by the summed amplitudes keeps the result in 0..1. For example, three octaves sum
    // to 0.5 + 0.275 + 0.15125.
    return sum / total;
}

MiterPoint Miter(float x, float y, float width, float height, const Border& band) {
    const struct {
        Side side;
        float depth, thickness, along;
    } sides[] = {{Side::Top, y, static_cast<float>(band.top), x - band.left},
                 {Side::Left, x, static_cast<float>(band.left), y - band.top},
                 {Side::Bottom, height - y, static_cast<float>(band.bottom), x - band.left},
                 {Side::Right, width - x, static_cast<float>(band.right), y - band.top}};
    MiterPoint best;
    float bestShare = INFINITY;
    for (const auto& s : sides) {
        if (s.thickness <= 0) continue;
        // Depth as a share of the side's thickness, where the smallest share wins. Corners are
        // split where the shares are equal, along the diagonal when the thicknesses match. With
        // left 20, top 10 and the point (4, 3), Left's share is 0.2 and Top's is 0.3, so Left
        // wins. Ties go to the earlier side. Sides of zero thickness are never chosen. If all four
        // are zero, the default MiterPoint is returned.
        const float share = s.depth / s.thickness;
        if (share < bestShare) bestShare = share, best = {s.side, s.depth, s.along, s.thickness};
    }
    return best;
}

float SurfaceLight(float gx, float gy) {
    const float lx = -0.45f, ly = -0.6f, lz = 1.0f;
    const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
    const float nl = std::sqrt(gx * gx + gy * gy + 1);
    // The surface normal is (-gx, -gy, 1). The light vector points up, left and toward the viewer.
    const float dot = (-gx * lx - gy * ly + lz) / (nl * ll);
    // Negative light is clamped to 0. Dividing by the flat value lz / ll makes a flat surface
    // exactly 1.
    return std::max(0.0f, dot) / (lz / ll);
}

float MouldingLight(Side side, float slope) {
    // Rising inwards tilts the surface towards the outer edge of its side.
    switch (side) {
        case Side::Top: return SurfaceLight(0, slope);
        case Side::Left: return SurfaceLight(slope, 0);
        case Side::Bottom: return SurfaceLight(0, -slope);
        case Side::Right: return SurfaceLight(-slope, 0);
    }
    // Reached only by a value outside the four enumerators.
    return 1;
}

float RoundedRectDistance(float x, float y, float left, float top, float right, float bottom,
                          float radius) {
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // q is how far the point lies beyond the rectangle shrunk by radius on each axis.
    const float qx = std::abs(x - cx) - ((right - left) / 2 - radius);
    const float qy = std::abs(y - cy) - ((bottom - top) / 2 - radius);
    const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    // For a 0..100 x 0..50 rectangle with radius 10, the point (50, 25) gives qx = -40 and qy =
    // -15, so the result is -25, the distance to the nearer edge.
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SoftRectCoverage(float x, float y, float left, float top, float right, float bottom,
                       float sigma) {
    const float k = 1.0f / (sigma * std::sqrt(2.0f));
    // Each axis is the integral of a Gaussian over [left, right]. This is about 1 deep inside, 0.5
    // on an edge, and 0 far outside. The product of the two gives the 2D coverage.
    const float cx = 0.5f * (std::erf((x - left) * k) - std::erf((x - right) * k));
    const float cy = 0.5f * (std::erf((y - top) * k) - std::erf((y - bottom) * k));
    return cx * cy;
}

platform::Bitmap Paint(int width, int height, const Shader& shader, int samples) {
    platform::Bitmap out(width, height);
    bool opaque = true;
    const float n = static_cast<float>(samples * samples);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.Row(y);
        for (int x = 0; x < width; ++x) {
            float r = 0, g = 0, b = 0, a = 0, pr = 0, pg = 0, pb = 0;
            for (int j = 0; j < samples; ++j)
                for (int i = 0; i < samples; ++i) {
                    // Sample points sit at the centres of a samples x samples grid inside the
                    // pixel.
                    const Rgba c = shader(x + (i + 0.5f) / samples, y + (j + 0.5f) / samples);
                    const float ca = Clamp01(c.a);
                    pr += c.r, pg += c.g, pb += c.b;
                    // Colour is weighted by alpha, so transparent samples do not darken the colour
                    // of a partly covered pixel. Alpha itself is a plain mean.
                    r += c.r * ca, g += c.g * ca, b += c.b * ca, a += ca;
                }
            // Under full transparency keep the shader's own colour: resampling may still reach it.
            if (a > 0) r /= a, g /= a, b /= a;
            else r = pr / n, g = pg / n, b = pb / n;
            const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
            std::uint8_t* p = row + 4 * x;
            // Stored as blue, green, red, alpha. With 4 samples, 12 opaque of 16 give alpha
            // 191.25, stored as 191.
            p[0] = byte(b), p[1] = byte(g), p[2] = byte(r), p[3] = byte(a / n * 255);
            opaque = opaque && p[3] == 255;
        }
    }
    // Marked opaque only if every pixel came out at alpha 255.
    out.SetOpaque(opaque);
    return out;
}

}  // namespace km::tools
