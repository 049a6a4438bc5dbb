// The few maker-note values the program shows: Canon camera settings, shot info and owner
// name; Nikon ISO and its short texts. Both parsers stay inside the bytes they are given.
#pragma once
#include <cstdint>
#include <span>

#include "metadata/photo_info.h"

namespace km::metadata {

/// Canon note: a little-endian directory whose value offsets count from the TIFF header.
void ParseCanonMakerNote(std::span<const std::uint8_t> note, std::span<const std::uint8_t> tiff,
                         PhotoInfo& info);

/// Nikon note beginning "Nik" with its own TIFF header at byte 10.
void ParseNikonMakerNote(std::span<const std::uint8_t> note, PhotoInfo& info);

}  // namespace km::metadata
