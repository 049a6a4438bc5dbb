// WebP through libwebp; the container's EXIF and ICCP chunks through its demuxer.
#include <algorithm>
#include <memory>

#include <webp/decode.h>
#include <webp/demux.h>

#include "platform/graphics/image_decode_formats.h"

namespace km::platform::detail {
namespace {

// These deleters let std::unique_ptr hand each libwebp object back to its own release call when
// the owner leaves scope, on every early return.
struct DemuxDelete {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxDelete>;
// Only releases what the iterator holds; the WebPIterator itself is a local in DecodeWebp, so
// nothing frees its storage here.
struct FrameRelease {
    void operator()(WebPIterator* frame) const { WebPDemuxReleaseIterator(frame); }
};
struct IncrementalDelete {
    void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// A lossy piece of this size holds a few rows of a large photo.
constexpr std::size_t kPieceBytes = 16 * 1024;

// The demuxer, its frames and its chunks point into the caller's bytes, so those bytes must
// outlive everything taken from it.
Demuxer OpenDemuxer(std::span<const std::uint8_t> bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    return Demuxer(WebPDemux(&data));
}

// Chunk number 1 is the first chunk with that tag, since libwebp counts from one. Its payload is
// copied before the iterator is released. A missing chunk gives an empty vector.
std::vector<std::uint8_t> Chunk(WebPDemuxer* demux, const char* fourcc) {
    WebPChunkIterator chunk;
    if (!WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return {};
    std::vector<std::uint8_t> bytes(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
    return bytes;
}

}  // namespace

// Bytes 4 to 7 hold the RIFF size and are not checked, so this only tests the two tags.
bool LooksLikeWebp(std::span<const std::uint8_t> head) {
    return head.size() >= 12 && std::equal(head.begin(), head.begin() + 4, "RIFF") &&
           std::equal(head.begin() + 8, head.begin() + 12, "WEBP");
}

Bitmap DecodeWebp(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>* iccProfile,
                  const CancelToken& cancel) {
    const Demuxer demux = OpenDemuxer(bytes);
    if (!demux) return {};
    // The canvas is the whole picture: a still file's own size, or an animation's stage.
    const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    if (!AdmitPicture(width, height)) return {};
    // An animation shows its first frame, placed on the canvas where it belongs.
    WebPIterator frame;
    // Frame numbers start at one, so this is the first frame.
    if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return {};
    const std::unique_ptr<WebPIterator, FrameRelease> frameOwner(&frame);
    // The frame must lie wholly on the canvas. For example, on a 100×80 canvas, a frame at x 90
    // with width 20 ends at 110 and is refused.
    const bool fits = frame.x_offset >= 0 && frame.y_offset >= 0 && frame.width > 0 && frame.height > 0 &&
                      frame.x_offset + frame.width <= width && frame.y_offset + frame.height <= height;
    if (!fits) return {};
    Bitmap bitmap(width, height);
    // The decoder writes straight into the bitmap from the frame's top-left pixel, using the
    // bitmap's stride. The buffer runs from that row to the bitmap's end. With stride 400, height
    // 80 and y offset 10, it spans 400 × 70 bytes.
    const std::unique_ptr<WebPIDecoder, IncrementalDelete> decoder(
        WebPINewRGB(MODE_BGRA, bitmap.Row(frame.y_offset) + std::ptrdiff_t{frame.x_offset} * 4,
                    static_cast<std::size_t>(bitmap.Stride()) * (height - frame.y_offset),
                    static_cast<int>(bitmap.Stride())));
    if (!decoder) return {};
    // Fed in pieces so that cancel is asked every few rows.
    const std::span<const std::uint8_t> data(frame.fragment.bytes, frame.fragment.size);
    // Starting at NOT_ENOUGH_DATA means an empty fragment never reaches OK and is refused below.
    VP8StatusCode status = VP8_STATUS_NOT_ENOUGH_DATA;
    for (std::size_t at = 0; at < data.size() && status != VP8_STATUS_OK;) {
        if (cancel.Requested()) return {};
        const std::size_t piece = std::min(kPieceBytes, data.size() - at);
        status = WebPIAppend(decoder.get(), data.data() + at, piece);
        // SUSPENDED only means the decoder wants more bytes; any other status is a failure.
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) return {};
        at += piece;
    }
    // The fragment ran out before the picture was complete.
    if (status != VP8_STATUS_OK) return {};
    if (iccProfile) *iccProfile = Chunk(demux.get(), "ICCP");
    return bitmap;
}

std::optional<ImageSize> ProbeWebp(std::span<const std::uint8_t> head) {
    int width = 0, height = 0;
    if (!WebPGetInfo(head.data(), head.size(), &width, &height)) {
        // An extended file's canvas size sits in its VP8X chunk, at the very start.
        if (head.size() < 30 || !std::equal(head.begin() + 12, head.begin() + 16, "VP8X")) return std::nullopt;
        // The VP8X chunk stores the canvas sides minus one, as 3-byte little-endian fields. A
        // stored 639 gives 640.
        const auto w = ReadLe(head, 24, 3), h = ReadLe(head, 27, 3);
        if (!w || !h) return std::nullopt;
        width = static_cast<int>(*w) + 1, height = static_cast<int>(*h) + 1;
    }
    return ImageSize{width, height};
}

std::optional<EmbeddedMetadata> ReadWebpMetadata(std::span<const std::uint8_t> bytes) {
    const Demuxer demux = OpenDemuxer(bytes);
    if (!demux) return std::nullopt;
    EmbeddedMetadata found;
    // Unlike DecodeWebp, this reports the canvas without asking AdmitPicture, so an oversized
    // claim is passed on as it is.
    found.width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
    found.height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
    found.exif = Chunk(demux.get(), "EXIF");
    found.iccProfile = Chunk(demux.get(), "ICCP");
    return found;
}

}  // namespace km::platform::detail
