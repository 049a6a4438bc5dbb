// Where a photo was taken and which camera took it: finding the GPS directory and taking it,
// with the camera's and the lens's serial numbers, out of an Exif block in place.
#pragma once
#include <cstdint>
#include <span>

namespace km::metadata {

/// True when the TIFF block (from its "II*\0"/"MM\0*" header on) has a GPS directory that
/// holds a latitude or a longitude.
bool CarriesLocation(std::span<const std::uint8_t> tiff);

/// Takes the GPS directory and the serial numbers (BodySerialNumber, LensSerialNumber,
/// CameraSerialNumber) out of the TIFF block in place: their entries leave their directories
/// and every byte they held, the GPS directory included, is overwritten with zeros. Every
/// other tag keeps its place and value. Returns how many entries were removed; a damaged
/// block is left as far as it could be read.
int RemoveLocationAndSerials(std::span<std::uint8_t> tiff);

}  // namespace km::metadata
