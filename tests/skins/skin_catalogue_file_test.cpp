/*
 * Tests the skin catalogue's byte layout. EncodeCatalogue writes a 20-byte header, then one
 * 520-byte field per unusable definition name, then one 3868-byte record per skin.
 * DecodeCatalogueHeader, DecodeUnusableName and DecodeCatalogueRecord read those parts back, and a
 * record stores file names without their folder. The helpers read little-endian numbers and
 * zero-ended UTF-16LE text directly from the bytes, so the offsets are checked without relying on
 * the decoders.
 */
#include "skins/skin_catalogue_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace km::skins {
namespace {

namespace layout = catalogue_layout;

// The top byte is cast before shifting by 24. Shifted as an int, a byte of 0x80 or more would
// overflow.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// The UTF-16LE units starting at offset, up to the first zero.
std::u16string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::u16string text;
    // The condition i + 1 < size stops at the buffer's end when no zero unit comes, and ignores an
    // odd last byte.
    for (std::size_t i = offset; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        text += unit;
    }
    return text;
}

// This does no bounds check, so callers keep offset + size within bytes.
bool AllZero(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size) {
    for (std::size_t i = offset; i < offset + size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

// Piece i gets {seed + 2i, seed + 2i + 1}; with seed 10 that is upLeft {10, 11} and btRight {24,
// 25}. extraSpace.y is made negative so its sign is tested, and stretchMode is seed + 1.
FramePieces MakePieces(const std::filesystem::path& bitmap, int seed) {
    FramePieces p;
    p.bitmapPath = bitmap;
    PieceSize* sizes[] = {&p.upLeft, &p.upMid,  &p.upRight, &p.ctLeft,
                          &p.ctRight, &p.btLeft, &p.btMid,   &p.btRight};
    for (int i = 0; i < 8; ++i) *sizes[i] = {seed + 2 * i, seed + 2 * i + 1};
    p.extraSpace = {seed + 100, -(seed + 101)};
    p.picDrawPoint = {seed + 200, seed + 201};
    p.stretchMode = seed + 1;
    return p;
}

// A landscape/portrait transparent_fit skin whose every number differs from the others.
FrameSkin MakeTwoWaySkin(const std::filesystem::path& folder) {
    FrameSkin skin;
    skin.version = "1.5";
    skin.title = "Gold 금";
    skin.direction = 1;
    skin.type = FrameType::TransparentFit;
    skin.definitionPath = folder / "gold.ini";
    skin.pieces[0] = MakePieces(folder / "gold_h.bmp", 10);
    skin.pieces[1] = MakePieces(folder / "gold_v.png", 40);
    return skin;
}

TEST(CatalogueFile, FieldsLandAtTheirOffsets) {
    const std::filesystem::path folder = "/skins/here";
    FrameSkin none;
    none.title = "No Frame";
    const std::vector<FrameSkin> records = {none, MakeTwoWaySkin(folder)};
    const std::vector<std::string> unusable = {"broken.ini"};
    // The two distinct multi-byte values show that header words are stored low byte first.
    const auto bytes =
        EncodeCatalogue({3, 0x01020304, 0xA0B0C0D0, 99, 99}, unusable, records);

    // The total is the header, plus one unusable-name field, plus two records.
    ASSERT_EQ(bytes.size(), 20u + 520u + 2u * 3868u);
    EXPECT_EQ(U32At(bytes, 0), 3u);
    EXPECT_EQ(U32At(bytes, 4), 0x01020304u);
    EXPECT_EQ(U32At(bytes, 8), 0xA0B0C0D0u);
    EXPECT_EQ(U32At(bytes, 12), 2u);  // counts come from the lists, not the given header
    EXPECT_EQ(U32At(bytes, 16), 1u);
    EXPECT_EQ(TextAt(bytes, 20), u"broken.ini");
    // "broken.ini" fills 20 bytes, and the rest of the 520-byte field is zero padding.
    EXPECT_TRUE(AllZero(bytes, 20 + 20, 500));

    const std::size_t r0 = 540;
    EXPECT_EQ(TextAt(bytes, r0 + 32), u"No Frame");
    // With direction 0 and the default type, everything from the direction field at 544 onward
    // encodes as zeros.
    EXPECT_TRUE(AllZero(bytes, r0 + 544, 3868 - 544));

    const std::size_t r1 = r0 + 3868;
    EXPECT_EQ(TextAt(bytes, r1 + 0), u"1.5");
    EXPECT_EQ(TextAt(bytes, r1 + 32), u"Gold \uAE08");
    EXPECT_EQ(U32At(bytes, r1 + 544), 1u);
    // The type is a two-byte field, and TransparentFit is stored as 2.
    EXPECT_EQ(bytes[r1 + 548], 2);
    EXPECT_EQ(bytes[r1 + 549], 0);
    EXPECT_EQ(TextAt(bytes, r1 + 550), u"gold.ini");  // the folder is not stored
    EXPECT_EQ(U32At(bytes, r1 + 1592), 0u);           // bitmaps-loaded flag
    EXPECT_EQ(TextAt(bytes, r1 + 1596), u"gold_h.bmp");
    // Orientation 0's block starts at 1596 with its bitmap name, and its numbers begin 1040 bytes
    // in. The next block at 2728 is 1132 bytes later.
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1040), 10u);   // upLeft width
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1044), 11u);   // upLeft height
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1096), 24u);   // btRight width
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1104), 110u);  // extraSpace x
    // A negative value is stored as its two's-complement bits.
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1108), static_cast<std::uint32_t>(-111));
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1112), 210u);  // picDrawPoint x
    EXPECT_EQ(U32At(bytes, r1 + 1596 + 1120), 11u);   // stretchMode
    EXPECT_TRUE(AllZero(bytes, r1 + 1596 + 1124, 8));
    EXPECT_EQ(TextAt(bytes, r1 + 2728), u"gold_v.png");
    EXPECT_EQ(U32At(bytes, r1 + 2728 + 1040), 40u);
    EXPECT_EQ(U32At(bytes, r1 + 2728 + 1120), 41u);
    EXPECT_TRUE(AllZero(bytes, r1 + 3860, 8));
}

// The record is written under one folder and decoded with another. The paths must come back under
// the folder given to the decoder, since only file names are stored.
TEST(CatalogueFile, RecordsReadBackWithTheFolderInFront) {
    const std::filesystem::path written = "/old/place";
    const std::filesystem::path folder = "/new/place";
    FrameSkin oneWay = MakeTwoWaySkin(written);
    oneWay.direction = 0;
    oneWay.type = FrameType::Transparent;
    oneWay.pieces[1] = MakePieces(written / "ignored.bmp", 70);  // not stored for direction 0
    const std::vector<FrameSkin> records = {FrameSkin{}, MakeTwoWaySkin(written), oneWay};
    const auto bytes = EncodeCatalogue({}, {}, records);

    FrameSkin expectedOneWay = oneWay;
    expectedOneWay.definitionPath = folder / "gold.ini";
    expectedOneWay.pieces[0].bitmapPath = folder / "gold_h.bmp";
    expectedOneWay.pieces[1] = FramePieces{};
    const std::vector<FrameSkin> expected = {FrameSkin{}, MakeTwoWaySkin(folder), expectedOneWay};
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        // There are no unusable names, so record i starts straight after the 20-byte header.
        const auto span = std::span(bytes).subspan(20 + i * 3868, 3868);
        const auto decoded = DecodeCatalogueRecord(span, folder);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, expected[i]);
    }
    EXPECT_EQ(DecodeCatalogueHeader(bytes), (CatalogueHeader{0, 0, 0, 3, 0}));
}

// The definition name alone is stored. Cut to 520 units, its terminator lands in bytes 1040 and
// 1041 of the field, which makes the field 1042 bytes and ends it at 1592.
TEST(CatalogueFile, LongTextsAreCutToTheirFieldWithItsTerminator) {
    FrameSkin skin;
    skin.title = std::string(254, 'a').append("\xF0\x9F\x98\x80").append("zz");  // a pair at units 254-255
    skin.version = std::string(40, '9');
    skin.definitionPath = "/f/" + std::string(600, 'd') + ".ini";
    const auto bytes = EncodeCatalogue({}, {}, std::vector<FrameSkin>{skin});
    const std::size_t r = 20;
    EXPECT_EQ(TextAt(bytes, r + 0), std::u16string(15, u'9'));
    // 255 units fit; the pair would need units 254 and 255, so it is left out whole.
    EXPECT_EQ(TextAt(bytes, r + 32), std::u16string(254, u'a'));
    EXPECT_EQ(TextAt(bytes, r + 550).size(), 520u);
    EXPECT_EQ(bytes[r + 550 + 1040], 0);
    EXPECT_EQ(bytes[r + 550 + 1041], 0);
}

// Each case corrupts one field of a record that decodes correctly. Writing 0xFF into byte 547, the
// top byte of the four-byte direction, makes it negative, and 0x80 at 549 does the same for the
// type. Names with parent steps or separators, and absolute paths, must be refused.
TEST(CatalogueFile, HostileRecordsAreRefused) {
    const auto good = EncodeCatalogue({}, {}, std::vector<FrameSkin>{MakeTwoWaySkin("/x")});
    const std::vector<std::uint8_t> record(good.begin() + 20, good.end());
    ASSERT_TRUE(DecodeCatalogueRecord(record, "/y"));

    const auto putText = [](std::vector<std::uint8_t>& bytes, std::size_t offset,
                            std::u16string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes[offset + 2 * i] = static_cast<std::uint8_t>(text[i]);
            bytes[offset + 2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
        }
        // A zero unit follows the text so the rest of the old name is not read with it.
        bytes[offset + 2 * text.size()] = bytes[offset + 2 * text.size() + 1] = 0;
    };
    const struct {
        const char* what;
        std::size_t offset;
        std::u16string text;       // written as a text when not empty
        std::uint8_t firstByte;    // otherwise this byte is written at offset
    } cases[] = {
        {"direction 2", 544, u"", 2},
        {"direction -1", 547, u"", 0xFF},
        {"type 3", 548, u"", 3},
        {"type negative", 549, u"", 0x80},
        {"definition leaves the folder", 550, u"../../etc/passwd", 0},
        {"definition is ..", 550, u"..", 0},
        {"bitmap in a subfolder", 1596, u"a/b.bmp", 0},
        {"portrait bitmap elsewhere", 2728, u"/tmp/x.bmp", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bad = record;
        if (!c.text.empty()) putText(bad, c.offset, c.text);
        else bad[c.offset] = c.firstByte;
        EXPECT_FALSE(DecodeCatalogueRecord(bad, "/y"));
    }
    // Only a span of exactly 3868 bytes decodes.
    for (const std::size_t size : {0u, 3867u, 3869u}) {
        std::vector<std::uint8_t> resized = record;
        resized.resize(size);
        EXPECT_FALSE(DecodeCatalogueRecord(resized, "/y")) << size;
    }
}

// A name field must be 520 bytes holding a plain file name. Empty, ".", ".." and names with "/"
// are refused, as are a 519-byte field and a header shorter than 20 bytes.
TEST(CatalogueFile, UnusableNamesMustBePlainFileNames) {
    const struct {
        std::u16string name;
        bool accepted;
    } cases[] = {{u"silver.ini", true}, {u"\uC740.ini", true}, {u"", false},
                 {u"..", false},        {u".", false},         {u"sub/x.ini", false}};
    for (const auto& c : cases) {
        std::vector<std::uint8_t> field(520);
        for (std::size_t i = 0; i < c.name.size(); ++i) {
            field[2 * i] = static_cast<std::uint8_t>(c.name[i]);
            field[2 * i + 1] = static_cast<std::uint8_t>(c.name[i] >> 8);
        }
        EXPECT_EQ(DecodeUnusableName(field).has_value(), c.accepted);
    }
    EXPECT_EQ(DecodeUnusableName(std::vector<std::uint8_t>(519, 'a')), std::nullopt);
    EXPECT_FALSE(DecodeCatalogueHeader(std::vector<std::uint8_t>(19)));
}

}  // namespace
}  // namespace km::skins
