// Drawing helpers for the frame skins that ship with the program: colours with straight alpha,
// tileable noise, mitred-frame geometry, soft shapes, and a supersampling painter. Everything
// is computed from integer hashes, so the same code always draws the same bytes.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/graphics/raster.h"

namespace km::tools {

/// Channels 0..255, alpha 0..1, not premultiplied.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

/// a at t = 0, b at t = 1 (alpha mixed too).
Rgba Mix(const Rgba& a, const Rgba& b, float t);
/// top laid over bottom.
Rgba Over(const Rgba& top, const Rgba& bottom);
/// Colour channels times factor (alpha kept).
Rgba Scale(const Rgba& c, float factor);
/// Colour channels plus amount (alpha kept), for highlights.
Rgba Lift(const Rgba& c, float amount);

float Clamp01(float v);
/// 0 below e0, 1 above e1, a smooth S between.
float SmoothStep(float e0, float e1, float x);

/// Value noise in 0..1 on a lattice of unit cells. periodU / periodV (cells, 0 = none) make it
/// repeat along u / v, so a texture cut at a period boundary tiles without a seam.
float Noise(float u, float v, std::uint32_t seed, int periodU = 0, int periodV = 0);
/// Octaves of Noise, each half the cell size of the one before; the periods double along.
float Fractal(float u, float v, std::uint32_t seed, int octaves, int periodU = 0, int periodV = 0);
/// A fixed pseudo-random value in 0..1 for an integer pair.
float Hash01(int x, int y, std::uint32_t seed);

/// Side thicknesses of a frame, or margins around a picture.
struct Border {
    int left = 0, top = 0, right = 0, bottom = 0;
};

enum class Side { Top, Left, Bottom, Right };

/// A point of a mitred frame: the side whose strip holds it (corners are split along the
/// diagonals), its distance from the outer edge, and its position along that side.
struct MiterPoint {
    Side side = Side::Top;
    float depth = 0;      // from the outer edge inwards
    float along = 0;      // x - band.left on the upper and lower sides, y - band.top on the others
    float thickness = 0;  // the side's width in band
};
MiterPoint Miter(float x, float y, float width, float height, const Border& band);

/// Brightness of a surface whose height rises by (gx, gy) per pixel, lit from the upper left:
/// 1 when flat.
float SurfaceLight(float gx, float gy);
/// How bright a surface of a frame moulding looks under light from the upper left: 1 when
/// flat; slope is the rise of the surface per pixel of depth (positive rises inwards).
float MouldingLight(Side side, float slope);

/// Signed distance to a rounded rectangle (negative inside).
float RoundedRectDistance(float x, float y, float left, float top, float right, float bottom,
                          float radius);
/// Share of a Gaussian blur (sigma) of the rectangle that falls on (x, y): a soft shadow.
float SoftRectCoverage(float x, float y, float left, float top, float right, float bottom,
                       float sigma);

using Shader = std::function<Rgba(float x, float y)>;
/// A width x height picture, each pixel the alpha-weighted mean of samples x samples points
/// of shader (pixel centres at + 0.5).
platform::Bitmap Paint(int width, int height, const Shader& shader, int samples = 4);

}  // namespace km::tools
