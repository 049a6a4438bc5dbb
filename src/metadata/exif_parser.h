// Decodes the Exif section (APP1 "Exif"), the frame header (SOF) and the comment section
// of a JPEG into PhotoInfo. During a carry-over it also edits the Exif block in place so
// that orientation, colour space, pixel dimensions and resolution describe the result.
// Every offset comes from the file: nothing is read or written outside the given bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "metadata/photo_info.h"

namespace km::metadata {

enum class ByteOrder { Intel, Motorola };

/// What a carry-over wants written into the Exif block while it is parsed.
struct ExifRewrite {
    int width = 0;                   // result pixels, written into PixelXDimension
    int height = 0;                  // result pixels, written into PixelYDimension
    bool keepOrientation = false;    // "Do not use Auto Rotate": the orientation stays
    bool keepSourceDensity = true;   // DPI choice 0: X/YResolution are only read
    int dpi = 0;                     // otherwise written into X/YResolution as dpi/1
};

/// Working state of one parse plus what it found besides PhotoInfo. Offsets count from
/// the first byte of the section data (its two length bytes).
struct ExifParserState {
    static constexpr std::size_t kMaxVisitedDirectories = 1024;
    static constexpr std::size_t kTiffStart = 8;  // [length 2]["Exif" 0 0][TIFF header]

    ByteOrder order = ByteOrder::Intel;
    double focalPlaneXResolution = 0;
    double focalPlaneUnitMm = 0;
    int exifImageWidth = 0;                          // largest PixelX/YDimension seen
    std::optional<std::size_t> thumbnailDirectory;   // directory holding tag 0x0201
    std::vector<std::size_t> visitedDirectories;     // guards against loops of links
    bool orientationSeen = false;                    // only IFD0's first Orientation counts

    bool hasResolution = false;                      // an X or Y resolution tag was met
    std::optional<std::uint16_t> xDensity, yDensity; // low 16 bits of the numerators read

    /// Receives each complaint about malformed data; empty means complaints go nowhere.
    std::function<void(std::string_view message)> onError;
};

/// Parses an APP1 section beginning with its length bytes then "Exif\0\0" into info.
/// Stops silently (through onError) at a bad header; with a rewrite, edits the section.
void ParseExifSection(std::span<std::uint8_t> section, PhotoInfo& info, ExifParserState& state,
                      const ExifRewrite* rewrite = nullptr);

/// Parses one directory at directoryOffset (from the TIFF header) of the block tiff, then
/// its sub-directories and next-directory link. isTopLevel is true only for IFD0.
void ParseExifDirectory(std::span<std::uint8_t> tiff, std::size_t directoryOffset,
                        PhotoInfo& info, ExifParserState& state, const ExifRewrite* rewrite,
                        bool isTopLevel);

/// The number stored at the start of value in the given Exif format (1..12); 0 for the
/// text formats 2 and 7, a zero denominator, an unknown format or too few bytes.
double ConvertExifNumber(std::span<const std::uint8_t> value, int format, ByteOrder order);

/// Height, width, colour and process from a SOF section beginning with its length bytes.
void ReadFrameHeader(std::span<const std::uint8_t> sof, int marker, PhotoInfo& info);

/// The comment section's printable text into info.comments, unless comments is set.
void ReadCommentSection(std::span<const std::uint8_t> section, PhotoInfo& info);

}  // namespace km::metadata
