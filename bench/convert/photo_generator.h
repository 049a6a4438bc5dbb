// Deterministic photo-like pictures: sky, hills of layered noise, a sun, buildings with hard
// edges and sensor grain. Compresses like a real photo (a few bits per pixel at quality 92),
// unlike flat colour or pure noise.
#pragma once
#include <cstdint>

#include "imaging/photo_buffer.h"

namespace km::bench {

/// A width × height picture; the same seed always gives the same bytes.
imaging::PhotoBuffer MakePhotoLikePicture(int width, int height, std::uint32_t seed);

}  // namespace km::bench
