// Where a converted file goes and what it is called: the destination folder by folder
// mode, the name by naming scheme with prefix and postfix, the extension by file type.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/conversion_options.h"

namespace km::engine {

/// A calendar date; a clock that cannot be read leaves it at zeros.
struct LocalDate {
    int year = 0, month = 0, day = 0;
};

/// Today's local date, or zeros when the clock cannot be turned into local time.
LocalDate TodayLocalDate();

/// A source's shooting date and time ("YYYY:MM:DD HH:MM:SS"), "" when it has none.
using ShootingDateReader = std::function<std::string(const std::filesystem::path& source)>;

inline constexpr int kNamingSchemeCount = 21;

/// True when the scheme's name holds the running number (0-5, 8-10, 13-15, 17-19).
bool SchemeHasNumber(int scheme);

/// ".jpg", ".bmp", ".png", ".tif", ".webp" or ".avif" for fileType 0-5; "" for any other value.
std::string_view ExtensionForFileType(int fileType);
/// True for the file types written at the quality option: JPEG (0), WebP (4) and AVIF (5).
bool FileTypeTakesQuality(int fileType);

/// The destination folder of source, ending with '/'. folderMode 1 uses the source's
/// folder, 2 outputPath (plus the source's folder name with makeSubFolder), anything
/// else the first file's folder.
std::string DestinationFolder(const ConversionOptions& options,
                              const std::filesystem::path& firstFile,
                              const std::filesystem::path& source);

/// The result path of source, number counting from 0 (names show number + 1). Reads the
/// clock, and the shooting date only for schemes 11-20 with renaming on; touches no
/// files. A path past 260 characters is built all the same: the file system decides.
std::filesystem::path BuildOutputPath(const ConversionOptions& options,
                                      const std::filesystem::path& firstFile,
                                      const std::filesystem::path& source, int number);
/// The same with the date and the shooting-date reader given.
std::filesystem::path BuildOutputPath(const ConversionOptions& options,
                                      const std::filesystem::path& firstFile,
                                      const std::filesystem::path& source, int number,
                                      const LocalDate& today,
                                      const ShootingDateReader& readShootingDate);

}  // namespace km::engine
