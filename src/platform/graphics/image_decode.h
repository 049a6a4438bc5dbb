// Decoders for the source kinds read from bytes in memory: PNG, TIFF, GIF, BMP, EMF, HEIF/AVIF
// and WebP, picked by content through the decoder table (codecs.h), which JPEG joins from its
// file. Every file is untrusted: any fault gives an empty Bitmap, never a crash. A picture
// over the budget is refused before it is allocated (LastRefusedPicture tells it from a damaged file).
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

enum class ImageKind { Unknown, Jpeg, Png, Gif, Tiff, Bmp, Emf, Heif, Webp };  // Heif covers AVIF
/// The kind told by the first bytes of the file (magic numbers, not the extension).
ImageKind SniffImageKind(std::span<const std::uint8_t> head);

struct ImageSize {
    int width = 0, height = 0;
};

/// The size a decoded picture needs at least; both 0: full size, otherwise 0 leaves that axis
/// free. Only JPEG decodes smaller, at the largest DCT scale 1/2, 1/4 or 1/8 that still gives
/// at least minWidth x minHeight.
struct DecodeHint {
    int minWidth = 0, minHeight = 0;
};
/// The size from the header of a PNG, GIF, TIFF, BMP, EMF, HEIF or WebP file (a HEIF's as shown,
/// after its own turn), reading as little as it can, as the file claims it (over the budget too,
/// so that the caller can say so); nothing for JPEG (its table entry probes it), unknown
/// kinds and unreadable files.
std::optional<ImageSize> ProbeImageFile(const std::filesystem::path& path);

/// Decodes the first picture of a PNG, TIFF, GIF, BMP, EMF, HEIF, AVIF or WebP file into 32-bit
/// BGRA with straight alpha and IsOpaque() set; a HEIF or AVIF is shown with its own turn and
/// mirror (irot, imir) applied. An embedded ICC profile (PNG iCCP, TIFF tag 34675, HEIF colr,
/// WebP ICCP) is stored in iccProfile when given (cleared otherwise). JPEG and unknown kinds give an empty Bitmap.
/// PNG, uncompressed BMP and WebP ask cancel between rows, HEIF and AVIF before and after
/// libheif's decoding and between the rows it gave, every kind once decoded; an empty Bitmap
/// when it was set.
Bitmap DecodeImageFile(const std::filesystem::path& path,
                       std::vector<std::uint8_t>* iccProfile = nullptr, const CancelToken& cancel = {});

/// The same from bytes already in memory.
Bitmap DecodeImageBytes(std::span<const std::uint8_t> bytes,
                        std::vector<std::uint8_t>* iccProfile = nullptr, const CancelToken& cancel = {});

/// What a HEIF, AVIF or WebP file carries beside its picture.
struct EmbeddedMetadata {
    std::vector<std::uint8_t> exif;        // from the TIFF header on; empty when there is none
    std::vector<std::uint8_t> iccProfile;  // empty when there is none
    int width = 0, height = 0;             // as shown
    bool turnsItself = false;              // HEIF irot/imir: the decoder already shows it turned
};
/// The Exif block, colour profile and size of a HEIF, AVIF or WebP file; nothing for other
/// kinds and unreadable files.
std::optional<EmbeddedMetadata> ReadEmbeddedMetadata(const std::filesystem::path& path);

}  // namespace km::platform
