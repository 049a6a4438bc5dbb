// The one entry through which the program fills PhotoInfo for a photo: the JPEG's (or a
// HEIF's, AVIF's or WebP's) Exif block, optionally its Exif thumbnail written to a file, and (through Exiv2) the lens name,
// the lens's focal and aperture range and whether the colours are sRGB.
#pragma once
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "metadata/photo_info.h"

namespace km::metadata {

/// Reads path into info; false when the file cannot be read as a JPEG, HEIF, AVIF or WebP
/// (info then holds only the file name, size and time) or, when extracting, when it has no
/// Exif thumbnail. A HEIF's or WebP's Exif block is read as a JPEG's would be.
/// info doubles as the cache: without extraction, a second call for the same path after a
/// complete read returns true at once, and the lens fields of a same-named earlier read
/// survive. extractThumbnail writes the thumbnail's bytes to thumbnailOut and stops there.
/// useExiv2 adds the lens texts and isSrgb (it stays 0 without it). Never throws.
bool ReadPhotoMetadata(const std::filesystem::path& path, bool extractThumbnail,
                       const std::filesystem::path& thumbnailOut, bool useExiv2, PhotoInfo& info);

/// The version of the linked libexiv2, e.g. "0.27.6": the lens names it knows depend on it.
std::string Exiv2Version();

/// "18-55mm f/3.5-5.6" from four rationals "18/1 55/1 35/10 56/10" (shortest and longest
/// focal length, widest f-number at each end); the f part is left out when an f-number is
/// not positive. Nothing when a token is missing or lacks "/", or a focal length is not positive.
std::optional<std::string> FormatLensRange(std::string_view fourRationals);

/// The kinds of lens text that metadata keys provide, in no particular order.
enum class LensKey {
    None,
    Lens,
    LensModel,
    LensType,
    LensId,
    NikonLensInfo,
    XmpLensInfo,
    ColorSpace
};

/// Which lens text a metadata key provides (matched by key suffix, ignoring case).
LensKey ClassifyLensKey(std::string_view key, bool isXmp);

/// The lens texts found while walking a photo's metadata; UTF-8.
struct LensCandidates {
    std::string lens, lensModel, lensType, lensId, nikonLensInfo, xmpLensInfo;
    std::string colorSpace;  // at most 31 characters

    /// Stores a key's value (printed, or raw for LensModel) as its kind wants it: Exif lens
    /// texts get "mm F" written as "mm f/", lens-info rationals are formatted. Later wins.
    void Store(LensKey kind, bool isXmp, std::string value);
    /// The first non-empty of lensModel, lens, lensType, xmpLensInfo, lensId, nikonLensInfo
    /// that names a lens, cut to 63 characters; empty when none does. A misread maker note
    /// prints ranges such as "1.3 - 0.0 mm" and unknown codes as "(0)": they never win.
    std::string Choose() const;
};

/// The lens text tidied: ".0" dropped ("18.0-55.0 mm" -> "18-55 mm"), then, beyond two
/// characters, " mm" -> "mm" and " - " -> "-".
std::string CleanLensText(std::string_view lensText);

struct LensRange {
    std::string text;  // e.g. "18-55mm f/3.5-5.6"
    int minFocal = 0;  // whole millimetres
    int maxFocal = 0;
};
/// The focal range at the first "mm" after a digit or space (else "/F", "/f") with the
/// aperture part up to the next space; nothing when the text names no such range.
std::optional<LensRange> FindLensRange(std::string_view lensText);
/// False when the text names a focal range that no lens has: an end below 1 mm, or the short
/// end beyond the long one. A text without a range is possible.
bool HasPossibleFocalRange(std::string_view lensText);

/// sRGB unless a profile is embedded that is not sRGB, or no profile is embedded and the
/// Exif colour space names something other than sRGB.
bool IsSrgbColorSpace(std::span<const std::uint8_t> iccProfile, std::string_view colorSpace);

}  // namespace km::metadata
