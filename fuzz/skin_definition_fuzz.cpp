// Reads arbitrary bytes as a frame skin definition file, then uses the skin as a conversion
// does: usability check, piece rectangles, the layout around a small picture, the composition
// (when the canvas stays small: huge claimed frames are the pixel budget's business, not this
// target's), and reading the pieces again.
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame_bitmap.h"
#include "scratch_folder.h"
#include "imaging/photo_buffer.h"
#include "skins/frame_composition.h"
#include "skins/frame_skin.h"

namespace {

using namespace km::skins;

constexpr std::int64_t kMaxComposedPixels = 1 << 20;

const km::fuzz::ScratchFolder& Folder() {
    static const km::fuzz::ScratchFolder folder;
    return folder;
}

void UsePieces(const FramePieces& pieces) {
    for (int piece = 0; piece <= static_cast<int>(FramePiece::BtRight); ++piece)
        (void)PieceSourceRect(pieces, static_cast<FramePiece>(piece));
    (void)NaturalFrameSize(pieces);
}

void Compose(FrameSkin& skin, int width, int height, bool square, FrameBitmapCache& cache) {
    const FrameLayout layout = LayoutFrameAround(skin, width, height, square);
    if (layout.canvasWidth <= 0 || layout.canvasHeight <= 0 ||
        std::int64_t{layout.canvasWidth} * layout.canvasHeight > kMaxComposedPixels)
        return;
    km::imaging::PhotoBuffer photo(width, height);
    (void)ComposeFramedPicture(photo, skin, layout, cache);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::vector<std::uint8_t> bitmap = km::fuzz::SmallFrameBitmap();
    for (const char* name : {"frame.bmp", "horz.bmp", "vert.bmp"}) Folder().Write(name, bitmap);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = Folder();
    const auto definition = folder.Write("skin.ini", std::span(data, size));
    const auto skinFolder = folder.Path() / "";
    (void)IsUsableSkin(definition, skinFolder);
    FrameSkin skin;
    ReadFrameSkin(skin, definition, skinFolder, false);
    for (const FramePieces& pieces : skin.pieces) UsePieces(pieces);

    FrameBitmapCache cache;
    Compose(skin, 24, 16, false, cache);
    Compose(skin, 16, 24, true, cache);
    FrameFit fit = FitFramePieces(skin, FrameOrientationFor(7, 5), 7, 5);
    (void)fit;
    RestoreFramePieces(skin);
    ReadFrameSkin(skin, definition, skinFolder, true);
    return 0;
}
