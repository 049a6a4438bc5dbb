// Reads arbitrary bytes as the skin catalogue file "skin_v2.db" of a skin folder, then shows
// what a loaded catalogue shows (skin box items, properties, lookups) and writes it back.
// The folder's checksums come from the file's own header, as if the folder matched it, so the
// records are reached; the count is kept to what a folder holds, as the loader's count
// check is bounded by the folder and not by the file.
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

#include "frame_bitmap.h"
#include "scratch_folder.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_catalogue_file.h"

namespace {

using namespace km::skins;
using km::platform::UiLanguage;

constexpr std::uint32_t kMaxFolderFiles = 64;

const km::fuzz::ScratchFolder& Folder() {
    static const km::fuzz::ScratchFolder folder;
    return folder;
}

void Show(const SkinCatalogue& catalogue, UiLanguage language) {
    (void)SkinBoxItems(catalogue, language);
    for (const FrameSkin& skin : catalogue.skins) {
        (void)SkinPropertiesTitle(skin, language);
        (void)SkinPropertiesDetails(skin, language);
        (void)FindSkinIndex(catalogue, skin.definitionPath);
        (void)ThumbnailPath(skin.definitionPath);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto& folder = Folder();
    folder.Write("frame.bmp", km::fuzz::SmallFrameBitmap());
    const std::string usable = "[Info]\nver=1.0\ndirection=0\ntitle=Usable\n[Skin]\nfile=frame.bmp\n";
    const std::string unusable = "[Info]\nver=3\ndirection=0\n";
    folder.Write("usable.ini", usable);
    folder.Write("unusable.ini", unusable);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = Folder();
    const std::span<const std::uint8_t> file(data, size);
    const auto header = DecodeCatalogueHeader(file);
    FolderChecksums sums;
    if (header && header->fileCount <= kMaxFolderFiles)
        sums = {header->fileCount, header->dateSum, header->timeSum};
    const UiLanguage language = (size & 1) ? UiLanguage::Korean : UiLanguage::English;

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const auto catalogue = ReadSkinCatalogue(in, folder.Path() / "", sums, language);
    if (!catalogue) return 0;
    Show(*catalogue, language);
    std::vector<FrameSkin> sorted = catalogue->skins;
    SortSkinsByTitle(sorted);
    (void)EncodeCatalogue(*header, {}, sorted);
    return 0;
}
