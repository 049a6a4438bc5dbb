// Encoders for the non-JPEG result kinds. BMP, PNG and TIFF write the whole file at path (created
// or truncated) and report any failure, including a failed final flush, as false; the file may
// then be partly written, so callers write to a temporary name first. WebP and AVIF give the
// file's bytes, since their libraries do not tell a failed write reliably. Those given a cancel token
// ask it between rows and return false when it stopped them.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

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

/// The whole file of a lossy WebP at quality 1-100 (clamped), in memory: the caller writes it
/// with its own checked placement. Cancel is asked while the rows are gathered and by the
/// encoder's progress. Nothing on failure or cancel.
std::optional<std::vector<std::uint8_t>> EncodeWebp(const RasterView& picture, int quality,
                                                    const CancelToken& cancel = {});
/// The same for a lossy AVIF (AV1, 8 bits). The AV1 encoding itself runs in a child process
/// that Cancel ends at once (within a few milliseconds) rather than after the encoder's seconds.
std::optional<std::vector<std::uint8_t>> EncodeAvif(const RasterView& picture, int quality,
                                                    const CancelToken& cancel = {});

}  // namespace km::platform
