// The program's name written into the Exif "Software" tag of a carried-over Exif block,
// shortened to fit the room the source left so that no offset in the block moves.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace km::metadata {

/// The stamp for a value that holds `characters` characters: "kelvaMIRON23" from 12 up,
/// shorter forms down to "k23" for 3, and "" for fewer.
std::string_view SoftwareStampFor(int characters);

/// Rewrites the Software tag (0x0131) of IFD0 of an Exif APP1 section (data beginning with
/// its length bytes) in place: the value is zeroed and the stamp for (count - 1) characters
/// copied in. Format, count and every offset stay. false, with nothing written, when the tag
/// is missing, its directory is malformed or its value lies outside the section.
bool StampSoftwareTag(std::span<std::uint8_t> section);

}  // namespace km::metadata
