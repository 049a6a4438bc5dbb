// Where skins live: the skin folder beside the program, its thumbnails and cached frames.
#pragma once
#include <filesystem>
#include <string>

namespace km::skins {

/// The program folder + "skin/".
std::filesystem::path SkinFolder();
/// SkinFolder() + "thumbnail/": the catalogue's 120 x 120 thumbnails.
std::filesystem::path ThumbnailFolder();
/// ThumbnailFolder() + "temp/": frames enlarged for photo-print mode.
std::filesystem::path EnlargedFrameFolder();
/// Creates the three folders, one level at a time (failures are ignored).
void CreateSkinFolders();
/// The definition file a frameFile option names: a path as it is, or a name in skinFolder
/// (".ini" added when it has no extension).
std::filesystem::path ResolveSkinName(const std::string& name, const std::filesystem::path& skinFolder);

}  // namespace km::skins
