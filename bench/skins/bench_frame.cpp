// Frame benchmark: what a frame adds to converting a 3000 x 2000 photo to a 640-pixel result.
// The plain conversion is resizing the decoded source (ResizeSource) plus saving the JPEG. The
// frame step is the framed size, the canvas layout, DrawFrame and the picture copy; the framed
// conversion is all of it with the resize to the framed size and the save. Runs are interleaved
// so both sides see the same machine load; medians are reported.
//   bench_frame [runs] [folder for the framed results as PNG] [skin folder to frame with too]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../convert/photo_generator.h"
#include "engine/image_io.h"
#include "imaging/crop.h"
#include "imaging/resize.h"
#include "platform/graphics/image_encode.h"
#include "skins/frame_composition.h"

namespace fs = std::filesystem;
using namespace km;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

platform::Bitmap ToBitmap(const imaging::PhotoBuffer& photo) {
    platform::Bitmap bitmap(photo.Width(), photo.Height());
    for (int y = 0; y < photo.Height(); ++y) {
        const std::uint8_t* s = photo.RowData(photo.Height() - 1 - y);
        std::uint8_t* d = bitmap.Row(y);
        for (int x = 0; x < photo.Width(); ++x, s += 3, d += 4)
            d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
    }
    return bitmap;
}

// A 320 x 320 frame like a shipped one: 40-pixel corners and edges 240 long, carved in bands
// with a diagonal grain so tiling and resampling do real work. Transparent ones fade inwards.
skins::FrameSkin WriteSyntheticSkin(const fs::path& folder, const std::string& name,
                                    skins::FrameType type, int stretchMode) {
    platform::Bitmap art(320, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) {
            std::uint8_t* p = art.Row(y) + x * 4;
            const int edge = std::min(std::min(x, y), std::min(319 - x, 319 - y));
            const int grain = (x * 7 + y * 3) % 32;
            p[0] = static_cast<std::uint8_t>(60 + edge * 2 + grain);
            p[1] = static_cast<std::uint8_t>(90 + (edge % 12) * 8);
            p[2] = static_cast<std::uint8_t>(140 + grain * 3);
            p[3] = type == skins::FrameType::Opaque
                       ? 255
                       : static_cast<std::uint8_t>(std::max(0, 255 - edge * 6));
        }
    art.SetOpaque(type == skins::FrameType::Opaque);
    const fs::path bitmap = folder / (name + ".png");
    platform::EncodePngWithAlpha(bitmap, art.View());
    skins::FrameSkin skin;
    skin.version = "1.5";
    skin.title = name;
    skin.type = type;
    skins::FramePieces& p = skin.pieces[0];
    p.bitmapPath = bitmap;
    p.upLeft = p.upRight = p.btLeft = p.btRight = {40, 40};
    p.upMid = p.btMid = {240, 40};
    p.ctLeft = p.ctRight = {40, 240};
    p.extraSpace = {80, 80};
    p.picDrawPoint = {40, 40};
    p.stretchMode = stretchMode;
    return skin;
}

struct NamedSkin {
    std::string name;
    skins::FrameSkin skin;
};

std::vector<NamedSkin> ShippedSkins(const fs::path& folder) {
    std::vector<NamedSkin> found;
    if (folder.empty()) return found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".ini" || !skins::IsUsableSkin(entry.path(), folder / ""))
            continue;
        NamedSkin named{entry.path().stem().string(), {}};
        skins::ReadFrameSkin(named.skin, entry.path(), folder / "", false);
        found.push_back(std::move(named));
    }
    std::sort(found.begin(), found.end(),
              [](const NamedSkin& a, const NamedSkin& b) { return a.name < b.name; });
    return found;
}

// The frame step of the pipeline for one resized picture: cut to the framed size, lay out, compose.
imaging::PhotoBuffer FramePicture(imaging::PhotoBuffer picture,
                                  const skins::FramedPictureSize& size, skins::FrameSkin& skin,
                                  skins::FrameBitmapCache& cache) {
    imaging::CropToWidthOrHeight(picture, 0, size.pictureWidth, size.pictureHeight);
    return skins::ComposeFramedPicture(picture, skin, size.layout, cache);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const fs::path keep = argc > 2 ? fs::path(argv[2]) : fs::path();
    const fs::path shipped = argc > 3 ? fs::path(argv[3]) : fs::path();
    const fs::path work = fs::temp_directory_path() / "kelvamiron-bench-frame";
    fs::create_directories(work);
    if (!keep.empty()) fs::create_directories(keep);

    std::vector<NamedSkin> all = {
        {"opaque-tiled", WriteSyntheticSkin(work, "opaque-tiled", skins::FrameType::Opaque, 1)},
        {"opaque-stretched",
         WriteSyntheticSkin(work, "opaque-stretched", skins::FrameType::Opaque, 0)},
        {"transparent", WriteSyntheticSkin(work, "transparent", skins::FrameType::Transparent, 1)},
        {"transparent-fit",
         WriteSyntheticSkin(work, "transparent-fit", skins::FrameType::TransparentFit, 0)},
    };
    for (NamedSkin& s : ShippedSkins(shipped)) all.push_back(std::move(s));

    std::printf("3000 x 2000 photo to 640 pixels, %d interleaved runs, medians in ms\n", runs);
    std::printf("%-17s %9s %9s %9s %8s %9s %10s\n", "skin", "plain", "frame", "framed", "frame %",
                "1st frame", "canvas");
    for (int orientation = 0; orientation < 2; ++orientation) {
        const int sw = orientation == 0 ? 3000 : 2000, sh = orientation == 0 ? 2000 : 3000;
        const platform::Bitmap source = ToBitmap(bench::MakePhotoLikePicture(sw, sh, 7));
        const imaging::Size plainSize = imaging::ComputeTargetSize({}, sw, sh, sw >= sh);
        std::printf("%s\n", orientation == 0 ? "landscape" : "portrait");
        for (NamedSkin& named : all) {
            skins::FrameSkin& skin = named.skin;
            const auto size = skins::ComputeFramedPictureSize(skin, {640, 0, sw, sh, false, 0});
            if (!size) {
                std::printf("%-17s frame larger than 640\n", named.name.c_str());
                continue;
            }
            skins::FrameBitmapCache cache;
            imaging::PhotoBuffer canvas;
            std::vector<double> plain, frame, framed;
            double first = 0;
            for (int run = 0; run <= runs; ++run) {
                auto t = Clock::now();
                imaging::PhotoBuffer photo =
                    imaging::ResizeSource(source, plainSize.width, plainSize.height, 2, false);
                engine::SaveResultImage(photo, work / "plain.jpg", 0, 90);
                if (run > 0) plain.push_back(Ms(t));

                t = Clock::now();
                imaging::PhotoBuffer resized =
                    imaging::ResizeSource(source, size->resizeWidth, size->resizeHeight, 2, false);
                const auto f = Clock::now();
                const auto again =
                    skins::ComputeFramedPictureSize(skin, {640, 0, sw, sh, false, 0});
                canvas = FramePicture(std::move(resized), *again, skin, cache);
                const double frameMs = Ms(f);
                engine::SaveResultImage(canvas, work / "framed.jpg", 0, 90);
                if (run == 0)
                    first = frameMs;  // decodes the frame bitmap
                else
                    frame.push_back(frameMs), framed.push_back(Ms(t));
            }
            const double p = Median(plain), fr = Median(frame);
            std::printf("%-17s %9.2f %9.3f %9.2f %7.1f%% %9.2f %4d x %d\n", named.name.c_str(), p,
                        fr, Median(framed), 100.0 * fr / p, first, canvas.Width(), canvas.Height());
            if (!keep.empty())
                platform::EncodePng(keep / (named.name + (orientation == 0 ? "-h.png" : "-v.png")),
                                    canvas.View());
        }
    }
    // Photo-print mode: the 3000 x 2000 picture itself framed with frames enlarged 4 times; the
    // first photo writes the enlarged copy, later ones find it on disk and in the cache.
    std::printf("photo-print mode, 3000 x 2000 picture, frame enlarged x4\n");
    const imaging::PhotoBuffer big = bench::MakePhotoLikePicture(3000, 2000, 7);
    const fs::path enlarged = work / "temp";
    fs::create_directories(enlarged);
    for (NamedSkin& named : all) {
        skins::FrameBitmapCache cache;
        imaging::PhotoBuffer canvas;
        std::vector<double> ms;
        bool enlargedOnce = false;
        for (int run = 0; run <= runs; ++run) {
            const auto t = Clock::now();
            skins::FrameSkin skin = named.skin;  // enlarging changes the record; start afresh
            const int factor = skins::FrameEnlargeFactor(skin, big.Width(), big.Height(), true);
            const auto orientation = skins::FrameOrientationFor(big.Width(), big.Height());
            const bool isEnlarged = skins::EnlargeFrame(skin, orientation, factor, enlarged);
            const skins::FrameLayout layout =
                skins::LayoutFrameAround(skin, big.Width(), big.Height(), false);
            canvas = skins::ComposeFramedPicture(big, skin, layout, cache);
            ms.push_back(Ms(t));
            if (run == 0) enlargedOnce = isEnlarged;
        }
        const double first = ms.front();
        ms.erase(ms.begin());
        std::printf("%-17s first %.1f ms, then %.1f ms per photo; canvas %d x %d%s\n",
                    named.name.c_str(), first, Median(ms), canvas.Width(), canvas.Height(),
                    enlargedOnce ? "" : " (not enlarged)");
        if (!keep.empty()) {  // the upper-left corner at full size shows the enlarged pixels
            imaging::CropToWidthOrHeight(canvas, 2, 480, canvas.Height());
            imaging::CropToWidthOrHeight(canvas, 2, canvas.Width(), 320);
            platform::EncodePng(keep / (named.name + "-print-corner.png"), canvas.View());
        }
    }

    // The frames fitted to small squares, as the catalogue's thumbnails and the preview draw them.
    if (!keep.empty()) {
        for (NamedSkin& named : all) {
            for (const int side : {120, 40}) {
                imaging::PhotoBuffer square(side, side);
                square.Fill(0xC6, 0xD5, 0xFC);
                skins::FrameBitmapCache cache;
                skins::DrawFrame(square, named.skin, {0, 0, side, side}, cache);
                platform::EncodePng(keep / (named.name + "-" + std::to_string(side) + ".png"),
                                    square.View());
            }
        }
    }
    std::error_code error;
    fs::remove_all(work, error);
    return 0;
}
