// Decoders for the non-JPEG source kinds: PNG, TIFF, GIF, BMP and EMF, picked by content.
// Every file is untrusted: any fault gives an empty Bitmap, never a crash. A picture over the
// budget is refused before it is allocated (LastRefusedPicture tells it from a damaged file).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// No decoded side is longer than this (the picture budget, AdmitPicture, refuses more).
inline constexpr int kMaxDecodeSide = kMaxPictureSide;

enum class ImageKind { Unknown, Jpeg, Png, Gif, Tiff, Bmp, Emf };
/// The kind told by the first bytes of the file (magic numbers, not the extension).
ImageKind SniffImageKind(std::span<const std::uint8_t> head);

struct ImageSize {
    int width = 0, height = 0;
};
/// The size from the header of a PNG, GIF, TIFF, BMP or EMF file, reading as little as it can,
/// as the file claims it (over the budget too, so that the caller can say so); nothing for JPEG
/// (the engine's adapter probes those), unknown kinds and unreadable files.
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
