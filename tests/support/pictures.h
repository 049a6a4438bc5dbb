// Small pictures built in code, and files made from them, for the engine's tests.
#pragma once
#include <cstdint>
#include <filesystem>

#include "engine/image_io.h"
#include "imaging/photo_buffer.h"

namespace km::test {

/// A picture whose every pixel differs from its neighbours: blue = x, green = shown row, red = both.
inline imaging::PhotoBuffer MakeGradient(int width, int height) {
    imaging::PhotoBuffer photo(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = photo.RowData(y);
        const int shownRow = height - 1 - y;
        for (int x = 0; x < width; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
            p[1] = static_cast<std::uint8_t>(shownRow * 255 / (height > 1 ? height - 1 : 1));
            p[2] = static_cast<std::uint8_t>((x + shownRow) * 7);
        }
    }
    return photo;
}

/// Writes a gradient picture as fileType (0 JPEG at quality 95, 1 BMP, 2 PNG, 3 TIFF).
inline std::filesystem::path WritePicture(const std::filesystem::path& path, int width, int height,
                                          int fileType = 0) {
    imaging::PhotoBuffer photo = MakeGradient(width, height);
    std::filesystem::create_directories(path.parent_path());
    if (!engine::SaveResultImage(photo, path, fileType, 95)) return {};
    return path;
}

}  // namespace km::test
