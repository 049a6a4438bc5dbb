// make_skins: draws the frame skins that ship with kelvaMIRON and writes them, with their
// definition files, into a skin folder; also the frame page's sample photo, and previews of
// every skin around a photo for a look before committing. Run by hand; the output is committed.
//
//   make_skins <skin folder> [--photo <sample.jpg>] [--preview <folder>]
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/image_io.h"
#include "imaging/photo_buffer.h"
#include "photo_generator.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"
#include "skin_designs.h"
#include "skin_files.h"
#include "skin_preview.h"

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

// The four corners of a framed photo, 120 pixels each, three times enlarged: where joins show.
imaging::PhotoBuffer CornerZoom(imaging::PhotoBuffer& framed) {
    constexpr int kCrop = 120, kZoom = 3;
    imaging::PhotoBuffer zoom(2 * kCrop * kZoom + 8, 2 * kCrop * kZoom + 8);
    zoom.Fill(255, 0, 255);
    for (int corner = 0; corner < 4; ++corner) {
        const int sx = corner % 2 ? framed.Width() - kCrop : 0, sy = corner / 2 ? framed.Height() - kCrop : 0;
        const float dx = float(corner % 2 * (kCrop * kZoom + 8)), dy = float(corner / 2 * (kCrop * kZoom + 8));
        platform::DrawScaled(framed.View(), {sx, sy, kCrop, kCrop}, zoom.View(),
                             {dx, dy, float(kCrop * kZoom), float(kCrop * kZoom)},
                             platform::Interpolation::NearestNeighbor);
    }
    return zoom;
}

// Every skin around a landscape and a portrait photo, one PNG each, and a sheet of all of them.
bool WritePreviews(const std::vector<tools::SkinDesign>& skins, const fs::path& skinFolder, const fs::path& out) {
    fs::create_directories(out);
    imaging::PhotoBuffer landscape = bench::MakePhotoLikePicture(640, 427, 5);
    imaging::PhotoBuffer portrait = bench::MakePhotoLikePicture(427, 640, 6);
    constexpr int kCell = 300, kColumns = 6;
    const int rows = static_cast<int>((skins.size() * 2 + kColumns - 1) / kColumns);
    imaging::PhotoBuffer sheet(kCell * kColumns, kCell * rows);
    sheet.Fill(200, 200, 200);
    int cell = 0;
    for (const tools::SkinDesign& skin : skins) {
        for (int i = 0; i < 2; ++i, ++cell) {
            imaging::PhotoBuffer& photo = i == 0 ? landscape : portrait;
            const tools::FrameArt& art = skin.arts[skin.arts.size() > 1 ? i : 0];
            const platform::Bitmap frame = platform::DecodeImageFile(skinFolder / art.file);
            if (frame.IsEmpty()) {
                std::cerr << "cannot read back " << art.file << "\n";
                return false;
            }
            imaging::PhotoBuffer framed = tools::ComposePreview(skin, art, frame, photo);
            const std::string name = skin.stem + (i == 0 ? "_landscape" : "_portrait");
            platform::EncodePng(out / (name + ".png"), framed.View());
            platform::EncodePng(out / (name + "_corners.png"), CornerZoom(framed).View());
            const float scale = std::min(float(kCell - 16) / framed.Width(), float(kCell - 16) / framed.Height());
            const float w = framed.Width() * scale, h = framed.Height() * scale;
            const float x = (cell % kColumns) * kCell + (kCell - w) / 2, y = (cell / kColumns) * kCell + (kCell - h) / 2;
            platform::DrawScaled(framed.View(), {0, 0, framed.Width(), framed.Height()}, sheet.View(), {x, y, w, h},
                                 platform::Interpolation::HighQualityBicubic);
        }
    }
    return platform::EncodePng(out / "sheet.png", sheet.View());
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
    if (!previewFolder.empty() && !WritePreviews(skins, folder, previewFolder)) return 1;
    if (!previewFolder.empty() && !photoPath.empty() && !WriteSamplePreview(photoPath, previewFolder)) return 1;
    return 0;
}
