/*
 * Reads source photos and writes result files for the engine, over the platform's decoder and
 * encoder tables. Probing picks a size reader by decoder kind. LoadSourceBitmap decodes a file and
 * converts a carried ICC profile to sRGB, while LoadResizedSource instead feeds a JPEG's rows
 * straight into a resize so the whole picture is never held. Writing goes through
 * WriteResultBeside, which uses one of two paths: an encoder that returns bytes, which are written
 * here with Exif spliced into a JPEG, or one that fills a named file itself. Either way the result
 * sits under a temporary name beside the destination in a PendingResult until PlaceAt moves it or
 * its destructor removes it.
 */
#include "engine/image_io.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "imaging/resize.h"
#include "platform/graphics/color_management.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/jpeg_file.h"
#include "platform/regular_file.h"

namespace km::engine {
namespace {

// A null decoder, when no entry matched the file, counts as not a JPEG.
bool IsJpeg(const platform::DecoderEntry* decoder) {
    return decoder && decoder->kind == platform::ImageKind::Jpeg;
}

// The encoders report only success; errno tells what the system refused, when it was the system.
std::error_code EncoderError() {
    // WriteNamedResult zeroes errno before the encoder runs, so a nonzero value is one left by the
    // encoder's system calls. With errno still 0, the failure is reported as a generic I/O error.
    return errno != 0 ? std::error_code(errno, std::generic_category()) : std::make_error_code(std::errc::io_error);
}

// A JPEG with carry gets its source's metadata spliced into the same single write.
PendingResult WriteEncodedResult(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                                 const platform::EncoderEntry& encoder, int quality,
                                 const platform::CancelToken& cancel, const ExifCarry* carry, std::error_code& error) {
    // File type 0 is JPEG in the numbering WriteResultBeside uses. Only that type gets the Exif
    // splice and the out-of-memory reading of an encode failure.
    const bool jpeg = encoder.fileType == 0;
    const std::optional<std::vector<std::uint8_t>> encoded = encoder.encode(buffer.View(), quality, cancel);
    // A cancelled encode returns with error untouched, so callers tell a stop from a failure by
    // error alone.
    if (!encoded) {
        // The JPEG encoder fails only for want of memory.
        if (!cancel.Requested()) error = std::make_error_code(jpeg ? std::errc::not_enough_memory : std::errc::io_error);
        return {};
    }
    std::optional<SplicedJpeg> spliced;
    if (jpeg && carry) {
        // Receives SpliceExif's findings when the carry names no PhotoInfo to fill, so the call
        // always has a target.
        metadata::PhotoInfo scratch;
        // The Exif thumbnail is made from the result picture, not the source, with the byte limit
        // SpliceExif passes in, and it watches the same cancel token.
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
    // The temporary name is taken beside the destination, where PlaceAt later moves it to its
    // final name.
    const std::filesystem::path temporary = platform::TemporaryNameBeside(destination);
    if (!platform::WriteNewFile(temporary, pieces, error, cancel)) {
        // ReportWriteFailure is reached only when WriteNewFile set error and the result is a JPEG
        // at quality 90 or more.
        if (error && jpeg && quality >= 90) platform::JpegFile::ReportWriteFailure();
        return {};
    }
    return PendingResult(temporary);
}

// The encoders that write by name: the file is made (and locked) first, they fill it.
PendingResult WriteNamedResult(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                               const platform::EncoderEntry& encoder, const platform::CancelToken& cancel,
                               std::error_code& error) {
    const std::filesystem::path temporary = platform::TemporaryNameBeside(destination);
    // The temporary is created and held before the encoder opens it by name. If that fails, error
    // comes from HoldNewTemporary.
    if (!platform::HoldNewTemporary(temporary, error)) return {};
    // Owned from here on: each empty return below lets pending's destructor remove the partly
    // written file.
    PendingResult pending(temporary);
    errno = 0;
    if (encoder.writeFile(pending.Temporary(), buffer.View(), cancel)) return pending;
    // A cancel leaves error clear, as on the encode path.
    if (!cancel.Requested()) error = EncoderError();
    return {};
}

}  // namespace

// Each branch fills info only when its probe succeeds. A JPEG is marked isJpeg, and a HEIF also
// tells whether it turns itself.
SourceInfo ProbeSourceImage(const std::filesystem::path& path) {
    SourceInfo info;
    const platform::DecoderEntry* decoder = platform::DecoderForFile(path);
    const platform::ImageKind kind = decoder ? decoder->kind : platform::ImageKind::Unknown;
    if (kind == platform::ImageKind::Jpeg) {
        if (const auto size = decoder->probe(path, {})) {
            info = {size->width, size->height, true};
        }
    } else if (kind == platform::ImageKind::Heif) {
        if (const auto found = platform::ReadEmbeddedMetadata(path)) {
            info = {found->width, found->height, false, found->turnsItself};
        }
    } else if (const auto size = platform::ProbeImageFile(path)) {
        info = {size->width, size->height, false};
    }
    // A zero or negative dimension is treated like an unreadable file, so callers can test width
    // alone.
    if (info.width <= 0 || info.height <= 0) info = {};
    return info;
}

platform::Bitmap LoadSourceBitmap(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                  const platform::CancelToken& cancel) {
    std::vector<std::uint8_t> icc;
    // icc receives any profile embedded in the file; empty means none.
    platform::Bitmap bitmap = platform::DecodePictureFile(path, hint, &icc, cancel);
    // A profile that lcms2 cannot use leaves the pixels as decoded, as an unmanaged decode would.
    if (!isSrgb && !icc.empty() && !bitmap.IsEmpty()) platform::ConvertToSrgb(bitmap, icc, cancel);
    if (cancel.Requested()) return {};  // a picture stopped half way is of no use
    return bitmap;
}

std::optional<imaging::PhotoBuffer> LoadResizedSource(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                                      imaging::Size target, int algorithm, bool multiPass,
                                                      const platform::CancelToken& cancel) {
    // Only the JPEG decoder hands rows over in strips. Any other kind returns nothing, so the
    // caller takes the whole-picture path.
    if (!IsJpeg(platform::DecoderForFile(path))) return std::nullopt;
    std::optional<imaging::RowFedResize> resize;
    // Called with the decoded size and profile before rows arrive. Returning false refuses the
    // strip path for this file.
    const auto begin = [&](int width, int height, const std::vector<std::uint8_t>& icc) {
        // A profile to convert needs the whole picture (a grey one is checked over every pixel first).
        if (!isSrgb && !icc.empty()) return false;
        // Handles decides from both sizes and multiPass whether a row-fed resize can give the
        // result.
        if (!imaging::RowFedResize::Handles(width, height, target.width, target.height, multiPass)) return false;
        resize.emplace(width, height, target.width, target.height, algorithm);
        return true;
    };
    const auto rows = [&](const std::uint8_t* data, std::ptrdiff_t stride, int count) {
        return resize->Feed(data, stride, count, cancel);
    };
    // Declined gives nullopt, so the caller falls back to a full decode. Failed gives an empty
    // picture, which means a failure rather than a fallback.
    switch (platform::DecodeJpegInStrips(path, platform::JpegScaleFor(path, hint), cancel, begin, rows)) {
    case platform::StripDecode::Declined: return std::nullopt;
    case platform::StripDecode::Failed: return imaging::PhotoBuffer{};
    case platform::StripDecode::Done: break;
    }
    // A cancel seen after the last strip still discards the result rather than finishing it.
    if (cancel.Requested()) return imaging::PhotoBuffer{};
    return resize->Finish();
}

// The current file is removed before the other's is taken over. Self-assignment is skipped because
// it would delete the very file being kept.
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
    // Only Placed releases ownership. After any other outcome the temporary stays owned and the
    // destructor removes it.
    if (placement == platform::Placement::Placed) temporary_.clear();
    return placement;
}

void PendingResult::Discard() noexcept {
    // Empty means nothing owned, so a moved-from or placed result does nothing here.
    if (temporary_.empty()) return;
    platform::DiscardTemporary(temporary_);
    temporary_.clear();
}

PendingResult WriteResultBeside(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                                int fileType, int jpegQuality, const platform::CancelToken& cancel,
                                const ExifCarry* carry, std::error_code& error) {
    // Cleared first so that an empty return with no error means a cancel, an unknown type or an
    // empty buffer.
    error.clear();
    const platform::EncoderEntry* encoder = platform::EncoderFor(fileType);
    if (!encoder || buffer.IsEmpty()) return {};
    try {
        // Encoders with an in-memory encode take the byte path; all others write by name through
        // writeFile.
        if (encoder->encode) return WriteEncodedResult(buffer, destination, *encoder, jpegQuality, cancel, carry, error);
        return WriteNamedResult(buffer, destination, *encoder, cancel, error);
    } catch (const std::bad_alloc&) {
        // Any PendingResult already made inside has removed its temporary while the exception
        // unwound.
        error = std::make_error_code(std::errc::not_enough_memory);
        return {};
    }
}

bool SaveResultImage(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType,
                     int jpegQuality, const platform::CancelToken& cancel, const ExifCarry* carry) {
    std::error_code error;
    PendingResult pending = WriteResultBeside(buffer, path, fileType, jpegQuality, cancel, carry, error);
    // replace is true, so an existing file at path is overwritten. If placing fails, pending's
    // destructor removes the temporary.
    return !pending.IsEmpty() && pending.PlaceAt(path, true, error) == platform::Placement::Placed;
}

}  // namespace km::engine
