#include "platform/graphics/raster.h"

namespace km::platform {

Bitmap::Bitmap(int width, int height)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4) {}

std::uint32_t Bitmap::PixelArgb(int x, int y) const {
    const std::uint8_t* p = Row(y) + x * 4;
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

}  // namespace km::platform
