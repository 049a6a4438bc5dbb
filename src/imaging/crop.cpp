#include "imaging/crop.h"

#include <algorithm>
#include <cstdint>

namespace km::imaging {
namespace {

// How many columns to skip on the left, of the excess columns.
int LeftCut(CropArea area, int excess) {
    switch (area) {
    case CropArea::LeftUp:
    case CropArea::LeftDown: return excess;
    case CropArea::RightDown:
    case CropArea::RightUp: return 0;
    default: return excess / 2;
    }
}

// How many memory rows to skip, of the excess rows; memory rows start at the bottom.
int BottomCut(CropArea area, int excess) {
    switch (area) {
    case CropArea::RightDown:
    case CropArea::LeftDown: return excess;
    case CropArea::LeftUp:
    case CropArea::RightUp: return 0;
    default: return excess / 2;
    }
}

PhotoBuffer CopyPart(const PhotoBuffer& photo, int x, int y, int width, int height) {
    PhotoBuffer part(width, height);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* from = photo.RowData(y + row) + x * 3;
        std::copy(from, from + width * 3, part.RowData(row));
    }
    return part;
}

}  // namespace

void CropToWidthOrHeight(PhotoBuffer& photo, int area, int newWidth, int newHeight) {
    const auto where = area >= 0 && area <= 4 ? static_cast<CropArea>(area) : CropArea::BothSides;
    const int width = photo.Width(), height = photo.Height();
    if (newWidth > 0 && newWidth < width) {
        photo = CopyPart(photo, LeftCut(where, width - newWidth), 0, newWidth, height);
    } else if (newHeight > 0 && newHeight < height) {
        photo = CopyPart(photo, 0, BottomCut(where, height - newHeight), width, newHeight);
    }
}

void CropToRatio(PhotoBuffer& photo, int cropRatio, int cropArea) {
    if (cropRatio < 0 || cropRatio >= static_cast<int>(kCropRatios.size()) || photo.IsEmpty()) return;
    const int p = kCropRatios[cropRatio].longPart, q = kCropRatios[cropRatio].shortPart;
    if (p <= 0 || q <= 0) return;  // the source's own ratio: nothing to cut
    const int width = photo.Width(), height = photo.Height();
    const int longSide = std::max(width, height), shortSide = std::min(width, height);
    const int t = static_cast<int>(std::int64_t{longSide} * q / p);
    if (t > shortSide) {
        const int newLong = static_cast<int>(std::int64_t{shortSide} * p / q);
        if (width > height)
            CropToWidthOrHeight(photo, cropArea, newLong, height);
        else
            CropToWidthOrHeight(photo, cropArea, width, newLong);
    } else if (t < shortSide) {
        if (width >= height)
            CropToWidthOrHeight(photo, cropArea, width, t);
        else
            CropToWidthOrHeight(photo, cropArea, t, height);
    }
}

}  // namespace km::imaging
