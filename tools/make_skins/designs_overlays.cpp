// Frames laid over the picture with alpha: a mat with a rounded opening, album photo corners,
// and a rounded vignette stretched over the whole picture.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "skin_designs.h"

namespace km::tools {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Mat: a narrow black moulding, an ivory mat board, a bevelled cut with a white core
// around a rounded opening, and the mat's shadow falling into the opening.
constexpr float kMoulding = 12, kOpeningRadius = 18, kBevel = 5;

float MattMouldingProfile(float d) { return d < kMoulding ? 3 * std::sin(kPi * d / kMoulding) : 0; }

Rgba MatShade(float x, float y, const ArtGeometry& at) {
    const auto opening = [&](float px, float py) {
        return RoundedRectDistance(px, py, at.picLeft, at.picTop, at.picRight, at.picBottom, kOpeningRadius);
    };
    const float d = opening(x, y);
    if (d < 0) {  // the opening: clear, but for the shadow the mat casts down and to the right
        const float shade = SmoothStep(-6, 0.5f, opening(x - 2.5f, y - 3.0f));
        return {0, 0, 0, 0.42f * shade};
    }
    const MiterPoint m = Miter(x, y, at.width, at.height, at.pieces);
    if (m.depth < kMoulding) {
        const float slope = (MattMouldingProfile(m.depth + 0.25f) - MattMouldingProfile(m.depth - 0.25f)) / 0.5f;
        const float light = MouldingLight(m.side, slope);
        Rgba lacquer = Scale(Rgba{30, 29, 31}, 0.5f + 0.6f * light);
        return Lift(lacquer, 110 * std::pow(Clamp01(light - 1.1f) * 2.2f, 3.0f));
    }
    const float fibre = Fractal((x - at.pieces.left) / 4, (y - at.pieces.top) / 4, 57, 3, 16, 16);
    Rgba board = Lift(Rgba{239, 233, 220}, 8 * (fibre - 0.5f));
    if (m.depth < kMoulding + 4 && (m.side == Side::Top || m.side == Side::Left))
        board = Scale(board, 0.86f + 0.14f * (m.depth - kMoulding) / 4);  // under the moulding's lip
    if (d < kBevel) {
        // the cut slopes down towards the opening, facing the way the opening's edge faces
        const float gx = (opening(x + 0.5f, y) - opening(x - 0.5f, y)) * 0.6f;
        const float gy = (opening(x, y + 0.5f) - opening(x, y - 0.5f)) * 0.6f;
        return Scale(Rgba{250, 248, 242}, 0.72f + 0.28f * SurfaceLight(gx, gy));
    }
    return board;
}

// Photo corners: a cream album page with black paper corners holding the picture.
constexpr float kPage = 28, kCornerLeg = 46;

Rgba AlbumPage(float x, float y, const ArtGeometry& at) {
    const float fibre = Fractal((x - at.pieces.left) / 4, (y - at.pieces.top) / 4, 63, 3, 16, 16);
    const Rgba page = Lift(Rgba{232, 222, 198}, 10 * (fibre - 0.5f));
    const float shadow = SoftRectCoverage(x, y, at.picLeft + 1.5f, at.picTop + 2.5f, at.picRight + 1.5f,
                                          at.picBottom + 2.5f, 2.5f);
    return Scale(page, 1 - 0.4f * shadow);
}

// The paper corner at one of the picture's corners, in its own axes: u and v run from the
// corner into the picture.
Rgba PhotoCorner(float u, float v, Rgba under) {
    constexpr float overhang = 4;  // the pocket reaches past the picture's corner
    u += overhang, v += overhang;
    const float inside = (kCornerLeg - u - v) / std::numbers::sqrt2_v<float>;  // to the fold
    if (u < 0 || v < 0) return under;
    if (inside >= 0) {
        Rgba paper = Lift(Rgba{26, 26, 28}, 22 * (1 - Clamp01(inside / 20)));
        if (inside < 1.2f) paper = Lift(paper, 50);  // light on the folded edge
        return Over({paper.r, paper.g, paper.b, Clamp01(inside + 0.5f)}, under);
    }
    const float shadow = 0.45f * (1 - SmoothStep(0, 4, -inside - 0.5f));
    return Over({0, 0, 0, shadow}, under);
}

Rgba PhotoCornersShade(float x, float y, const ArtGeometry& at) {
    const bool inPicture = x >= at.picLeft && x < at.picRight && y >= at.picTop && y < at.picBottom;
    const Rgba under = inPicture ? Rgba{0, 0, 0, 0} : AlbumPage(x, y, at);
    const float u = x < at.width / 2 ? x - at.picLeft : at.picRight - x;
    const float v = y < at.height / 2 ? y - at.picTop : at.picBottom - y;
    return PhotoCorner(u, v, under);
}

// Vignette: the picture's corners rounded off in white and its edges darkened; drawn
// stretched over the whole picture, so it is made in both orientations to keep corners round.
Rgba VignetteShade(float x, float y, const ArtGeometry& at) {
    // the outermost pixel ring is cut off when the image is drawn
    const float d = RoundedRectDistance(x, y, 1, 1, at.width - 1, at.height - 1, 16);
    const Rgba white{255, 255, 255, 1};
    if (d > 0.5f) return white;
    const float reach = 0.36f * std::min(at.width, at.height);
    const float v = Clamp01(1 + d / reach);
    const Rgba dark{0, 0, 0, 0.5f * std::pow(v, 2.4f)};
    return Mix(dark, white, Clamp01(d + 0.5f));
}

}  // namespace

SkinDesign RoundedMat() {
    // The pieces reach past the mat into the picture so they carry the rounded corners.
    const float radiusRoom = kOpeningRadius + 8;
    const int margin = static_cast<int>(kMoulding) + 48;
    const int piece = margin + static_cast<int>(radiusRoom);
    return {"mat_rounded",
            "Rounded Mat",
            "1.5",
            "transparent",
            {},
            {{"mat_rounded.png", {piece, piece, piece, piece}, 64, 64, {margin, margin, margin, margin}, 1, true,
              MatShade}}};
}

SkinDesign PhotoCorners() {
    const int margin = static_cast<int>(kPage), piece = margin + 48;
    return {"photo_corners",
            "Photo Corners",
            "1.5",
            "transparent",
            {},
            {{"photo_corners.png", {piece, piece, piece, piece}, 64, 64, {margin, margin, margin, margin}, 1, true,
              PhotoCornersShade}}};
}

SkinDesign RoundedVignette() {
    const Border b{24, 24, 24, 24}, none{};
    FrameArt horz{"vignette_h.png", b, 480 - 48, 320 - 48, none, 0, true, VignetteShade};
    FrameArt vert{"vignette_v.png", b, 320 - 48, 480 - 48, none, 0, true, VignetteShade};
    return {"vignette_round", "Rounded Vignette", "1.5", "transparent_fit", {}, {horz, vert}};
}

}  // namespace km::tools
