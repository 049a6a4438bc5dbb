#include "engine/exif_carry_over.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "engine/image_io.h"
#include "imaging/filters.h"
#include "imaging/photo_buffer.h"
#include "imaging/resize.h"
#include "metadata/exif_location.h"
#include "metadata/exif_parser.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/file_placement.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/jpeg_file.h"
#include "platform/regular_file.h"

namespace km::engine {
namespace {

using metadata::JfifDensity;
using metadata::JpegSection;
using metadata::JpegSections;
using metadata::PhotoInfo;

constexpr int kThumbnailLengthPx = 160;
constexpr double kThumbnailSharpen = 0.45;
constexpr std::size_t kTiffStart = 8;  // [length 2]["Exif" 0 0][TIFF header]

// The lens fields come from a slower lookup of the same source; a reset must not lose them.
void ResetKeepingLens(PhotoInfo& info) {
    PhotoInfo lens;
    lens.lensMinFocal = info.lensMinFocal;
    lens.lensMaxFocal = info.lensMaxFocal;
    lens.lensText = std::move(info.lensText);
    lens.lensRangeText = std::move(info.lensRangeText);
    info = std::move(lens);
}

// The new file is not on disk yet when its bytes are made: it is described by its name and
// size as they will be, and by the time of writing.
void DescribeResult(const std::filesystem::path& result, std::size_t bytes, PhotoInfo& info) {
    info.fileName = result.string();
    info.fileSize = static_cast<std::uint32_t>(bytes);
    const auto now = std::chrono::system_clock::now();
    info.fileTime = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
}

// The encoder always ends with FF D9; without it the result's data is not all there.
bool EndsWithEndOfImage(std::span<const std::uint8_t> encoded) {
    return encoded.size() >= 2 && encoded[encoded.size() - 2] == 0xFF && encoded.back() == 0xD9;
}

// The thumbnail's offset (from the TIFF header) and length as IFD1 states them; 0 when unusable.
struct ThumbnailTags {
    std::size_t offset = 0, length = 0;
};

std::optional<std::uint32_t> ReadUnsigned(std::span<const std::uint8_t> bytes, std::size_t at,
                                          int size, metadata::ByteOrder order) {
    if (bytes.size() < static_cast<std::size_t>(size) || at > bytes.size() - size) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int index = order == metadata::ByteOrder::Intel ? size - 1 - i : i;
        value = value << 8 | bytes[at + index];
    }
    return value;
}

std::size_t AsPositiveCount(double value) {
    return value >= 1 && value < 2147483648.0 ? static_cast<std::size_t>(value) : 0;
}

ThumbnailTags ReadThumbnailTags(std::span<const std::uint8_t> section, std::size_t directory,
                                metadata::ByteOrder order) {
    constexpr int kFormatBytes[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    ThumbnailTags tags;
    const auto entries = ReadUnsigned(section, directory, 2, order);
    for (std::uint32_t i = 0; entries && i < *entries; ++i) {
        const std::size_t at = directory + 2 + 12 * std::size_t{i};
        const auto tag = ReadUnsigned(section, at, 2, order);
        const auto format = ReadUnsigned(section, at + 2, 2, order);
        const auto count = ReadUnsigned(section, at + 4, 4, order);
        const auto pointer = ReadUnsigned(section, at + 8, 4, order);
        if (!tag || !format || !count || !pointer) break;
        if ((*tag != 0x0201 && *tag != 0x0202) || *format < 1 || *format > 12) continue;
        const std::uint64_t byteCount = std::uint64_t{*count} * kFormatBytes[*format];
        const std::uint64_t valueAt = byteCount <= 4 ? at + 8 : kTiffStart + std::uint64_t{*pointer};
        if (valueAt > section.size() || byteCount > section.size() - valueAt) continue;
        const double value = metadata::ConvertExifNumber(section.subspan(valueAt, byteCount),
                                                         static_cast<int>(*format), order);
        (*tag == 0x0201 ? tags.offset : tags.length) = AsPositiveCount(value);
    }
    return tags;
}

imaging::Size ThumbnailSize(int width, int height) {
    const int longer = std::max(width, height), shorter = std::min(width, height);
    // shorter * 160 / longer, rounded half up; never below one pixel
    const long long scaled = (2LL * shorter * kThumbnailLengthPx + longer) / (2LL * longer);
    const int small = static_cast<int>(std::max(1LL, scaled));
    return width >= height ? imaging::Size{kThumbnailLengthPx, small} : imaging::Size{small, kThumbnailLengthPx};
}

// Scaled, sharpened and then made small enough, quality step by quality step.
template <class View>
std::optional<std::vector<std::uint8_t>> ThumbnailOf(const View& picture, std::size_t byteLimit,
                                                     const platform::CancelToken& cancel) {
    if (picture.width <= 0 || picture.height <= 0 || picture.topRow == nullptr) return std::nullopt;
    const imaging::Size size = ThumbnailSize(picture.width, picture.height);
    imaging::PhotoBuffer thumbnail(size.width, size.height);
    // Scaling reads the whole result: a large one takes long enough to need Cancel.
    if (!platform::DrawScaled(picture, {0, 0, picture.width, picture.height}, thumbnail.View(),
                              {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)},
                              platform::Interpolation::HighQualityBilinear, 1.0f, cancel))
        return std::nullopt;
    imaging::UnsharpMask(thumbnail, 1, 0, kThumbnailSharpen);
    for (int quality = 90; quality >= 10; quality -= 10) {
        std::optional<std::vector<std::uint8_t>> bytes = platform::EncodeStandardJpeg(thumbnail.View(), quality);
        if (bytes && bytes->size() <= byteLimit) return bytes;
    }
    return std::nullopt;
}

// A HEIF's or WebP's Exif block, read as if it were a JPEG's APP1 section.
bool LoadEmbeddedExif(const std::filesystem::path& source, JpegSections& sections,
                      const metadata::SectionSinks& sinks) {
    const std::optional<platform::EmbeddedMetadata> embedded = platform::ReadEmbeddedMetadata(source);
    if (!embedded) return false;
    metadata::ExifRewrite rewrite = *sinks.rewrite;
    if (embedded->turnsItself) rewrite.keepOrientation = false;
    metadata::SectionSinks own = sinks;
    own.rewrite = &rewrite;
    return sections.AddExifBlock(embedded->exif, own);
}

// XMP can repeat the position (exif:GPSLatitude), so a non-Exif APP1 goes as well.
void RemoveLocation(JpegSections& sections) {
    constexpr int kApp1 = 0xE1;
    auto& list = sections.Sections();
    std::erase_if(list, [](const JpegSection& s) { return s.marker == kApp1 && !metadata::IsExifSection(s); });
    if (JpegSection* exif = sections.FindExifSection())
        metadata::RemoveLocationAndSerials(std::span(exif->data).subspan(kTiffStart));
}

}  // namespace

std::optional<SplicedJpeg> SpliceExif(const std::filesystem::path& source, std::span<const std::uint8_t> encoded,
                                      const ThumbnailMaker& makeThumbnail, const std::filesystem::path& resultName,
                                      const CarryOverOptions& options, PhotoInfo& info) {
    ResetKeepingLens(info);
    DescribeResult(resultName, encoded.size(), info);
    JfifDensity density = metadata::ResetDensity(options.dpiChoice);
    const int dpi = metadata::DpiForChoice(options.dpiChoice);

    // The parser writes the result's size into the block, so learn it before reading the source.
    // The compressed data is never copied here: it follows the new head as the encoder wrote it.
    JpegSections result;
    metadata::PhotoInfo resultInfo;
    JfifDensity ignored;
    const std::size_t imageData = result.ParseHeaders(encoded, 0, {&resultInfo, &ignored, nullptr});
    if (imageData == 0 || imageData + 2 > encoded.size() || !EndsWithEndOfImage(encoded) || resultInfo.width <= 0 ||
        resultInfo.height <= 0)
        return std::nullopt;
    const metadata::ExifRewrite rewrite{.width = resultInfo.width,
                                        .height = resultInfo.height,
                                        .keepOrientation = options.noAutoRotate,
                                        .keepSourceDensity = density.keepSourceDensity,
                                        .dpi = dpi};
    JpegSections sections;
    if (!sections.LoadFile(source, metadata::WantMetadata, {&info, &density, &rewrite}) &&
        !LoadEmbeddedExif(source, sections, {&info, &density, &rewrite}))
        return std::nullopt;

    const bool forceJfif = !density.exifHasResolution;
    if (dpi != 0) {
        density.unit = 1;
        density.x = density.y = static_cast<std::uint16_t>(dpi);
    }
    // The frame header describes the result, as reading it after the source would have told.
    info.width = resultInfo.width;
    info.height = resultInfo.height;
    info.isColor = resultInfo.isColor;
    info.process = resultInfo.process;
    sections.RetainMetadata();
    // The result's own APP0, APP1 and comment sections were dropped while it was read.
    for (metadata::JpegSection& section : result.Sections()) sections.Sections().push_back(std::move(section));

    if (options.removeLocation) RemoveLocation(sections);
    RefreshExifThumbnail(sections, options.keepExif, makeThumbnail);
    SplicedJpeg spliced{sections.Serialize(options.keepExif, forceJfif, density), imageData};
    if (spliced.head.empty()) return std::nullopt;
    return spliced;
}

bool CarryExifOver(const std::filesystem::path& source, const std::filesystem::path& result,
                   const CarryOverOptions& options, PhotoInfo& info) {
    const std::optional<std::vector<std::uint8_t>> encoded = platform::ReadRegularFile(result);
    if (!encoded) return false;
    const ThumbnailMaker fromFile = [&result](std::size_t byteLimit) -> std::optional<std::vector<std::uint8_t>> {
        const std::optional<platform::JpegHeader> header = platform::ProbeJpeg(result);
        if (!header || header->width <= 0 || header->height <= 0) return std::nullopt;
        // Decoding at a DCT scale that still covers the thumbnail saves most of the work.
        const DecodeHint hint = header->width >= header->height ? DecodeHint{kThumbnailLengthPx, 0}
                                                                : DecodeHint{0, kThumbnailLengthPx};
        const platform::Bitmap picture = LoadSourceBitmap(result, true, hint);
        if (picture.IsEmpty()) return std::nullopt;
        return MakeExifThumbnail(picture.View(), byteLimit);
    };
    const std::optional<SplicedJpeg> spliced = SpliceExif(source, *encoded, fromFile, result, options, info);
    if (!spliced) return false;
    const std::filesystem::path temporary = platform::TemporaryNameBeside(result);
    std::error_code error;
    if (!platform::WriteNewFile(temporary, spliced->Pieces(*encoded), error)) return false;
    if (platform::PlaceFile(temporary, result, true, error) == platform::Placement::Placed) return true;
    platform::DiscardTemporary(temporary);
    return false;
}

bool RefreshExifThumbnail(JpegSections& sections, bool keepExif, const ThumbnailMaker& makeThumbnail) {
    JpegSection* exif = keepExif ? sections.FindExifSection() : nullptr;
    if (!exif || !makeThumbnail) return false;
    // A scratch record: the caller's keeps what the first parse found, and no rewrite runs twice.
    PhotoInfo scratch;
    metadata::ExifParserState state;
    metadata::ParseExifSection(exif->data, scratch, state);
    if (!state.thumbnailDirectory || !scratch.thumbnailLocation) return false;
    const ThumbnailTags tags = ReadThumbnailTags(exif->data, *state.thumbnailDirectory, state.order);
    const std::size_t start = kTiffStart + tags.offset;
    if (tags.offset == 0 || tags.length == 0 || start > exif->data.size() ||
        tags.length > exif->data.size() - start)
        return false;
    const std::optional<std::vector<std::uint8_t>> thumbnail = makeThumbnail(tags.length);
    if (!thumbnail || thumbnail->empty() || thumbnail->size() > tags.length) return false;
    // The length tag stays: a shorter thumbnail leaves the old tail after its end marker.
    std::copy(thumbnail->begin(), thumbnail->end(), exif->data.begin() + static_cast<std::ptrdiff_t>(start));
    return true;
}

std::optional<std::vector<std::uint8_t>> MakeExifThumbnail(const platform::RasterView& picture,
                                                           std::size_t byteLimit,
                                                           const platform::CancelToken& cancel) {
    return ThumbnailOf(picture, byteLimit, cancel);
}

std::optional<std::vector<std::uint8_t>> MakeExifThumbnail(const platform::ArgbView& picture,
                                                           std::size_t byteLimit,
                                                           const platform::CancelToken& cancel) {
    return ThumbnailOf(picture, byteLimit, cancel);
}

}  // namespace km::engine
