// Putting a picture the way an Orientation says: mirror, flip, quarter turns and the diagonal
// mirrors, each one pass over the pixels. Turns that change the size make a new buffer; mirror
// and flip work in place.
#pragma once
#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"
#include "platform/graphics/orientation.h"
#include "platform/graphics/raster.h"

namespace km::imaging {

using platform::Orientation;

// Each asks cancel between rows (or bands of rows) and stops there when it is set.

/// The picture as orientation shows it, in place: Normal changes nothing, Mirror and Flip
/// swap within the buffer, the others replace it by a turned copy. False when cancelled
/// (the picture then partly done). Throws std::bad_alloc when the copy cannot be made.
bool Orient(PhotoBuffer& photo, Orientation orientation, const platform::CancelToken& cancel = {});

/// The same for a decoded 32-bit bitmap; its opacity flag is kept. Throws std::bad_alloc.
void Orient(platform::Bitmap& bitmap, Orientation orientation);

/// Left and right exchanged, in place. False when cancelled (the picture then partly done).
bool MirrorHorizontal(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Top and bottom exchanged, in place. False when cancelled (the picture then partly done).
bool FlipVertical(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Turned clockwise by (angleDegrees / 90) mod 4 quarters (-90 is three quarters, a
/// counter-clockwise turn); an odd count swaps width and height; 0 quarters gives a copy.
/// Empty when cancelled.
PhotoBuffer TurnQuarter(const PhotoBuffer& photo, int angleDegrees, const platform::CancelToken& cancel = {});

}  // namespace km::imaging
