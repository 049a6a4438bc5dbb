// Crop to a print ratio, and the cut of one side that it and the frame fitting use.
#pragma once
#include <array>
#include <string_view>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::imaging {

/// One choice of cropRatio: the long side part and the short side part; 0 : 0 has no ratio.
struct CropRatio {
    std::string_view text;
    int longPart = 0;
    int shortPart = 0;
};

// "3 x 5" shares the pair of "3.5 x 5" on purpose: both have always cropped alike.
inline constexpr std::array<CropRatio, 15> kCropRatios{{
    {"3 x 4 (D-Size)", 4, 3},
    {"3 x 5", 50, 35},
    {"3.5 x 5", 50, 35},
    {"4 x 6", 6, 4},
    {"5 x 7", 7, 5},
    {"8 x 10", 10, 8},
    {"10 x 14", 14, 10},
    {"10 x 15", 15, 10},
    {"11 x 14", 14, 11},
    {"12 x 17", 17, 12},
    {"9 x 16", 16, 9},
    {"10 x 16", 16, 10},
    {"1 x 2", 2, 1},
    {"Regular square", 1, 1},
    {"Ratio of source picture", 0, 0},
}};

/// Which side loses the excess (cropArea). Both sides: half, rounded down, from the left or the
/// bottom, the rest from the right or the top.
enum class CropArea : int { BothSides = 0, LeftUp = 1, RightDown = 2, LeftDown = 3, RightUp = 4 };

/// Cuts the width to newWidth when it is smaller; otherwise the height to newHeight when
/// 0 < newHeight < height. The parts removed follow area (0..4; others count as both sides).
/// cancel is asked between rows; false, picture unchanged, when it stopped the cut.
bool CropToWidthOrHeight(PhotoBuffer& photo, int area, int newWidth, int newHeight,
                         const platform::CancelToken& cancel = {});

/// Cuts the long or the short side so the picture takes the ratio of row cropRatio of
/// kCropRatios; rows without a ratio and unknown rows leave it unchanged. False, picture
/// unchanged, when cancel stopped the cut.
bool CropToRatio(PhotoBuffer& photo, int cropRatio, int cropArea, const platform::CancelToken& cancel = {});

}  // namespace km::imaging
