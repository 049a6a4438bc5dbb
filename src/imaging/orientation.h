// Mirror, flip and quarter turns. Turns change the size, so they return a new buffer;
// mirror and flip keep it and work in place.
#pragma once
#include "imaging/photo_buffer.h"

namespace km::imaging {

/// Left and right exchanged, in place.
void MirrorHorizontal(PhotoBuffer& photo);

/// Top and bottom exchanged, in place.
void FlipVertical(PhotoBuffer& photo);

/// Turned clockwise by (angleDegrees / 90) mod 4 quarters (-90 is three quarters, a
/// counter-clockwise turn); an odd count swaps width and height; 0 quarters gives a copy.
PhotoBuffer TurnQuarter(const PhotoBuffer& photo, int angleDegrees);

}  // namespace km::imaging
