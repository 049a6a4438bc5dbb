/*
 * Tests CarryExifOver, which moves a source photo's Exif block and first comment onto a freshly
 * encoded JPEG result, and MakeExifThumbnail, which builds the embedded preview. The results are
 * split into marker segments by SplitJpeg and read by ExifReader, a small TIFF-directory reader
 * defined here, so the checks do not rely on the parser under test. The checks cover the tags
 * rewritten in place (Software, Orientation, ColorSpace, pixel dimensions, resolution, thumbnail),
 * the JFIF header and its density, the segments left behind, and the PhotoInfo filled in. They
 * also cover the cases where the result must stay exactly as the encoder wrote it.
 */
#include "engine/exif_carry_over.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "engine/image_io.h"
#include "platform/graphics/jpeg_file.h"
#include "support/jpeg_structure.h"
#include "metadata/software_stamp.h"
#include "support/child_process.h"
#include "support/exif_builder.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using platform::DecodeJpegScaled;
using platform::ScaledJpeg;

using test::ReadAll;
using test::WriteAll;
using km::test::Bytes;
using km::test::ExifBuilder;
using km::test::MarkerSegment;
using km::test::MarkerSegmentFromData;
using km::test::TempFolder;
using km::test::TextBytes;

// Standard JPEG marker codes: APP0 (JFIF), APP1 (Exif or XMP), COM (comment) and SOS (start of
// scan).
constexpr int kApp0 = 0xE0, kApp1 = 0xE1, kCom = 0xFE, kSos = 0xDA;
// Pseudo-marker for the tail after the scan header. It lies above 0xFF, so no real marker byte can
// equal it.
constexpr int kRestOfFile = 0x123;

// A file's marker segments up to the scan header (data from the length bytes on), then the rest.
struct Segment {
    int marker = 0;
    Bytes data;
};
// Starts at offset 2, past the start-of-image marker, and reads each big-endian length, which
// counts its own two bytes. It stops after SOS, at a byte other than 0xFF, or at a length running
// past the file, and puts whatever remains, scan data included, into one kRestOfFile segment.
std::vector<Segment> SplitJpeg(const Bytes& file) {
    std::vector<Segment> segments;
    std::size_t pos = 2;
    while (pos + 4 <= file.size() && file[pos] == 0xFF) {
        const int marker = file[pos + 1];
        const std::size_t end = pos + 2 + (file[pos + 2] << 8 | file[pos + 3]);
        if (end > file.size()) break;
        segments.push_back({marker, Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos + 2),
                                          file.begin() + static_cast<std::ptrdiff_t>(end))});
        pos = end;
        if (marker == kSos) break;
    }
    segments.push_back({kRestOfFile, Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos), file.end())});
    return segments;
}

// Data begins with the two length bytes, so the Exif identifier sits at offsets 2 to 5. The size
// check requires more than the length bytes plus the six-byte identifier.
bool IsExif(const Segment& s) {
    return s.marker == kApp1 && s.data.size() > 8 && std::equal(s.data.begin() + 2, s.data.begin() + 6, "Exif");
}
const Segment* FirstExif(const std::vector<Segment>& segments) {
    for (const Segment& s : segments)
        if (IsExif(s)) return &s;
    return nullptr;
}
const Segment* First(const std::vector<Segment>& segments, int marker) {
    for (const Segment& s : segments)
        if (s.marker == marker) return &s;
    return nullptr;
}

// A plain reading of an Exif section, independent of the parser under test.
class ExifReader {
public:
    // The three directories the checks read: IFD0, IFD1 (which holds the thumbnail pointers) and
    // the Exif sub-directory.
    enum Directory { Ifd0, Ifd1, ExifIfd };
    struct Tag {
        unsigned format = 0;
        std::uint32_t count = 0;
        // Offset within the section of the value itself, whether it sits inside the entry or
        // elsewhere.
        std::size_t valueAt = 0;
    };

    // The TIFF header begins at offset 8 (2 length bytes and 6 identifier bytes). 'M' there marks
    // big-endian order; anything else is read as little-endian.
    explicit ExifReader(const Bytes& section) : s_(section), motorola_(section.size() > 8 && section[8] == 'M') {}

    unsigned U16(std::size_t at) const {
        return motorola_ ? (s_.at(at) << 8 | s_.at(at + 1)) : (s_.at(at) | s_.at(at + 1) << 8);
    }
    std::uint32_t U32(std::size_t at) const {
        return motorola_ ? (std::uint32_t{U16(at)} << 16 | U16(at + 2)) : (U16(at) | std::uint32_t{U16(at + 2)} << 16);
    }
    std::optional<std::size_t> DirectoryAt(Directory which) const {
        // The IFD0 offset is the 32-bit field 4 bytes into the TIFF header. It counts from that
        // header, hence the added 8.
        const std::size_t ifd0 = 8 + U32(12);
        if (which == Ifd0) return ifd0;
        if (which == Ifd1) {
            // The link to the next directory follows IFD0's 2-byte entry count and its 12-byte
            // entries; with 3 entries it sits at ifd0 + 38. A zero link means there is no IFD1.
            const std::uint32_t next = U32(ifd0 + 2 + 12 * U16(ifd0));
            return next ? std::optional<std::size_t>(8 + next) : std::nullopt;
        }
        // The Exif sub-directory is reached through IFD0's pointer tag 0x8769, whose LONG value is
        // again an offset from the TIFF header.
        const auto pointer = Find(Ifd0, 0x8769);
        return pointer ? std::optional<std::size_t>(8 + U32(pointer->valueAt)) : std::nullopt;
    }
    std::optional<Tag> Find(Directory which, unsigned tag) const {
        const auto dir = DirectoryAt(which);
        if (!dir || *dir + 2 > s_.size()) return std::nullopt;
        for (unsigned i = 0; i < U16(*dir); ++i) {
            const std::size_t at = *dir + 2 + 12 * i;
            if (at + 12 > s_.size()) break;
            if (U16(at) != tag) continue;
            // Byte size of one value for each TIFF field type code. The mask format & 15 keeps the
            // index inside the table, and codes above 12 are rejected below.
            const unsigned sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 0, 0, 0};
            const unsigned format = U16(at + 2);
            const std::uint64_t bytes = std::uint64_t{U32(at + 4)} * sizes[format & 15];
            // Values of at most 4 bytes sit in the entry's own value field at at + 8; larger ones
            // live at the offset held there. A RATIONAL, at 8 bytes, is therefore always stored
            // out of line.
            const std::size_t valueAt = bytes <= 4 ? at + 8 : 8 + U32(at + 8);
            // A tag of unknown type, or whose value would run past the section, is reported as
            // absent.
            if (format > 12 || valueAt + bytes > s_.size()) return std::nullopt;
            return Tag{format, U32(at + 4), valueAt};
        }
        return std::nullopt;
    }
    /// SHORT or LONG value, or the numerator of a RATIONAL.
    std::optional<std::uint32_t> Number(Directory which, unsigned tag) const {
        const auto t = Find(which, tag);
        if (!t) return std::nullopt;
        // Format 3 is SHORT and is read as 16 bits. Every other type is read as its first 32 bits,
        // which for a RATIONAL is the numerator.
        return t->format == 3 ? U16(t->valueAt) : U32(t->valueAt);
    }
    std::optional<std::uint32_t> Denominator(Directory which, unsigned tag) const {
        const auto t = Find(which, tag);
        // Only a RATIONAL (format 5) has a denominator, the second LONG of its 8 bytes.
        return t && t->format == 5 ? std::optional(U32(t->valueAt + 4)) : std::nullopt;
    }
    // Takes n bytes from where the value starts, without checking n against the tag's count.
    Bytes ValueBytes(const Tag& t, std::size_t n) const {
        return Bytes(s_.begin() + static_cast<std::ptrdiff_t>(t.valueAt), s_.begin() + static_cast<std::ptrdiff_t>(t.valueAt + n));
    }

private:
    // Only a reference, so the Bytes passed in must outlive the reader.
    const Bytes& s_;
    bool motorola_;
};

// Size of every encoded result. Its 4:3 shape gives the 160 by 120 thumbnails expected below.
constexpr int kResultWidth = 64, kResultHeight = 48;

std::filesystem::path EncodeResult(const TempFolder& folder, const std::string& name) {
    return km::test::WritePicture(folder / name, kResultWidth, kResultHeight);
}

// A real picture whose metadata is exactly the given segments (its own JFIF header removed).
std::filesystem::path MakeSource(const TempFolder& folder, const std::string& name, const std::vector<Bytes>& segments) {
    // The source is 30 by 20 while the result is 64 by 48, so dimensions taken from the result can
    // be told apart from the source's.
    const auto plain = km::test::WritePicture(folder / "sources" / ("plain-" + name), 30, 20);
    Bytes bytes = ReadAll(plain);
    // Removes the 18 bytes from offset 2, the encoder's APP0 marker with its 16-byte body, so the
    // given segments become the picture's only metadata.
    if (bytes.size() > 20 && bytes[2] == 0xFF && bytes[3] == kApp0) bytes.erase(bytes.begin() + 2, bytes.begin() + 20);
    const auto path = folder / "sources" / name;
    WriteAll(path, km::test::InsertAfterStart(bytes, segments));
    return path;
}

// The segments the encoder wrote after its own JFIF header: what every carry-over must keep.
std::vector<Segment> ImagePart(const std::vector<Segment>& segments) {
    // Drops every APP0, APP1 and COM segment and keeps the rest in order. These segments must come
    // through the carry-over byte for byte.
    std::vector<Segment> image;
    for (const Segment& s : segments)
        if (s.marker != kApp0 && s.marker != kApp1 && s.marker != kCom) image.push_back(s);
    return image;
}
bool SameSegments(const std::vector<Segment>& a, const std::vector<Segment>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].marker != b[i].marker || a[i].data != b[i].data) return false;
    return true;
}

// Width and height of a JPEG held in memory, decoded completely; nothing when it does not decode.
std::optional<std::pair<int, int>> DecodedSize(const TempFolder& folder, const Bytes& jpeg) {
    // Uses one fixed file name in the folder, so each call overwrites the last and one such file
    // stays behind.
    const auto path = folder / "decoded-thumbnail.jpg";
    WriteAll(path, jpeg);
    // Scale 1 decodes at full size. An empty bitmap means the bytes did not decode.
    const ScaledJpeg decoded = DecodeJpegScaled(path, 1);
    if (decoded.bitmap.IsEmpty()) return std::nullopt;
    return std::pair{decoded.bitmap.Width(), decoded.bitmap.Height()};
}


// What the Software tag's count bytes must hold after the rewrite: the stamp for count - 1
// characters, leaving at least the last byte for the NUL, with zeros after it.
Bytes StampedValue(std::uint32_t count) {
    Bytes value(count, 0);
    const std::string_view stamp = metadata::SoftwareStampFor(static_cast<int>(count) - 1);
    std::copy(stamp.begin(), stamp.end(), value.begin());
    return value;
}

bool HasResolution(const ExifReader& exif) {
    // 0x011A and 0x011B are XResolution and YResolution. A JFIF header is expected only when
    // neither appears in IFD0, IFD1 or the Exif directory.
    for (const auto dir : {ExifReader::Ifd0, ExifReader::Ifd1, ExifReader::ExifIfd})
        if (exif.Find(dir, 0x011A) || exif.Find(dir, 0x011B)) return true;
    return false;
}

// What the result must hold of one source's Exif block after a carry-over at 72 dpi.
void ExpectCarriedExif(const TempFolder& folder, const Bytes& sourceExif, const Bytes& resultExif) {
    // Every change is made in place, so the rewritten section must have exactly the source's size
    // and all offsets inside it stay valid.
    ASSERT_EQ(resultExif.size(), sourceExif.size());
    const ExifReader before(sourceExif), after(resultExif);
    using R = ExifReader;
    // Only an ASCII (format 2) Software tag with room for at least one character and its NUL is
    // stamped.
    if (const auto sw = before.Find(R::Ifd0, 0x0131); sw && sw->format == 2 && sw->count >= 2) {
        EXPECT_EQ(after.ValueBytes(*after.Find(R::Ifd0, 0x0131), sw->count), StampedValue(sw->count));
    }
    // An orientation in the valid range 1 to 8 must read 1 afterwards, since these callers leave
    // auto-rotation on.
    if (const auto o = before.Number(R::Ifd0, 0x0112); o && *o >= 1 && *o <= 8) {
        EXPECT_EQ(after.Number(R::Ifd0, 0x0112), 1u);
    }
    if (before.Find(R::ExifIfd, 0xA001)) { EXPECT_EQ(after.Number(R::ExifIfd, 0xA001), 1u); }
    // Pixel dimensions are rewritten when stored as SHORT or LONG (a few cameras use SLONG).
    for (const auto& [tag, size] : {std::pair{0xA002u, kResultWidth}, std::pair{0xA003u, kResultHeight}}) {
        const auto t = before.Find(R::ExifIfd, tag);
        if (t && (t->format == 3 || t->format == 4)) { EXPECT_EQ(after.Number(R::ExifIfd, tag), std::uint32_t(size)); }
    }
    // Only RATIONAL resolution tags in IFD0 or IFD1 are checked, and they must read 72/1, the
    // density these callers choose.
    for (const auto dir : {R::Ifd0, R::Ifd1})
        for (const unsigned tag : {0x011Au, 0x011Bu})
            if (const auto t = before.Find(dir, tag); t && t->format == 5) {
                EXPECT_EQ(after.Number(dir, tag), 72u) << std::hex << tag;
                EXPECT_EQ(after.Denominator(dir, tag), 1u) << std::hex << tag;
            }

    // 0x0201 and 0x0202 give the thumbnail's offset and length in IFD1. If either is missing, or
    // the thumbnail would run past the section, nothing more is checked.
    const auto offset = before.Number(R::Ifd1, 0x0201), length = before.Number(R::Ifd1, 0x0202);
    if (!offset || !length || 8 + std::size_t{*offset} + *length > sourceExif.size()) return;
    // The stored length keeps its old value even when the new JPEG is shorter.
    EXPECT_EQ(after.Number(R::Ifd1, 0x0202), length);
    const auto at = sourceExif.begin() + 8 + *offset;
    const Bytes oldThumbnail(at, at + *length);
    const auto newAt = resultExif.begin() + 8 + *offset;
    const Bytes newThumbnail(newAt, newAt + *length);
    // A thumbnail of 2500 bytes or more must become a 160 by 120 JPEG, the 64 by 48 result scaled
    // to a long side of 160. One under 1000 bytes stays as it was, and lengths in between are not
    // checked.
    if (*length >= 2500) {
        EXPECT_NE(newThumbnail, oldThumbnail);
        EXPECT_EQ(DecodedSize(folder, newThumbnail), (std::pair{160, 120}));
    } else if (*length < 1000) {
        EXPECT_EQ(newThumbnail, oldThumbnail);  // no 160-pixel picture fits
    }
}

// For every fixture, a fresh result is encoded and the fixture's metadata carried onto it at 72
// dpi (dpiChoice 1) with Exif kept.
TEST(CarryExifOver, CarriesEachFixturesMetadataOntoAFreshResult) {
    TempFolder folder;
    for (const auto& fixture : test::FixtureSizes()) {
        SCOPED_TRACE(fixture.file);
        const auto result = EncodeResult(folder, "result.jpg");
        const Bytes encoded = ReadAll(result);
        const auto source = SplitJpeg(ReadAll(test::Fixture(fixture.file)));
        metadata::PhotoInfo info;
        // The call rewrites the result in place. The info it fills describes the result, with a
        // size equal to the encoder's file before the rewrite.
        ASSERT_TRUE(CarryExifOver(test::Fixture(fixture.file), result, {.keepExif = true, .dpiChoice = 1}, info));
        EXPECT_EQ(info.fileName, result.string());
        EXPECT_EQ(info.fileSize, encoded.size());
        EXPECT_EQ(info.width, kResultWidth);
        EXPECT_EQ(info.height, kResultHeight);

        const Bytes written = ReadAll(result);
        const auto segments = SplitJpeg(written);
        const Segment* exif = FirstExif(source);
        const Segment* comment = First(source, kCom);
        // A JFIF header is expected when the source has no Exif block or its block states no
        // resolution.
        const bool jfif = !exif || !HasResolution(ExifReader(exif->data));
        std::vector<int> markers;
        if (jfif) markers.push_back(kApp0);
        if (exif) markers.push_back(kApp1);
        if (comment) markers.push_back(kCom);
        // Expected order: JFIF when due, Exif, the first comment, then the encoder's own image
        // segments.
        for (const Segment& s : ImagePart(SplitJpeg(encoded))) markers.push_back(s.marker);
        std::vector<int> seen;
        for (const Segment& s : segments) seen.push_back(s.marker);
        EXPECT_EQ(seen, markers);  // no XMP, ICC, Photoshop or second comment section
        EXPECT_TRUE(SameSegments(ImagePart(segments), ImagePart(SplitJpeg(encoded))));
        if (jfif) {
            const test::JpegFacts facts = test::InspectJpeg(written);
            EXPECT_EQ(facts.densityUnit, 1);
            EXPECT_EQ(facts.xDensity, 72);
            EXPECT_EQ(facts.yDensity, 72);
        }
        // Only the source's first comment is compared, since First stops at the first COM segment.
        if (comment) { EXPECT_EQ(First(segments, kCom)->data, comment->data); }
        if (exif) ExpectCarriedExif(folder, exif->data, FirstExif(segments)->data);
    }
}

// An APP0 JFIF segment, version 1.1, with the given unit, big-endian X and Y densities and no
// embedded thumbnail (the two trailing zeros).
Bytes Jfif(std::uint8_t unit, std::uint16_t x, std::uint16_t y) {
    return MarkerSegment(kApp0, {'J', 'F', 'I', 'F', 0, 1, 1, unit, static_cast<std::uint8_t>(x >> 8),
                                 static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y >> 8),
                                 static_cast<std::uint8_t>(y), 0, 0});
}

TEST(CarryExifOver, PutsTheChosenResolutionIntoExifAndJfif) {
    struct Density { int unit, x, y; };
    // Per these cases, dpiChoice 0 keeps the source's resolution, while 1, 2 and 3 set 72, 180 and
    // 240. A JFIF header appears only when no kept Exif block states a resolution. An Exif
    // resolution that cannot stay in Exif becomes the JFIF density.
    const struct {
        const char* what;
        std::optional<Density> sourceJfif;
        std::optional<std::pair<int, int>> exifResolution;
        bool keepExif;
        int dpiChoice;
        std::optional<Density> jfif;              // expected header, or none
        std::optional<std::pair<int, int>> exif;  // expected X/Y numerators
    } cases[] = {
        {"72 over 300/1", {}, {{300, 300}}, true, 1, {}, {{72, 72}}},
        {"72 over 300/1, no Exif", {}, {{300, 300}}, false, 1, {{1, 72, 72}}, {}},
        {"keep Exif resolution", {}, {{300, 350}}, true, 0, {}, {{300, 350}}},
        {"keep, nothing stated", {}, {}, true, 0, {{1, 300, 300}}, {}},
        {"keep the source's JFIF", {{2, 100, 120}}, {}, true, 0, {{2, 100, 120}}, {}},
        {"keep Exif resolution as density", {}, {{350, 200}}, false, 0, {{1, 350, 200}}, {}},
        {"240 replaces the source's JFIF", {{2, 100, 120}}, {}, true, 3, {{1, 240, 240}}, {}},
        {"180 over both", {{1, 96, 96}}, {{72, 72}}, true, 2, {}, {{180, 180}}},
    };
    TempFolder folder;
    // Each case runs with little-endian (II) and then big-endian (MM) Exif.
    for (const bool motorola : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (motorola ? " MM" : " II"));
            ExifBuilder b(motorola);
            b.ifd0 = {b.Ascii(0x010F, "Maker")};
            if (c.exifResolution)
                b.ifd0.insert(b.ifd0.end(), {b.Rational(0x011A, c.exifResolution->first, 1),
                                             b.Rational(0x011B, c.exifResolution->second, 1), b.Short(0x0128, 2)});
            std::vector<Bytes> segments;
            if (c.sourceJfif) segments.push_back(Jfif(c.sourceJfif->unit, c.sourceJfif->x, c.sourceJfif->y));
            segments.push_back(MarkerSegmentFromData(kApp1, b.Section()));
            const auto source = MakeSource(folder, "source.jpg", segments);
            const auto result = EncodeResult(folder, "result.jpg");
            metadata::PhotoInfo info;
            ASSERT_TRUE(CarryExifOver(source, result, {.keepExif = c.keepExif, .dpiChoice = c.dpiChoice}, info));

            const Bytes written = ReadAll(result);
            const auto segmentsAfter = SplitJpeg(written);
            const test::JpegFacts facts = test::InspectJpeg(written);
            EXPECT_EQ(facts.jfif, c.jfif.has_value());
            // The first segment must be the JFIF header when one is expected, and the Exif block
            // otherwise.
            EXPECT_EQ(segmentsAfter.front().marker, c.jfif ? kApp0 : kApp1);
            if (c.jfif) {
                EXPECT_EQ(facts.densityUnit, c.jfif->unit);
                EXPECT_EQ(facts.xDensity, c.jfif->x);
                EXPECT_EQ(facts.yDensity, c.jfif->y);
            }
            const Segment* exif = FirstExif(segmentsAfter);
            EXPECT_EQ(exif != nullptr, c.keepExif);
            if (exif && c.exif) {
                const ExifReader reader(exif->data);
                EXPECT_EQ(reader.Number(ExifReader::Ifd0, 0x011A), std::uint32_t(c.exif->first));
                EXPECT_EQ(reader.Number(ExifReader::Ifd0, 0x011B), std::uint32_t(c.exif->second));
                EXPECT_EQ(reader.Denominator(ExifReader::Ifd0, 0x011B), 1u);
                EXPECT_EQ(reader.Number(ExifReader::Ifd0, 0x0128), 2u);  // the unit stays
            }
        }
    }
}

TEST(CarryExifOver, ResetsTheOrientationUnlessAutoRotateIsOff) {
    TempFolder folder;
    for (const bool motorola : {false, true}) {
        for (const bool noAutoRotate : {false, true}) {
            SCOPED_TRACE(::testing::Message() << motorola << noAutoRotate);
            ExifBuilder b(motorola);
            b.ifd0 = {b.Short(0x0112, 6)};
            const auto source = MakeSource(folder, "turned.jpg", {MarkerSegmentFromData(kApp1, b.Section())});
            const auto result = EncodeResult(folder, "result.jpg");
            metadata::PhotoInfo info;
            // info.orientation reports the source's 6 either way. Only the tag written into the
            // result depends on noAutoRotate.
            ASSERT_TRUE(CarryExifOver(source, result, {.noAutoRotate = noAutoRotate}, info));
            EXPECT_EQ(info.orientation, 6);
            const auto segments = SplitJpeg(ReadAll(result));
            const Segment* exif = FirstExif(segments);
            ASSERT_NE(exif, nullptr);
            EXPECT_EQ(ExifReader(exif->data).Number(ExifReader::Ifd0, 0x0112), noAutoRotate ? 6u : 1u);
        }
    }
}

// XMP, ICC and a second comment stay behind; the first comment travels even without Exif.
TEST(CarryExifOver, CarriesOnlyTheExifBlockAndTheFirstComment) {
    TempFolder folder;
    ExifBuilder b;
    b.ifd0 = {b.Ascii(0x0131, "Some editor 7")};
    // An APP1 segment with an XMP identifier instead of "Exif", so it shares the Exif marker code
    // but must not be carried.
    const Bytes xmp = MarkerSegment(kApp1, TextBytes(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>"));
    const Bytes icc = MarkerSegment(0xE2, TextBytes(std::string("ICC_PROFILE") + '\0' + "\x01\x01profile"));
    // The source order is XMP, first comment, ICC, Exif, second comment. The comment comes before
    // Exif here but is expected after it in the result.
    const auto source = MakeSource(folder, "many.jpg", {xmp, MarkerSegment(kCom, TextBytes("first")), icc,
                                                        MarkerSegmentFromData(kApp1, b.Section()),
                                                        MarkerSegment(kCom, TextBytes("second"))});
    for (const bool keepExif : {true, false}) {
        SCOPED_TRACE(keepExif);
        const auto result = EncodeResult(folder, "result.jpg");
        const auto image = ImagePart(SplitJpeg(ReadAll(result)));
        metadata::PhotoInfo info;
        ASSERT_TRUE(CarryExifOver(source, result, {.keepExif = keepExif}, info));
        const auto after = SplitJpeg(ReadAll(result));
        // No resolution in the block: the JFIF header carries the density even before Exif.
        std::vector<int> markers = {kApp0};
        if (keepExif) markers.push_back(kApp1);
        markers.push_back(kCom);
        for (const Segment& s : image) markers.push_back(s.marker);
        std::vector<int> seen;
        for (const Segment& s : after) seen.push_back(s.marker);
        EXPECT_EQ(seen, markers);
        const Bytes first = MarkerSegment(kCom, TextBytes("first"));
        // MarkerSegment output starts with the two marker bytes, while Segment data starts at the
        // length bytes, hence the skip of 2.
        EXPECT_EQ(First(after, kCom)->data, Bytes(first.begin() + 2, first.end()));
    }
}

TEST(CarryExifOver, ReplacesAThumbnailWithinItsOldLength) {
    TempFolder folder;
    // Big-endian Exif with a 5000-byte thumbnail of filler bytes, long enough for a real 160 by
    // 120 JPEG to replace it.
    ExifBuilder b(true);
    b.ifd0 = {b.Ascii(0x010F, "Maker")};
    b.thumbnail = Bytes(5000, 0xAB);
    const Bytes section = b.Section();
    const auto source = MakeSource(folder, "thumb.jpg", {MarkerSegmentFromData(kApp1, section)});
    const auto result = EncodeResult(folder, "result.jpg");
    metadata::PhotoInfo info;
    ASSERT_TRUE(CarryExifOver(source, result, {}, info));

    const auto segments = SplitJpeg(ReadAll(result));
    const Segment* exif = FirstExif(segments);
    ASSERT_NE(exif, nullptr);
    const ExifReader reader(exif->data);
    const auto offset = reader.Number(ExifReader::Ifd1, 0x0201);
    // The thumbnail stays at its old offset, since the section is patched in place.
    ASSERT_EQ(offset, ExifReader(section).Number(ExifReader::Ifd1, 0x0201));
    EXPECT_EQ(reader.Number(ExifReader::Ifd1, 0x0202), 5000u);
    const auto at = exif->data.begin() + 8 + *offset;
    const Bytes thumbnail(at, at + 5000);
    EXPECT_EQ(DecodedSize(folder, thumbnail), (std::pair{160, 120}));
    EXPECT_EQ(thumbnail.back(), 0xAB);  // shorter than the old one: its tail stays
    // Only the files the test made itself remain, so the carry-over left no temporary file.
    EXPECT_EQ(test::FileNames(folder.Path()), (std::vector<std::string>{"decoded-thumbnail.jpg", "result.jpg", "sources"}));
}

TEST(MakeExifThumbnail, PicksTheBestQualityThatFitsOrNothing) {
    TempFolder folder;
    imaging::PhotoBuffer tall = km::test::MakeGradient(33, 100);
    // 1 << 20 bytes leaves room for the best quality. The 33 by 100 picture gets a long side of
    // 160.
    const auto best = MakeExifThumbnail(tall.View(), 1 << 20);
    ASSERT_TRUE(best);
    EXPECT_EQ(DecodedSize(folder, *best), (std::pair{53, 160}));  // 33 * 160 / 100 = 52.8, rounded half up
    // One byte less than the best result forces a lower quality that fits.
    const auto smaller = MakeExifThumbnail(tall.View(), best->size() - 1);
    ASSERT_TRUE(smaller);
    EXPECT_LT(smaller->size(), best->size());
    // No 160-pixel JPEG fits in 300 bytes, and an empty picture gives no thumbnail at any size.
    EXPECT_FALSE(MakeExifThumbnail(tall.View(), 300));
    EXPECT_FALSE(MakeExifThumbnail(imaging::PhotoBuffer().View(), 1 << 20));
}

// Whatever stops the rewrite, the result keeps the encoder's bytes and no temporary file stays.
TEST(CarryExifOver, LeavesTheEncodedResultWhenItCannotRewriteIt) {
    TempFolder folder;
    const auto goodSource = test::Fixture("Canon_PowerShot_S40.jpg");
    const struct {
        const char* what;
        void (*spoil)(const TempFolder&, const std::filesystem::path& result);
        bool sourceMissing;
    } cases[] = {
        {"result cut inside its image data",
         [](const TempFolder&, const std::filesystem::path& r) {
             const Bytes b = ReadAll(r);
             WriteAll(r, Bytes(b.begin(), b.end() - 40));
         }, false},
        {"result cut before its scan",
         [](const TempFolder&, const std::filesystem::path& r) {
             const Bytes b = ReadAll(r);
             WriteAll(r, Bytes(b.begin(), b.begin() + 200));
         }, false},
        {"result is a PNG", [](const TempFolder&, const std::filesystem::path& r) {
             km::test::WritePicture(r, kResultWidth, kResultHeight, 2);
         }, false},
        {"source missing", [](const TempFolder&, const std::filesystem::path&) {}, true},
    };
    // Each spoiled result must make the call fail, keep its bytes and leave the folder's file list
    // as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = EncodeResult(folder, "result.jpg");
        c.spoil(folder, result);
        const Bytes before = ReadAll(result);
        const auto names = test::FileNames(folder.Path());
        metadata::PhotoInfo info;
        // With sourceMissing set, the source path names a file that was never written.
        EXPECT_FALSE(CarryExifOver(c.sourceMissing ? folder / "missing.jpg" : goodSource, result, {}, info));
        EXPECT_EQ(ReadAll(result), before);
        EXPECT_EQ(test::FileNames(folder.Path()), names);
    }
    const auto result = EncodeResult(folder, "result.jpg");
    const Bytes before = ReadAll(result);
    metadata::PhotoInfo info;
    // A source that is not a picture also fails and leaves the result as it was.
    EXPECT_FALSE(CarryExifOver(folder.Write("text.jpg", "not a picture"), result, {}, info));
    EXPECT_EQ(ReadAll(result), before);

    // The rewritten file does not fit on the disk (a file size limit stands in for it).
    const auto names = test::FileNames(folder.Path());
    // Runs in a child process so the file size limit does not bind the test itself. The outcome
    // comes back as a string.
    const auto told = km::test::RunInChildProcess([&] {
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit lets the result grow by only 100 bytes, too little for the rewrite carrying
        // the fixture's metadata.
        const rlimit limit{before.size() + 100, before.size() + 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        metadata::PhotoInfo childInfo;
        return std::string(CarryExifOver(goodSource, result, {}, childInfo) ? "rewritten" : "kept");
    });
    EXPECT_EQ(told, "kept");
    EXPECT_EQ(ReadAll(result), before);
    EXPECT_EQ(test::FileNames(folder.Path()), names);
}

TEST(CarryExifOver, KeepsTheLensFieldsAndClearsTheRest) {
    TempFolder folder;
    const auto result = EncodeResult(folder, "result.jpg");
    metadata::PhotoInfo info;
    info.lensText = "EF 50mm f/1.8";
    info.lensRangeText = "50mm f/1.8";
    info.lensMinFocal = 50;
    info.lensMaxFocal = 50;
    info.cameraModel = "from the photo before";
    info.orientation = 8;
    // The source has no metadata, so every field read from a photo is cleared, while the lens
    // fields set beforehand survive the call.
    ASSERT_TRUE(CarryExifOver(test::Fixture("no_metadata.jpg"), result, {}, info));
    EXPECT_EQ(info.lensText, "EF 50mm f/1.8");
    EXPECT_EQ(info.lensRangeText, "50mm f/1.8");
    EXPECT_EQ(info.lensMinFocal, 50);
    EXPECT_EQ(info.lensMaxFocal, 50);
    EXPECT_EQ(info.cameraModel, "");
    EXPECT_EQ(info.orientation, 0);
    EXPECT_EQ(info.fileName, result.string());
    EXPECT_GT(info.fileTime, 1600000000);  // written moments ago
}

}  // namespace
}  // namespace km::engine
