// Point operations on tone and colour: negative, greyscale, auto level, auto contrast,
// brightness and contrast. All work in place and touch only pixel bytes, never the row padding.
// Each asks cancel between rows and returns false when it stopped there (the picture then
// partly done), true otherwise.
#pragma once
#include <array>
#include <cstdint>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"

namespace km::imaging {

/// New value for every possible byte value.
using ToneCurve = std::array<std::uint8_t, 256>;

/// Replaces every byte (all three channels) through the curve.
bool ApplyToneCurve(PhotoBuffer& photo, const ToneCurve& curve, const platform::CancelToken& cancel = {});

/// Every byte becomes 255 - value.
bool Negate(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Every pixel becomes grey (int)(0.299 R + 0.587 G + 0.114 B), evaluated in double.
bool Greyscale(PhotoBuffer& photo, const platform::CancelToken& cancel = {});

/// Stretches each channel on its own between the values where clipPercent of the pixels lie
/// darker (and lighter). Changes nothing when in any channel those values are less than 5 apart.
bool AutoLevel(PhotoBuffer& photo, double clipPercent, const platform::CancelToken& cancel = {});

/// As AutoLevel with one histogram and one curve for all three channels together.
bool AutoContrast(PhotoBuffer& photo, double clipPercent, const platform::CancelToken& cancel = {});

/// Every byte c becomes c + offset * 255 (double), truncated toward zero, limited to 0..255.
/// Offset 0 (or not a number) leaves the picture alone.
bool Brighten(PhotoBuffer& photo, double offset, const platform::CancelToken& cancel = {});

/// Every byte c becomes c + amount * (c - 128) / 128, the division truncated toward zero,
/// limited to 0..255. The pipeline passes -127..127; 0 leaves the picture alone.
bool Contrast(PhotoBuffer& photo, int amount, const platform::CancelToken& cancel = {});

}  // namespace km::imaging
