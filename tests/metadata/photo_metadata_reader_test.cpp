/*
 * Tests ReadPhotoMetadata and the lens and colour helpers it uses, on fixture photos and on JPEGs
 * built inside the test. WithSegments splices APP segments in after the start marker of a fixture
 * without metadata, with XmpSegment and IccSegment building the payloads, so single keys go
 * through the whole reader. Lens tests follow the path from ClassifyLensKey through
 * LensCandidates::Store and Choose to CleanLensText and FindLensRange. Several compare against
 * expected.jsonl, which records what the exiv2 tool printed for each fixture. Other cases cover
 * the sRGB flag, the per-path record that serves repeat reads, thumbnail extraction checked by
 * decoding with libjpeg, and broken inputs that must never throw.
 */
#include "support/test_paths.h"
#include "metadata/photo_metadata_reader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "metadata/exif_rows.h"
#include "platform/ui_language.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::metadata {
namespace {

const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// A JPEG of our own: the fixture without metadata with extra segments right after FF D8.
std::string WithSegments(const std::vector<std::pair<int, std::string>>& segments) {
    const std::string plain = ReadBytes(kPhotos / "no_metadata.jpg");
    // Only FF D8 is kept here, so the new segments come before the fixture's own segments.
    std::string out = plain.substr(0, 2);
    for (const auto& [marker, payload] : segments) {
        // A segment length is big-endian and counts its own two length bytes but not the marker,
        // so a 10-byte payload is written as 00 0C.
        const std::size_t length = payload.size() + 2;
        out += {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                static_cast<char>(length & 0xFF)};
        out += payload;
    }
    return out + plain.substr(2);
}

std::string XmpSegment(const std::string& attributes) {
    // The XMP signature is 28 characters plus its NUL, which is why the length is 29. The aux and
    // exifEX namespaces let callers pass aux:Lens, aux:LensInfo and exifEX:LensModel attributes.
    return std::string("http://ns.adobe.com/xap/1.0/", 29) +
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
           "rdf:about=\"\" "
           "xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\" "
           "xmlns:exifEX=\"http://cipa.jp/exif/1.0/\" " +
           attributes + "/></rdf:RDF></x:xmpmeta>";
}

// A profile Exiv2 accepts (its size field matches), with the given text inside.
std::string IccSegment(const std::string& text) {
    // The header is 128 bytes with the acsp signature at offset 36, and the size written into the
    // first four bytes covers the text as well. For example, a 20-byte text makes a 148-byte
    // profile, written 00 00 00 94.
    std::string profile(128, '\0');
    profile.replace(36, 4, "acsp");
    profile += text;
    const std::size_t size = profile.size();
    for (int i = 0; i < 4; ++i) profile[i] = static_cast<char>(size >> (24 - 8 * i));
    // The APP2 payload starts with ICC_PROFILE and its NUL, then chunk 1 of 1. The explicit length
    // 14 keeps the embedded NUL bytes.
    return std::string("ICC_PROFILE\0\x01\x01", 14) + profile;
}

// A named pipe in place of the photo must fail both the plain read and the thumbnail extraction.
// The watcher confirms nothing opened it for reading, so neither call can block on that open.
TEST(ReadPhotoMetadata, AFifoFailsWithoutBeingOpened) {
    km::test::TempFolder folder;
    const km::test::WatchedFifo fifo(folder / "photo.jpg");
    ASSERT_TRUE(fifo.Made());
    for (const bool thumbnail : {false, true}) {
        PhotoInfo info;
        EXPECT_FALSE(ReadPhotoMetadata(fifo.Path(), thumbnail, folder / "thumb.jpg", true, info));
    }
    EXPECT_FALSE(fifo.WasOpenedForReading());
}

TEST(FormatLensRange, FourRationalsBecomeFocalAndApertureText) {
    // The input is four rationals: the shortest and longest focal lengths, then the aperture at
    // each end. Equal ends collapse (50-50 becomes 50mm, 1.8-1.8 becomes f/1.8), and whole values
    // lose their decimals. Focal lengths become whole millimetres, so 83/20 = 4.15 prints 4mm. An
    // aperture of 0/0 or 0/1 drops the f part. Fewer than four parts, a missing slash, a zero
    // focal length or focal denominator, a negative part or text gives nothing; text after the
    // fourth is ignored.
    const struct {
        const char* input;
        const char* expected;  // nullptr: nothing
    } cases[] = {
        {"18/1 55/1 35/10 56/10", "18-55mm f/3.5-5.6"},
        {"50/1 50/1 18/10 18/10", "50mm f/1.8"},
        {"70/1 200/1 4/1 4/1", "70-200mm f/4"},
        {"24/1 70/1 28/10 4/1", "24-70mm f/2.8-4"},
        {"700/10 3000/10 40/10 56/10", "70-300mm f/4-5.6"},
        {"10/1 20/1 4/1 5/1", "10-20mm f/4-5"},
        {"83/20 83/20 11/5 11/5", "4mm f/2.2"},
        {"18/1 55/1 0/0 0/0", "18-55mm"},
        {"18/1 55/1 35/10 0/1", "18-55mm"},
        {"  18/1   55/1 35/10 56/10  trailing", "18-55mm f/3.5-5.6"},
        {"18/1 55/1 35/10", nullptr},
        {"18 55 3.5 5.6", nullptr},
        {"18/1 55/1 35/10 56", nullptr},
        {"0/1 55/1 35/10 56/10", nullptr},
        {"18/0 55/1 35/10 56/10", nullptr},
        {"18/1 55/-1 35/10 56/10", nullptr},
        {"x/y a/b c/d e/f", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::optional<std::string> text = FormatLensRange(c.input);
        if (c.expected == nullptr) {
            // The message after << is built only when the expectation fails, that is when text
            // holds a value.
            EXPECT_FALSE(text.has_value()) << *text;
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.expected);
        }
    }
}

TEST(ClassifyLensKey, MatchesKeySuffixesWithoutRegardToCase) {
    // Lens and LensModel match on the last name part from Exif or XMP, case ignored, and the whole
    // part must match, so AuxiliaryLens and LensIDNumber do not. LensType and LensID count from
    // Exif, LensInfo only from XMP, and the numeric tag 0x0084 gives NikonLensInfo. ColorSpace
    // counts only as Exif.Photo.ColorSpace.
    const struct {
        const char* key;
        bool isXmp;
        LensKey expected;
    } cases[] = {
        {"Exif.Nikon3.Lens", false, LensKey::Lens},
        {"Exif.CanonCs.Lens", false, LensKey::Lens},
        {"Xmp.aux.Lens", true, LensKey::Lens},
        {"Exif.Nikon3.AuxiliaryLens", false, LensKey::None},
        {"Exif.Photo.LensModel", false, LensKey::LensModel},
        {"Xmp.exifEX.LensModel", true, LensKey::LensModel},
        {"Exif.Canon.lensmodel", false, LensKey::LensModel},
        {"Exif.Pentax.LensType", false, LensKey::LensType},
        {"Xmp.foo.LensType", true, LensKey::None},
        {"Exif.Sony1.LensID", false, LensKey::LensId},
        {"Exif.NikonLd2.LensIDNumber", false, LensKey::None},
        {"Exif.Nikon1.0x0084", false, LensKey::NikonLensInfo},
        {"Xmp.aux.LensInfo", true, LensKey::XmpLensInfo},
        {"Exif.Pentax.LensInfo", false, LensKey::None},
        {"Exif.Photo.LensSpecification", false, LensKey::None},
        {"Exif.Photo.ColorSpace", false, LensKey::ColorSpace},
        {"Xmp.exif.ColorSpace", true, LensKey::None},
        {"Exif.Canon.ColorSpace", false, LensKey::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ClassifyLensKey(c.key, c.isXmp), c.expected);
    }
}

TEST(LensCandidates, StoresEachKindAsItWantsIt) {
    // Store rewrites an Exif Lens text's "mm F" as "mm f/" but leaves XMP text as it is. It turns
    // XMP LensInfo rationals into range text and keeps NikonLensInfo raw when it is not rationals.
    // It cuts the colour space to 31 characters. A later value of the same kind replaces the
    // earlier one.
    LensCandidates found;
    found.Store(LensKey::Lens, false, "18-70mm F3.5-4.5");
    EXPECT_EQ(found.lens, "18-70mm f/3.5-4.5");
    found.Store(LensKey::Lens, true, "18-70mm F3.5-4.5");  // only the Exif text is rewritten
    EXPECT_EQ(found.lens, "18-70mm F3.5-4.5");
    found.Store(LensKey::XmpLensInfo, true, "18/1 55/1 35/10 56/10");
    EXPECT_EQ(found.xmpLensInfo, "18-55mm f/3.5-5.6");
    found.Store(LensKey::NikonLensInfo, false, "not rationals");
    EXPECT_EQ(found.nikonLensInfo, "not rationals");
    found.Store(LensKey::ColorSpace, false, std::string(40, 'c'));
    EXPECT_EQ(found.colorSpace, std::string(31, 'c'));
    found.Store(LensKey::LensType, false, "first");
    found.Store(LensKey::LensType, false, "second");
    EXPECT_EQ(found.lensType, "second");
}

TEST(LensCandidates, ChoosesInFixedOrder) {
    // Choose takes the first non-empty text in the order lensModel, lens, lensType, xmpLensInfo,
    // lensId, nikonLensInfo, and cuts it to 63 characters.
    LensCandidates found;
    EXPECT_EQ(found.Choose(), "");
    // Filled from the last choice to the first; each fill must take over.
    const std::pair<std::string LensCandidates::*, const char*> order[] = {
        {&LensCandidates::nikonLensInfo, "nikon info"},
        {&LensCandidates::lensId, "id"},
        {&LensCandidates::xmpLensInfo, "xmp info"},
        {&LensCandidates::lensType, "type"},
        {&LensCandidates::lens, "lens"},
        {&LensCandidates::lensModel, "model"}};
    for (const auto& [field, text] : order) {
        found.*field = text;
        EXPECT_EQ(found.Choose(), text);
    }
    found.lensModel = std::string(70, 'L');
    EXPECT_EQ(found.Choose(), std::string(63, 'L'));
}

TEST(LensCandidates, AnImpossibleFocalRangeOrAnUnnamedCodeNeverWins) {
    // A lens text with an impossible focal range (a zero end, or the short end above the long end)
    // is passed over, so the type wins. So is an unnamed code in parentheses such as (0), and an
    // empty lens text. Text with no range at all, and a parenthesised prefix followed by more
    // text, still count.
    const struct { const char* text; bool possible; } cases[] = {
        {"1.3 - 0.0 mm", false}, {"0mm", false},          {"55-18mm f/3.5", false},
        {"18-55mm", true},       {"3.8 - 247.0 mm", true}, {"EF35mm f/2 IS USM", true},
        {"1.54mm f/2.4", true},  {"Unknown lens", true},   {"", true},
        {"(0)", false},          {"(65535)", false},       {"(A) 50mm", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // HasPossibleFocalRange is checked only for texts without a leading parenthesis; Choose
        // alone rejects the codes.
        if (*c.text != '(') { EXPECT_EQ(HasPossibleFocalRange(c.text), c.possible); }
        LensCandidates found;
        found.lens = c.text;
        found.lensType = "type";
        EXPECT_EQ(found.Choose(), c.possible && *c.text ? std::string(c.text) : std::string("type"));
    }
}

TEST(CleanLensText, DropsPointZeroAndTightensBlanks) {
    // Every .0 is dropped, even inside 1.00, which becomes 10. Spaces around the dash and before
    // mm are removed, so 18.0 - 55.0 mm becomes 18-55mm, and a lone .0 becomes empty.
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"18.0 - 55.0 mm", "18-55mm"},
        {"35.0 mm", "35mm"},
        {"1.3 - 0.0 mm", "1.3-0mm"},
        {"7.1 - 21.3 mm", "7.1-21.3mm"},
        {"EF-S18-55mm f/3.5-5.6 IS", "EF-S18-55mm f/3.5-5.6 IS"},
        {"f/2.0", "f/2"},
        {"1.00", "10"},
        {"x", "x"},
        {".0", ""},
        {" mm", "mm"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(CleanLensText(c.input), c.expected);
    }
}

TEST(FindLensRange, TakesTheRangeBeforeMmAndTheApertureAfterIt) {
    // The range is the number or number pair just before an mm that follows a number, with or
    // without a space, or before /F or /f. The aperture word right after it is kept whole,
    // including a trailing L or G. mm inside words, as in Commercial or a leading mmm, is passed
    // over. Focal ends are truncated to whole millimetres, so 4.15 gives 4, and no order check is
    // made here: 1.3-0mm gives 1 and 0.
    const struct {
        const char* lens;
        const char* range;  // nullptr: no range
        int minFocal, maxFocal;
    } cases[] = {
        {"EF-S18-55mm f/3.5-5.6 IS", "18-55mm f/3.5-5.6", 18, 55},
        {"18-55mm f/3.5-5.6", "18-55mm f/3.5-5.6", 18, 55},
        {"EF16-35mm f/2.8L II USM", "16-35mm f/2.8L", 16, 35},
        {"50mm f/1.8", "50mm f/1.8", 50, 50},
        {"Sigma 18-250mm F3.5-6.3 DC OS Macro HSM", "18-250mm F3.5-6.3", 18, 250},
        {"iPhone 6 back camera 4.15mm f/2.2", "4.15mm f/2.2", 4, 4},
        {"Lens 28 mm f/2", "28 mm f/2", 28, 28},
        {"1.3-0mm", "1.3-0mm", 1, 0},
        {"Zoom-Nikkor 18-105mm f/3.5-5.6G ED", "18-105mm f/3.5-5.6G", 18, 105},
        {"Summilux 50/F1.4 ASPH", "50/F1.4", 50, 50},
        {"Macro 100/f2.8 lens", "100/f2.8", 100, 100},
        {"Commercial 135mm", "135mm", 135, 135},
        {"mmm 24mm", "24mm", 24, 24},
        {"Canon EF", nullptr, 0, 0},
        {"mm", nullptr, 0, 0},
        {"", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lens);
        const std::optional<LensRange> range = FindLensRange(c.lens);
        if (c.range == nullptr) {
            // range->text is streamed only on failure, when range holds a value.
            EXPECT_FALSE(range.has_value()) << range->text;
            continue;
        }
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->text, c.range);
        EXPECT_EQ(range->minFocal, c.minFocal);
        EXPECT_EQ(range->maxFocal, c.maxFocal);
    }
}

TEST(IsSrgbColorSpace, ProfileWinsOverTheExifColourSpace) {
    // Each profile is forty zero bytes followed by a name. With a profile the name alone decides.
    // Without one, an empty or sRGB Exif colour space counts as sRGB, and any other value does
    // not.
    const std::string srgbBytes = std::string(40, '\0') + "sRGB IEC61966-2.1";
    const std::string adobeBytes = std::string(40, '\0') + "Adobe RGB (1998)";
    const auto span = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()),
                                             s.size());
    };
    const struct {
        const char* name;
        std::string icc;
        const char* colorSpace;
        bool expected;
    } cases[] = {
        {"none", "", "", true},
        {"none", "", "sRGB", true},
        {"none", "", "Uncalibrated", false},
        {"none", "", "Adobe RGB", false},
        {"sRGB", srgbBytes, "", true},
        {"sRGB", srgbBytes, "Uncalibrated", true},
        {"Adobe", adobeBytes, "", false},
        {"Adobe", adobeBytes, "sRGB", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.colorSpace);
        EXPECT_EQ(IsSrgbColorSpace(span(c.icc), c.colorSpace), c.expected);
    }
}

// One fixture's expected lens name, range text and whole-millimetre ends. An empty name with
// nonzero ends means the range came only from the maker note.
struct FixtureLens {
    const char* file;
    const char* lensText;
    const char* rangeText;
    int minFocal, maxFocal;
};

// The names are what exiv2 0.27.6 prints for these files (expected.jsonl, lens_exiv2), chosen
// and tidied by the rules: LensModel first, then Lens ("mm F" -> "mm f/"), then LensType.
const FixtureLens kFixtureLenses[] = {
    {"Canon_EOS-1D_MarkIII.jpg", "EF16-35mm f/2.8L II USM", "16-35mm f/2.8L", 16, 35},
    {"Canon_EOS_300D.jpg", "18-55mm", "18-55mm", 18, 55},
    {"Canon_EOS_1300D.jpg", "EF-S18-55mm f/3.5-5.6 III", "18-55mm f/3.5-5.6", 18, 55},
    {"Canon_EOS_6D_progressive.jpg", "EF35mm f/2 IS USM", "35mm f/2", 35, 35},
    // exiv2 misreads this moved maker note ("1.3 - 0.0 mm"); the note's own range stands.
    {"Canon_PowerShot_SX60HS_orient6.jpg", "", "", 3, 247},
    {"Nikon_D70_usercomment.jpg", "18-70mm f/3.5-4.5", "18-70mm f/3.5-4.5", 18, 70},
    {"Nikon_D2Hs.jpg", "50mm f/1.8", "50mm f/1.8", 50, 50},
    {"Sony_SLT-A58.jpg", "70-300mm F4-5.6 SSM", "70-300mm F4-5.6", 70, 300},
    {"Pentax_K10D_orient8.jpg", "Sigma AF 10-20mm F4-5.6 EX DC", "10-20mm F4-5.6", 10, 20},
    {"Pentax_istDL.jpg", "PENTAX-F 28-80mm F3.5-4.5", "28-80mm F3.5-4.5", 28, 80},
    {"Apple_iPhone6.jpg", "iPhone 6 back camera 4.15mm f/2.2", "4.15mm f/2.2", 4, 4},
    {"Google_Pixel8Pro.jpg", "Pixel 8 Pro back camera 6.9mm f/1.68", "6.9mm f/1.68", 6, 6},
    {"Nikon_D1X_AdobeRGB.jpg", "", "", 0, 0},
};

TEST(ReadPhotoMetadata, LensFromFixtures) {
    // Exiv2's lens tables differ between library versions, so these names hold only for the
    // version that wrote expected.jsonl, and other versions skip.
    if (Exiv2Version() != "0.27.6")
        GTEST_SKIP() << "lens tables differ in libexiv2 " << Exiv2Version();
    for (const FixtureLens& c : kFixtureLenses) {
        SCOPED_TRACE(c.file);
        PhotoInfo info;
        ASSERT_TRUE(ReadPhotoMetadata(kPhotos / c.file, false, {}, true, info));
        EXPECT_EQ(info.lensText, c.lensText);
        EXPECT_EQ(info.lensRangeText, c.rangeText);
        EXPECT_EQ(info.lensMinFocal, c.minFocal);
        EXPECT_EQ(info.lensMaxFocal, c.maxFocal);
        // A read with Exiv2 enabled marks the record complete.
        EXPECT_EQ(info.metadataComplete, 1);
    }
}

// Editing software moved this photo's Canon maker note 128 bytes without changing its value
// offsets; the note's footer says where it was written. Read there, the lens is exiftool's
// 3.8-247 mm (whole millimetres here), and exiv2's misread "1.3 - 0.0 mm" does not win.
TEST(ReadPhotoMetadata, AMovedCanonMakerNoteGivesExiftoolsLensRange) {
    const std::string file = "Canon_PowerShot_SX60HS_orient6.jpg";
    std::ifstream lines(kPhotos / "expected.jsonl");
    double minFocal = 0, maxFocal = 0;
    // Finds this file's line in expected.jsonl and pulls the maker note's focal ends with regexes.
    // The ASSERT_GT below stops the test if the line or key was not found.
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"file\": \"" + file + "\"") == std::string::npos) continue;
        std::smatch match;
        const std::regex least("\"Canon:MinFocalLength\": ([0-9.]+)"), most("\"Canon:MaxFocalLength\": ([0-9.]+)");
        ASSERT_TRUE(std::regex_search(line, match, least));
        minFocal = std::stod(match[1]);
        ASSERT_TRUE(std::regex_search(line, match, most));
        maxFocal = std::stod(match[1]);
    }
    ASSERT_GT(minFocal, 0);
    PhotoInfo info;
    ASSERT_TRUE(ReadPhotoMetadata(kPhotos / file, false, {}, true, info));
    // The reader stores whole millimetres, so the recorded lengths are truncated the same way
    // before comparing.
    EXPECT_EQ(info.lensMinFocal, static_cast<int>(minFocal));
    EXPECT_EQ(info.lensMaxFocal, static_cast<int>(maxFocal));
    EXPECT_EQ(info.lensText, "");
    std::string lensRow;
    // With no lens text, the Lens Attached row falls back to the range with mm, e.g. 3-247mm for
    // this file.
    for (const ExifRow& row : FillExifList(info, 0, 1, platform::UiLanguage::English))
        if (row.label == "Lens Attached") lensRow = row.value;
    EXPECT_EQ(lensRow, std::to_string(static_cast<int>(minFocal)) + "-" + std::to_string(static_cast<int>(maxFocal)) + "mm");
    // Read where the note points, the Canon metering was 0 and stayed out; moved, it is 3.
    EXPECT_EQ(info.meteringMode, 10);
}

// The lens keys exiv2 printed for each fixture, from expected.jsonl: {file: {key: printed}}.
std::map<std::string, std::map<std::string, std::string>> ExpectedLensKeys() {
    // Returns, for each file line, the string pairs inside its lens_exiv2 object. A line without
    // that object still gets an empty map, so it counts toward the size check below.
    std::map<std::string, std::map<std::string, std::string>> result;
    std::ifstream lines(kPhotos / "expected.jsonl");
    const std::regex fileName("^\\{\"file\": \"([^\"]+)\"");
    const std::regex pair("\"([^\"]+)\": \"([^\"]*)\"");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, fileName)) continue;
        auto& keys = result[match[1]];
        const std::size_t start = line.find("\"lens_exiv2\": {");
        if (start == std::string::npos) continue;
        // 15 is the length of the searched text "lens_exiv2": {, so the substring runs from just
        // after the opening brace to the first closing brace.
        const std::string object = line.substr(start + 15, line.find('}', start) - start - 15);
        for (std::sregex_iterator it(object.begin(), object.end(), pair), end; it != end; ++it)
            keys[(*it)[1]] = (*it)[2];
    }
    return result;
}

// Every fixture: our walk must see what the exiv2 0.27.6 tool printed for the lens keys.
TEST(ReadPhotoMetadata, LensAgreesWithExiv2ToolOnEveryFixture) {
    if (Exiv2Version() != "0.27.6")
        GTEST_SKIP() << "lens tables differ in libexiv2 " << Exiv2Version();
    const auto expected = ExpectedLensKeys();
    ASSERT_GE(expected.size(), 40u);
    int withLens = 0;
    for (const auto& [file, keys] : expected) {
        SCOPED_TRACE(file);
        LensCandidates candidates;
        for (const auto& [key, printed] : keys) {
            // rfind at position 0 tests only whether the key begins with Xmp.
            const bool isXmp = key.rfind("Xmp.", 0) == 0;
            candidates.Store(ClassifyLensKey(key, isXmp), isXmp, printed);
        }
        // The printed values are replayed through the same Store, Choose and CleanLensText path,
        // and the reader's lens text must match the result.
        const std::string lensText = CleanLensText(candidates.Choose());
        if (lensText.empty()) continue;  // the lens then comes from the maker note or nowhere
        ++withLens;
        PhotoInfo info;
        ReadPhotoMetadata(kPhotos / file, false, {}, true, info);
        EXPECT_EQ(info.lensText, lensText);
    }
    EXPECT_GE(withLens, 15);  // 19 of the fixtures name a lens through these keys
}

TEST(ReadPhotoMetadata, XmpLensKeys) {
    // Each case writes a fresh JPEG with one XMP APP1 segment. LensInfo alone gives both name and
    // range. A Lens name wins over LensInfo, and its range is then found in the name. LensModel
    // wins over both; a /F aperture with no mm still gives a range, 35 to 35.
    const struct {
        const char* attributes;
        const char* lensText;
        const char* rangeText;
        int minFocal, maxFocal;
    } cases[] = {
        {"aux:LensInfo=\"18/1 55/1 35/10 56/10\"", "18-55mm f/3.5-5.6", "18-55mm f/3.5-5.6", 18,
         55},
        {"aux:LensInfo=\"50/1 50/1 18/10 18/10\"", "50mm f/1.8", "50mm f/1.8", 50, 50},
        {"aux:LensInfo=\"70/1 200/1 4/1 4/1\"", "70-200mm f/4", "70-200mm f/4", 70, 200},
        // An XMP lens name keeps its "F".
        {"aux:Lens=\"18-70mm F3.5-4.5\"", "18-70mm F3.5-4.5", "18-70mm F3.5-4.5", 18, 70},
        {"aux:Lens=\"EF-S18-55mm f/3.5-5.6 IS\" aux:LensInfo=\"10/1 20/1 4/1 4/1\"",
         "EF-S18-55mm f/3.5-5.6 IS", "18-55mm f/3.5-5.6", 18, 55},
        {"aux:LensInfo=\"10/1 20/1 4/1 4/1\" exifEX:LensModel=\"XF35/F1.4 R\"", "XF35/F1.4 R",
         "35/F1.4", 35, 35},
    };
    km::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const auto path = folder.Write("xmp.jpg", WithSegments({{0xE1, XmpSegment(c.attributes)}}));
        PhotoInfo info;
        ASSERT_TRUE(ReadPhotoMetadata(path, false, {}, true, info));
        EXPECT_EQ(info.lensText, c.lensText);
        EXPECT_EQ(info.lensRangeText, c.rangeText);
        EXPECT_EQ(info.lensMinFocal, c.minFocal);
        EXPECT_EQ(info.lensMaxFocal, c.maxFocal);
    }
}

TEST(ReadPhotoMetadata, SrgbFlagFromFixtures) {
    const struct {
        const char* file;
        int isSrgb;
    } cases[] = {
        {"Nikon_D1X_AdobeRGB.jpg", 0},         // Adobe RGB profile, colour space uncalibrated
        {"Photoshop_xmp_before_exif.jpg", 1},  // sRGB IEC61966-2.1 profile
        {"malformed_Canon_EOS_30D.jpg", 1},    // sRGB v1.31 (Canon) profile
        {"orientation_2.jpg", 0},              // Generic RGB profile, no Exif colour space
        {"Canon_EOS_300D.jpg", 1},             // no profile, colour space sRGB
        {"Nikon_D70_usercomment.jpg", 0},      // no profile, colour space uncalibrated
        {"Sony_Xperia_D5803_phone.jpg", 1},    // no profile, no colour space
        {"no_metadata.jpg", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        PhotoInfo info;
        ASSERT_TRUE(ReadPhotoMetadata(kPhotos / c.file, false, {}, true, info));
        EXPECT_EQ(info.isSrgb, c.isSrgb);
    }
}

TEST(ReadPhotoMetadata, SrgbFlagFromAnEmbeddedProfile) {
    // The same temporary file is rewritten for each case. Without Exiv2 the flag stays 0 even when
    // there is no profile, so 0 alone cannot tell Adobe RGB from colours that were never read.
    const struct {
        const char* profileText;  // nullptr: no profile
        int isSrgb;
    } cases[] = {{"sRGB built-in", 1}, {"Adobe RGB (1998)", 0}, {nullptr, 1}};
    km::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profileText ? c.profileText : "none");
        std::vector<std::pair<int, std::string>> segments;
        if (c.profileText) segments.push_back({0xE2, IccSegment(c.profileText)});
        const auto path = folder.Write("icc.jpg", WithSegments(segments));
        PhotoInfo info;
        ASSERT_TRUE(ReadPhotoMetadata(path, false, {}, true, info));
        EXPECT_EQ(info.isSrgb, c.isSrgb);
        // Without Exiv2 nothing is known about the colours.
        PhotoInfo plain;
        ASSERT_TRUE(ReadPhotoMetadata(path, false, {}, false, plain));
        EXPECT_EQ(plain.isSrgb, 0);
    }
}

// The reader keeps a record per path. A repeat read of a complete record returns true without
// touching info, which the changed model shows.
TEST(ReadPhotoMetadata, SecondReadOfTheSamePathIsServedFromTheRecord) {
    const auto path = kPhotos / "Canon_EOS_1300D.jpg";
    PhotoInfo info;
    ASSERT_TRUE(ReadPhotoMetadata(path, false, {}, true, info));
    ASSERT_EQ(info.cameraModel, "Canon EOS 1300D");
    ASSERT_EQ(info.metadataComplete, 1);
    info.cameraModel = "left alone";  // a real second read would put the model back
    EXPECT_TRUE(ReadPhotoMetadata(path, false, {}, true, info));
    EXPECT_EQ(info.cameraModel, "left alone");

    // An incomplete record is read again, but keeps the lens it found for this file.
    const std::string lens = info.lensText;
    ASSERT_FALSE(lens.empty());
    // Clearing metadataComplete forces a real read, here without Exiv2, which restores the model.
    // The lens found by the earlier Exiv2 read of this path is kept.
    info.metadataComplete = 0;
    EXPECT_TRUE(ReadPhotoMetadata(path, false, {}, false, info));
    EXPECT_EQ(info.cameraModel, "Canon EOS 1300D");
    EXPECT_EQ(info.lensText, lens);
    EXPECT_EQ(info.lensRangeText, "18-55mm f/3.5-5.6");
    EXPECT_EQ(info.metadataComplete, 0);  // no Exiv2: not complete

    // Another file starts without them.
    EXPECT_TRUE(ReadPhotoMetadata(kPhotos / "no_metadata.jpg", false, {}, false, info));
    EXPECT_EQ(info.lensText, "");
    EXPECT_EQ(info.lensRangeText, "");
    EXPECT_EQ(info.cameraModel, "");
}

TEST(ReadPhotoMetadata, PresetsAndFileFacts) {
    // The reader presets exposureBias to -900 and flash and metering to -1 as absent markers,
    // overwriting what info held. fileSize is this fixture's size in bytes.
    PhotoInfo info;
    info.exposureBias = 1;
    ASSERT_TRUE(ReadPhotoMetadata(kPhotos / "no_metadata.jpg", false, {}, false, info));
    EXPECT_EQ(info.exposureBias, -900);
    EXPECT_EQ(info.flashUsed, -1);
    EXPECT_EQ(info.meteringMode, -1);
    EXPECT_EQ(info.fileSize, 4745u);
    EXPECT_EQ(info.fileName, (kPhotos / "no_metadata.jpg").string());
    EXPECT_GT(info.fileTime, 1000000000);
    EXPECT_GT(info.width, 0);
}

struct DecodedJpeg {
    bool ok = false;
    int width = 0, height = 0;
};

// manager comes first so the jpeg_error_mgr pointer libjpeg hands to error_exit can be cast back
// to the whole struct to reach jump.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg reports with longjmp, so nothing here has a destructor.
DecodedJpeg DecodeJpeg(const std::string& bytes) {
    jpeg_decompress_struct decoder;
    JpegErrors errors;
    decoder.err = jpeg_std_error(&errors.manager);
    // A captureless lambda converts to the plain function pointer libjpeg expects. It never
    // returns; it jumps back to the setjmp below.
    errors.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegErrors*>(common->err)->jump, 1);
    };
    // setjmp returns nonzero only after a jump from error_exit; the decoder is destroyed there to
    // free what libjpeg allocated.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decoder);
        return {};
    }
    jpeg_create_decompress(&decoder);
    jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&decoder, TRUE);
    jpeg_start_decompress(&decoder);
    // A one-row buffer from the image pool, freed with the decoder. Reading every scanline makes
    // libjpeg decode the whole stream, so a broken thumbnail fails here.
    JSAMPARRAY row =
        (*decoder.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&decoder), JPOOL_IMAGE,
                                     decoder.output_width * decoder.output_components, 1);
    while (decoder.output_scanline < decoder.output_height) jpeg_read_scanlines(&decoder, row, 1);
    jpeg_finish_decompress(&decoder);
    // Width and height are copied before jpeg_destroy_decompress releases the decoder's state.
    const DecodedJpeg result{true, static_cast<int>(decoder.output_width),
                             static_cast<int>(decoder.output_height)};
    jpeg_destroy_decompress(&decoder);
    return result;
}

// With extraction on, the reader writes the Exif thumbnail to out. Its byte count must equal the
// recorded length, and it must decode as a JPEG no wider than 320 pixels.
TEST(ReadPhotoMetadata, ExtractsTheExifThumbnail) {
    // Lengths from expected.jsonl (IFD1:ThumbnailLength).
    const struct {
        const char* file;
        int length;
    } cases[] = {{"Canon_EOS_300D.jpg", 9728},
                 {"Canon_EOS_1300D.jpg", 2992},
                 {"Nikon_D1X_AdobeRGB.jpg", 4196},
                 {"Apple_iPhone6.jpg", 15812},
                 {"Olympus_C960.jpg", 5145}};
    km::test::TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto out = folder / (std::string(c.file) + ".thumb.jpg");
        PhotoInfo info;
        ASSERT_TRUE(ReadPhotoMetadata(kPhotos / c.file, true, out, true, info));
        const std::string bytes = ReadBytes(out);
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(c.length));
        const DecodedJpeg thumbnail = DecodeJpeg(bytes);
        EXPECT_TRUE(thumbnail.ok);
        EXPECT_GT(thumbnail.width, 0);
        EXPECT_LE(thumbnail.width, 320);
        EXPECT_EQ(info.metadataComplete, 0);  // extraction stops before Exiv2
        EXPECT_EQ(info.thumbnailLocation, nullptr);
    }
}

TEST(ReadPhotoMetadata, NoThumbnailGivesFalseAndNoFile) {
    // Files without an Exif thumbnail make extraction return false and must leave no output file.
    km::test::TempFolder folder;
    for (const char* file :
         {"no_metadata.jpg", "no_exif_with_comment.jpg", "Kodak_DC210_comment.jpg"}) {
        SCOPED_TRACE(file);
        const auto out = folder / "thumb.jpg";
        PhotoInfo info;
        EXPECT_FALSE(ReadPhotoMetadata(kPhotos / file, true, out, true, info));
        EXPECT_FALSE(std::filesystem::exists(out));
        // The same record still reads normally afterwards: extraction is no cache hit.
        EXPECT_TRUE(ReadPhotoMetadata(kPhotos / file, false, {}, true, info));
        EXPECT_EQ(info.metadataComplete, 1);
    }
}

TEST(ReadPhotoMetadata, BrokenFilesNeverThrow) {
    // The inputs are malformed and truncated fixtures, a missing path, prefixes of a good photo at
    // several lengths, a text file, and a copy with every 97th byte XORed.
    km::test::TempFolder folder;
    const std::string photo = ReadBytes(kPhotos / "Canon_EOS_1300D.jpg");
    std::vector<std::filesystem::path> paths = {
        kPhotos / "malformed_Canon_EOS_30D.jpg", kPhotos / "malformed_HP_bad_interop.jpg",
        kPhotos / "truncated_17_bytes.jpg", folder / "missing.jpg"};
    for (std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{700}, std::size_t{13000},
          std::size_t{14000}, std::size_t{16530}, photo.size() / 2})
        paths.push_back(
            folder.Write("cut" + std::to_string(length) + ".jpg", photo.substr(0, length)));
    paths.push_back(folder.Write("text.jpg", "this is no photo"));
    std::string scrambled = photo.substr(0, 20000);
    // XORing from offset 40 leaves the first 40 bytes, including the start marker, intact, so the
    // copy still begins like a JPEG.
    for (std::size_t i = 40; i < scrambled.size(); i += 97)
        scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    paths.push_back(folder.Write("scrambled.jpg", scrambled));

    for (const auto& path : paths) {
        SCOPED_TRACE(path.filename().string());
        for (bool useExiv2 : {false, true}) {
            PhotoInfo info;
            bool ok = false;
            EXPECT_NO_THROW(ok = ReadPhotoMetadata(path, false, {}, useExiv2, info));
            // fileName and fileSize are filled even when the read fails; a path with no size, like
            // the missing file, gives 0.
            EXPECT_EQ(info.fileName, path.string());
            std::error_code error;
            const auto size = std::filesystem::file_size(path, error);
            EXPECT_EQ(info.fileSize, error ? 0u : static_cast<std::uint32_t>(size));
            // A failed read must leave isSrgb at 0.
            if (!ok) {
                EXPECT_EQ(info.isSrgb, 0);
            }
            // Thumbnail extraction on every broken input must not throw either.
            EXPECT_NO_THROW(ReadPhotoMetadata(path, true, folder / "t.jpg", useExiv2, info));
        }
    }
    // A cut inside the image data still has every metadata section before it.
    PhotoInfo info;
    EXPECT_TRUE(ReadPhotoMetadata(folder / ("cut" + std::to_string(photo.size() / 2) + ".jpg"),
                                  false, {}, true, info));
    EXPECT_EQ(info.cameraModel, "Canon EOS 1300D");
    // Empty, one-byte, non-JPEG and missing files must make the read fail.
    for (const char* name : {"cut0.jpg", "cut1.jpg", "text.jpg", "missing.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ReadPhotoMetadata(folder / name, false, {}, true, info));
    }
}

}  // namespace
}  // namespace km::metadata
