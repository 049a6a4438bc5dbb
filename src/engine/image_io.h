// Source decoding, orientation transforms and result saving for the conversion pipeline.
#pragma once
#include <filesystem>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::engine {

struct SourceInfo {
    int width = 0, height = 0;
    bool isJpeg = false;
};
/// Reads only what is needed for the size; width 0 when the file cannot be read or is of no known kind.
SourceInfo ProbeSourceImage(const std::filesystem::path& path);

struct DecodeHint {
    int minWidth = 0, minHeight = 0;  // both 0: full size; otherwise 0 leaves that axis free
};
/// Decodes any supported kind. For a JPEG with a hint, uses the largest DCT scale 1/2, 1/4 or 1/8
/// whose result is still at least minWidth x minHeight. When isSrgb is false and the file carries
/// an ICC profile, pixels are converted to sRGB. Empty Bitmap on any failure, and when cancel
/// (asked all through a JPEG's decoding and between rows of the conversion) was set.
platform::Bitmap LoadSourceBitmap(const std::filesystem::path& path, bool isSrgb, DecodeHint hint = {},
                                  const platform::CancelToken& cancel = {});

/// GDI+ RotateFlipType for an Exif orientation: 2->4, 3->2, 4->6, 5->5, 6->1, 7->7, 8->3, else 0.
int OrientationToRotateFlip(int orientation);
/// Applies a GDI+ RotateFlipType (0..7: quarter turns clockwise, then 4..7 mirror left-right);
/// odd turns swap width and height. Other values change nothing. Throws std::bad_alloc
/// when the turned copy cannot be allocated.
void RotateFlip(platform::Bitmap& bitmap, int rotateFlipType);

/// Writes the buffer as fileType 0 JPEG (quality >= 90 through JpegFile::WriteRgb with the in-place
/// flip and swap, below 90 WriteStandardJpeg), 1 BMP, 2 PNG, 3 TIFF (LZW). The buffer holds exactly
/// its old bytes afterwards. The file is written under a temporary name in the same folder and
/// renamed over path only when complete, so a failure leaves any old file in place. Returns false
/// on any failure, and when cancel (asked between rows) stopped the writing; an unknown fileType
/// writes nothing.
bool SaveResultImage(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType,
                     int jpegQuality, const platform::CancelToken& cancel = {});

}  // namespace km::engine
