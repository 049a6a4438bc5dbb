/*
 * Builds a preview of a skin around a photo by placing the frame bitmap's pieces itself. The
 * canvas is the photo grown by the art's margins. An opaque skin fills the canvas, draws the eight
 * pieces, then copies the photo on top. A transparent skin copies the photo onto white first, so
 * the frame's alpha lies over it. That frame is drawn either as eight pieces or as the whole
 * bitmap stretched across the canvas.
 */
#include "skin_preview.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/draw_scaled.h"

namespace km::tools {
namespace {

using platform::RectF;
using platform::RectI;

enum class Fill { Stretch, TileAcross, TileDown };

void DrawPiece(const platform::Bitmap& frame, RectI src, const platform::RasterView& dst, RectI to, Fill fill) {
    const auto draw = [&](RectI s, RectI d) {
        platform::DrawScaled(frame.View(), s, dst,
                             RectF{float(d.x), float(d.y), float(d.width), float(d.height)},
                             platform::Interpolation::HighQualityBilinear);
    };
    if (fill == Fill::Stretch) return draw(src, to);
    const bool across = fill == Fill::TileAcross;
    const int step = across ? src.width : src.height, length = across ? to.width : to.height;
    // Tiles repeat the whole piece, and the last tile is cropped, not squeezed. A length of 250
    // with a step of 100 draws 100, 100, then the first 50 pixels of the piece.
    for (int at = 0; at < length; at += step) {
        const int part = std::min(step, length - at);
        if (across) draw({src.x, src.y, part, src.height}, {to.x + at, to.y, part, to.height});
        else draw({src.x, src.y, src.width, part}, {to.x, to.y + at, to.width, part});
    }
}

void DrawPieces(const FrameArt& art, const platform::Bitmap& frame, const platform::RasterView& dst) {
    const int l = art.pieces.left, t = art.pieces.top, r = art.pieces.right, b = art.pieces.bottom;
    const int ew = art.edgeWidth, eh = art.edgeHeight, w = dst.width, h = dst.height;
    // A nonzero stretchMode tiles the four edge pieces, while zero stretches them. The corners are
    // always drawn at their own size.
    const Fill across = art.stretchMode ? Fill::TileAcross : Fill::Stretch;
    const Fill down = art.stretchMode ? Fill::TileDown : Fill::Stretch;
    // Source rectangles follow the bitmap's layout: corners of l x t and so on, with edges ew long
    // across and eh long down. Destination corners are pinned to the canvas corners, and edges
    // span what lies between them.
    DrawPiece(frame, {0, 0, l, t}, dst, {0, 0, l, t}, Fill::Stretch);
    DrawPiece(frame, {l, 0, ew, t}, dst, {l, 0, w - l - r, t}, across);
    DrawPiece(frame, {l + ew, 0, r, t}, dst, {w - r, 0, r, t}, Fill::Stretch);
    DrawPiece(frame, {0, t, l, eh}, dst, {0, t, l, h - t - b}, down);
    DrawPiece(frame, {l + ew, t, r, eh}, dst, {w - r, t, r, h - t - b}, down);
    DrawPiece(frame, {0, t + eh, l, b}, dst, {0, h - b, l, b}, Fill::Stretch);
    DrawPiece(frame, {l, t + eh, ew, b}, dst, {l, h - b, w - l - r, b}, across);
    DrawPiece(frame, {l + ew, t + eh, r, b}, dst, {w - r, h - b, r, b}, Fill::Stretch);
}

void CopyPhoto(imaging::PhotoBuffer& photo, const platform::RasterView& dst, int x, int y) {
    const platform::RasterView src = photo.View();
    // Three bytes per pixel, with no clipping: the photo must fit inside dst at (x, y).
    for (int row = 0; row < src.height; ++row)
        std::memcpy(dst.Row(y + row) + 3 * x, src.Row(row), static_cast<std::size_t>(src.width) * 3);
}

}  // namespace

imaging::PhotoBuffer ComposePreview(const SkinDesign& skin, const FrameArt& art,
                                    const platform::Bitmap& frame, imaging::PhotoBuffer& photo) {
    const Border& m = art.margins;
    imaging::PhotoBuffer canvas(photo.Width() + m.left + m.right, photo.Height() + m.top + m.bottom);
    const platform::RasterView view = canvas.View();
    if (skin.type.empty()) {
        // Reads the bitmap at pic_drawpt, which PaintFrameArt fills with the art's background for
        // opaque arts. The canvas is then filled with that colour before the pieces are drawn.
        const std::uint32_t c = frame.PixelArgb(m.left, m.top);
        canvas.Fill(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF);
        DrawPieces(art, frame, view);
        // Copied last, so the photo covers any part of a piece that reaches into the picture area.
        CopyPhoto(photo, view, m.left, m.top);
    } else {
        canvas.Fill(255, 255, 255);
        CopyPhoto(photo, view, m.left, m.top);
        if (skin.type == "transparent") {
            DrawPieces(art, frame, view);
        } else {
            // Skips the bitmap's outer one-pixel ring and maps the rest onto the canvas grown by
            // one pixel on every side.
            platform::DrawScaled(frame.View(), RectI{1, 1, frame.Width() - 2, frame.Height() - 2}, view,
                                 RectF{-1, -1, float(view.width + 2), float(view.height + 2)},
                                 platform::Interpolation::HighQualityBicubic);
        }
    }
    return canvas;
}

}  // namespace km::tools
