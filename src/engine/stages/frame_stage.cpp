#include "engine/stages/frame_stage.h"

#include "imaging/crop.h"
#include "skins/skin_folder.h"

namespace km::engine {

imaging::PhotoBuffer FramePhoto(imaging::PhotoBuffer photo, skins::FrameSkin& skin,
                                const std::optional<skins::FramedPictureSize>& framedSize,
                                const ConversionOptions& options, skins::FrameBitmapCache& bitmaps,
                                const platform::CancelToken& cancel) {
    if (framedSize) {
        // Sized inside the frame (already enlarged in photo-print mode): cut to the picture and
        // placed in the area the frame fitted to the result leaves.
        imaging::CropToWidthOrHeight(photo, options.cropArea, framedSize->pictureWidth, framedSize->pictureHeight,
                                     cancel);
        skins::FrameLayout layout = framedSize->layout;
        layout.pictureX = layout.pictureArea.left + (layout.pictureArea.width - photo.Width()) / 2;
        layout.pictureY = layout.pictureArea.top + (layout.pictureArea.height - photo.Height()) / 2;
        return skins::ComposeFramedPicture(photo, skin, layout, bitmaps, cancel);
    }
    const int factor = skins::FrameEnlargeFactor(skin, photo.Width(), photo.Height(), options.photoPrintMode != 0);
    const bool enlarged =
        factor >= 2 && skins::EnlargeFrame(skin, skins::FrameOrientationFor(photo.Width(), photo.Height()), factor,
                                           skins::EnlargedFrameFolder());
    const skins::FrameLayout layout =
        skins::LayoutFrameAround(skin, photo.Width(), photo.Height(), options.squareFrame != 0);
    imaging::PhotoBuffer canvas = skins::ComposeFramedPicture(photo, skin, layout, bitmaps, cancel);
    if (enlarged) skins::RestoreFramePieces(skin);  // the record holds the file's sizes again
    return canvas;
}

}  // namespace km::engine
