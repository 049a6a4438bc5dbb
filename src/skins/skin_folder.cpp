#include "skins/skin_folder.h"

#include "platform/paths.h"

namespace km::skins {

std::filesystem::path SkinFolder() { return platform::ProgramFolder() / "skin" / ""; }

std::filesystem::path ThumbnailFolder() { return SkinFolder() / "thumbnail" / ""; }

std::filesystem::path EnlargedFrameFolder() { return ThumbnailFolder() / "temp" / ""; }

void CreateSkinFolders() {
    platform::CreateFolderOneLevel(SkinFolder());
    platform::CreateFolderOneLevel(ThumbnailFolder());
    platform::CreateFolderOneLevel(EnlargedFrameFolder());
}

}  // namespace km::skins
