// The catalogue's thumbnails: a skin's landscape frame drawn over a 120 x 120 square.
#include <new>
#include <system_error>

#include "skins/frame_composition.h"
#include "skins/skin_catalogue.h"

namespace km::skins {
namespace {

constexpr int kThumbnailSide = 120;
constexpr int kThumbnailQuality = 90;

}  // namespace

bool MakeSkinThumbnail(const std::filesystem::path& thumbnailPath, FrameSkin& skin,
                       const ThumbnailEncoder& encodeJpeg) {
    if (!encodeJpeg) return false;
    imaging::PhotoBuffer square(kThumbnailSide, kThumbnailSide);
    // Transparent skins sit on light blue (0xFCD5C6 as blue-green-red) so their holes show.
    if (skin.type == FrameType::Opaque) square.Fill(0xFF, 0xFF, 0xFF);
    else square.Fill(0xFC, 0xD5, 0xC6);
    {
        // A cache of its own: the frame bitmaps are released as soon as the square is drawn.
        FrameBitmapCache bitmaps;
        FrameDrawing drawing;
        drawing.width = kThumbnailSide;
        drawing.height = kThumbnailSide;
        drawing.orientation = FrameOrientation::Horizontal;
        // Fitting may shrink the record's piece sizes; drawing reads them back from the file.
        try {
            DrawFrame(square, skin, drawing, bitmaps);
        } catch (const std::bad_alloc&) {
            // Pieces asking for more than the picture budget: the square stays plain, as for a
            // bitmap that cannot be read, and the record gets the file's sizes back.
            RestoreFramePieces(skin);
        }
    }
    std::error_code ignored;
    std::filesystem::remove(thumbnailPath, ignored);
    return encodeJpeg(square, thumbnailPath, kThumbnailQuality);
}

}  // namespace km::skins
