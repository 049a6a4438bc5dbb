// Where a photo was taken and which camera took it: finding the GPS directories, place names
// and serial numbers of an Exif block (and of the XMP and IPTC data beside it, by their keys),
// and taking them out of an Exif block in place.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace km::metadata {

/// What a photo's metadata tells of its place and its camera; bits of PhotoInfo::locationKinds.
enum LocationKind : int {
    kLocationGps = 1,      // a GPS directory with anything beyond its version (a position, an area text, ...)
    kLocationPlaces = 2,   // place names: city, state, country, landmark, sub-location
    kLocationSerials = 4,  // serial numbers of the camera or the lens
};

/// The kinds the TIFF block (from its "II*\0"/"MM\0*" header on) holds by itself: a GPS
/// directory linked from IFD0, the Exif directory or IFD1, the serial number tags, and the same
/// inside the Exif block of its own thumbnail. Maker notes are read by their keys (below).
int FindLocationInExif(std::span<const std::uint8_t> tiff);
/// True when FindLocationInExif finds a GPS directory.
bool CarriesLocation(std::span<const std::uint8_t> tiff);

/// The kind a metadata key (Exiv2's names: "Exif.Canon.SerialNumber", "Xmp.exif.GPSLatitude",
/// "Iptc.Application2.City", ...) stands for with a non-empty value; 0 for any other key.
int LocationKindOfKey(std::string_view key);

/// Takes out of the TIFF block in place: every GPS directory (linked from IFD0, the Exif
/// directory or IFD1), the serial numbers (BodySerialNumber, LensSerialNumber,
/// CameraSerialNumber), the maker note (a camera maker's own block, where serial numbers and
/// place names hide in forms of every maker's own), and the metadata segments of the thumbnail
/// picture (its own Exif with its own GPS). Removed entries leave their directories and every
/// byte they held is overwritten with zeros; every other tag keeps its place and value, and the
/// thumbnail stays a whole picture. Returns how many entries and segments were removed; a
/// damaged block is left as far as it could be read.
int RemoveLocationAndSerials(std::span<std::uint8_t> tiff);

}  // namespace km::metadata
