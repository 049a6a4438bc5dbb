// Point operations on tone and colour: negative, greyscale, auto level, auto contrast,
// brightness and contrast. All work in place and touch only pixel bytes, never the row padding.
#pragma once
#include <array>
#include <cstdint>

#include "imaging/photo_buffer.h"

namespace km::imaging {

/// New value for every possible byte value.
using ToneCurve = std::array<std::uint8_t, 256>;

/// Replaces every byte (all three channels) through the curve.
void ApplyToneCurve(PhotoBuffer& photo, const ToneCurve& curve);

/// Every byte becomes 255 - value.
void Negate(PhotoBuffer& photo);

/// Every pixel becomes grey (int)(0.299 R + 0.587 G + 0.114 B), evaluated in double.
void Greyscale(PhotoBuffer& photo);

/// Stretches each channel on its own between the values where clipPercent of the pixels lie
/// darker (and lighter). Changes nothing when in any channel those values are less than 5 apart.
void AutoLevel(PhotoBuffer& photo, double clipPercent);

/// As AutoLevel with one histogram and one curve for all three channels together.
void AutoContrast(PhotoBuffer& photo, double clipPercent);

/// Every byte c becomes c + offset * 255 (double), truncated toward zero, limited to 0..255.
/// Offset 0 (or not a number) leaves the picture alone.
void Brighten(PhotoBuffer& photo, double offset);

/// Every byte c becomes c + amount * (c - 128) / 128, the division truncated toward zero,
/// limited to 0..255. The pipeline passes -127..127; 0 leaves the picture alone.
void Contrast(PhotoBuffer& photo, int amount);

}  // namespace km::imaging
