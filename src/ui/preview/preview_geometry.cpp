/*
 * Free functions that place the preview picture in the window and turn mark gestures into option
 * changes, with no state kept between calls. ComputePictureGeometry gives a scale and origin,
 * ToScreen maps a mark's picture rectangle through it, HitMark classifies a mouse point against
 * that screen rectangle, and ApplyResizeRule reshapes the rectangle during a drag. EndMarkResize
 * and EndMarkMove then write the drag into ConversionOptions::marks offsets and a resize request.
 * Every drag delta is start minus current point, so dragging right or down gives negative dx or
 * dy. ZoomText, HandleIsBlack and ResolveSaveAsName are small independent helpers.
 */
#include "ui/preview/preview_geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace km::ui {

namespace {

// Margins around the picture: 10 pixels left and right, 7 above and below the picture area
// (which reaches 14 pixels into the bottom band).
constexpr int kSideMargin = 10;
constexpr int kTopMargin = 7;
// The picture area reaches this far into the band, so vertical centring adds it back: the picture
// sits centred over H - B + 14 pixels rather than H - B.
constexpr int kBandOverlap = 14;
// Edges never come closer than this while dragged (corners keep a little more room).
constexpr int kEdgeGap = 14;
constexpr int kCornerGap = 19;

// Only the text is lowercased, so ending must already be lowercase, as every ending passed in is;
// the unsigned char cast keeps std::tolower defined for bytes above 127.
bool EndsWithIgnoringCase(const std::string& text, const char* ending) {
    const std::size_t length = std::char_traits<char>::length(ending);
    if (text.size() < length) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto a = static_cast<unsigned char>(text[text.size() - length + i]);
        if (std::tolower(a) != ending[i]) return false;
    }
    return true;
}

}  // namespace

PictureGeometry ComputePictureGeometry(int areaWidth, int clientHeight, int pictureWidth, int pictureHeight,
                                       int bandHeight, bool fitOnScreen, double unit) {
    PictureGeometry g;
    const int W = areaWidth, H = clientHeight, w = pictureWidth, h = pictureHeight, B = bandHeight;
    // The picture's size on the screen when it is not shrunk to fit.
    const int sw = static_cast<int>(std::ceil(w * unit - 1e-9)), sh = static_cast<int>(std::ceil(h * unit - 1e-9));
    const bool fits = W - sw >= 2 * kSideMargin && H - sh >= B;
    // Unfitted path, also taken for an empty picture so the fit scale never divides by zero: e.g.
    // W=1000, H=800, 600x400, B=108, unit 1 gives x0=(1000-600)/2=200, y0=(800-400-108+14)/2=153
    // and a 600x400 visible part. A picture too large is shown from the margin and clipped to W-20
    // or H-B, the rest panned.
    if (!fitOnScreen || fits || w <= 0 || h <= 0) {
        g.scaled = unit != 1.0;
        g.scale = unit;
        g.x0 = W - sw < 2 * kSideMargin ? kSideMargin : (W - sw) / 2;
        g.y0 = H - sh < B ? kTopMargin : (H - sh - B + kBandOverlap) / 2;
        g.visibleWidth = W - sw < 2 * kSideMargin ? W - 2 * kSideMargin : sw;
        g.visibleHeight = H - sh < B ? H - B : sh;
        return g;
    }
    g.scaled = g.fitted = true;
    // The smaller of the two ratios, so both sides fit: W=820, H=608, B=108, 1200x1000 gives
    // min(500/1000, 800/1200)=0.5, a 600x500 picture at x0=110, y0=(608-108-500+14)/2=7.
    g.scale = std::min(static_cast<double>(H - B) / h, static_cast<double>(W - 2 * kSideMargin) / w);
    const int shownWidth = static_cast<int>(w * g.scale);
    const int shownHeight = static_cast<int>(h * g.scale);
    g.x0 = W - shownWidth < 2 * kSideMargin ? kSideMargin : (W - shownWidth) / 2;
    g.y0 = H - shownHeight < B ? kTopMargin : (H - B - shownHeight + kBandOverlap) / 2;
    g.visibleWidth = shownWidth;
    g.visibleHeight = shownHeight;
    return g;
}

int PictureGeometry::MaxScrollX(int pictureWidth) const {
    if (fitted) return 0;
    // Picture pixels beyond what the visible width covers: a 3000-pixel-wide picture with 780
    // visible at scale 1 pans up to 2220.
    return std::max(0, pictureWidth - static_cast<int>(visibleWidth / scale + 1e-9));
}

int PictureGeometry::MaxScrollY(int pictureHeight) const {
    if (fitted) return 0;
    return std::max(0, pictureHeight - static_cast<int>(visibleHeight / scale + 1e-9));
}

imaging::MarkRect ToScreen(const imaging::MarkRect& picture, const PictureGeometry& geometry, int scrollX,
                           int scrollY) {
    // Truncation toward zero, so with the same scroll and geometry paint and hit tests land on the
    // same pixel.
    const auto x = [&](int px) { return geometry.x0 + static_cast<int>((px - scrollX) * geometry.scale); };
    const auto y = [&](int py) { return geometry.y0 + static_cast<int>((py - scrollY) * geometry.scale); };
    return {x(picture.left), y(picture.top), x(picture.right), y(picture.bottom)};
}

MarkGrip HitMark(const imaging::MarkRect& s, int x, int y, bool imageMark) {
    // Grip zones are 5 pixels wide on each edge: left and top are centred on the edge, right and
    // bottom sit one pixel further in.
    const bool nearLeft = s.left - 2 <= x && x <= s.left + 2;
    const bool nearRight = s.right - 3 <= x && x <= s.right + 1;
    const bool nearTop = s.top - 2 <= y && y <= s.top + 2;
    const bool nearBottom = s.bottom - 3 <= y && y <= s.bottom + 1;
    // On a tiny rectangle several zones overlap; the first corner tested wins, top-left before
    // bottom-right.
    if (nearLeft && nearTop) return MarkGrip::TopLeft;
    if (nearRight && nearBottom) return MarkGrip::BottomRight;
    if (nearLeft && nearBottom) return MarkGrip::BottomLeft;
    if (nearRight && nearTop) return MarkGrip::TopRight;
    if (imageMark) {
        // Strict bounds leave the corner zones out of the side zones.
        const bool alongSide = s.top + 2 < y && y < s.bottom - 3;
        const bool alongTopOrBottom = s.left + 2 < x && x < s.right - 3;
        if (nearLeft && alongSide) return MarkGrip::Left;
        if (nearRight && alongSide) return MarkGrip::Right;
        if (nearTop && alongTopOrBottom) return MarkGrip::Top;
        if (nearBottom && alongTopOrBottom) return MarkGrip::Bottom;
    }
    if (s.left <= x && x <= s.right && s.top <= y && y <= s.bottom) return MarkGrip::Inside;
    return MarkGrip::None;
}

imaging::MarkRect ApplyResizeRule(imaging::MarkRect r, MarkGrip grip, int dx, int dy) {
    switch (grip) {
    // dx is start minus current, so subtracting it follows the mouse; min and max keep opposite
    // edges at least kEdgeGap apart.
    case MarkGrip::Left: r.left = std::min(r.left - dx, r.right - kEdgeGap); return r;
    case MarkGrip::Top: r.top = std::min(r.top - dy, r.bottom - kEdgeGap); return r;
    case MarkGrip::Right: r.right = std::max(r.right - dx, r.left + kEdgeGap); return r;
    case MarkGrip::Bottom: r.bottom = std::max(r.bottom - dy, r.top + kEdgeGap); return r;
    case MarkGrip::TopLeft:
    case MarkGrip::TopRight:
    case MarkGrip::BottomLeft:
    case MarkGrip::BottomRight: break;
    default: return r;
    }
    const bool left = grip == MarkGrip::TopLeft || grip == MarkGrip::BottomLeft;
    const bool top = grip == MarkGrip::TopLeft || grip == MarkGrip::TopRight;
    const int oldWidth = r.right - r.left, oldHeight = r.bottom - r.top;
    // Without this a zero-sized rectangle would divide by zero below.
    if (oldWidth <= 0 || oldHeight <= 0) return r;
    // The dragged corner's two edges, each held a little away from the opposite edge.
    const int x = left ? std::min(r.left - dx, r.right - kCornerGap) : std::max(r.right - dx, r.left + kCornerGap);
    const int y = top ? std::min(r.top - dy, r.bottom - kCornerGap) : std::max(r.bottom - dy, r.top + kCornerGap);
    const double widthFactor = static_cast<double>(left ? r.right - x : x - r.left) / oldWidth;
    const double heightFactor = static_cast<double>(top ? r.bottom - y : y - r.top) / oldHeight;
    // The smaller growth wins: {0,0,100,50} dragged from bottom-right by dx=-20, dy=-30 gives
    // factors 1.2 and 1.6, so the width takes 120 and the height becomes int(50*1.2)=60, giving
    // {0,0,120,60}.
    if (heightFactor < widthFactor) {
        const int width = static_cast<int>(oldWidth * heightFactor);
        (top ? r.top : r.bottom) = y;
        if (left) r.left = r.right - width; else r.right = r.left + width;
    } else {
        const int height = static_cast<int>(oldHeight * widthFactor);
        (left ? r.left : r.right) = x;
        if (top) r.top = r.bottom - height; else r.bottom = r.top + height;
    }
    return r;
}

void EndMarkResize(engine::ConversionOptions& options, engine::MarkResizeRequest& request, int slot,
                   const imaging::MarkRect& picture, int scrollX, int scrollY, double scale, MarkGrip grip, int dx,
                   int dy) {
    // Origin 0 and no clipping: only sizes and edge shifts are needed, still scaled and scrolled
    // as the screen showed them.
    const PictureGeometry unplaced{false, scale, 0, 0, 0, 0};
    const imaging::MarkRect before = ToScreen(picture, unplaced, scrollX, scrollY);
    const imaging::MarkRect after = ApplyResizeRule(before, grip, dx, dy);
    const int record = RecordOfSlot(slot);
    engine::SignatureMark& mark = options.marks[record];
    const int oldWidth = before.right - before.left, oldHeight = before.bottom - before.top;
    const int newWidth = after.right - after.left, newHeight = after.bottom - after.top;
    request.markIndex = record;
    if (IsImageSlot(slot)) {
        // Image marks ask for a new size in picture pixels; text marks for a width percentage of
        // the old, 100 when the old width was zero.
        request.first = static_cast<int>(newWidth / scale);
        request.second = static_cast<int>(newHeight / scale);
    } else {
        request.first = oldWidth > 0 ? static_cast<int>(static_cast<double>(newWidth) / oldWidth * 100) : 100;
        request.second = 0;
    }
    // Same sign as EndMarkMove: a left edge moving left by 10 screen pixels at scale 0.5 lowers
    // markOffsetX by 20.
    mark.markOffsetX -= static_cast<int>((before.left - after.left) / scale);
    mark.markOffsetY -= static_cast<int>((before.top - after.top) / scale);
    if (IsImageSlot(slot)) return;
    // A text mark is placed from its anchor by its own size: a centred or far anchor must move
    // by the growth, or the text would not land where it was dragged.
    const int column = imaging::MarkColumn(mark.markPosition), row = imaging::MarkRow(mark.markPosition);
    const int grownX = newWidth - oldWidth, grownY = newHeight - oldHeight;
    // E.g. a far-column text mark grown 40 screen pixels at scale 0.5 gains 80 in markOffsetX, a
    // centred one 40.
    if (column == 1) mark.markOffsetX += static_cast<int>(grownX * 0.5 / scale);
    if (column == 2) mark.markOffsetX += static_cast<int>(grownX / scale);
    if (row == 1) mark.markOffsetY += static_cast<int>(grownY * 0.5 / scale);
    if (row == 2) mark.markOffsetY += static_cast<int>(grownY / scale);
}

bool EndMarkMove(engine::ConversionOptions& options, int slot, int dx, int dy, double scale) {
    // No offset change and no re-render for a click without movement.
    if (dx == 0 && dy == 0) return false;
    engine::SignatureMark& mark = options.marks[RecordOfSlot(slot)];
    mark.markOffsetX -= static_cast<int>(dx / scale);
    mark.markOffsetY -= static_cast<int>(dy / scale);
    return true;
}

std::string ZoomText(double zoomPercent) {
    if (zoomPercent <= 0) return {};
    char text[32];
    // Whole values print without a decimal; others keep one, rounded, so 33.333 shows " @ 33.3%".
    const bool whole = zoomPercent == std::floor(zoomPercent);
    std::snprintf(text, sizeof text, whole ? " @ %1.0f%%" : " @ %1.1f%%", zoomPercent);
    return text;
}

bool HandleIsBlack(const int (&red)[4], const int (&green)[4], const int (&blue)[4]) {
    // Integer averages: corners 151, 151, 151 and 150 average 150, which is not above 150, so the
    // handle is white.
    const auto average = [](const int (&v)[4]) { return (v[0] + v[1] + v[2] + v[3]) / 4; };
    return average(red) > 150 && average(green) > 150 && average(blue) > 150;
}

SaveAsTarget ResolveSaveAsName(const std::string& name, int filterIndex) {
    static constexpr const char* kAdded[] = {".jpg", ".bmp", ".png", ".tif", ".webp", ".avif"};
    struct Known {
        const char* ending;
        int type;
    };
    static constexpr Known kKnown[] = {{".jpg", 0},  {".bmp", 1},  {".png", 2},   {".tif", 3},
                                       {".jpeg", 0}, {".tiff", 3}, {".webp", 4}, {".avif", 5}};
    for (const Known& known : kKnown) {
        const std::size_t length = std::char_traits<char>::length(known.ending);
        // The name must be longer than the ending, so a bare ".jpg" gets an extension added;
        // ".webp" chooses type 4 and ".avif" type 5.
        if (name.size() > length && EndsWithIgnoringCase(name, known.ending)) return {name, known.type, false};
    }
    // An out-of-range filter is clamped: -1 gives ".jpg", 9 gives ".avif".
    const int type = std::clamp(filterIndex, 0, static_cast<int>(std::size(kAdded)) - 1);
    return {name + kAdded[type], type, true};
}

}  // namespace km::ui
