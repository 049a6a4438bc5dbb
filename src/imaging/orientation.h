// Mirror, flip and quarter turns. Turns change the size, so they return a new buffer;
// mirror and flip keep it and work in place.
#pragma once
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::imaging {

// Each asks cancel between rows and stops there when it is set.

/// Left and right exchanged, in place. False when cancelled (the picture then partly done).
bool MirrorHorizontal(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Top and bottom exchanged, in place. False when cancelled (the picture then partly done).
bool FlipVertical(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Turned clockwise by (angleDegrees / 90) mod 4 quarters (-90 is three quarters, a
/// counter-clockwise turn); an odd count swaps width and height; 0 quarters gives a copy.
/// Empty when cancelled.
PhotoBuffer TurnQuarter(const PhotoBuffer& photo, int angleDegrees, const platform::CancelToken& cancel = {});

}  // namespace km::imaging
