// A grey canvas for the mark tests, and what they read back from it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <set>

#include "imaging/marks.h"
#include "imaging/photo_buffer.h"

namespace km::imaging::marks_test {

inline constexpr std::uint32_t kGrey = 0x808080;

inline PhotoBuffer Canvas(int width, int height) {
    PhotoBuffer canvas(width, height);
    canvas.Fill(0x80, 0x80, 0x80);
    return canvas;
}

/// 0xRRGGBB at (x, y), y from the top.
inline std::uint32_t Pixel(PhotoBuffer& canvas, int x, int y) {
    const std::uint8_t* p = canvas.View().Row(y) + x * 3;
    return static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
}

struct Ink {
    int count = 0;
    MarkRect box;  // the smallest rectangle holding it; all zero without ink
};

/// Every pixel that is not the background.
inline Ink FindInk(PhotoBuffer& canvas, std::uint32_t background = kGrey) {
    Ink ink;
    MarkRect r{1 << 30, 1 << 30, -1, -1};
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (Pixel(canvas, x, y) != background) {
                ++ink.count;
                r.left = std::min(r.left, x), r.top = std::min(r.top, y);
                r.right = std::max(r.right, x + 1), r.bottom = std::max(r.bottom, y + 1);
            }
    if (ink.count > 0) ink.box = r;
    return ink;
}

inline std::set<std::uint32_t> Colours(PhotoBuffer& canvas) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) colours.insert(Pixel(canvas, x, y));
    return colours;
}

}  // namespace km::imaging::marks_test
