// Decoders for the non-JPEG source kinds: PNG, TIFF, GIF, BMP and EMF, picked by content.
// Every file is untrusted: any fault gives an empty Bitmap, never a crash.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// Pictures beyond these are refused rather than allocated.
inline constexpr int kMaxDecodeSide = 30000;
inline constexpr std::int64_t kMaxDecodePixels = 400'000'000;
/// True when width x height is positive and within the limits above.
bool IsDecodableSize(std::int64_t width, std::int64_t height);

enum class ImageKind { Unknown, Jpeg, Png, Gif, Tiff, Bmp, Emf };
/// The kind told by the first bytes of the file (magic numbers, not the extension).
ImageKind SniffImageKind(std::span<const std::uint8_t> head);

struct ImageSize {
    int width = 0, height = 0;
};
/// The size from the header of a PNG, GIF, TIFF, BMP or EMF file, reading as little as it can;
/// nothing for JPEG (the engine's adapter probes those), unknown kinds and unreadable files.
std::optional<ImageSize> ProbeImageFile(const std::filesystem::path& path);

/// Decodes the first picture of a PNG, TIFF, GIF, BMP or EMF file into 32-bit BGRA with
/// straight alpha and IsOpaque() set. An embedded ICC profile (PNG iCCP, TIFF tag 34675) is
/// stored in iccProfile when given (cleared otherwise). JPEG and unknown kinds give an empty Bitmap.
/// PNG and uncompressed BMP ask cancel between rows, every kind once decoded; an empty Bitmap
/// when it was set.
Bitmap DecodeImageFile(const std::filesystem::path& path,
                       std::vector<std::uint8_t>* iccProfile = nullptr, const CancelToken& cancel = {});

/// The same from bytes already in memory.
Bitmap DecodeImageBytes(std::span<const std::uint8_t> bytes,
                        std::vector<std::uint8_t>* iccProfile = nullptr, const CancelToken& cancel = {});

}  // namespace km::platform
