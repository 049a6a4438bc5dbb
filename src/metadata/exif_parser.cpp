/*
 * Parses an APP1 Exif section into PhotoInfo. When an ExifRewrite is given, it also edits some
 * values in place in the same bytes. ParseExifSection checks the Exif identifier and TIFF header,
 * sets the byte order and resets per-section state, then ParseExifDirectory walks IFD0. Each entry
 * becomes a TagValue through ReadEntry, and HandleTag dispatches it to fill PhotoInfo or
 * ExifParserState; the pointer tags recurse into sub-directories, and the next link leads to IFD1.
 * ExifParserState carries the byte order and the visited offsets that stop loops, plus the
 * focal-plane values that combine into ccdWidth only after the whole walk.
 */
#include "metadata/exif_parser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "metadata/exif_bytes.h"
#include "metadata/exif_maker_notes.h"
#include "metadata/exif_text.h"

namespace km::metadata {
namespace {

// Compared against section bytes 2..7, after the section's 2-byte length.
constexpr std::uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr int kFormatUnsignedShort = 3, kFormatUnsignedLong = 4, kFormatUnsignedRational = 5,
              kFormatSignedRational = 10;

// Where one directory entry's value lies, with what the tag handlers need to know.
struct TagValue {
    int tag = 0;
    int format = 0;
    // Mutable, so handlers can rewrite values in place when a rewrite is requested.
    std::span<std::uint8_t> bytes;  // inside the block
};

// Everything one directory parse shares with its tag handlers.
struct DirectoryContext {
    std::span<std::uint8_t> tiff;
    std::size_t directoryOffset = 0;
    PhotoInfo& info;
    ExifParserState& state;
    // Null means read only: no byte of the block is changed.
    const ExifRewrite* rewrite;
    // True only for IFD0, which alone may set the orientation.
    bool isTopLevel = false;
    std::optional<std::size_t> thumbnailOffset, thumbnailLength;
};

void Complain(const ExifParserState& state, const char* format, int value = 0) {
    if (!state.onError) return;
    // A message longer than 79 characters is truncated by snprintf.
    char text[80];
    std::snprintf(text, sizeof text, format, value);
    state.onError(text);
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
int TruncateToInt(double value) {
    // NaN is the only value that is unequal to itself.
    if (!(value == value)) return 0;
    constexpr double kLow = std::numeric_limits<int>::min(), kHigh = std::numeric_limits<int>::max();
    // Clamped before the cast, which truncates toward zero: 3.9 gives 3, -2.7 gives -2 and 1e12
    // gives INT_MAX.
    return static_cast<int>(std::clamp(value, kLow, kHigh));
}

// An offset or length from a value: negative or fractional nonsense becomes "none".
std::optional<std::size_t> ToOffset(double value) {
    // The negated test also rejects NaN. A fractional value is truncated by the cast, so 12.7
    // becomes 12.
    if (!(value >= 0) || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::size_t>(value);
}

double Number(const TagValue& value, ByteOrder order) {
    return ConvertExifNumber(value.bytes, value.format, order);
}

// ExposureTime num/den: 1/N shows as N; a short exposure of another numerator is rounded
// to a 1/N form, counting a fraction above 0.9 as the next N.
void SetExposureDenominator(const TagValue& value, ByteOrder order, PhotoInfo& info) {
    if (value.format != kFormatUnsignedRational && value.format != kFormatSignedRational) return;
    if (value.bytes.size() < 8) return;  // a count of zero
    // Both halves are read as signed 32-bit numbers.
    const auto num = static_cast<std::int32_t>(*ReadU32(value.bytes, 0, order));
    const auto den = static_cast<std::int32_t>(*ReadU32(value.bytes, 4, order));
    // For example, 1/250 gives 250.
    if (num == 1) {
        info.exposureDenominator = den;
    } else if (num != 0 && den != 0 && static_cast<double>(num) / den <= 0.5) {
        const double ratio = static_cast<double>(den) / num;
        const double whole = std::trunc(ratio);
        info.exposureDenominator = TruncateToInt(whole) + (ratio - whole > 0.9 ? 1 : 0);
    }
}

// ShutterSpeedValue is an APEX value: the exposure is 1/2^value seconds.
void SetExposureFromShutterSpeed(double apex, PhotoInfo& info) {
    // For example, an APEX value of 8 gives 1/256 s and a denominator of 256.
    info.exposureTime = std::exp2(-apex);
    info.exposureDenominator = TruncateToInt(std::floor(std::exp2(apex) + 0.5));
}

// Millimetres per FocalPlaneResolutionUnit code; 0 for codes no camera uses.
// Some early cameras stored the ISO speed divided by 200 (2 for ISO 400). Such codes are
// single digits: 10 would already mean ISO 2000, beyond those cameras, while no camera
// shoots at a real speed below 10. Phones do write real speeds of 20..49 (an iPhone 6: 32).
constexpr int kLargestIsoCode = 9;

// For example, 2 gives 400, while 32 and 0 stay as stored.
int IsoFromSpeedRating(int stored) {
    return stored >= 1 && stored <= kLargestIsoCode ? stored * 200 : stored;
}

// The codes are the Exif FocalPlaneResolutionUnit values; "no unit" is treated as inches.
double FocalPlaneUnitMm(int code) {
    switch (code) {
        case 1: case 2: return 25.4;  // no unit / inch
        case 3: return 10;            // centimetre
        case 4: return 1;             // millimetre
        case 5: return 0.001;         // micrometre
        default: return 0;
    }
}

void HandleOrientation(const TagValue& value, DirectoryContext& c) {
    // Only the first Orientation in IFD0 counts; duplicates, and IFD1's own tag, are ignored.
    if (!c.isTopLevel || c.state.orientationSeen) return;
    c.state.orientationSeen = true;
    const int orientation = TruncateToInt(Number(value, c.state.order));
    // Values outside 1..8 are stored as 0 and reported.
    c.info.orientation = orientation >= 1 && orientation <= 8 ? orientation : 0;
    if (c.info.orientation == 0) Complain(c.state, "Undefined rotation value %d", orientation);
    if (!c.rewrite || c.rewrite->keepOrientation) return;
    // The result's pixels are upright already. Setting each byte that holds 1..8 covers
    // both byte orders without caring which byte is the low one.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, value.bytes.size()); ++i)
        if (value.bytes[i] >= 1 && value.bytes[i] <= 8) value.bytes[i] = 1;
}

// Only an unsigned rational with both halves present is used; anything else leaves hasResolution
// unset.
void HandleResolution(const TagValue& value, bool isX, DirectoryContext& c) {
    if (value.format != kFormatUnsignedRational || value.bytes.size() < 8) return;
    c.state.hasResolution = true;
    if (!c.rewrite || c.rewrite->keepSourceDensity) {
        // Only the low 16 bits of the numerator are kept, and the denominator is not read.
        const auto numerator = static_cast<std::uint16_t>(*ReadU32(value.bytes, 0, c.state.order));
        (isX ? c.state.xDensity : c.state.yDensity) = numerator;
        return;
    }
    // The rewrite stores dpi/1 in place of the source's resolution.
    WriteU32(value.bytes, 0, static_cast<std::uint16_t>(c.rewrite->dpi), c.state.order);
    WriteU32(value.bytes, 4, 1, c.state.order);
}

// Writes a SHORT or LONG value in place; other formats are left alone.
void RewriteInteger(const TagValue& value, int newValue, ByteOrder order) {
    // Only the low 16 bits of the new value are written, even for a LONG.
    const auto low = static_cast<std::uint16_t>(newValue);
    if (value.format == kFormatUnsignedShort) WriteU16(value.bytes, 0, low, order);
    else if (value.format == kFormatUnsignedLong) WriteU32(value.bytes, 0, low, order);
}

void HandlePixelDimension(const TagValue& value, DirectoryContext& c) {
    c.state.exifImageWidth = std::max(c.state.exifImageWidth, TruncateToInt(Number(value, c.state.order)));
    if (c.rewrite)
        RewriteInteger(value, value.tag == 0xA002 ? c.rewrite->width : c.rewrite->height, c.state.order);
}

void HandleSubDirectory(const TagValue& value, DirectoryContext& c) {
    const auto offset = ToOffset(Number(value, c.state.order));
    // An offset outside the block is reported and skipped; cycles are stopped in
    // ParseExifDirectory by its visited list.
    if (!offset || *offset >= c.tiff.size()) {
        Complain(c.state, "Illegal exif or interop ofset directory link");
        return;
    }
    ParseExifDirectory(c.tiff, *offset, c.info, c.state, c.rewrite, false);
}

void HandleUserComment(const TagValue& value, DirectoryContext& c) {
    std::size_t length = value.bytes.size();
    while (length > 0 && value.bytes[length - 1] == ' ') --length;
    // A carried block gets the same cut as the text we show.
    if (c.rewrite) std::fill(value.bytes.begin() + length, value.bytes.end(), std::uint8_t{0});
    std::string text = DecodeUserComment(value.bytes.first(length));
    // An empty decoded comment leaves any earlier one in place.
    if (!text.empty()) c.info.comments = std::move(text);
}

void HandleMakerNote(const TagValue& value, DirectoryContext& c) {
    // Make must already be known. IFD0 is walked in stored order, so with entries in ascending tag
    // order, Make (0x010F) is read before the Exif pointer (0x8769) leads here.
    const std::string& make = c.info.cameraMake;
    if (make == "Canon") {
        ParseCanonMakerNote(value.bytes, c.tiff, c.info);
        return;
    }
    // Nikon writes its Make in capitals ("NIKON CORPORATION"), so compare without case.
    const bool isNikon = make.size() >= 5 && std::equal(make.begin(), make.begin() + 5, "nikon",
        [](char a, char b) { return (a | 0x20) == b; });
    // Needs the "Nik" start and the 18 bytes that ParseNikonMakerNote reads without further
    // checks.
    if (isNikon && value.bytes.size() >= 18 && std::memcmp(value.bytes.data(), "Nik", 3) == 0)
        ParseNikonMakerNote(value.bytes, c.info);
}

// The dates; DateTimeOriginal wins over DateTime unless it is blank or zeros.
void HandleDate(const TagValue& value, DirectoryContext& c) {
    const auto& bytes = value.bytes;
    // DateTime only fills an empty date, while a usable DateTimeOriginal always overwrites, so the
    // result is the same in either tag order.
    if (value.tag == 0x0132 && !c.info.dateTime.empty()) return;
    if (value.tag == 0x9003 && (bytes.empty() || bytes[0] == ' ' || bytes[0] == 0 ||
                                (bytes.size() >= 4 && std::memcmp(bytes.data(), "0000", 4) == 0)))
        return;
    c.info.dateTime = ExifAnsiText(bytes, 19);
    // Records where the date bytes lie within the block.
    c.info.dateTimeLocation = bytes.data();
}

void HandleTag(const TagValue& value, DirectoryContext& c) {
    PhotoInfo& info = c.info;
    ExifParserState& state = c.state;
    const auto number = [&] { return Number(value, state.order); };
    // Tags not listed are ignored.
    switch (value.tag) {
        case 0x010F: info.cameraMake = ExifAnsiText(value.bytes, 31); break;
        case 0x0110: info.cameraModel = ExifAnsiText(value.bytes, 39); break;
        case 0x0112: HandleOrientation(value, c); break;
        case 0x011A: HandleResolution(value, true, c); break;
        case 0x011B: HandleResolution(value, false, c); break;
        case 0x0131: info.software = ExifAnsiText(value.bytes, 39); break;
        case 0x0132: case 0x9003: HandleDate(value, c); break;
        case 0x0201:
            c.thumbnailOffset = ToOffset(number());
            // The directory's offset counted from the start of the section, not from the TIFF
            // header.
            state.thumbnailDirectory = ExifParserState::kTiffStart + c.directoryOffset;
            break;
        case 0x0202: c.thumbnailLength = ToOffset(number()); break;
        case 0x829A:
            info.exposureTime = number();
            SetExposureDenominator(value, state.order, info);
            break;
        case 0x829D: info.apertureFNumber = number(); break;
        // Both the Exif and the interoperability pointers recurse as non-top-level directories.
        case 0x8769: case 0xA005: HandleSubDirectory(value, c); break;
        case 0x8822: info.exposureProgram = TruncateToInt(number()); break;
        case 0x8827:
            info.isoEquivalent = IsoFromSpeedRating(TruncateToInt(number()));
            break;
        case 0x9102: info.compressionLevel = TruncateToInt(number()); break;
        case 0x9201:
            // ExposureTime (0x829A) sorts earlier, so when both are present in one directory the
            // exact time wins.
            if (info.exposureTime == 0) SetExposureFromShutterSpeed(number(), info);
            break;
        case 0x9202: case 0x9205:
            // APEX aperture: F = 2^(v/2), so 5 gives about 5.66. Both ApertureValue and
            // MaxApertureValue are used only while no FNumber is known.
            if (info.apertureFNumber == 0) info.apertureFNumber = std::exp2(number() / 2);
            break;
        case 0x9204: info.exposureBias = number(); break;
        case 0x9206: info.distance = number(); break;
        case 0x9207: info.meteringMode = TruncateToInt(number()); break;
        case 0x9208: info.lightSource = TruncateToInt(number()); break;
        // Any of the low three bits set counts as flash used.
        case 0x9209: info.flashUsed = (TruncateToInt(number()) & 7) != 0 ? 1 : 0; break;
        case 0x920A: info.focalLength = number(); break;
        case 0x927C: HandleMakerNote(value, c); break;
        case 0x9286: HandleUserComment(value, c); break;
        case 0xA001: if (c.rewrite) RewriteInteger(value, 1, state.order); break;  // sRGB
        case 0xA002: case 0xA003: HandlePixelDimension(value, c); break;
        case 0xA20E: state.focalPlaneXResolution = number(); break;
        case 0xA210:
            // An unknown unit code keeps the unit found earlier.
            if (const double mm = FocalPlaneUnitMm(TruncateToInt(number())); mm != 0) state.focalPlaneUnitMm = mm;
            break;
        case 0xA215:
            // Only where no speed is known yet (none, or automatic): a low real speed stays.
            if (info.isoEquivalent < 1) info.isoEquivalent = TruncateToInt(number());
            break;
        default: break;
    }
}

// Entry i's value, or nothing when the entry ends the directory (bad format or count) or
// its value lies outside the block (then `skip` is set and the loop goes on).
std::optional<TagValue> ReadEntry(std::span<std::uint8_t> tiff, std::size_t entry,
                                  const ExifParserState& state, bool& skip) {
    // Reads are unchecked; the caller guarantees the whole entry lies inside the block.
    skip = false;
    const int tag = *ReadU16(tiff, entry, state.order);
    const int format = *ReadU16(tiff, entry + 2, state.order);
    const std::size_t components = *ReadU32(tiff, entry + 4, state.order);
    const std::size_t formatSize = ExifFormatSize(format);
    // A bad format or a count beyond the block's size ends the directory walk.
    if (formatSize == 0 || components > tiff.size()) return std::nullopt;
    const std::size_t bytes = components * formatSize;
    std::size_t valueOffset = entry + 8;
    // A value of four bytes or fewer sits in the entry's last four bytes, at +8.
    if (bytes > 4) {
        valueOffset = *ReadU32(tiff, entry + 8, state.order);
        if (!FitsIn(tiff.size(), valueOffset, bytes)) {
            Complain(state, "Illegal value pointer for tag %04x", tag);
            skip = true;
            return std::nullopt;
        }
    }
    return TagValue{tag, format, tiff.subspan(valueOffset, bytes)};
}

}  // namespace

// Format codes follow TIFF: 1 and 6 are bytes, 3 and 8 shorts, 4 and 9 longs, 5 and 10 rationals,
// 11 float, 12 double. A value too short for its format gives 0.
double ConvertExifNumber(std::span<const std::uint8_t> value, int format, ByteOrder order) {
    const auto u16 = [&] { return ReadU16(value, 0, order); };
    const auto u32 = [&](std::size_t at) { return ReadU32(value, at, order); };
    switch (format) {
        case 1: return value.empty() ? 0 : value[0];
        case 6: return value.empty() ? 0 : static_cast<std::int8_t>(value[0]);
        case 3: return u16().value_or(0);
        case 8: return static_cast<std::int16_t>(u16().value_or(0));
        case 4: return u32(0).value_or(0);
        case 9: return static_cast<std::int32_t>(u32(0).value_or(0));
        case 5: case 10: {
            // Both halves signed, as the cameras' rationals fit; a zero denominator is unknown.
            const auto num = u32(0), den = u32(4);
            if (!num || !den || *den == 0) return 0;
            return static_cast<double>(static_cast<std::int32_t>(*num)) /
                   static_cast<std::int32_t>(*den);
        }
        // The 32 bits are reinterpreted as an IEEE float.
        case 11: return u32(0) ? std::bit_cast<float>(*u32(0)) : 0;
        case 12: {
            const auto first = u32(0), second = u32(4);
            if (!first || !second) return 0;
            // A little-endian double has its low word first. For example, 8 bytes read as words A
            // then B give B << 32 | A.
            const std::uint64_t high = order == ByteOrder::Intel ? *second : *first;
            const std::uint64_t low = order == ByteOrder::Intel ? *first : *second;
            return std::bit_cast<double>(high << 32 | low);
        }
        default: return 0;  // texts and unknown formats
    }
}

void ParseExifDirectory(std::span<std::uint8_t> tiff, std::size_t directoryOffset,
                        PhotoInfo& info, ExifParserState& state, const ExifRewrite* rewrite,
                        bool isTopLevel) {
    auto& visited = state.visitedDirectories;
    // The visited list stops cycles, and its cap stops runaway chains of distinct directories.
    if (visited.size() >= ExifParserState::kMaxVisitedDirectories ||
        std::find(visited.begin(), visited.end(), directoryOffset) != visited.end())
        return;
    visited.push_back(directoryOffset);

    const auto count = ReadU16(tiff, directoryOffset, state.order);
    // Computed with 0 for a missing count, so this line is safe before the check.
    const std::size_t end = directoryOffset + 2 + 12 * static_cast<std::size_t>(count.value_or(0));
    if (!count || end > tiff.size()) {
        Complain(state, "Illegally sized directory");
        return;
    }
    DirectoryContext context{tiff, directoryOffset, info, state, rewrite, isTopLevel, {}, {}};
    // A failed entry without `skip` ends this directory; a skipped one moves on to the next entry.
    for (std::size_t i = 0; i < *count; ++i) {
        bool skip = false;
        const auto value = ReadEntry(tiff, directoryOffset + 2 + 12 * i, state, skip);
        if (value) HandleTag(*value, context);
        else if (!skip) break;
    }
    // The next-directory link reaches IFD1, the thumbnail's directory.
    if (const auto next = ReadU32(tiff, end, state.order); next && *next != 0) {
        if (*next < tiff.size()) ParseExifDirectory(tiff, *next, info, state, rewrite, false);
        else if (*next >= tiff.size() + 20) Complain(state, "Illegal subdirectory link");
    }
    const auto offset = context.thumbnailOffset, length = context.thumbnailLength;
    // Both tags must come from this same directory and lie inside the block.
    if (offset && length && *offset > 0 && *length > 0 && FitsIn(tiff.size(), *offset, *length)) {
        info.thumbnailLocation = tiff.data() + *offset;
        info.thumbnailSize = static_cast<int>(*length);
    }
}

void ParseExifSection(std::span<std::uint8_t> section, PhotoInfo& info, ExifParserState& state,
                      const ExifRewrite* rewrite) {
    // Reset here so that values from an earlier section cannot leak into this one.
    state.focalPlaneXResolution = 0;
    state.focalPlaneUnitMm = 0;
    state.exifImageWidth = 0;
    if (section.size() < 8 || std::memcmp(section.data() + 2, kExifHeader, 6) != 0) {
        Complain(state, "Incorrect Exif header");
        return;
    }
    const auto tiff = section.subspan(ExifParserState::kTiffStart);
    if (tiff.size() >= 2 && tiff[0] == 'I' && tiff[1] == 'I') state.order = ByteOrder::Intel;
    else if (tiff.size() >= 2 && tiff[0] == 'M' && tiff[1] == 'M') state.order = ByteOrder::Motorola;
    else return Complain(state, "Invalid Exif alignment marker.");
    if (ReadU16(tiff, 2, state.order) != 0x2A) return Complain(state, "Invalid Exif start (1)");
    const auto first = ReadU32(tiff, 4, state.order);
    if (!first || *first >= tiff.size()) return Complain(state, "Suspicious offset of first IFD value");
    // Reported but still parsed.
    if (*first < 8 || *first > 16) Complain(state, "Suspicious offset of first IFD value");

    // The visited list and the first-orientation flag apply to one section only.
    state.thumbnailDirectory.reset();
    state.visitedDirectories.clear();
    state.orientationSeen = false;
    ParseExifDirectory(tiff, *first, info, state, rewrite, true);
    // For example, 3000 pixels × 25.4 mm per inch ÷ 4000 per inch gives 19.05 mm. The result is 0
    // when no unit tag was seen.
    if (state.focalPlaneXResolution != 0)
        info.ccdWidth = state.exifImageWidth * state.focalPlaneUnitMm / state.focalPlaneXResolution;
}

}  // namespace km::metadata
