/*
 * Cuts a photo on one side to a new width or height, or to a print ratio from kCropRatios.
 * CropToRatio works out which side is too long and hands the new length to CropToWidthOrHeight.
 * That function picks the columns or memory rows to keep by the crop area and copies them into a
 * new buffer. The photo is replaced only once the whole copy has finished.
 */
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

// Empty when cancelled.
PhotoBuffer CopyPart(const PhotoBuffer& photo, int x, int y, int width, int height,
                     const platform::CancelToken& cancel) {
    PhotoBuffer part(width, height);
    for (int row = 0; row < height; ++row) {
        if (cancel.Requested()) return {};
        const std::uint8_t* from = photo.RowData(y + row) + x * 3;
        std::copy(from, from + width * 3, part.RowData(row));
    }
    return part;
}

}  // namespace

bool CropToWidthOrHeight(PhotoBuffer& photo, int area, int newWidth, int newHeight,
                         const platform::CancelToken& cancel) {
    // An area outside 0..4 is cut on both sides.
    const auto where = area >= 0 && area <= 4 ? static_cast<CropArea>(area) : CropArea::BothSides;
    const int width = photo.Width(), height = photo.Height();
    PhotoBuffer part;
    // Only one side is ever cut: a smaller width wins over a smaller height.
    if (newWidth > 0 && newWidth < width) {
        part = CopyPart(photo, LeftCut(where, width - newWidth), 0, newWidth, height, cancel);
    } else if (newHeight > 0 && newHeight < height) {
        part = CopyPart(photo, 0, BottomCut(where, height - newHeight), width, newHeight, cancel);
    } else {
        return true;
    }
    // Both sizes are positive here, so an empty part can only come from cancel.
    if (part.IsEmpty()) return false;
    photo = std::move(part);
    return true;
}

bool CropToRatio(PhotoBuffer& photo, int cropRatio, int cropArea, const platform::CancelToken& cancel) {
    if (cropRatio < 0 || cropRatio >= static_cast<int>(kCropRatios.size()) || photo.IsEmpty()) return true;
    const int p = kCropRatios[cropRatio].longPart, q = kCropRatios[cropRatio].shortPart;
    if (p <= 0 || q <= 0) return true;  // the source's own ratio: nothing to cut
    const int width = photo.Width(), height = photo.Height();
    const int longSide = std::max(width, height), shortSide = std::min(width, height);
    // t is the short side the ratio asks for given the long side: 3000 x 2100 at 4 x 6 gives t =
    // 3000 * 4 / 6 = 2000, so the height drops to 2000.
    const int t = static_cast<int>(std::int64_t{longSide} * q / p);
    if (t > shortSide) {
        // The short side is already too short, so the long side is cut instead: 3000 x 1800 at 4 x
        // 6 becomes 1800 * 6 / 4 = 2700 wide.
        const int newLong = static_cast<int>(std::int64_t{shortSide} * p / q);
        if (width > height) return CropToWidthOrHeight(photo, cropArea, newLong, height, cancel);
        return CropToWidthOrHeight(photo, cropArea, width, newLong, cancel);
    }
    if (t < shortSide) {
        // A square photo loses height.
        if (width >= height) return CropToWidthOrHeight(photo, cropArea, width, t, cancel);
        return CropToWidthOrHeight(photo, cropArea, t, height, cancel);
    }
    return true;
}

}  // namespace km::imaging
