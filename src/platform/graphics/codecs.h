// Every picture format the program reads or writes, in two tables: a file's signature chooses
// its decoder (the extension only names the files the list takes, so a misnamed file is still
// read as what it is), and a result's file type chooses its encoder. The codecs themselves are
// jpeg_file.cpp, image_decode_*.cpp, emf_decoder.cpp and image_encode*.cpp in this folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/raster.h"

namespace km::platform {

// The extensions of each kind, lower case and without the dot.
inline constexpr std::string_view kJpegExtensions[] = {"jpg", "jpeg", "jpe"};
inline constexpr std::string_view kTiffExtensions[] = {"tif", "tiff"};
inline constexpr std::string_view kBmpExtensions[] = {"bmp"};
inline constexpr std::string_view kGifExtensions[] = {"gif"};
inline constexpr std::string_view kPngExtensions[] = {"png"};
inline constexpr std::string_view kEmfExtensions[] = {"emf"};
inline constexpr std::string_view kHeifExtensions[] = {"heic", "heif", "hif"};
inline constexpr std::string_view kAvifExtensions[] = {"avif"};
inline constexpr std::string_view kWebpExtensions[] = {"webp"};

/// One format the program reads.
struct DecoderEntry {
    ImageKind kind;
    std::string_view name;                         // "JPEG", "AVIF", ...
    std::span<const std::string_view> extensions;
    /// True when the file's first bytes (at least the first kSignatureBytes) carry the signature.
    bool (*matches)(std::span<const std::uint8_t> head);
    /// The size as the file's header claims it, as shown (a HEIF's own turn applied); head holds
    /// the file's first bytes, up to 64 KiB. Nothing when the file does not tell.
    std::optional<ImageSize> (*probe)(const std::filesystem::path& path, std::span<const std::uint8_t> head);
    /// Decodes the first picture from bytes in memory (see DecodeImageBytes); null for JPEG,
    /// which libjpeg reads from its file.
    Bitmap (*decodeBytes)(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                          const CancelToken& cancel);
    /// Decodes from the file at the hint's scale; null where the whole file is read and given
    /// to decodeBytes.
    Bitmap (*decodeFile)(const std::filesystem::path& path, DecodeHint hint, std::vector<std::uint8_t>* iccProfile,
                         const CancelToken& cancel);
};

/// How many first bytes of a file every signature needs (the metafile header's is the longest).
inline constexpr std::size_t kSignatureBytes = 128;

/// Every format read, in the order their signatures are tried (no two signatures overlap).
/// HEIF and AVIF share one signature test and one decoder (libheif reads both).
std::span<const DecoderEntry> Decoders();
/// The decoder whose signature the first bytes carry; null when none does.
const DecoderEntry* DecoderForSignature(std::span<const std::uint8_t> head);
/// The decoder whose extension the path has (any letter case); null when none has it.
const DecoderEntry* DecoderForExtension(const std::filesystem::path& path);
/// The decoder for the file at path, chosen by its signature whatever its name; null when the
/// file cannot be read or carries no known signature.
const DecoderEntry* DecoderForFile(const std::filesystem::path& path);

/// Decodes the file by the decoder its signature chooses, into 32-bit BGRA with IsOpaque set;
/// the embedded ICC profile goes to iccProfile when given (cleared otherwise). Empty on any
/// fault, for unknown kinds and when cancel was set.
Bitmap DecodePictureFile(const std::filesystem::path& path, DecodeHint hint = {},
                         std::vector<std::uint8_t>* iccProfile = nullptr, const CancelToken& cancel = {});

/// One format the program writes: a file type of the options.
struct EncoderEntry {
    int fileType;                // 0 JPEG, 1 BMP, 2 PNG, 3 TIFF, 4 WebP, 5 AVIF
    std::string_view extension;  // with the dot, as results are named
    bool takesQuality;
    /// Writes the whole file at path by name (created or truncated); false on any failure.
    /// Null where encode gives the bytes instead.
    bool (*writeFile)(const std::filesystem::path& path, const RasterView& picture, const CancelToken& cancel);
    /// The whole file's bytes at quality, for the caller's checked write; nothing on failure or
    /// cancel. Null where writeFile writes by name.
    std::optional<std::vector<std::uint8_t>> (*encode)(const RasterView& picture, int quality,
                                                       const CancelToken& cancel);
};

/// The highest file type there is an encoder for.
inline constexpr int kLastFileType = 5;
/// Every format written, by file type.
std::span<const EncoderEntry> Encoders();
/// The encoder of fileType; null for a value that names none.
const EncoderEntry* EncoderFor(int fileType);

}  // namespace km::platform
