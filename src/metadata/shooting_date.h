// The shooting date that output naming puts into file names.
#pragma once
#include <filesystem>
#include <string>

namespace km::metadata {

/// The photo's Exif date and time as "YYYY:MM:DD HH:MM:SS", or "" when it has none.
/// Until the Exif reader exists this always answers "" (no date), so the naming uses
/// its fallbacks; the Exif reader fills it in later.
std::string ReadShootingDateTime(const std::filesystem::path& source);

}  // namespace km::metadata
