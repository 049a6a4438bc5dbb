// `kelvamiron-cli info`: a photo's shooting data as the Exif window lists it, or as JSON.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "metadata/photo_info.h"

namespace km::cli {

/// Where the thumbnail and the date lie inside the Exif block (from its TIFF header), if anywhere.
struct ExifPlacement {
    long thumbnailOffset = -1;  // -1: no thumbnail
    long dateTimeOffset = -1;   // -1: no date
};

/// One JSON object with every PhotoInfo field under its own name (absent values as null).
std::string PhotoInfoJson(const std::filesystem::path& file, bool readable,
                          const metadata::PhotoInfo& info, const ExifPlacement& placement);

/// Runs `info [--json] FILE...`; returns the exit status (1 when a file could not be read).
int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace km::cli
