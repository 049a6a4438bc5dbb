// Gives a freshly encoded JPEG result its source's Exif block back: stamped with our
// Software name, with the chosen resolution, orientation 1, the result's pixel size and a
// new thumbnail; or, when Exif is not wanted, just a JFIF header and the source's comment.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "metadata/jpeg_sections.h"
#include "metadata/photo_info.h"
#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"

namespace km::engine {

struct CarryOverOptions {
    bool keepExif = true;       // "Do not save Exif Information" is off
    int dpiChoice = 0;          // 0 keep, 1 = 72, 2 = 180, 3 = 240, 4 = 300 dots per inch
    bool noAutoRotate = false;  // "Do not use Auto Rotate": the orientation tag is carried as is
    bool removeLocation = false;  // the GPS directory, serial numbers and any XMP block stay behind
};

/// Makes the Exif thumbnail: a JPEG of at most the given number of bytes, or nothing.
using ThumbnailMaker = std::function<std::optional<std::vector<std::uint8_t>>(std::size_t byteLimit)>;

/// The complete file for an encoded JPEG result: the source's first Exif section and first
/// comment ahead of encoded's own image, the thumbnail made by makeThumbnail; a HEIF, AVIF or
/// WebP source gives its Exif block (one with its own turn always gets orientation 1, its pixels
/// being shown turned already). The file comes in two pieces, so that a large result's
/// compressed data is never copied: the new head (FF D8 up to and with the scan header), then
/// encoded from imageDataOffset. info afterwards describes the source's Exif block under
/// resultName, with encoded's size and frame header (lens fields kept). Nothing when the source
/// has no metadata we read or encoded is no complete JPEG: the result then has nothing to take over.
struct SplicedJpeg {
    std::vector<std::uint8_t> head;
    std::size_t imageDataOffset = 0;
    /// The file's pieces in order, encoded being the bytes the splice was made from.
    std::array<std::span<const std::uint8_t>, 2> Pieces(std::span<const std::uint8_t> encoded) const {
        return {std::span<const std::uint8_t>(head), encoded.subspan(imageDataOffset)};
    }
};
std::optional<SplicedJpeg> SpliceExif(const std::filesystem::path& source, std::span<const std::uint8_t> encoded,
                                      const ThumbnailMaker& makeThumbnail, const std::filesystem::path& resultName,
                                      const CarryOverOptions& options, metadata::PhotoInfo& info);

/// SpliceExif for a result already on disk, its thumbnail made from the file: the spliced file
/// replaces result in one step. true when the result was rewritten; false when the source has
/// no metadata we read, the result cannot be read completely or the new file cannot be written, and then
/// the result keeps exactly the bytes the encoder wrote.
bool CarryExifOver(const std::filesystem::path& source, const std::filesystem::path& result,
                   const CarryOverOptions& options, metadata::PhotoInfo& info);

/// Replaces the thumbnail inside the list's first Exif section with one from makeThumbnail,
/// when keepExif and the thumbnail lies inside the block. The thumbnail's offset and length
/// tags stay. true when a new thumbnail was copied in.
bool RefreshExifThumbnail(metadata::JpegSections& sections, bool keepExif, const ThumbnailMaker& makeThumbnail);

/// A JPEG of the picture scaled to 160 pixels on its longer side and sharpened, at the highest
/// quality of 90, 80, ... 10 whose file is at most byteLimit bytes; nothing when the picture is
/// empty, even quality 10 is too big or cancel stopped the scaling.
std::optional<std::vector<std::uint8_t>> MakeExifThumbnail(const platform::RasterView& picture,
                                                           std::size_t byteLimit,
                                                           const platform::CancelToken& cancel = {});
std::optional<std::vector<std::uint8_t>> MakeExifThumbnail(const platform::ArgbView& picture,
                                                           std::size_t byteLimit,
                                                           const platform::CancelToken& cancel = {});

}  // namespace km::engine
