// A quick look at a skin before the program's own frame drawing is at hand: the pieces of a
// written frame bitmap laid around a photo at their natural size, as the definition says.
#pragma once
#include "imaging/photo_buffer.h"
#include "platform/graphics/raster.h"
#include "skin_designs.h"

namespace km::tools {

/// photo framed by art (one orientation of skin), drawn from frame, the decoded bitmap file.
imaging::PhotoBuffer ComposePreview(const SkinDesign& skin, const FrameArt& art,
                                    const platform::Bitmap& frame, imaging::PhotoBuffer& photo);

}  // namespace km::tools
