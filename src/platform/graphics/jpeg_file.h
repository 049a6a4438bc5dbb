// The JPEG adapter: the one place that talks to libjpeg. Reads and writes whole JPEG files,
// decodes sources at a DCT scale with their ICC profile, and probes headers.
// libjpeg's fatal errors jump back to the caller; nothing here ends the process.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cancel_token.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/raster.h"

namespace km::platform {

/// Receives the adapter's messages (English only); the UI shows them as message boxes.
using MessageSink = std::function<void(std::string_view title, std::string_view text)>;
/// Installs the sink for ReadRgb and WriteRgb messages made on the calling thread; an empty
/// sink (the default) keeps them silent. Other threads keep their own sinks.
void SetJpegMessageSink(MessageSink sink);

/// Installs a sink on the calling thread for the life of the object, then puts the previous one back.
class ScopedJpegMessageSink {
public:
    explicit ScopedJpegMessageSink(MessageSink sink);
    ~ScopedJpegMessageSink();
    ScopedJpegMessageSink(const ScopedJpegMessageSink&) = delete;
    ScopedJpegMessageSink& operator=(const ScopedJpegMessageSink&) = delete;

private:
    MessageSink previous_;
};

namespace JpegFile {
/// Packed RGB, top-down, width * 3 bytes a row (grey widened, CMYK converted); null on failure
/// ("JPEG :\nCan't open %s\n", "JPEG Fatal Error", "JpegFile :\nOut of memory" go to the sink).
/// A file whose data ends before the last scan line is a failure, reported as a fatal error.
std::unique_ptr<std::uint8_t[]> ReadRgb(const std::filesystem::path& path, int& width, int& height);
/// Encodes a top-down BGR buffer with padded rows at libjpeg quality (quality - 1), 4:4:4,
/// JFIF density 96 x 96 unit 0. color is ignored. The buffer is unchanged afterwards, even on
/// failure. 1 on success; 0 when the file cannot be created (silent), the encoder fails
/// (reported as "JPEG Fatal Error") or cancel stopped it between rows (silent; file partly written).
int WriteRgb(const std::filesystem::path& path, std::uint8_t* buffer, int width, int height,
             int color, int quality, const platform::CancelToken& cancel = {});
/// The same encoding into memory: the complete file's bytes, or nothing when the encoder
/// failed ("JPEG Fatal Error" to the sink) or cancel stopped it (silent).
std::optional<std::vector<std::uint8_t>> EncodeRgb(std::uint8_t* buffer, int width, int height, int color,
                                                   int quality, const platform::CancelToken& cancel = {});
/// Tells the sink, as WriteRgb would, that an encoded file could not be written (a full disk).
void ReportWriteFailure();
/// Reverses the order of rows rows of rowBytes bytes in place; 0 when the buffer is null.
int FlipRows(std::uint8_t* buffer, int rowBytes, int rows);
/// Exchanges the first and third byte of every pixel of rows padded rows; 0 when the buffer is null.
int SwapRedBlue(std::uint8_t* buffer, int width, int rows);
}  // namespace JpegFile

/// Writes the picture with libjpeg's defaults (4:2:0, JFIF) at the given quality (1..100).
/// Silent; false on any failure or cancel between rows (the file may then be partly written).
bool WriteStandardJpeg(const std::filesystem::path& path, const RasterView& picture,
                       int quality, const platform::CancelToken& cancel = {});

/// JpegFile::EncodeRgb's encoding (4:4:4, JFIF 96 x 96, libjpeg quality - 1, failures to the
/// sink) of a picture in any row order, read in place: nothing is flipped or swapped first, so
/// cancel is the only pass over the picture. Nothing on failure or cancel.
std::optional<std::vector<std::uint8_t>> EncodeAdapterJpeg(const RasterView& picture, int quality,
                                                           const platform::CancelToken& cancel = {});

/// The standard encoding (as WriteStandardJpeg) into memory; nothing on failure or cancel.
std::optional<std::vector<std::uint8_t>> EncodeStandardJpeg(const RasterView& picture, int quality,
                                                            const platform::CancelToken& cancel = {});

struct JpegHeader {
    int width = 0, height = 0, components = 0;
};
/// Size and component count from the frame header; reads no image data. Nothing when the
/// file is missing or no JPEG.
std::optional<JpegHeader> ProbeJpeg(const std::filesystem::path& path);

/// The largest DCT scale denominator (8, 4, 2, else 1) whose decoded picture still holds the
/// hint's size; 1 for a hint of 0 x 0 or a file that is no JPEG.
int JpegScaleFor(const std::filesystem::path& path, DecodeHint hint);

struct ScaledJpeg {
    platform::Bitmap bitmap;              // empty on failure
    std::vector<std::uint8_t> iccProfile; // reassembled APP2 "ICC_PROFILE" chunks, or empty
};
/// Decodes at 1 / scaleDenom of the full size (1, 2, 4 or 8; others mean 1) into an opaque
/// BGRA bitmap. Silent; empty bitmap when the file is unreadable, corrupt, truncated or too big,
/// or when cancel, asked all through the decoding, stopped it.
ScaledJpeg DecodeJpegScaled(const std::filesystem::path& path, int scaleDenom,
                            const platform::CancelToken& cancel = {});

enum class StripDecode { Done, Declined, Failed };
/// Told the decoded size and the ICC profile (empty when none) before any row; false declines.
using StripBegin = std::function<bool(int width, int height, const std::vector<std::uint8_t>& iccProfile)>;
/// Gets count decoded rows (opaque BGRA, top row first, stride bytes apart); false stops.
using StripRows = std::function<bool(const std::uint8_t* rows, std::ptrdiff_t stride, int count)>;
/// Decodes as DecodeJpegScaled does but hands the rows over a strip at a time, top first,
/// instead of keeping the picture. Declined when begin said no; Failed when the file is
/// unreadable, corrupt, truncated or too big, when memory ran out, when cancel (asked all
/// through the decoding) was set, or when rows said stop. Rows may have been handed over
/// before a failure.
StripDecode DecodeJpegInStrips(const std::filesystem::path& path, int scaleDenom, const platform::CancelToken& cancel,
                               const StripBegin& begin, const StripRows& rows);

}  // namespace km::platform
