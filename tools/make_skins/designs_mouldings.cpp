// Frames that look like mouldings: a profile across each side, lit from the upper left, with
// the sides meeting on mitred diagonals.
#include <cmath>
#include <numbers>

#include "skin_designs.h"

namespace km::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Brightness of a moulding side at depth d whose height across the side is profile.
template <typename Profile>
float ProfileLight(Side side, float depth, Profile profile) {
    const float slope = (profile(depth + 0.25f) - profile(depth - 0.25f)) / 0.5f;
    return MouldingLight(side, slope);
}

std::uint32_t SideSeed(Side side, std::uint32_t base) { return base + static_cast<std::uint32_t>(side) * 7919u; }

// Walnut: outer round, a half-round bead, a wide flat, a bevel down to a thin gilt liner.
float WalnutProfile(float d) {
    if (d < 2) return 1.5f * d;
    if (d < 13) return 3 + 4 * std::sin(kPi * (d - 2) / 11);
    if (d < 29) return 3 - 0.06f * (d - 13);
    if (d < 36) return 2.04f - 0.29f * (d - 29);
    return 0.8f * std::sin(kPi * (d - 36) / 4);
}

// Grain runs along each side and changes little along it: a tiled edge ends wherever the
// frame's length says, and the corner after it must still seem to continue it. Every noise
// cell along a side divides the 128-pixel edge, so the edges repeat without a seam.
constexpr int kWalnutEdge = 128;

Rgba WalnutWoodAt(float along, float depth, std::uint32_t seed) {
    const float t = depth + 1.2f * (Noise(along / 64, 0.5f, seed, kWalnutEdge / 64) - 0.5f);
    const float grain = Fractal(t / 2.6f, 0.5f, seed + 1, 3);
    const float lines = SmoothStep(0.5f, 0.72f, grain);
    const float pores = SmoothStep(0.8f, 0.95f, Noise(along / 4, t * 1.3f, seed + 2, kWalnutEdge / 4));
    const float tone = Noise(along / 64, depth / 16, seed + 3, kWalnutEdge / 64) - 0.5f;
    const Rgba dark{40, 22, 13}, light{122, 76, 44};
    return Mix(light, dark, Clamp01(0.32f + 0.6f * lines + 0.35f * pores + 0.2f * tone));
}

Rgba WalnutShade(float x, float y, const ArtGeometry& at) {
    const MiterPoint m = Miter(x, y, at.width, at.height, at.pieces);
    const float light = ProfileLight(m.side, m.depth, WalnutProfile);
    if (m.depth >= 36) {  // gilt liner
        const float shine = std::pow(Clamp01(light - 0.9f) * 2.2f, 2.0f);
        return Lift(Scale(Rgba{196, 154, 72}, 0.55f + 0.5f * light), 90 * shine);
    }
    Rgba wood = Scale(WalnutWoodAt(m.along, m.depth, SideSeed(m.side, 11)), 0.45f + 0.6f * light);
    const float varnish = std::pow(Clamp01(light - 1.05f) * 2.5f, 2.0f);
    wood = Lift(wood, 45 * varnish);
    if (m.depth < 1) wood = Scale(wood, 0.6f);  // the outer edge, so the frame ends crisply
    return wood;
}

// Aluminium: a rounded outer bead, a brushed flat, a chamfer down to a dark recess.
float AluminiumProfile(float d) {
    if (d < 1.5f) return d;
    if (d < 12) return 1.5f + 3 * std::sin(kPi * (d - 1.5f) / 10.5f);
    if (d < 22) return 1.5f;
    if (d < 24) return 1.5f - 0.75f * (d - 22);
    return 0;
}

Rgba AluminiumShade(float x, float y, const ArtGeometry& at) {
    const MiterPoint m = Miter(x, y, at.width, at.height, at.pieces);
    const float light = ProfileLight(m.side, m.depth, AluminiumProfile);
    // Brush lines depend on the depth only, so an edge piece is the same all along its length
    // and stretching it changes nothing.
    const std::uint32_t seed = SideSeed(m.side, 31);
    const float brush = 0.5f * Hash01(static_cast<int>(std::floor(m.depth * 2)), 1, seed) +
                        0.5f * Noise(m.depth / 2.5f, 3.5f, seed);
    Rgba metal = Lift(Rgba{172, 177, 184}, 44 * (brush - 0.5f));
    metal = Scale(metal, 0.3f + 0.7f * light * light);
    metal = Lift(metal, 90 * std::pow(Clamp01(light - 1.0f) * 2.5f, 3.0f));
    if (m.depth >= 24) metal = Scale(Rgba{70, 72, 76}, 0.8f + 0.2f * (m.depth - 24) / 4);
    if (m.depth < 0.8f) metal = Scale(metal, 0.55f);
    return metal;
}

Rgba WhiteBorderShade(float x, float y, const ArtGeometry& at) {
    const float outer = std::min(std::min(x, y), std::min(at.width - x, at.height - y));
    return outer < 1 ? Rgba{214, 214, 214} : Rgba{255, 255, 255};
}

Rgba BlackBorderShade(float x, float y, const ArtGeometry& at) {
    const float outer = std::min(std::min(x, y), std::min(at.width - x, at.height - y));
    return outer >= 14 && outer < 16 ? Rgba{238, 238, 236} : Rgba{20, 20, 20};
}

// The common case: pieces as thick as the picture margins, equal on every side.
FrameArt EvenFrame(std::string file, int thickness, int edgeLength, int stretchMode,
                   std::function<Rgba(float, float, const ArtGeometry&)> shade, Rgba background) {
    const Border b{thickness, thickness, thickness, thickness};
    return {std::move(file), b, edgeLength, edgeLength, b, stretchMode, false, std::move(shade), background};
}

}  // namespace

SkinDesign WalnutWood() {
    return {"wood_walnut", "Walnut Wood", "1.0", "", {},
            {EvenFrame("wood_walnut.bmp", 40, kWalnutEdge, 1, WalnutShade, {236, 228, 212})}};
}

SkinDesign BrushedAluminium() {
    return {"metal_brushed", "Brushed Aluminium", "1.0", "", {},
            {EvenFrame("metal_brushed.bmp", 28, 16, 0, AluminiumShade, {44, 45, 48})}};
}

SkinDesign WhiteBorder() {
    return {"basic_white", "[Basic] White Border", "1", "", {},
            {EvenFrame("basic_white.bmp", 24, 8, 0, WhiteBorderShade, {255, 255, 255})}};
}

SkinDesign BlackBorder() {
    return {"basic_black", "[Basic] Black Border", "1", "", {},
            {EvenFrame("basic_black.bmp", 22, 8, 0, BlackBorderShade, {20, 20, 20})}};
}

}  // namespace km::tools
