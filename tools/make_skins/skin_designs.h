// The frame skins that ship with the program, described as code: each bitmap is one whole
// frame painted at the pieces' natural size, so every piece lies exactly where its size puts it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "skin_painter.h"

namespace km::tools {

/// Where things lie in a frame bitmap of a given design.
struct ArtGeometry {
    float width = 0, height = 0;  // the bitmap
    Border pieces;                // side thickness of the corner and edge pieces
    float picLeft = 0, picTop = 0, picRight = 0, picBottom = 0;  // the picture area
};

/// One frame bitmap and its definition-file sections.
struct FrameArt {
    std::string file;    // bitmap file name in the skin folder
    Border pieces;       // corners are left x top, right x top, ...; edges are as thick
    int edgeWidth = 0;   // length of the upper and lower edge pieces
    int edgeHeight = 0;  // length of the left and right edge pieces
    Border margins;      // the picture's distance from the outer edge: pic_drawpt and extraspace
    int stretchMode = 0;
    bool alpha = false;  // written as PNG with alpha, otherwise as a 24-bit BMP
    std::function<Rgba(float x, float y, const ArtGeometry& at)> shade;
    Rgba background{255, 255, 255};  // opaque frames: the picture area, read at pic_drawpt

    int BitmapWidth() const { return pieces.left + edgeWidth + pieces.right; }
    int BitmapHeight() const { return pieces.top + edgeHeight + pieces.bottom; }
    ArtGeometry Geometry() const;
};

struct SkinDesign {
    std::string stem;     // the definition file is stem + ".ini"
    std::string title;
    std::string version;  // "1.0", or "1.5" for the transparent kinds
    std::string type;     // "", "transparent" or "transparent_fit"
    std::vector<std::string> notes;  // comment lines at the top of the definition file
    std::vector<FrameArt> arts;      // one, or landscape then portrait (direction 1)
    int Direction() const { return arts.size() > 1 ? 1 : 0; }
};

/// Every skin that ships, in no particular order (the catalogue sorts by title).
std::vector<SkinDesign> ShippedSkinDesigns();

// The designs, grouped by how they are drawn.
SkinDesign WalnutWood();
SkinDesign BrushedAluminium();
SkinDesign WhiteBorder();
SkinDesign BlackBorder();
SkinDesign FilmStrip();
SkinDesign InstantPhoto();
SkinDesign SoftShadow();
SkinDesign PrintOnSlate();
SkinDesign RoundedMat();
SkinDesign PhotoCorners();
SkinDesign RoundedVignette();

}  // namespace km::tools
