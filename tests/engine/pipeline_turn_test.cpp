// Turns in the pipeline: the automatic turn by the Exif orientation, then the chosen mirror,
// flip or rotation and the preview's extra rotation, all judged on what the user sees.
#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "support/exif_builder.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::Bytes;

// The stored picture: four solid quadrants, so every turn and mirror shows in where they land.
constexpr int kStoredWidth = 48, kStoredHeight = 32;
constexpr std::array<std::uint32_t, 4> kQuadrants{0xE01010, 0x10C010, 0x1020E0, 0xF0F0F0};

std::uint32_t StoredColour(int x, int y) {
    return kQuadrants[(y < kStoredHeight / 2 ? 0 : 2) + (x < kStoredWidth / 2 ? 0 : 1)];
}

// Which stored pixel the Exif orientation puts at (X, Y) of the upright picture.
void StoredPixelShownAt(int orientation, int X, int Y, int& x, int& y) {
    const int w = kStoredWidth, h = kStoredHeight;
    switch (orientation) {
        case 2: x = w - 1 - X, y = Y; break;
        case 3: x = w - 1 - X, y = h - 1 - Y; break;
        case 4: x = X, y = h - 1 - Y; break;
        case 5: x = Y, y = X; break;
        case 6: x = Y, y = h - 1 - X; break;
        case 7: x = w - 1 - Y, y = h - 1 - X; break;
        case 8: x = w - 1 - Y, y = X; break;
        default: x = X, y = Y; break;
    }
}

// A JPEG of the stored picture whose Exif block carries orientation.
std::filesystem::path WriteTurnedJpeg(const km::test::TempFolder& folder, int orientation) {
    imaging::PhotoBuffer photo(kStoredWidth, kStoredHeight);
    for (int y = 0; y < kStoredHeight; ++y) {
        std::uint8_t* p = photo.RowData(kStoredHeight - 1 - y);
        for (int x = 0; x < kStoredWidth; ++x, p += 3) {
            const std::uint32_t rgb = StoredColour(x, y);
            p[0] = static_cast<std::uint8_t>(rgb), p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb >> 16);
        }
    }
    const auto plain = folder / ("plain-" + std::to_string(orientation) + ".jpg");
    EXPECT_TRUE(SaveResultImage(photo, plain, 0, 95));
    std::ifstream in(plain, std::ios::binary);
    const Bytes jpeg{std::istreambuf_iterator<char>(in), {}};
    km::test::ExifBuilder exif;
    exif.ifd0.push_back(exif.Short(0x0112, static_cast<std::uint16_t>(orientation)));
    const Bytes bytes = km::test::InsertAfterStart(
        jpeg, {km::test::MarkerSegmentFromData(0xE1, exif.Section())});
    const auto path = folder / ("turned-" + std::to_string(orientation) + ".jpg");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// What the user asked for after the automatic turn.
enum class Change { None, Mirror, Flip, Turn90, Turn180, Turn270 };

// The upright pixel that `change` (then extraQuarters clockwise) shows at (X, Y) of a W x H result.
void UprightPixelAt(Change change, int extraQuarters, int X, int Y, int W, int H, int& ux, int& uy) {
    // Undo the preview's clockwise quarters first: (X, Y) of a turned picture came from before it.
    for (int q = 0; q < extraQuarters; ++q) {
        const int beforeX = Y, beforeY = W - 1 - X;  // clockwise: before(x, y) shows at (h-1-y, x)
        std::swap(W, H);
        X = beforeX, Y = beforeY;
    }
    switch (change) {
        case Change::Mirror: ux = W - 1 - X, uy = Y; break;
        case Change::Flip: ux = X, uy = H - 1 - Y; break;
        case Change::Turn90: ux = Y, uy = W - 1 - X; break;
        case Change::Turn180: ux = W - 1 - X, uy = H - 1 - Y; break;
        case Change::Turn270: ux = H - 1 - Y, uy = X; break;
        case Change::None: ux = X, uy = Y; break;
    }
}

std::uint32_t ShownPixel(const imaging::PhotoBuffer& b, int x, int y) {
    const std::uint8_t* p = b.RowData(b.Height() - 1 - y) + x * 3;
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 48)
            return false;
    }
    return true;
}

class PipelineTurn : public ::testing::Test {
protected:
    PipelineTurn() {
        ResetOptions(options);
        options.resizeEnabled = 0;    // the stored size: quadrants stay where they are
        options.resizeAlgorithm = 3;  // no automatic sharpening
    }

    // Renders orientation's photo and checks every quadrant centre against the expectation.
    void Check(int orientation, Change change, int extraQuarters) {
        SCOPED_TRACE("orientation " + std::to_string(orientation) + ", change " +
                     std::to_string(static_cast<int>(change)) + ", preview quarters " +
                     std::to_string(extraQuarters));
        options.rotateEnabled = change != Change::None;
        options.rotation = change == Change::Mirror ? 1
                           : change == Change::Flip ? 2
                           : change == Change::Turn90 ? 90
                           : change == Change::Turn180 ? 180
                                                       : 270;
        converter.previewTurn = platform::TurnBy(90 * extraQuarters);
        Converter::Call call;
        call.source = WriteTurnedJpeg(folder, orientation);
        ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
        const imaging::PhotoBuffer& shown = converter.previewPicture;

        const bool uprightSwapped = orientation >= 5;
        const int uprightW = uprightSwapped ? kStoredHeight : kStoredWidth;
        const int uprightH = uprightSwapped ? kStoredWidth : kStoredHeight;
        const bool quarter = change == Change::Turn90 || change == Change::Turn270;
        const bool swapped = quarter != (extraQuarters % 2 == 1);
        ASSERT_EQ(shown.Width(), swapped ? uprightH : uprightW);
        ASSERT_EQ(shown.Height(), swapped ? uprightW : uprightH);
        for (const int qy : {1, 3}) {
            for (const int qx : {1, 3}) {
                const int X = shown.Width() * qx / 4, Y = shown.Height() * qy / 4;
                int ux = 0, uy = 0, sx = 0, sy = 0;
                UprightPixelAt(change, extraQuarters, X, Y, shown.Width(), shown.Height(), ux, uy);
                StoredPixelShownAt(orientation, ux, uy, sx, sy);
                EXPECT_TRUE(Near(ShownPixel(shown, X, Y), StoredColour(sx, sy)))
                    << "at " << X << "," << Y << ": " << std::hex << ShownPixel(shown, X, Y)
                    << " expected " << StoredColour(sx, sy);
            }
        }
    }

    km::test::TempFolder folder;
    ConversionOptions options;
    RunState run;
    Converter converter{options, run};
};

TEST_F(PipelineTurn, EveryOrientationIsShownUpright) {
    for (int orientation = 1; orientation <= 8; ++orientation) Check(orientation, Change::None, 0);
}

TEST_F(PipelineTurn, MirrorAndFlipActOnThePictureAsShownAfterTheAutomaticTurn) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        Check(orientation, Change::Mirror, 0);
        Check(orientation, Change::Flip, 0);
    }
}

TEST_F(PipelineTurn, ChosenRotationAddsToTheAutomaticTurn) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const Change turn : {Change::Turn90, Change::Turn180, Change::Turn270}) Check(orientation, turn, 0);
    }
}

TEST_F(PipelineTurn, PreviewRotationTurnsTheMirroredOrFlippedPicture) {
    for (const int orientation : {1, 5, 6, 7}) {
        for (const Change change : {Change::None, Change::Mirror, Change::Flip, Change::Turn90}) {
            Check(orientation, change, 1);
            Check(orientation, change, 3);
        }
    }
}

TEST_F(PipelineTurn, NoAutoRotateShowsTheStoredPicture) {
    options.noAutoRotate = 1;
    for (const int orientation : {3, 6, 7}) {
        options.rotateEnabled = 1;
        options.rotation = 1;
        Converter::Call call;
        call.source = WriteTurnedJpeg(folder, orientation);
        ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
        const imaging::PhotoBuffer& shown = converter.previewPicture;
        ASSERT_EQ(shown.Width(), kStoredWidth);
        // Mirrored stored picture: the top-left quadrant shows the stored top-right one.
        EXPECT_TRUE(Near(ShownPixel(shown, kStoredWidth / 4, kStoredHeight / 4), kQuadrants[1]));
        EXPECT_TRUE(Near(ShownPixel(shown, kStoredWidth * 3 / 4, kStoredHeight * 3 / 4), kQuadrants[2]));
    }
}

// With a frame and the kept length the size is worked out for the picture as finally shown:
// after the automatic turn and the preview's turn together.
TEST_F(PipelineTurn, FramedLengthFollowsEveryTurn) {
    skins::FrameSkin skin;
    const std::filesystem::path skins = std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin";
    skins::ReadFrameSkin(skin, skins / "basic_black.ini", skins, false);
    converter.frameSkin = skin;
    options.frameIndex = 1;
    options.resizeLength = 200;
    const struct { int orientation, previewQuarters; bool upright; } cases[] = {
        {1, 0, false}, {6, 0, true}, {8, 0, true}, {6, 1, false}, {5, 3, false}, {3, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation) + ", preview quarters " +
                     std::to_string(c.previewQuarters));
        converter.previewTurn = platform::TurnBy(90 * c.previewQuarters);
        Converter::Call call;
        call.source = WriteTurnedJpeg(folder, c.orientation);
        ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
        const imaging::Size canvas = converter.canvasSize, photo = converter.photoSize;
        EXPECT_EQ(c.upright ? canvas.height : canvas.width, 200);
        EXPECT_LT(c.upright ? canvas.width : canvas.height, 200);
        // The 3 : 2 picture stands the way it is shown, within a pixel.
        const int along = c.upright ? photo.height : photo.width, across = c.upright ? photo.width : photo.height;
        EXPECT_LE(std::abs(along * 2 - across * 3), 3) << photo.width << " x " << photo.height;
    }
}

}  // namespace
}  // namespace km::engine
