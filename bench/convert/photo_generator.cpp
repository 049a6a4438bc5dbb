/*
 * Builds a deterministic landscape from hashed lattice noise, so the bytes depend only on width,
 * height and seed. Hash mixes a point and the seed into 32 bits, and Lattice turns that into 0..1
 * at whole coordinates. ValueNoise blends four lattice values smoothly, and Fractal sums octaves
 * of it. MakePhotoLikePicture uses these per pixel to pick sky or hills, overlays buildings, adds
 * grain and writes blue, green, red into bottom-up rows.
 */
#include "photo_generator.h"

#include <algorithm>
#include <cmath>

namespace km::bench {

namespace {

// Unsigned arithmetic wraps modulo 2^32, so the products cannot overflow. The shifts and the
// multiply spread high bits into the low bits that Lattice and the grain use.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

// The low 16 bits are scaled to 0..1 inclusive: 0xffff gives 1 and 0 gives 0. Negative coordinates
// wrap to distinct unsigned values.
float Lattice(int x, int y, std::uint32_t seed) {
    return static_cast<float>(Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) & 0xffff) /
           65535.0f;
}

// Smoothly interpolated lattice noise in 0..1.
float ValueNoise(float x, float y, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    float fx = x - x0, fy = y - y0;
    // Smoothstep 3f² - 2f³ flattens the slope at lattice points: f = 0.25 becomes 0.15625, while f
    // = 0.5 stays 0.5.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    const float a = Lattice(x0, y0, seed), b = Lattice(x0 + 1, y0, seed);
    const float c = Lattice(x0, y0 + 1, seed), d = Lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
}

// Each octave halves the scale, keeps 0.62 of the amplitude and offsets the seed by 101. Dividing
// by the summed amplitudes keeps the result in 0..1; with two octaves the total is 0.5 + 0.31 =
// 0.81.
float Fractal(float x, float y, std::uint32_t seed, int octaves, float scale) {
    float sum = 0, amplitude = 0.5f, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amplitude * ValueNoise(x / scale, y / scale, seed + static_cast<std::uint32_t>(i) * 101u);
        total += amplitude;
        amplitude *= 0.62f;
        scale *= 0.5f;
    }
    return sum / total;
}

std::uint8_t Clamp(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

imaging::PhotoBuffer MakePhotoLikePicture(int width, int height, std::uint32_t seed) {
    imaging::PhotoBuffer photo(width, height);
    const float unit = static_cast<float>(std::min(width, height));
    const float sunX = width * (0.2f + 0.6f * Lattice(1, 2, seed));
    const float sunY = height * 0.18f, sunR = unit * 0.07f;
    for (int row = 0; row < height; ++row) {  // row 0 is the top as shown
        std::uint8_t* p = photo.RowData(height - 1 - row);
        const float horizon = height * 0.45f;
        for (int x = 0; x < width; ++x, p += 3) {
            const float fx = static_cast<float>(x), fy = static_cast<float>(row);
            float r, g, b;
            // y is fixed at 0, so the ridge depends only on x: one skyline height per column,
            // within 0.09 unit of the horizon.
            const float ridge = horizon + unit * 0.18f * (Fractal(fx, 0, seed + 7, 5, unit * 0.6f) - 0.5f);
            if (fy < ridge) {  // sky with soft clouds
                const float t = fy / ridge;
                const float cloud = std::max(0.0f, Fractal(fx, fy * 2.5f, seed + 3, 6, unit * 0.4f) - 0.55f) * 2.2f;
                r = 90 + 80 * t + 150 * cloud;
                g = 140 + 60 * t + 140 * cloud;
                b = 230 - 20 * t + 60 * cloud;
                const float d = std::hypot(fx - sunX, fy - sunY);
                if (d < sunR) r = g = 250, b = 225;
            } else {  // textured hills, darker towards the bottom
                const float t = (fy - ridge) / (height - ridge + 1);
                const float texture = Fractal(fx, fy, seed + 11, 10, unit * 0.25f);
                r = 60 + 90 * texture - 30 * t;
                g = 90 + 100 * texture - 20 * t;
                b = 40 + 50 * texture - 10 * t;
            }
            // buildings: hard vertical and horizontal edges
            const int block = static_cast<int>(fx / (unit * 0.09f));
            const float top = horizon + unit * (0.02f + 0.2f * Lattice(block, 5, seed));
            // Only every third block column gets a building. Inside it, cells where both the
            // 0.012-unit column index and the 0.018-unit row index are even become lit windows.
            if ((block % 3) == 1 && fy > top && fy < horizon + unit * 0.35f) {
                const bool window = (static_cast<int>(fx / (unit * 0.012f)) % 2 == 0) &&
                                    (static_cast<int>(fy / (unit * 0.018f)) % 2 == 0);
                r = window ? 230 : 120, g = window ? 210 : 110, b = window ? 140 : 105;
            }
            // The low 8 bits are centred and scaled, so the grain lies between -12.75 and +12.75.
            const float grain = (static_cast<float>(Hash(x, row, seed) & 0xff) - 127.5f) * 0.10f;
            p[0] = Clamp(b + grain);
            p[1] = Clamp(g + grain);
            p[2] = Clamp(r + grain);
        }
    }
    return photo;
}

}  // namespace km::bench
