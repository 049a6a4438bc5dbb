// The facts of one photo: file, frame header, Exif values, maker-note values, lens texts.
// Callers own the record and pass it by reference; the Exif parser and the metadata reader
// fill it. Texts are UTF-8; the number in each comment is the capacity in UTF-16 units
// including the terminating zero, so a text holds at most one character less.
#pragma once
#include <cstdint>
#include <string>

namespace km::metadata {

struct PhotoInfo {
    std::string fileName;             // 260: path of the file read (or of the result)
    std::int64_t fileTime = 0;        // modification time, seconds since 1970 UTC (time_t)
    std::uint32_t fileSize = 0;       // bytes
    std::string cameraMake;           // 32: tag 0x010F
    std::string cameraModel;          // 40: tag 0x0110
    std::string dateTime;             // 20: "YYYY:MM:DD HH:MM:SS", DateTimeOriginal else DateTime
    std::string software;             // 40: tag 0x0131 as read, before our stamp
    int height = 0;                   // pixels, from the frame header
    int width = 0;                    // pixels, from the frame header
    int orientation = 0;              // 1..8; 0 when absent or invalid
    int isColor = 0;                  // 1 when the frame header declares 3 components
    int process = 0;                  // SOF marker code 0xC0..0xCF
    int flashUsed = 0;                // 1 fired, 0 not; -1 unknown (the reader presets it)
    double focalLength = 0;           // millimetres
    double exposureTime = 0;          // seconds
    int exposureDenominator = 0;      // N when the exposure reads 1/N s; 0 when not set
    double apertureFNumber = 0;       // f-number
    double distance = 0;              // subject distance, metres
    double ccdWidth = 0;              // sensor width, millimetres
    double exposureBias = 0;          // EV; -900 means absent (the reader presets it)
    int lightSource = 0;              // Exif codes; Canon white balance 50..56
    int meteringMode = 0;             // Exif codes; Canon 10..12; -1 unknown
    int exposureProgram = 0;          // Exif codes; Canon 10..15
    int isoEquivalent = 0;            // -1 means automatic
    int compressionLevel = 0;         // CompressedBitsPerPixel, truncated
    std::string comments;             // 2000: UserComment (at most 199 characters) or COM text
    std::string ownerName;            // Canon maker note tag 9, at most 32 characters
    // Both point into the Exif section that was parsed, so they are valid only while the
    // bytes of that section live (until the section list is cleared).
    const std::uint8_t* thumbnailLocation = nullptr;  // first byte of the Exif thumbnail
    int thumbnailSize = 0;                            // its length in bytes
    const std::uint8_t* dateTimeLocation = nullptr;   // the date value inside the section
    int lensMinFocal = 0;             // mm; 0 when unknown
    int lensMaxFocal = 0;             // mm
    std::string nikonQuality;         // 16: Nikon maker note tag 4
    std::string nikonWhiteBalance;    // 16: Nikon tag 5
    std::string nikonSharpness;       // 16: Nikon tag 6
    std::string nikonFocusMode;       // 16: Nikon tag 7
    std::string lensText;             // 64: lens name
    std::string lensRangeText;        // 64: focal and aperture range of the lens
    std::string nikonColorMode;       // 16: Nikon tag 0x8D
    int metadataComplete = 0;         // the reader finished; a second read can be skipped
    int isSrgb = 0;                   // colour space is sRGB (or unstated without a profile)
    int hasLocation = 0;              // locationKinds is not 0
    int locationKinds = 0;            // LocationKind bits: GPS data, place names, serial numbers, wherever found

    /// Every field back to zero or empty, lens fields included.
    void Clear() { *this = PhotoInfo{}; }
};

}  // namespace km::metadata
