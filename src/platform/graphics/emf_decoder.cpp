// Plays the records of an enhanced metafile onto a QPainter. The bytes come from a file:
// every size, offset and count is checked against its record before it is read.
#include "platform/graphics/emf_decoder.h"

#include "platform/graphics/image_decode_formats.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <new>
#include <variant>
#include <vector>

namespace km::platform {
namespace {

// The signature sits at byte 40 of the header record; LooksLikeEmf checks it together with record
// type 1 at byte 0.
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
// Smallest header record accepted: it must reach the device size fields that ReadHeader reads at
// bytes 72 to 87.
constexpr std::size_t kHeaderMinSize = 88;
// PlayRecords stops after this many records even if the data goes on, which bounds the work one
// file can cause.
constexpr std::size_t kMaxRecords = 1'000'000;
// SaveDc records beyond this depth are ignored, which bounds the memory held by saved DcState
// copies.
constexpr std::size_t kMaxSavedStates = 1000;
// 2^25 = 33,554,432 pixels: the most a decoded bitmap for a blit record may hold, counted over the
// rows actually stored.
constexpr std::int64_t kMaxDibPixels = std::int64_t{1} << 25;
// 65,536 pixels, for example 256 by 256: the most a pattern brush bitmap may hold.
constexpr std::int64_t kMaxPatternPixels = std::int64_t{1} << 16;
// A region with more rectangles than this is replaced by its bounding box in ReadRegionRects.
constexpr std::uint32_t kMaxRegionRects = 4096;
// About 3.78 output pixels per millimetre; every size in the output picture is at this density.
constexpr double kOutputPxPerMm = 96.0 / 25.4;
// Qt converts clip shapes to integer pixels; keep far-away coordinates from overflowing.
constexpr double kCoordinateLimit = 1e7;

// Record type numbers as they appear in the first four bytes of each record; Play casts the raw
// number to this enum, so numbers not listed reach its default branch and are skipped.
enum class Emr : std::uint32_t {
    Header = 1, PolyBezier = 2, Polygon = 3, Polyline = 4, PolyBezierTo = 5, PolylineTo = 6,
    PolyPolyline = 7, PolyPolygon = 8, SetWindowExtEx = 9, SetWindowOrgEx = 10,
    SetViewportExtEx = 11, SetViewportOrgEx = 12, Eof = 14, SetPixelV = 15, SetMapMode = 17,
    SetBkMode = 18, SetPolyFillMode = 19, SetStretchBltMode = 21, SetTextAlign = 22,
    SetTextColor = 24, SetBkColor = 25, MoveToEx = 27, ExcludeClipRect = 29,
    IntersectClipRect = 30, ScaleViewportExtEx = 31, ScaleWindowExtEx = 32, SaveDc = 33,
    RestoreDc = 34, SetWorldTransform = 35, ModifyWorldTransform = 36, SelectObject = 37,
    CreatePen = 38, CreateBrushIndirect = 39, DeleteObject = 40, Ellipse = 42, Rectangle = 43,
    RoundRect = 44, Arc = 45, Chord = 46, Pie = 47, LineTo = 54, ArcTo = 55,
    SetArcDirection = 57, BeginPath = 59, EndPath = 60, CloseFigure = 61, FillPath = 62,
    StrokeAndFillPath = 63, StrokePath = 64, SelectClipPath = 67, AbortPath = 68,
    FillRgn = 71, PaintRgn = 74, ExtSelectClipRgn = 75, BitBlt = 76, StretchBlt = 77,
    SetDiBitsToDevice = 80, StretchDiBits = 81, ExtCreateFontIndirectW = 82, ExtTextOutA = 83,
    ExtTextOutW = 84, PolyBezier16 = 85, Polygon16 = 86, Polyline16 = 87, PolyBezierTo16 = 88,
    PolylineTo16 = 89, PolyPolyline16 = 90, PolyPolygon16 = 91, CreateMonoBrush = 93,
    CreateDibPatternBrushPt = 94, ExtCreatePen = 95, AlphaBlend = 114,
};

// One row of the minimum-size table: a record type and the byte count its fixed fields need.
struct MinimumSize {
    Emr type;
    std::uint32_t bytes;
};
// The fixed part of each record we play; a shorter record is skipped.
constexpr MinimumSize kMinimumSizes[] = {
    {Emr::PolyBezier, 28}, {Emr::Polygon, 28}, {Emr::Polyline, 28}, {Emr::PolyBezierTo, 28},
    {Emr::PolylineTo, 28}, {Emr::PolyPolyline, 32}, {Emr::PolyPolygon, 32},
    {Emr::SetWindowExtEx, 16}, {Emr::SetWindowOrgEx, 16}, {Emr::SetViewportExtEx, 16},
    {Emr::SetViewportOrgEx, 16}, {Emr::SetPixelV, 20}, {Emr::SetMapMode, 12},
    {Emr::SetBkMode, 12}, {Emr::SetPolyFillMode, 12}, {Emr::SetStretchBltMode, 12},
    {Emr::SetTextAlign, 12}, {Emr::SetTextColor, 12}, {Emr::SetBkColor, 12},
    {Emr::MoveToEx, 16}, {Emr::ExcludeClipRect, 24}, {Emr::IntersectClipRect, 24},
    {Emr::ScaleViewportExtEx, 24}, {Emr::ScaleWindowExtEx, 24}, {Emr::RestoreDc, 12},
    {Emr::SetWorldTransform, 32}, {Emr::ModifyWorldTransform, 36}, {Emr::SelectObject, 12},
    {Emr::CreatePen, 28}, {Emr::CreateBrushIndirect, 24}, {Emr::DeleteObject, 12},
    {Emr::Ellipse, 24}, {Emr::Rectangle, 24}, {Emr::RoundRect, 32}, {Emr::Arc, 40},
    {Emr::Chord, 40}, {Emr::Pie, 40}, {Emr::LineTo, 16}, {Emr::ArcTo, 40},
    {Emr::SetArcDirection, 12}, {Emr::SelectClipPath, 12}, {Emr::FillRgn, 32},
    {Emr::PaintRgn, 28}, {Emr::ExtSelectClipRgn, 16}, {Emr::BitBlt, 100},
    {Emr::StretchBlt, 108}, {Emr::SetDiBitsToDevice, 76}, {Emr::StretchDiBits, 80},
    {Emr::ExtCreateFontIndirectW, 104}, {Emr::ExtTextOutA, 76}, {Emr::ExtTextOutW, 76},
    {Emr::PolyBezier16, 28}, {Emr::Polygon16, 28}, {Emr::Polyline16, 28},
    {Emr::PolyBezierTo16, 28}, {Emr::PolylineTo16, 28}, {Emr::PolyPolyline16, 32},
    {Emr::PolyPolygon16, 32}, {Emr::CreateMonoBrush, 32}, {Emr::CreateDibPatternBrushPt, 32},
    {Emr::ExtCreatePen, 52}, {Emr::AlphaBlend, 108},
};

// A linear search of the table; a type that is not listed needs only the 8-byte type-and-size
// prefix, which PlayRecords already guarantees, so it always passes Play's size check.
std::uint32_t MinimumSizeOf(std::uint32_t type) {
    for (const MinimumSize& entry : kMinimumSizes)
        if (static_cast<std::uint32_t>(entry.type) == type) return entry.bytes;
    return 8;
}

// GDI constants, named as in the Windows headers.
enum : std::uint32_t {
    // Mapping modes; the numbers 3 to 5, between the two named fixed modes, are accepted by
    // SetMapMode's range test.
    kMmText = 1, kMmLoMetric = 2, kMmTwips = 6, kMmIsotropic = 7, kMmAnisotropic = 8,
    kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsNull = 5,
    // kPsGeometric is a flag bit above the style nibble; MakePen reads the style kind from the low
    // four bits and the cap and join from bits 8 and 12.
    kPsUserStyle = 7, kPsAlternate = 8, kPsGeometric = 0x10000,
    kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsDibPatternPt = 6,
    // ExtTextOut option bits, each tested with & in OnText.
    kEtoOpaque = 0x2, kEtoClipped = 0x4, kEtoGlyphIndex = 0x10, kEtoPdy = 0x2000,
    // These alignment values are not independent bits: kTaCenter includes the kTaRight bit and
    // kTaBaseline includes the kTaBottom bit, so DrawText tests the wider value with == first.
    kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24,
    // Region combine modes, used by CombineClip for clip rectangles, clip paths and clip regions
    // alike.
    kRgnAnd = 1, kRgnOr = 2, kRgnXor = 3, kRgnDiff = 4, kRgnCopy = 5,
    // kBiAlphaBitfields is only written, by AsBmpFile into the rebuilt header; the others are
    // compared with the DIB header's compression field.
    kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiJpeg = 4, kBiPng = 5, kBiAlphaBitfields = 6,
};

// ---------------------------------------------------------------------------------------------
// Little-endian reads from one record (or a part of it).

class ByteView {
public:
    // A default view is empty: Holds then succeeds only for offset 0 with length 0, and every read
    // returns 0.
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t Size() const { return bytes_.size(); }
    bool IsEmpty() const { return bytes_.empty(); }
    // Compare with size - length, not offset + length: both come from the file and may wrap.
    bool Holds(std::uint64_t offset, std::uint64_t length) const {
        // Example: on a 16-byte view, Holds(12, 8) compares 8 with 16 - 12 = 4 and fails;
        // Holds(16, 0) succeeds, since an empty range at the very end is inside.
        return offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    // An out-of-range request gives an empty view, not a clipped one, so callers can test IsEmpty
    // or simply let every read return 0.
    ByteView Sub(std::uint64_t offset, std::uint64_t length) const {
        return Holds(offset, length) ? ByteView(bytes_.subspan(offset, length)) : ByteView();
    }
    // No bounds check here: the offset must already be known to lie inside the view.
    const std::uint8_t* At(std::size_t offset) const { return bytes_.data() + offset; }
    // Fixed fields lie inside the minimum size checked before dispatch; past the end reads 0.
    std::uint32_t U32(std::size_t offset) const {
        if (!Holds(offset, 4)) return 0;
        const std::uint8_t* p = At(offset);
        // The last byte is widened to uint32 before the shift, so its top bit never passes through
        // a signed int.
        return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
    }
    std::uint16_t U16(std::size_t offset) const {
        return Holds(offset, 2) ? static_cast<std::uint16_t>(*At(offset) | *At(offset + 1) << 8) : 0;
    }
    std::uint8_t U8(std::size_t offset) const { return Holds(offset, 1) ? *At(offset) : 0; }
    // Signed reads reinterpret the same bits as two's complement, so 0xFFFFFFFF reads as -1.
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    // The bits are reinterpreted, not converted, so the result can be NaN or infinite; ReadXform
    // checks for that.
    float F32(std::size_t offset) const { return std::bit_cast<float>(U32(offset)); }
    QPointF PointL(std::size_t offset) const { return QPointF(I32(offset), I32(offset + 4)); }
    QRectF RectL(std::size_t offset) const {
        // normalized() makes the rectangle well formed whichever corner the file stores first.
        return QRectF(PointL(offset), PointL(offset + 8)).normalized();
    }

private:
    std::span<const std::uint8_t> bytes_;
};

// The top byte of the reference is ignored; only the three colour bytes are used.
QColor ColorFromRef(std::uint32_t colorRef) {  // COLORREF is 0x00BBGGRR
    return QColor(colorRef & 0xFF, colorRef >> 8 & 0xFF, colorRef >> 16 & 0xFF);
}

// Keeps coordinates within plus or minus 1e7 before they become integer pixels in PixelRect or in
// painter translations.
double Clamped(double value) { return std::clamp(value, -kCoordinateLimit, kCoordinateLimit); }

// Corners are rounded to whole pixels and the bottom-right one is excluded, as QRect corners are
// inclusive. Example: (0.4, 0.6)-(10.5, 20.2) rounds to (0, 1) and (11, 20), giving a QRect from
// (0, 1) to (10, 19), 11 pixels wide and 19 high.
QRect PixelRect(const QRectF& rect) {
    const QPointF a(Clamped(std::round(rect.left())), Clamped(std::round(rect.top())));
    const QPointF b(Clamped(std::round(rect.right())), Clamped(std::round(rect.bottom())));
    return QRect(a.toPoint(), b.toPoint() - QPoint(1, 1));
}

// ---------------------------------------------------------------------------------------------
// Device-independent bitmaps.

// What the DIB header says about placing the rows and about the cost of decoding them.
struct DibInfo {
    // The header size chooses the layout: 12 for the core header, 40 or more for the info header
    // family.
    std::uint32_t headerSize = 0;
    int width = 0, height = 0;  // height is positive; bottomUp says how rows are stored
    // Stays true for the core header, whose height field is unsigned and so cannot ask for
    // top-down rows.
    bool bottomUp = true;
    int bitCount = 0;
    // The core header has no compression field, so it keeps kBiRgb.
    std::uint32_t compression = kBiRgb;
};

struct DibRequest {
    std::uint32_t usage = 0;       // 0: RGB colour table; 1: palette indices (not supported)
    bool keepAlpha = false;        // 32-bit pixels carry premultiplied alpha
    // Checked against width times the rows actually decoded; OnPatternBrush lowers it for brushes.
    std::int64_t maxPixels = kMaxDibPixels;
    std::optional<std::uint32_t> scanLines;  // only this many rows are stored
};

// Returns nullopt when the header size matches neither layout, when the view is too short for the
// header it claims, for a height of INT32_MIN, or when either side is not positive.
std::optional<DibInfo> ReadDibInfo(const ByteView& bmi) {
    DibInfo info;
    info.headerSize = bmi.U32(0);
    if (info.headerSize == 12 && bmi.Holds(0, 12)) {  // BITMAPCOREHEADER
        info.width = bmi.U16(4);
        info.height = bmi.U16(6);
        info.bitCount = bmi.U16(10);
    } else if (info.headerSize >= 40 && bmi.Holds(0, info.headerSize)) {
        const std::int32_t height = bmi.I32(8);
        // INT32_MIN has no positive counterpart, so std::abs below would overflow on it.
        if (height == INT32_MIN) return std::nullopt;
        info.width = bmi.I32(4);
        // A negative height in the info header means rows are stored top row first.
        info.bottomUp = height > 0;
        info.height = std::abs(height);
        info.bitCount = bmi.U16(14);
        info.compression = bmi.U32(16);
    } else {
        return std::nullopt;
    }
    if (info.width <= 0 || info.height <= 0) return std::nullopt;
    return info;
}

// The DIB as a BMP file: the 14-byte file header it lacks, its header with the stored row
// count, and for alpha-blended 32-bit pixels the masks that make the BMP reader keep alpha.
std::vector<std::uint8_t> AsBmpFile(const ByteView& bmi, const ByteView& bits, const DibInfo& info,
                                    int rows, bool keepAlpha) {
    // Sixteen bytes of channel masks, placed right after a 40-byte info header when alpha is kept.
    constexpr std::uint8_t kAlphaMasks[16] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
    // Only an uncompressed 32-bit DIB with a plain 40-byte header gets the masks; any other header
    // is copied as it stands.
    const bool addMasks = keepAlpha && info.bitCount == 32 && info.compression == kBiRgb && info.headerSize == 40;
    const std::size_t infoSize = bmi.Size() + (addMasks ? sizeof kAlphaMasks : 0);
    // Layout of the rebuilt file: the 14-byte file header, then the DIB header with any masks and
    // its colour table (all of bmi), then the pixel bits.
    std::vector<std::uint8_t> file(14 + infoSize + bits.Size());
    // Little-endian 32-bit store into the file buffer.
    const auto put32 = [&file](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    // Bytes 2 to 5 of a BMP file hold its total size, bytes 10 to 13 the offset of the pixel bits.
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, static_cast<std::uint32_t>(14 + infoSize));
    // With masks, only the 40-byte header is copied here; the rest of bmi, its colour table,
    // follows the masks.
    std::copy_n(bmi.At(0), addMasks ? 40 : bmi.Size(), file.begin() + 14);
    if (addMasks) {
        std::copy_n(kAlphaMasks, sizeof kAlphaMasks, file.begin() + 54);
        std::copy_n(bmi.At(40), bmi.Size() - 40, file.begin() + 70);
        // File offset 30 is the compression field of the copied header: 14 bytes of file header
        // plus 16.
        put32(14 + 16, kBiAlphaBitfields);
    }
    // The row count is rewritten so the BMP reader expects only the rows the record stores: as a
    // 16-bit value at file offset 20 for the core header, otherwise as a signed height at 22,
    // negative for top-down rows, so 50 top-down rows are written as -50.
    if (info.headerSize == 12) {
        file[20] = static_cast<std::uint8_t>(rows), file[21] = static_cast<std::uint8_t>(rows >> 8);
    } else {
        put32(22, static_cast<std::uint32_t>(info.bottomUp ? rows : -rows));
    }
    std::copy_n(bits.At(0), bits.Size(), file.begin() + 14 + static_cast<std::ptrdiff_t>(infoSize));
    return file;
}

// GDI draws DIB pixels opaque, except AlphaBlend, which wants premultiplied alpha; a colour
// above its alpha would overflow Qt's blending.
void FixAlpha(Bitmap& bitmap, bool keepAlpha) {
    // Pixels are 4 bytes each, with alpha in the fourth byte.
    for (int y = 0; y < bitmap.Height(); ++y) {
        std::uint8_t* p = bitmap.Row(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += 4) {
            // Without keepAlpha every pixel becomes opaque, whatever its fourth byte held.
            if (!keepAlpha) {
                p[3] = 0xFF;
                continue;
            }
            // Each colour channel is capped at alpha: a pixel (200, 10, 10, 128) becomes (128, 10,
            // 10, 128).
            for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
        }
    }
}

// The stored picture as shown (top row first), or a null image when it cannot be read.
QImage DecodeDib(const ByteView& record, std::uint32_t offBmi, std::uint32_t cbBmi,
                 std::uint32_t offBits, std::uint32_t cbBits, const DibRequest& request,
                 DibInfo* infoOut = nullptr) {
    // Both parts are cut from the record by its own offsets and sizes; a part out of range becomes
    // empty and fails the checks below.
    const ByteView bmi = record.Sub(offBmi, cbBmi), bits = record.Sub(offBits, cbBits);
    const std::optional<DibInfo> info = ReadDibInfo(bmi);
    if (!info || bits.IsEmpty()) return {};
    // A usage other than 0 is refused only where a colour table is used, at 8 bits per pixel or
    // fewer; deeper pixels carry their colours directly.
    if (request.usage != 0 && info->bitCount <= 8) return {};
    // infoOut is filled as soon as the header is known good, even if decoding fails below.
    if (infoOut) *infoOut = *info;
    // Embedded JPEG or PNG data is decoded by Qt from the bits as they stand; only maxPixels
    // bounds its size, not the DIB header's width and height.
    if (info->compression == kBiJpeg || info->compression == kBiPng) {
        QImage embedded = QImage::fromData(bits.At(0), static_cast<int>(std::min<std::size_t>(bits.Size(), INT32_MAX)));
        if (embedded.isNull() ||
            std::int64_t{embedded.width()} * embedded.height() > request.maxPixels) return {};
        // Format_RGB32 makes the embedded picture opaque, so any alpha in it is dropped.
        return embedded.convertToFormat(QImage::Format_RGB32);
    }
    // scanLines can only lower the row count: a record claiming more rows than the header's height
    // decodes that height.
    const int rows = request.scanLines
                         ? static_cast<int>(std::min<std::uint32_t>(*request.scanLines, info->height))
                         : info->height;
    // The product is taken in 64 bits; width 10,000 by 4,000 rows is 40,000,000 pixels, above the
    // default budget of 33,554,432, and is refused.
    if (rows <= 0 || std::int64_t{info->width} * rows > request.maxPixels) return {};
    // A few bytes of run lengths can claim a vast picture; real runs take a byte per 128 pixels
    // at best, so refuse pictures far beyond what their data could describe.
    const bool runLengths = info->compression == kBiRle8 || info->compression == kBiRle4;
    // Example: 100 bytes of run-length data allow at most 25,600 pixels, so a 1000-by-1000 picture
    // with 100 bytes of runs is refused before any decoding.
    if (runLengths && std::int64_t{info->width} * rows > static_cast<std::int64_t>(bits.Size()) * 256) return {};
    // Alpha is kept only where the pixels have room for it, at 32 bits.
    const bool keepAlpha = request.keepAlpha && info->bitCount == 32;
    // The BMP reader does the pixel work: palettes, bit fields, run lengths, row order.
    auto decoded = std::make_unique<Bitmap>(detail::DecodeBmp(AsBmpFile(bmi, bits, *info, rows, keepAlpha), CancelToken()));
    // An empty bitmap marks a failed decode.
    if (decoded->IsEmpty()) return {};
    FixAlpha(*decoded, keepAlpha);
    // The image takes the bitmap over and frees it with its last copy.
    Bitmap* owner = decoded.release();
    // The QImage points straight at the bitmap's rows with the bitmap's own stride, so the pixels
    // are not copied.
    return QImage(owner->Row(0), owner->Width(), owner->Height(), owner->Stride(),
                  keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32,
                  [](void* bitmap) { delete static_cast<Bitmap*>(bitmap); }, owner);
}

// ---------------------------------------------------------------------------------------------
// Objects and the device context.

struct PenSpec {
    // The style as stored: the kind in the low four bits, cap and join in higher bits, and the
    // kPsGeometric flag.
    std::uint32_t style = kPsSolid;
    double width = 0;  // logical units; 0 is one device pixel whatever the mapping
    // A COLORREF, converted only when a QPen is made.
    std::uint32_t color = 0;
    std::vector<double> dashes;  // logical units, for PS_USERSTYLE
};

struct BrushSpec {
    std::uint32_t style = kBsSolid;
    std::uint32_t color = 0xFFFFFF;
    // An index into MakeBrush's table of six hatches.
    std::uint32_t hatch = 0;
    QImage pattern;  // for pattern brushes
};

struct FontSpec {
    int height = 0;  // logical; < 0 the em size, > 0 the cell height, 0 the default
    // The text angle in tenths of a degree; DrawText rotates by it and stops using per-character
    // advances when it is not 0.
    int escapementTenths = 0;
    // On the 100 to 900 scale; FontForText treats 0 as 400.
    int weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    // At most 32 UTF-16 units, read up to the first 0.
    QString face;
};

using GdiObject = std::variant<std::monostate, PenSpec, BrushSpec, FontSpec>;

// Stock objects by index, the high bit already removed by ObjectAt. Indices 0 to 4 are solid
// brushes from white to black, 6 is a white pen, 7 and 19 are black pens, and the font indices all
// give the default FontSpec. Any other index, such as 9 or 15, gives an empty object, which
// SelectObject ignores.
GdiObject StockObject(std::uint32_t index) {
    constexpr std::uint32_t kBrushGreys[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
    if (index <= 4) return BrushSpec{kBsSolid, kBrushGreys[index], 0, {}};
    switch (index) {
    case 5: return BrushSpec{kBsNull, 0, 0, {}};
    case 6: return PenSpec{kPsSolid, 0, 0xFFFFFF, {}};
    case 7: case 19: return PenSpec{kPsSolid, 0, 0, {}};
    case 8: return PenSpec{kPsNull, 0, 0, {}};
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: return FontSpec{};
    case 18: return BrushSpec{kBsSolid, 0xFFFFFF, 0, {}};
    default: return std::monostate{};
    }
}

// Everything SaveDc copies and RestoreDc brings back, the clip included; the path and the object
// table are not part of it.
struct DcState {
    // MM_TEXT: one logical unit is one reference-device pixel.
    std::uint32_t mapMode = kMmText;
    QPointF windowOrg, viewportOrg;
    // Extents start at 1 by 1, and SetExtent refuses zero, so PageToDevice never divides by zero.
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    // Applied first of the three transforms ToOutput chains.
    QTransform world;
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    // COLORREF values: black text on a white background by default.
    std::uint32_t textColor = 0, bkColor = 0xFFFFFF;
    // Prepare passes this and bkColor on to the painter's background mode and colour.
    bool bkOpaque = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    std::uint32_t textAlign = 0;
    // True only after SetStretchBltMode with mode 4; DrawImage turns on smooth pixmap scaling from
    // it.
    bool smoothStretch = false;
    bool arcClockwise = false;
    // In logical coordinates; moved by MoveToEx, LineTo, the records ending in To and text drawn
    // with the update flag.
    QPointF currentPos;
    std::optional<QRegion> clip;  // output pixels; none: the whole picture
};

// Values needed for sizing and playback, read once from the header record.
struct Header {
    // Also the offset of the first record after the header.
    std::size_t recordSize = 0;
    // The frame's corner in hundredths of a millimetre; the Player constructor moves it to output
    // (0, 0).
    std::int64_t frameLeft = 0, frameTop = 0;
    int widthPx = 0, heightPx = 0;
    double devicePxPerMmX = kOutputPxPerMm, devicePxPerMmY = kOutputPxPerMm;
    // The size of the object table; Player allocates one slot per handle.
    std::uint32_t handles = 0;
};

// Density in pixels per millimetre, falling back to 96 dpi for missing or absurd values. Example:
// 1920 pixels over 508 mm gives about 3.78; 0 mm, or a ratio above 10,000, gives kOutputPxPerMm.
double SanePxPerMm(std::int32_t pixels, std::int32_t millimetres) {
    if (pixels <= 0 || millimetres <= 0) return kOutputPxPerMm;
    const double ratio = static_cast<double>(pixels) / millimetres;
    return ratio >= 1e-3 && ratio <= 1e4 ? ratio : kOutputPxPerMm;
}

// Returns nullopt unless the bytes start with an EMF header whose own size, at bytes 4 to 7, is at
// least 88, a multiple of 4 and inside the data.
std::optional<Header> ReadHeader(std::span<const std::uint8_t> bytes) {
    if (!LooksLikeEmf(bytes)) return std::nullopt;
    const ByteView view(bytes);
    const std::uint32_t size = view.U32(4);
    if (size < kHeaderMinSize || size % 4 != 0 || size > bytes.size()) return std::nullopt;
    Header header;
    header.recordSize = size;
    const ByteView record = view.Sub(0, size);
    // The frame is in hundredths of a millimetre; the picture is that size at 96 dpi.
    header.frameLeft = record.I32(24);
    header.frameTop = record.I32(28);
    const double toPx = kOutputPxPerMm / 100.0;
    // Example: a frame 21000 hundredths wide (210 mm) becomes round(21000 * 0.0378) = 794 pixels.
    // Clamping to one beyond each limit keeps the int conversion in range while IsRenderableSize
    // still sees the side as too small or too large.
    header.widthPx = static_cast<int>(std::clamp<double>(std::round((record.I32(32) - header.frameLeft) * toPx), -1, kMaxEmfSidePx + 1));
    header.heightPx = static_cast<int>(std::clamp<double>(std::round((record.I32(36) - header.frameTop) * toPx), -1, kMaxEmfSidePx + 1));
    // The handle count is read as 16 bits at byte 56.
    header.handles = record.U16(56);
    // Device size in pixels at bytes 72 and 76 and in millimetres at 80 and 84, one ratio per
    // axis.
    header.devicePxPerMmX = SanePxPerMm(record.I32(72), record.I32(80));
    header.devicePxPerMmY = SanePxPerMm(record.I32(76), record.I32(84));
    return header;
}

// Sides of 0 or less, or above kMaxEmfSidePx, are refused; the clamp in ReadHeader leaves -1 or
// kMaxEmfSidePx + 1 for them.
bool IsRenderableSize(const Header& header) {
    return header.widthPx > 0 && header.heightPx > 0 && header.widthPx <= kMaxEmfSidePx &&
           header.heightPx <= kMaxEmfSidePx;
}


// ---------------------------------------------------------------------------------------------
// Pens and brushes in Qt terms.

double LinearScale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// Example: dashes {6, 3, 2} at scale 1 with a 2-pixel pen give {3, 1.5, 1}; being odd in number,
// the list is repeated to {3, 1.5, 1, 3, 1.5, 1}, so dashes and gaps keep alternating.
void SetUserDashes(QPen& pen, const PenSpec& spec, double scale) {
    // Qt measures dashes in pen widths; a cosmetic pen is one pixel wide.
    const double penPx = pen.widthF() > 0 ? pen.widthF() * scale : 1.0;
    QList<qreal> pattern;
    // Each dash is at least one output pixel long, so a zero entry does not vanish.
    for (double entry : spec.dashes) pattern.append(std::max(entry * scale, 1.0) / penPx);
    if (pattern.size() % 2 != 0) pattern.append(pattern);
    // An empty list, with no dash entries, leaves the pen solid.
    if (!pattern.isEmpty()) pen.setDashPattern(pattern);
}

// Returns a pen whose width is in logical units, because the painter draws under toOutput and
// scales it back to pixels.
QPen MakePen(const PenSpec& spec, const QTransform& toOutput, double maxWidthPx) {
    const std::uint32_t kind = spec.style & 0xF;
    // The low four bits name the kind; the geometric flag and the cap and join bits lie above
    // them.
    if (kind == kPsNull) return QPen(Qt::NoPen);
    QPen pen(ColorFromRef(spec.color));
    const double scale = LinearScale(toOutput);
    const double widthPx = spec.width * scale;
    // The negated tests also send a NaN width or scale to the one-pixel branch.
    if (!(widthPx >= 1.5) || !(scale > 0)) {
        // One device pixel whatever the mapping; GDI leaves a line's last pixel off, as a flat cap does.
        pen.setWidth(0);
        pen.setCapStyle(Qt::FlatCap);
    } else {
        constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
        constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
        // Example: width 10 at scale 0.5 is 5 pixels; dividing by the scale gives 10 again, which
        // the painter's transform turns back into 5. The cap at maxWidthPx keeps huge widths from
        // reaching Qt.
        pen.setWidthF(std::min(widthPx, maxWidthPx) / scale);
        // Cap and join come from bits 8 to 11 and 12 to 15; values above 2 are clamped to the last
        // entry.
        pen.setCapStyle(kCaps[std::min<std::uint32_t>(spec.style >> 8 & 0xF, 2)]);
        pen.setJoinStyle(kJoins[std::min<std::uint32_t>(spec.style >> 12 & 0xF, 2)]);
    }
    switch (kind) {
    case kPsDash: pen.setStyle(Qt::DashLine); break;
    // kPsAlternate draws as dots as well.
    case kPsDot: case kPsAlternate: pen.setStyle(Qt::DotLine); break;
    case kPsDashDot: pen.setStyle(Qt::DashDotLine); break;
    case kPsDashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    case kPsUserStyle: SetUserDashes(pen, spec, scale); break;
    default: break;
    }
    return pen;
}

QBrush MakeBrush(const BrushSpec& spec, const QTransform& toOutput) {
    constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                           Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    QBrush brush;
    // A null brush gives QBrush(), which fills nothing.
    if (spec.style == kBsNull) return brush;
    // A hatch index outside the six known hatches, with no pattern, falls through to a solid
    // brush.
    if (spec.style == kBsHatched && spec.hatch < std::size(kHatches)) {
        brush = QBrush(ColorFromRef(spec.color), kHatches[spec.hatch]);
    } else if (!spec.pattern.isNull()) {
        brush = QBrush(spec.pattern);
    } else {
        return QBrush(ColorFromRef(spec.color));
    }
    // Hatches and patterns repeat in device pixels, whatever the mapping.
    bool invertible = false;
    const QTransform inverse = toOutput.inverted(&invertible);
    // With the inverse set, the brush's transform cancels the painter's, so one pattern pixel
    // covers one output pixel; if toOutput cannot be inverted, the pattern follows the mapping.
    if (invertible) brush.setTransform(inverse);
    return brush;
}

// The six floats are eM11, eM12, eM21, eM22, eDx, eDy, the order QTransform's six-argument
// constructor takes.
std::optional<QTransform> ReadXform(const ByteView& record, std::size_t offset) {
    double m[6];
    for (int i = 0; i < 6; ++i) {
        m[i] = record.F32(offset + i * 4);
        if (!std::isfinite(m[i])) return std::nullopt;
    }
    const QTransform xform(m[0], m[1], m[2], m[3], m[4], m[5]);
    // isnormal rejects a determinant that is zero, subnormal, infinite or NaN.
    if (!std::isnormal(xform.determinant())) return std::nullopt;  // GDI refuses singular ones
    return xform;
}

// small selects 16-bit points of 4 bytes each, otherwise 32-bit points of 8.
std::optional<QPolygonF> ReadPoints(const ByteView& record, std::size_t offset, std::uint32_t count,
                                    bool small) {
    const std::size_t pointSize = small ? 4 : 8;
    // The byte count is formed in 64 bits so a count near 2^32 cannot wrap; a count of 0 is
    // refused.
    if (count == 0 || !record.Holds(offset, std::uint64_t{count} * pointSize)) return std::nullopt;
    QPolygonF points;
    points.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i, offset += pointSize)
        points.append(small ? QPointF(record.I16(offset), record.I16(offset + 2)) : record.PointL(offset));
    return points;
}

// A region's rectangles (RGNDATA), in the region's own units.
std::vector<QRectF> ReadRegionRects(const ByteView& region) {
    // A 32-byte header comes first: the rectangle count at byte 8, the bounding box at 16, then
    // the rectangles at 16 bytes each.
    if (!region.Holds(0, 32)) return {};
    // How many whole rectangles the data can hold: 100 bytes give (100 - 32) / 16 = 4.
    const std::uint64_t fits = (region.Size() - 32) / 16;
    const std::uint32_t count = region.U32(8);
    // A count larger than fits, or than the limit, reads the bounding box instead.
    if (count > kMaxRegionRects || count > fits) return {region.RectL(16)};  // the bounding box stands in
    std::vector<QRectF> rects;
    for (std::uint32_t i = 0; i < count; ++i) rects.push_back(region.RectL(32 + i * 16));
    return rects;
}

// Sutherland-Hodgman against one edge of the window at a time: each step swaps an excursion
// outside for a stretch of the edge, which keeps every winding number inside the window.
QPolygonF ClipToRect(const QPolygonF& polygon, const QRectF& window) {
    QPolygonF current = polygon;
    for (int edge = 0; edge < 4 && !current.isEmpty(); ++edge) {
        const auto inside = [&](QPointF p) {
            switch (edge) {
            case 0: return p.x() >= window.left();
            case 1: return p.x() <= window.right();
            case 2: return p.y() >= window.top();
            default: return p.y() <= window.bottom();
            }
        };
        // cross is only called for a and b on opposite sides of the edge, so they differ along
        // that axis and the division's denominator is not zero.
        const auto cross = [&](QPointF a, QPointF b) {
            const bool vertical = edge < 2;
            const double line = edge == 0 ? window.left() : edge == 1 ? window.right()
                              : edge == 2 ? window.top() : window.bottom();
            const double t = vertical ? (line - a.x()) / (b.x() - a.x()) : (line - a.y()) / (b.y() - a.y());
            return a + (b - a) * t;
        };
        QPolygonF next;
        for (qsizetype i = 0; i < current.size(); ++i) {
            // The modulo closes the polygon: the last point pairs with the first.
            const QPointF a = current[i], b = current[(i + 1) % current.size()];
            // Keep a if it is inside, and add the crossing where the side a to b leaves or enters.
            // Example against the left edge x >= 0: a = (-2, 0), b = (2, 4) adds only the crossing
            // (0, 2).
            if (inside(a)) next.append(a);
            if (inside(a) != inside(b)) next.append(cross(a, b));
        }
        current = std::move(next);
    }
    return current;
}

// A path in output pixels as a region; the path is cut to the picture first, since Qt's
// polygon regions cost memory in proportion to their height.
QRegion RegionFromPath(const QPainterPath& path, Qt::FillRule rule, const QRectF& picture) {
    // toFillPolygon flattens curves into one polygon; the window is widened by a pixel on each
    // side so shapes on the picture's border are not cut at its edge.
    const QPolygonF polygon = ClipToRect(path.toFillPolygon(), picture.adjusted(-1, -1, 1, 1));
    // Fewer than 3 points enclose nothing, giving an empty region; toPolygon rounds the
    // coordinates to integers.
    return polygon.size() < 3 ? QRegion() : QRegion(polygon.toPolygon(), rule);
}

// The angle of p in degrees on the box's ellipse, as Qt's arcTo counts it: counterclockwise from
// the positive x axis, with y negated because y grows downward. Dividing by the radii means p need
// not lie on the ellipse. Example: the top centre of a 100 by 50 box gives 90.
double AngleOnBox(const QRectF& box, QPointF p) {
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    // A box with no width or height has no angle; 0 is returned.
    if (rx <= 0 || ry <= 0) return 0;
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180.0 / M_PI;
}

// ---------------------------------------------------------------------------------------------
// The player: a GDI device context replayed on a QPainter.

class Player {
public:
    // With canDrawText false glyphs are left out, but opaque text backgrounds are still filled.
    Player(QPainter& painter, const Header& header, bool canDrawText);
    // Takes one whole record, already bounded to its declared size by PlayRecords.
    void Play(const ByteView& record);

private:
    // Page coordinates to reference-device pixels, from the mapping mode, the origins and the
    // extents.
    QTransform PageToDevice() const;
    // Qt multiplies row vectors, so the leftmost transform applies first: world, then page to
    // device, then device to output pixels.
    QTransform ToOutput() const { return dc_.world * PageToDevice() * deviceToOutput_; }
    void SetMapMode(std::uint32_t mode);
    void SetExtent(QSizeF& extent, double cx, double cy);
    void ModifyWorldTransform(const ByteView& r);
    void RestoreDc(std::int32_t which);

    void Prepare(bool withPen, bool withBrush);
    void DrawClosed(const QPainterPath& shape);
    void DrawOpen(const QPainterPath& shape);
    void ContinueFigure(const QPainterPath& segments);
    void FillSolid(const QRectF& rect, const QColor& color);
    void FinishPath(bool fill, bool stroke);
    void CombineClip(const QRegion& shape, std::uint32_t mode);

    void OnPoly(const ByteView& r, Emr type, bool small);
    void OnPolyPoly(const ByteView& r, bool closed, bool small);
    void OnArc(const ByteView& r, Emr type);
    GdiObject ObjectAt(std::uint32_t index) const;
    void OnSelectObject(std::uint32_t index);
    void Store(std::uint32_t index, GdiObject object);
    void OnExtCreatePen(const ByteView& r);
    void OnCreateFont(const ByteView& r);
    void OnPatternBrush(const ByteView& r);
    void OnText(const ByteView& r, bool wide);
    std::optional<QFont> FontForText(const QTransform& toOutput) const;
    void DrawText(const QString& text, QPointF reference, const std::vector<QPointF>& advances,
                  std::optional<QRectF> clipRect);
    void PatternBlt(const QRectF& dest, std::uint32_t rop);
    void OnBlt(const ByteView& r, Emr type);
    void OnStretchDiBits(const ByteView& r);
    void OnSetDiBitsToDevice(const ByteView& r);
    void DrawImage(const QImage& image, QRectF source, const QTransform& sourceToOutput,
                   std::uint32_t rop, double opacity = 1.0);
    void OnRegion(const ByteView& r, Emr type);

    // Its clip, transform, pen and brush are overwritten by Prepare before each drawing, so they
    // never carry meaning from one record to the next.
    QPainter& painter_;
    // Reference-device pixels to output pixels, fixed for the whole picture.
    QTransform deviceToOutput_;
    double devicePxPerMmX_, devicePxPerMmY_;
    // The widest pen in output pixels: twice the sum of the picture's sides.
    double maxPenPx_;
    bool canDrawText_;
    DcState dc_;
    // The SaveDc stack, at most kMaxSavedStates deep; RestoreDc truncates it.
    std::vector<DcState> saved_;
    // The object table indexed by handle; Store never writes slot 0.
    std::vector<GdiObject> objects_;
    // Figures collected between BeginPath and EndPath, in logical units, used up by FillPath,
    // StrokePath, StrokeAndFillPath or SelectClipPath.
    QPainterPath path_;
    bool inPath_ = false;
    // Whether a line-drawing record can extend the last figure instead of starting a new one at
    // the current position.
    bool figureOpen_ = false;
    // Starts true so the first Prepare sets the painter's clip; set again whenever dc_.clip
    // changes.
    bool clipDirty_ = true;
};

Player::Player(QPainter& painter, const Header& header, bool canDrawText)
    : painter_(painter),
      devicePxPerMmX_(header.devicePxPerMmX),
      devicePxPerMmY_(header.devicePxPerMmY),
      maxPenPx_(2.0 * (header.widthPx + header.heightPx)),
      canDrawText_(canDrawText),
      // Slot 0 belongs to the metafile itself; GDI never hands it out.
      objects_(std::max<std::uint32_t>(header.handles, 1)) {
    // Reference-device pixels to our 96-dpi pixels, with the frame's corner at (0, 0).
    const double sx = kOutputPxPerMm / devicePxPerMmX_, sy = kOutputPxPerMm / devicePxPerMmY_;
    const double toPx = kOutputPxPerMm / 100.0;
    // The translation moves the frame's top-left corner, converted from hundredths of a
    // millimetre, to output (0, 0).
    deviceToOutput_ = QTransform(sx, 0, 0, sy, -header.frameLeft * toPx, -header.frameTop * toPx);
}

QTransform Player::PageToDevice() const {
    double sx = 1, sy = 1;
    if (dc_.mapMode != kMmText) {
        // Scale by viewport extent over window extent. Example: MM_ANISOTROPIC with window extent
        // 10 by 10 and viewport extent 100 by -50 gives sx 10 and sy -5.
        sx = dc_.viewportExt.width() / dc_.windowExt.width();
        sy = dc_.viewportExt.height() / dc_.windowExt.height();
        // For the same extents in MM_ISOTROPIC, s is 5 and the scales become 5 and -5.
        if (dc_.mapMode == kMmIsotropic) {  // the smaller scale serves both axes, each keeps its sign
            const double s = std::min(std::abs(sx), std::abs(sy));
            sx = std::copysign(s, sx);
            sy = std::copysign(s, sy);
        }
    }
    // The window origin lands on the viewport origin: x' = viewportOrg.x + (x - windowOrg.x) * sx.
    return QTransform(sx, 0, 0, sy, dc_.viewportOrg.x() - dc_.windowOrg.x() * sx,
                      dc_.viewportOrg.y() - dc_.windowOrg.y() * sy);
}

void Player::SetMapMode(std::uint32_t mode) {
    // Logical units per millimetre of the fixed modes MM_LOMETRIC .. MM_TWIPS.
    constexpr double kUnitsPerMm[] = {10.0, 100.0, 100.0 / 25.4, 1000.0 / 25.4, 1440.0 / 25.4};
    const bool wasScalable = dc_.mapMode == kMmIsotropic || dc_.mapMode == kMmAnisotropic;
    if (mode == kMmText) {
        // Both extents return to 1, so a later switch to MM_ANISOTROPIC starts from unit extents.
        dc_.windowExt = dc_.viewportExt = QSizeF(1, 1);
    } else if ((mode >= kMmLoMetric && mode <= kMmTwips) || (mode == kMmIsotropic && !wasScalable)) {
        // MM_ISOTROPIC starts from the MM_LOMETRIC extents, as GDI does.
        const double units = kUnitsPerMm[mode == kMmIsotropic ? 0 : mode - kMmLoMetric];
        dc_.windowExt = QSizeF(units, units);
        // The negative viewport height makes logical y grow upward. Example: MM_LOMETRIC on a
        // device of 3.78 pixels per mm gives 0.378 device pixels per logical unit of 0.1 mm.
        dc_.viewportExt = QSizeF(devicePxPerMmX_, -devicePxPerMmY_);
    } else if (mode != kMmIsotropic && mode != kMmAnisotropic) {
        return;
    }
    dc_.mapMode = mode;
}

void Player::SetExtent(QSizeF& extent, double cx, double cy) {
    // Only the scalable modes take extents, and a zero extent is refused.
    if (dc_.mapMode != kMmIsotropic && dc_.mapMode != kMmAnisotropic) return;
    // Zero and non-finite values are rejected, as they would make PageToDevice divide by zero or
    // produce NaN.
    if (cx == 0 || cy == 0 || !std::isfinite(cx) || !std::isfinite(cy)) return;
    extent = QSizeF(cx, cy);
}

void Player::ModifyWorldTransform(const ByteView& r) {
    // The record's mode values; any other value changes nothing.
    constexpr std::uint32_t kIdentity = 1, kLeftMultiply = 2, kRightMultiply = 3, kSet = 4;
    // The mode follows the 24-byte transform that starts at byte 8.
    const std::uint32_t mode = r.U32(32);
    if (mode == kIdentity) {
        dc_.world = QTransform();
        return;
    }
    const std::optional<QTransform> xform = ReadXform(r, 8);
    if (!xform) return;
    // In Qt's row-vector order, xform * world applies the record's transform before the current
    // one.
    if (mode == kLeftMultiply) dc_.world = *xform * dc_.world;
    else if (mode == kRightMultiply) dc_.world = dc_.world * *xform;
    else if (mode == kSet) dc_.world = *xform;
}

void Player::RestoreDc(std::int32_t which) {
    // Negative counts back from the latest save; positive names a save by its number.
    const std::int64_t target = which < 0 ? std::int64_t{static_cast<std::int64_t>(saved_.size())} + which
                                          : std::int64_t{which} - 1;
    if (which == 0 || target < 0 || target >= static_cast<std::int64_t>(saved_.size())) return;
    // The saved state is moved out and the stack cut below it, so the restored save and every
    // later one are gone.
    dc_ = std::move(saved_[static_cast<std::size_t>(target)]);
    saved_.resize(static_cast<std::size_t>(target));
    // The restored clip may differ from the painter's, so it is applied at the next Prepare.
    clipDirty_ = true;
}

// Every drawing passes through here: the clip first if it changed, then the full transform, then
// pen, brush and background rebuilt from dc_ against that transform, since pen widths and pattern
// transforms depend on it.
void Player::Prepare(bool withPen, bool withBrush) {
    if (clipDirty_) {
        // Qt maps a clip region through the painter's current transform, so the transform is reset
        // to identity first.
        painter_.resetTransform();  // the clip is kept in output pixels
        if (dc_.clip) painter_.setClipRegion(*dc_.clip);
        else painter_.setClipping(false);
        clipDirty_ = false;
    }
    const QTransform toOutput = ToOutput();
    painter_.setTransform(toOutput);
    painter_.setPen(withPen ? MakePen(dc_.pen, toOutput, maxPenPx_) : QPen(Qt::NoPen));
    painter_.setBrush(withBrush ? MakeBrush(dc_.brush, toOutput) : QBrush());
    painter_.setBackgroundMode(dc_.bkOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    painter_.setBackground(ColorFromRef(dc_.bkColor));
}

void Player::DrawClosed(const QPainterPath& shape) {
    // Inside a path, shapes are collected rather than drawn; a closed shape ends any open figure,
    // so the next line starts afresh.
    if (inPath_) {
        path_.addPath(shape);
        figureOpen_ = false;
        return;
    }
    Prepare(true, true);
    painter_.drawPath(shape);
}

void Player::DrawOpen(const QPainterPath& shape) {
    if (inPath_) {
        path_.addPath(shape);
        figureOpen_ = false;
        return;
    }
    // Open shapes get the pen only, never a fill.
    Prepare(true, false);
    painter_.drawPath(shape);
}

// Lines from the current position; inside a path they extend the open figure.
void Player::ContinueFigure(const QPainterPath& segments) {
    if (!inPath_) {
        DrawOpen(segments);
        return;
    }
    // Without an open figure, a new subpath starts at the current position.
    if (!figureOpen_) path_.moveTo(dc_.currentPos);
    figureOpen_ = true;
    path_.connectPath(segments);  // starts where the figure ends: the joining line has no length
}

void Player::FillSolid(const QRectF& rect, const QColor& color) {
    // No pen or brush is set, but Prepare still applies the clip and transform, so rect is in
    // logical units.
    Prepare(false, false);
    painter_.fillRect(rect, color);
}

void Player::FinishPath(bool fill, bool stroke) {
    if (inPath_) return;  // GDI refuses to use a path that is still open
    // The fill rule is taken when the path is used, not when it was recorded.
    path_.setFillRule(dc_.fillRule);
    Prepare(stroke, fill);
    // Drawn with a pen, a brush or both, then the path is discarded, so a second FillPath draws
    // nothing.
    painter_.drawPath(path_);
    path_ = QPainterPath();
}

void Player::CombineClip(const QRegion& shape, std::uint32_t mode) {
    // Without a clip, the whole output device counts as the current clip; both it and shape are in
    // output pixels.
    const QRegion current = dc_.clip.value_or(QRegion(0, 0, painter_.device()->width(), painter_.device()->height()));
    switch (mode) {
    case kRgnAnd: dc_.clip = current.intersected(shape); break;
    case kRgnOr: dc_.clip = current.united(shape); break;
    case kRgnXor: dc_.clip = current.xored(shape); break;
    case kRgnDiff: dc_.clip = current.subtracted(shape); break;
    case kRgnCopy: dc_.clip = shape; break;
    // An unknown mode leaves the clip and clipDirty_ as they were.
    default: return;
    }
    clipDirty_ = true;
}

void Player::OnPoly(const ByteView& r, Emr type, bool small) {
    // The point count is at byte 24, the points from byte 28.
    const std::optional<QPolygonF> found = ReadPoints(r, 28, r.U32(24), small);
    if (!found) return;
    const QPolygonF& p = *found;
    QPainterPath shape;
    switch (type) {
    case Emr::Polygon:
        // A polygon needs at least 2 points; fewer drops the record.
        if (p.size() < 2) return;
        shape.addPolygon(p);
        shape.closeSubpath();
        shape.setFillRule(dc_.fillRule);
        DrawClosed(shape);
        return;
    case Emr::Polyline:
        if (p.size() < 2) return;
        shape.addPolygon(p);
        DrawOpen(shape);
        return;
    case Emr::PolyBezier:
        if (p.size() < 4) return;
        shape.moveTo(p[0]);
        // Each curve takes three points after the start and leftovers are ignored: 7 points give
        // two curves, while 6 give one and drop the last two.
        for (qsizetype i = 1; i + 2 < p.size(); i += 3) shape.cubicTo(p[i], p[i + 1], p[i + 2]);
        DrawOpen(shape);
        return;
    case Emr::PolylineTo:
        // The To forms begin at the current position and leave it at their last point.
        shape.moveTo(dc_.currentPos);
        for (const QPointF& point : p) shape.lineTo(point);
        break;
    case Emr::PolyBezierTo:
        if (p.size() < 3) return;
        shape.moveTo(dc_.currentPos);
        // The same grouping of three per curve, starting at the current position.
        for (qsizetype i = 0; i + 2 < p.size(); i += 3) shape.cubicTo(p[i], p[i + 1], p[i + 2]);
        break;
    default:
        return;
    }
    ContinueFigure(shape);
    dc_.currentPos = shape.currentPosition();
}

void Player::OnPolyPoly(const ByteView& r, bool closed, bool small) {
    const std::uint32_t polygons = r.U32(24);
    // The per-polygon counts start at byte 32, one 4-byte count per polygon; their size is checked
    // in 64 bits.
    if (!r.Holds(32, std::uint64_t{polygons} * 4)) return;
    // The points follow the counts; their total is at byte 28.
    const std::optional<QPolygonF> points = ReadPoints(r, 32 + std::size_t{polygons} * 4, r.U32(28), small);
    if (!points) return;
    QPainterPath shape;
    shape.setFillRule(dc_.fillRule);
    std::uint64_t next = 0;
    for (std::uint32_t i = 0; i < polygons; ++i) {
        const std::uint32_t count = r.U32(32 + std::size_t{i} * 4);
        // A count past the remaining points stops the whole record before anything is drawn.
        // Example: counts {3, 1, 4} over 8 points draw the 3-point and 4-point parts, and the
        // 1-point part is skipped below.
        if (count > static_cast<std::uint64_t>(points->size()) - next) return;  // counts overrun the points
        const QPolygonF part = points->mid(static_cast<qsizetype>(next), count);
        next += count;
        // Parts of fewer than 2 points are skipped but still use up their points.
        if (part.size() < 2) continue;
        shape.addPolygon(part);
        if (closed) shape.closeSubpath();
    }
    if (closed) DrawClosed(shape);
    else DrawOpen(shape);
}

void Player::OnArc(const ByteView& r, Emr type) {
    // The bounding box is at byte 8, the start and end radials at 24 and 32; the radials only set
    // the angles.
    const QRectF box = r.RectL(8);
    const double start = AngleOnBox(box, r.PointL(24));
    double sweep = AngleOnBox(box, r.PointL(32)) - start;  // within (-360, 360)
    // The sweep is forced into the arc direction, counterclockwise being positive. Example: start
    // 0 and end 90 give 90 counterclockwise and -270 clockwise; equal angles give a full turn,
    // +360 or -360.
    if (dc_.arcClockwise && sweep >= 0) sweep -= 360;
    if (!dc_.arcClockwise && sweep <= 0) sweep += 360;
    QPainterPath shape;
    switch (type) {
    case Emr::Pie:
        // A pie runs from the centre to the arc's start, along the arc and back.
        shape.moveTo(box.center());
        shape.arcTo(box, start, sweep);
        shape.closeSubpath();
        DrawClosed(shape);
        break;
    case Emr::Chord:
        // arcMoveTo starts on the arc with no line from the centre; closeSubpath then adds the
        // chord.
        shape.arcMoveTo(box, start);
        shape.arcTo(box, start, sweep);
        shape.closeSubpath();
        DrawClosed(shape);
        break;
    case Emr::Arc:
        shape.arcMoveTo(box, start);
        shape.arcTo(box, start, sweep);
        DrawOpen(shape);
        break;
    default:  // ArcTo: a line to the arc's start, the arc, and the current position at its end
        shape.moveTo(dc_.currentPos);
        shape.arcTo(box, start, sweep);
        ContinueFigure(shape);
        // After arcTo, currentPosition is the arc's end point.
        dc_.currentPos = shape.currentPosition();
        break;
    }
}

GdiObject Player::ObjectAt(std::uint32_t index) const {
    // The high bit selects a stock object; other handles index the table, and a handle past its
    // end gives an empty object.
    if (index & 0x80000000u) return StockObject(index & 0x7FFFFFFFu);
    return index < objects_.size() ? objects_[index] : GdiObject{};
}

void Player::OnSelectObject(std::uint32_t index) {
    // An empty or unknown object changes nothing; the DC keeps its own copy, so deleting the table
    // slot later does not affect what is selected.
    const GdiObject object = ObjectAt(index);
    if (const auto* pen = std::get_if<PenSpec>(&object)) dc_.pen = *pen;
    else if (const auto* brush = std::get_if<BrushSpec>(&object)) dc_.brush = *brush;
    else if (const auto* font = std::get_if<FontSpec>(&object)) dc_.font = *font;
}

void Player::Store(std::uint32_t index, GdiObject object) {
    // The table never grows: handles outside the header's count are dropped.
    if (index == 0 || index >= objects_.size()) return;
    objects_[index] = std::move(object);
}

void Player::OnExtCreatePen(const ByteView& r) {
    // Dash entries beyond 16 are ignored.
    constexpr std::uint32_t kMaxDashes = 16;
    // Layout: handle at 8, style at 28, width at 32, brush style at 36, colour at 40, dash count
    // at 48 and dashes from 52.
    PenSpec pen{r.U32(28), 0, r.U32(40), {}};
    // A pen without the geometric flag keeps width 0, one device pixel.
    if (pen.style & kPsGeometric) pen.width = r.U32(32);
    // A null brush style makes the pen a null pen, keeping the style's other bits.
    if (r.U32(36) == kBsNull) pen.style = (pen.style & ~0xFu) | kPsNull;
    const std::uint32_t entries = std::min(r.U32(48), kMaxDashes);
    if ((pen.style & 0xF) == kPsUserStyle)
        for (std::uint32_t i = 0; i < entries && r.Holds(52 + i * 4, 4); ++i) pen.dashes.push_back(r.U32(52 + i * 4));
    Store(r.U32(8), std::move(pen));
}

void Player::OnCreateFont(const ByteView& r) {
    FontSpec font;
    // Layout: handle at 8, height at 12, escapement at 20, weight at 28, the italic, underline and
    // strike-out bytes at 32 to 34, and the face name from 40.
    font.height = r.I32(12);
    font.escapementTenths = r.I32(20);
    font.weight = r.I32(28);
    font.italic = r.U8(32) != 0;
    font.underline = r.U8(33) != 0;
    font.strikeOut = r.U8(34) != 0;
    for (int i = 0; i < 32 && r.U16(40 + i * 2) != 0; ++i) font.face.append(QChar(r.U16(40 + i * 2)));
    Store(r.U32(8), std::move(font));
}

void Player::OnPatternBrush(const ByteView& r) {
    DibRequest request;
    request.maxPixels = kMaxPatternPixels;
    // A mono brush's colour table is what we use; palette-index tables are not supported.
    request.usage = r.U32(0) == static_cast<std::uint32_t>(Emr::CreateMonoBrush) ? 0 : r.U32(12);
    // Header offset and size, then bits offset and size, at bytes 16 to 28.
    QImage pattern = DecodeDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), request);
    if (pattern.isNull()) return;
    Store(r.U32(8), BrushSpec{kBsDibPatternPt, 0, 0, std::move(pattern)});
}

void Player::OnText(const ByteView& r, bool wide) {
    // Layout: reference point at 36, character count at 44, string offset at 48, options at 52,
    // rectangle at 56, advances offset at 72.
    const std::uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
    const QRectF rect = r.RectL(56);
    // Text inside a path adds nothing: neither background nor glyphs.
    if (inPath_) return;
    // The opaque background is filled before the glyph checks, so it appears even when the text
    // itself is left out.
    if (options & kEtoOpaque) FillSolid(rect, ColorFromRef(dc_.bkColor));
    // Glyph indices name glyphs of a font we do not have.
    if (chars == 0 || !canDrawText_ || (options & kEtoGlyphIndex)) return;
    const ByteView string = r.Sub(offString, std::uint64_t{chars} * (wide ? 2 : 1));
    if (string.IsEmpty()) return;
    QString text;
    text.reserve(chars);
    for (std::uint32_t i = 0; i < chars; ++i)
        text.append(wide ? QChar(string.U16(i * 2)) : QChar(QLatin1Char(static_cast<char>(string.U8(i)))));
    std::vector<QPointF> advances;
    // With kEtoPdy each advance is an x, y pair of 8 bytes; only x is used.
    const std::size_t stride = options & kEtoPdy ? 8 : 4;
    // An offset of 0 means no advances; an array out of range gives none either, and DrawText then
    // lays the text out with the font's own widths.
    const ByteView dx = offDx == 0 ? ByteView() : r.Sub(offDx, std::uint64_t{chars} * stride);
    for (std::size_t i = 0; i < dx.Size() / stride; ++i) advances.emplace_back(dx.I32(i * stride), 0);
    DrawText(text, r.PointL(36), advances, options & kEtoClipped ? std::optional(rect) : std::nullopt);
}

std::optional<QFont> Player::FontForText(const QTransform& toOutput) const {
    // The pixel size comes from the font height mapped to output: height 0 means 16 device pixels,
    // any other the length of the mapped y unit times its magnitude.
    const FontSpec& spec = dc_.font;
    QFont font;
    if (!spec.face.isEmpty()) font.setFamilies({spec.face});
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.weight == 0 ? 400 : spec.weight, 100, 900)));
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    // Height 0 asks for the default: the 16-pixel cell of the system font.
    double px = spec.height == 0 ? 16.0 * std::abs(deviceToOutput_.m22())
                                 : std::abs(static_cast<double>(spec.height)) * std::hypot(toOutput.m21(), toOutput.m22());
    // Example: height 20 at scale 1, with ascent plus descent of 116 at 100 pixels, gives 20 * 100
    // / 116 = 17.2, rounded to 17.
    if (spec.height >= 0) {  // a cell height: ascent plus descent, not the em size Qt wants
        font.setPixelSize(100);
        const QFontMetricsF metrics(font);
        const double cell = metrics.ascent() + metrics.descent();
        if (cell > 0) px *= 100.0 / cell;
    }
    // Below one pixel, or NaN, no text is drawn.
    if (!(px >= 1.0)) return std::nullopt;
    font.setPixelSize(static_cast<int>(std::lround(std::min(px, 4096.0))));
    return font;
}

void Player::DrawText(const QString& text, QPointF reference, const std::vector<QPointF>& advances,
                      std::optional<QRectF> clipRect) {
    // With the update flag, text starts at the current position and the record's reference point
    // is ignored.
    const bool updateCp = dc_.textAlign & kTaUpdateCp;
    if (updateCp) reference = dc_.currentPos;
    const QTransform toOutput = ToOutput();
    const std::optional<QFont> font = FontForText(toOutput);
    if (!font) return;
    const QFontMetricsF metrics(*font);
    // Advances follow the mapping; the glyphs stay upright, as GDI draws them.
    const QTransform linear(toOutput.m11(), toOutput.m12(), toOutput.m21(), toOutput.m22(), 0, 0);
    // Per-character placement needs an advance for every UTF-16 unit and no escapement; otherwise
    // Qt lays the string out itself.
    const bool perChar = advances.size() >= static_cast<std::size_t>(text.size()) && dc_.font.escapementTenths == 0;
    double width = 0;
    if (perChar) for (const QPointF& a : advances) width += linear.map(a).x();
    else width = metrics.horizontalAdvance(text);
    QPointF pen(0, 0);
    // Center is tested first since its value includes the right bit. Example: a 60-pixel-wide
    // centred string starts its pen at -30.
    if ((dc_.textAlign & kTaCenter) == kTaCenter) pen.rx() = -width / 2;
    else if (dc_.textAlign & kTaRight) pen.rx() = -width;
    // Baseline is tested first since it includes the bottom bit; the default, top, moves the
    // baseline down by the ascent, because drawText puts the baseline at the pen.
    if ((dc_.textAlign & kTaBaseline) == kTaBaseline) pen.ry() = 0;
    else if (dc_.textAlign & kTaBottom) pen.ry() = -metrics.descent();
    else pen.ry() = metrics.ascent();

    Prepare(false, false);
    // Glyphs are drawn in output pixels with the transform reset, so they take the font's pixel
    // size unstretched by the mapping; save and restore keep the clip rectangle from outliving
    // this call.
    painter_.save();
    painter_.resetTransform();
    if (clipRect) painter_.setClipRect(PixelRect(toOutput.mapRect(*clipRect)), Qt::IntersectClip);
    const QPointF origin = toOutput.map(reference);
    painter_.translate(Clamped(origin.x()), Clamped(origin.y()));
    // Escapement counts counterclockwise while Qt rotates clockwise with y down, hence the minus.
    painter_.rotate(-dc_.font.escapementTenths / 10.0);
    painter_.setFont(*font);
    painter_.setPen(ColorFromRef(dc_.textColor));
    if (!perChar) {
        painter_.drawText(pen, text);
    } else {
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is drawn as one string and uses both of its advances.
            const bool pair = text[i].isHighSurrogate() && i + 1 < text.size();
            painter_.drawText(pen, text.mid(i, pair ? 2 : 1));
            pen += linear.map(advances[i]);
            if (pair) pen += linear.map(advances[++i]);
        }
    }
    painter_.restore();
    // The current position moves past the text only for left alignment; kTaCenter includes
    // kTaRight, so centred text leaves it as well. The end point is mapped back from output to
    // logical units.
    if (updateCp && !(dc_.textAlign & kTaRight)) {
        bool invertible = false;
        const QTransform back = toOutput.inverted(&invertible);
        if (invertible) dc_.currentPos = back.map(origin + QPointF(width, 0));
    }
}

// Maps one rectangle onto another, mirroring where a width or height is negative. Example: (0, 0,
// 10, 10) onto (100, 50, -20, 20) gives scales -2 and 2, sending x 0 to 100 and x 10 to 80.
QTransform RectToRect(const QRectF& from, const QRectF& to) {
    const double sx = to.width() / from.width(), sy = to.height() / from.height();
    return QTransform(sx, 0, 0, sy, to.x() - from.x() * sx, to.y() - from.y() * sy);
}

// Binary raster operations become Qt raster ops; every other code draws the source plainly over
// the destination.
QPainter::CompositionMode CompositionFor(std::uint32_t rop) {
    switch (rop) {
    case 0xEE0086: return QPainter::RasterOp_SourceOrDestination;          // SRCPAINT
    case 0x8800C6: return QPainter::RasterOp_SourceAndDestination;         // SRCAND
    case 0x660046: return QPainter::RasterOp_SourceXorDestination;         // SRCINVERT
    case 0x330008: return QPainter::RasterOp_NotSource;                    // NOTSRCCOPY
    case 0x440328: return QPainter::RasterOp_SourceAndNotDestination;      // SRCERASE
    case 0x1100A6: return QPainter::RasterOp_NotSourceAndNotDestination;   // NOTSRCERASE
    case 0xBB0226: return QPainter::RasterOp_NotSourceOrDestination;       // MERGEPAINT
    default: return QPainter::CompositionMode_SourceOver;                  // SRCCOPY and the rest
    }
}

void Player::DrawImage(const QImage& image, QRectF source, const QTransform& sourceToOutput,
                       std::uint32_t rop, double opacity) {
    // Drawing happens at the source's own coordinates under sourceToOutput, so cutting the source
    // to the image keeps the remaining pixels in place.
    source = source.intersected(QRectF(image.rect()));
    if (!(source.width() > 0 && source.height() > 0)) return;  // Qt would read an empty source as "all"
    Prepare(false, false);
    // Replaces the transform Prepare set: sourceToOutput maps image pixels straight to output
    // pixels.
    painter_.setTransform(sourceToOutput);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, dc_.smoothStretch);
    painter_.setCompositionMode(CompositionFor(rop));
    painter_.setOpacity(opacity);
    painter_.drawImage(source.topLeft(), image, source);
    // Opacity and composition are reset so later drawings are unaffected.
    painter_.setOpacity(1.0);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Player::PatternBlt(const QRectF& dest, std::uint32_t rop) {
    // The pattern operations handled here; anything else without a source bitmap draws nothing.
    constexpr std::uint32_t kPatCopy = 0xF00021, kPatInvert = 0x5A0049, kDstInvert = 0x550009,
                            kBlackness = 0x000042, kWhiteness = 0xFF0062;
    // dest may have negative sizes; normalized covers the same area.
    const QRectF box = dest.normalized();
    switch (rop) {
    case kBlackness: FillSolid(box, Qt::black); return;
    case kWhiteness: FillSolid(box, Qt::white); return;
    case kPatCopy: case kPatInvert: case kDstInvert: break;
    default: return;
    }
    Prepare(false, true);
    if (rop == kPatInvert) painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (rop == kDstInvert) painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    // For kDstInvert only the destination matters; the black brush just gives fillRect something
    // to draw.
    painter_.fillRect(box, rop == kDstInvert ? QBrush(Qt::black) : painter_.brush());
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Player::OnBlt(const ByteView& r, Emr type) {
    // Layout: destination at 24 to 36, raster operation at 40, source corner at 44 and 48, source
    // transform at 52, usage at 80, header offset and size at 84 and 88, bits at 92 and 96, and
    // for the stretched forms the source size at 100 and 104.
    const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));  // a negative size mirrors
    const std::uint32_t rop = r.U32(40), cbBmi = r.U32(88);
    if (inPath_ || dest.width() == 0 || dest.height() == 0) return;
    if (cbBmi == 0) {  // no source bitmap: the brush alone
        if (type == Emr::BitBlt) PatternBlt(dest, rop);
        return;
    }
    DibRequest request;
    request.usage = r.U32(80);
    double opacity = 1.0;
    if (type == Emr::AlphaBlend) {  // the raster-operation field holds BLENDFUNCTION here
        // Byte 2 holds the constant alpha and bit 0 of byte 3 says the pixels carry alpha.
        // Example: 0x01800000 gives opacity 128 / 255 and keeps alpha.
        opacity = (rop >> 16 & 0xFF) / 255.0;
        request.keepAlpha = (rop >> 24 & 1) != 0;
    }
    const QImage image = DecodeDib(r, r.U32(84), cbBmi, r.U32(92), r.U32(96), request);
    if (image.isNull()) return;
    const bool stretched = type != Emr::BitBlt;
    // The source rectangle is in the source context's logical units; XformSrc turns them into pixels.
    const QTransform xformSrc = ReadXform(r, 52).value_or(QTransform());
    // BitBlt copies without scaling, so its source is as large as its destination.
    const QRectF source = xformSrc.mapRect(QRectF(r.I32(44), r.I32(48), stretched ? r.I32(100) : dest.width(),
                                                  stretched ? r.I32(104) : dest.height()));
    if (!(source.width() > 0 && source.height() > 0)) return;
    // Source pixels go onto the logical destination rectangle, then through the DC's mapping to
    // output.
    DrawImage(image, source, RectToRect(source, dest) * ToOutput(),
              type == Emr::AlphaBlend ? 0xCC0020 : rop, opacity);
}

void Player::OnStretchDiBits(const ByteView& r) {
    DibRequest request;
    // Layout: destination corner at 24 and 28, source corner at 32 and 36, source size at 40 and
    // 44, bitmap parts at 48 to 60, usage at 64, raster operation at 68, destination size at 72
    // and 76.
    request.usage = r.U32(64);
    DibInfo info;
    const QImage image = DecodeDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), request, &info);
    const double cx = r.I32(40), cy = r.I32(44);
    const QRectF dest(r.I32(24), r.I32(28), r.I32(72), r.I32(76));
    if (inPath_ || image.isNull() || cx <= 0 || cy <= 0 || dest.width() == 0 || dest.height() == 0) return;
    // A bottom-up DIB counts ySrc from its bottom row.
    const double top = info.bottomUp ? image.height() - r.I32(36) - cy : r.I32(36);
    const QRectF source(r.I32(32), top, cx, cy);
    DrawImage(image, source, RectToRect(source, dest) * ToOutput(), r.U32(68));
}

void Player::OnSetDiBitsToDevice(const ByteView& r) {
    DibRequest request;
    request.usage = r.U32(64);
    // The number of rows stored in this band; the band's first scan line is at byte 68.
    request.scanLines = r.U32(72);
    DibInfo info;
    const QImage image = DecodeDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), request, &info);
    const double cx = r.I32(40), cy = r.I32(44);
    if (inPath_ || image.isNull() || cx <= 0 || cy <= 0) return;
    // The record holds a band of scan lines starting at iStartScan; place it in the whole picture.
    const double start = r.U32(68);
    // Example: a 100-row bottom-up picture whose band starts at scan 20 and holds 30 rows fills
    // rows 50 to 79 of the top-first picture; ySrc 25 with 10 rows gives top 65, so the source
    // starts at row 15 of the band.
    const double bandTop = info.bottomUp ? info.height - start - image.height() : start;
    const double top = info.bottomUp ? info.height - r.I32(36) - cy : r.I32(36);
    const QRectF source(r.I32(32), top - bandTop, cx, cy);
    // Not stretched: a source pixel is a device pixel, placed at the mapped destination corner.
    const QPointF corner = ToOutput().map(QPointF(r.I32(24), r.I32(28)));
    // Only the device-to-output scale applies to the pixels; the world and page scaling move the
    // corner alone.
    const double sx = deviceToOutput_.m11(), sy = deviceToOutput_.m22();
    DrawImage(image, source,
              QTransform(sx, 0, 0, sy, corner.x() - source.x() * sx, corner.y() - source.y() * sy), 0xCC0020);
}

void Player::OnRegion(const ByteView& r, Emr type) {
    if (type == Emr::ExtSelectClipRgn) {  // the region is in device pixels
        // The region size is at byte 8, the mode at 12 and the region data from 16.
        const std::uint32_t size = r.U32(8), mode = r.U32(12);
        if (size == 0) {
            // No region with the copy mode removes the clip; with any other mode the record does
            // nothing.
            if (mode == kRgnCopy) dc_.clip.reset(), clipDirty_ = true;
            return;
        }
        QRegion region;
        for (const QRectF& rect : ReadRegionRects(r.Sub(16, size)))
            region = region.united(PixelRect(deviceToOutput_.mapRect(rect)));
        CombineClip(region, mode);
        return;
    }
    // FillRgn names its brush, PaintRgn uses the selected one; both regions are logical.
    const bool named = type == Emr::FillRgn;
    QPainterPath shape;
    // FillRgn holds its region size at 24, brush handle at 28 and data from 32; PaintRgn has its
    // data from 28.
    for (const QRectF& rect : ReadRegionRects(r.Sub(named ? 32 : 28, r.U32(24)))) shape.addRect(rect);
    if (inPath_ || shape.isEmpty()) return;
    // The selected brush is set aside and restored after drawing, so a named brush affects only
    // this record.
    const BrushSpec selected = dc_.brush;
    if (named) {
        const GdiObject object = ObjectAt(r.U32(28));
        const auto* brush = std::get_if<BrushSpec>(&object);
        // A handle that names no brush skips the record.
        if (!brush) return;
        dc_.brush = *brush;
    }
    Prepare(false, true);
    painter_.drawPath(shape);
    dc_.brush = selected;
}

void Player::Play(const ByteView& r) {
    const std::uint32_t type = r.U32(0);
    // The size check lets the handlers read their fixed fields without checks of their own; reads
    // past the end return 0 in any case.
    if (r.Size() < MinimumSizeOf(type)) return;
    QPainterPath shape;
    switch (const Emr emr = static_cast<Emr>(type)) {
    case Emr::PolyBezier: case Emr::Polygon: case Emr::Polyline: case Emr::PolyBezierTo:
    case Emr::PolylineTo: OnPoly(r, emr, false); break;
    // The 16-bit forms are numbered 83 above their 32-bit twins.
    case Emr::PolyBezier16: case Emr::Polygon16: case Emr::Polyline16: case Emr::PolyBezierTo16:
    // Example: Polygon16, type 86, becomes Polygon, type 3, read with 16-bit points.
    case Emr::PolylineTo16: OnPoly(r, static_cast<Emr>(type - 83), true); break;
    case Emr::PolyPolyline: OnPolyPoly(r, false, false); break;
    case Emr::PolyPolygon: OnPolyPoly(r, true, false); break;
    case Emr::PolyPolyline16: OnPolyPoly(r, false, true); break;
    case Emr::PolyPolygon16: OnPolyPoly(r, true, true); break;
    case Emr::SetWindowExtEx: SetExtent(dc_.windowExt, r.I32(8), r.I32(12)); break;
    case Emr::SetViewportExtEx: SetExtent(dc_.viewportExt, r.I32(8), r.I32(12)); break;
    case Emr::SetWindowOrgEx: dc_.windowOrg = r.PointL(8); break;
    case Emr::SetViewportOrgEx: dc_.viewportOrg = r.PointL(8); break;
    case Emr::ScaleViewportExtEx: case Emr::ScaleWindowExtEx: {
        QSizeF& extent = emr == Emr::ScaleWindowExtEx ? dc_.windowExt : dc_.viewportExt;
        // Layout: x numerator at 8, x denominator at 12, y numerator at 16, y denominator at 20.
        // Example: an extent of 100 scaled by 3 / 2 becomes 150.
        const double xDenom = r.I32(12), yDenom = r.I32(20);
        if (xDenom != 0 && yDenom != 0)
            SetExtent(extent, extent.width() * r.I32(8) / xDenom, extent.height() * r.I32(16) / yDenom);
        break;
    }
    case Emr::SetMapMode: SetMapMode(r.U32(8)); break;
    case Emr::SetBkMode:  // TRANSPARENT 1, OPAQUE 2; GDI refuses anything else
        if (r.U32(8) == 1 || r.U32(8) == 2) dc_.bkOpaque = r.U32(8) == 2;
        break;
    case Emr::SetPolyFillMode:  // ALTERNATE 1, WINDING 2
        if (r.U32(8) == 1 || r.U32(8) == 2) dc_.fillRule = r.U32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill;
        break;
    // Any mode but 4 turns smoothing off.
    case Emr::SetStretchBltMode: dc_.smoothStretch = r.U32(8) == 4; break;  // HALFTONE
    case Emr::SetTextAlign: dc_.textAlign = r.U32(8); break;
    case Emr::SetTextColor: dc_.textColor = r.U32(8); break;
    case Emr::SetBkColor: dc_.bkColor = r.U32(8); break;
    // 2 selects clockwise arcs; any other value counterclockwise.
    case Emr::SetArcDirection: dc_.arcClockwise = r.U32(8) == 2; break;
    // Ending the open figure makes the next line start a new subpath at the new position.
    case Emr::MoveToEx: dc_.currentPos = r.PointL(8), figureOpen_ = false; break;
    case Emr::LineTo:
        shape.moveTo(dc_.currentPos);
        shape.lineTo(r.PointL(8));
        ContinueFigure(shape);
        dc_.currentPos = r.PointL(8);
        break;
    case Emr::IntersectClipRect: case Emr::ExcludeClipRect:
        // The rectangle is in logical units, mapped through the full transform and rounded to
        // pixels; excluding takes it out of the current clip.
        CombineClip(QRegion(PixelRect(ToOutput().mapRect(r.RectL(8)))),
                    emr == Emr::IntersectClipRect ? kRgnAnd : kRgnDiff);
        break;
    // Saves beyond the limit are ignored, and RestoreDc counts only the saves that were kept.
    case Emr::SaveDc: if (saved_.size() < kMaxSavedStates) saved_.push_back(dc_); break;
    case Emr::RestoreDc: RestoreDc(r.I32(8)); break;
    case Emr::SetWorldTransform: if (auto xform = ReadXform(r, 8)) dc_.world = *xform; break;
    case Emr::ModifyWorldTransform: ModifyWorldTransform(r); break;
    case Emr::SelectObject: OnSelectObject(r.U32(8)); break;
    // Handles at or past the table's end, stock handles with their high bit included, are ignored;
    // objects already selected stay in the DC.
    case Emr::DeleteObject: if (r.U32(8) < objects_.size()) objects_[r.U32(8)] = std::monostate{}; break;
    // Style at 12, width as the x of a point at 16 with negatives raised to 0, colour at 24.
    case Emr::CreatePen: Store(r.U32(8), PenSpec{r.U32(12), std::max(0.0, static_cast<double>(r.I32(16))), r.U32(24), {}}); break;
    case Emr::ExtCreatePen: OnExtCreatePen(r); break;
    // Style at 12, colour at 16, hatch at 20.
    case Emr::CreateBrushIndirect: Store(r.U32(8), BrushSpec{r.U32(12), r.U32(16), r.U32(20), {}}); break;
    case Emr::CreateMonoBrush: case Emr::CreateDibPatternBrushPt: OnPatternBrush(r); break;
    case Emr::ExtCreateFontIndirectW: OnCreateFont(r); break;
    case Emr::Rectangle: shape.addRect(r.RectL(8)); DrawClosed(shape); break;
    case Emr::Ellipse: shape.addEllipse(r.RectL(8)); DrawClosed(shape); break;
    case Emr::RoundRect:  // the corner size is the whole ellipse, Qt wants its radii
        // Example: a 20 by 10 corner ellipse gives radii 10 and 5.
        shape.addRoundedRect(r.RectL(8), std::abs(r.I32(24) / 2.0), std::abs(r.I32(28) / 2.0));
        DrawClosed(shape);
        break;
    case Emr::Arc: case Emr::Chord: case Emr::Pie: case Emr::ArcTo: OnArc(r, emr); break;
    // Any path not yet used is discarded.
    case Emr::BeginPath: path_ = QPainterPath(), inPath_ = true, figureOpen_ = false; break;
    // The collected path is kept for FillPath, StrokePath, StrokeAndFillPath or SelectClipPath.
    case Emr::EndPath: inPath_ = false; break;
    case Emr::AbortPath: path_ = QPainterPath(), inPath_ = false; break;
    // Outside a path this changes nothing.
    case Emr::CloseFigure: if (inPath_) path_.closeSubpath(), figureOpen_ = false; break;
    case Emr::FillPath: FinishPath(true, false); break;
    case Emr::StrokePath: FinishPath(false, true); break;
    case Emr::StrokeAndFillPath: FinishPath(true, true); break;
    case Emr::SelectClipPath:
        if (inPath_) break;
        path_.setFillRule(dc_.fillRule);
        // The path is mapped to output pixels with the current mapping, cut to the device and
        // combined in the mode at byte 8; the path is then used up.
        CombineClip(RegionFromPath(ToOutput().map(path_), dc_.fillRule,
                                   QRectF(0, 0, painter_.device()->width(), painter_.device()->height())),
                    r.U32(8));
        path_ = QPainterPath();
        break;
    case Emr::FillRgn: case Emr::PaintRgn: case Emr::ExtSelectClipRgn: OnRegion(r, emr); break;
    case Emr::BitBlt: case Emr::StretchBlt: case Emr::AlphaBlend: OnBlt(r, emr); break;
    case Emr::StretchDiBits: OnStretchDiBits(r); break;
    case Emr::SetDiBitsToDevice: OnSetDiBitsToDevice(r); break;
    case Emr::ExtTextOutA: case Emr::ExtTextOutW: OnText(r, emr == Emr::ExtTextOutW); break;
    case Emr::SetPixelV: {
        // One output pixel at the floor of the mapped point, however large a logical unit is.
        const QPointF p = ToOutput().map(r.PointL(8));
        Prepare(false, false);
        painter_.resetTransform();
        painter_.fillRect(QRectF(std::floor(Clamped(p.x())), std::floor(Clamped(p.y())), 1, 1),
                          ColorFromRef(r.U32(16)));
        break;
    }
    default: break;  // records we do not play are skipped by their size
    }
}

// Starts at the given offset, just past the header; each record must be at least 8 bytes, a
// multiple of 4 and wholly inside the data.
void PlayRecords(std::span<const std::uint8_t> bytes, std::size_t offset, Player& player) {
    const ByteView all(bytes);
    for (std::size_t count = 0; count < kMaxRecords && all.Holds(offset, 8); ++count) {
        const std::uint32_t type = all.U32(offset), size = all.U32(offset + 4);
        // A broken size leaves no way to find the next record: stop, keeping what was drawn.
        if (size < 8 || size % 4 != 0 || !all.Holds(offset, size)) return;
        // The EOF record ends playback even if more bytes follow.
        if (type == static_cast<std::uint32_t>(Emr::Eof)) return;
        player.Play(all.Sub(offset, size));
        offset += size;
    }
}

bool CanDrawText() {
    // Fonts need the GUI application's font database; without one, text is left out.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

// Only bytes 0 to 43 are needed: record type 1 first and the signature at 40.
bool LooksLikeEmf(std::span<const std::uint8_t> bytes) {
    const ByteView view(bytes);
    return view.Holds(0, 44) && view.U32(0) == static_cast<std::uint32_t>(Emr::Header) &&
           view.U32(40) == kEmfSignature;
}

// Gives the picture's size in output pixels from the header alone, without playing any records.
std::optional<EmfPictureSize> EmfSizeFromHeader(std::span<const std::uint8_t> bytes) {
    const std::optional<Header> header = ReadHeader(bytes);
    if (!header || !IsRenderableSize(*header)) return std::nullopt;
    return EmfPictureSize{header->widthPx, header->heightPx};
}

// Plays the records onto a white canvas that shares the bitmap's memory; returns an empty bitmap
// when the header is unusable or memory runs out.
Bitmap DecodeEmf(std::span<const std::uint8_t> bytes) {
    const std::optional<Header> header = ReadHeader(bytes);
    if (!header || !IsRenderableSize(*header)) return {};
    try {
        Bitmap bitmap(header->widthPx, header->heightPx);
        // Draw straight into the bitmap's memory: BGRA bytes are Qt's 0xAARRGGBB words.
        QImage canvas(bitmap.Row(0), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // The painter is scoped so it finishes writing into the canvas before the alpha pass
            // below.
            QPainter painter(&canvas);
            Player player(painter, *header, CanDrawText());
            PlayRecords(bytes, header->recordSize, player);
        }
        // Raster operations may leave stray alpha bits; the picture is opaque.
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) bitmap.Row(y)[x * 4 + 3] = 0xFF;
        // Records that every pixel is now opaque.
        bitmap.SetOpaque(true);
        return bitmap;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace km::platform
