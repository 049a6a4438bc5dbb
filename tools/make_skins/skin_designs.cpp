/*
 * Derives where the picture lies in a frame bitmap, and lists the designs that ship.
 */
#include "skin_designs.h"

namespace km::tools {

// The picture area is the bitmap inset by the margins. For example, a bitmap 100 wide with left
// and right margins of 10 and 12 gives picLeft 10 and picRight 88.
ArtGeometry FrameArt::Geometry() const {
    ArtGeometry at;
    at.width = static_cast<float>(BitmapWidth());
    at.height = static_cast<float>(BitmapHeight());
    at.pieces = pieces;
    at.picLeft = static_cast<float>(margins.left);
    at.picTop = static_cast<float>(margins.top);
    at.picRight = at.width - static_cast<float>(margins.right);
    at.picBottom = at.height - static_cast<float>(margins.bottom);
    return at;
}

// Eleven designs, returned by value and freshly built on each call.
std::vector<SkinDesign> ShippedSkinDesigns() {
    return {WalnutWood(),   BrushedAluminium(), WhiteBorder(), BlackBorder(),  FilmStrip(),      InstantPhoto(),
            SoftShadow(),   PrintOnSlate(),     RoundedMat(),  PhotoCorners(), RoundedVignette()};
}

}  // namespace km::tools
