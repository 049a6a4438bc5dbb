// The per-format decoders behind DecodeImageBytes; internal to the graphics layer.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/image_decode.h"

namespace km::platform::detail {

/// Each decoder: straight-alpha BGRA, top-down; empty on any fault. IsOpaque is set by the caller.
/// Those given a cancel token ask it between rows and give an empty Bitmap when it stopped them.
Bitmap DecodePng(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                 const CancelToken& cancel);
Bitmap DecodeTiff(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile);
Bitmap DecodeGif(std::span<const std::uint8_t> bytes);
Bitmap DecodeBmp(std::span<const std::uint8_t> bytes, const CancelToken& cancel);
Bitmap DecodeHeif(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                  const CancelToken& cancel);
Bitmap DecodeWebp(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                  const CancelToken& cancel);

/// Magic numbers: an ISO media file whose brands libheif reads, a RIFF WEBP file.
bool LooksLikeHeif(std::span<const std::uint8_t> head);
bool LooksLikeWebp(std::span<const std::uint8_t> head);
/// The Exif block as stored (the TIFF header not yet found), profile and size; nothing when
/// the file does not open.
std::optional<EmbeddedMetadata> ReadHeifMetadata(std::span<const std::uint8_t> bytes);
std::optional<EmbeddedMetadata> ReadWebpMetadata(std::span<const std::uint8_t> bytes);

/// Sizes from the first bytes of the file alone; nothing when the head does not tell.
std::optional<ImageSize> ProbePng(std::span<const std::uint8_t> head);
std::optional<ImageSize> ProbeGif(std::span<const std::uint8_t> head);
std::optional<ImageSize> ProbeBmp(std::span<const std::uint8_t> head);
std::optional<ImageSize> ProbeWebp(std::span<const std::uint8_t> head);
/// A HEIF's boxes are read whole: the size as shown depends on its transformations.
std::optional<ImageSize> ProbeHeif(std::span<const std::uint8_t> bytes);
/// Reads the first directory of the TIFF file at path (libtiff seeks; no strips are read).
std::optional<ImageSize> ProbeTiffFile(const std::filesystem::path& path);

/// The whole file, when it is not larger than anything decodable within the pixel limit needs.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path);
/// The size of the file's picture, decoded (for the kinds whose header may not tell).
std::optional<ImageSize> DecodedSize(const std::filesystem::path& path);

/// Little- and big-endian reads that say "not there" past the end of the span.
std::optional<std::uint32_t> ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset, int size);
std::optional<std::uint32_t> ReadBe(std::span<const std::uint8_t> bytes, std::size_t offset, int size);

}  // namespace km::platform::detail
