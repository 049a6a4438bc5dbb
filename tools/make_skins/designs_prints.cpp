// Frames that look like the picture is a print or a piece of film: film with sprocket holes,
// an instant photo, and prints lifted off their background by a soft shadow.
#include <algorithm>
#include <cmath>

#include "skin_designs.h"

namespace km::tools {
namespace {

// Film: sprocket holes every 16 pixels in the long sides' bands, none in the corners, so a
// frame whose edge is a multiple of 16 long shows whole holes only.
constexpr int kHolePitch = 16;
constexpr float kHoleLength = 10, kHoleFrom = 8, kHoleTo = 22;  // across the 40-pixel band

float HoleDistance(float along, float across) {
    const float centre = (std::floor(along / kHolePitch) + 0.5f) * kHolePitch;
    return RoundedRectDistance(along, across, centre - kHoleLength / 2, kHoleFrom, centre + kHoleLength / 2,
                               kHoleTo, 2);
}

Rgba FilmShade(float x, float y, const ArtGeometry& at, bool holesAcross) {
    // holesAcross: the holes run along the upper and lower bands (a landscape strip).
    const float band = holesAcross ? static_cast<float>(at.pieces.top) : static_cast<float>(at.pieces.left);
    const float along = holesAcross ? x - at.pieces.left : y - at.pieces.top;
    const float length = holesAcross ? at.width - at.pieces.left - at.pieces.right
                                     : at.height - at.pieces.top - at.pieces.bottom;
    const float across0 = holesAcross ? y : x;
    const float across1 = (holesAcross ? at.height : at.width) - across0;
    const float across = std::min(across0, across1);  // from the strip's nearer outer edge
    const int edgeW = static_cast<int>(at.width) - at.pieces.left - at.pieces.right;
    const int edgeH = static_cast<int>(at.height) - at.pieces.top - at.pieces.bottom;
    const float grain = Noise((x - at.pieces.left) / 4, (y - at.pieces.top) / 4, 77, edgeW / 4, edgeH / 4) - 0.5f;
    Rgba film{24 + 6 * grain, 22 + 6 * grain, 21 + 6 * grain};
    film = Scale(film, 0.8f + 0.2f * SmoothStep(0, 6, across));  // a faint sheen off the cut edge
    if (across < band && along >= 0 && along < length) {
        const float d = HoleDistance(along, across);
        if (d < 1.5f) film = Scale(film, 0.7f);  // the punched rim
        return Mix(film, Rgba{250, 250, 248}, Clamp01(0.5f - d));
    }
    return film;
}

// Instant photo: a paper card with a wide lower border; the paper's fibres repeat every
// 64 pixels both ways so the edges tile.
Rgba InstantShade(float x, float y, const ArtGeometry& at) {
    const float fibre = Fractal((x - at.pieces.left) / 8, (y - at.pieces.top) / 8, 41, 3, 8, 8);
    Rgba paper = Lift(Rgba{247, 246, 241}, 7 * (fibre - 0.5f));
    const float outer = std::min(std::min(x, y), std::min(at.width - x, at.height - y));
    if (outer < 1) paper = Scale(paper, 0.86f);
    // the picture window is pressed slightly into the card: a shade on its upper and left rims
    const float toLeft = at.picLeft - x, toTop = at.picTop - y;
    const float toRight = x - at.picRight, toBottom = y - at.picBottom;
    const float outside = std::max(std::max(toLeft, toTop), std::max(toRight, toBottom));
    if (outside < 1) paper = Scale(paper, 0.8f);
    else if (outside < 3 && (toTop > 0 || toLeft > 0)) paper = Scale(paper, 0.95f);
    return paper;
}

// A print resting above a plain background, casting a soft shadow down and to the right.
struct Lifted {
    Rgba backdrop;
    float printMargin;  // how far the print reaches beyond the picture on every side
    float dx, dy, sigma, darkness;
};

Rgba LiftedShade(float x, float y, const ArtGeometry& at, const Lifted& look, Rgba print,
                 float backdropFalloff) {
    const float l = at.picLeft - look.printMargin, t = at.picTop - look.printMargin;
    const float r = at.picRight + look.printMargin, b = at.picBottom + look.printMargin;
    if (x >= l && x < r && y >= t && y < b) return print;
    const float outer = std::min(std::min(x, y), std::min(at.width - x, at.height - y));
    Rgba back = Scale(look.backdrop, 1 - backdropFalloff * (1 - SmoothStep(0, 30, outer)));
    const float shadow = SoftRectCoverage(x, y, l + look.dx, t + look.dy, r + look.dx, b + look.dy, look.sigma);
    return Scale(back, 1 - look.darkness * shadow);
}

}  // namespace

SkinDesign FilmStrip() {
    // Landscape pictures sit in a strip running across, portrait pictures in one running down.
    const Border horzPieces{16, 40, 16, 40}, vertPieces{40, 16, 40, 16};
    FrameArt horz{"film_strip_h.bmp", horzPieces, 64, 16, horzPieces, 1, false,
                  [](float x, float y, const ArtGeometry& at) { return FilmShade(x, y, at, true); },
                  {12, 12, 12}};
    FrameArt vert{"film_strip_v.bmp", vertPieces, 16, 64, vertPieces, 1, false,
                  [](float x, float y, const ArtGeometry& at) { return FilmShade(x, y, at, false); },
                  {12, 12, 12}};
    return {"film_strip", "Film Strip", "1.0", "", {}, {horz, vert}};
}

SkinDesign InstantPhoto() {
    const Border b{32, 32, 32, 112};
    return {"instant_photo", "Instant Photo", "1.0", "", {},
            {{"instant_photo.bmp", b, 64, 64, b, 1, false, InstantShade, {26, 26, 28}}}};
}

SkinDesign SoftShadow() {
    // The pieces are thicker than the margins so the whole fall-off of the shadow lies in the
    // corners and the edges stay the same all along their length.
    const Lifted look{{255, 255, 255}, 0, 4, 5, 5, 0.42f};
    return {"fshadow",
            "[Basic] Soft Shadow",
            "1",
            "",
            {"A sample skin: copy this file and its bitmap, change the names and numbers, and",
             "put both into the skin folder to add a frame of your own.",
             "Info: ver 1 (or 1.5 with a type line), the title shown in the list, direction 0",
             "for one frame or 1 for Skin-Horz/Make-Horz and Skin-Vert/Make-Vert sections.",
             "Skin: the bitmap and the width and height of its eight pieces, corners and edges.",
             "Make: stretch_mode 0 stretches the edges, 1 repeats them; extraspace is how much",
             "wider and higher the result is than the photo; pic_drawpt is where the photo's",
             "upper-left corner goes (the bitmap's colour there fills the photo area)."},
            {{"fshadow.bmp", {40, 40, 40, 40}, 8, 8, {16, 16, 24, 24}, 0, false,
              [look](float x, float y, const ArtGeometry& at) {
                  return LiftedShade(x, y, at, look, {255, 255, 255}, 0);
              },
              {255, 255, 255}}}};
}

SkinDesign PrintOnSlate() {
    // Edges 64 long although they are plain: on the skin list's 120-pixel thumbnail the frame
    // no longer fits, and edges longer than half of it are cut to one pixel, where short ones
    // would leave the corners shrunk around a lower edge drawn at full height.
    const Lifted look{{54, 58, 64}, 10, 6, 8, 7, 0.62f};
    return {"print_slate",
            "Print on Slate",
            "1.0",
            "",
            {},
            {{"print_slate.bmp", {72, 72, 72, 72}, 64, 64, {44, 44, 44, 44}, 0, false,
              [look](float x, float y, const ArtGeometry& at) {
                  return LiftedShade(x, y, at, look, {250, 250, 247}, 0.25f);
              },
              {250, 250, 247}}}};
}

}  // namespace km::tools
