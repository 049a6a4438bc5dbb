// Loading sources and saving results for the conversion pipeline: the engine's glue over the
// codec tables of platform/graphics/codecs.h (colour management, the strip-fed resize of a
// JPEG, the Exif carry-over into a JPEG result, the write beside the destination).
#pragma once
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/exif_carry_over.h"
#include "imaging/photo_buffer.h"
#include "imaging/resize.h"
#include "metadata/photo_info.h"
#include "platform/cancel_token.h"
#include "platform/file_placement.h"
#include "platform/graphics/codecs.h"
#include "platform/graphics/raster.h"

namespace km::engine {

struct SourceInfo {
    int width = 0, height = 0;  // as decoded, a HEIF's own turn included
    bool isJpeg = false;
    bool turnsItself = false;   // a HEIF with its own turn: its Exif orientation must not turn it again
};
/// Reads only what is needed for the size; width 0 when the file cannot be read or is of no known kind.
SourceInfo ProbeSourceImage(const std::filesystem::path& path);

using platform::DecodeHint;
/// Decodes any supported kind. For a JPEG with a hint, uses the largest DCT scale 1/2, 1/4 or 1/8
/// whose result is still at least minWidth x minHeight. When isSrgb is false and the file carries
/// an ICC profile, pixels are converted to sRGB. Empty Bitmap on any failure, and when cancel
/// (asked all through a JPEG's decoding and between rows of the conversion) was set.
platform::Bitmap LoadSourceBitmap(const std::filesystem::path& path, bool isSrgb, DecodeHint hint = {},
                                  const platform::CancelToken& cancel = {});

/// The source decoded as LoadSourceBitmap decodes it and scaled to target as
/// imaging::ResizeSource scales it, with the same bytes, without ever holding the decoded
/// picture: a JPEG goes to the scaling a strip of rows at a time. Nothing when that does not
/// apply (not a JPEG, a profile to convert, not a one-pass reduction); an empty picture on
/// failure or cancel. Throws only std::bad_alloc.
std::optional<imaging::PhotoBuffer> LoadResizedSource(const std::filesystem::path& path, bool isSrgb, DecodeHint hint,
                                                      imaging::Size target, int algorithm, bool multiPass,
                                                      const platform::CancelToken& cancel = {});

/// What a JPEG result takes over from its source photo.
struct ExifCarry {
    std::filesystem::path source;
    CarryOverOptions options;
    metadata::PhotoInfo* info = nullptr;  // receives what SpliceExif tells; may be null
};

/// A complete result file under a hidden temporary name beside its destination, waiting to be
/// put in place. Removed again unless it was placed.
class PendingResult {
public:
    PendingResult() = default;
    explicit PendingResult(std::filesystem::path temporary) : temporary_(std::move(temporary)) {}
    PendingResult(PendingResult&& other) noexcept : temporary_(std::exchange(other.temporary_, {})) {}
    PendingResult& operator=(PendingResult&& other) noexcept;
    ~PendingResult() { Discard(); }

    bool IsEmpty() const { return temporary_.empty(); }
    const std::filesystem::path& Temporary() const { return temporary_; }
    /// Moves the file to destination as platform::PlaceFile does; empty afterwards when Placed.
    platform::Placement PlaceAt(const std::filesystem::path& destination, bool replace, std::error_code& error);
    /// Removes the file; empty afterwards.
    void Discard() noexcept;

private:
    std::filesystem::path temporary_;
};

/// The highest file type WriteResultBeside writes.
inline constexpr int kLastFileType = platform::kLastFileType;

/// Writes the buffer as fileType 0 JPEG (quality >= 90 through the adapter's encoding with the
/// in-place flip and swap, below 90 the standard encoding), 1 BMP, 2 PNG, 3 TIFF (LZW), 4 WebP,
/// 5 AVIF (both at jpegQuality), complete, under a temporary name beside destination. A JPEG with carry gets its source's metadata in the
/// same single write (SpliceExif, the thumbnail made from buffer). The buffer holds exactly its
/// old bytes afterwards. Empty on failure, with error telling why (a full disk: the adapter also
/// tells its message sink); empty with no error when cancel (asked between rows) stopped it or
/// fileType is unknown.
PendingResult WriteResultBeside(imaging::PhotoBuffer& buffer, const std::filesystem::path& destination,
                                int fileType, int jpegQuality, const platform::CancelToken& cancel,
                                const ExifCarry* carry, std::error_code& error);

/// WriteResultBeside, then the file replaces whatever path names. A failure leaves any old
/// file in place. Returns false on any failure or cancel.
bool SaveResultImage(imaging::PhotoBuffer& buffer, const std::filesystem::path& path, int fileType,
                     int jpegQuality, const platform::CancelToken& cancel = {}, const ExifCarry* carry = nullptr);

}  // namespace km::engine
