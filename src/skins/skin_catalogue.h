// The list of installed frame skins. Reading every definition file and drawing every thumbnail
// at each start would be slow, so the list is cached in "skin_v2.db" in the skin folder, with a
// 120 x 120 JPEG thumbnail per skin in its "thumbnail" subfolder. The cache is trusted only
// while the folder's "*.ini" count and last-write-time sums still match it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "imaging/photo_buffer.h"
#include "platform/ui_language.h"
#include "skins/frame_skin.h"

namespace km::skins {

/// The skins offered by the skin box: [0] is "No Frame" (empty paths), then the usable skins
/// sorted by title.
struct SkinCatalogue {
    std::vector<FrameSkin> skins;
    bool loaded = false;
};

/// One "*.ini" file with its last-write time (local time) folded into the two checksum terms.
struct DefinitionFile {
    std::filesystem::path path;
    std::uint32_t dateValue = 0;  // day + (year mod 100) * 400 + month * 31, month 1..12
    std::uint32_t timeValue = 0;  // seconds + minutes * 60 + hours * 3600
};

/// What the catalogue file's header is compared with.
struct FolderChecksums {
    std::uint32_t fileCount = 1;  // definition files + 1
    std::uint32_t dateSum = 0;
    std::uint32_t timeSum = 0;    // both sums wrap at 32 bits, as the file stores them
    friend bool operator==(const FolderChecksums&, const FolderChecksums&) = default;
};

/// The regular files of skinFolder whose extension is ".ini" (any letter case), sorted by name.
std::vector<DefinitionFile> ListDefinitionFiles(const std::filesystem::path& skinFolder);
/// The checksum terms of one file's last-write time; zeros when it cannot be read.
DefinitionFile DescribeDefinitionFile(const std::filesystem::path& path);
/// Count and sums over the files.
FolderChecksums ComputeFolderChecksums(const std::vector<DefinitionFile>& files);

/// The catalogue read from skinFolder/"skin_v2.db", or nothing when it is missing, damaged or
/// stale (count or sums differ, an unusable file has become usable, a record is short): then
/// it must be rebuilt. Counts are checked against the folder before anything is allocated.
std::optional<SkinCatalogue> LoadSkinCatalogue(const std::filesystem::path& skinFolder,
                                               platform::UiLanguage language);

/// The same from an open catalogue file, compared with sums already computed for skinFolder.
std::optional<SkinCatalogue> ReadSkinCatalogue(std::istream& file,
                                               const std::filesystem::path& skinFolder,
                                               const FolderChecksums& sums,
                                               platform::UiLanguage language);

/// Writes a JPEG file at the given quality; the engine passes its result saver.
using ThumbnailEncoder =
    std::function<bool(imaging::PhotoBuffer& picture, const std::filesystem::path& path,
                       int quality)>;

/// How the loader window (or the command line) follows and stops a rebuild. Both are called on
/// the rebuilding thread; either may be empty.
struct RebuildCallbacks {
    std::function<void(int percent)> progress;  // 0..100, never decreasing
    std::function<bool()> cancelRequested;      // polled after each definition file
};

enum class RebuildStatus { Written, WriteFailed, Cancelled };

struct RebuildResult {
    RebuildStatus status = RebuildStatus::Cancelled;
    SkinCatalogue catalogue;  // loaded unless cancelled
};

/// Reads every definition file, draws each usable skin's thumbnail (none when encodeJpeg is
/// empty) and writes "skin_v2.db". Cancelled: the catalogue file is deleted and the result's
/// catalogue is empty. Safe to run on a worker thread: it touches nothing but its arguments.
RebuildResult RebuildSkinCatalogue(const std::filesystem::path& skinFolder,
                                   platform::UiLanguage language,
                                   const ThumbnailEncoder& encodeJpeg,
                                   const RebuildCallbacks& callbacks);

/// The catalogue a rebuild would make, read from the definition files alone: no thumbnail and
/// no catalogue file is written (for a run that must leave the disk as it is).
SkinCatalogue ScanSkinCatalogue(const std::filesystem::path& skinFolder, platform::UiLanguage language);

/// The definition file's folder + "thumbnail/" + its name without extension + ".jpg".
std::filesystem::path ThumbnailPath(const std::filesystem::path& definitionPath);

/// Draws the skin's landscape frame, fitted, over a 120 x 120 square (white, or 0xFCD5C6 light
/// blue for a transparent skin), leaves the record's piece sizes as the definition file has
/// them, replaces any old thumbnail and saves the square as JPEG quality 90. False when nothing
/// was saved; a frame bitmap that cannot be read leaves the square plain.
bool MakeSkinThumbnail(const std::filesystem::path& thumbnailPath, FrameSkin& skin,
                       const ThumbnailEncoder& encodeJpeg);

/// Titles starting with "[" first, then the others; within each, ascending regardless of case.
bool TitleSortsBefore(const std::string& a, const std::string& b);
/// Sorts skins[1...] by title, leaving "No Frame" first.
void SortSkinsByTitle(std::vector<FrameSkin>& skins);

/// The skin box items: "No Frame" in the UI language, then each skin's title (Korean UI) or
/// definition file name without extension (English UI).
std::vector<std::string> SkinBoxItems(const SkinCatalogue& catalogue,
                                      platform::UiLanguage language);

/// The index of the skin whose definition path equals frameFile regardless of case; 0 ("No
/// Frame") when none does or frameFile is empty.
int FindSkinIndex(const SkinCatalogue& catalogue, const std::filesystem::path& frameFile);

/// The properties window's title line: "Frame Title : " + title, or its Korean form.
std::string SkinPropertiesTitle(const FrameSkin& skin, platform::UiLanguage language);
/// The properties window's details, lines ended by "\r\n": direction, transparency and the
/// files (definition, bitmaps), or "None" for "No Frame" (the record without a definition path).
std::string SkinPropertiesDetails(const FrameSkin& skin, platform::UiLanguage language);

enum class HideResult { Hidden, NoFrameSelected, RenameFailed };

/// Renames skins[index]'s definition file to the extension ".in_" (refusing to replace an
/// existing file), removes the record and updates "skin_v2.db" in place so that the next start
/// does not rebuild: file count - 1, the hidden file's terms taken off the sums. Index 0 or out
/// of range: NoFrameSelected. The caller asks the user first and clears "FrameFile" afterwards.
HideResult HideSelectedSkin(SkinCatalogue& catalogue, int index,
                            const std::filesystem::path& skinFolder);

/// The Korean-only warning shown when the skin folder holds no definition file at all.
std::string NoSkinFilesWarning(const std::filesystem::path& skinFolder);

}  // namespace km::skins
