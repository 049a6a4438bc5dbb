// A small 32-bit frame bitmap for the skin targets, so that definitions naming it open,
// decode and draw: 12 x 10 pixels, alpha varying, made here rather than read from resources.
#pragma once
#include <cstdint>
#include <vector>

namespace km::fuzz {

inline std::vector<std::uint8_t> SmallFrameBitmap() {
    constexpr int kWidth = 12, kHeight = 10;
    std::vector<std::uint8_t> bmp;
    const auto put = [&bmp](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) bmp.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    const std::uint32_t pixelBytes = kWidth * kHeight * 4;
    bmp.push_back('B');
    bmp.push_back('M');
    put(54 + pixelBytes, 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);  // BITMAPINFOHEADER
    put(kWidth, 4);
    put(kHeight, 4);
    put(1, 2);
    put(32, 2);
    put(0, 4);  // BI_RGB
    put(pixelBytes, 4);
    put(3780, 4);
    put(3780, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            bmp.push_back(static_cast<std::uint8_t>(x * 20));
            bmp.push_back(static_cast<std::uint8_t>(y * 25));
            bmp.push_back(0x80);
            bmp.push_back(static_cast<std::uint8_t>((x + y) % 3 == 0 ? 0 : 255 - x * 10));
        }
    return bmp;
}

}  // namespace km::fuzz
