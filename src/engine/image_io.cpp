#include "engine/image_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "engine/jpeg_file.h"
#include "imaging/resize.h"
#include "platform/graphics/color_management.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"
#include "platform/regular_file.h"

namespace km::engine {
namespace {

// Enough for every magic number the sniffer knows, the metafile header included.
constexpr std::size_t kHeadBytes = 128;

platform::ImageKind SniffFile(const std::filesystem::path& path) {
    const auto head = platform::ReadRegularFile(path, kHeadBytes);
    if (!head) return platform::ImageKind::Unknown;
    return platform::SniffImageKind(*head);
}

// libjpeg's scaled size is the full size divided by the denominator, rounded up.
int ChooseScaleDenom(const std::filesystem::path& path, DecodeHint hint) {
    if (hint.minWidth <= 0 && hint.minHeight <= 0) return 1;
    const auto header = ProbeJpeg(path);
    if (!header) return 1;
    for (const int denom : {8, 4, 2}) {
        const int width = (header->width + denom - 1) / denom, height = (header->height + denom - 1) / denom;
        if (width >= hint.minWidth && height >= hint.minHeight) return denom;
    }
    return 1;
}

std::optional<std::vector<std::uint8_t>> EncodeJpeg(imaging::PhotoBuffer& buffer, int quality,
                                                    const platform::CancelToken& cancel) {
    quality = std::clamp(quality, 1, 100);
    if (quality < 90) return EncodeStandardJpeg(buffer, quality, cancel);
    return EncodeAdapterJpeg(buffer, quality, cancel);
}

// The encoders report only success; errno tells what the system refused, when it was the system.
std::error_code EncoderError() {
    return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

bool EncodeOther(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType, int quality,
                 const platform::CancelToken& cancel) {
    switch (fileType) {
    case 1: return platform::EncodeBmp(path, buffer.View(), cancel);
    case 2: return platform::EncodePng(path, buffer.View(), cancel);
    case 3: return platform::EncodeTiff(path, buffer.View(), cancel);
    default: return false;
    }
}

// WebP and AVIF come as bytes, written by the same checked write as a JPEG.
PendingResult WriteEncodedResult(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                                 int fileType, int quality, const platform::CancelToken& cancel,
                                 std::error_code& error) {
    const std::optional<std::vector<std::uint8_t>> encoded =
        fileType == 4 ? platform::EncodeWebp(buffer.View(), quality, cancel)
                      : platform::EncodeAvif(buffer.View(), quality, cancel);
    if (!encoded) {
        if (!cancel.Requested()) error = std::make_error_code(std::errc::io_error);
        return {};
    }
    const std::filesystem::path temporary = platform::TemporaryNameBeside(destination);
    const std::array<std::span<const std::uint8_t>, 1> pieces{*encoded};
    if (!platform::WriteNewFile(temporary, pieces, error, cancel)) return {};
    return PendingResult(temporary);
}

PendingResult WriteJpegResult(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination, int quality,
                              const platform::CancelToken& cancel, const ExifCarry* carry, std::error_code& error) {
    const std::optional<std::vector<std::uint8_t>> encoded = EncodeJpeg(buffer, quality, cancel);
    if (!encoded) {
        if (!cancel.Requested()) error = std::make_error_code(std::errc::not_enough_memory);
        return {};
    }
    std::optional<SplicedJpeg> spliced;
    if (carry) {
        metadata::PhotoInfo scratch;
        const ThumbnailMaker fromPicture = [&buffer, &cancel](std::size_t byteLimit) {
            return MakeExifThumbnail(buffer.View(), byteLimit, cancel);
        };
        spliced = SpliceExif(carry->source, *encoded, fromPicture, destination, carry->options,
                             carry->info ? *carry->info : scratch);
        if (cancel.Requested()) return {};  // stopped inside the thumbnail: nothing is written
    }
    // Nothing to carry over: the encoded file as it is.
    const std::array<std::span<const std::uint8_t>, 2> pieces =
        spliced ? spliced->Pieces(*encoded) : std::array<std::span<const std::uint8_t>, 2>{*encoded, {}};
    const std::filesystem::path temporary = platform::TemporaryNameBeside(destination);
    if (!platform::WriteNewFile(temporary, pieces, error, cancel)) {
        if (error && quality >= 90) JpegFile::ReportWriteFailure();
        return {};
    }
    return PendingResult(temporary);
}

}  // namespace

SourceInfo ProbeSourceImage(const std::filesystem::path& path) {
    SourceInfo info;
    const platform::ImageKind kind = SniffFile(path);
    if (kind == platform::ImageKind::Jpeg) {
        if (const auto header = ProbeJpeg(path)) {
            info = {header->width, header->height, true};
        }
    } else if (kind == platform::ImageKind::Heif) {
        if (const auto found = platform::ReadEmbeddedMetadata(path)) {
            info = {found->width, found->height, false, found->turnsItself};
        }
    } else if (const auto size = platform::ProbeImageFile(path)) {
        info = {size->width, size->height, false};
    }
    if (info.width <= 0 || info.height <= 0) info = {};
    return info;
}

platform::Bitmap LoadSourceBitmap(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                  const platform::CancelToken& cancel) {
    platform::Bitmap bitmap;
    std::vector<std::uint8_t> icc;
    if (SniffFile(path) == platform::ImageKind::Jpeg) {
        ScaledJpeg decoded = DecodeJpegScaled(path, ChooseScaleDenom(path, hint), cancel);
        bitmap = std::move(decoded.bitmap);
        icc = std::move(decoded.iccProfile);
    } else {
        bitmap = platform::DecodeImageFile(path, &icc, cancel);
    }
    // A profile that lcms2 cannot use leaves the pixels as decoded, as an unmanaged decode would.
    if (!isSrgb && !icc.empty() && !bitmap.IsEmpty()) platform::ConvertToSrgb(bitmap, icc, cancel);
    if (cancel.Requested()) return {};  // a picture stopped half way is of no use
    return bitmap;
}

std::optional<imaging::PhotoBuffer> LoadResizedSource(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                                      imaging::Size target, int algorithm, bool multiPass,
                                                      const platform::CancelToken& cancel) {
    if (SniffFile(path) != platform::ImageKind::Jpeg) return std::nullopt;
    std::optional<imaging::RowFedResize> resize;
    const auto begin = [&](int width, int height, const std::vector<std::uint8_t>& icc) {
        // A profile to convert needs the whole picture (a grey one is checked over every pixel first).
        if (!isSrgb && !icc.empty()) return false;
        if (!imaging::RowFedResize::Handles(width, height, target.width, target.height, multiPass)) return false;
        resize.emplace(width, height, target.width, target.height, algorithm);
        return true;
    };
    const auto rows = [&](const std::uint8_t* data, std::ptrdiff_t stride, int count) {
        return resize->Feed(data, stride, count, cancel);
    };
    switch (DecodeJpegInStrips(path, ChooseScaleDenom(path, hint), cancel, begin, rows)) {
    case StripDecode::Declined: return std::nullopt;
    case StripDecode::Failed: return imaging::PhotoBuffer{};
    case StripDecode::Done: break;
    }
    if (cancel.Requested()) return imaging::PhotoBuffer{};
    return resize->Finish();
}

PendingResult& PendingResult::operator=(PendingResult&& other) noexcept {
    if (this != &other) {
        Discard();
        temporary_ = std::exchange(other.temporary_, {});
    }
    return *this;
}

platform::Placement PendingResult::PlaceAt(const std::filesystem::path& destination, bool replace,
                                           std::error_code& error) {
    const platform::Placement placement = platform::PlaceFile(temporary_, destination, replace, error);
    if (placement == platform::Placement::Placed) temporary_.clear();
    return placement;
}

void PendingResult::Discard() noexcept {
    if (temporary_.empty()) return;
    platform::DiscardTemporary(temporary_);
    temporary_.clear();
}

PendingResult WriteResultBeside(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                                int fileType, int jpegQuality, const platform::CancelToken& cancel,
                                const ExifCarry* carry, std::error_code& error) {
    error.clear();
    if (fileType < 0 || fileType > kLastFileType || buffer.IsEmpty()) return {};
    try {
        if (fileType == 0) return WriteJpegResult(buffer, destination, jpegQuality, cancel, carry, error);
        if (fileType == 4 || fileType == 5) return WriteEncodedResult(buffer, destination, fileType, jpegQuality, cancel, error);
        // The encoders write by name: the file is made (and locked) first, they fill it.
        const std::filesystem::path temporary = platform::TemporaryNameBeside(destination);
        if (!platform::HoldNewTemporary(temporary, error)) return {};
        PendingResult pending(temporary);
        errno = 0;
        if (EncodeOther(buffer, pending.Temporary(), fileType, jpegQuality, cancel)) return pending;
        if (!cancel.Requested()) error = EncoderError();
        return {};
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return {};
    }
}

bool SaveResultImage(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType,
                     int jpegQuality, const platform::CancelToken& cancel, const ExifCarry* carry) {
    std::error_code error;
    PendingResult pending = WriteResultBeside(buffer, path, fileType, jpegQuality, cancel, carry, error);
    return !pending.IsEmpty() && pending.PlaceAt(path, true, error) == platform::Placement::Placed;
}

}  // namespace km::engine
