// The engine's pictures as Qt images, for windows that show them.
#pragma once
#include <QImage>

#include "imaging/photo_buffer.h"
#include "platform/graphics/raster.h"

namespace km::ui {

/// A copy of the 24-bit picture, top row first.
QImage ToQImage(const imaging::PhotoBuffer& picture);
/// A copy of the decoded picture with its alpha.
QImage ToQImage(const platform::Bitmap& bitmap);

}  // namespace km::ui
