// Frame composition: fitting a skin's eight border pieces to a rectangle, drawing them on the
// canvas, and the sizes of the picture and of the canvas around it. Pieces are cut from the
// skin's frame bitmap; corners keep their size, edges are stretched or tiled between them.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "imaging/photo_buffer.h"
#include "platform/cancel_token.h"
#include "platform/graphics/raster.h"
#include "skins/frame_skin.h"

namespace km::skins {

/// Which pieces a picture uses: pieces[1] only for direction-1 skins and Vertical.
enum class FrameOrientation : int { Horizontal = 1, Vertical = 2 };

/// Horizontal for a picture wider than high, otherwise Vertical (a square picture is Vertical).
FrameOrientation FrameOrientationFor(int pictureWidth, int pictureHeight);

/// The pieces of skin that orientation uses.
FramePieces& PiecesFor(FrameSkin& skin, FrameOrientation orientation);
const FramePieces& PiecesFor(const FrameSkin& skin, FrameOrientation orientation);

/// Destination sizes of the eight pieces, in FramePiece order.
using PieceSizes = std::array<PieceSize, 8>;

/// The smallest outer rectangle that shows every piece at its natural size.
PieceSize NaturalFrameSize(const FramePieces& pieces);

/// The pieces fitted to an outer rectangle.
struct FrameFit {
    bool reduced = false;  // true: the edges had to be reduced to their minimum
    float scaleX = 1, scaleY = 1;
    PieceSizes sizes{};
};

/// Fits the pieces of orientation to outerWidth x outerHeight: natural sizes when the rectangle
/// is at least NaturalFrameSize, otherwise the corners of the tighter side shrink to share it.
/// When even the edges do not fit twice, the record's four edge lengths are set to 1 (reduced);
/// RestoreFramePieces reads them back. Edges in sizes are at least 1 x 1.
FrameFit FitFramePieces(FrameSkin& skin, FrameOrientation orientation, int outerWidth,
                        int outerHeight);

/// Natural sizes times the scales (widths by scaleX, heights by scaleY), truncated and raised by
/// 1 when the dropped fraction exceeds 0.00001; edges are at least 1 x 1.
PieceSizes ScaledPieceSizes(const FramePieces& pieces, float scaleX, float scaleY);

/// How an edge fills its destination.
enum class PieceMode : int { Stretch = 0, TileHorizontally = 1, TileVertically = 2 };

/// A transparent_fit image as drawn over one outer size, kept for the next photo of that size.
struct FittedOverlay {
    int width = 0, height = 0;    // the outer rectangle plus one pixel all round
    imaging::PhotoBuffer colour;  // premultiplied, as drawn over black
    imaging::PhotoBuffer alpha;   // per channel: 255 less what shows through of the canvas
};

/// A frame bitmap prepared for drawing.
struct FrameImage {
    platform::Bitmap bitmap;      // as decoded: straight alpha, rows top-down
    imaging::PhotoBuffer colour;  // its colours, premultiplied by alpha when alpha is kept
    imaging::PhotoBuffer alpha;   // empty: drawn opaque; otherwise alpha in all three channels
    FittedOverlay fitted;         // transparent_fit only
};

/// Decoded frame bitmaps, kept for a batch so a skin is decoded once rather than per photo.
/// A file that changed on disk (size or time) is decoded again.
class FrameBitmapCache {
public:
    /// The frame at path prepared for type (opaque pieces, pieces with alpha, or the whole
    /// image); nullptr when the file cannot be read or decoded. Owned by the cache.
    FrameImage* Get(const std::filesystem::path& path, FrameType type);
    void Clear() { entries_.clear(); }
    /// How many times a file was decoded since the cache was made.
    int DecodeCount() const { return decodes_; }

private:
    struct Entry {
        bool filled = false;
        std::uintmax_t fileSize = 0;
        std::filesystem::file_time_type fileTime{};
        std::optional<FrameImage> image;  // none: the file did not decode
    };
    std::map<std::pair<std::string, FrameType>, Entry> entries_;
    int decodes_ = 0;
};

/// Draws src of frame into dst of canvas (rectangles from the top-left as shown): copied when
/// the sizes match; Stretch resamples to dst; tiling copies the piece side by side (resampled
/// across first when its thickness differs), the last copy cut. Alpha, when kept, blends.
/// Nothing is drawn for an empty rectangle; src is clipped to the bitmap, dst to the canvas.
void DrawFramePiece(imaging::PhotoBuffer& canvas, const FrameImage& frame, PieceRect dst,
                    PieceRect src, PieceMode mode);

/// Where and how DrawFrame draws.
struct FrameDrawing {
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle, from the canvas's top-left
    FrameOrientation orientation = FrameOrientation::Horizontal;
    float scaleX = -1, scaleY = -1;  // <= 0: the pieces are fitted to the rectangle here
    bool piecesReduced = false;      // with given scales: the fit that gave them was reduced
    bool enlarged = false;           // the record holds enlarged pieces: left as they are
};

struct FrameDrawResult {
    bool drawn = false;  // false: the bitmap could not be loaded, canvas untouched
    std::uint32_t background =
        0xFFFFFF;  // 0xRRGGBB of the bitmap at picDrawPoint (white if outside)
    bool cancelled = false;  // cancel stopped the drawing part way
};

/// Draws the frame of skin on canvas: the eight pieces (opaque or with alpha by the skin's type),
/// or for transparent_fit the whole image one pixel beyond the rectangle on every side. Unless
/// enlarged, the piece sections are read again from the definition file afterwards, undoing
/// what fitting changed in the record (also when cancel, asked between pieces and rows, stopped it).
FrameDrawResult DrawFrame(imaging::PhotoBuffer& canvas, FrameSkin& skin,
                          const FrameDrawing& drawing, FrameBitmapCache& cache,
                          const platform::CancelToken& cancel = {});

/// Reads the piece sections of skin's definition file again (the file's folder is the skin folder).
void RestoreFramePieces(FrameSkin& skin);

/// The canvas around a resized picture.
struct FrameLayout {
    FrameOrientation orientation = FrameOrientation::Horizontal;
    int canvasWidth = 0, canvasHeight = 0;
    PieceRect pictureArea;           // filled with the frame's background colour
    int pictureX = 0, pictureY = 0;  // the photo's top-left on the canvas
    float scaleX = 1, scaleY = 1;
    bool piecesReduced = false;
    bool fittedToCanvas = false;  // the pieces were fitted to the canvas, not to the picture
};

/// Fits the pieces to the picture (to its longer side squared with squareFrame, the picture
/// centred in that square) and adds the scaled extraSpace. The record is not changed.
FrameLayout LayoutFrameAround(const FrameSkin& skin, int pictureWidth, int pictureHeight,
                              bool squareFrame);

/// The options that size a picture inside a frame with "Always keep the resizing value".
struct FramedPictureRequest {
    int length = 640;                       // the resize length L
    int axis = 0;                           // 0: L on the long side, 1: on the short side
    int sourceWidth = 0, sourceHeight = 0;  // as shown, after the turns
    bool cropEnabled = false;
    int cropRatio = 0;         // row of imaging::kCropRatios
    bool squareFrame = false;  // the framed result is L x L, the picture inside keeps its shape
};

/// Which side of the resized picture is longer than the picture area and must be cut.
enum class FrameLimit : int { Width = 1, Height = 2 };

struct FramedPictureSize {
    int resizeWidth = 0, resizeHeight = 0;    // the source is resized to this...
    int pictureWidth = 0, pictureHeight = 0;  // ...then cut to this by cropArea
    int outerWidth = 0, outerHeight = 0;      // the framed result
    FrameLimit limit = FrameLimit::Width;
    FrameLayout layout;  // the pieces fitted to the outer rectangle, the picture in its area
};

/// The framed result whose side picked by the axis is exactly L: the pieces are fitted to the
/// outer rectangle and the picture takes the area they leave, keeping the source's shape (or the
/// outer takes the crop ratio). The outer side across is chosen so that area matches the shape
/// best; when L on the source's own long side would make the other side longer, L goes there.
/// Nothing when the frame leaves no picture or one turned the other way round (the frame is
/// larger than L). The record is not changed.
std::optional<FramedPictureSize> ComputeFramedPictureSize(const FrameSkin& skin,
                                                          const FramedPictureRequest& request);

/// The framed result: opaque frames are drawn first and the picture area filled with their
/// background colour; transparent ones go over the photo on a white canvas. A frame bitmap that
/// cannot be loaded leaves the photo on white. The skin's pieces are read again afterwards.
/// Empty when cancel, asked between rows and pieces, stopped it.
imaging::PhotoBuffer ComposeFramedPicture(const imaging::PhotoBuffer& photo, FrameSkin& skin,
                                          const FrameLayout& layout, FrameBitmapCache& cache,
                                          const platform::CancelToken& cancel = {});

/// Photo-print mode's frame factor: the picture's larger side / 750, at most 6; 1 (no
/// enlargement) below 2, outside print mode and for transparent_fit skins.
int FrameEnlargeFactor(const FrameSkin& skin, int pictureWidth, int pictureHeight,
                       bool photoPrintMode);

/// Multiplies the pieces of orientation (sizes, extraSpace, picDrawPoint) by factor and points
/// them at an enlarged copy of the bitmap in cacheFolder, named like the bitmap and written only
/// when no copy of the enlarged size is there. False, record unchanged, when factor < 2 or the
/// bitmap cannot be read or the copy written. RestoreFramePieces undoes it.
bool EnlargeFrame(FrameSkin& skin, FrameOrientation orientation, int factor,
                  const std::filesystem::path& cacheFolder);

}  // namespace km::skins
