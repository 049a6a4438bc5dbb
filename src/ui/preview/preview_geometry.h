// Where the preview window shows its picture and what a mouse gesture on a mark means. Paint
// and every mouse handler use these same functions, so what is drawn is what is hit.
#pragma once
#include <string>

#include "engine/conversion_options.h"
#include "engine/marks_stage.h"
#include "imaging/marks.h"

namespace km::ui {

/// Where the picture lies in the window's picture area.
struct PictureGeometry {
    bool scaled = false;  // drawn at another scale than one screen pixel a picture pixel
    double scale = 1.0;   // screen pixels (logical) per picture pixel
    int x0 = 0, y0 = 0;                      // screen point of the first shown picture pixel
    int visibleWidth = 0, visibleHeight = 0; // screen size of the shown part
    bool fitted = false;  // shrunk to fit: the whole picture is shown
    /// How far the picture can be panned (picture pixels): 0 when it is shown whole.
    int MaxScrollX(int pictureWidth) const;
    int MaxScrollY(int pictureHeight) const;
};

/// areaWidth: client width less the Exif list when it is shown; clientHeight: the whole client
/// height, of which bandHeight is the bottom band (14 pixels of it overlap the picture area).
/// unit: screen pixels per picture pixel when the picture is not shrunk to fit (a chosen zoom;
/// 1 / device pixel ratio shows one picture pixel on one device pixel); the part that does not
/// fit is panned.
PictureGeometry ComputePictureGeometry(int areaWidth, int clientHeight, int pictureWidth, int pictureHeight,
                                       int bandHeight, bool fitOnScreen, double unit = 1.0);

/// A rectangle in picture pixels as the screen shows it: scroll removed, scaled, origin added.
imaging::MarkRect ToScreen(const imaging::MarkRect& picture, const PictureGeometry& geometry, int scrollX,
                           int scrollY);

/// What a point on a mark's screen rectangle grabs.
enum class MarkGrip : int {
    None = 0,
    TopLeft = 1,
    TopRight = 2,
    BottomLeft = 3,
    BottomRight = 4,
    Left = 5,
    Top = 6,
    Right = 7,
    Bottom = 8,
    Inside = 9,  // a move
};
/// Corners first, then (image marks only) the edges, then the inside.
MarkGrip HitMark(const imaging::MarkRect& screen, int x, int y, bool imageMark);
/// The marks' slots: 0-3 text marks, 4-7 image marks.
inline bool IsImageSlot(int slot) { return slot >= 4; }
/// The record index in ConversionOptions::marks of the mark in that slot.
inline int RecordOfSlot(int slot) { return slot >= 4 ? 2 * (slot - 4) : 2 * slot + 1; }

/// The rectangle after dragging grip (a handle) by start minus current point (dx, dy): edges
/// stay 14 pixels apart, corners keep the aspect ratio with the smaller factor winning and
/// the opposite corner in place.
imaging::MarkRect ApplyResizeRule(imaging::MarkRect rect, MarkGrip grip, int dx, int dy);

/// The end of a resize of the mark in slot: the request for the next rendering and the new
/// offsets, from the mark's picture rectangle (scroll and scale as shown) and the drag.
void EndMarkResize(engine::ConversionOptions& options, engine::MarkResizeRequest& request, int slot,
                   const imaging::MarkRect& picture, int scrollX, int scrollY, double scale, MarkGrip grip, int dx,
                   int dy);
/// The end of a move by start minus current point; false when nothing moved.
bool EndMarkMove(engine::ConversionOptions& options, int slot, int dx, int dy, double scale);

/// " @ 37.5%", " @ 50%"; empty for a zoom of 0 or less (no zoom).
std::string ZoomText(double zoomPercent);

/// Black or white for a handle, from the four corner pixels under its square (red, green,
/// blue each): black when all three averages exceed 150.
bool HandleIsBlack(const int (&red)[4], const int (&green)[4], const int (&blue)[4]);

/// The name and file type a "Save As" answer gives: a known extension (".jpg", ".jpeg", ".bmp",
/// ".png", ".tif", ".tiff", any case) chooses the type and keeps the name; otherwise the
/// filter's type (0 JPG, 1 BMP, 2 PNG, 3 TIFF) and its extension is added.
struct SaveAsTarget {
    std::string path;
    int fileType = 0;
    bool extensionAdded = false;
};
SaveAsTarget ResolveSaveAsName(const std::string& name, int filterIndex);

}  // namespace km::ui
