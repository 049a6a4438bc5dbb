#include "ui/qt_pictures.h"

#include <cstring>

namespace km::ui {

QImage ToQImage(const imaging::PhotoBuffer& picture) {
    if (picture.IsEmpty()) return {};
    QImage image(picture.Width(), picture.Height(), QImage::Format_BGR888);
    // Memory row 0 is the bottom row as shown.
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(image.scanLine(picture.Height() - 1 - y), picture.RowData(y),
                    static_cast<std::size_t>(picture.Width()) * 3);
    return image;
}

QImage ToQImage(const platform::Bitmap& bitmap) {
    if (bitmap.IsEmpty()) return {};
    // Bytes blue, green, red, alpha are QImage's ARGB32 on a little-endian machine.
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(image.scanLine(y), bitmap.Row(y), static_cast<std::size_t>(bitmap.Width()) * 4);
    return image;
}

}  // namespace km::ui
