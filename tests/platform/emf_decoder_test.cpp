/*
 * Exercises LooksLikeEmf, EmfSizeFromHeader and DecodeEmf by building metafiles byte by byte and
 * checking the decoded pixels. EmfBuilder writes a header record and appends records through
 * Record, Raw or Verbatim. Finish then appends the end record and patches the header's total size
 * and record count, so every test calls it last. Helpers such as InfoHeader, StretchDiBits, Blt
 * and ClipRegion lay out record payloads at their fixed field offsets, and ExpectPicture or
 * ExpectRect compare the decoded Bitmap with the expected colours. The later tests feed cut,
 * oversized or damaged records and check that decoding either stops while keeping what was already
 * drawn, or skips the bad record and goes on.
 */
#include "platform/graphics/emf_decoder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace km::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Record types and GDI values the tests write, numbered as in the Windows headers.
enum : std::int32_t {
    kPolyline = 4, kPolyPolygon = 8, kSetWindowExtEx = 9, kSetWindowOrgEx = 10,
    kSetViewportExtEx = 11, kSetViewportOrgEx = 12, kSetMapMode = 17, kSetBkMode = 18,
    kSetBkColor = 25, kMoveToEx = 27, kExcludeClipRect = 29, kIntersectClipRect = 30, kSaveDc = 33, kRestoreDc = 34,
    kSetWorldTransform = 35, kModifyWorldTransform = 36, kSelectObject = 37,
    kCreateBrushIndirect = 39, kDeleteObject = 40, kRectangle = 43, kLineTo = 54,
    kBeginPath = 59, kEndPath = 60, kCloseFigure = 61, kFillPath = 62, kStrokePath = 64,
    kSelectClipPath = 67, kAbortPath = 68, kExtSelectClipRgn = 75, kBitBlt = 76, kStretchDiBits = 81, kExtCreateFontIndirectW = 82,
    kExtTextOutW = 84, kPolygon16 = 86, kPolyline16 = 87,
};
// Stock-object index passed to kSelectObject so that shapes drawn by FilledRect and in the
// RestoreDc test get no outline in the pen's colour.
constexpr std::int32_t kNullPen = static_cast<std::int32_t>(0x80000008u);
// Values for the kSetMapMode record; the mapping test checks how each one turns logical units into
// pixels.
constexpr std::int32_t kMmHiMetric = 3, kMmIsotropic = 7, kMmAnisotropic = 8;

// Expected pixels in the ARGB form that Bitmap::PixelArgb returns, each with alpha 0xFF.
constexpr std::uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000, kRed = 0xFFFF0000,
                        kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
// COLORREF is 0x00BBGGRR.
constexpr std::int32_t kRefRed = 0x0000FF, kRefGreen = 0x00FF00, kRefBlue = 0xFF0000;

// Appends v in little-endian byte order, the order in which every metafile field is stored.
void PutU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes at offset at, little-endian; at + 4 must not exceed out.size(), since the
// indexing is unchecked.
void SetU32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// Returns the bit pattern of f so that float fields such as XFORM entries can go where the builder
// takes 32-bit integers; memcpy copies the bits without reading the float through an integer
// pointer.
std::int32_t FloatBits(float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

// Writes a metafile whose reference device is exactly 96 dpi (960 px on 254 mm), so one
// device pixel is one pixel of the decoded picture.
class EmfBuilder {
public:
    // Frame from the origin to widthPx x heightPx, converted to hundredths of a millimetre;
    // handles becomes the header's handle-table size.
    EmfBuilder(int widthPx, int heightPx, std::uint16_t handles = 8)
        : EmfBuilder(0, 0, Hundredths(widthPx), Hundredths(heightPx), handles) {}
    // Frame given directly in hundredths of a millimetre, so tests can shift it or make it empty,
    // inverted or extreme.
    EmfBuilder(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
               std::uint16_t handles = 8) {
        // Header record: empty bounds, the frame, the signature, a fixed field, and two zero
        // fields that Finish later fills with the file size and record count. Then come the handle
        // count in the low 16 bits, no description or palette, and the reference device as 960 x
        // 960 pixels over 254 x 254 mm. With its 8-byte record header this record is 88 bytes,
        // which places the patched fields at offsets 48, 52 and 72 to 84.
        Record(1, {0, 0, 0, 0, left, top, right, bottom, 0x464D4520, 0x10000, 0, 0,
                   handles, 0, 0, 0, 960, 960, 254, 254});
    }
    // Pixels at 96 dpi to hundredths of a millimetre: an inch is 2540 hundredths, so 10 px gives
    // 264.58, rounded to 265.
    static std::int32_t Hundredths(int px) { return static_cast<std::int32_t>(std::lround(px * 2540.0 / 96.0)); }

    // A record of 32-bit fields after its type and size.
    EmfBuilder& Record(std::int32_t type, std::initializer_list<std::int32_t> fields) {
        std::vector<std::int32_t> all(fields);
        // The lambda runs at once and turns the fields into little-endian bytes, which are already
        // a multiple of four long.
        return Raw(type, [&] {
            Bytes payload;
            for (std::int32_t f : all) PutU32(payload, static_cast<std::uint32_t>(f));
            return payload;
        }());
    }
    // A record whose payload is given as bytes; padded to a multiple of four.
    EmfBuilder& Raw(std::int32_t type, Bytes payload) {
        while (payload.size() % 4 != 0) payload.push_back(0);
        // Each record starts with its type and size; the size counts these 8 bytes plus the padded
        // payload, so a record with four fields has size 24.
        PutU32(bytes_, static_cast<std::uint32_t>(type));
        PutU32(bytes_, static_cast<std::uint32_t>(8 + payload.size()));
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        // Counted for the header's record-count field, which Finish writes.
        ++records_;
        return *this;
    }
    // Bytes written as they are, sizes and all, for broken records.
    EmfBuilder& Verbatim(const Bytes& bytes) {
        // Not counted in records_, and no padding or size is added, so tests can place records
        // whose size field disagrees with their real length.
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    EmfBuilder& SolidBrush(std::int32_t index, std::int32_t colorRef) {
        // Creates a brush in slot index with style 0, the given colour and hatch 0, then selects
        // it; later fills use this colour until another brush is selected or a saved state is
        // restored.
        return Record(kCreateBrushIndirect, {index, 0, colorRef, 0}).Record(kSelectObject, {index});
    }
    EmfBuilder& FilledRect(std::int32_t colorRef, int l, int t, int r, int b) {
        // Always uses slot 1 and selects the null pen, so the rectangle shows only the brush
        // colour; an empty rectangle such as 0,0,0,0 just leaves that brush and pen selected for
        // the records after it.
        return SolidBrush(1, colorRef).Record(kSelectObject, {kNullPen}).Record(kRectangle, {l, t, r, b});
    }
    // Appends the end record and returns a patched copy: offset 48 gets the total byte count and
    // offset 52 the number of records written through Raw, header and end record included. The end
    // record goes into the builder itself, so each builder is finished once.
    Bytes Finish() {
        Record(14, {0, 16, 20});  // EMR_EOF without palette entries
        Bytes out = bytes_;
        SetU32(out, 48, static_cast<std::uint32_t>(out.size()));
        SetU32(out, 52, records_);
        return out;
    }

private:
    // Everything written so far, starting with the header record.
    Bytes bytes_;
    std::uint32_t records_ = 0;
};

// Compares the whole picture with rows of letters; each letter stands for one colour.
void ExpectPicture(const Bitmap& bitmap, const std::vector<std::string>& rows,
                   const std::map<char, std::uint32_t>& colors) {
    // The row strings fix the expected size; rows must not be empty since rows[0] gives the width,
    // and ASSERT stops before out-of-range pixels are read.
    ASSERT_EQ(bitmap.Height(), static_cast<int>(rows.size()));
    ASSERT_EQ(bitmap.Width(), static_cast<int>(rows[0].size()));
    // colors.at throws for a letter missing from the map, so every letter used in rows needs an
    // entry.
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            EXPECT_EQ(bitmap.PixelArgb(x, y), colors.at(rows[y][x])) << "pixel " << x << "," << y;
}

// The picture's pixels of one colour inside [x0, x1) x [y0, y1) and nowhere else.
void ExpectRect(const Bitmap& bitmap, std::uint32_t color, int x0, int y0, int x1, int y1) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            // An empty range such as 0, 0, 0, 0 turns this into a check that the whole picture is
            // white.
            const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
            EXPECT_EQ(bitmap.PixelArgb(x, y), inside ? color : kWhite) << "pixel " << x << "," << y;
        }
}

// Wraps the vector in a read-only span, the form DecodeEmf takes.
Bitmap Decode(const Bytes& bytes) { return DecodeEmf(std::span<const std::uint8_t>(bytes)); }

TEST(LooksLikeEmf, NeedsTheHeaderRecordAndTheSignature) {
    const Bytes valid = EmfBuilder(4, 4).Finish();
    Bytes wrongType = valid, wrongSignature = valid;
    // Byte 0 is the low byte of the first record's type, which must be the header type 1.
    wrongType[0] = 2;
    // Byte 40 is the first byte of the signature field.
    wrongSignature[40] = 'X';
    EXPECT_TRUE(LooksLikeEmf(valid));
    EXPECT_FALSE(LooksLikeEmf(wrongType));
    EXPECT_FALSE(LooksLikeEmf(wrongSignature));
    // 43 bytes end inside the four-byte signature, which needs 44.
    EXPECT_FALSE(LooksLikeEmf(Bytes(valid.begin(), valid.begin() + 43)));
    EXPECT_FALSE(LooksLikeEmf(Bytes{}));
}

TEST(DecodeEmf, AnEmptyMetafileIsWhiteAndOpaqueAtItsFrameSize) {
    // These widths give hundredths that are not whole: 5 px is 132.29, stored as 132, and 132 * 96
    // / 2540 is 4.99, so the decoder has to round back to 5 rather than truncate to 4.
    for (const int width : {1, 5, 7}) {
        SCOPED_TRACE(width);
        const Bitmap bitmap = Decode(EmfBuilder(width, 3).Finish());
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), 3);
        EXPECT_TRUE(bitmap.IsOpaque());
        ExpectRect(bitmap, kWhite, 0, 0, 0, 0);
        // The header-only size query must agree with the decoded size.
        const std::optional<EmfPictureSize> size = EmfSizeFromHeader(EmfBuilder(width, 3).Finish());
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->width, width);
        EXPECT_EQ(size->height, 3);
    }
}

TEST(DecodeEmf, FrameOffsetAndOtherReferenceDevicesMapToNinetySixDpi) {
    // A 300-dpi reference device (1181 px over 100 mm) with the frame starting at 1 cm:
    // device pixel 118 is the frame's left edge, and 10 device pixels are about 3.2 of ours.
    EmfBuilder emf(1000, 1000, 1000 + EmfBuilder::Hundredths(20), 1000 + EmfBuilder::Hundredths(10));
    // The frame starts at 1000 hundredths (10 mm) on both axes; at 1181 px per 100 mm that is
    // 118.1 device pixels, hence the 118 added to each corner of the rectangle.
    Bytes bytes = emf.FilledRect(kRefRed, 118 + 30, 118 + 15, 118 + 60, 118 + 27).Finish();
    // Offsets 72 to 84 are the reference device's size in pixels and in millimetres; they are
    // replaced after Finish so the frame and records stay as written.
    SetU32(bytes, 72, 1181), SetU32(bytes, 76, 1181), SetU32(bytes, 80, 100), SetU32(bytes, 84, 100);
    const Bitmap bitmap = Decode(bytes);
    // The frame is still 20 x 10 pixels, since its size is given in hundredths of a millimetre,
    // not in device pixels.
    ASSERT_EQ(bitmap.Width(), 20);
    ASSERT_EQ(bitmap.Height(), 10);
    // 30..60 device px at 300 dpi is 9.6..19.2 px at 96 dpi; 15..27 is 4.8..8.6.
    ExpectRect(bitmap, kRed, 10, 5, 19, 9);
}

TEST(DecodeEmf, RedRectangleOnWhite) {
    // Rectangle 1,1 to 5,4 covers columns 1 to 4 and rows 1 to 3: the right and bottom edges are
    // left out.
    const Bitmap bitmap = Decode(EmfBuilder(7, 5).FilledRect(kRefRed, 1, 1, 5, 4).Finish());
    ExpectPicture(bitmap,
                  {".......",
                   ".RRRR..",
                   ".RRRR..",
                   ".RRRR..",
                   "......."},
                  {{'.', kWhite}, {'R', kRed}});
}

// 2 x 2 pictures as the DIB formats store them; top row red, green; bottom row blue, white.
struct DibCase {
    const char* name;
    // Bits per pixel, written into the info header.
    std::uint16_t bitCount;
    // Written as the header's compression field; the cases use 0, 1, 2 and 3, as their names
    // describe.
    std::uint32_t compression;
    // True makes InfoHeader write a negative height, so the rows are stored top row first.
    bool topDown;
    // Number of palette entries supplied in afterHeader; 0 for the formats without a palette.
    std::uint32_t colorsUsed;
    Bytes afterHeader;  // masks or colour table
    Bytes bits;
};

// Four four-byte palette entries in blue, green, red, reserved order, used by the palette and
// run-length cases with colorsUsed 4.
const Bytes kPalette4 = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};

// Every case decodes to the same 2 x 2 picture, so one expected result checks them all; bottom-up
// rows store the bottom row first.
const DibCase kDibCases[] = {
    {"24-bit bottom-up", 24, 0, false, 0, {},
     {255, 0, 0, 255, 255, 255, 0, 0, /**/ 0, 0, 255, 0, 255, 0, 0, 0}},
    {"24-bit top-down", 24, 0, true, 0, {},
     {0, 0, 255, 0, 255, 0, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0}},
    {"32-bit", 32, 0, false, 0, {},
     {255, 0, 0, 0, 255, 255, 255, 0, /**/ 0, 0, 255, 0, 0, 255, 0, 0}},
    {"16-bit 5-5-5", 16, 0, false, 0, {}, {0x1F, 0x00, 0xFF, 0x7F, /**/ 0x00, 0x7C, 0xE0, 0x03}},
    {"16-bit bit fields 5-6-5", 16, 3, false, 0,
     {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0},
     {0x1F, 0x00, 0xFF, 0xFF, /**/ 0x00, 0xF8, 0xE0, 0x07}},
    {"32-bit bit fields, red in the low byte", 32, 3, false, 0,
     {0xFF, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF, 0},
     {0, 0, 255, 0, 255, 255, 255, 0, /**/ 255, 0, 0, 0, 0, 255, 0, 0}},
    {"8-bit palette", 8, 0, false, 4, kPalette4, {2, 3, 0, 0, /**/ 0, 1, 0, 0}},
    {"4-bit palette", 4, 0, false, 4, kPalette4, {0x23, 0, 0, 0, /**/ 0x01, 0, 0, 0}},
    // Run lengths: (count, index) pairs, 0 0 ends a row, 0 1 ends the picture.
    {"8-bit run lengths", 8, 1, false, 4, kPalette4, {1, 2, 1, 3, 0, 0, /**/ 1, 0, 1, 1, 0, 1}},
    {"4-bit run lengths", 4, 2, false, 4, kPalette4, {2, 0x23, 0, 0, /**/ 2, 0x01, 0, 1}},
};

// Writes a 40-byte BITMAPINFOHEADER; a negative height asks for top-down rows.
Bytes InfoHeader(int width, int height, std::uint16_t bitCount, std::uint32_t compression,
                 std::uint32_t colorsUsed) {
    Bytes out;
    // The first field is the header's own size, which tells a reader which header layout follows.
    PutU32(out, 40);
    PutU32(out, static_cast<std::uint32_t>(width));
    PutU32(out, static_cast<std::uint32_t>(height));
    PutU32(out, 1u | std::uint32_t{bitCount} << 16);  // planes, bit count
    PutU32(out, compression);
    for (int i = 0; i < 3; ++i) PutU32(out, 0);  // image size, resolution
    PutU32(out, colorsUsed);
    PutU32(out, 0);
    return out;
}

// EMR_STRETCHDIBITS with the DIB right after the fixed part.
Bytes StretchDiBits(const Bytes& bmi, const Bytes& bits, std::int32_t xDest, std::int32_t yDest,
                    std::int32_t cxDest, std::int32_t cyDest, std::int32_t cxSrc, std::int32_t cySrc,
                    std::uint32_t rop = 0xCC0020) {
    // Payload offsets are 8 less than record offsets, because Raw adds the type and size in front.
    Bytes out;
    for (int i = 0; i < 4; ++i) PutU32(out, 0);  // bounds
    // The fixed part ends at record offset 80, so the info header starts there and the pixel data
    // follows it.
    const std::uint32_t offBmi = 80, offBits = offBmi + static_cast<std::uint32_t>(bmi.size());
    // Destination position, then source position 0,0 and the source size.
    for (std::int32_t v : {xDest, yDest, 0, 0, cxSrc, cySrc}) PutU32(out, static_cast<std::uint32_t>(v));
    // Header offset and size, bits offset and size, colour usage 0, then the raster operation.
    for (std::uint32_t v : {offBmi, static_cast<std::uint32_t>(bmi.size()), offBits,
                            static_cast<std::uint32_t>(bits.size()), 0u, rop})
        PutU32(out, v);
    // The destination size comes last; cxDest over cxSrc sets the stretch, so 4 over 2 doubles
    // each pixel.
    PutU32(out, static_cast<std::uint32_t>(cxDest));
    PutU32(out, static_cast<std::uint32_t>(cyDest));
    out.insert(out.end(), bmi.begin(), bmi.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

TEST(DecodeEmf, StretchDiBitsScalesEveryDibFormatTwice) {
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(c.name);
        // Each case is 2 x 2, drawn at 1,1 and scaled to 4 x 4 in a 6 x 5 frame, so every source
        // pixel becomes a 2 x 2 block inside a white border.
        Bytes bmi = InfoHeader(2, c.topDown ? -2 : 2, c.bitCount, c.compression, c.colorsUsed);
        bmi.insert(bmi.end(), c.afterHeader.begin(), c.afterHeader.end());
        const Bitmap bitmap = Decode(EmfBuilder(6, 5).Raw(kStretchDiBits, StretchDiBits(bmi, c.bits, 1, 1, 4, 4, 2, 2)).Finish());
        ExpectPicture(bitmap,
                      {"......",
                       ".RRGG.",
                       ".RRGG.",
                       ".BBWW.",
                       ".BBWW."},
                      {{'.', kWhite}, {'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'W', kWhite}});
    }
}

// Two unscaled records side by side: a 1-bit palette DIB at x 0 and a 24-bit DIB with the older
// 12-byte header at x 2.
TEST(DecodeEmf, OneBitDibAndCoreHeader) {
    // 1 bit: black/white palette; top row 0 1, bottom row 1 0.
    Bytes mono = InfoHeader(2, 2, 1, 0, 2);
    // Two palette entries, black then white, as colorsUsed 2 promises.
    mono.insert(mono.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    // BITMAPCOREHEADER: 12 bytes, 16-bit width and height, 3-byte colour entries.
    const Bytes core = {12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0};
    // The same rows as kQuadrantBits: the 12-byte header and the 40-byte header lay out 24-bit
    // pixel rows alike.
    const Bytes coreBits = {255, 0, 0, 255, 255, 255, 0, 0, /**/ 0, 0, 255, 0, 255, 0, 0, 0};
    // Each 1-bit row is one byte padded to four, with the highest bit as the leftmost pixel.
    const Bitmap bitmap = Decode(EmfBuilder(4, 2)
                                     .Raw(kStretchDiBits, StretchDiBits(mono, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, 0, 0, 2, 2, 2, 2))
                                     .Raw(kStretchDiBits, StretchDiBits(core, coreBits, 2, 0, 2, 2, 2, 2))
                                     .Finish());
    // The left half comes from the 1-bit DIB, the right half from the 24-bit one.
    ExpectPicture(bitmap, {"KWRG", "WKBW"},
                  {{'K', kBlack}, {'W', kWhite}, {'R', kRed}, {'G', kGreen}, {'B', kBlue}});
}

// The 2 x 2 picture of kDibCases as 24-bit bottom-up rows.
Bytes Quadrants24() { return InfoHeader(2, 2, 24, 0, 0); }
// Bottom-up rows of 2 pixels x 3 bytes plus 2 bytes of padding, 8 bytes each, so a prefix of 8 * n
// bytes holds n whole rows.
const Bytes kQuadrantBits = {255, 0, 0, 255, 255, 255, 0, 0, /**/ 0, 0, 255, 0, 255, 0, 0, 0};

// EMR_BITBLT (no source size), EMR_STRETCHBLT or EMR_ALPHABLEND with an identity XformSrc.
Bytes Blt(std::int32_t type, std::array<std::int32_t, 4> dest, std::uint32_t rop, std::array<std::int32_t, 2> sourceSize,
          const Bytes& bmi, const Bytes& bits) {
    // BitBlt has a 100-byte fixed part; the two stretching records add the source width and
    // height, giving 108.
    const std::size_t fixed = type == kBitBlt ? 100 : 108;
    // Zero-filled, so the fields left unset, such as the source position and background colour,
    // are 0.
    Bytes out(fixed - 8, 0);
    // Payload 16 to 31 holds the destination x, y, width and height.
    for (int i = 0; i < 4; ++i) SetU32(out, 16 + i * 4, static_cast<std::uint32_t>(dest[i]));
    // For type 114 this field carries the BLENDFUNCTION bytes instead of a raster operation.
    SetU32(out, 32, rop);
    // eM11 and eM22 of the source transform set to 1; the other four entries stay 0, which gives
    // the identity.
    SetU32(out, 44, static_cast<std::uint32_t>(FloatBits(1))), SetU32(out, 56, static_cast<std::uint32_t>(FloatBits(1)));
    // Header and bits offsets are counted from the record start, so they begin at the fixed size.
    SetU32(out, 76, static_cast<std::uint32_t>(fixed)), SetU32(out, 80, static_cast<std::uint32_t>(bmi.size()));
    SetU32(out, 84, static_cast<std::uint32_t>(fixed + bmi.size())), SetU32(out, 88, static_cast<std::uint32_t>(bits.size()));
    // The source size exists only in the 108-byte layouts, at payload offsets 92 and 96.
    if (type != kBitBlt) SetU32(out, 92, static_cast<std::uint32_t>(sourceSize[0])), SetU32(out, 96, static_cast<std::uint32_t>(sourceSize[1]));
    out.insert(out.end(), bmi.begin(), bmi.end());
    out.insert(out.end(), bits.begin(), bits.end());
    return out;
}

TEST(DecodeEmf, BlitsCopyOrCombineTheSourceBitmap) {
    // 'b' is the blue background filled first, so any other colour may appear only where the blit
    // lands.
    const std::map<char, std::uint32_t> colors = {{'.', kWhite}, {'R', kRed}, {'G', kGreen}, {'B', kBlue},
                                                  {'W', kWhite}, {'K', kBlack}, {'b', kBlue}};
    const struct {
        const char* name;
        // kBitBlt, or 77 for the stretching layout with a source size.
        std::int32_t type;
        // x, y, width, height; a negative width mirrors, so x 5 with width -4 covers columns 1 to
        // 4 right to left.
        std::array<std::int32_t, 4> dest;
        // SRCAND keeps source AND destination per channel: red or green over blue gives black,
        // while blue or white over blue leaves blue.
        std::uint32_t rop;
        std::vector<std::string> picture;
    } cases[] = {
        {"BitBlt SRCCOPY", kBitBlt, {1, 1, 2, 2}, 0xCC0020, {"bbbbbb", "bRGbbb", "bBWbbb", "bbbbbb", "bbbbbb"}},
        {"StretchBlt SRCCOPY", 77, {1, 1, 4, 4}, 0xCC0020, {"bbbbbb", "bRRGGb", "bRRGGb", "bBBWWb", "bBBWWb"}},
        {"StretchBlt mirrored", 77, {5, 1, -4, 4}, 0xCC0020, {"bbbbbb", "bGGRRb", "bGGRRb", "bWWBBb", "bWWBBb"}},
        // SRCAND over blue: only the blue in the source survives.
        {"StretchBlt SRCAND", 77, {1, 1, 4, 4}, 0x8800C6, {"bbbbbb", "bKKKKb", "bKKKKb", "bBBBBb", "bBBBBb"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Blue fills the whole frame first, so SRCAND has a destination to combine with.
        const Bytes bytes = EmfBuilder(6, 5).FilledRect(kRefBlue, 0, 0, 6, 5)
                                .Raw(c.type, Blt(c.type, c.dest, c.rop, {2, 2}, Quadrants24(), kQuadrantBits))
                                .Finish();
        ExpectPicture(Decode(bytes), c.picture, colors);
    }
}

TEST(DecodeEmf, AlphaBlendMixesPremultipliedPixelsWithTheBackground) {
    // One pixel: red at half coverage, stored premultiplied (0x80 red, alpha 0x80); then the
    // same blended at a constant 50% with its alpha ignored.
    const Bytes bits = {0x00, 0x00, 0x80, 0x80};
    // Little-endian, so bytes 0 and 1 are the blend operation and flags (both 0), byte 2 the
    // constant alpha and byte 3 the alpha format: 0xFF with per-pixel alpha, or 0x80 with the
    // pixel's alpha ignored.
    const std::uint32_t perPixel = 0x01FF0000, constantHalf = 0x00800000;  // BLENDFUNCTION bytes
    // Both blends take a 1 x 1 source to a 1 x 1 destination, at x 0 and x 1 of a white 2 x 1
    // frame.
    const Bytes bytes = EmfBuilder(2, 1)
                            .Raw(114, Blt(114, {0, 0, 1, 1}, perPixel, {1, 1}, InfoHeader(1, 1, 32, 0, 0), bits))
                            .Raw(114, Blt(114, {1, 0, 1, 1}, constantHalf, {1, 1}, InfoHeader(1, 1, 32, 0, 0), bits))
                            .Finish();
    const Bitmap bitmap = Decode(bytes);
    // Each channel may be 2 off to allow for rounding in the blend; alpha must be exactly opaque.
    const auto expectNear = [&](int x, int red, int green, int blue) {
        const std::uint32_t p = bitmap.PixelArgb(x, 0);
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), red, 2) << x;
        EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), green, 2) << x;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), blue, 2) << x;
    };
    expectNear(0, 255, 127, 127);  // 0x80 + 255 * (1 - 0x80 / 255)
    expectNear(1, 191, 127, 127);  // opaque 0x80 red at 50% over white
}

TEST(DecodeEmf, SetDiBitsToDeviceDrawsTheStoredBandUnscaled) {
    // The 2 x 2 quadrants at (1, 1), with all rows stored or only the bottom scan line.
    const auto build = [](std::uint32_t scans) {
        // Payload of EMR_SETDIBITSTODEVICE, whose fixed part is 76 bytes in the record and 68 in
        // the payload.
        Bytes out(68, 0);
        // Destination 1,1, source 0,0, source size 2 x 2.
        const std::int32_t fields[] = {1, 1, 0, 0, 2, 2};
        for (int i = 0; i < 6; ++i) SetU32(out, 16 + i * 4, static_cast<std::uint32_t>(fields[i]));
        const Bytes bmi = Quadrants24();
        // Rows are 8 bytes and bottom-up, so one scan keeps only the bottom row of blue and white.
        const Bytes bits(kQuadrantBits.begin(), kQuadrantBits.begin() + 8 * scans);
        // The info header sits right after the fixed part at record offset 76, and the bits follow
        // it.
        SetU32(out, 40, 76), SetU32(out, 44, static_cast<std::uint32_t>(bmi.size()));
        SetU32(out, 48, static_cast<std::uint32_t>(76 + bmi.size())), SetU32(out, 52, static_cast<std::uint32_t>(bits.size()));
        // Payload offset 64 is the scan count; the start scan at 60 stays 0.
        SetU32(out, 64, scans);
        out.insert(out.end(), bmi.begin(), bmi.end());
        out.insert(out.end(), bits.begin(), bits.end());
        // Green fills the frame first, so the parts of the destination left undrawn show as 'g'.
        return EmfBuilder(4, 4).FilledRect(kRefGreen, 0, 0, 4, 4).Raw(80, out).Finish();
    };
    const std::map<char, std::uint32_t> colors = {{'g', kGreen}, {'R', kRed}, {'G', kGreen}, {'B', kBlue}, {'W', kWhite}};
    ExpectPicture(Decode(build(2)), {"gggg", "gRGg", "gBWg", "gggg"}, colors);
    // With one scan the stored bottom row still lands on row 2, and the top row of the destination
    // stays green.
    ExpectPicture(Decode(build(1)), {"gggg", "gggg", "gBWg", "gggg"}, colors);
}

TEST(DecodeEmf, RowsArePaddedToFourBytes) {
    for (const int width : {1, 5, 7}) {
        SCOPED_TRACE(width);
        // 24-bit rows of width * 3 bytes, padded; colours tell every column and row apart.
        const auto color = [](int x, int y) { return std::array<int, 3>{30 * x, 200 - 90 * y, 17 + x * y}; };
        // Rows of 3, 15 and 21 bytes are padded with 0xEE to 4, 16 and 24; reading the padding as
        // pixels would shift every later pixel and bring 0xEE into the picture.
        Bytes bits;
        for (int row = 1; row >= 0; --row) {  // bottom-up
            for (int x = 0; x < width; ++x) {
                const auto c = color(x, row);
                // The bytes go in blue, green, red order.
                bits.insert(bits.end(), {static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c[1]),
                                         static_cast<std::uint8_t>(c[0])});
            }
            while (bits.size() % 4 != 0) bits.push_back(0xEE);
        }
        const Bitmap bitmap = Decode(EmfBuilder(width, 2)
                                         .Raw(kStretchDiBits, StretchDiBits(InfoHeader(width, 2, 24, 0, 0), bits, 0, 0, width, 2, width, 2))
                                         .Finish());
        ASSERT_EQ(bitmap.Width(), width);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < width; ++x) {
                const auto c = color(x, y);
                // Opaque alpha with red, green and blue from color; the largest value, 180 at x 6,
                // stays below 256.
                EXPECT_EQ(bitmap.PixelArgb(x, y), 0xFF000000u | c[0] << 16 | c[1] << 8 | c[2]) << x << "," << y;
            }
    }
}

TEST(DecodeEmf, PolylinesLeaveTheirLastPixelOff) {
    // (1,2) -> (5,2) -> (5,4) with the default one-pixel black pen, in both point sizes.
    const Bytes polyline = EmfBuilder(7, 6).Record(kPolyline, {0, 0, 0, 0, 3, 1, 2, 5, 2, 5, 4}).Finish();
    // 16-bit points pack x into the low half and y into the high half of each field.
    const Bytes polyline16 = EmfBuilder(7, 6).Record(kPolyline16, {0, 0, 0, 0, 3, 1 | 2 << 16, 5 | 2 << 16, 5 | 4 << 16}).Finish();
    // MoveToEx and LineTo draw the same path from the current position.
    const Bytes lines = EmfBuilder(7, 6).Record(kMoveToEx, {1, 2}).Record(kLineTo, {5, 2}).Record(kLineTo, {5, 4}).Finish();
    // All three forms must give the same pixels: the default pen is black and one pixel wide, and
    // the last point, (5,4), stays white.
    for (const Bytes* bytes : {&polyline, &polyline16, &lines}) {
        ExpectPicture(Decode(*bytes),
                      {".......",
                       ".......",
                       ".KKKKK.",
                       ".....K.",
                       ".......",
                       "......."},
                      {{'.', kWhite}, {'K', kBlack}});
    }
}

TEST(DecodeEmf, FilledPolygonsFollowThePolyFillMode) {
    // Two overlapping squares in one polypolygon: ALTERNATE leaves the overlap empty.
    const auto build = [](std::int32_t mode) {
        // FilledRect with an empty rectangle only leaves the red brush and the null pen selected.
        // Record type 19 carries the mode; the polypolygon lists 2 polygons with 8 points, 4 each,
        // forming squares over x 1 to 5 and x 3 to 7.
        return EmfBuilder(8, 6)
            .FilledRect(kRefRed, 0, 0, 0, 0)
            .Record(19, {mode})
            .Record(kPolyPolygon, {0, 0, 0, 0, 2, 8, 4, 4, 1, 1, 5, 1, 5, 5, 1, 5, 3, 1, 7, 1, 7, 5, 3, 5})
            .Finish();
    };
    // Mode 1 leaves the overlapping columns 3 and 4 white.
    ExpectPicture(Decode(build(1)), {"........", ".RR..RR.", ".RR..RR.", ".RR..RR.", ".RR..RR.", "........"},
                  {{'.', kWhite}, {'R', kRed}});
    // Mode 2 fills the union, columns 1 to 6.
    ExpectRect(Decode(build(2)), kRed, 1, 1, 7, 5);
    // The 16-bit polygon covers 0,0 to 4,4 and fills columns and rows 0 to 3, without its right
    // and bottom edge.
    const Bytes square16 = EmfBuilder(5, 4).FilledRect(kRefBlue, 0, 0, 0, 0)
                               .Record(kPolygon16, {0, 0, 0, 0, 4, 0 | 0 << 16, 4 | 0 << 16, 4 | 4 << 16, 0 | 4 << 16})
                               .Finish();
    ExpectRect(Decode(square16), kBlue, 0, 0, 4, 4);
}

TEST(DecodeEmf, WindowViewportAndWorldMappings) {
    // Float bit patterns for the XFORM entries.
    const std::int32_t kScale2 = FloatBits(2), kOne = FloatBits(1), kZero = FloatBits(0);
    const struct {
        const char* name;
        // Records written before the rectangle, each as a type and its raw 32-bit fields.
        std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> setup;
        std::array<int, 4> logical;   // the rectangle as recorded
        std::array<int, 4> expected;  // where it lands, in pixels [x0, x1) x [y0, y1)
    } cases[] = {
        {"window origin", {{kSetWindowOrgEx, {2, 1}}}, {3, 2, 6, 5}, {1, 1, 4, 4}},
        {"viewport origin", {{kSetViewportOrgEx, {3, 2}}}, {0, 0, 2, 2}, {3, 2, 5, 4}},
        {"extents are ignored in MM_TEXT", {{kSetViewportExtEx, {5, 5}}, {kSetWindowExtEx, {1, 1}}},
         {1, 1, 3, 2}, {1, 1, 3, 2}},
        {"anisotropic", {{kSetMapMode, {kMmAnisotropic}}, {kSetWindowExtEx, {10, 10}}, {kSetViewportExtEx, {20, 30}}},
         {1, 1, 3, 2}, {2, 3, 6, 6}},
        {"anisotropic with origins", {{kSetMapMode, {kMmAnisotropic}}, {kSetWindowExtEx, {10, 10}},
                                      {kSetViewportExtEx, {20, 20}}, {kSetWindowOrgEx, {1, 1}}, {kSetViewportOrgEx, {1, 0}}},
         {2, 2, 4, 3}, {3, 2, 7, 4}},
        {"isotropic takes the smaller scale", {{kSetMapMode, {kMmIsotropic}}, {kSetWindowExtEx, {10, 10}}, {kSetViewportExtEx, {20, 40}}},
         {1, 1, 3, 2}, {2, 2, 6, 4}},
        {"himetric: hundredths of a millimetre, y up", {{kSetMapMode, {kMmHiMetric}}},
         {0, 0, 265, -265}, {0, 0, 10, 10}},
        {"world transform", {{kSetWorldTransform, {kScale2, kZero, kZero, kScale2, kOne, kOne}}},
         {0, 0, 2, 1}, {1, 1, 5, 3}},
        {"modify: right multiply applies the new one last",
         {{kSetWorldTransform, {kOne, kZero, kZero, kOne, kOne, kZero}},
          {kModifyWorldTransform, {kScale2, kZero, kZero, kScale2, kZero, kZero, 3}}},
         {0, 0, 1, 1}, {2, 0, 4, 2}},
        {"modify: left multiply applies the new one first",
         {{kSetWorldTransform, {kOne, kZero, kZero, kOne, kOne, kZero}},
          {kModifyWorldTransform, {kScale2, kZero, kZero, kScale2, kZero, kZero, 2}}},
         {0, 0, 1, 1}, {1, 0, 3, 2}},
        {"a singular world transform is refused", {{kSetWorldTransform, {kZero, kZero, kZero, kZero, kOne, kOne}}},
         {1, 1, 2, 2}, {1, 1, 2, 2}},
    };
    // With window extent 10 and viewport extent 20, both axes scale by 2; with origins 1,1 and
    // 1,0, x 2..4 becomes (2-1)*2+1 = 3 .. (4-1)*2+1 = 7, and y 2..3 becomes 2..4. In the
    // isotropic case the scales are 2 and 4, and the smaller one, 2, is used for both axes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf(12, 12);
        // Raw is used because the fields come in a vector, which Record's initializer list cannot
        // take.
        for (const auto& [type, fields] : c.setup) {
            Bytes payload;
            for (std::int32_t f : fields) PutU32(payload, static_cast<std::uint32_t>(f));
            emf.Raw(type, payload);
        }
        // Himetric maps 265 hundredths to 10 px and flips y, so -265 lands 10 rows down. For right
        // multiply, translating by 1 and then scaling by 2 sends 0..1 to 2..4, while left multiply
        // scales first and gives 1..3. The all-zero matrix is refused, so the identity stays and
        // 1..2 maps to itself.
        emf.FilledRect(kRefRed, c.logical[0], c.logical[1], c.logical[2], c.logical[3]);
        ExpectRect(Decode(emf.Finish()), kRed, c.expected[0], c.expected[1], c.expected[2], c.expected[3]);
    }
}

TEST(DecodeEmf, RestoreDcReturnsToTheSavedBrush) {
    // Saved states: #1 with red, #2 with blue; green is selected last.
    const struct {
        // Negative values count back from the latest save and positive ones name a save by its
        // number; 3, -3 and 0 name no saved state, so green stays selected.
        std::int32_t which;
        std::uint32_t color;
    } cases[] = {{-1, kBlue}, {-2, kRed}, {1, kRed}, {2, kBlue}, {3, kGreen}, {-3, kGreen}, {0, kGreen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        // The null pen is selected before both saves, so the brush is the only state in which the
        // saves differ.
        const Bytes bytes = EmfBuilder(4, 4)
                                .Record(kSelectObject, {kNullPen})
                                .SolidBrush(1, kRefRed).Record(kSaveDc, {})
                                .SolidBrush(2, kRefBlue).Record(kSaveDc, {})
                                .SolidBrush(3, kRefGreen)
                                .Record(kRestoreDc, {c.which})
                                .Record(kRectangle, {1, 1, 3, 3})
                                .Finish();
        ExpectRect(Decode(bytes), c.color, 1, 1, 3, 3);
    }
}

TEST(DecodeEmf, ObjectsBeyondTheHandleTableAreIgnored) {
    // The table has 3 slots; index 3 and beyond do not exist, and deleted objects stay unselected.
    const Bytes bytes = EmfBuilder(4, 4, 3)
                            .FilledRect(kRefRed, 0, 0, 0, 0)
                            .Record(kCreateBrushIndirect, {3, 0, kRefBlue, 0})
                            .Record(kSelectObject, {3})
                            .Record(kSelectObject, {70000})
                            .Record(kCreateBrushIndirect, {2, 0, kRefGreen, 0})
                            .Record(kDeleteObject, {2})
                            .Record(kSelectObject, {2})
                            .Record(kDeleteObject, {99})
                            .Record(kRectangle, {1, 1, 3, 3})
                            .Finish();
    // Red from slot 1 is the only brush ever selected: slot 3 and 70000 lie outside the 3 slots,
    // slot 2 is deleted before it is selected, and deleting 99 changes nothing.
    ExpectRect(Decode(bytes), kRed, 1, 1, 3, 3);
}

TEST(DecodeEmf, PathsDrawOnlyWhenFilledOrStroked) {
    const auto build = [](std::int32_t finish) {
        EmfBuilder emf(8, 6);
        // The brush is red but the pen stays the default black, so a fill shows red and a stroke
        // shows black.
        emf.SolidBrush(1, kRefRed).Record(kBeginPath, {}).Record(kMoveToEx, {1, 1}).Record(kLineTo, {6, 1})
            .Record(kLineTo, {6, 4}).Record(kLineTo, {1, 4}).Record(kCloseFigure, {})
            .Record(kEndPath, {});
        // The finishing record gets four zero fields as its bounds.
        return emf.Record(finish, {0, 0, 0, 0}).Finish();
    };
    // The closed figure from 1,1 to 6,4 fills columns 1 to 5 and rows 1 to 3, with no outline.
    ExpectRect(Decode(build(kFillPath)), kRed, 1, 1, 6, 4);
    // Once the path is aborted, nothing is drawn.
    ExpectRect(Decode(build(kAbortPath)), kRed, 0, 0, 0, 0);
    const Bitmap stroked = Decode(build(kStrokePath));
    EXPECT_EQ(stroked.PixelArgb(1, 1), kBlack);
    EXPECT_EQ(stroked.PixelArgb(3, 1), kBlack);
    EXPECT_EQ(stroked.PixelArgb(3, 2), kWhite);  // inside: not filled
    EXPECT_EQ(stroked.PixelArgb(0, 0), kWhite);
}

// EMR_EXTSELECTCLIPRGN with one rectangle, in device pixels.
Bytes ClipRegion(std::uint32_t mode, std::array<std::int32_t, 4> rect) {
    // Region data size 48 is the 32-byte header plus one 16-byte rectangle; the mode follows.
    Bytes out;
    PutU32(out, 48), PutU32(out, mode);
    for (std::uint32_t v : {32u, 1u, 1u, 16u}) PutU32(out, v);  // RGNDATAHEADER: size, type, count, bytes
    for (int pass = 0; pass < 2; ++pass)                          // the bounds, then the one rectangle
        for (std::int32_t v : rect) PutU32(out, static_cast<std::uint32_t>(v));
    return out;
}

TEST(DecodeEmf, ClippingLimitsDrawingUntilRestored) {
    // Makes the clip from a path holding one rectangle, x 2 to right, taller than the picture.
    const auto clipPath = [](EmfBuilder& emf, std::int32_t right) {
        emf.Record(kBeginPath, {}).Record(kRectangle, {2, -5, right, 9}).Record(kEndPath, {}).Record(kSelectClipPath, {5});
    };
    const struct {
        const char* name;
        std::function<void(EmfBuilder&)> clip;
    } cases[] = {
        {"IntersectClipRect", [](EmfBuilder& emf) { emf.Record(kIntersectClipRect, {2, 0, 4, 4}); }},
        {"ExtSelectClipRgn", [](EmfBuilder& emf) { emf.Raw(kExtSelectClipRgn, ClipRegion(5, {2, -1, 4, 5})); }},
        {"SelectClipPath", [&](EmfBuilder& emf) { clipPath(emf, 4); }},
        {"SelectClipPath far beyond the picture", [&](EmfBuilder& emf) {
             // The path rectangle spans almost the whole int32 range, and combining it with the
             // earlier clip must still leave columns 2 and 3.
             emf.Record(kIntersectClipRect, {2, 0, 4, 4});
             emf.Record(kBeginPath, {}).Record(kRectangle, {-2000000000, -2000000000, 2000000000, 2000000000})
                 .Record(kEndPath, {}).Record(kSelectClipPath, {1});  // RGN_AND with an enormous square
         }},
        {"ExcludeClipRect twice", [](EmfBuilder& emf) {
             // Excluding 0..2 and 4..8 leaves columns 2 and 3.
             emf.Record(kExcludeClipRect, {0, 0, 2, 4}).Record(kExcludeClipRect, {4, 0, 8, 4});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmfBuilder emf(8, 4);
        // Saved before clipping, so that RestoreDc -1 removes the clip again.
        emf.Record(kSaveDc, {});
        c.clip(emf);
        // Red fills the top half through the clip; after the restore, blue fills the bottom half
        // across its full width.
        emf.FilledRect(kRefRed, 0, 0, 8, 2).Record(kRestoreDc, {-1}).FilledRect(kRefBlue, 0, 2, 8, 4);
        ExpectPicture(Decode(emf.Finish()), {"..RR....", "..RR....", "BBBBBBBB", "BBBBBBBB"},
                      {{'.', kWhite}, {'R', kRed}, {'B', kBlue}});
    }
}

TEST(DecodeEmf, BitBltWithoutBitmapUsesTheBrushOrTheRasterOperation) {
    const struct {
        const char* name;
        std::uint32_t rop;
        std::uint32_t color;
    } cases[] = {{"PATCOPY", 0xF00021, kRed}, {"BLACKNESS", 0x000042, kBlack},
                 {"WHITENESS", 0xFF0062, kWhite}, {"DSTINVERT", 0x550009, 0xFFFFFF00}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Blue underneath shows what each operation does to the destination.
        Bytes blt(92, 0);
        // Destination 1,1 with size 3 x 2, then the operation; the header and bits offsets stay 0,
        // so the record carries no bitmap.
        const std::int32_t fields[] = {1, 1, 3, 2, static_cast<std::int32_t>(c.rop)};
        for (int i = 0; i < 5; ++i) SetU32(blt, 16 + i * 4, static_cast<std::uint32_t>(fields[i]));
        SetU32(blt, 44, FloatBits(1)), SetU32(blt, 56, FloatBits(1));  // identity XformSrc
        // The red brush is selected after the blue fill, so PATCOPY paints red.
        const Bytes bytes = EmfBuilder(5, 4).FilledRect(kRefBlue, 0, 0, 5, 4).SolidBrush(2, kRefRed).Raw(kBitBlt, blt).Finish();
        const Bitmap bitmap = Decode(bytes);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
                // DSTINVERT flips the colour bits, turning blue 0xFF0000FF into 0xFFFFFF00 while
                // alpha stays 0xFF.
                EXPECT_EQ(bitmap.PixelArgb(x, y), inside ? c.color : kBlue) << x << "," << y;
            }
    }
}

TEST(DecodeEmf, OpaqueTextRectangleIsFilledWithTheBackgroundColour) {
    // EMR_EXTTEXTOUTW with ETO_OPAQUE and no characters: a common way to fill a rectangle.
    Bytes text(68, 0);
    SetU32(text, 44, 0x2);  // options at record offset 52
    const std::int32_t rect[] = {2, 1, 6, 3};
    // The opaque rectangle lies at payload 48 to 63; with zero characters it is the only thing
    // drawn.
    for (int i = 0; i < 4; ++i) SetU32(text, 48 + i * 4, static_cast<std::uint32_t>(rect[i]));
    // The background colour set here is what ETO_OPAQUE fills with.
    const Bytes bytes = EmfBuilder(7, 4).Record(kSetBkColor, {kRefGreen}).Raw(kExtTextOutW, text).Finish();
    ExpectRect(Decode(bytes), kGreen, 2, 1, 6, 3);
}

// Text needs the font database of a GUI application; the test makes one when none exists.
TEST(DecodeEmf, TextIsDrawnWithTheSelectedFontHeight) {
    // Holds an application made by this test, which is destroyed when the test ends; none is made
    // when one already exists.
    std::optional<QGuiApplication> app;
    // Static because QGuiApplication keeps references to argc and argv, which must stay valid
    // while it lives.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        // The offscreen platform lets the application start without a display; a platform already
        // set in the environment is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app.emplace(argc, argv);
    }
    const auto build = [](std::int32_t height) {
        Bytes font(96, 0);  // index, then LOGFONTW
        SetU32(font, 0, 1);
        // LOGFONTW height: negative for the character height, positive for the whole cell, as the
        // checks below compare.
        SetU32(font, 4, static_cast<std::uint32_t>(height));
        // Weight 400; the face name stays empty.
        SetU32(font, 20, 400);
        Bytes text(68, 0);
        SetU32(text, 28, 4), SetU32(text, 32, 4);  // reference point
        SetU32(text, 36, 2);                         // two characters
        SetU32(text, 40, 76);                        // right after the fixed part
        // Two UTF-16 code units, little-endian.
        text.insert(text.end(), {'H', 0, 'H', 0});
        // An 80 x 60 frame leaves room below the reference point for text 40 units high.
        return EmfBuilder(80, 60)
            .Raw(kExtCreateFontIndirectW, font)
            .Record(kSelectObject, {1})
            .Record(kSetBkMode, {1})
            .Raw(kExtTextOutW, text)
            .Finish();
    };
    // Dark pixels start below the reference point and span about a capital's height.
    const auto inkRows = [](const Bitmap& bitmap) {
        // Ink is any pixel whose blue channel is below 128 on the white background; both values
        // stay -1 when nothing is drawn.
        int first = -1, last = -1;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if ((bitmap.PixelArgb(x, y) & 0xFF) < 128) {
                    if (first < 0) first = y;
                    last = y;
                }
        return std::pair{first, last};
    };
    // Heights -12 and -40 ask for character heights in pixels; 40 asks for a cell height.
    const auto [smallTop, smallBottom] = inkRows(Decode(build(-12)));
    const auto [emTop, emBottom] = inkRows(Decode(build(-40)));
    const auto [cellTop, cellBottom] = inkRows(Decode(build(40)));
    // Ink must start at or below row 4, so the text hangs below its reference point.
    for (const int top : {smallTop, emTop, cellTop}) EXPECT_GE(top, 4);
    EXPECT_LT(smallBottom, 4 + 12);
    EXPECT_LT(emBottom, 4 + 40);
    // A sans-serif capital is about 0.7 em tall.
    EXPECT_NEAR(smallBottom - smallTop + 1, 0.72 * 12, 3);
    // For -40 a capital is about 0.72 * 40 = 28.8 rows, allowed to be 5 off; for -12 about 8.6
    // rows, 3 off.
    EXPECT_NEAR(emBottom - emTop + 1, 0.72 * 40, 5);
    // A positive height is the whole cell, ascent plus descent, so the letters come out smaller.
    EXPECT_LT(cellBottom - cellTop, emBottom - emTop - 2);
}

// ---------------------------------------------------------------------------------------------
// Untrusted input.

TEST(DecodeEmf, FramesTooLargeZeroOrInvertedGiveAnEmptyBitmap) {
    // tooWide is the frame of a side one pixel longer than kMaxEmfSidePx allows.
    const std::int32_t ok = EmfBuilder::Hundredths(10), tooWide = EmfBuilder::Hundredths(kMaxEmfSidePx + 1);
    const struct {
        const char* name;
        std::int32_t left, top, right, bottom;
        bool empty;
    } cases[] = {
        {"largest side allowed", 0, 0, EmfBuilder::Hundredths(kMaxEmfSidePx), ok, false},
        {"one pixel too wide", 0, 0, tooWide, ok, true},
        {"one pixel too tall", 0, 0, ok, tooWide, true},
        {"zero width", 5, 0, 5, ok, true},
        {"inverted", ok, 0, 0, ok, true},
        {"extremes", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the four-coordinate constructor, so the frame is taken in hundredths exactly as
        // listed.
        const Bytes bytes = EmfBuilder(c.left, c.top, c.right, c.bottom).Finish();
        // Only frames with positive sizes up to kMaxEmfSidePx give a size; the extremes case spans
        // more than the int32 range.
        EXPECT_EQ(EmfSizeFromHeader(bytes).has_value(), !c.empty);
        // Only the refused frames are decoded, and each must give an empty bitmap.
        if (c.empty) {
            EXPECT_TRUE(Decode(bytes).IsEmpty());
        }
    }
}

// A red square before the record under test and a blue one after it: the blue one shows
// whether decoding went on past it.
Bytes AroundRecord(const Bytes& record) {
    // Red covers columns 0 and 1 and blue covers 4 and 5; Verbatim keeps the record's bytes and
    // size field exactly as given.
    return EmfBuilder(6, 2).FilledRect(kRefRed, 0, 0, 2, 2).Verbatim(record).FilledRect(kRefBlue, 4, 0, 6, 2).Finish();
}

// A record header with any size field, followed by payload zero bytes; the size need not match the
// real length.
Bytes RecordBytes(std::uint32_t type, std::uint32_t size, std::size_t payload) {
    Bytes out;
    PutU32(out, type);
    PutU32(out, size);
    out.resize(out.size() + payload, 0);
    return out;
}

TEST(DecodeEmf, BrokenRecordSizesStopDecodingAndKeepWhatWasDrawn) {
    const struct {
        const char* name;
        // Sizes below the 8-byte record header, sizes that are not a multiple of four and sizes
        // beyond the remaining bytes all count as broken.
        Bytes record;
    } cases[] = {
        {"size 0", RecordBytes(kRectangle, 0, 16)},
        {"size 4", RecordBytes(kRectangle, 4, 16)},
        {"odd size", RecordBytes(kRectangle, 25, 20)},
        {"not a multiple of four", RecordBytes(kRectangle, 26, 20)},
        {"huge size", RecordBytes(kRectangle, 0xFFFFFFF0u, 16)},
        {"runs past the end", RecordBytes(kRectangle, 4096, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each broken size ends decoding: red stays and blue never appears.
        ExpectPicture(Decode(AroundRecord(c.record)), {"RR....", "RR...."}, {{'.', kWhite}, {'R', kRed}});
    }
}

// Builds a 136-byte StretchDIBits record with a valid 2 x 2 layout, then overwrites the header and
// bits offsets and sizes; width and height go into the info header.
Bytes BadDibRecord(std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits, std::uint32_t cbBits,
                   std::int32_t width = 2, std::int32_t height = 2) {
    Bytes payload = StretchDiBits(InfoHeader(width, height, 24, 0, 0), Bytes(16, 0x55), 0, 0, 6, 2, 2, 2);
    // Payload 40 to 55 holds the header offset and size and the bits offset and size.
    SetU32(payload, 40, offBmi), SetU32(payload, 44, cbBmi), SetU32(payload, 48, offBits), SetU32(payload, 52, cbBits);
    // The size field matches the real length, so only the contents are bad.
    Bytes out = RecordBytes(kStretchDiBits, static_cast<std::uint32_t>(8 + payload.size()), 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

TEST(DecodeEmf, BadRecordContentsAreSkippedAndDecodingGoesOn) {
    const struct {
        const char* name;
        Bytes record;
    } cases[] = {
        {"too short for its type", RecordBytes(kRectangle, 12, 4)},
        {"bits past the record", BadDibRecord(80, 40, 200, 16)},
        {"bits offset that wraps", BadDibRecord(80, 40, 0xFFFFFFF8u, 16)},
        {"bits size that wraps", BadDibRecord(80, 40, 120, 0xFFFFFFFFu)},
        {"header past the record", BadDibRecord(4000, 40, 120, 16)},
        {"header size too small", BadDibRecord(80, 8, 120, 16)},
        {"fewer bits than rows", BadDibRecord(80, 40, 120, 16, 2, 3)},
        {"huge width", BadDibRecord(80, 40, 120, 16, 0x7FFFFFFF, 2)},
        {"most negative height", BadDibRecord(80, 40, 120, 16, 2, INT32_MIN)},
        {"zero width", BadDibRecord(80, 40, 120, 16, 0, 2)},
        {"polyline count too large", [] {
             // Offset 24 is the point count after the bounds; 0xFFFFFFFF points cannot fit in the
             // 36-byte record.
             Bytes r = RecordBytes(kPolyline, 36, 28);
             SetU32(r, 24, 0xFFFFFFFFu);
             return r;
         }()},
        {"polypolygon counts beyond its points", [] {
             Bytes r = RecordBytes(kPolyPolygon, 56, 48);
             // Two polygons with 2 points in all, but counts of 1 and 0xFFFFFFFF; these exceed the
             // total, and their 32-bit sum wraps to 0.
             SetU32(r, 24, 2), SetU32(r, 28, 2), SetU32(r, 32, 1), SetU32(r, 36, 0xFFFFFFFFu);
             return r;
         }()},
        {"polypolygon with more polygons than bytes", [] {
             Bytes r = RecordBytes(kPolyPolygon, 40, 32);
             // 0x40000000 polygons need four bytes of count each, 4 GiB in all, which is 0 in
             // 32-bit arithmetic.
             SetU32(r, 24, 0x40000000u), SetU32(r, 28, 1);
             return r;
         }()},
        {"text string past the record", [] {
             Bytes r = RecordBytes(kExtTextOutW, 80, 72);
             // 0x7FFFFFFF characters starting at offset 76 reach far past the 80-byte record.
             SetU32(r, 44, 0x7FFFFFFF), SetU32(r, 48, 76);
             return r;
         }()},
        {"restore of a state never saved", [] {
             Bytes r = RecordBytes(kRestoreDc, 12, 4);
             // INT32_MIN asks to go back more states than were ever saved.
             SetU32(r, 8, static_cast<std::uint32_t>(INT32_MIN));
             return r;
         }()},
        {"run lengths of two bytes claiming 16 million pixels", [] {
             // 8-bit run lengths for 4096 x 4096 pixels with one palette entry, and two data
             // bytes, 0 then 1, that end the picture at once.
             Bytes bmi = InfoHeader(4096, 4096, 8, 1, 1);
             bmi.insert(bmi.end(), {0, 255, 0, 0});
             const Bytes payload = StretchDiBits(bmi, {0, 1}, 0, 0, 6, 2, 4096, 4096);
             // Two extra zero bytes keep the record size a multiple of four.
             Bytes r = RecordBytes(kStretchDiBits, static_cast<std::uint32_t>(8 + payload.size() + 2), 0);
             r.insert(r.end(), payload.begin(), payload.end());
             r.resize(r.size() + 2, 0);
             return r;
         }()},
        {"unknown record type", RecordBytes(0x7777, 16, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each bad record is skipped: the red square before it and the blue one after it both
        // appear.
        ExpectPicture(Decode(AroundRecord(c.record)), {"RR..BB", "RR..BB"},
                      {{'.', kWhite}, {'R', kRed}, {'B', kBlue}});
    }
}

// A file with one of most kinds of record, for cutting and damaging.
Bytes RichMetafile() {
    // 1-bit DIB with a black and white palette, as in OneBitDibAndCoreHeader.
    Bytes mono = InfoHeader(2, 2, 1, 0, 2);
    mono.insert(mono.end(), {0, 0, 0, 0, 255, 255, 255, 0});
    Bytes bmi = InfoHeader(2, 2, 24, 0, 0);
    Bytes text(68, 0);
    // Text at 1,1 with 3 characters from record offset 76, the opaque option and an empty
    // rectangle.
    SetU32(text, 28, 1), SetU32(text, 32, 1), SetU32(text, 36, 3), SetU32(text, 40, 76), SetU32(text, 44, 0x2);
    // Spacing values start at record offset 84: 76 plus 6 bytes of text, padded to 8.
    SetU32(text, 64, 84);
    // Three UTF-16 characters, two padding bytes, then three spacing values of 3.
    text.insert(text.end(), {'a', 0, 'b', 0, 'c', 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0});
    Bytes font(96, 0);
    // Font slot 2 with height -8.
    SetU32(font, 0, 2), SetU32(font, 4, static_cast<std::uint32_t>(-8));
    // Anisotropic mapping with window and viewport both 24 x 16 keeps one logical unit per pixel;
    // the SaveDc and the final RestoreDc wrap the clip.
    return EmfBuilder(24, 16)
        .Record(kSetMapMode, {kMmAnisotropic})
        .Record(kSetWindowExtEx, {24, 16})
        .Record(kSetViewportExtEx, {24, 16})
        .Record(kSaveDc, {})
        .FilledRect(kRefRed, 1, 1, 5, 4)
        .Record(kIntersectClipRect, {0, 0, 20, 14})
        .Raw(kStretchDiBits, StretchDiBits(bmi, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}, 6, 1, 4, 4, 2, 2))
        .Raw(kStretchDiBits, StretchDiBits(mono, {0x80, 0, 0, 0, 0x40, 0, 0, 0}, 11, 1, 2, 2, 2, 2))
        .Record(kPolyline, {0, 0, 0, 0, 3, 1, 8, 8, 8, 8, 12})
        .Record(kPolyPolygon, {0, 0, 0, 0, 2, 6, 3, 3, 14, 8, 18, 8, 16, 12, 18, 10, 22, 10, 20, 14})
        .Record(kBeginPath, {}).Record(kMoveToEx, {2, 12}).Record(kLineTo, {6, 12}).Record(kLineTo, {6, 15})
        .Record(kCloseFigure, {}).Record(kEndPath, {}).Record(kFillPath, {0, 0, 0, 0})
        .Raw(kExtCreateFontIndirectW, font).Record(kSelectObject, {2})
        .Raw(kExtTextOutW, text)
        .Record(kRestoreDc, {-1})
        .Finish();
}

TEST(DecodeEmf, EveryTruncationDecodesToTheFrameOrNothing) {
    const Bytes full = RichMetafile();
    const Bitmap whole = Decode(full);
    ASSERT_EQ(whole.Width(), 24);
    // Red at 2,2 shows that the whole file draws.
    ASSERT_EQ(whole.PixelArgb(2, 2), kRed);
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // Every prefix length, including lengths that end inside a record.
        const Bitmap bitmap = DecodeEmf(std::span<const std::uint8_t>(full.data(), length));
        // 88 bytes is the whole header record, so any shorter prefix gives an empty bitmap.
        if (length < 88) {
            EXPECT_TRUE(bitmap.IsEmpty());
            continue;
        }
        // Once the header is complete, the size comes from its frame, however little else remains.
        ASSERT_EQ(bitmap.Width(), 24);
        ASSERT_EQ(bitmap.Height(), 16);
    }
}

TEST(DecodeEmf, DamagedBytesNeverBreakTheDecoder) {
    const Bytes original = RichMetafile();
    // A fixed seed, so each run damages the same bytes.
    std::mt19937 random(20240613);
    for (int round = 0; round < 400; ++round) {
        Bytes damaged = original;
        // 1 to 8 changed bytes per round.
        const int changes = 1 + static_cast<int>(random() % 8);
        for (int i = 0; i < changes; ++i) {
            // Skip the header's frame so that most damaged files are still decoded.
            const std::size_t at = 40 + random() % (damaged.size() - 40);
            // One change in four writes 0xFF, which makes any size or count it lands in large; the
            // others write a random byte.
            damaged[at] = static_cast<std::uint8_t>(random() % 4 == 0 ? 0xFF : random());
        }
        SCOPED_TRACE(round);
        const Bitmap bitmap = Decode(damaged);
        // An empty result is accepted; otherwise the size must still be the frame's 24 x 16.
        if (!bitmap.IsEmpty()) {
            EXPECT_EQ(bitmap.Width(), 24);
            EXPECT_EQ(bitmap.Height(), 16);
        }
    }
}

}  // namespace
}  // namespace km::platform
