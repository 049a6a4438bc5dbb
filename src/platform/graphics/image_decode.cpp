/*
 * Routes a file or a byte buffer to the decoder picked by its leading signature through
 * DecoderForSignature, then finishes every result in one place. DecodeImageFile reads the whole
 * file, refused above a size cap, and hands it to DecodeImageBytes, which turns an out-of-memory
 * throw into an empty Bitmap and sets the opacity flag by scanning alpha. ProbeImageFile and
 * ReadEmbeddedMetadata first read only a 64 KiB head to pick the kind. The metadata path reads the
 * whole file only for HEIF and WebP and trims its Exif to the TIFF header. Small endian readers
 * and the PNG and GIF header probes serve the format decoders.
 */
#include "platform/graphics/image_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/graphics/codecs.h"
#include "platform/graphics/image_decode_formats.h"
#include "platform/regular_file.h"

namespace km::platform {
namespace {

// Larger files are refused before reading: nothing decodable within the pixel limit needs more.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{2} << 30;
// The prefix read to pick a decoder by signature, and handed to its probe together with the path.
constexpr std::size_t kProbeBytes = 64 * 1024;

std::optional<std::vector<std::uint8_t>> ReadBytes(const std::filesystem::path& path, std::size_t limit) {
    return ReadRegularFile(path, limit);
}

// False when cancelled before the answer was known.
bool MarkOpacity(Bitmap& bitmap, const CancelToken& cancel) {
    // Stops at the first pixel whose alpha is not 255, so a picture with any transparency is
    // scanned only up to that pixel. A fully opaque one is scanned whole, with cancel asked once
    // per row.
    for (int y = 0; y < bitmap.Height(); ++y) {
        if (cancel.Requested()) return false;
        const std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            if (p[3] != 255) {
                bitmap.SetOpaque(false);
                return true;
            }
        }
    }
    bitmap.SetOpaque(true);
    return true;
}

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Writers differ on whether the stored block repeats the JPEG's "Exif\0\0" before the TIFF
// header; the block is kept from the header on, or dropped when it has none.
std::vector<std::uint8_t> TiffPart(std::vector<std::uint8_t> block) {
    using namespace std::string_view_literals;
    const std::span<const std::uint8_t> bytes(block);
    // For a block starting "Exif\0\0II*\0", start is 6 and those six bytes are erased. A block
    // starting "MM\0*" keeps start 0. Anything else, including a block of fewer than six bytes,
    // comes back empty.
    const std::size_t start = StartsWith(bytes, "Exif\0\0"sv) ? 6 : 0;
    const auto tail = bytes.subspan(std::min(start, bytes.size()));
    if (!StartsWith(tail, "II*\0"sv) && !StartsWith(tail, "MM\0*"sv)) return {};
    block.erase(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(start));
    return block;
}

}  // namespace

ImageKind SniffImageKind(std::span<const std::uint8_t> head) {
    const DecoderEntry* decoder = DecoderForSignature(head);
    return decoder ? decoder->kind : ImageKind::Unknown;
}

std::optional<ImageSize> ProbeImageFile(const std::filesystem::path& path) {
    const auto head = ReadBytes(path, kProbeBytes);
    if (!head) return std::nullopt;
    const DecoderEntry* decoder = DecoderForSignature(*head);
    // Only the kinds decoded from bytes; a JPEG's size comes from its own table entry.
    if (!decoder || !decoder->decodeBytes) return std::nullopt;
    std::optional<ImageSize> size = decoder->probe(path, *head);
    // A header claiming a zero or negative side counts as no answer; oversized sides still pass
    // through.
    if (size && (size->width <= 0 || size->height <= 0)) size.reset();
    return size;
}

Bitmap DecodeImageBytes(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                        const CancelToken& cancel) {
    // Cleared first so that a failure before the decoder runs never leaves a profile from an
    // earlier call.
    if (iccProfile) iccProfile->clear();
    const DecoderEntry* decoder = DecoderForSignature(bytes);
    if (!decoder || !decoder->decodeBytes) return {};
    Bitmap bitmap;
    // A bad_alloc from any allocation in the decoder becomes the same empty result as any other
    // fault.
    try {
        bitmap = decoder->decodeBytes(bytes, iccProfile, cancel);
    } catch (const std::bad_alloc&) {
        bitmap = {};
    }
    // A cancel during the opacity scan also discards the picture and any profile the decoder
    // filled in.
    if (bitmap.IsEmpty() || !MarkOpacity(bitmap, cancel)) {
        if (iccProfile) iccProfile->clear();
        return {};
    }
    return bitmap;
}

Bitmap DecodeImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>* iccProfile,
                       const CancelToken& cancel) {
    if (iccProfile) iccProfile->clear();
    const auto bytes = detail::ReadWholeFile(path);
    if (!bytes) return {};
    return DecodeImageBytes(*bytes, iccProfile, cancel);
}

std::optional<EmbeddedMetadata> ReadEmbeddedMetadata(const std::filesystem::path& path) {
    const auto head = ReadBytes(path, kProbeBytes);
    if (!head) return std::nullopt;
    const ImageKind kind = SniffImageKind(*head);
    // The head alone decides, so other kinds never cause the whole file to be read.
    if (kind != ImageKind::Heif && kind != ImageKind::Webp) return std::nullopt;
    const auto bytes = detail::ReadWholeFile(path);
    if (!bytes) return std::nullopt;
    std::optional<EmbeddedMetadata> found;
    try {
        found = kind == ImageKind::Heif ? detail::ReadHeifMetadata(*bytes) : detail::ReadWebpMetadata(*bytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Writers may or may not store the six-byte JPEG marker; a block without a TIFF header becomes
    // empty.
    if (found) found->exif = TiffPart(std::move(found->exif));
    return found;
}

namespace detail {

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A file_size failure, such as a missing path, or anything over 2 GiB ends here before any
    // byte is read.
    if (error || size > kMaxFileBytes) return std::nullopt;
    return ReadBytes(path, static_cast<std::size_t>(size));
}

std::optional<ImageSize> DecodedSize(const std::filesystem::path& path) {
    // Decodes fully just to measure, with no profile and the default cancel token.
    const Bitmap bitmap = DecodeImageFile(path);
    if (bitmap.IsEmpty()) return std::nullopt;
    return ImageSize{bitmap.Width(), bitmap.Height()};
}

std::optional<std::uint32_t> ReadLe(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
    // The test is offset > size - n rather than offset + n > size, so a huge offset cannot wrap;
    // the first test keeps size - n from going below zero. For example, with 10 bytes and n 4,
    // offsets 0 to 6 pass and 7 fails.
    if (bytes.size() < static_cast<std::size_t>(size) || offset > bytes.size() - size) return std::nullopt;
    std::uint32_t value = 0;
    // Least significant byte first: bytes 34 12 with size 2 give 0x1234.
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[offset + i];
    return value;
}

std::optional<std::uint32_t> ReadBe(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
    if (bytes.size() < static_cast<std::size_t>(size) || offset > bytes.size() - size) return std::nullopt;
    std::uint32_t value = 0;
    // Most significant byte first: bytes 00 00 01 00 give 256.
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[offset + i];
    return value;
}

std::optional<ImageSize> ProbePng(std::span<const std::uint8_t> head) {
    // IHDR is the first chunk: length 13 at 8, the type at 12, width and height at 16 and 20.
    if (head.size() < 24 || std::memcmp(head.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const auto width = ReadBe(head, 16, 4), height = ReadBe(head, 20, 4);
    // Sides above 0x7FFFFFFF would turn negative in ImageSize's int, so they are refused.
    if (!width || !height || *width > 0x7FFFFFFF || *height > 0x7FFFFFFF) return std::nullopt;
    return ImageSize{static_cast<int>(*width), static_cast<int>(*height)};
}

std::optional<ImageSize> ProbeGif(std::span<const std::uint8_t> head) {
    // The logical screen; a zero screen (seen in the wild) takes the first frame's size when
    // decoding, which the head alone does not tell.
    const auto width = ReadLe(head, 6, 2), height = ReadLe(head, 8, 2);
    // These are the 16-bit screen fields right after the six-byte signature.
    if (!width || !height || *width == 0 || *height == 0) return std::nullopt;
    return ImageSize{static_cast<int>(*width), static_cast<int>(*height)};
}

}  // namespace detail
}  // namespace km::platform
