// make_skins: draws the frame skins that ship with kelvaMIRON and writes them, with their
// definition files, into a skin folder; also the frame page's sample photo, and previews of
// every skin drawn by the program's frame composition, for a look before committing. Run by
// hand; the output is committed.
//
//   make_skins <skin folder> [--photo <sample.jpg>] [--preview <folder>]
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "drawn_preview.h"
#include "engine/image_io.h"
#include "imaging/photo_buffer.h"
#include "photo_generator.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/image_encode.h"
#include "skin_designs.h"
#include "skin_files.h"

namespace fs = std::filesystem;
using namespace km;

namespace {

constexpr int kSamplePhotoSide = 130;  // what the help text recommends for the sample
constexpr std::uint32_t kSamplePhotoSeed = 2024;

bool WriteSamplePhoto(const fs::path& path) {
    imaging::PhotoBuffer photo = bench::MakePhotoLikePicture(kSamplePhotoSide, kSamplePhotoSide, kSamplePhotoSeed);
    return engine::SaveResultImage(photo, path, 0, 92);
}

// The sample photo as read back from its JPEG, three times enlarged, for a look.
bool WriteSamplePreview(const fs::path& photoPath, const fs::path& out) {
    const platform::Bitmap sample = engine::LoadSourceBitmap(photoPath, true);
    if (sample.IsEmpty()) return false;
    imaging::PhotoBuffer big(sample.Width() * 3, sample.Height() * 3);
    platform::DrawScaled(sample.View(), {0, 0, sample.Width(), sample.Height()}, big.View(),
                         {0, 0, float(big.Width()), float(big.Height())}, platform::Interpolation::NearestNeighbor);
    return platform::EncodePng(out / "sample_photo.png", big.View());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: make_skins <skin folder> [--photo <sample.jpg>] [--preview <folder>]\n";
        return 2;
    }
    const fs::path folder = argv[1];
    fs::path photoPath, previewFolder;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--photo") == 0) photoPath = argv[i + 1];
        else if (std::strcmp(argv[i], "--preview") == 0) previewFolder = argv[i + 1];
        else {
            std::cerr << "unknown option " << argv[i] << "\n";
            return 2;
        }
    }
    fs::create_directories(folder);
    const std::vector<tools::SkinDesign> skins = tools::ShippedSkinDesigns();
    for (const tools::SkinDesign& skin : skins) {
        if (!tools::WriteSkin(skin, folder)) return 1;
        std::cout << skin.stem << ".ini  " << skin.title << "\n";
    }
    if (!photoPath.empty() && !WriteSamplePhoto(photoPath)) {
        std::cerr << "cannot write " << photoPath << "\n";
        return 1;
    }
    if (!previewFolder.empty() && !tools::WriteDrawnPreviews(folder, previewFolder)) return 1;
    if (!previewFolder.empty() && !photoPath.empty() && !WriteSamplePreview(photoPath, previewFolder)) return 1;
    return 0;
}
