/*
 * Builds small JPEG byte streams from marker segments, parses them with ParseStream under
 * different Want modes, and checks which sections are kept, in what order, and what density and
 * photo info come out. Builders such as Jfif, Sof0, Sos, Dqt, Dht and SimpleExif make segments
 * that Concat joins after the start marker, and Markers flattens a parsed list so it can be
 * compared. MergedList shows the call order a carry-over needs: a metadata parse, then
 * RetainMetadata, then an image-data parse into the same object, and only then Serialize or
 * SaveFile. The fixture test compares the reader against a byte scan recorded in expected.jsonl
 * and checks that LoadFile and ParseStream agree.
 */
#include "support/test_paths.h"
#include "metadata/jpeg_sections.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "metadata/exif_parser.h"
#include "metadata/photo_info.h"
#include "support/exif_builder.h"
#include "support/temp_folder.h"

namespace km::metadata {
namespace {

using km::test::Bytes;
using km::test::ExifBuilder;
using km::test::MarkerSegment;
using km::test::MarkerSegmentFromData;
using km::test::TextBytes;

// Marker codes are the byte that follows 0xFF: start and end of image, application segments 0 to
// 2, and comment.
constexpr int kSoi = 0xD8, kEoi = 0xD9, kApp0 = 0xE0, kApp1 = 0xE1, kApp2 = 0xE2, kCom = 0xFE;
// Quantization table, baseline frame header, Huffman table and start of scan.
constexpr int kDqt = 0xDB, kSof0 = 0xC0, kDht = 0xC4, kSos = 0xDA;

// Appends the blocks in list order, so a whole file reads top to bottom as it is written in the
// initializer.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const Bytes kStart = {0xFF, kSoi};
// The scan payload holds a stuffed 0xFF 0x00 pair, which is not a marker, and ends with the
// end-of-image marker; the image-data section is expected to hold all seven bytes.
const Bytes kScanData = {0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, kEoi};

// The body is 14 bytes: identifier, NUL, version 1.1, unit, then x and y as big-endian 16-bit
// values and a zero thumbnail size; x = 0x0102 gives the bytes 0x01 0x02, and the written segment
// carries length 16.
Bytes Jfif(std::uint8_t unit, std::uint16_t x, std::uint16_t y) {
    return MarkerSegment(kApp0, {'J', 'F', 'I', 'F', 0, 1, 1, unit, static_cast<std::uint8_t>(x >> 8),
                                 static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y >> 8),
                                 static_cast<std::uint8_t>(y), 0, 0});
}
// Frame header with 8-bit precision, height before width, both big-endian, then three components;
// Sof0(7, 5) writes height 0,5 and width 0,7, which the parser reports as width 7 and height 5.
Bytes Sof0(int width, int height) {
    return MarkerSegment(kSof0, {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width), 3,
                                 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
}
// Scan header for three components, followed by spectral range 0 to 0x3F and approximation 0.
Bytes Sos() { return MarkerSegment(kSos, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0}); }
// The table bodies are arbitrary filler; the tests only need them kept byte for byte.
Bytes Dqt() { return MarkerSegment(kDqt, Bytes(65, 1)); }
Bytes Dht() { return MarkerSegment(kDht, Bytes(29, 0)); }

// Two ASCII tags in IFD0, in Intel byte order unless motorola is set; the returned block is what a
// kept APP1 section's data must equal.
Bytes SimpleExif(bool motorola = false) {
    ExifBuilder b(motorola);
    b.ifd0 = {b.Ascii(0x010F, "Maker"), b.Ascii(0x0131, "Camera firmware 1.0")};
    return b.Section();
}

// Image data appears in the result as ImageDataMarker, in its place in the list.
std::vector<int> Markers(const JpegSections& s) {
    std::vector<int> markers;
    for (const JpegSection& section : s.Sections()) markers.push_back(section.marker);
    return markers;
}

// A file that cannot be opened yields an empty buffer, because the iterator range over the failed
// stream is empty.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Drops the 0xFF and the marker code and keeps the length field and body, which is the form a
// parsed section's data takes.
Bytes DataOf(const Bytes& segment) { return Bytes(segment.begin() + 2, segment.end()); }

TEST(JfifDensity, HeaderDpiChoicesAndReset) {
    JfifDensity d;
    d.unit = 2;
    d.x = 0x1234;
    d.y = 72;
    // x = 0x1234 becomes 0x12 0x34 and y = 72 becomes 0 72, and the length field is 16 for the
    // 14-byte body.
    const std::array<std::uint8_t, 18> expected = {0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0,
                                                   1,    1,    2, 0x12, 0x34, 0, 72, 0, 0};
    EXPECT_EQ(MakeJfifHeader(d), expected);

    // Choices 1 to 4 map to 72, 180, 240 and 300 dpi; 0 and any value out of range, here 5 and -1,
    // give 0.
    const struct { int choice, dpi; } choices[] = {{0, 0}, {1, 72}, {2, 180}, {3, 240}, {4, 300}, {5, 0}, {-1, 0}};
    for (const auto& c : choices) EXPECT_EQ(DpiForChoice(c.choice), c.dpi) << c.choice;

    // Both choices reset to unit 1 at 300 by 300; only the fourth field differs, true for choice 0
    // and false for choice 3.
    EXPECT_EQ(ResetDensity(0), (JfifDensity{1, 300, 300, true, false}));
    EXPECT_EQ(ResetDensity(3), (JfifDensity{1, 300, 300, false, false}));
}

// Every case must make ParseStream fail: too short, not opening with the start marker, another
// format's signature, end of image before any scan, or seven 0xFF bytes before a marker.
TEST(JpegSectionsParse, RefusesWhatIsNoImage) {
    const struct { const char* what; Bytes file; } cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"no start marker", Concat({{0xFF, 0xD9}, Dqt(), Sos(), kScanData})},
        {"PNG signature", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}},
        {"end of image before a scan", Concat({kStart, Dqt(), {0xFF, kEoi}, Sos(), kScanData})},
        {"end of image as the last bytes", Concat({kStart, Dqt(), {0xFF, kEoi}})},
        {"seven padding bytes", Concat({kStart, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Dqt(), Sos(), kScanData})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JpegSections sections;
        EXPECT_FALSE(sections.ParseStream(c.file, WantMetadata | WantImageData));
    }
}

TEST(JpegSectionsParse, AcceptsUpToSixPaddingBytesBeforeAMarker) {
    for (int padding = 1; padding <= 7; ++padding) {
        SCOPED_TRACE(padding);
        const Bytes dqt = Dqt();  // begins with its own 0xFF: padding counts that one too
        // padding p adds p - 1 fill bytes; with p = 6 there are five fill bytes plus the DQT's own
        // 0xFF, six in a row.
        const Bytes file = Concat({kStart, Bytes(static_cast<std::size_t>(padding - 1), 0xFF), dqt, Sos(), kScanData});
        JpegSections sections;
        const bool read = sections.ParseStream(file, WantImageData);
        // Six 0xFF bytes before a marker code are accepted and seven are refused; on success the
        // fill bytes leave no section of their own.
        EXPECT_EQ(read, padding <= 6);
        if (read) { EXPECT_EQ(Markers(sections), (std::vector<int>{kDqt, kSos, ImageDataMarker})); }
    }
}

// Each file breaks down after one complete DQT, through a length below 2, a cut-off body, or the
// data simply ending; parsing still succeeds, keeps the DQT and has no image data.
TEST(JpegSectionsParse, StopsEarlyButKeepsWhatWasRead) {
    const Bytes dqt = Dqt(), dht = Dht();
    const struct { const char* what; Bytes file; } cases[] = {
        {"length 0", Concat({kStart, dqt, {0xFF, kDht, 0, 0}, Sos(), kScanData})},
        {"length 1", Concat({kStart, dqt, {0xFF, kDht, 0, 1}, Sos(), kScanData})},
        {"section cut short", Concat({kStart, dqt, Bytes(dht.begin(), dht.end() - 3)})},
        {"end after a marker code", Concat({kStart, dqt, {0xFF, kDht}})},
        {"end after one length byte", Concat({kStart, dqt, {0xFF, kDht, 0}})},
        {"end after the sections", Concat({kStart, dqt})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JpegSections sections;
        EXPECT_TRUE(sections.ParseStream(c.file, WantMetadata | WantImageData));
        EXPECT_EQ(Markers(sections), std::vector<int>{kDqt});
        EXPECT_EQ(sections.Sections()[0].data, DataOf(dqt));
        EXPECT_FALSE(sections.HasImageData());
    }
}

// One file with every kind of section; each mode keeps its share, in file order.
TEST(JpegSectionsParse, KeepsAndDropsByMarkerAndMode) {
    const Bytes exif = SimpleExif();
    // An APP1 that is not Exif; no mode keeps it.
    const Bytes xmp = MarkerSegment(kApp1, TextBytes(std::string("http://ns.adobe.com/xap/1.0/") + '\0' + "<x/>"));
    const Bytes icc = MarkerSegment(kApp2, TextBytes(std::string("ICC_PROFILE") + '\0' + "\x01\x01profile"));
    const Bytes first = MarkerSegment(kCom, TextBytes("first comment"));
    const Bytes second = MarkerSegment(kCom, TextBytes("second comment"));
    // The file also carries a JFIF APP0 and a second comment, and neither is kept in any mode.
    const Bytes file = Concat({kStart, Jfif(1, 72, 72), MarkerSegmentFromData(kApp1, exif), xmp, first, second,
                               icc, Dqt(), Sof0(7, 5), Dht(), Sos(), kScanData});
    // The ICC APP2, the tables and the scan header are kept in every mode; the Exif APP1 and the
    // first comment are kept only with WantMetadata, and the image data only with WantImageData.
    const struct { int mode; std::vector<int> markers; } cases[] = {
        {WantMetadata | WantImageData, {kApp1, kCom, kApp2, kDqt, kSof0, kDht, kSos, ImageDataMarker}},
        {WantImageData, {kApp2, kDqt, kSof0, kDht, kSos, ImageDataMarker}},
        {WantMetadata, {kApp1, kCom, kApp2, kDqt, kSof0, kDht, kSos}},
        {0, {kApp2, kDqt, kSof0, kDht, kSos}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        JpegSections sections;
        ASSERT_TRUE(sections.ParseStream(file, c.mode));
        EXPECT_EQ(Markers(sections), c.markers);
        EXPECT_EQ(sections.HasImageData(), (c.mode & WantImageData) != 0);
        const auto& list = sections.Sections();
        if (c.mode & WantMetadata) {
            EXPECT_EQ(list[0].data, exif);
            EXPECT_EQ(list[1].data, DataOf(first));
            // FindExifSection points into the list itself, not at a copy.
            EXPECT_EQ(sections.FindExifSection(), &sections.Sections()[0]);
        } else {
            EXPECT_EQ(sections.FindExifSection(), nullptr);
        }
        if (c.mode & WantImageData) { EXPECT_EQ(list.back().data, kScanData); }
    }
}

// A density is taken only from an APP0 with the JFIF identifier and a length of exactly 16; a
// longer one or JFXX leaves it at ResetDensity(0), and the APP0 is never kept as a section.
TEST(JpegSectionsParse, TakesTheDensityOfAJfifHeaderOnly) {
    const struct { const char* what; Bytes app0; bool taken; } cases[] = {
        {"JFIF", Jfif(2, 0x0102, 0x0304), true},
        {"longer than 16", MarkerSegment(kApp0, {'J', 'F', 'I', 'F', 0, 1, 1, 2, 1, 2, 3, 4, 0, 0, 0}), false},
        {"JFXX", MarkerSegment(kApp0, {'J', 'F', 'X', 'X', 0, 1, 1, 2, 1, 2, 3, 4, 0, 0}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JfifDensity density = ResetDensity(0);
        JpegSections sections;
        ASSERT_TRUE(sections.ParseStream(Concat({kStart, c.app0, Dqt(), Sos(), kScanData}), WantImageData,
                                         {.density = &density}));
        EXPECT_EQ(Markers(sections), (std::vector<int>{kDqt, kSos, ImageDataMarker}));
        const JfifDensity expected = c.taken ? JfifDensity{2, 0x0102, 0x0304, true, false} : ResetDensity(0);
        EXPECT_EQ(density, expected);
    }
}

// The list is capped at 20 entries, and the image-data section counts toward the cap.
TEST(JpegSectionsParse, HoldsAtMostTwentySections) {
    const Bytes app2 = MarkerSegment(kApp2, TextBytes("chunk"));
    const struct { int before; bool read; int count; bool image; } cases[] = {
        {25, true, 20, false},  // the scan is never reached
        {18, true, 20, true},   // scan header 19th, image data 20th
        {19, false, 20, false}, // scan header 20th: no room for the image data
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        Bytes file = kStart;
        for (int i = 0; i < c.before; ++i) file.insert(file.end(), app2.begin(), app2.end());
        file = Concat({file, Sos(), kScanData});
        JpegSections sections;
        // Overflow fails the parse only if the scan header has been stored; the 20 sections read
        // before that stay in the list.
        EXPECT_EQ(sections.ParseStream(file, WantImageData), c.read);
        EXPECT_EQ(sections.Count(), c.count);
        EXPECT_EQ(sections.HasImageData(), c.image);
    }
}

// Frame header, Exif block and comment go to the parser; the resolution findings to the density.
TEST(JpegSectionsParse, HandsMetadataToTheParserAndTheDensity) {
    // Motorola-order Exif with resolution tags 0x011A = 300/1 and 0x011B = 350/1 and resolution
    // unit 2.
    ExifBuilder b(true);
    b.ifd0 = {b.Rational(0x011A, 300, 1), b.Rational(0x011B, 350, 1), b.Short(0x0128, 2)};
    const Bytes file = Concat({kStart, MarkerSegmentFromData(kApp1, b.Section()),
                               MarkerSegment(kCom, TextBytes("hello")), Dqt(), Sof0(7, 5), Sos(), kScanData});
    {
        PhotoInfo info;
        JfifDensity density = ResetDensity(0);
        JpegSections sections;
        // Positional options in the order info, density, rewrite; no rewrite is given, so the Exif
        // block is kept as it is.
        ASSERT_TRUE(sections.ParseStream(file, WantMetadata, {&info, &density, nullptr}));
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);
        EXPECT_EQ(info.comments, "hello");
        // The Exif resolutions give 300 by 350, not the reset's 300 by 300, and the fifth field
        // becomes true.
        EXPECT_EQ(density, (JfifDensity{1, 300, 350, true, true}));
    }
    {
        PhotoInfo info;
        JfifDensity density = ResetDensity(1);
        // With keepSourceDensity false, both Exif resolution tags in the kept section are
        // rewritten to 72/1 and the unit tag is unchanged, while the density keeps
        // ResetDensity(1)'s values and only its fifth field becomes true.
        const ExifRewrite rewrite{.width = 7, .height = 5, .keepSourceDensity = false, .dpi = 72};
        JpegSections sections;
        ASSERT_TRUE(sections.ParseStream(file, WantMetadata, {&info, &density, &rewrite}));
        EXPECT_EQ(density, (JfifDensity{1, 300, 300, false, true}));
        ExifBuilder expected(true);
        expected.ifd0 = {b.Rational(0x011A, 72, 1), b.Rational(0x011B, 72, 1), b.Short(0x0128, 2)};
        EXPECT_EQ(sections.Sections()[0].data, expected.Section());
    }
}

// RetainMetadata keeps the first Exif APP1 and then the first comment, Exif first whatever the
// file order, and drops tables, scan header and image data.
TEST(JpegSectionsRetain, KeepsTheFirstExifThenTheFirstComment) {
    const Bytes exif = SimpleExif();
    const Bytes comment = MarkerSegment(kCom, TextBytes("note"));
    const struct { const char* what; Bytes file; std::vector<int> markers; } cases[] = {
        {"comment first in the file", Concat({kStart, comment, Dqt(), MarkerSegmentFromData(kApp1, exif), Sos()}), {kApp1, kCom}},
        {"no comment", Concat({kStart, Dqt(), MarkerSegmentFromData(kApp1, exif), Sos()}), {kApp1}},
        {"no Exif", Concat({kStart, Dqt(), comment, Sos()}), {kCom}},
        {"neither", Concat({kStart, Dqt(), Sos()}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JpegSections sections;
        ASSERT_TRUE(sections.ParseStream(c.file, WantMetadata));
        sections.RetainMetadata();
        EXPECT_EQ(Markers(sections), c.markers);
        EXPECT_FALSE(sections.HasImageData());
    }
}

// Metadata of one file followed by the image of another, as a carry-over builds it.
JpegSections MergedList(bool withExif, bool withComment) {
    Bytes source = kStart;
    if (withComment) source = Concat({source, MarkerSegment(kCom, TextBytes("note"))});
    if (withExif) source = Concat({source, MarkerSegmentFromData(kApp1, SimpleExif())});
    source = Concat({source, Dqt(), Sos()});
    JpegSections sections;
    // The first parse asks for metadata only, so it needs no scan data after the scan header.
    EXPECT_TRUE(sections.ParseStream(source, WantMetadata));
    sections.RetainMetadata();
    // The second parse appends to the retained list instead of clearing it, as the expected
    // markers at read-back show; that file's JFIF APP0 is not kept.
    EXPECT_TRUE(sections.ParseStream(Concat({kStart, Jfif(0, 96, 96), Dqt(), Sof0(7, 5), Sos(), kScanData}), WantImageData));
    return sections;
}

TEST(JpegSectionsSerialize, WritesTheJfifHeaderUnlessExifGoesFirst) {
    // A JFIF header is written when forced or when no Exif is written, and Exif is written only
    // when the list has it and keepExif is set; a comment is always written when present.
    const struct { bool withExif, withComment, keepExif, forceJfif, jfif, exifWritten; } cases[] = {
        {true, true, true, false, false, true},
        {true, true, true, true, true, true},
        {true, true, false, false, true, false},
        {true, false, false, true, true, false},
        {false, true, true, false, true, false},
        {false, false, true, false, true, false},
    };
    const JfifDensity density{1, 180, 180, false, true};
    const auto header = MakeJfifHeader(density);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.withExif << c.withComment << c.keepExif << c.forceJfif);
        JpegSections sections = MergedList(c.withExif, c.withComment);
        const Bytes out = sections.Serialize(c.keepExif, c.forceJfif, density);
        ASSERT_GE(out.size(), 20u);
        EXPECT_EQ(out[0], 0xFF);
        EXPECT_EQ(out[1], kSoi);
        // The header, if written, sits right after the start marker at offset 2.
        EXPECT_EQ(std::equal(header.begin(), header.end(), out.begin() + 2), c.jfif);
        // Read back: what was written is exactly the expected list again.
        JpegSections back;
        JfifDensity seen = ResetDensity(0);
        ASSERT_TRUE(back.ParseStream(out, WantMetadata | WantImageData, {.density = &seen}));
        std::vector<int> markers;
        if (c.exifWritten) markers.push_back(kApp1);
        if (c.withComment) markers.push_back(kCom);
        for (const int marker : {kDqt, kSof0, kSos, ImageDataMarker}) markers.push_back(marker);
        EXPECT_EQ(Markers(back), markers);
        EXPECT_EQ(back.Sections().back().data, kScanData);
        // Reading the written header back gives the 180 by 180 density with the fourth field true
        // and the fifth false.
        if (c.jfif) { EXPECT_EQ(seen, (JfifDensity{1, 180, 180, true, false})); }
    }
}

// Serialize with keepExif places the Exif section right after the start marker, with IFD0's second
// ASCII tag changed to the value and extra argument shown here.
TEST(JpegSectionsSerialize, StampsTheExifSection) {
    JpegSections sections = MergedList(true, false);
    const Bytes out = sections.Serialize(true, false, ResetDensity(0));
    ExifBuilder b;
    b.ifd0 = {b.Ascii(0x010F, "Maker"), b.Ascii(0x0131, "kelvaMIRON23", 20)};
    const Bytes stamped = MarkerSegmentFromData(kApp1, b.Section());
    ASSERT_GE(out.size(), 2 + stamped.size());
    EXPECT_TRUE(std::equal(stamped.begin(), stamped.end(), out.begin() + 2));
}

// A file whose JFIF header is the one we write comes back byte for byte.
TEST(JpegSectionsSerialize, ReproducesAFileWithOurJfifHeader) {
    const auto path = std::filesystem::path(KM_FIXTURE_PHOTOS) / "no_metadata.jpg";
    const Bytes original = ReadFile(path);
    ASSERT_GT(original.size(), 20u);
    JfifDensity density = ResetDensity(0);
    JpegSections sections;
    ASSERT_TRUE(sections.ParseStream(original, WantMetadata | WantImageData, {.density = &density}));
    // The fixture's own header yields unit 1 at 72 by 72; serializing with forceJfif and that
    // density reproduces the file exactly.
    EXPECT_EQ(density, (JfifDensity{1, 72, 72, true, false}));
    EXPECT_EQ(sections.Serialize(true, true, density), original);
}

// size is the data size, so it counts the two length bytes as well as the body.
struct ExpectedSection {
    int marker = 0;
    std::size_t size = 0;
    friend bool operator==(const ExpectedSection&, const ExpectedSection&) = default;
};

// COM, APPn maps to 0xE0 + n and SOFn to 0xC0 + n, so "APP2" gives 0xE2 and "SOF0" gives 0xC0; any
// other name is read as a hexadecimal code, and std::stoi throws if it cannot be.
int MarkerFromName(const std::string& name) {
    if (name == "COM") return kCom;
    if (name.rfind("APP", 0) == 0) return 0xE0 + std::stoi(name.substr(3));
    if (name.rfind("SOF", 0) == 0) return 0xC0 + std::stoi(name.substr(3));
    return std::stoi(name, nullptr, 16);
}

// What the reader must keep of a fixture, from the segment list of a plain byte scan that
// expected.jsonl records ("APP1:Exif@20+5560": marker, kind, offset, length with marker bytes).
std::vector<ExpectedSection> ExpectedKept(const std::string& line, std::size_t fileSize) {
    // The reader's keep rules are applied to the scan: no APP0, no APP1 but Exif, one comment, at
    // most 20 entries, and image data after the scan header when room is left.
    std::vector<ExpectedSection> kept;
    const auto open = line.find("\"segments\": [");
    if (open == std::string::npos) return kept;
    // 13 is the length of the opening key text, so list spans from the first quote to just before
    // the closing bracket.
    const std::string list = line.substr(open + 13, line.find(']', open) - open - 13);
    bool commentKept = false;
    // Each step skips past the current item's closing quote to the next opening quote, so a list
    // such as "A@1+2", "B@3+4" yields A@1+2 and then B@3+4.
    for (std::size_t pos = list.find('"'); pos != std::string::npos && kept.size() < 20;
         pos = list.find('"', list.find('"', pos + 1) + 1)) {
        const std::string item = list.substr(pos + 1, list.find('"', pos + 1) - pos - 1);
        const auto at = item.find('@'), plus = item.find('+');
        if (at == std::string::npos || plus == std::string::npos) continue;
        const std::string name = item.substr(0, at);
        const std::string base = name.substr(0, name.find(':'));
        const std::size_t offset = std::stoul(item.substr(at + 1)), length = std::stoul(item.substr(plus + 1));
        // A segment that runs past the end of the file ends the list, as a cut-off section does in
        // the reader.
        if (offset + length > fileSize) break;
        const int marker = MarkerFromName(base);
        if (marker == 0xE0 || (marker == 0xE1 && name != "APP1:Exif")) continue;
        if (marker == kCom && std::exchange(commentKept, true)) continue;
        // The recorded length counts the two marker bytes, so length 20 means 18 bytes of data.
        kept.push_back({marker, length - 2});
        if (marker == kSos && kept.size() < 20) {
            // The image data is everything after the scan header; a header at offset 600 with
            // length 14 in a 10000-byte file gives 9386 bytes.
            kept.push_back({ImageDataMarker, fileSize - offset - length});
            break;
        }
    }
    return kept;
}

// Fewer than 40 lines, for example a missing expected.jsonl that reads as no lines, fails the
// final check.
TEST(JpegSectionsParse, KeepsWhatAByteScanOfEachFixtureFinds) {
    std::ifstream jsonl(std::filesystem::path(KM_FIXTURE_PHOTOS) / "expected.jsonl");
    int files = 0;
    for (std::string line; std::getline(jsonl, line);) {
        const auto key = line.find("\"file\": \"");
        ASSERT_NE(key, std::string::npos);
        // 9 is the length of the key text up to the quote that opens the name.
        const std::string name = line.substr(key + 9, line.find('"', key + 9) - key - 9);
        SCOPED_TRACE(name);
        const auto path = std::filesystem::path(KM_FIXTURE_PHOTOS) / name;
        const Bytes file = ReadFile(path);
        const std::vector<ExpectedSection> expected = ExpectedKept(line, file.size());
        PhotoInfo info;
        JpegSections fromBytes, fromFile;
        EXPECT_TRUE(fromBytes.ParseStream(file, WantMetadata | WantImageData, {.info = &info}));
        EXPECT_TRUE(fromFile.LoadFile(path, WantMetadata | WantImageData));
        std::vector<ExpectedSection> seen;
        for (const JpegSection& s : fromBytes.Sections()) seen.push_back({s.marker, s.data.size()});
        EXPECT_EQ(seen, expected);
        ASSERT_EQ(fromFile.Count(), fromBytes.Count());
        // Reading through LoadFile and parsing the same bytes must give identical section data,
        // index by index.
        for (int i = 0; i < fromFile.Count(); ++i) EXPECT_EQ(fromFile.Sections()[i].data, fromBytes.Sections()[i].data);
        ++files;
    }
    EXPECT_GE(files, 40);
}

TEST(JpegSectionsFile, SaveWritesTheSerializedBytesAndLoadClearsOnFailure) {
    km::test::TempFolder folder;
    JpegSections sections = MergedList(true, true);
    const JfifDensity density = ResetDensity(4);
    // The expected bytes come from a separate merged list, so the object being saved is not
    // serialized before SaveFile.
    const Bytes expected = MergedList(true, true).Serialize(true, true, density);
    const auto path = folder / "out.jpg";
    ASSERT_TRUE(sections.SaveFile(path, true, true, density));
    EXPECT_EQ(ReadFile(path), expected);

    // A folder in the way cannot be opened for writing, not even on the second try.
    std::filesystem::create_directories(folder / "taken.jpg");
    // A directory at the target path makes saving fail, and saving an empty list fails without
    // creating a file.
    EXPECT_FALSE(sections.SaveFile(folder / "taken.jpg", true, true, density));
    EXPECT_FALSE(JpegSections().SaveFile(folder / "empty.jpg", true, true, density));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.jpg"));

    // A failed load leaves an empty list even after a full list, whether the file is missing or is
    // not a JPEG.
    EXPECT_FALSE(sections.LoadFile(folder / "missing.jpg", WantMetadata));
    EXPECT_EQ(sections.Count(), 0);
    EXPECT_FALSE(sections.HasImageData());
    sections = MergedList(true, true);
    EXPECT_FALSE(sections.LoadFile(folder.Write("text.jpg", "not a picture"), WantMetadata));
    EXPECT_EQ(sections.Count(), 0);
}

}  // namespace
}  // namespace km::metadata
