// A JPEG file as a list of marker sections: read with or without its metadata and its
// image data, trimmed to the metadata worth carrying, and written back. The JFIF density
// that travels with a carry-over is a small value passed alongside, never a global.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace km::metadata {

struct PhotoInfo;
struct ExifRewrite;

/// Read modes, combined as bits.
inline constexpr int WantMetadata = 1;   // parse and keep the Exif and first comment sections
inline constexpr int WantImageData = 2;  // keep the compressed data after the start-of-scan header

/// Marker of the pseudo-section that holds the compressed image data.
inline constexpr int ImageDataMarker = 0x123;
/// The list never holds more sections than this; reading stops when it is full.
inline constexpr int kMaxSections = 20;
/// APP1 sections at least this long are written without the Software stamp.
inline constexpr std::size_t kStampSizeLimit = 100000;

/// The density of the JFIF header a carry-over writes, and what the source said about it.
struct JfifDensity {
    std::uint8_t unit = 1;            // 0 aspect ratio only, 1 dots per inch, 2 dots per cm
    std::uint16_t x = 300, y = 300;
    bool keepSourceDensity = false;   // DPI choice 0: the source's values win
    bool exifHasResolution = false;   // the source's Exif block holds X or Y resolution

    friend bool operator==(const JfifDensity&, const JfifDensity&) = default;
};

/// The state a carry-over starts from: unit 1, 300 x 300, keep when dpiChoice is 0 (or unknown).
JfifDensity ResetDensity(int dpiChoice);
/// Dots per inch for DPI choice 1..4 (72, 180, 240, 300); 0 for 0 (keep) and anything else.
int DpiForChoice(int dpiChoice);
/// The complete 18-byte APP0 segment, marker included: JFIF 1.01 with the density, no thumbnail.
std::array<std::uint8_t, 18> MakeJfifHeader(const JfifDensity& density);

/// One marker section. data begins with the two big-endian length bytes (the 0xFF and the
/// marker code are not stored); for ImageDataMarker it is the rest of the file after the
/// start-of-scan header.
struct JpegSection {
    int marker = 0;
    std::vector<std::uint8_t> data;
    int Size() const { return static_cast<int>(data.size()); }
};

/// Everything ParseStream may touch besides the list; every pointer may be null.
struct SectionSinks {
    PhotoInfo* info = nullptr;            // frame header, Exif block and comment go here
    JfifDensity* density = nullptr;       // APP0 density and the Exif resolution findings
    const ExifRewrite* rewrite = nullptr; // edits the Exif block while it is parsed
};

class JpegSections {
public:
    /// Appends the sections of a whole file held in memory. false when it does not start with
    /// FF D8, has more than 6 0xFF bytes before a marker code, reaches end-of-image before a
    /// scan, or (WantImageData) its image data cannot be kept; true otherwise, also when
    /// reading stopped early at a bad length, the end of the bytes or the 20-section limit.
    bool ParseStream(std::span<const std::uint8_t> file, int mode, const SectionSinks& sinks = {});
    /// ParseStream up to and with the start-of-scan header, for a file whose compressed data
    /// is to be copied straight from file: the offset of that data, 0 when no scan header came.
    std::size_t ParseHeaders(std::span<const std::uint8_t> file, int mode, const SectionSinks& sinks = {});
    /// The same from a file; reads only as far as the mode needs. Clears the list on false.
    bool LoadFile(const std::filesystem::path& path, int mode, const SectionSinks& sinks = {});
    /// Appends an Exif block that came without a JPEG around it (a HEIF's or WebP's, from its
    /// TIFF header on) as the APP1 section a JPEG would hold, parsed like one. false, with
    /// nothing added, when the block is empty or too long for one section.
    bool AddExifBlock(std::span<const std::uint8_t> tiff, const SectionSinks& sinks = {});
    /// Frees every section; image data no longer present.
    void Clear();
    /// Keeps only the first APP1 and the first comment section, in that order.
    void RetainMetadata();

    /// The file SaveFile writes: FF D8, the JFIF header (left out when forceJfif is false,
    /// keepExif is true and an APP1 or APP0 goes first, or when an APP0 goes first), every
    /// section with its marker (Exif APP1 skipped unless keepExif; APP1 below the size limit
    /// stamped in place), and the image data raw. Empty when the list is empty.
    std::vector<std::uint8_t> Serialize(bool keepExif, bool forceJfif, const JfifDensity& density);
    /// Writes Serialize's bytes to path (created or truncated; one retry after 500 ms).
    /// false when the file cannot be opened or written completely, or the list is empty.
    bool SaveFile(const std::filesystem::path& path, bool keepExif, bool forceJfif,
                  const JfifDensity& density);

    int Count() const { return static_cast<int>(sections_.size()); }
    bool HasImageData() const { return imageDataPresent_; }
    const std::vector<JpegSection>& Sections() const { return sections_; }
    std::vector<JpegSection>& Sections() { return sections_; }
    /// The first APP1 section beginning "Exif" among all but the last section, or null.
    JpegSection* FindExifSection();

private:
    std::vector<JpegSection> sections_;
    bool imageDataPresent_ = false;
    bool commentSeen_ = false;  // a comment section is in the list: later ones are dropped
};

/// True when the section's bytes after its length read "Exif".
bool IsExifSection(const JpegSection& section);

}  // namespace km::metadata
