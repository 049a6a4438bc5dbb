/*
 * Tests of the Exif reader. Each test builds an Exif section with ExifBuilder, or by hand, in
 * Intel or Motorola byte order, or in both through the BothOrders suite. It runs ParseExifSection
 * through Parsed, which collects each onError message, and then checks the PhotoInfo fields, the
 * parser state and, when an ExifRewrite is passed, the edited bytes. Helpers read entries back out
 * of a section, so a test can check what a rewrite stored without trusting the parser. The last
 * tests feed truncated and byte-patched blocks and check only that every pointer and text the
 * parse leaves stays inside the section and within its size limits.
 */
#include "metadata/exif_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "metadata/exif_block_builder.h"
#include "metadata/exif_bytes.h"
#include "platform/codepage.h"
#include "platform/ui_language.h"

namespace km::metadata {
namespace {

using test::Bytes;
using test::Directory;
using test::ExifBuilder;
using test::Put16;
using test::Put32;
using test::Set32;
constexpr auto kIntel = ByteOrder::Intel;
constexpr auto kMotorola = ByteOrder::Motorola;

// A parse that keeps the section alive as long as PhotoInfo's pointers into it.
struct Parsed {
    // The error callback captures this, so a copy of a Parsed would still append to the errors of
    // the object it was copied from; each test therefore builds a fresh Parsed for every run.
    explicit Parsed(Bytes bytes) : section(std::move(bytes)) {
        state.onError = [this](std::string_view message) { errors.emplace_back(message); };
    }
    // The section is passed by reference, so thumbnailLocation and dateTimeLocation point into
    // this object's own bytes. A null rewrite only reads; with a rewrite, the same call also edits
    // section in place.
    Parsed& Run(const ExifRewrite* rewrite = nullptr) {
        ParseExifSection(section, info, state, rewrite);
        return *this;
    }
    // Starts with eight bytes before the TIFF header: the header tests patch "Exif" at index 5,
    // its trailing zero at 7, the byte order mark at 8 and 9, the 42 at 10 and the first directory
    // offset at 12.
    Bytes section;
    PhotoInfo info;
    // Gathers what the parse learned beyond PhotoInfo, such as the TIFF offsets of the directories
    // it visited, the densities and the Exif image width.
    ExifParserState state;
    std::vector<std::string> errors;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Always little-endian, whatever order the surrounding block uses; the UserComment cases put this
// text inside a Motorola block.
Bytes Utf16Le(const std::u16string& text) {
    Bytes out;
    for (char16_t unit : text) Put16(out, unit, kIntel);
    return out;
}

// Section offset of the entry for tag in the directory at TIFF offset dir (test data is sane).
std::size_t FindEntry(const Bytes& section, ByteOrder order, std::size_t dir, int tag) {
    // Directory offsets are TIFF offsets, so the eight leading section bytes are skipped here and
    // added back to the result.
    const std::span<const std::uint8_t> tiff(section.data() + 8, section.size() - 8);
    const int count = *ReadU16(tiff, dir, order);
    for (int i = 0; i < count; ++i) {
        // A directory is a 2-byte entry count followed by 12-byte entries. For example, with dir 8
        // and i 2 the entry starts at TIFF offset 8 + 2 + 24 = 34, which is section offset 42.
        const std::size_t entry = dir + 2 + 12 * i;
        if (*ReadU16(tiff, entry, order) == tag) return 8 + entry;
    }
    // Returns 0 after recording a failure, so a missing tag fails the test instead of silently
    // reading the header.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}
// The first 32 bits of a tag's value (inline or pointed to), as stored now.
std::uint32_t ValueU32(const Bytes& section, ByteOrder order, std::size_t dir, int tag, int index = 0) {
    const std::size_t entry = FindEntry(section, order, dir, tag);
    const std::span<const std::uint8_t> bytes(section);
    const int format = *ReadU16(bytes, entry + 2, order);
    // An entry is tag (2 bytes), format (2), count (4) and value or offset (4). The value's size
    // is the format's size times the count.
    const std::size_t size = ExifFormatSize(format) * *ReadU32(bytes, entry + 4, order);
    // Values of up to 4 bytes sit in the entry itself. Larger ones sit at the stored offset, which
    // counts from the TIFF header, hence the added 8. For example, a rational of 72/1 takes 8
    // bytes and is pointed to.
    const std::size_t value = size <= 4 ? entry + 8 : 8 + *ReadU32(bytes, entry + 8, order);
    // A 16-bit format steps by 2 bytes per index. Every other format reads 32-bit words, so for a
    // rational, index 0 is the numerator and index 1 the denominator.
    if (format == 3) return *ReadU16(bytes, value + 2 * index, order);
    return *ReadU32(bytes, value + 4 * index, order);
}

class BothOrders : public ::testing::TestWithParam<ByteOrder> {};
// The name function turns the parameter into "Intel" or "Motorola", so each failure report names
// the byte order it ran in.
INSTANTIATE_TEST_SUITE_P(Exif, BothOrders, ::testing::Values(kIntel, kMotorola),
                         [](const auto& info) { return info.param == kIntel ? "Intel" : "Motorola"; });

// Cases cover every integer, rational and floating format, both unsigned and signed. Strings,
// undefined and unknown formats convert to 0, and so does any buffer shorter than one value; for
// example, format 4 with two bytes gives 0.
TEST(ConvertExifNumber, EveryFormatInBothOrders) {
    // Bytes as an Intel block stores them; the Motorola form reverses each component.
    const struct { int format; Bytes intel; double expected; } cases[] = {
        {1, {0xFE}, 254},
        {6, {0xFE}, -2},
        {3, {0x34, 0x12}, 0x1234},
        {8, {0xFE, 0xFF}, -2},
        {4, {0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {9, {0xFE, 0xFF, 0xFF, 0xFF}, -2},
        {5, {1, 0, 0, 0, 60, 0, 0, 0}, 1.0 / 60},
        {5, {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0}, -1},  // both halves read signed
        {5, {10, 0, 0, 0, 0, 0, 0, 0}, 0},              // zero denominator: unknown
        {10, {0xFF, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0}, -1.0 / 3},
        {11, {0, 0, 0xC0, 0x3F}, 1.5},
        {12, {0, 0, 0, 0, 0, 0, 0x04, 0x40}, 2.5},
        {2, {'4', '2', 0, 0}, 0},
        {7, {42, 0, 0, 0}, 0},
        {0, {42, 0, 0, 0}, 0},
        {13, {42, 0, 0, 0}, 0},
        {4, {0x78, 0x56}, 0},         // too few bytes
        {12, {0, 0, 0, 0}, 0},        // too few bytes
        {5, {1, 0, 0, 0}, 0},         // half a rational
        {1, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        EXPECT_DOUBLE_EQ(ConvertExifNumber(c.intel, c.format, kIntel), c.expected);
        // Rationals flip each 4-byte half on its own; other formats flip each component. The max
        // with 1 keeps the step above zero even if a format has no size, so the loop always ends.
        // For example, 78 56 34 12 becomes 12 34 56 78.
        const std::size_t part = c.format == 5 || c.format == 10 ? 4 : std::max<std::size_t>(1, ExifFormatSize(c.format));
        Bytes motorola = c.intel;
        for (std::size_t at = 0; at + part <= motorola.size(); at += part)
            std::reverse(motorola.begin() + at, motorola.begin() + at + part);
        // The same numbers must come out of the byte-swapped form read as Motorola.
        EXPECT_DOUBLE_EQ(ConvertExifNumber(motorola, c.format, kMotorola), c.expected);
    }
}

// Each broken header must stop the parse before any tag is read, leaving cameraMake empty, and
// must report exactly one message.
TEST(ParseExifSection, BadHeaderStopsWithItsComplaint) {
    const Bytes good = ExifBuilder(kIntel).Ascii(0x010F, "Make").Section();
    const auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    Bytes firstOffsetPastEnd = good;
    // Sets the first directory offset to the TIFF length, so the directory would begin exactly at
    // the end of the block.
    Set32(firstOffsetPastEnd, 12, static_cast<std::uint32_t>(good.size() - 8), kIntel);
    // The truncations are chosen by field: 7 bytes cut "Exif" short, 8 bytes end before the order
    // mark, and 14 bytes end inside the 4-byte first offset that starts at 12.
    const struct { const char* name; Bytes section; const char* complaint; } cases[] = {
        {"not Exif", patched(5, 'g'), "Incorrect Exif header"},
        {"no zero after Exif", patched(7, 1), "Incorrect Exif header"},
        {"too short", Bytes(good.begin(), good.begin() + 7), "Incorrect Exif header"},
        {"mixed order mark", patched(9, 'M'), "Invalid Exif alignment marker."},
        {"no order mark", Bytes(good.begin(), good.begin() + 8), "Invalid Exif alignment marker."},
        {"not 42", patched(10, 0x2B), "Invalid Exif start (1)"},
        {"first directory past the end", firstOffsetPastEnd, "Suspicious offset of first IFD value"},
        {"no first offset", Bytes(good.begin(), good.begin() + 14), "Suspicious offset of first IFD value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.section);
        p.Run();
        EXPECT_EQ(p.info.cameraMake, "");
        EXPECT_EQ(p.errors, std::vector<std::string>{c.complaint});
    }
    // The unpatched section is the control: the same Make is read without complaint, so each
    // failure above comes from its own patch.
    Parsed ok(good);
    ok.Run();
    EXPECT_EQ(ok.info.cameraMake, "Make");
    EXPECT_TRUE(ok.errors.empty());
}

// One tag of each kind the parser reads, set in IFD0 and the Exif directory. There is no IFD1, so
// no thumbnail is found and only two directories are visited.
TEST_P(BothOrders, ReadsTheTagsOfTheTable) {
    ExifBuilder b(GetParam());
    b.Ascii(0x010F, "Maker Inc.").Ascii(0x0110, "Model X-1").Short(0x0112, 6)
        .Rational(0x011A, 300, 1).Ascii(0x0131, "Editor 2.0").Ascii(0x0132, "2001:02:03 04:05:06");
    // Tag 0x9003 is set later than 0x0132 but must win, so dateTime shows the 2002 value.
    b.In(Directory::Exif).Rational(0x829A, 1, 60).Rational(0x829D, 28, 10).Short(0x8822, 2)
        .Short(0x8827, 100).Ascii(0x9003, "2002:03:04 05:06:07").Rational(0x9102, 5, 2)
        .Rational(0x9204, -2, 3, true).Rational(0x9206, 35, 10).Short(0x9207, 5).Short(0x9208, 4)
        .Short(0x9209, 0x19).Rational(0x920A, 50, 1).Short(0xA001, 0xFFFF).Short(0xA002, 3000)
        .Long(0xA003, 2000).Rational(0xA20E, 1000, 1).Short(0xA210, 2);
    Parsed p(b.Section());
    p.Run();
    const PhotoInfo& i = p.info;
    EXPECT_TRUE(p.errors.empty());
    EXPECT_EQ(i.cameraMake, "Maker Inc.");
    EXPECT_EQ(i.cameraModel, "Model X-1");
    EXPECT_EQ(i.orientation, 6);
    EXPECT_EQ(i.software, "Editor 2.0");
    EXPECT_EQ(i.dateTime, "2002:03:04 05:06:07");
    EXPECT_DOUBLE_EQ(i.exposureTime, 1.0 / 60);
    EXPECT_EQ(i.exposureDenominator, 60);
    EXPECT_DOUBLE_EQ(i.apertureFNumber, 2.8);
    EXPECT_EQ(i.exposureProgram, 2);
    EXPECT_EQ(i.isoEquivalent, 100);
    EXPECT_EQ(i.compressionLevel, 2);
    EXPECT_DOUBLE_EQ(i.exposureBias, -2.0 / 3);
    EXPECT_DOUBLE_EQ(i.distance, 3.5);
    EXPECT_EQ(i.meteringMode, 5);
    EXPECT_EQ(i.lightSource, 4);
    // Flash 0x19 has bit 0 set, which gives flashUsed 1.
    EXPECT_EQ(i.flashUsed, 1);
    EXPECT_DOUBLE_EQ(i.focalLength, 50);
    EXPECT_EQ(p.state.exifImageWidth, 3000);
    // Width 3000 from 0xA002 times 25.4 mm for unit 2, divided by the focal plane resolution of
    // 1000, gives 76.2 mm.
    EXPECT_DOUBLE_EQ(i.ccdWidth, 3000 * 25.4 / 1000);
    EXPECT_TRUE(p.state.hasResolution);
    EXPECT_EQ(p.state.xDensity, 300);
    EXPECT_EQ(i.thumbnailLocation, nullptr);
    // Directory offsets are recorded as TIFF offsets: IFD0 at 8, then the Exif directory.
    EXPECT_EQ(p.state.visitedDirectories, (std::vector<std::size_t>{8, b.ExifOffset()}));
}

// ccdWidth is the width 100 times the unit's millimetres, divided by the resolution 4. For
// example, unit 3 gives 100 * 10 / 4 = 250, and unit 6 gives 0. These cases expect flashUsed from
// the low three bits: 0x04 counts as used, but 0x10 and 0x18 do not.
TEST(ParseExifSection, FlashFocalPlaneUnitsAndAperture) {
    const struct { int flash; int flashUsed; int unit; double unitMm; } cases[] = {
        {0x00, 0, 1, 25.4}, {0x01, 1, 2, 25.4}, {0x10, 0, 3, 10}, {0x18, 0, 4, 1},
        {0x07, 1, 5, 0.001}, {0x04, 1, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flash);
        ExifBuilder b(kIntel);
        b.In(Directory::Exif).Rational(0x9202, 5, 1).Rational(0x9205, 3, 1).Short(0x9209, c.flash)
            .Short(0xA002, 100).Rational(0xA20E, 4, 1).Short(0xA210, c.unit);
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.flashUsed, c.flashUsed);
        EXPECT_DOUBLE_EQ(p.info.ccdWidth, 100 * c.unitMm / 4);
        // ApertureValue 5 is an APEX number: the f-number is 2 raised to half of it, so 2^2.5 ≈
        // 5.66.
        EXPECT_DOUBLE_EQ(p.info.apertureFNumber, std::exp2(2.5));  // MaxApertureValue comes too late
    }
}

TEST(ParseExifSection, ExposureTimeAndItsDenominator) {
    // The denominator is 1 / time. For example, 10/1250 gives 125 exactly, 3/10 gives 3.33 and so
    // 3, and 2^6.9 ≈ 119.4 gives 119. A time of 10/3 s gets 0, and so does a zero numerator or a
    // zero denominator.
    const struct { std::int64_t num, den; bool shutterFirst; double apex; double time; int denominator; } cases[] = {
        {1, 60, false, 0, 1.0 / 60, 60},
        {10, 1250, false, 0, 0.008, 125},
        {10, 3, false, 0, 10.0 / 3, 0},
        {100, 1995, false, 0, 100.0 / 1995, 20},  // 19.95: a fraction above 0.9 rounds up
        {2, 1999, false, 0, 2.0 / 1999, 999},     // 999.5 stays 999
        {3, 10, false, 0, 0.3, 3},
        {0, 1, false, 0, 0, 0},
        {10, 0, false, 0, 0, 0},
        // ShutterSpeedValue only when no ExposureTime came before it.
        {0, 0, true, 6.9, std::exp2(-6.9), 119},
        {0, 0, true, 0, 1, 1},
        {0, 0, true, -1, 2, 1},
        {1, 125, true, 6.9, 1.0 / 125, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.num << "/" << c.den << " apex " << c.apex);
        ExifBuilder b(kMotorola);
        b.In(Directory::Exif);
        // A 0/0 row writes no ExposureTime tag at all, leaving room for the ShutterSpeedValue
        // cases.
        if (c.den != 0 || c.num != 0) b.Rational(0x829A, c.num, c.den);
        // The APEX value is stored as a signed rational in tenths, e.g. 6.9 as 69/10; the time is
        // 2^-apex, so -1 gives 2 s.
        if (c.shutterFirst) b.Rational(0x9201, std::llround(c.apex * 10), 10, true);
        Parsed p(b.Section());
        p.Run();
        EXPECT_DOUBLE_EQ(p.info.exposureTime, c.time);
        EXPECT_EQ(p.info.exposureDenominator, c.denominator);
    }
}

// ExposureIndex fills in only when ISOSpeedRatings is missing or 0. For example, ratings 200 with
// index 400 stays 200, while ratings 0 with index 80 gives 80.
TEST(ParseExifSection, IsoFromRatingsAndExposureIndex) {
    const struct { int ratings; int index; int expected; } cases[] = {
        // ratings -1: no tag; index 0: no ExposureIndex. Single digits are ISO / 200 codes;
        // from 10 on the value is the speed, as phones write 20..49.
        {2, 0, 400}, {1, 0, 200}, {9, 0, 1800}, {10, 0, 10}, {20, 0, 20}, {32, 0, 32},
        {49, 0, 49}, {50, 0, 50}, {100, 0, 100}, {0, 0, 0},
        {-1, 160, 160}, {200, 400, 200}, {0, 80, 80}, {1, 80, 200}, {32, 40, 32}, {25, 400, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ratings << " " << c.index);
        ExifBuilder b(kIntel);
        b.In(Directory::Exif);
        if (c.ratings >= 0) b.Short(0x8827, static_cast<std::uint16_t>(c.ratings));
        // Written as index/1, so the rational's value is the speed itself.
        if (c.index > 0) b.Rational(0xA215, c.index, 1);
        b.Short(0x9207, 1);  // keeps the directory non-empty
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.isoEquivalent, c.expected);
    }
}

// DateTimeOriginal from the Exif directory replaces IFD0's DateTime unless it is empty, all zeros
// or all blanks; anything after the 19 characters is dropped.
TEST(ParseExifSection, DateTimeOriginalWinsUnlessBlankOrZeros) {
    const struct { const char* dateTime; const char* original; const char* expected; } cases[] = {
        {"2001:01:01 01:01:01", "2002:02:02 02:02:02", "2002:02:02 02:02:02"},
        {"2001:01:01 01:01:01", "0000:00:00 00:00:00", "2001:01:01 01:01:01"},
        {"2001:01:01 01:01:01", "    :  :     :  :  ", "2001:01:01 01:01:01"},
        {"2001:01:01 01:01:01", "", "2001:01:01 01:01:01"},
        {"2001:01:01 01:01:01", nullptr, "2001:01:01 01:01:01"},
        {nullptr, "2002:02:02 02:02:02", "2002:02:02 02:02:02"},
        {nullptr, "2002:02:02 02:02:02 and more", "2002:02:02 02:02:02"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        ExifBuilder b(kMotorola);
        if (c.dateTime) b.Ascii(0x0132, c.dateTime);
        b.In(Directory::Exif).Short(0x9207, 1);
        if (c.original) b.Ascii(0x9003, c.original);
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.dateTime, c.expected);
        // With no date at all, there is no location either.
        if (*c.expected == 0) {
            EXPECT_EQ(p.info.dateTimeLocation, nullptr);
            continue;
        }
        ASSERT_NE(p.info.dateTimeLocation, nullptr);
        // The location points at the 19 characters that were used, inside the section itself, and
        // never at a copy.
        EXPECT_GE(p.info.dateTimeLocation, p.section.data());
        EXPECT_LE(p.info.dateTimeLocation + 19, p.section.data() + p.section.size());
        EXPECT_EQ(std::memcmp(p.info.dateTimeLocation, c.expected, 19), 0);
    }
}

// Only the first Orientation entry of IFD0 counts: a second one ({6, 3} gives 6) and one in IFD1
// ({-1, 0, 8} gives 0) are ignored. A value of 0 or 9 leaves 0 and reports its number.
TEST(ParseExifSection, OrientationOnlyFromTheFirstTagOfIfd0) {
    const struct { int ifd0; int second; int ifd1; int expected; bool complaint; } cases[] = {
        {1, 0, 0, 1, false}, {3, 0, 0, 3, false}, {8, 0, 0, 8, false}, {6, 3, 0, 6, false},
        {0, 0, 0, 0, true}, {9, 0, 0, 0, true}, {-1, 0, 8, 0, false}, {5, 0, 8, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ifd0 << " " << c.second << " " << c.ifd1);
        ExifBuilder b(kIntel);
        b.Ascii(0x010F, "M");
        if (c.ifd0 >= 0) b.Short(0x0112, static_cast<std::uint16_t>(c.ifd0));
        if (c.second > 0) b.Short(0x0112, static_cast<std::uint16_t>(c.second));
        if (c.ifd1 > 0) b.In(Directory::Ifd1).Short(0x0112, static_cast<std::uint16_t>(c.ifd1));
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.orientation, c.expected);
        if (c.complaint)
            EXPECT_EQ(p.errors, std::vector<std::string>{"Undefined rotation value " + std::to_string(c.ifd0)});
        else
            EXPECT_TRUE(p.errors.empty());
    }
}

// Make is limited to 31 characters and Model and Software to 39, after conversion from the UI
// language's ANSI code page to UTF-8. For example, English turns byte E9 into the two bytes C3 A9.
TEST(ParseExifSection, TextsAreCutAndConvertedFromTheAnsiCodePage) {
    const struct { platform::UiLanguage language; std::string raw; std::string make; } cases[] = {
        {platform::UiLanguage::English, "Caf\xE9", "Caf\xC3\xA9"},
        {platform::UiLanguage::Korean, "\xC7\xD1\xB1\xDB", "\xED\x95\x9C\xEA\xB8\x80"},  // 한글
        {platform::UiLanguage::English, std::string(40, 'm'), std::string(31, 'm')},
        // 20 + 15 double-byte characters: cut to 31, never inside a character.
        {platform::UiLanguage::Korean, std::string(20, 'm') + std::string(30, '\xB0'),
         std::string(20, 'm') + "같같같같같같같같같같같"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        // The UI language is set per case because it decides the code page used to decode the
        // texts.
        platform::SetUiLanguageForTesting(c.language);
        ExifBuilder b(kIntel);
        b.Ascii(0x010F, c.raw).Ascii(0x0110, std::string(50, 'x')).Ascii(0x0131, std::string(45, 's'));
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.cameraMake, c.make);
        EXPECT_EQ(p.info.cameraModel, std::string(39, 'x'));
        EXPECT_EQ(p.info.software, std::string(39, 's'));
    }
    // Puts English back, the language the later tests rely on.
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
}

// The first 8 bytes of a UserComment name its character code. ASCII text is trimmed at both ends
// and cut to 199 characters, Unicode text ends at its first zero unit, and a value that leaves no
// text falls back to the COM section. A value too short to hold a code is read whole as text.
TEST(ParseExifSection, UserCommentByItsCharacterCode) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    const Bytes ascii = Text(std::string("ASCII\0\0\0", 8));
    const Bytes unicode = Text(std::string("UNICODE\0", 8));
    const Bytes zeros(8, 0);
    const struct { const char* name; Bytes value; std::string expected; } cases[] = {
        {"ascii", Concat(ascii, Text("Hello world   ")), "Hello world"},
        {"ascii, padded start", Concat(ascii, Text("  Hi")), "Hi"},
        {"ascii, only blanks", Concat(ascii, Text(std::string("  \0\0  ", 6))), "from COM"},
        {"ascii, nothing", ascii, "from COM"},
        {"ascii, cp1252", Concat(ascii, Text("Caf\xE9")), "Caf\xC3\xA9"},
        {"ascii, cut", Concat(ascii, Text(std::string(250, 'a'))), std::string(199, 'a')},
        {"unicode hangul", Concat(unicode, Utf16Le(u"\uD55C\uAE00 \uC0AC\uC9C4")), "한글 사진"},
        {"unicode, low byte zero first", Concat(unicode, Utf16Le(u"\uAC00\uB098")), "가나"},
        {"unicode, leading space", Concat(unicode, Utf16Le(u" A")), "A"},
        {"unicode, zeros", Concat(unicode, Bytes(6, 0)), "from COM"},
        {"unicode, ends at zero unit", Concat(unicode, Utf16Le(std::u16string(u"AB\0C", 4))), "AB"},
        {"undefined code of zeros", Concat(zeros, Text("text")), "from COM"},
        {"no code at all", Text("Plain words here"), "Plain words here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExifBuilder b(kMotorola);
        b.In(Directory::Exif).Undefined(0x9286, c.value);
        Parsed p(b.Section());
        p.Run();
        // Runs after the Exif parse, as it would for a JPEG. Its two leading bytes are 0 and 10,
        // which is 2 + the 8 bytes of "from COM", and it shows only where the user comment left
        // the field empty.
        ReadCommentSection(Concat({0, 10}, Text("from COM")), p.info);
        EXPECT_EQ(p.info.comments, c.expected);
    }
}

// Trailing blanks of an ASCII user comment are overwritten with zeros only under a rewrite; a
// plain read leaves every byte as it was.
TEST(ParseExifSection, UserCommentBlanksAreZeroedOnlyWhenRewriting) {
    ExifBuilder b(kIntel);
    b.In(Directory::Exif).Undefined(0x9286, Concat(Text(std::string("ASCII\0\0\0", 8)), Text("Hi    ")));
    const Bytes original = b.Section();
    Parsed read(original);
    read.Run();
    EXPECT_EQ(read.section, original);
    EXPECT_EQ(read.info.comments, "Hi");

    // Only the size is given; every other rewrite field keeps its default.
    const ExifRewrite rewrite{.width = 1, .height = 1};
    Parsed carried(original);
    carried.Run(&rewrite);
    EXPECT_EQ(carried.info.comments, "Hi");
    // The 14-byte value, an 8-byte code plus "Hi" and four blanks, ends the section, so size - 14
    // is where it starts and + 8 skips the code.
    const std::size_t text = carried.section.size() - 14 + 8;  // "Hi" + four blanks end the values
    ASSERT_EQ(std::memcmp(carried.section.data() + text, "Hi", 2), 0);
    EXPECT_EQ(Bytes(carried.section.begin() + text + 2, carried.section.begin() + text + 6), Bytes(4, 0));
}

// Carriage returns, control bytes and bytes above ASCII are dropped, while line feeds and tabs
// stay. The 2000-byte limit counts the two leading bytes, so 2100 letters give 1998. Text already
// set from Exif is kept as it was.
TEST(ReadCommentSection, KeepsPrintableTextLineFeedsAndTabs) {
    const struct { const char* name; Bytes section; std::string before; std::string expected; } cases[] = {
        {"filtered", Concat({0, 0}, Text("Hello\r\nWorld\tTab\x01\xE9!")), "", "Hello\nWorld\tTab!"},
        {"user comment wins", Concat({0, 0}, Text("COM")), "from Exif", "from Exif"},
        {"only the first 2000 bytes", Concat({0, 0}, Bytes(2100, 'a')), "", std::string(1998, 'a')},
        {"empty", {0, 2}, "", ""},
        {"shorter than its length bytes", {0}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhotoInfo info;
        info.comments = c.before;
        ReadCommentSection(c.section, info);
        EXPECT_EQ(info.comments, c.expected);
    }
}

// A frame header is read big-endian: height from bytes 3–4, width from 5–6 and the component count
// from byte 7. Only 3 components give isColor 1, and process is the marker. Seven bytes are too
// few, so every field keeps its -1.
TEST(ReadFrameHeader, SizeComponentsAndProcess) {
    const struct { Bytes sof; int marker; int height, width, isColor, process; } cases[] = {
        {{0, 17, 8, 0x01, 0x2C, 0x00, 0x07, 3}, 0xC0, 300, 7, 1, 0xC0},
        {{0, 11, 8, 0xFF, 0xFF, 0x00, 0x01, 1}, 0xC2, 65535, 1, 0, 0xC2},
        {{0, 11, 8, 0x00, 0x05, 0x10, 0x00, 4}, 0xC1, 5, 4096, 0, 0xC1},
        {{0, 11, 8, 0x00, 0x05, 0x10, 0x00}, 0xC1, -1, -1, -1, -1},  // too short: untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        PhotoInfo info;
        info.height = info.width = info.isColor = info.process = -1;
        ReadFrameHeader(c.sof, c.marker, info);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.isColor, c.isColor);
        EXPECT_EQ(info.process, c.process);
    }
}

// An IFD1 with compression 6 and a thumbnail gives a pointer into the section, at the builder's
// TIFF offset plus 8, together with its length.
TEST_P(BothOrders, ThumbnailFromIfd1) {
    const Bytes picture = {0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9};
    ExifBuilder b(GetParam());
    b.Ascii(0x010F, "M").In(Directory::Ifd1).Short(0x0103, 6).Thumbnail(picture);
    Parsed p(b.Section());
    p.Run();
    ASSERT_EQ(p.info.thumbnailLocation, p.section.data() + 8 + b.ThumbnailOffset());
    EXPECT_EQ(p.info.thumbnailSize, 7);
    EXPECT_EQ(Bytes(p.info.thumbnailLocation, p.info.thumbnailLocation + 7), picture);
    // Unlike visitedDirectories, thumbnailDirectory is a section offset, hence the added 8.
    EXPECT_EQ(p.state.thumbnailDirectory, 8 + b.Ifd1Offset());

    // A length that runs past the block gives no thumbnail.
    Bytes longer = b.Section();
    // The + 8 reaches the value field of the length entry (0x0202); a length of 8 for the 7 stored
    // bytes ends one byte past the block.
    Set32(longer, FindEntry(longer, GetParam(), b.Ifd1Offset(), 0x0202) + 8, 8, GetParam());
    Parsed q(longer);
    q.Run();
    EXPECT_EQ(q.info.thumbnailLocation, nullptr);
    EXPECT_EQ(q.info.thumbnailSize, 0);
}

// IFD1's next link is sent back to IFD0 at 8, and the Exif directory's own Exif link is pointed at
// itself. The parse must still end, visiting each directory once and keeping the values it read.
TEST_P(BothOrders, LoopsOfDirectoryLinksEndAtTheVisitedList) {
    const ByteOrder order = GetParam();
    ExifBuilder b(order);
    b.Ascii(0x010F, "Loop").In(Directory::Exif).Short(0x8827, 100).Long(0x8769, 0)
        .In(Directory::Ifd1).Short(0x0103, 6);
    Bytes section = b.Section();
    Set32(section, b.LinkPosition(Directory::Ifd1), 8, order);  // IFD1 -> IFD0
    Set32(section, FindEntry(section, order, b.ExifOffset(), 0x8769) + 8, b.ExifOffset(), order);
    Parsed p(section);
    p.Run();
    EXPECT_EQ(p.info.cameraMake, "Loop");
    EXPECT_EQ(p.info.isoEquivalent, 100);
    EXPECT_EQ(p.state.visitedDirectories,
              (std::vector<std::size_t>{8, b.ExifOffset(), b.Ifd1Offset()}));
}

// Interop links and late first directories are out of the usual layout yet are followed, so that
// what they lead to is still read.
TEST_P(BothOrders, UnusualLinksAreStillFollowed) {
    const ByteOrder order = GetParam();
    ExifBuilder b(order);
    b.Ascii(0x010F, "Make").In(Directory::Exif).Short(0x8827, 100).Long(0xA005, 0)
        .In(Directory::Ifd1).Thumbnail({0xFF, 0xD8, 0xFF, 0xD9});
    const Bytes good = b.Section();

    // The IFD1 reached only through the interoperability link still gives its thumbnail.
    Bytes interop = good;
    Set32(interop, FindEntry(good, order, b.ExifOffset(), 0xA005) + 8, b.Ifd1Offset(), order);
    // Zeroing IFD0's next link leaves the interoperability link as the only way to reach IFD1.
    Set32(interop, b.LinkPosition(Directory::Ifd0), 0, order);
    Parsed viaInterop(interop);
    viaInterop.Run();
    EXPECT_EQ(viaInterop.info.thumbnailSize, 4);
    EXPECT_TRUE(viaInterop.errors.empty());

    // A first directory beyond the usual 8..16 is suspicious but parsed.
    Bytes late = interop;
    // Pointing the first offset at the Exif directory skips IFD0, so Make is lost, but ISO and,
    // through the interop link, the thumbnail are still read, with a single complaint.
    Set32(late, 12, b.ExifOffset(), order);
    Parsed fromExif(late);
    fromExif.Run();
    EXPECT_EQ(fromExif.info.cameraMake, "");
    EXPECT_EQ(fromExif.info.isoEquivalent, 100);
    EXPECT_EQ(fromExif.info.thumbnailSize, 4);
    EXPECT_EQ(fromExif.errors, std::vector<std::string>{"Suspicious offset of first IFD value"});
}

// A TIFF block of `count` empty directories, each linking to the next; the last holds Make.
Bytes DirectoryChain(int count) {
    Bytes tiff = {'I', 'I', 0x2A, 0};
    Put32(tiff, 8, kIntel);
    // Each empty directory takes 6 bytes, a zero count and a next link, and links to the byte just
    // after that link. For example, the first one starts at 8, its count ends at 10, and it links
    // to 14.
    for (int i = 0; i + 1 < count; ++i) {
        Put16(tiff, 0, kIntel);
        Put32(tiff, static_cast<std::uint32_t>(tiff.size() + 4), kIntel);
    }
    Put16(tiff, 1, kIntel);
    Put16(tiff, 0x010F, kIntel);
    Put16(tiff, 2, kIntel);
    Put32(tiff, 2, kIntel);
    // The 'Z' and its zero fill the inline 4-byte value of the 2-character Make; the last four
    // zeros are the final next link, which ends the chain.
    tiff.insert(tiff.end(), {'Z', 0, 0, 0, 0, 0, 0, 0});
    return Concat({0, 0, 'E', 'x', 'i', 'f', 0, 0}, tiff);
}

// The parse stops after kMaxVisitedDirectories directories. With 1025 in the chain, the last one,
// which holds Make, is never reached, and the visited list holds exactly 1024 entries.
TEST(ParseExifSection, AtMost1024DirectoriesAreVisited) {
    Parsed within(DirectoryChain(1024));
    within.Run();
    EXPECT_EQ(within.info.cameraMake, "Z");
    Parsed beyond(DirectoryChain(1025));
    beyond.Run();
    EXPECT_EQ(beyond.info.cameraMake, "");
    EXPECT_EQ(beyond.state.visitedDirectories.size(), 1024u);
}

TEST_P(BothOrders, MalformedEntriesAreSkippedWithoutLeavingTheSection) {
    const ByteOrder order = GetParam();
    const auto build = [&] {
        ExifBuilder b(order);
        b.Ascii(0x010F, "Make that is long").Ascii(0x0110, "Model").In(Directory::Exif).Short(0x8827, 100)
            .In(Directory::Ifd1).Thumbnail({0xFF, 0xD8, 0xFF, 0xD9});
        return b;
    };
    ExifBuilder b = build();
    const Bytes good = b.Section();
    // These are section offsets of the entries. Within an entry, + 2 is the format, + 4 the count
    // and + 8 the value or offset.
    const std::size_t make = FindEntry(good, order, 8, 0x010F);
    const std::size_t exifLink = FindEntry(good, order, 8, 0x8769);
    const auto with32 = [&](std::size_t at, std::uint32_t value) {
        Bytes s = good;
        Set32(s, at, value, order);
        return s;
    };
    // The 16-bit value is laid out in the block's byte order first, then copied over the two bytes
    // in place.
    const auto with16 = [&](std::size_t at, std::uint16_t value) {
        Bytes s = good;
        Bytes v;
        Put16(v, value, order);
        std::memcpy(s.data() + at, v.data(), 2);
        return s;
    };
    // Columns: what is still read afterwards and the one expected message, empty for none. A bad
    // value offset loses only its own tag. A huge count or an unknown format drops the rest of
    // IFD0 without a message, yet IFD1 is still reached through the next link. An oversized
    // directory count at TIFF offset 8 loses everything, while a bad Exif link loses only the Exif
    // values.
    const struct { const char* name; Bytes section; std::string make, model; int iso; bool thumbnail; std::string complaint; } cases[] = {
        {"value offset past the end", with32(make + 8, 0xFFFFFFF0), "", "Model", 100, true,
         "Illegal value pointer for tag 010f"},
        {"value offset wraps", with32(make + 8, 0xFFFFFFFF - 5), "", "Model", 100, true,
         "Illegal value pointer for tag 010f"},
        {"count beyond the block", with32(make + 4, 0xFFFFFFFF), "", "", 0, true, ""},
        {"count times size beyond", with32(make + 4, 0x40000001), "", "", 0, true, ""},
        {"format 0", with16(make + 2, 0), "", "", 0, true, ""},
        {"format 13", with16(make + 2, 13), "", "", 0, true, ""},
        {"directory count too large", with16(8 + 8, 0xFFFF), "", "", 0, false, "Illegally sized directory"},
        {"exif link past the end", with32(exifLink + 8, 0x7FFFFFFF), "Make that is long", "Model", 0, true,
         "Illegal exif or interop ofset directory link"},
        {"next link far past the end", with32(b.LinkPosition(Directory::Ifd0), 0xFFFFFF00),
         "Make that is long", "Model", 100, false, "Illegal subdirectory link"},
        {"next link just past the end", with32(b.LinkPosition(Directory::Ifd0), static_cast<std::uint32_t>(good.size() - 8 + 4)),
         "Make that is long", "Model", 100, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed p(c.section);
        p.Run();
        EXPECT_EQ(p.info.cameraMake, c.make);
        EXPECT_EQ(p.info.cameraModel, c.model);
        EXPECT_EQ(p.info.isoEquivalent, c.iso);
        EXPECT_EQ(p.info.thumbnailLocation != nullptr, c.thumbnail);
        EXPECT_EQ(p.errors, c.complaint.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.complaint});
    }
}

// A rewrite makes the block describe the output image: orientation 1, the given DPI in both IFD0
// and IFD1, 0xA001 set to 1, and the new width and height. PhotoInfo, meanwhile, keeps what the
// source said.
TEST_P(BothOrders, RewriteBringsTheBlockInLineWithTheResult) {
    const ByteOrder order = GetParam();
    ExifBuilder b(order);
    b.Short(0x0112, 6).Rational(0x011A, 300, 1).Rational(0x011B, 300, 1);
    b.In(Directory::Exif).Short(0xA001, 0xFFFF).Short(0xA002, 4000).Long(0xA003, 3000);
    b.In(Directory::Ifd1).Rational(0x011A, 180, 1).Rational(0x011B, 180, 1);
    const Bytes original = b.Section();

    Parsed plain(original);
    plain.Run();
    // A null rewrite is a pure read.
    EXPECT_EQ(plain.section, original);  // reading alone edits nothing
    EXPECT_EQ(plain.info.orientation, 6);

    const ExifRewrite toResult{.width = 1234, .height = 567, .keepOrientation = false,
                               .keepSourceDensity = false, .dpi = 72};
    Parsed carried(original);
    carried.Run(&toResult);
    const Bytes& s = carried.section;
    EXPECT_EQ(carried.info.orientation, 6);  // the record still tells what the source said
    EXPECT_EQ(ValueU32(s, order, 8, 0x0112) & 0xFFFF, 1u);
    for (const std::size_t dir : {std::size_t{8}, std::size_t{b.Ifd1Offset()}})
        for (const int tag : {0x011A, 0x011B}) {
            EXPECT_EQ(ValueU32(s, order, dir, tag, 0), 72u);
            EXPECT_EQ(ValueU32(s, order, dir, tag, 1), 1u);
        }
    EXPECT_EQ(ValueU32(s, order, b.ExifOffset(), 0xA001), 1u);
    EXPECT_EQ(ValueU32(s, order, b.ExifOffset(), 0xA002), 1234u);
    EXPECT_EQ(ValueU32(s, order, b.ExifOffset(), 0xA003), 567u);
    EXPECT_TRUE(carried.state.hasResolution);
    // Reading the edited bytes again confirms that the new orientation is really stored in the
    // block.
    Parsed again(s);
    again.Run();
    EXPECT_EQ(again.info.orientation, 1);

    // With both keep flags set, the source orientation and densities stay in the bytes and dpi is
    // unused; only the size entries change.
    const ExifRewrite keep{.width = 1234, .height = 567, .keepOrientation = true,
                           .keepSourceDensity = true, .dpi = 0};
    Parsed kept(original);
    kept.Run(&keep);
    EXPECT_EQ(ValueU32(kept.section, order, 8, 0x0112) & 0xFFFF, 6u);
    EXPECT_EQ(ValueU32(kept.section, order, 8, 0x011A), 300u);
    // The densities are taken from each directory in turn, so IFD1's 180 overwrites IFD0's 300.
    EXPECT_EQ(kept.state.xDensity, 180);  // IFD1 comes last
    EXPECT_EQ(kept.state.yDensity, 180);
    EXPECT_EQ(ValueU32(kept.section, order, b.ExifOffset(), 0xA002), 1234u);
}

// A Canon note: a little-endian directory of camera settings (1), shot info (4) and owner
// name (9), with value offsets counted from the TIFF header (`at` is the note's own).
Bytes CanonNote(std::uint32_t at, const std::vector<std::uint16_t>& settings,
                const std::vector<std::uint16_t>& shot, const std::string& owner) {
    Bytes note;
    Put16(note, 3, kIntel);
    // Values start right after the directory: a 2-byte count, three 12-byte entries and a 4-byte
    // link. With at = 0, the settings start at 42, the shot info at 42 + 52 = 94 and the owner at
    // 94 + 40 = 134.
    std::uint32_t value = at + 2 + 3 * 12 + 4;
    const auto entry = [&](int tag, int format, std::size_t count, std::size_t bytes) {
        Put16(note, tag, kIntel);
        Put16(note, format, kIntel);
        Put32(note, static_cast<std::uint32_t>(count), kIntel);
        Put32(note, value, kIntel);
        value += static_cast<std::uint32_t>(bytes);
    };
    entry(1, 3, settings.size(), 2 * settings.size());
    entry(4, 3, shot.size(), 2 * shot.size());
    entry(9, 2, 32, 32);
    Put32(note, 0, kIntel);
    for (auto v : settings) Put16(note, v, kIntel);
    for (auto v : shot) Put16(note, v, kIntel);
    Bytes name(owner.begin(), owner.end());
    // The owner field is always 32 bytes; shorter names are zero-padded and longer ones cut.
    name.resize(32, 0);
    return Concat(note, name);
}

// The note is read only when Make is exactly "Canon"; "CANON" keeps the values from the Exif
// directory. Focal lengths are the note's values divided by its units, e.g. 2000/10 and 700/10
// give 200 and 70, with units 0 giving 0. The note's distance is in hundredths, so 250 gives 2.5,
// and Exif values set beforehand (ISO 3200, distance 100/100) stay.
TEST_P(BothOrders, CanonMakerNote) {
    const struct {
        const char* make; int exifIso; int exifDistanceCm;
        std::uint16_t iso, metering, mode, longFocal, shortFocal, units, distance, balance;
        int expectIso, expectMetering, expectProgram, expectMin, expectMax; double expectDistance; int expectLight;
    } cases[] = {
        {"Canon", -1, -1, 15, 3, 0, 55, 18, 1, 250, 0, -1, 10, 10, 18, 55, 2.5, 50},
        {"Canon", -1, -1, 17, 4, 5, 2000, 700, 10, 0, 16, 100, 11, 15, 70, 200, 0, 56},
        {"Canon", 3200, 100, 19, 5, 2, 55, 18, 0, 250, 6, 3200, 12, 12, 0, 0, 1, 56},
        {"Canon", -1, -1, 0, 1, 6, 35, 35, 1, 0, 7, 0, 5, 2, 35, 35, 0, 4},
        {"CANON", -1, -1, 15, 3, 0, 55, 18, 1, 250, 0, 0, 5, 2, 0, 0, 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.make << " iso " << c.iso);
        std::vector<std::uint16_t> settings(26, 0), shot(20, 0);
        settings[16] = c.iso, settings[17] = c.metering, settings[20] = c.mode;
        settings[23] = c.longFocal, settings[24] = c.shortFocal, settings[25] = c.units;
        shot[19] = c.distance, shot[7] = c.balance;
        // The note's length does not depend on `at`, so a copy built at 0 gives the count and
        // size; the callback builds the real note at the offset Late hands it.
        const std::size_t size = CanonNote(0, settings, shot, "").size();
        ExifBuilder b(GetParam());
        b.Ascii(0x010F, c.make).In(Directory::Exif).Short(0x8822, 2);
        if (c.exifIso >= 0) b.Short(0x8827, static_cast<std::uint16_t>(c.exifIso));
        if (c.exifDistanceCm >= 0) b.Rational(0x9206, c.exifDistanceCm, 100);
        b.Short(0x9207, 5).Short(0x9208, 4);
        b.Late(0x927C, 7, static_cast<std::uint32_t>(size), size,
               [&](std::uint32_t at) { return CanonNote(at, settings, shot, "Owner Name"); });
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.isoEquivalent, c.expectIso);
        EXPECT_EQ(p.info.meteringMode, c.expectMetering);
        EXPECT_EQ(p.info.exposureProgram, c.expectProgram);
        EXPECT_EQ(p.info.lensMinFocal, c.expectMin);
        EXPECT_EQ(p.info.lensMaxFocal, c.expectMax);
        EXPECT_DOUBLE_EQ(p.info.distance, c.expectDistance);
        EXPECT_EQ(p.info.lightSource, c.expectLight);
        // Only an accepted Canon note fills ownerName.
        EXPECT_EQ(p.info.ownerName, std::string(c.make) == "Canon" ? "Owner Name" : "");
    }
}

// A Nikon type-3 note: "Nikon" 0 2 16 0 0, then a TIFF header of its own whose offsets
// count from byte 10 of the note.
Bytes NikonNote(ByteOrder inner, std::uint16_t iso) {
    Bytes tiff;
    tiff.insert(tiff.end(), inner == kIntel ? std::initializer_list<std::uint8_t>{'I', 'I'}
                                            : std::initializer_list<std::uint8_t>{'M', 'M'});
    Put16(tiff, 0x2A, inner);
    Put32(tiff, 8, inner);
    const struct { int tag; std::string text; } texts[] = {
        {4, "FINE   "}, {5, "AUTO        "}, {6, "NORMAL"}, {7, "AF-S"}, {0x8D, "MODE1a"}};
    Put16(tiff, 6, inner);
    // Values longer than 4 bytes follow the 8-byte header, the 2-byte count, six entries and the
    // 4-byte link, at 86 from the note's inner header.
    std::uint32_t value = 8 + 2 + 6 * 12 + 4;
    // The ISO entry: tag 2, 16-bit format, count 2, holding 0 and then the ISO inline.
    Put16(tiff, 2, inner);
    Put16(tiff, 3, inner);
    Put32(tiff, 2, inner);
    Put16(tiff, 0, inner);
    Put16(tiff, iso, inner);
    Bytes values;
    for (const auto& t : texts) {
        Put16(tiff, t.tag, inner);
        Put16(tiff, 2, inner);
        Put32(tiff, static_cast<std::uint32_t>(t.text.size()), inner);
        // Texts of up to 4 bytes, like "AF-S", sit zero-padded inside the entry; longer ones are
        // appended after the directory.
        if (t.text.size() <= 4) {
            tiff.insert(tiff.end(), t.text.begin(), t.text.end());
            tiff.resize(tiff.size() + 4 - t.text.size(), 0);
        } else {
            Put32(tiff, value + static_cast<std::uint32_t>(values.size()), inner);
            values.insert(values.end(), t.text.begin(), t.text.end());
        }
    }
    Put32(tiff, 0, inner);
    return Concat(Concat(Text(std::string("Nikon\0\x02\x10\0\0", 10)), tiff), values);
}

// Any of the three Nikon spellings of Make is accepted, whichever order the note's own header
// uses. ISO from the note fills only a missing Exif ISO, and 5000 from the note gives 0.
TEST_P(BothOrders, NikonMakerNote) {
    const struct { const char* make; ByteOrder inner; int exifIso; std::uint16_t noteIso; int expectIso; bool read; } cases[] = {
        {"NIKON CORPORATION", kMotorola, -1, 800, 800, true},
        {"Nikon", kIntel, -1, 5000, 0, true},
        {"NIKON", kIntel, 400, 800, 400, true},
        {"Canon", kIntel, -1, 800, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        const Bytes note = NikonNote(c.inner, c.noteIso);
        ExifBuilder b(GetParam());
        b.Ascii(0x010F, c.make).In(Directory::Exif).Short(0x9207, 1);
        if (c.exifIso >= 0) b.Short(0x8827, static_cast<std::uint16_t>(c.exifIso));
        b.Undefined(0x927C, note);
        Parsed p(b.Section());
        p.Run();
        EXPECT_EQ(p.info.isoEquivalent, c.expectIso);
        EXPECT_EQ(p.info.nikonQuality, c.read ? "FINE   " : "");
        EXPECT_EQ(p.info.nikonWhiteBalance, c.read ? "AUTO        " : "");
        EXPECT_EQ(p.info.nikonSharpness, c.read ? "NORMAL" : "");
        EXPECT_EQ(p.info.nikonFocusMode, c.read ? "AF-S" : "");
        EXPECT_EQ(p.info.nikonColorMode, c.read ? "MODE1a" : "");
    }
}

// Every pointer the parse leaves lies inside the section, and every text within its size.
void ExpectInsideSection(const Parsed& p) {
    // Thumbnail and date pointers are checked against the bounds of the section's own buffer.
    const std::uint8_t* begin = p.section.data();
    const std::uint8_t* end = begin + p.section.size();
    if (p.info.thumbnailLocation) {
        EXPECT_GE(p.info.thumbnailLocation, begin);
        EXPECT_LE(p.info.thumbnailSize, end - p.info.thumbnailLocation);
    }
    if (p.info.dateTimeLocation) {
        EXPECT_GE(p.info.dateTimeLocation, begin);
        EXPECT_LT(p.info.dateTimeLocation, end);
    }
    // Text limits count UTF-16 units: 31 for Make and 199 for comments.
    EXPECT_LE(platform::Utf8ToUtf16(p.info.cameraMake).size(), 31u);
    EXPECT_LE(platform::Utf8ToUtf16(p.info.comments).size(), 199u);
    EXPECT_LE(p.state.visitedDirectories.size(), ExifParserState::kMaxVisitedDirectories);
}

// A realistic block with a Canon note, a comment and a thumbnail is parsed with a rewrite at every
// truncated length and with every byte replaced by each of four values. The rewrite makes these
// runs write into the bytes as well as read them.
TEST(ParseExifSection, TruncatedAndCorruptedBlocksStayInside) {
    std::vector<std::uint16_t> settings(26, 17), shot(20, 3);
    for (ByteOrder order : {kIntel, kMotorola}) {
        ExifBuilder b(order);
        b.Ascii(0x010F, "Canon").Short(0x0112, 6).Rational(0x011A, 300, 1).Ascii(0x0132, "2001:01:01 01:01:01");
        b.In(Directory::Exif).Rational(0x829A, 1, 60).Short(0x8827, 100).Ascii(0x9003, "2002:02:02 02:02:02")
            .Undefined(0x9286, Concat(Text(std::string("ASCII\0\0\0", 8)), Text("comment  ")))
            .Short(0xA001, 1).Short(0xA002, 640).Short(0xA003, 480);
        const std::size_t size = CanonNote(0, settings, shot, "").size();
        b.Late(0x927C, 7, static_cast<std::uint32_t>(size), size,
               [&](std::uint32_t at) { return CanonNote(at, settings, shot, "Me"); });
        b.In(Directory::Ifd1).Short(0x0103, 6).Thumbnail(Bytes(40, 0xAB));
        const Bytes whole = b.Section();
        const ExifRewrite rewrite{.width = 7, .height = 5, .keepSourceDensity = false, .dpi = 300};
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            Parsed p(Bytes(whole.begin(), whole.begin() + length));
            p.Run(&rewrite);
            ExpectInsideSection(p);
        }
        // Each byte in turn replaced by values that make large counts, offsets and formats.
        for (std::size_t at = 0; at < whole.size(); ++at)
            for (std::uint8_t replacement : {0x00, 0x01, 0x7F, 0xFF}) {
                Bytes bytes = whole;
                bytes[at] = replacement;
                Parsed p(bytes);
                p.Run(&rewrite);
                ExpectInsideSection(p);
            }
        // The untouched block is the control, showing that the values the damaged runs may lose
        // are readable when nothing is broken.
        Parsed full(whole);
        full.Run(&rewrite);
        EXPECT_EQ(full.info.comments, "comment");
        EXPECT_EQ(full.info.isoEquivalent, 100);
        EXPECT_EQ(full.info.thumbnailSize, 40);
    }
}

}  // namespace
}  // namespace km::metadata
