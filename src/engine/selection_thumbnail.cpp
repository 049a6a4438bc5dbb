/*
 * Writes the small picture shown for the selected photo and reports the photo's upright size.
 * MakeSelectionThumbnail lets the metadata reader extract an embedded thumbnail to thumbnailPath,
 * turns it and re-saves it there. When there is none, or it will not load, DrawPhotoSmall decodes
 * the photo itself, reduced where the decoder allows, into a white buffer of
 * FallbackThumbnailSize. Every failed write removes the file at thumbnailPath.
 */
#include "engine/selection_thumbnail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "engine/image_io.h"
#include "imaging/orientation.h"
#include "imaging/photo_buffer.h"
#include "metadata/photo_metadata_reader.h"
#include "platform/graphics/draw_scaled.h"

namespace km::engine {

using platform::Orientation;

namespace {

constexpr int kShorterSidePx = 100;
constexpr int kQuality = 80;
constexpr int kInsetPx = 2;

// Uses the error_code overload, so a missing file or a failed removal throws nothing and is
// ignored.
void Remove(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

// A decoded JPEG thumbnail is opaque: its colour bytes are the picture.
imaging::PhotoBuffer CopyToBuffer(const platform::Bitmap& bitmap) {
    imaging::PhotoBuffer buffer(bitmap.Width(), bitmap.Height());
    const platform::RasterView view = buffer.View();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* from = bitmap.Row(y);
        std::uint8_t* to = view.Row(y);
        // Source pixels take 4 bytes and buffer pixels 3: the first three bytes are copied and the
        // fourth is dropped.
        for (int x = 0; x < bitmap.Width(); ++x, from += 4, to += 3) std::copy_n(from, 3, to);
    }
    return buffer;
}

bool Save(imaging::PhotoBuffer& buffer, const std::filesystem::path& path) {
    // An empty buffer never reaches the encoder; it counts as a failed save.
    return !buffer.IsEmpty() && SaveResultImage(buffer, path, 0, kQuality);
}

// The photo itself, drawn small: decoded at a reduced scale where the JPEG allows it, since this
// runs while the user clicks through the list.
bool DrawPhotoSmall(const std::filesystem::path& photo, const std::filesystem::path& thumbnailPath,
                    Orientation turn, int& width, int& height) {
    const SourceInfo source = ProbeSourceImage(photo);
    const ThumbnailSize full = FallbackThumbnailSize(source.width, source.height);
    DecodeHint hint;
    // With the probed size known, the decoder is asked for twice the thumbnail's size, so it may
    // decode reduced; an unprobed photo gets no hint.
    if (full.width > 0) hint = {full.width * 2, full.height * 2};
    platform::Bitmap bitmap = LoadSourceBitmap(photo, false, hint);
    if (bitmap.IsEmpty()) return false;
    // The reported size is the probed one, or the decoded bitmap's before the turn when the probe
    // gave none.
    width = source.width > 0 ? source.width : bitmap.Width();
    height = source.height > 0 ? source.height : bitmap.Height();
    imaging::Orient(bitmap, turn);
    const ThumbnailSize size = FallbackThumbnailSize(bitmap.Width(), bitmap.Height());
    imaging::PhotoBuffer small(size.width, size.height);
    small.Fill(255, 255, 255);
    // The inset is two pixels of the full photo, whatever scale it was decoded at.
    const int uprightWidth = platform::SwapsSides(turn) ? height : width;
    // uprightWidth is the full photo's width after the turn, matching the turned bitmap. For
    // example, a 4000-wide photo decoded whole gets inset 2, while one decoded 500 wide gets
    // round(0.25) = 0.
    const int inset = static_cast<int>(std::lround(kInsetPx * static_cast<double>(bitmap.Width()) / uprightWidth));
    const platform::RectI from{inset, inset, bitmap.Width() - 2 * inset, bitmap.Height() - 2 * inset};
    // A bitmap too small to lose the inset on both sides gives no thumbnail.
    if (from.width <= 0 || from.height <= 0) return false;
    platform::DrawScaled(bitmap.View(), from, small.View(),
                         {0, 0, static_cast<float>(size.width), static_cast<float>(size.height)},
                         platform::Interpolation::HighQualityBicubic);
    return Save(small, thumbnailPath);
}

}  // namespace

ThumbnailSize FallbackThumbnailSize(int photoWidth, int photoHeight) {
    if (photoWidth <= 0 || photoHeight <= 0) return {};
    const int shorter = std::min(photoWidth, photoHeight), longer = std::max(photoWidth, photoHeight);
    // longer * 100 / shorter, rounded to the nearest pixel: 4000 x 3000 gives (800000 + 3000) /
    // 6000 = 133, so 133 x 100; 3000 x 4000 gives 100 x 133.
    const long long scaled = (static_cast<long long>(longer) * kShorterSidePx * 2 + shorter) / (2 * shorter);
    const int longSide = static_cast<int>(std::max<long long>(scaled, kShorterSidePx));
    return photoWidth >= photoHeight ? ThumbnailSize{longSide, kShorterSidePx}
                                     : ThumbnailSize{kShorterSidePx, longSide};
}

SelectionThumbnail MakeSelectionThumbnail(const std::filesystem::path& photo,
                                          const std::filesystem::path& thumbnailPath, bool autoRotate,
                                          metadata::PhotoInfo& info) {
    SelectionThumbnail out;
    // True when the reader wrote the embedded thumbnail to thumbnailPath.
    const bool hasThumbnail = metadata::ReadPhotoMetadata(photo, true, thumbnailPath, false, info);
    const Orientation turn =
        autoRotate ? platform::OrientationFromExif(info.orientation).value_or(Orientation::Normal) : Orientation::Normal;
    const bool swap = platform::SwapsSides(turn);
    // A HEIF with its own turn is decoded, and sized, as shown: only its Exif thumbnail still
    // needs the Exif orientation. A JPEG (its frame header read) never turns itself.
    const bool turnsItself = !info.process && ProbeSourceImage(photo).turnsItself;
    // Width and height are swapped only for a side-swapping turn that the decoder does not already
    // apply.
    const bool swapSize = swap && !turnsItself;
    if (hasThumbnail) {
        platform::Bitmap bitmap = LoadSourceBitmap(thumbnailPath, true);
        if (!bitmap.IsEmpty()) {
            out.photoWidth = swapSize ? info.height : info.width;
            out.photoHeight = swapSize ? info.width : info.height;
            imaging::Orient(bitmap, turn);
            imaging::PhotoBuffer buffer = CopyToBuffer(bitmap);
            out.written = Save(buffer, thumbnailPath);
            if (!out.written) Remove(thumbnailPath);
            return out;
        }
    }
    // The embedded thumbnail was absent or would not load, so any extracted file is removed before
    // the photo itself is drawn.
    Remove(thumbnailPath);
    int width = 0, height = 0;
    // A photo that turns itself comes out of the decoder already turned, so it is drawn without
    // the Exif turn.
    if (!DrawPhotoSmall(photo, thumbnailPath, turnsItself ? Orientation::Normal : turn, width, height)) {
        Remove(thumbnailPath);
        return out;
    }
    out.written = true;
    out.photoWidth = swapSize ? height : width;
    out.photoHeight = swapSize ? width : height;
    return out;
}

}  // namespace km::engine
