// Pictures of random bytes: every pixel differs from its neighbours in a way no pass can
// mistake for structure.
#pragma once
#include <cstdint>
#include <random>

#include "imaging/photo_buffer.h"

namespace km::test {

inline imaging::PhotoBuffer RandomPhoto(int width, int height, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    imaging::PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y)
        for (std::uint8_t& v : photo.Row(y)) v = std::uint8_t(byte(rng));
    return photo;
}

}  // namespace km::test
