#include "metadata/software_stamp.h"

#include <gtest/gtest.h>

#include <string>

#include "support/exif_builder.h"

namespace km::metadata {
namespace {

using km::test::Bytes;
using km::test::ExifBuilder;

constexpr std::uint16_t kSoftware = 0x0131;

// An Exif section whose IFD0 holds Make, Software (count bytes) and Model, in that order.
Bytes SectionWithSoftware(bool motorola, std::string_view software, std::uint32_t count) {
    ExifBuilder b(motorola);
    b.ifd0 = {b.Ascii(0x010F, "Maker"), b.Ascii(kSoftware, software, count), b.Ascii(0x0110, "A long model name")};
    return b.Section();
}

TEST(SoftwareStampFor, EveryFormEndsInTheVersionAndFitsItsRoom) {
    const struct { int characters; std::string_view stamp; } cases[] = {
        {100, "kelvaMIRON23"}, {12, "kelvaMIRON23"}, {11, "kelvaMIRO23"}, {10, "kelvaMON23"},
        {9, "kelvaMO23"},      {8, "kMIRON23"},      {7, "kMIRO23"},     {6, "kMON23"},
        {5, "kMO23"},          {4, "kM23"},          {3, "k23"},         {2, ""},
        {1, ""},               {0, ""},              {-5, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.characters);
        EXPECT_EQ(SoftwareStampFor(c.characters), c.stamp);
    }
}

// The stamped section must equal a section built with the stamp as its Software text at the
// same count: same layout, nothing else moved, the rest of the value zero.
TEST(StampSoftwareTag, WritesTheFormThatFitsInBothByteOrders) {
    const struct { std::string_view original; std::uint32_t count; std::string_view stamp; } cases[] = {
        {"Adobe Photoshop CS2 Windows with a long tail text!", 41, "kelvaMIRON23"},  // 40 characters
        {"Ver.1.00 ", 13, "kelvaMIRON23"},
        {"ABCDEFGHIJK", 12, "kelvaMIRO23"},
        {"ABCDEFGHIJ", 11, "kelvaMON23"},
        {"ABCDEFGHI", 10, "kelvaMO23"},
        {"ABCDEFGH", 9, "kMIRON23"},
        {"ABCDEFG", 8, "kMIRO23"},
        {"ABCDEF", 7, "kMON23"},
        {"ABCDE", 6, "kMO23"},
        {"ABCD", 5, "kM23"},
        {"ABC", 4, "k23"},   // four bytes: the value lies in the entry itself
        {"AB", 3, ""},
        {"A", 2, ""},
    };
    for (const bool motorola : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.original) + (motorola ? " MM" : " II"));
            Bytes section = SectionWithSoftware(motorola, c.original, c.count);
            const Bytes expected = SectionWithSoftware(motorola, c.stamp, c.count);
            ASSERT_EQ(section.size(), expected.size());
            EXPECT_TRUE(StampSoftwareTag(section));
            EXPECT_EQ(section, expected);
        }
    }
}

TEST(StampSoftwareTag, ASingleByteValueIsLeftAlone) {
    Bytes section = SectionWithSoftware(false, "", 1);
    const Bytes before = section;
    EXPECT_FALSE(StampSoftwareTag(section));
    EXPECT_EQ(section, before);
}

TEST(StampSoftwareTag, OnlyIfd0IsSearched) {
    ExifBuilder b;
    b.ifd0 = {b.Ascii(0x010F, "Maker")};
    b.ifd1 = {b.Ascii(kSoftware, "Thumbnail software")};
    Bytes section = b.Section();
    const Bytes before = section;
    EXPECT_FALSE(StampSoftwareTag(section));
    EXPECT_EQ(section, before);
}

// Damage at a known place; the stamp must refuse and leave every byte as it was.
TEST(StampSoftwareTag, MalformedBlocksAreLeftUnchanged) {
    ExifBuilder b;  // Intel order: the damage below writes the low byte first
    const Bytes good = SectionWithSoftware(false, "Firmware 1.0", 13);
    const std::size_t ifd0 = 16, softwareEntry = ifd0 + 2 + 12;
    const struct { const char* what; std::size_t at; unsigned value; } cases[] = {
        {"no entries", ifd0, 0},
        {"257 entries", ifd0, 257},
        {"format 0", softwareEntry + 2, 0},
        {"format 13", softwareEntry + 2, 13},
        {"count above the section size", softwareEntry + 4, 0xFFF0},
        {"value past the end", softwareEntry + 8, static_cast<unsigned>(good.size() - 8 - 5)},
        {"IFD0 offset past the end", 12, 0xFFF0},
        {"tag renamed", softwareEntry, 0x0132},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes section = good;
        section[c.at] = static_cast<std::uint8_t>(c.value & 0xFF);
        section[c.at + 1] = static_cast<std::uint8_t>(c.value >> 8);
        const Bytes before = section;
        EXPECT_FALSE(StampSoftwareTag(section));
        EXPECT_EQ(section, before);
    }
    // Cut short anywhere before the end of the value: never a read or write past the end.
    const std::size_t valueEnd = *b.ValueOffsetInSection(good, kSoftware) + 13;
    for (std::size_t size = 0; size < valueEnd; ++size) {
        SCOPED_TRACE(size);
        Bytes section(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        const Bytes before = section;
        EXPECT_FALSE(StampSoftwareTag(section));
        EXPECT_EQ(section, before);
    }
}

}  // namespace
}  // namespace km::metadata
