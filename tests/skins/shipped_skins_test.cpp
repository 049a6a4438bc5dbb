// The skins and the sample photo that ship in resources/: every definition reads as a usable
// skin, its bitmaps hold the pieces it names, and the artwork works the way the pieces are
// drawn (stretched edges stay the same along their length, tiled edges join without a seam).
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/graphics/image_decode.h"
#include "skins/frame_composition.h"
#include "skins/frame_skin.h"

namespace km::skins {
namespace {

namespace fs = std::filesystem;

const fs::path kSkinFolder = fs::path(KM_SOURCE_DIR) / "resources" / "skin" / "";

std::vector<fs::path> ShippedDefinitions() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kSkinFolder))
        if (entry.path().extension() == ".ini") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct Shipped {
    FrameSkin skin;
    std::vector<platform::Bitmap> bitmaps;  // one per orientation
};

std::vector<Shipped> ReadAll() {
    std::vector<Shipped> all;
    for (const fs::path& file : ShippedDefinitions()) {
        Shipped s;
        ReadFrameSkin(s.skin, file, kSkinFolder, false);
        for (int i = 0; i <= s.skin.direction && i < 2; ++i)
            s.bitmaps.push_back(platform::DecodeImageFile(s.skin.pieces[i].bitmapPath));
        all.push_back(std::move(s));
    }
    return all;
}

constexpr FramePiece kAllPieces[] = {FramePiece::UpLeft, FramePiece::UpMid,   FramePiece::UpRight,
                                     FramePiece::CtLeft, FramePiece::CtRight, FramePiece::BtLeft,
                                     FramePiece::BtMid,  FramePiece::BtRight};

// Mean difference of two pixel runs of the bitmap (colour and alpha), per channel.
struct PixelRun {
    int x, y, dx, dy, count;  // count pixels from (x, y) in steps (dx, dy)
};
double MeanDifference(const platform::Bitmap& b, PixelRun a, PixelRun c) {
    double sum = 0;
    for (int i = 0; i < a.count; ++i) {
        const std::uint32_t p = b.PixelArgb(a.x + i * a.dx, a.y + i * a.dy);
        const std::uint32_t q = b.PixelArgb(c.x + i * c.dx, c.y + i * c.dy);
        for (int shift = 0; shift < 32; shift += 8)
            sum += std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(q >> shift & 0xFF));
    }
    return sum / (4.0 * a.count);
}

// A column (across = false: a row) of piece r at offset i along the edge.
PixelRun Line(const PieceRect& r, bool alongX, int i) {
    return alongX ? PixelRun{r.left + i, r.top, 0, 1, r.height} : PixelRun{r.left, r.top + i, 1, 0, r.width};
}

TEST(ShippedSkins, EveryDefinitionIsUsableAndItsBitmapsHoldItsPieces) {
    const std::vector<fs::path> files = ShippedDefinitions();
    ASSERT_GE(files.size(), 9u);
    std::set<std::string> titles;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_TRUE(IsUsableSkin(file, kSkinFolder));
        FrameSkin skin;
        ReadFrameSkin(skin, file, kSkinFolder, false);
        EXPECT_FALSE(skin.title.empty());
        EXPECT_TRUE(titles.insert(skin.title).second) << "title used twice: " << skin.title;
        const bool transparent = skin.type != FrameType::Opaque;
        EXPECT_EQ(transparent, skin.version == "1.5");
        for (int i = 0; i <= skin.direction; ++i) {
            const FramePieces& p = skin.pieces[i];
            const platform::Bitmap bitmap = platform::DecodeImageFile(p.bitmapPath);
            ASSERT_FALSE(bitmap.IsEmpty()) << p.bitmapPath;
            // transparent kinds need their alpha; opaque ones are drawn without it
            EXPECT_EQ(bitmap.IsOpaque(), !transparent) << p.bitmapPath;
            for (const FramePiece piece : kAllPieces) {
                const PieceRect r = PieceSourceRect(p, piece);
                SCOPED_TRACE(static_cast<int>(piece));
                EXPECT_GT(r.width, 0);
                EXPECT_GT(r.height, 0);
                EXPECT_LE(r.left + r.width, bitmap.Width());
                EXPECT_LE(r.top + r.height, bitmap.Height());
            }
            // pieces cut at the bitmap's right and bottom edges (when they are reduced to their
            // minimum) must be the same pieces
            EXPECT_EQ(p.upLeft.width + p.upMid.width + p.upRight.width, bitmap.Width());
            EXPECT_EQ(p.upLeft.height + p.ctLeft.height + p.btLeft.height, bitmap.Height());
            EXPECT_EQ(p.ctRight.width, p.upRight.width);
            EXPECT_EQ(p.btMid.height, p.btRight.height);
            EXPECT_GE(p.extraSpace.x, 0);
            EXPECT_GE(p.extraSpace.y, 0);
            EXPECT_LT(p.picDrawPoint.x, bitmap.Width());
            EXPECT_LT(p.picDrawPoint.y, bitmap.Height());
            EXPECT_LE(p.picDrawPoint.x, p.extraSpace.x);
            EXPECT_LE(p.picDrawPoint.y, p.extraSpace.y);
        }
    }
}

TEST(ShippedSkins, TheFolderOffersEveryKindOfFrameAndTheSampleSkin) {
    int wide = 0, transparent = 0, fit = 0, tiled = 0, stretched = 0, basic = 0;
    for (const Shipped& s : ReadAll()) {
        wide += s.skin.direction == 1;
        transparent += s.skin.type == FrameType::Transparent;
        fit += s.skin.type == FrameType::TransparentFit;
        tiled += s.skin.pieces[0].stretchMode != 0;
        stretched += s.skin.pieces[0].stretchMode == 0;
        basic += s.skin.title.starts_with("[Basic] ");
    }
    EXPECT_GE(wide, 1);
    EXPECT_GE(transparent, 1);
    EXPECT_GE(fit, 1);
    EXPECT_GE(tiled, 1);
    EXPECT_GE(stretched, 1);
    EXPECT_GE(basic, 1);
    // the help text's sample: a soft shadow with a plain bitmap beside it
    const fs::path sample = kSkinFolder / "fshadow.ini";
    ASSERT_TRUE(IsUsableSkin(sample, kSkinFolder));
    FrameSkin skin;
    ReadFrameSkin(skin, sample, kSkinFolder, false);
    EXPECT_EQ(skin.type, FrameType::Opaque);
    EXPECT_EQ(skin.direction, 0);
    EXPECT_EQ(skin.pieces[0].bitmapPath.extension(), ".bmp");
}

// A stretched edge must not change along its length, or stretching smears it.
TEST(ShippedSkins, StretchedEdgesAreTheSameAllAlongThem) {
    for (const Shipped& s : ReadAll()) {
        if (s.skin.type == FrameType::TransparentFit) continue;  // drawn whole, not in pieces
        for (std::size_t i = 0; i < s.bitmaps.size(); ++i) {
            const FramePieces& p = s.skin.pieces[i];
            if (p.stretchMode != 0) continue;
            SCOPED_TRACE(s.skin.title);
            for (const FramePiece piece : {FramePiece::UpMid, FramePiece::BtMid, FramePiece::CtLeft, FramePiece::CtRight}) {
                const PieceRect r = PieceSourceRect(p, piece);
                const bool alongX = piece == FramePiece::UpMid || piece == FramePiece::BtMid;
                const int length = alongX ? r.width : r.height;
                for (int k = 1; k < length; ++k)
                    EXPECT_LE(MeanDifference(s.bitmaps[i], Line(r, alongX, 0), Line(r, alongX, k)), 0.5)
                        << "piece " << static_cast<int>(piece) << " at " << k;
            }
        }
    }
}

// A tiled edge starts right after its first corner, lies beside copies of itself, and, when
// the length is a whole number of copies, ends at the second corner: each join must be about
// as smooth as neighbouring lines inside the edge are. (Where a cut copy meets the second
// corner depends on the frame's length; that join is left to the eye.)
TEST(ShippedSkins, TiledEdgesJoinTheirCornersWithoutASeam) {
    int checked = 0;
    for (const Shipped& s : ReadAll()) {
        for (std::size_t i = 0; i < s.bitmaps.size(); ++i) {
            const FramePieces& p = s.skin.pieces[i];
            if (p.stretchMode == 0 || s.skin.type == FrameType::TransparentFit) continue;
            SCOPED_TRACE(s.skin.title);
            const platform::Bitmap& b = s.bitmaps[i];
            const struct {
                FramePiece first, edge, last;
                bool alongX;
            } rows[] = {{FramePiece::UpLeft, FramePiece::UpMid, FramePiece::UpRight, true},
                        {FramePiece::BtLeft, FramePiece::BtMid, FramePiece::BtRight, true},
                        {FramePiece::UpLeft, FramePiece::CtLeft, FramePiece::BtLeft, false},
                        {FramePiece::UpRight, FramePiece::CtRight, FramePiece::BtRight, false}};
            for (const auto& row : rows) {
                const PieceRect first = PieceSourceRect(p, row.first), edge = PieceSourceRect(p, row.edge),
                                last = PieceSourceRect(p, row.last);
                const int length = row.alongX ? edge.width : edge.height;
                const int firstLength = row.alongX ? first.width : first.height;
                // the edge's thickness against the corners: the run across the side
                const auto across = [&](const PieceRect& r, int k) {
                    PixelRun run = Line(r, row.alongX, k);
                    run.count = row.alongX ? edge.height : edge.width;
                    if (row.alongX && row.first == FramePiece::BtLeft) run.y = r.top + r.height - edge.height;
                    if (!row.alongX && row.first == FramePiece::UpRight) run.x = r.left + r.width - edge.width;
                    return run;
                };
                double inside = 0;
                for (int k = 1; k < length; ++k)
                    inside = std::max(inside, MeanDifference(b, across(edge, k - 1), across(edge, k)));
                const double allowed = inside + 1.0;
                SCOPED_TRACE(static_cast<int>(row.edge));
                EXPECT_LE(MeanDifference(b, across(first, firstLength - 1), across(edge, 0)), allowed);
                EXPECT_LE(MeanDifference(b, across(edge, length - 1), across(edge, 0)), allowed);
                EXPECT_LE(MeanDifference(b, across(edge, length - 1), across(last, 0)), allowed);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

// The frames are sized for photos of the common 640-pixel resize: drawn around one, landscape
// or portrait, every piece keeps its natural size, so no frame is shrunk or cut.
TEST(ShippedSkins, FramesKeepTheirNaturalSizeAroundA640PixelPhoto) {
    for (const Shipped& s : ReadAll()) {
        SCOPED_TRACE(s.skin.title);
        for (const auto& [width, height] : {std::pair{640, 427}, std::pair{427, 640}}) {
            const FrameLayout layout = LayoutFrameAround(s.skin, width, height, false);
            EXPECT_FALSE(layout.piecesReduced) << width << "x" << height;
            EXPECT_EQ(layout.scaleX, 1.0f) << width << "x" << height;
            EXPECT_EQ(layout.scaleY, 1.0f) << width << "x" << height;
            const FramePieces& p = PiecesFor(s.skin, layout.orientation);
            EXPECT_EQ(layout.canvasWidth, width + p.extraSpace.x);
            EXPECT_EQ(layout.canvasHeight, height + p.extraSpace.y);
        }
    }
}

// The frame page's sample photo: a JPEG of about 130 x 130 pixels beside the program.
TEST(ShippedSkins, SamplePhotoIsASmallJpeg) {
    std::ifstream file(fs::path(KM_SOURCE_DIR) / "resources" / "kelvaMIRON.jpg", std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(bytes.size(), 4u);
    ASSERT_EQ(bytes[0], 0xFF);
    ASSERT_EQ(bytes[1], 0xD8);
    int width = 0, height = 0;
    for (std::size_t at = 2; at + 9 < bytes.size();) {  // walk the marker segments to the frame header
        if (bytes[at] != 0xFF) break;
        const int marker = bytes[at + 1];
        const std::size_t length = bytes[at + 2] << 8 | bytes[at + 3];
        if (marker >= 0xC0 && marker <= 0xC2) {
            height = bytes[at + 5] << 8 | bytes[at + 6];
            width = bytes[at + 7] << 8 | bytes[at + 8];
            break;
        }
        at += 2 + length;
    }
    EXPECT_GE(width, 100);
    EXPECT_LE(width, 160);
    EXPECT_GE(height, 100);
    EXPECT_LE(height, 160);
}

}  // namespace
}  // namespace km::skins
