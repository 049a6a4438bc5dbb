/*
 * Frames generated photos with every .ini skin in a folder and writes the results as PNGs for
 * inspection. Each skin is read, laid out around four test shapes and composed by the program's
 * own frame code, and each result is saved. Landscape and portrait shots also get an enlarged view
 * of their corners. Every skin also gets a 120 x 120 thumbnail. Each picture is shrunk into one
 * cell of a contact sheet with one row per skin, and the sheet is written last. One bitmap cache
 * is shared by all skins.
 */
#include "drawn_preview.h"

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "photo_generator.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/image_encode.h"
#include "skins/frame_composition.h"
#include "skins/frame_skin.h"

namespace km::tools {
namespace fs = std::filesystem;

namespace {

// One test photo size. squareFrame is passed as the last argument of LayoutFrameAround.
struct Shot {
    const char* name;
    int width, height;
    bool squareFrame;
};
// Four shots plus the thumbnail make five pictures per skin, which matches the five sheet columns
// in WriteDrawnPreviews.
constexpr Shot kShots[] = {{"landscape", 640, 427, false},
                           {"portrait", 427, 640, false},
                           {"square", 640, 427, true},
                           {"sample", 130, 130, false}};

// The frame alone on a white 120 x 120 square, fitted to it: what the skin list shows.
imaging::PhotoBuffer Thumbnail(skins::FrameSkin& skin, skins::FrameBitmapCache& cache) {
    imaging::PhotoBuffer square(120, 120);
    square.Fill(255, 255, 255);
    skins::FrameDrawing drawing;
    drawing.width = drawing.height = 120;
    skins::DrawFrame(square, skin, drawing, cache);
    return square;
}

// The four corners of a framed photo, 120 pixels each, three times enlarged: where joins show.
imaging::PhotoBuffer CornerZoom(imaging::PhotoBuffer& framed) {
    constexpr int kCrop = 120, kZoom = 3, kGap = 8;
    // Two zoomed crops and a gap on each axis: 2 * 120 * 3 + 8 = 728 pixels square. The magenta
    // fill shows only in the gaps.
    imaging::PhotoBuffer zoom(2 * kCrop * kZoom + kGap, 2 * kCrop * kZoom + kGap);
    zoom.Fill(255, 0, 255);
    for (int corner = 0; corner < 4; ++corner) {
        // corner % 2 selects the right side and corner / 2 the bottom. Corner 3 of a 640 x 427
        // picture crops from (520, 307) and lands at (368, 368). The picture must be at least 120
        // pixels each way.
        const int sx = corner % 2 ? framed.Width() - kCrop : 0, sy = corner / 2 ? framed.Height() - kCrop : 0;
        const float dx = float(corner % 2 * (kCrop * kZoom + kGap)), dy = float(corner / 2 * (kCrop * kZoom + kGap));
        platform::DrawScaled(framed.View(), {sx, sy, kCrop, kCrop}, zoom.View(),
                             {dx, dy, float(kCrop * kZoom), float(kCrop * kZoom)},
                             platform::Interpolation::NearestNeighbor);
    }
    return zoom;
}

void AddToSheet(imaging::PhotoBuffer& sheet, imaging::PhotoBuffer& picture, int cell, int cellSize, int columns) {
    // Fits the picture into the cell less a 12-pixel margin and never enlarges it. A 700 x 487
    // picture in a 240 cell scales by 228 / 700 and becomes about 228 x 159.
    const float scale = std::min(1.0f, std::min(float(cellSize - 12) / picture.Width(), float(cellSize - 12) / picture.Height()));
    const float w = picture.Width() * scale, h = picture.Height() * scale;
    // Cells are numbered row by row, and the picture is centred in its cell.
    const float x = (cell % columns) * cellSize + (cellSize - w) / 2, y = (cell / columns) * cellSize + (cellSize - h) / 2;
    platform::DrawScaled(picture.View(), {0, 0, picture.Width(), picture.Height()}, sheet.View(), {x, y, w, h},
                         platform::Interpolation::HighQualityBicubic);
}

}  // namespace

bool WriteDrawnPreviews(const fs::path& skinFolder, const fs::path& out) {
    fs::create_directories(out);
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(skinFolder))
        if (entry.path().extension() == ".ini") files.push_back(entry.path());
    // Sorting fixes the row order of the sheet regardless of directory order.
    std::sort(files.begin(), files.end());
    constexpr int kCell = 240, kColumns = 5;
    // One 240-pixel row per skin file.
    imaging::PhotoBuffer sheet(kCell * kColumns, kCell * static_cast<int>(files.size()));
    sheet.Fill(200, 200, 200);
    skins::FrameBitmapCache cache;
    int row = 0;
    for (const fs::path& file : files) {
        skins::FrameSkin skin;
        skins::ReadFrameSkin(skin, file, skinFolder / "", false);
        const std::string stem = file.stem().string();
        int column = 0;
        for (const Shot& shot : kShots) {
            imaging::PhotoBuffer photo = bench::MakePhotoLikePicture(shot.width, shot.height, 5);
            const skins::FrameLayout layout = skins::LayoutFrameAround(skin, shot.width, shot.height, shot.squareFrame);
            imaging::PhotoBuffer framed = skins::ComposeFramedPicture(photo, skin, layout, cache);
            const fs::path name = out / (stem + "_" + shot.name);
            // A failed main PNG stops the whole run with false.
            if (!platform::EncodePng(name.string() + ".png", framed.View())) return false;
            // Of kShots, only landscape and portrait pass this test, because square is excluded
            // and sample is 130 pixels.
            if (!shot.squareFrame && shot.width >= 240 && shot.height >= 240)
                platform::EncodePng(name.string() + "_corners.png", CornerZoom(framed).View());
            // The post-increment puts the shots in cells 0 to 3 of the row, leaving cell 4 for the
            // thumbnail.
            AddToSheet(sheet, framed, row * kColumns + column++, kCell, kColumns);
        }
        imaging::PhotoBuffer thumb = Thumbnail(skin, cache);
        platform::EncodePng(out / (stem + "_thumbnail.png"), thumb.View());
        AddToSheet(sheet, thumb, row * kColumns + column, kCell, kColumns);
        ++row;
    }
    return platform::EncodePng(out / "sheet.png", sheet.View());
}

}  // namespace km::tools
