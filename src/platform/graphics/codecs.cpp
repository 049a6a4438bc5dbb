/*
 * Fills the two format tables that codecs.h declares, and the lookups over them. A file's first
 * kSignatureBytes are matched against each decoder's signature test in table order, and the first
 * match decides. An entry with decodeFile (JPEG) decodes from the path at the hint's scale. Every
 * other format goes through DecodeImageFile. Encoders sit at the index of their file type, so
 * EncoderFor is a range check and an array index.
 */
#include "platform/graphics/codecs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/graphics/emf_decoder.h"
#include "platform/graphics/image_decode_formats.h"
#include "platform/graphics/image_encode.h"
#include "platform/graphics/jpeg_file.h"
#include "platform/regular_file.h"

namespace km::platform {
namespace {

using namespace std::string_view_literals;
using Head = std::span<const std::uint8_t>;

// A head shorter than the magic never matches, so a short or empty read never compares past its
// end.
bool StartsWith(Head bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// --- signatures ------------------------------------------------------------------------------

bool IsJpeg(Head head) { return StartsWith(head, "\xFF\xD8\xFF"sv); }
// The sv suffix keeps embedded NUL and control bytes in each magic, so each comparison covers the
// literal's full length rather than stopping at the first NUL.
bool IsPng(Head head) { return StartsWith(head, "\x89PNG\r\n\x1A\n"sv); }
bool IsGif(Head head) { return StartsWith(head, "GIF87a"sv) || StartsWith(head, "GIF89a"sv); }
bool IsTiff(Head head) {
    return StartsWith(head, "II*\0"sv) || StartsWith(head, "MM\0*"sv) || StartsWith(head, "II+\0"sv) ||
           StartsWith(head, "MM\0+"sv);
}
// Only two bytes are checked. BMP is tried after JPEG, PNG, GIF and TIFF, so any file starting
// with "BM" that reaches this test is taken as BMP.
bool IsBmp(Head head) { return StartsWith(head, "BM"sv); }

// --- sizes from the header -------------------------------------------------------------------

std::optional<ImageSize> ProbeJpegFile(const std::filesystem::path& path, Head) {
    // The head goes unused here: ProbeJpeg reads the header from the file itself.
    const std::optional<JpegHeader> header = ProbeJpeg(path);
    if (!header) return std::nullopt;
    return ImageSize{header->width, header->height};
}
// These adapters give every probe the table's (path, head) form; each one ignores whichever
// argument its helper does not need.
std::optional<ImageSize> ProbePngHead(const std::filesystem::path&, Head head) { return detail::ProbePng(head); }
std::optional<ImageSize> ProbeBmpHead(const std::filesystem::path&, Head head) { return detail::ProbeBmp(head); }
std::optional<ImageSize> ProbeWebpHead(const std::filesystem::path&, Head head) { return detail::ProbeWebp(head); }
std::optional<ImageSize> ProbeTiff(const std::filesystem::path& path, Head) { return detail::ProbeTiffFile(path); }

// A zero logical screen (seen in the wild) takes the first frame's size, which only decoding tells.
std::optional<ImageSize> ProbeGifFile(const std::filesystem::path& path, Head head) {
    if (const auto size = detail::ProbeGif(head)) return size;
    // Only the fallback decodes. It runs when the header gives no size.
    return detail::DecodedSize(path);
}

// The renderer draws the header's frame at 96 dpi; a header longer than the head is read whole.
std::optional<ImageSize> ProbeEmfFile(const std::filesystem::path& path, Head head) {
    if (const auto frame = EmfSizeFromHeader(head)) return ImageSize{frame->width, frame->height};
    // Used when EmfSizeFromHeader gives nothing from the head.
    return detail::DecodedSize(path);
}

// A HEIF's boxes are read whole: the size as shown depends on its own turn.
std::optional<ImageSize> ProbeHeifFile(const std::filesystem::path& path, Head) {
    // An unreadable file yields nothing, just as a file without a size does.
    if (const auto bytes = detail::ReadWholeFile(path)) return detail::ProbeHeif(*bytes);
    return std::nullopt;
}

// --- decoding --------------------------------------------------------------------------------

Bitmap DecodeJpegFile(const std::filesystem::path& path, DecodeHint hint, std::vector<std::uint8_t>* iccProfile,
                      const CancelToken& cancel) {
    // JpegScaleFor turns the hint into a decode scale. The profile is moved out only when the
    // caller asked for one.
    ScaledJpeg decoded = DecodeJpegScaled(path, JpegScaleFor(path, hint), cancel);
    if (iccProfile) *iccProfile = std::move(decoded.iccProfile);
    return std::move(decoded.bitmap);
}

// Only TIFF passes the ICC profile through. The byte adapters below ignore cancel, except BMP.
Bitmap DecodeTiffBytes(Head bytes, std::vector<std::uint8_t>* iccProfile, const CancelToken&) {
    return detail::DecodeTiff(bytes, iccProfile);
}
// Here iccProfile is left as the caller had it; DecodePictureFile clears it beforehand, so it ends
// empty.
Bitmap DecodeGifBytes(Head bytes, std::vector<std::uint8_t>*, const CancelToken&) { return detail::DecodeGif(bytes); }
Bitmap DecodeBmpBytes(Head bytes, std::vector<std::uint8_t>*, const CancelToken& cancel) {
    return detail::DecodeBmp(bytes, cancel);
}
Bitmap DecodeEmfBytes(Head bytes, std::vector<std::uint8_t>*, const CancelToken&) { return DecodeEmf(bytes); }

// Signatures are tried in this order; none of them overlaps another.
constexpr DecoderEntry kDecoders[] = {
    {ImageKind::Jpeg, "JPEG", kJpegExtensions, IsJpeg, ProbeJpegFile, nullptr, DecodeJpegFile},
    {ImageKind::Png, "PNG", kPngExtensions, IsPng, ProbePngHead, detail::DecodePng, nullptr},
    {ImageKind::Gif, "GIF", kGifExtensions, IsGif, ProbeGifFile, DecodeGifBytes, nullptr},
    {ImageKind::Tiff, "TIFF", kTiffExtensions, IsTiff, ProbeTiff, DecodeTiffBytes, nullptr},
    {ImageKind::Bmp, "BMP", kBmpExtensions, IsBmp, ProbeBmpHead, DecodeBmpBytes, nullptr},
    {ImageKind::Emf, "EMF", kEmfExtensions, LooksLikeEmf, ProbeEmfFile, DecodeEmfBytes, nullptr},
    {ImageKind::Webp, "WebP", kWebpExtensions, detail::LooksLikeWebp, ProbeWebpHead, detail::DecodeWebp, nullptr},
    {ImageKind::Heif, "HEIF", kHeifExtensions, detail::LooksLikeHeif, ProbeHeifFile, detail::DecodeHeif, nullptr},
    {ImageKind::Heif, "AVIF", kAvifExtensions, detail::LooksLikeHeif, ProbeHeifFile, detail::DecodeHeif, nullptr},
};

// --- encoding --------------------------------------------------------------------------------

// Quality 90 and above goes through the adapter's own encoding (4:4:4), below it libjpeg's defaults.
std::optional<std::vector<std::uint8_t>> EncodeJpegAt(const RasterView& picture, int quality,
                                                      const CancelToken& cancel) {
    // Out-of-range qualities are pulled into 1..100. For example, 0 becomes 1 and 150 becomes 100,
    // which then takes the adapter path.
    quality = std::clamp(quality, 1, 100);
    if (quality < 90) return EncodeStandardJpeg(picture, quality, cancel);
    return EncodeAdapterJpeg(picture, quality, cancel);
}

// Row n must have fileType n, because EncoderFor indexes by file type.
constexpr EncoderEntry kEncoders[] = {
    {0, ".jpg", true, nullptr, EncodeJpegAt},
    {1, ".bmp", false, EncodeBmp, nullptr},
    {2, ".png", false, EncodePng, nullptr},
    {3, ".tif", false, EncodeTiff, nullptr},
    {4, ".webp", true, nullptr, EncodeWebp},
    {5, ".avif", true, nullptr, EncodeAvif},
};
// This checks only the count. Keeping each row at the index of its fileType is up to the table's
// order.
static_assert(std::size(kEncoders) == kLastFileType + 1);

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    // tolower gets each char as unsigned char, because a negative char value is undefined for it.
    // Strings of different lengths fail before any character is compared.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::span<const DecoderEntry> Decoders() { return kDecoders; }

// The first match wins. HEIF and AVIF share LooksLikeHeif, so such a file always gets the "HEIF"
// entry; its kind and decoder are the same either way.
const DecoderEntry* DecoderForSignature(std::span<const std::uint8_t> head) {
    for (const DecoderEntry& entry : kDecoders) {
        if (entry.matches(head)) return &entry;
    }
    return nullptr;
}

const DecoderEntry* DecoderForExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // An empty extension or a lone "." has no name to match. For example, "photo.JPG" gives
    // ".JPG", then "JPG", which matches "jpg".
    if (extension.size() < 2) return nullptr;
    extension.erase(0, 1);
    for (const DecoderEntry& entry : kDecoders) {
        for (const std::string_view known : entry.extensions) {
            if (EqualIgnoringCase(known, extension)) return &entry;
        }
    }
    return nullptr;
}

const DecoderEntry* DecoderForFile(const std::filesystem::path& path) {
    // A failed read gives null, the same as a file with an unknown signature.
    const auto head = ReadRegularFile(path, kSignatureBytes);
    return head ? DecoderForSignature(*head) : nullptr;
}

Bitmap DecodePictureFile(const std::filesystem::path& path, DecodeHint hint, std::vector<std::uint8_t>* iccProfile,
                         const CancelToken& cancel) {
    // Clearing first means a failure, an unknown kind or a format without profiles never leaves a
    // stale profile behind.
    if (iccProfile) iccProfile->clear();
    const DecoderEntry* decoder = DecoderForFile(path);
    if (!decoder) return {};
    if (decoder->decodeFile) return decoder->decodeFile(path, hint, iccProfile, cancel);
    // Entries without decodeFile are decoded by DecodeImageFile.
    return DecodeImageFile(path, iccProfile, cancel);
}

std::span<const EncoderEntry> Encoders() { return kEncoders; }

const EncoderEntry* EncoderFor(int fileType) {
    // For example, -1 or 6 gives null instead of reading past the table.
    if (fileType < 0 || fileType > kLastFileType) return nullptr;
    return &kEncoders[fileType];
}

}  // namespace km::platform
