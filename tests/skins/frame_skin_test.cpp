/*
 * Tests the frame-skin reader. IsUsableSkin decides whether a definition file and the bitmaps it
 * names can be used. ReadFrameSkin fills a FrameSkin record from the definition's INI-style
 * sections, either fully or with only the piece values. PieceSourceRect places each of the eight
 * pieces inside the bitmap from their sizes alone. Each test writes its files into its own
 * TempFolder, so no case sees another case's files.
 */
#include "skins/frame_skin.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::skins {
namespace {

using km::test::TempFolder;

// The skin folder path with its trailing separator, as the program keeps it.
std::filesystem::path InFolder(const TempFolder& folder, const std::string& name) {
    // Joining with "/" rather than operator/ keeps the separator when name is empty, so
    // InFolder(folder, "") is the folder path ending in a separator.
    return std::filesystem::path(folder.Path().string() + "/" + name);
}

// A direction 0, version 1.5 definition that sets every [Skin] and [Make] key. Direction0Pieces is
// its expected parse, so the two must be changed together.
constexpr const char* kDirection0 =
    "[Info]\nver=1.5\ntitle=Wood\ndirection=0\ntype=transparent\n"
    "[Skin]\nfile=wood.bmp\nupleft=10 11\nupmid=12 13\nupright=14 15\nctleft=16 17\n"
    "ctright=18 19\nbtleft=20 21\nbtmid=22 23\nbtright=24 25\n"
    "[Make]\nstretch_mode=1\nextraspace=40 50\npic_drawpt=20 25\n";

// bitmapPath is expected to be the skin folder joined to the file key, and the sizes are copied
// from kDirection0 key by key.
FramePieces Direction0Pieces(const TempFolder& folder) {
    FramePieces pieces;
    pieces.bitmapPath = InFolder(folder, "wood.bmp");
    pieces.upLeft = {10, 11}, pieces.upMid = {12, 13}, pieces.upRight = {14, 15};
    pieces.ctLeft = {16, 17}, pieces.ctRight = {18, 19};
    pieces.btLeft = {20, 21}, pieces.btMid = {22, 23}, pieces.btRight = {24, 25};
    pieces.stretchMode = 1, pieces.extraSpace = {40, 50}, pieces.picDrawPoint = {20, 25};
    return pieces;
}

// The cases accept versions 1, 1.0, 1.5 and the quoted "1.50", and refuse 1.2, 2, text and empty
// versions. Direction 1 needs both [Skin-Horz] and [Skin-Vert] bitmaps; the common [Skin] section
// alone does not satisfy it.
TEST(IsUsableSkin, NeedsVersionOneOrOneAndAHalfADirectionAndItsBitmaps) {
    const struct {
        const char* name;
        std::string definition;
        std::vector<std::string> bitmaps;
        bool usable;
    } cases[] = {
        {"1", "[Info]\nver=1\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, true},
        {"1.0", "[Info]\nver=1.0\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, true},
        {"1.5", "[Info]\nver=1.5\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, true},
        {"1.50", "[Info]\nver=\"1.50\"\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, true},
        {"1.2", "[Info]\nver=1.2\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"2", "[Info]\nver=2\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"text version", "[Info]\nver=one\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"empty version", "[Info]\nver=\ndirection=0\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"no direction", "[Info]\nver=1\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"no Info", "[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"bitmap missing", "[Info]\nver=1\ndirection=0\n[Skin]\nfile=a.bmp", {}, false},
        {"no file key", "[Info]\nver=1\ndirection=0\n[Skin]\nupleft=1 1", {"a.bmp"}, false},
        {"file is a folder", "[Info]\nver=1\ndirection=0\n[Skin]\nfile=sub", {"sub/a.bmp"},
         false},
        {"Windows separator", "[Info]\nver=1\ndirection=0\n[Skin]\nfile=sub\\a.bmp",
         {"sub/a.bmp"}, true},
        {"both orientations",
         "[Info]\nver=1.5\ndirection=1\n[Skin-Horz]\nfile=h.bmp\n[Skin-Vert]\nfile=v.bmp",
         {"h.bmp", "v.bmp"}, true},
        {"portrait bitmap missing",
         "[Info]\nver=1.5\ndirection=1\n[Skin-Horz]\nfile=h.bmp\n[Skin-Vert]\nfile=v.bmp",
         {"h.bmp"}, false},
        {"landscape bitmap missing",
         "[Info]\nver=1.5\ndirection=1\n[Skin-Horz]\nfile=h.bmp\n[Skin-Vert]\nfile=v.bmp",
         {"v.bmp"}, false},
        {"direction 1 with the common section only",
         "[Info]\nver=1\ndirection=1\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
        {"direction 2", "[Info]\nver=1\ndirection=2\n[Skin]\nfile=a.bmp", {"a.bmp"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto definition = folder.Write("skin.ini", c.definition);
        // The bitmaps hold only "BM", and the usable cases still pass, so IsUsableSkin must not
        // require an image it can decode.
        for (const std::string& bitmap : c.bitmaps) folder.Write(bitmap, "BM");
        EXPECT_EQ(IsUsableSkin(definition, folder.Path()), c.usable);
    }
    // A definition that does not exist counts as unusable and is not an error.
    TempFolder empty;
    EXPECT_FALSE(IsUsableSkin(empty / "missing.ini", empty.Path()));
}

// A FIFO opened for reading blocks until a writer appears. WatchedFifo records any such open, so
// the test can show that a FIFO definition or bitmap is turned down before any read.
TEST(IsUsableSkin, FifosAsDefinitionOrBitmapAreRefusedWithoutBeingOpened) {
    TempFolder folder;
    const km::test::WatchedFifo definition(folder / "fifo.ini"), bitmap(folder / "wood.bmp");
    ASSERT_TRUE(definition.Made() && bitmap.Made());
    // This definition is usable in every respect except that its bitmap is the FIFO.
    const auto usable = folder.Write("wood.ini", kDirection0);  // names wood.bmp, the FIFO
    EXPECT_FALSE(IsUsableSkin(definition.Path(), InFolder(folder, "")));
    EXPECT_FALSE(IsUsableSkin(usable, InFolder(folder, "")));
    FrameSkin skin;
    // Reading the FIFO definition must leave an empty record (direction 0, no title) rather than
    // hang.
    ReadFrameSkin(skin, definition.Path(), InFolder(folder, ""), false);
    EXPECT_EQ(skin.direction, 0);
    EXPECT_TRUE(skin.title.empty());
    EXPECT_FALSE(definition.WasOpenedForReading());
    EXPECT_FALSE(bitmap.WasOpenedForReading());
}

// The title and pieces[1] are set beforehand so the comparison shows that a full read clears
// values left by an earlier use of the record.
TEST(ReadFrameSkin, FullReadOfACommonFrame) {
    TempFolder folder;
    const auto definition = folder.Write("wood.ini", kDirection0);
    FrameSkin skin;
    skin.title = "left over";
    skin.pieces[1].upLeft = {9, 9};
    ReadFrameSkin(skin, definition, folder.Path(), false);

    FrameSkin expected;
    expected.version = "1.5";
    expected.title = "Wood";
    expected.direction = 0;
    expected.type = FrameType::Transparent;
    expected.definitionPath = definition;
    expected.pieces[0] = Direction0Pieces(folder);
    EXPECT_EQ(skin, expected);  // pieces[1] cleared too
}

TEST(ReadFrameSkin, DirectionOneReadsTheLandscapeAndPortraitSections) {
    TempFolder folder;
    const auto definition = folder.Write(
        "two.ini",
        "[Info]\nver=1\ntitle=Two\ndirection=1\n"
        "[Skin]\nfile=common.bmp\nupleft=99 99\n[Make]\nstretch_mode=9\n"
        "[Skin-Horz]\nfile=h.png\nupleft=1 2\nbtright=3 4\n[Make-Horz]\nextraspace=5 6\n"
        "[Skin-Vert]\nfile=v.png\nupmid=7 8\n[Make-Vert]\nstretch_mode=1\npic_drawpt=9 10\n");
    FrameSkin skin;
    ReadFrameSkin(skin, definition, folder.Path(), false);
    EXPECT_EQ(skin.direction, 1);
    FramePieces horizontal, vertical;
    horizontal.bitmapPath = InFolder(folder, "h.png");
    horizontal.upLeft = {1, 2}, horizontal.btRight = {3, 4}, horizontal.extraSpace = {5, 6};
    vertical.bitmapPath = InFolder(folder, "v.png");
    vertical.upMid = {7, 8}, vertical.stretchMode = 1, vertical.picDrawPoint = {9, 10};
    EXPECT_EQ(skin.pieces[0], horizontal);
    EXPECT_EQ(skin.pieces[1], vertical);
}

// In these cases type is read for versions 1.5 and 2 but not for 1 or 1.2. Letter case,
// surrounding spaces and quotes are ignored. "transparent fit" with a space, or no type line at
// all, gives Opaque.
TEST(ReadFrameSkin, TypeIsReadFromVersionOneAndAHalfOnAnyLetterCase) {
    const struct { const char* ver; const char* typeLine; FrameType expected; } cases[] = {
        {"1.5", "type=transparent", FrameType::Transparent},
        {"1.5", "type=TRANSPARENT_Fit", FrameType::TransparentFit},
        {"1.5", "type = \"transparent_fit\" ", FrameType::TransparentFit},
        {"2", "type=transparent", FrameType::Transparent},
        {"1", "type=transparent", FrameType::Opaque},
        {"1.2", "type=transparent_fit", FrameType::Opaque},
        {"1.5", "type=transparent fit", FrameType::Opaque},
        {"1.5", "", FrameType::Opaque},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ver) + " " + c.typeLine);
        TempFolder folder;
        const auto definition = folder.Write(
            "t.ini", std::string("[Info]\nver=") + c.ver + "\ndirection=0\n" + c.typeLine + "\n");
        FrameSkin skin;
        ReadFrameSkin(skin, definition, folder.Path(), false);
        EXPECT_EQ(skin.type, c.expected);
    }
}

// full is the result of a full read. overFiveSix is the result of a pieces-only read over a record
// preset to {5, 6}, showing which parts the scan assigned. For example, "10,20" stops after 10, so
// the height is 0 on a full read but keeps 6 on the second. "- 5" reads nothing because the sign
// is not followed by a digit. Out-of-range values are held at INT_MAX and INT_MIN.
TEST(ReadFrameSkin, NumbersParseAsScanfReadsThem) {
    const struct { const char* value; PieceSize full; PieceSize overFiveSix; } cases[] = {
        {"10 20", {10, 20}, {10, 20}},
        {" -3\t+4 junk", {-3, 4}, {-3, 4}},
        {"10,20", {10, 0}, {10, 6}},  // a comma stops the scan after the first number
        {"10", {10, 0}, {10, 6}},
        {"7x 8", {7, 0}, {7, 6}},
        {"abc", {0, 0}, {5, 6}},
        {"- 5", {0, 0}, {5, 6}},
        {"", {0, 0}, {5, 6}},
        {"99999999999 -99999999999", {INT_MAX, INT_MIN}, {INT_MAX, INT_MIN}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TempFolder folder;
        const auto definition = folder.Write(
            "n.ini", std::string("[Info]\nver=1\ndirection=0\n[Skin]\nupleft=") + c.value +
                         "\n[Make]\npic_drawpt=" + c.value + "\nstretch_mode=" + c.value + "\n");
        FrameSkin skin;
        ReadFrameSkin(skin, definition, folder.Path(), false);
        EXPECT_EQ(skin.pieces[0].upLeft, c.full);
        // pic_drawpt and stretch_mode are given the same text, so they must parse like upleft;
        // stretchMode takes only the first number.
        EXPECT_EQ(skin.pieces[0].picDrawPoint, (FramePoint{c.full.width, c.full.height}));
        EXPECT_EQ(skin.pieces[0].stretchMode, c.full.width);

        // These presets show which fields the second read overwrites. picDrawPoint is not checked
        // after the second read because it was not preset.
        skin.pieces[0].upLeft = {5, 6};
        skin.pieces[0].stretchMode = 5;
        ReadFrameSkin(skin, definition, folder.Path(), true);
        EXPECT_EQ(skin.pieces[0].upLeft, c.overFiveSix);
        EXPECT_EQ(skin.pieces[0].stretchMode, c.overFiveSix.width);
    }
}

// A pieces-only read puts back every piece value from the file, including extraSpace, while the
// title, type and definitionPath set after the first read survive.
TEST(ReadFrameSkin, PiecesOnlyRestoresSizesAndLeavesTheInfoValues) {
    TempFolder folder;
    const auto definition = folder.Write("wood.ini", kDirection0);
    FrameSkin skin;
    ReadFrameSkin(skin, definition, folder.Path(), false);
    // What drawing does to a record: edges shrunk to 1; the Info values are not the file's.
    skin.pieces[0].upMid.width = 1, skin.pieces[0].ctLeft.height = 1;
    skin.pieces[0].extraSpace = {1, 1};
    skin.title = "Renamed";
    skin.type = FrameType::Opaque;
    skin.definitionPath = "elsewhere.ini";

    ReadFrameSkin(skin, definition, folder.Path(), true);
    EXPECT_EQ(skin.pieces[0], Direction0Pieces(folder));
    EXPECT_EQ(skin.title, "Renamed");
    EXPECT_EQ(skin.type, FrameType::Opaque);
    EXPECT_EQ(skin.definitionPath, "elsewhere.ini");
    // Direction 0 reads one orientation, so pieces[1] stays at its default.
    EXPECT_EQ(skin.pieces[1], FramePieces{});  // direction 0 reads one orientation
}

// Even with no file, definitionPath is kept. The empty file key joined to the folder leaves the
// folder path with its trailing separator as the bitmap path.
TEST(ReadFrameSkin, AMissingFileGivesAClearedRecord) {
    TempFolder folder;
    FrameSkin skin;
    skin.title = "old";
    skin.pieces[0].upLeft = {3, 3};
    ReadFrameSkin(skin, folder / "missing.ini", folder.Path(), false);
    FrameSkin expected;
    expected.definitionPath = folder / "missing.ini";
    expected.pieces[0].bitmapPath = InFolder(folder, "");
    EXPECT_EQ(skin, expected);
}

// The version is cut to 15 characters and the title to 255. The type is still recognised, so the
// long version still counts as 1.5.
TEST(ReadFrameSkin, TextsAreCutToTheirFields) {
    TempFolder folder;
    const auto definition = folder.Write(
        "long.ini", "[Info]\nver=1.50000000000000000000\ndirection=0\ntype=transparent\ntitle=" +
                        std::string(300, 't') + "\n");
    FrameSkin skin;
    ReadFrameSkin(skin, definition, folder.Path(), false);
    EXPECT_EQ(skin.version, "1.5000000000000");
    EXPECT_EQ(skin.title, std::string(255, 't'));
    EXPECT_EQ(skin.type, FrameType::Transparent);
}

// The top row runs left to right from x 0. CtLeft sits under UpLeft, and CtRight shares UpRight's
// x and sits under it. BtLeft sits below UpLeft and CtLeft. BtMid starts at btLeft.width, at
// height upMid.height + ctLeft.height, which is 13 + 17 = 30. BtRight is at x 20 + 22 = 42 and y
// 15 + 19 = 34.
TEST(PieceSourceRect, PiecesLieWhereTheirSizesPutThem) {
    TempFolder folder;
    const FramePieces p = Direction0Pieces(folder);  // widths 10..24 even, heights 11..25 odd
    const struct { FramePiece piece; PieceRect rect; } cases[] = {
        {FramePiece::UpLeft, {0, 0, 10, 11}},
        {FramePiece::UpMid, {10, 0, 12, 13}},
        {FramePiece::UpRight, {10 + 12, 0, 14, 15}},
        {FramePiece::CtLeft, {0, 11, 16, 17}},
        {FramePiece::CtRight, {10 + 12, 15, 18, 19}},
        {FramePiece::BtLeft, {0, 11 + 17, 20, 21}},
        {FramePiece::BtMid, {20, 13 + 17, 22, 23}},
        {FramePiece::BtRight, {20 + 22, 15 + 19, 24, 25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.piece));
        EXPECT_EQ(PieceSourceRect(p, c.piece), c.rect);
    }
}

// Traced: UpRight's left is INT_MAX + 24, held at INT_MAX. BtLeft's top is 24 + INT_MAX, held at
// INT_MAX. BtMid's top is INT_MIN + INT_MAX = -1 with no clamp needed. BtRight's left is INT_MIN +
// -5, held at INT_MIN.
TEST(PieceSourceRect, PositionsPastTheIntRangeAreHeldAtItsLimits) {
    // The reader holds each size at the int limits; their sums must not wrap round.
    TempFolder folder;
    const auto definition = folder.Write(
        "huge.ini", "[Info]\nver=1.0\ndirection=0\n[Skin]\nfile=f.bmp\n"
                    "upleft=99999999999 24\nupmid=24 -99999999999\nupright=1 2\n"
                    "ctleft=3 99999999999\nctright=1 1\nbtleft=-99999999999 1\nbtmid=-5 1\nbtright=1 1\n");
    FrameSkin skin;
    ReadFrameSkin(skin, definition, folder.Path(), false);
    const FramePieces& p = skin.pieces[0];
    // Stops here unless the reader saturated the size, since the later sums all start from that
    // INT_MAX.
    ASSERT_EQ(p.upLeft.width, INT_MAX);
    const struct { FramePiece piece; int left, top; } cases[] = {
        {FramePiece::UpRight, INT_MAX, 0},
        {FramePiece::CtRight, INT_MAX, 2},
        {FramePiece::BtLeft, 0, INT_MAX},
        {FramePiece::BtMid, INT_MIN, -1},
        {FramePiece::BtRight, INT_MIN, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.piece));
        const PieceRect rect = PieceSourceRect(p, c.piece);
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
    }
}

}  // namespace
}  // namespace km::skins
