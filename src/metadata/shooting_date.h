// The shooting date that output naming puts into file names.
#pragma once
#include <filesystem>
#include <string>

namespace km::metadata {

/// The photo's Exif date and time as "YYYY:MM:DD HH:MM:SS" (DateTimeOriginal, else
/// DateTime), or "" when it has none or cannot be read.
std::string ReadShootingDateTime(const std::filesystem::path& source);

}  // namespace km::metadata
