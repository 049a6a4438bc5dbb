// Gives a freshly encoded JPEG result its source's Exif block back: stamped with our
// Software name, with the chosen resolution, orientation 1, the result's pixel size and a
// new thumbnail; or, when Exif is not wanted, just a JFIF header and the source's comment.
#pragma once
#include <cstddef>
#include <filesystem>

#include "metadata/jpeg_sections.h"
#include "metadata/photo_info.h"

namespace km::engine {

struct CarryOverOptions {
    bool keepExif = true;       // "Do not save Exif Information" is off
    int dpiChoice = 0;          // 0 keep, 1 = 72, 2 = 180, 3 = 240, 4 = 300 dots per inch
    bool noAutoRotate = false;  // "Do not use Auto Rotate": the orientation tag is carried as is
};

/// Rewrites result with the source's first Exif section and first comment ahead of its own
/// image. info afterwards describes the source's Exif block under the result's file name
/// (lens fields kept). true when the result was rewritten; false when the source is no JPEG,
/// the result cannot be read completely or the new file cannot be written, and then the
/// result keeps exactly the bytes the encoder wrote.
bool CarryExifOver(const std::filesystem::path& source, const std::filesystem::path& result,
                   const CarryOverOptions& options, metadata::PhotoInfo& info);

/// Replaces the thumbnail inside the list's first Exif section with one made from the
/// result file, when keepExif and the thumbnail lies inside the block. The thumbnail's
/// offset and length tags stay. true when a new thumbnail was copied in.
bool RefreshExifThumbnail(const std::filesystem::path& result, metadata::JpegSections& sections,
                          bool keepExif);

/// Writes a JPEG of the result scaled to 160 pixels on its longer side and sharpened, at
/// the highest quality of 90, 80, ... 10 whose file is at most byteLimit bytes, to
/// temporaryPath. false (and no file left) when the result cannot be decoded or even
/// quality 10 is too big.
bool MakeExifThumbnail(const std::filesystem::path& result, const std::filesystem::path& temporaryPath,
                       std::size_t byteLimit);

}  // namespace km::engine
