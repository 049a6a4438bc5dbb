#include "skins/frame_composition.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

#include "imaging/box_resample.h"
#include "imaging/crop.h"
#include "platform/graphics/draw_scaled.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/image_encode.h"

namespace km::skins {
namespace {

using imaging::PhotoBuffer;

constexpr int At(FramePiece piece) { return static_cast<int>(piece); }

PieceSizes SizesOf(const FramePieces& p) {
    return {p.upLeft, p.upMid, p.upRight, p.ctLeft, p.ctRight, p.btLeft, p.btMid, p.btRight};
}

// Definition files are untrusted: sizes beyond the largest decodable bitmap (or negative) would
// only overflow sums and ask for giant pieces, so the drawing works on values clamped to it.
FramePieces Sanitized(const FramePieces& record) {
    constexpr int kMax = platform::kMaxDecodeSide;
    FramePieces p = record;
    for (PieceSize* size : {&p.upLeft, &p.upMid, &p.upRight, &p.ctLeft, &p.ctRight, &p.btLeft,
                            &p.btMid, &p.btRight}) {
        size->width = std::clamp(size->width, 0, kMax);
        size->height = std::clamp(size->height, 0, kMax);
    }
    for (FramePoint* point : {&p.extraSpace, &p.picDrawPoint}) {
        point->x = std::clamp(point->x, 0, kMax);
        point->y = std::clamp(point->y, 0, kMax);
    }
    return p;
}

constexpr bool IsEdge(int index) {
    return index == At(FramePiece::UpMid) || index == At(FramePiece::CtLeft) ||
           index == At(FramePiece::CtRight) || index == At(FramePiece::BtMid);
}

// Every edge is drawn at least one pixel thick and one pixel long.
void RaiseEdges(PieceSizes& sizes) {
    for (int i = 0; i < 8; ++i) {
        if (!IsEdge(i)) continue;
        sizes[i].width = std::max(1, sizes[i].width);
        sizes[i].height = std::max(1, sizes[i].height);
    }
}

// One row (corner, edge, corner) or one column of pieces, read along or across it.
struct Axis {
    int PieceSize::*along;
    int PieceSize::*across;
};
constexpr Axis kRow{&PieceSize::width, &PieceSize::height};
constexpr Axis kColumn{&PieceSize::height, &PieceSize::width};

void ResizeCorner(PieceSize& corner, int newAlong, Axis a) {
    if (corner.*a.along > 0) {
        corner.*a.across =
            static_cast<int>(std::int64_t{corner.*a.across} * newAlong / corner.*a.along);
    }
    corner.*a.along = newAlong;
}

// Shrinks the two corners of a line to share length with its edge, in their own proportion.
// The edge takes the parity of length so the corners split what is left without a stray pixel.
bool ShrinkLine(PieceSize& first, PieceSize& edge, PieceSize& last, int length, Axis a) {
    if (length >= first.*a.along + edge.*a.along + last.*a.along) return false;
    if ((edge.*a.along & 1) != (length & 1)) edge.*a.along += 1;
    const std::int64_t corners = std::int64_t{first.*a.along} + last.*a.along;
    const int share = std::max(0, length - edge.*a.along);
    const int newFirst =
        corners > 0 ? static_cast<int>(first.*a.along * std::int64_t{share} / corners) : 0;
    const int newLast = std::max(0, share - newFirst);
    ResizeCorner(first, newFirst, a);
    ResizeCorner(last, newLast, a);
    return true;
}

// The edges are too long to fit even twice: they are drawn 1 long.
void ReduceEdges(PieceSizes& s) {
    s[At(FramePiece::UpMid)].width = s[At(FramePiece::BtMid)].width = 1;
    s[At(FramePiece::CtLeft)].height = s[At(FramePiece::CtRight)].height = 1;
}

float Ratio(int now, int natural) {
    return natural != 0 ? static_cast<float>(now) / natural : 1.0f;
}

int ScaleLength(int length, float scale) {
    const float exact = std::min(static_cast<float>(length) * scale, 1e9f);
    int result = static_cast<int>(exact);
    if (exact - static_cast<float>(result) > 0.00001f) ++result;
    return result;
}

// Rows of the bottom-up buffers as shown, top row first.
const std::uint8_t* ShownRow(const PhotoBuffer& b, int y) { return b.RowData(b.Height() - 1 - y); }
std::uint8_t* ShownRow(PhotoBuffer& b, int y) { return b.RowData(b.Height() - 1 - y); }

// Premultiplied "over": the frame's colour plus what its alpha leaves of the canvas.
void BlendRow(const std::uint8_t* colour, const std::uint8_t* alpha, std::uint8_t* dst, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        const int v = colour[i] + (dst[i] * (255 - alpha[i]) + 127) / 255;
        dst[i] = static_cast<std::uint8_t>(std::min(255, v));
    }
}

// Copies (or blends, with alpha) the w x h block at (sx, sy) of colour to (x, y) of canvas,
// clipped to the canvas. False when cancel stopped it between rows.
bool PutPixels(const PhotoBuffer& colour, const PhotoBuffer* alpha, int sx, int sy, int w, int h,
               PhotoBuffer& canvas, int x, int y, const platform::CancelToken& cancel = {}) {
    if (x < 0) sx -= x, w += x, x = 0;
    if (y < 0) sy -= y, h += y, y = 0;
    w = std::min(w, canvas.Width() - x);
    h = std::min(h, canvas.Height() - y);
    if (w <= 0 || h <= 0) return true;
    for (int r = 0; r < h; ++r) {
        if (cancel.Requested()) return false;
        const std::uint8_t* from = ShownRow(colour, sy + r) + sx * 3;
        std::uint8_t* to = ShownRow(canvas, y + r) + x * 3;
        if (alpha)
            BlendRow(from, ShownRow(*alpha, sy + r) + sx * 3, to, w * 3);
        else
            std::memcpy(to, from, static_cast<std::size_t>(w) * 3);
    }
    return true;
}

void PutBlock(const FrameImage& image, int sx, int sy, int w, int h, PhotoBuffer& canvas, int x,
              int y) {
    PutPixels(image.colour, image.alpha.IsEmpty() ? nullptr : &image.alpha, sx, sy, w, h, canvas, x,
              y);
}

void PutWhole(const FrameImage& image, PhotoBuffer& canvas, int x, int y) {
    PutBlock(image, 0, 0, image.colour.Width(), image.colour.Height(), canvas, x, y);
}

PhotoBuffer CutBlock(const PhotoBuffer& from, PieceRect r) {
    PhotoBuffer block(r.width, r.height);
    for (int y = 0; y < r.height; ++y) {
        std::memcpy(ShownRow(block, y), ShownRow(from, r.top + y) + r.left * 3,
                    static_cast<std::size_t>(r.width) * 3);
    }
    return block;
}

// The piece at src resampled to width x height with the fixed-point box filter.
FrameImage ResampledPiece(const FrameImage& frame, PieceRect src, int width, int height) {
    FrameImage piece;
    piece.colour = imaging::BoxResample(CutBlock(frame.colour, src), width, height);
    if (!frame.alpha.IsEmpty())
        piece.alpha = imaging::BoxResample(CutBlock(frame.alpha, src), width, height);
    return piece;
}

// Copies of src side by side (or one under another) over dst, the last one cut.
void Tile(PhotoBuffer& canvas, const FrameImage& image, PieceRect src, PieceRect dst, bool across) {
    if (across) {
        for (int done = 0; done < dst.width; done += src.width) {
            PutBlock(image, src.left, src.top, std::min(src.width, dst.width - done), src.height,
                     canvas, dst.left + done, dst.top);
        }
    } else {
        for (int done = 0; done < dst.height; done += src.height) {
            PutBlock(image, src.left, src.top, src.width, std::min(src.height, dst.height - done),
                     canvas, dst.left, dst.top + done);
        }
    }
}

PieceRect ClipToImage(PieceRect r, int width, int height) {
    const int left = std::max(0, r.left), top = std::max(0, r.top);
    const int right = std::min(width, r.left + std::max(0, r.width));
    const int bottom = std::min(height, r.top + std::max(0, r.height));
    return {left, top, right - left, bottom - top};
}

FrameImage Prepare(platform::Bitmap bitmap, FrameType type) {
    FrameImage image;
    if (type != FrameType::TransparentFit) {
        const int w = bitmap.Width(), h = bitmap.Height();
        const bool withAlpha = type == FrameType::Transparent && !bitmap.IsOpaque();
        image.colour = PhotoBuffer(w, h);
        if (withAlpha) image.alpha = PhotoBuffer(w, h);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = bitmap.Row(y);
            std::uint8_t* c = ShownRow(image.colour, y);
            std::uint8_t* a = withAlpha ? ShownRow(image.alpha, y) : nullptr;
            for (int x = 0; x < w; ++x, s += 4, c += 3) {
                if (!a) {
                    c[0] = s[0], c[1] = s[1], c[2] = s[2];
                    continue;
                }
                for (int k = 0; k < 3; ++k)
                    c[k] = static_cast<std::uint8_t>((s[k] * s[3] + 127) / 255);
                a[0] = a[1] = a[2] = s[3];
                a += 3;
            }
        }
    }
    image.bitmap = std::move(bitmap);
    return image;
}

// Where the pieces are cut when fitting reduced the edges to 1: the record's edge lengths no
// longer lead to the right-hand and bottom pieces, so those are measured from the bitmap's own
// right and bottom, and each edge takes everything between its corners.
PieceRect ReducedSourceRect(const FramePieces& p, FramePiece piece, int bw, int bh) {
    switch (piece) {
        case FramePiece::UpLeft:
            return {0, 0, p.upLeft.width, p.upLeft.height};
        case FramePiece::UpMid:
            return {p.upLeft.width, 0, bw - p.upLeft.width - p.upRight.width, p.upMid.height};
        case FramePiece::UpRight:
            return {bw - p.upRight.width, 0, p.upRight.width, p.upRight.height};
        case FramePiece::CtLeft:
            return {0, p.upLeft.height, p.ctLeft.width, bh - p.upLeft.height - p.btLeft.height};
        case FramePiece::CtRight:
            return {bw - p.ctRight.width, p.upRight.height, p.ctRight.width,
                    bh - p.upRight.height - p.btRight.height};
        case FramePiece::BtLeft:
            return {0, bh - p.btLeft.height, p.btLeft.width, p.btLeft.height};
        case FramePiece::BtMid:
            return {p.btLeft.width, bh - p.btMid.height, bw - p.btLeft.width - p.btRight.width,
                    p.btMid.height};
        case FramePiece::BtRight:
            return {bw - p.btRight.width, bh - p.btRight.height, p.btRight.width, p.btRight.height};
    }
    return {};
}

struct Placement {
    FramePiece piece;
    PieceRect dst;
    PieceMode mode;
};

// Corners at their sizes in the four corners of the outer rectangle, edges between them.
std::array<Placement, 8> PlacePieces(const PieceSizes& d, const FrameDrawing& r, int stretchMode) {
    const PieceMode across = stretchMode != 0 ? PieceMode::TileHorizontally : PieceMode::Stretch;
    const PieceMode down = stretchMode != 0 ? PieceMode::TileVertically : PieceMode::Stretch;
    const PieceSize ul = d[0], um = d[1], ur = d[2], cl = d[3], cr = d[4], bl = d[5], bm = d[6],
                    br = d[7];
    const int x = r.x, y = r.y, w = r.width, h = r.height;
    return {{
        {FramePiece::UpLeft, {x, y, ul.width, ul.height}, PieceMode::Stretch},
        {FramePiece::UpMid,
         {x + ul.width, y, std::max(1, w - ul.width - ur.width), um.height},
         across},
        {FramePiece::UpRight, {x + w - ur.width, y, ur.width, ur.height}, PieceMode::Stretch},
        {FramePiece::CtLeft,
         {x, y + ul.height, cl.width, std::max(1, h - bl.height - ul.height)},
         down},
        {FramePiece::CtRight,
         {x + w - cr.width, y + ur.height, cr.width, std::max(1, h - br.height - ur.height)},
         down},
        {FramePiece::BtLeft, {x, y + h - bl.height, bl.width, bl.height}, PieceMode::Stretch},
        {FramePiece::BtMid,
         {x + bl.width, y + h - bm.height, std::max(1, w - br.width - bl.width), bm.height},
         across},
        {FramePiece::BtRight,
         {x + w - br.width, y + h - br.height, br.width, br.height},
         PieceMode::Stretch},
    }};
}

// False when cancel stopped it between pieces.
bool DrawPieces(PhotoBuffer& canvas, const FrameImage& image, const FramePieces& record,
                const PieceSizes& sizes, bool reduced, const FrameDrawing& drawing,
                const platform::CancelToken& cancel) {
    const FramePieces p = Sanitized(record);
    const int bw = image.colour.Width(), bh = image.colour.Height();
    for (const Placement& place : PlacePieces(sizes, drawing, p.stretchMode)) {
        if (cancel.Requested()) return false;
        const PieceRect src =
            reduced ? ReducedSourceRect(p, place.piece, bw, bh) : PieceSourceRect(p, place.piece);
        DrawFramePiece(canvas, image, place.dst, src, place.mode);
    }
    return true;
}

// False when cancel stopped it between rows.
bool FillRect(PhotoBuffer& canvas, PieceRect r, std::uint32_t rgb, const platform::CancelToken& cancel = {}) {
    r = ClipToImage(r, canvas.Width(), canvas.Height());
    for (int y = 0; y < r.height; ++y) {
        if (cancel.Requested()) return false;
        std::uint8_t* p = ShownRow(canvas, r.top + y) + r.left * 3;
        for (int x = 0; x < r.width; ++x, p += 3) {
            p[0] = static_cast<std::uint8_t>(rgb), p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    return true;
}

// transparent_fit: the image less its outermost pixels, one pixel beyond the rectangle all
// round. Scaling the whole image is the costly part of framing, and a batch draws it at one or
// two sizes, so the scaled image is kept: drawn once over black and once over white, the two
// give its premultiplied colour and how much of the canvas shows through. False when cancel
// stopped it; a half-made overlay is not kept.
bool DrawWholeImage(PhotoBuffer& canvas, FrameImage& image, const FrameDrawing& r,
                    const platform::CancelToken& cancel) {
    const platform::Bitmap& bitmap = image.bitmap;
    const platform::RectI src{1, 1, bitmap.Width() - 2, bitmap.Height() - 2};
    if (src.width <= 0 || src.height <= 0 || r.width <= 0 || r.height <= 0) return true;
    FittedOverlay& fitted = image.fitted;
    const int w = r.width + 2, h = r.height + 2;
    if (fitted.width != w || fitted.height != h) {
        const platform::RectF dst{0, 0, static_cast<float>(w), static_cast<float>(h)};
        fitted = {w, h, PhotoBuffer(w, h), PhotoBuffer(w, h)};
        const auto drop = [&fitted] {
            fitted = {};
            return false;
        };
        if (!FillRect(fitted.alpha, {0, 0, w, h}, 0xFFFFFF, cancel)) return drop();  // white underneath for now
        if (!platform::DrawScaled(bitmap.View(), src, fitted.colour.View(), dst,
                                  platform::Interpolation::HighQualityBicubic, 1.0f, cancel) ||
            !platform::DrawScaled(bitmap.View(), src, fitted.alpha.View(), dst,
                                  platform::Interpolation::HighQualityBicubic, 1.0f, cancel)) {
            return drop();
        }
        for (int y = 0; y < h; ++y) {
            if (cancel.Requested()) return drop();
            const std::uint8_t* black = fitted.colour.RowData(y);
            std::uint8_t* a = fitted.alpha.RowData(y);
            for (int i = 0; i < w * 3; ++i)
                a[i] = static_cast<std::uint8_t>(255 - std::clamp(a[i] - black[i], 0, 255));
        }
    }
    return PutPixels(fitted.colour, &fitted.alpha, 0, 0, w, h, canvas, r.x - 1, r.y - 1, cancel);
}

std::uint32_t ColourAt(const platform::Bitmap& bitmap, FramePoint point) {
    if (point.x < 0 || point.y < 0 || point.x >= bitmap.Width() || point.y >= bitmap.Height())
        return 0xFFFFFF;
    return bitmap.PixelArgb(point.x, point.y) & 0xFFFFFF;
}

bool CopyPhoto(const PhotoBuffer& photo, PhotoBuffer& canvas, int x, int y, const platform::CancelToken& cancel) {
    return PutPixels(photo, nullptr, 0, 0, photo.Width(), photo.Height(), canvas, x, y, cancel);
}

// a / b rounded half up, for positive numbers.
int RoundedRatio(std::int64_t a, std::int64_t b) {
    return b > 0 ? static_cast<int>((2 * a + b) / (2 * b)) : 0;
}

}  // namespace

FrameOrientation FrameOrientationFor(int pictureWidth, int pictureHeight) {
    return pictureWidth > pictureHeight ? FrameOrientation::Horizontal : FrameOrientation::Vertical;
}

FramePieces& PiecesFor(FrameSkin& skin, FrameOrientation orientation) {
    return skin.pieces[skin.direction == 1 && orientation == FrameOrientation::Vertical ? 1 : 0];
}

const FramePieces& PiecesFor(const FrameSkin& skin, FrameOrientation orientation) {
    return skin.pieces[skin.direction == 1 && orientation == FrameOrientation::Vertical ? 1 : 0];
}

PieceSize NaturalFrameSize(const FramePieces& pieces) {
    const FramePieces p = Sanitized(pieces);
    return {std::max(p.btLeft.width + p.btMid.width + p.btRight.width,
                     p.upLeft.width + p.upMid.width + p.upRight.width),
            std::max(p.upRight.height + p.ctRight.height + p.btRight.height,
                     p.upLeft.height + p.ctLeft.height + p.btLeft.height)};
}

namespace {

// FitFramePieces on pieces already sanitized, leaving every record alone; the sizing calls it
// for many outer rectangles.
FrameFit FitSanitized(const FramePieces& p, int outerWidth, int outerHeight) {
    FrameFit fit;
    fit.sizes = SizesOf(p);
    const PieceSize minimum = NaturalFrameSize(p);
    if (outerWidth >= minimum.width && outerHeight >= minimum.height) {
        RaiseEdges(fit.sizes);
        return fit;
    }
    PieceSizes& s = fit.sizes;
    auto& ul = s[At(FramePiece::UpLeft)];
    auto& ur = s[At(FramePiece::UpRight)];
    auto& bl = s[At(FramePiece::BtLeft)];
    auto& br = s[At(FramePiece::BtRight)];
    // height / minHeight > width / minWidth, multiplied out so a zero minimum cannot divide.
    if (std::int64_t{outerHeight} * minimum.width > std::int64_t{outerWidth} * minimum.height) {
        if (outerWidth < 2 * p.upMid.width || outerWidth < 2 * p.btMid.width)
            ReduceEdges(s), fit.reduced = true;
        // Each edge becomes as thick as the corner it starts from; one left at its own
        // thickness beside shrunk corners (a deep lower edge) would cover the picture.
        if (ShrinkLine(ul, s[At(FramePiece::UpMid)], ur, outerWidth, kRow)) {
            s[At(FramePiece::UpMid)].height = ul.height;
            s[At(FramePiece::CtLeft)].width = ul.width;
            s[At(FramePiece::CtRight)].width = ur.width;
        }
        if (ShrinkLine(bl, s[At(FramePiece::BtMid)], br, outerWidth, kRow)) {
            s[At(FramePiece::BtMid)].height = bl.height;
        }
    } else {
        if (outerHeight < 2 * p.ctLeft.height || outerHeight < 2 * p.ctRight.height)
            ReduceEdges(s), fit.reduced = true;
        if (ShrinkLine(ul, s[At(FramePiece::CtLeft)], bl, outerHeight, kColumn)) {
            s[At(FramePiece::CtLeft)].width = ul.width;
            s[At(FramePiece::UpMid)].height = ul.height;
            s[At(FramePiece::BtMid)].height = bl.height;
        }
        if (ShrinkLine(ur, s[At(FramePiece::CtRight)], br, outerHeight, kColumn)) {
            s[At(FramePiece::CtRight)].width = ur.width;
        }
    }
    fit.scaleX = Ratio(ul.width + ur.width, p.upLeft.width + p.upRight.width);
    fit.scaleY = Ratio(ul.height + bl.height, p.upLeft.height + p.btLeft.height);
    RaiseEdges(s);
    return fit;
}

}  // namespace

FrameFit FitFramePieces(FrameSkin& skin, FrameOrientation orientation, int outerWidth,
                        int outerHeight) {
    FramePieces& record = PiecesFor(skin, orientation);
    const FrameFit fit = FitSanitized(Sanitized(record), outerWidth, outerHeight);
    // The record itself keeps reduced edges 1 long, so the next fitting and the drawing see the
    // minimum (RestoreFramePieces undoes it).
    if (fit.reduced) record.upMid.width = record.btMid.width = record.ctLeft.height = record.ctRight.height = 1;
    return fit;
}

PieceSizes ScaledPieceSizes(const FramePieces& pieces, float scaleX, float scaleY) {
    PieceSizes sizes = SizesOf(Sanitized(pieces));
    for (PieceSize& size : sizes) {
        size.width = ScaleLength(size.width, scaleX);
        size.height = ScaleLength(size.height, scaleY);
    }
    RaiseEdges(sizes);
    return sizes;
}

FrameImage* FrameBitmapCache::Get(const std::filesystem::path& path, FrameType type) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return nullptr;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    if (error) return nullptr;
    Entry& entry = entries_[{path.string(), type}];
    if (!entry.filled || entry.fileSize != size || entry.fileTime != time) {
        ++decodes_;
        platform::Bitmap bitmap = platform::DecodeImageFile(path);
        entry = {true, size, time, std::nullopt};
        if (!bitmap.IsEmpty()) entry.image = Prepare(std::move(bitmap), type);
    }
    return entry.image ? &*entry.image : nullptr;
}

void DrawFramePiece(PhotoBuffer& canvas, const FrameImage& frame, PieceRect dst, PieceRect src,
                    PieceMode mode) {
    if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0) return;
    // A piece as large as any bitmap we decode comes from a broken definition (its sizes were
    // clamped to that side), not a frame: resampling it would take gigabytes for nothing.
    if (dst.width >= platform::kMaxDecodeSide || dst.height >= platform::kMaxDecodeSide) return;
    src = ClipToImage(src, frame.colour.Width(), frame.colour.Height());
    if (src.width <= 0 || src.height <= 0) return;
    if (src.width == dst.width && src.height == dst.height) {
        PutBlock(frame, src.left, src.top, src.width, src.height, canvas, dst.left, dst.top);
        return;
    }
    const bool across = mode == PieceMode::TileHorizontally;
    if (mode != PieceMode::Stretch) {
        const bool sameThickness = across ? src.height == dst.height : src.width == dst.width;
        if (sameThickness) return Tile(canvas, frame, src, dst, across);
        const bool shorter = across ? dst.width < src.width : dst.height < src.height;
        if (!shorter) {
            // Only the thickness changes; the copies then keep the piece's own length.
            const FrameImage piece = across ? ResampledPiece(frame, src, src.width, dst.height)
                                            : ResampledPiece(frame, src, dst.width, src.height);
            const PieceRect whole{0, 0, piece.colour.Width(), piece.colour.Height()};
            return Tile(canvas, piece, whole, dst, across);
        }
    }
    PutWhole(ResampledPiece(frame, src, dst.width, dst.height), canvas, dst.left, dst.top);
}

FrameDrawResult DrawFrame(PhotoBuffer& canvas, FrameSkin& skin, const FrameDrawing& drawing,
                          FrameBitmapCache& cache, const platform::CancelToken& cancel) {
    FramePieces& pieces = PiecesFor(skin, drawing.orientation);
    FrameImage* image = cache.Get(pieces.bitmapPath, skin.type);
    if (!image) return {};
    FrameDrawResult result{true, ColourAt(image->bitmap, pieces.picDrawPoint)};
    bool finished = true;
    if (skin.type == FrameType::TransparentFit) {
        finished = DrawWholeImage(canvas, *image, drawing, cancel);
    } else if (drawing.scaleX <= 0 || drawing.scaleY <= 0) {
        const FrameFit fit =
            FitFramePieces(skin, drawing.orientation, drawing.width, drawing.height);
        finished = DrawPieces(canvas, *image, pieces, fit.sizes, fit.reduced, drawing, cancel);
    } else {
        const PieceSizes sizes = ScaledPieceSizes(pieces, drawing.scaleX, drawing.scaleY);
        finished = DrawPieces(canvas, *image, pieces, sizes, drawing.piecesReduced, drawing, cancel);
    }
    result.cancelled = !finished;
    if (!drawing.enlarged) RestoreFramePieces(skin);
    return result;
}

void RestoreFramePieces(FrameSkin& skin) {
    if (skin.definitionPath.empty()) return;  // a record built in memory has nothing to go back to
    ReadFrameSkin(skin, skin.definitionPath, skin.definitionPath.parent_path() / "", true);
}

namespace {

// The pieces fitted to an outer rectangle whose side `along` is the length, and the picture area
// they leave, read along and across that side.
struct FramedArea {
    FrameFit fit;
    int along = 0, across = 0;
};

class FramedAreas {
public:
    FramedAreas(const FramePieces& pieces, bool lengthOnWidth, int length)
        : p_(pieces), onWidth_(lengthOnWidth), length_(length) {}

    FramedArea At(int outerAcross) const {
        FramedArea a;
        a.fit = onWidth_ ? FitSanitized(p_, length_, outerAcross)
                         : FitSanitized(p_, outerAcross, length_);
        const float scaleAlong = onWidth_ ? a.fit.scaleX : a.fit.scaleY;
        const float scaleAcross = onWidth_ ? a.fit.scaleY : a.fit.scaleX;
        const int extraAlong = onWidth_ ? p_.extraSpace.x : p_.extraSpace.y;
        const int extraAcross = onWidth_ ? p_.extraSpace.y : p_.extraSpace.x;
        a.along = length_ - static_cast<int>(static_cast<float>(extraAlong) * scaleAlong);
        a.across = outerAcross - static_cast<int>(static_cast<float>(extraAcross) * scaleAcross);
        return a;
    }

    // From this outer size across on, the frame's natural size across fits, so only the length
    // decides the scales: the area across then grows one for one with the outer.
    int SteadyFrom() const {
        const PieceSize natural = NaturalFrameSize(p_);
        return (onWidth_ ? natural.height : natural.width) + 1;
    }

private:
    const FramePieces& p_;
    bool onWidth_;
    int length_;
};

// Where the length went and what the frame leaves for the picture.
struct Framing {
    bool onWidth = true;
    int outerAcross = 0;
    FramedArea area;
};

// The frame is larger than the length when it leaves the picture less than this share of it.
constexpr int kMinPictureShare = 10;

int PictureWidth(const Framing& f) { return f.onWidth ? f.area.along : f.area.across; }
int PictureHeight(const Framing& f) { return f.onWidth ? f.area.across : f.area.along; }

bool LeavesRoom(int pictureWidth, int pictureHeight, int length) {
    return pictureWidth > 0 && pictureHeight > 0 &&
           std::int64_t{std::max(pictureWidth, pictureHeight)} * kMinPictureShare >= length;
}

bool LeavesRoom(const Framing& f, int length) {
    return LeavesRoom(f.area.along, f.area.across, length);
}

// A landscape source must not become a portrait picture, nor the other way round.
bool KeepsOrientation(int pictureWidth, int pictureHeight, int sourceWidth, int sourceHeight) {
    if (sourceWidth > sourceHeight) return pictureWidth >= pictureHeight;
    if (sourceWidth < sourceHeight) return pictureWidth <= pictureHeight;
    return true;
}

// A picture must show at least this share of the photo; the rest is cut to fill it. A print
// cut to a ratio was asked to be cut, so its window need only hold half of that ratio's shape.
constexpr double kMinShownShare = 0.75;
constexpr double kMinWindowShare = 0.5;

// How much of a shapeWidth x shapeHeight picture shows when it is cut to fill pw x ph.
double ShownShare(std::int64_t pw, std::int64_t ph, std::int64_t shapeWidth, std::int64_t shapeHeight) {
    const double wide = static_cast<double>(pw * shapeHeight), high = static_cast<double>(ph * shapeWidth);
    return std::min(wide, high) / std::max(wide, high);
}

// Keeps the best framing offered: the largest picture among those whose shape is the source's
// as closely as whole pixels allow (at most half a pixel off); failing any, the one that shows
// the most of the photo. A frame shrunk to fit changes its thickness in jumps, so a tiny exact
// picture must not win over a large one that is just as exact. A picture that would show less
// than three quarters of the photo (the rest cut to fill it) is not framed at all.
class FramingChoice {
public:
    FramingChoice(int sourceWidth, int sourceHeight) : w_(sourceWidth), h_(sourceHeight) {}

    void Offer(const Framing& f) {
        const std::int64_t pw = PictureWidth(f), ph = PictureHeight(f);
        const double shown = ShownShare(pw, ph, w_, h_);
        if (shown < kMinShownShare) return;
        // How far the picture's shorter side is from the source's shape, in pixels.
        const bool exact =
            std::abs(static_cast<double>(pw * h_ - ph * w_)) / static_cast<double>(std::max(w_, h_)) <= 0.5;
        const std::int64_t area = pw * ph;
        const bool better =
            !best_ || (exact && !bestExact_) ||
            (exact == bestExact_ &&
             (exact ? area > bestArea_ : shown > bestShown_ || (shown == bestShown_ && area > bestArea_)));
        if (!better) return;
        best_ = f;
        bestExact_ = exact;
        bestShown_ = shown;
        bestArea_ = area;
    }
    const std::optional<Framing>& Best() const { return best_; }

private:
    std::int64_t w_, h_;
    std::optional<Framing> best_;
    bool bestExact_ = false;
    double bestShown_ = 0;
    std::int64_t bestArea_ = 0;
};

// Offers every outer size across within lo..hi. While the frame is shrunk the scales change with
// every outer size, so each is tried; past that the area across grows one for one with the
// outer and the sizes that fit the shape best are computed.
void OfferAcross(const FramedAreas& areas, bool onWidth, const FramedPictureRequest& r, int lo,
                 int hi, FramingChoice& choice) {
    const int w = r.sourceWidth, h = r.sourceHeight;
    const auto offer = [&](int outerAcross) {
        if (outerAcross < lo || outerAcross > hi) return;
        const Framing f{onWidth, outerAcross, areas.At(outerAcross)};
        if (LeavesRoom(f, r.length) && KeepsOrientation(PictureWidth(f), PictureHeight(f), w, h))
            choice.Offer(f);
    };
    const int steady = areas.SteadyFrom();
    for (int across = lo; across <= std::min(hi, steady); ++across) offer(across);
    if (hi > steady) {
        const FramedArea a = areas.At(steady);
        const int frame = steady - a.across;
        const int ideal = frame + RoundedRatio(std::int64_t{a.along} * (onWidth ? h : w), onWidth ? w : h);
        for (const int across : {ideal - 1, ideal, ideal + 1})
            if (across > steady) offer(across);
    }
}

// The crop ratio the outer rectangle takes, if cropping to one.
std::optional<imaging::CropRatio> OuterRatio(const FramedPictureRequest& r) {
    if (!r.cropEnabled || r.cropRatio < 0 ||
        r.cropRatio >= static_cast<int>(imaging::kCropRatios.size())) {
        return std::nullopt;
    }
    const imaging::CropRatio& ratio = imaging::kCropRatios[static_cast<std::size_t>(r.cropRatio)];
    if (ratio.longPart <= 0 || ratio.shortPart <= 0) return std::nullopt;
    return ratio;
}

std::optional<Framing> FrameAtRatio(const FramePieces& p, const FramedPictureRequest& r,
                                    bool onWidth, const imaging::CropRatio& ratio) {
    const std::int64_t l = r.length;
    const int across = static_cast<int>(r.axis == 0 ? l * ratio.shortPart / ratio.longPart
                                                    : l * ratio.longPart / ratio.shortPart);
    const Framing f{onWidth, across, FramedAreas(p, onWidth, r.length).At(across)};
    if (across <= 0 || !LeavesRoom(f, r.length)) return std::nullopt;
    // The print takes the ratio; the window the frame leaves in it must still be near that
    // ratio and, unless the print is square, the same way round as the photo.
    const int pw = PictureWidth(f), ph = PictureHeight(f);
    const bool square = ratio.longPart == ratio.shortPart;
    if (!square && !KeepsOrientation(pw, ph, r.sourceWidth, r.sourceHeight)) return std::nullopt;
    const int outerWidth = onWidth ? r.length : across, outerHeight = onWidth ? across : r.length;
    if (ShownShare(pw, ph, outerWidth, outerHeight) < kMinWindowShare) return std::nullopt;
    return f;
}

// L on either side within the axis's rule (the long side, or the short one): the source's own
// side wins unless the other one frames the picture better.
std::optional<Framing> FrameToShape(const FramePieces& p, const FramedPictureRequest& r,
                                    bool naturalOnWidth) {
    constexpr int kLongest = 1 << 20;
    const int lo = r.axis == 0 ? 1 : r.length, hi = r.axis == 0 ? r.length : kLongest;
    FramingChoice choice(r.sourceWidth, r.sourceHeight);
    for (const bool onWidth : {naturalOnWidth, !naturalOnWidth})
        OfferAcross(FramedAreas(p, onWidth, r.length), onWidth, r, lo, hi, choice);
    return choice.Best();
}

}  // namespace

std::optional<FramedPictureSize> ComputeFramedPictureSize(const FrameSkin& skin,
                                                          const FramedPictureRequest& r) {
    const int w = r.sourceWidth, h = r.sourceHeight, length = r.length;
    if (w <= 0 || h <= 0 || length <= 0) return std::nullopt;
    const FrameOrientation orientation = FrameOrientationFor(w, h);
    const FramePieces p = Sanitized(PiecesFor(skin, orientation));
    const std::optional<imaging::CropRatio> ratio = OuterRatio(r);
    // The side that gets L follows the resize rule: a square source gives it to the height.
    const bool naturalOnWidth = (r.axis == 0 && h < w) || (r.axis == 1 && w < h);

    std::optional<Framing> framing;
    if (r.squareFrame) {
        const Framing square{true, length, FramedAreas(p, true, length).At(length)};
        if (LeavesRoom(square, length)) framing = square;
    } else if (ratio) {
        framing = FrameAtRatio(p, r, naturalOnWidth, *ratio);
    } else {
        framing = FrameToShape(p, r, naturalOnWidth);
    }
    if (!framing) return std::nullopt;  // the frame is larger than L
    const FramedArea& area = framing->area;
    const bool onWidth = framing->onWidth;
    const int areaWidth = onWidth ? area.along : area.across;
    const int areaHeight = onWidth ? area.across : area.along;

    FramedPictureSize size;
    size.outerWidth = onWidth ? length : framing->outerAcross;
    size.outerHeight = onWidth ? framing->outerAcross : length;
    size.pictureWidth = areaWidth;
    size.pictureHeight = areaHeight;
    if (r.squareFrame) {
        // The picture keeps its own shape (or the crop ratio's) inside the square area.
        const bool wide = w >= h;
        const int shapeWidth = ratio ? (wide ? ratio->longPart : ratio->shortPart) : w;
        const int shapeHeight = ratio ? (wide ? ratio->shortPart : ratio->longPart) : h;
        if (std::int64_t{shapeWidth} * areaHeight >= std::int64_t{shapeHeight} * areaWidth) {
            size.pictureHeight =
                std::max(1, RoundedRatio(std::int64_t{areaWidth} * shapeHeight, shapeWidth));
        } else {
            size.pictureWidth =
                std::max(1, RoundedRatio(std::int64_t{areaHeight} * shapeWidth, shapeHeight));
        }
        if (!LeavesRoom(size.pictureWidth, size.pictureHeight, length)) return std::nullopt;
    }

    // Cover the picture with the source's shape; the side that sticks out is cut.
    const int pictureAlong = onWidth ? size.pictureWidth : size.pictureHeight;
    const int pictureAcross = onWidth ? size.pictureHeight : size.pictureWidth;
    const int sourceAlong = onWidth ? w : h, sourceAcross = onWidth ? h : w;
    const int impliedAlong = static_cast<int>(std::int64_t{pictureAcross} * sourceAlong / sourceAcross);
    int resizeAlong = pictureAlong, resizeAcross = pictureAcross;
    const bool alongIsCut = impliedAlong >= pictureAlong;
    if (alongIsCut) {
        resizeAlong = impliedAlong;
    } else {
        resizeAcross = RoundedRatio(std::int64_t{pictureAlong} * sourceAcross, sourceAlong);
    }
    size.resizeWidth = onWidth ? resizeAlong : resizeAcross;
    size.resizeHeight = onWidth ? resizeAcross : resizeAlong;
    size.limit = alongIsCut == onWidth ? FrameLimit::Width : FrameLimit::Height;

    FrameLayout& layout = size.layout;
    layout.orientation = orientation;
    layout.canvasWidth = size.outerWidth;
    layout.canvasHeight = size.outerHeight;
    layout.scaleX = area.fit.scaleX;
    layout.scaleY = area.fit.scaleY;
    layout.piecesReduced = area.fit.reduced;
    layout.fittedToCanvas = true;
    layout.pictureArea = {static_cast<int>(static_cast<float>(p.picDrawPoint.x) * layout.scaleX),
                          static_cast<int>(static_cast<float>(p.picDrawPoint.y) * layout.scaleY),
                          areaWidth, areaHeight};
    layout.pictureX = layout.pictureArea.left + (areaWidth - size.pictureWidth) / 2;
    layout.pictureY = layout.pictureArea.top + (areaHeight - size.pictureHeight) / 2;
    return size;
}

FrameLayout LayoutFrameAround(const FrameSkin& skin, int pictureWidth, int pictureHeight,
                              bool squareFrame) {
    FrameLayout layout;
    layout.orientation = FrameOrientationFor(pictureWidth, pictureHeight);
    const int side = std::max(pictureWidth, pictureHeight);
    const int areaWidth = squareFrame ? side : pictureWidth,
              areaHeight = squareFrame ? side : pictureHeight;
    FrameSkin work = skin;  // fitting may shorten the record's edges; the caller's stays as read
    const FrameFit fit = FitFramePieces(work, layout.orientation, areaWidth, areaHeight);
    const FramePieces p = Sanitized(PiecesFor(skin, layout.orientation));
    layout.scaleX = fit.scaleX;
    layout.scaleY = fit.scaleY;
    layout.piecesReduced = fit.reduced;
    layout.canvasWidth =
        areaWidth + static_cast<int>(static_cast<float>(p.extraSpace.x) * fit.scaleX);
    layout.canvasHeight =
        areaHeight + static_cast<int>(static_cast<float>(p.extraSpace.y) * fit.scaleY);
    layout.pictureArea = {static_cast<int>(static_cast<float>(p.picDrawPoint.x) * fit.scaleX),
                          static_cast<int>(static_cast<float>(p.picDrawPoint.y) * fit.scaleY),
                          areaWidth, areaHeight};
    // A picture smaller than the square sits in its middle.
    layout.pictureX = layout.pictureArea.left + (areaWidth - pictureWidth) / 2;
    layout.pictureY = layout.pictureArea.top + (areaHeight - pictureHeight) / 2;
    return layout;
}

PhotoBuffer ComposeFramedPicture(const PhotoBuffer& photo, FrameSkin& skin,
                                 const FrameLayout& layout, FrameBitmapCache& cache,
                                 const platform::CancelToken& cancel) {
    PhotoBuffer canvas(layout.canvasWidth, layout.canvasHeight);
    if (!FillRect(canvas, {0, 0, canvas.Width(), canvas.Height()}, 0xFFFFFF, cancel)) return {};
    // Pieces fitted to the canvas are fitted again there, to the same sizes.
    const FrameDrawing drawing{0,
                               0,
                               layout.canvasWidth,
                               layout.canvasHeight,
                               layout.orientation,
                               layout.fittedToCanvas ? -1.0f : layout.scaleX,
                               layout.fittedToCanvas ? -1.0f : layout.scaleY,
                               layout.piecesReduced,
                               false};
    if (skin.type == FrameType::Opaque) {
        const FrameDrawResult frame = DrawFrame(canvas, skin, drawing, cache, cancel);
        if (frame.cancelled || !FillRect(canvas, layout.pictureArea, frame.background, cancel) ||
            !CopyPhoto(photo, canvas, layout.pictureX, layout.pictureY, cancel)) {
            return {};
        }
    } else if (!CopyPhoto(photo, canvas, layout.pictureX, layout.pictureY, cancel) ||
               DrawFrame(canvas, skin, drawing, cache, cancel).cancelled) {
        return {};
    }
    return canvas;
}

int FrameEnlargeFactor(const FrameSkin& skin, int pictureWidth, int pictureHeight,
                       bool photoPrintMode) {
    if (!photoPrintMode || skin.type == FrameType::TransparentFit) return 1;
    const int factor = std::min(6, std::max(pictureWidth, pictureHeight) / 750);
    return factor < 2 ? 1 : factor;
}

namespace {

bool HasPngExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".png";
}

// The whole bitmap first, for whatever no piece covers, then every piece on its own: samples
// repeat at a piece's own edges, so no piece picks up colour from its neighbour and the piece
// borders stay where the multiplied sizes put them.
void DrawEnlarged(const platform::Bitmap& bitmap, const FramePieces& p, int factor,
                  PhotoBuffer& big, std::uint32_t background) {
    std::vector<PieceRect> regions{{0, 0, bitmap.Width(), bitmap.Height()}};
    for (int k = 0; k < 8; ++k) {
        const PieceRect r = ClipToImage(PieceSourceRect(p, static_cast<FramePiece>(k)),
                                        bitmap.Width(), bitmap.Height());
        if (r.width > 0 && r.height > 0) regions.push_back(r);
    }
    for (const PieceRect& r : regions) {
        const PieceRect scaled{r.left * factor, r.top * factor, r.width * factor,
                               r.height * factor};
        FillRect(big, scaled, background);
        platform::DrawScaled(bitmap.View(), {r.left, r.top, r.width, r.height}, big.View(),
                             {static_cast<float>(scaled.left), static_cast<float>(scaled.top),
                              static_cast<float>(scaled.width), static_cast<float>(scaled.height)},
                             platform::Interpolation::HighQualityBicubic);
    }
}

// Enlarged by bicubic interpolation piece by piece. Drawn over black and over white, a frame
// with alpha gives its premultiplied colour and its alpha back for the PNG copy.
bool WriteEnlargedCopy(const platform::Bitmap& bitmap, const FramePieces& pieces, int factor,
                       const std::filesystem::path& file) {
    const int w = bitmap.Width() * factor, h = bitmap.Height() * factor;
    PhotoBuffer overBlack(w, h);
    DrawEnlarged(bitmap, pieces, factor, overBlack, 0x000000);
    if (bitmap.IsOpaque()) {
        return HasPngExtension(file) ? platform::EncodePng(file, overBlack.View())
                                     : platform::EncodeBmp(file, overBlack.View());
    }
    PhotoBuffer overWhite(w, h);
    DrawEnlarged(bitmap, pieces, factor, overWhite, 0xFFFFFF);
    platform::Bitmap big(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* black = ShownRow(overBlack, y);
        const std::uint8_t* white = ShownRow(overWhite, y);
        std::uint8_t* d = big.Row(y);
        for (int x = 0; x < w; ++x, black += 3, white += 3, d += 4) {
            const int alpha = 255 - std::clamp(white[1] - black[1], 0, 255);
            for (int c = 0; c < 3; ++c) {
                d[c] = static_cast<std::uint8_t>(
                    alpha > 0 ? std::min(255, (black[c] * 255 + alpha / 2) / alpha) : 0);
            }
            d[3] = static_cast<std::uint8_t>(alpha);
        }
    }
    big.SetOpaque(false);
    // Alpha needs PNG; the decoder goes by content, so the copy keeps the bitmap's name.
    return platform::EncodePngWithAlpha(file, big.View());
}

void MultiplyPieces(FramePieces& p, int factor) {
    for (PieceSize* size : {&p.upLeft, &p.upMid, &p.upRight, &p.ctLeft, &p.ctRight, &p.btLeft,
                            &p.btMid, &p.btRight}) {
        size->width *= factor;
        size->height *= factor;
    }
    for (FramePoint* point : {&p.extraSpace, &p.picDrawPoint}) {
        point->x *= factor;
        point->y *= factor;
    }
}

}  // namespace

bool EnlargeFrame(FrameSkin& skin, FrameOrientation orientation, int factor,
                  const std::filesystem::path& cacheFolder) {
    if (factor < 2) return false;
    FramePieces& p = PiecesFor(skin, orientation);
    const std::optional<platform::ImageSize> natural = platform::ProbeImageFile(p.bitmapPath);
    if (!natural) return false;
    const std::int64_t width = std::int64_t{natural->width} * factor,
                       height = std::int64_t{natural->height} * factor;
    // Over the budget the frame keeps its natural size: no failure of the file.
    if (!platform::FitsPixelLimit(width, height)) return false;
    const std::filesystem::path copy = cacheFolder / p.bitmapPath.filename();
    const std::optional<platform::ImageSize> cached = platform::ProbeImageFile(copy);
    if (!cached || cached->width != width || cached->height != height) {
        const platform::Bitmap bitmap = platform::DecodeImageFile(p.bitmapPath);
        if (bitmap.IsEmpty()) return false;
        std::filesystem::path part = copy;
        part += ".part";
        std::error_code error;
        if (!WriteEnlargedCopy(bitmap, Sanitized(p), factor, part)) {
            std::filesystem::remove(part, error);
            return false;
        }
        std::filesystem::rename(part, copy, error);
        if (error) return false;
    }
    p = Sanitized(p);  // multiplied, sizes from a hostile definition could overflow
    MultiplyPieces(p, factor);
    p.bitmapPath = copy;
    return true;
}

}  // namespace km::skins
