// Encoders for the non-JPEG result kinds. Each writes the whole file at path (created or
// truncated) and reports any failure, including a failed final flush, as false; the file may
// then be partly written, so callers write to a temporary name first. Those given a cancel token
// ask it between rows and return false when it stopped them.
#pragma once
#include <filesystem>

#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// 24-bit BI_RGB bitmap, rows bottom-up and padded to 4 bytes, 40-byte header, no palette.
bool EncodeBmp(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel = {});
/// 8-bit RGB PNG.
bool EncodePng(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel = {});
/// 8-bit RGBA PNG from straight-alpha BGRA pixels (a Bitmap's View()), alpha kept as it is.
bool EncodePngWithAlpha(const std::filesystem::path& path, const ArgbView& picture);
/// 8-bit RGB TIFF, LZW compressed, photometric RGB, one picture.
bool EncodeTiff(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel = {});

/// Lossy WebP at quality 1-100 (clamped). Cancel is asked while the rows are gathered and
/// once more after encoding.
bool EncodeWebp(const std::filesystem::path& path, const RasterView& picture, int quality,
                const CancelToken& cancel = {});
/// Lossy AVIF (AV1, 8 bits) at quality 1-100 (clamped); cancel as for WebP.
bool EncodeAvif(const std::filesystem::path& path, const RasterView& picture, int quality,
                const CancelToken& cancel = {});

}  // namespace km::platform
