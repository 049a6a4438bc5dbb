/*
 * Builds the skin folder paths from the program folder, each ending in a separator, and maps a
 * frame file option to a definition file path.
 */
#include "skins/skin_folder.h"

#include "platform/paths.h"

namespace km::skins {

// The trailing "" appends an empty element so the path ends with a separator.
std::filesystem::path SkinFolder() { return platform::ProgramFolder() / "skin" / ""; }

std::filesystem::path ThumbnailFolder() { return SkinFolder() / "thumbnail" / ""; }

std::filesystem::path EnlargedFrameFolder() { return ThumbnailFolder() / "temp" / ""; }

// Parents before children, since each call creates a single level.
void CreateSkinFolders() {
    platform::CreateFolderOneLevel(SkinFolder());
    platform::CreateFolderOneLevel(ThumbnailFolder());
    platform::CreateFolderOneLevel(EnlargedFrameFolder());
}

std::filesystem::path ResolveSkinName(const std::string& name, const std::filesystem::path& skinFolder) {
    std::filesystem::path path(name);
    if (path.has_parent_path()) return path;
    // "classic" becomes skinFolder/classic.ini; "classic.in_" keeps its extension; "x/classic" was
    // already returned unchanged.
    if (!path.has_extension()) path += ".ini";
    return skinFolder / path;
}

}  // namespace km::skins
