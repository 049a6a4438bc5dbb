#include "support/test_paths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/batch_run.h"
#include "engine/run_wording.h"
#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "engine/run_texts.h"
#include "engine/text_format.h"
#include "skins/skin_folder.h"
#include "support/pictures.h"
#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

const std::filesystem::path kSkins = std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin";

class PipelineFrame : public ::testing::Test {
protected:
    PipelineFrame() {
        ResetOptions(options);
        options.resizeLength = 320;
        skins::FrameSkin skin;
        skins::ReadFrameSkin(skin, kSkins / "wood_walnut.ini", kSkins, false);
        converter.frameSkin = skin;
        options.frameIndex = 1;
        source = km::test::WritePicture(folder / "in.png", 400, 300, 2);
    }
    ConvertResult Preview() {
        Converter::Call call;
        call.source = source;
        return converter.ConvertOneFile(call);
    }
    km::test::TempFolder folder;
    ConversionOptions options;
    RunState run;
    Converter converter{options, run};
    std::filesystem::path source;
};

TEST_F(PipelineFrame, KeptLengthIncludesTheFrame) {
    ASSERT_EQ(Preview(), ConvertResult::Converted);
    EXPECT_EQ(converter.canvasSize.width, 320);  // the long side is the resize length, frame included
    EXPECT_LT(converter.photoSize.width, 320);
    EXPECT_GT(converter.canvasSize.height, converter.photoSize.height);
}

TEST_F(PipelineFrame, WithoutKeepingTheFrameIsAddedAround) {
    options.keepResizeValue = 0;
    ASSERT_EQ(Preview(), ConvertResult::Converted);
    EXPECT_EQ(converter.photoSize, (imaging::Size{320, 240}));
    EXPECT_GT(converter.canvasSize.width, 320);
    EXPECT_GT(converter.canvasSize.height, 240);
}

TEST_F(PipelineFrame, RerenderKeepsTheFrame) {
    ASSERT_EQ(Preview(), ConvertResult::Converted);
    const imaging::PhotoBuffer first = converter.previewPicture;
    Converter::Call rerender;
    rerender.rerender = true;
    ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);
    EXPECT_EQ(converter.previewPicture, first);
}

// The preview's rotate buttons turn a framed photo: the size inside the frame is worked out for
// the turned shape, so the 4 : 3 photo stands upright at 3 : 4, not cut to a square.
TEST_F(PipelineFrame, PreviewRotationFramesTheTurnedShape) {
    for (const bool rerender : {false, true}) {
        SCOPED_TRACE(rerender ? "re-render after a preview" : "preview");
        converter.previewTurn = Orientation::Normal;
        if (rerender) { ASSERT_EQ(Preview(), ConvertResult::Converted); }
        converter.TurnPreview(90);
        Converter::Call call;
        call.source = rerender ? std::filesystem::path{} : source;
        call.rerender = rerender;
        ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
        EXPECT_EQ(converter.canvasSize.height, 320);
        EXPECT_LT(converter.canvasSize.width, 320);
        const imaging::Size shown = converter.photoSize;
        EXPECT_LE(std::abs(shown.height * 3 - shown.width * 4), 7) << shown.width << " x " << shown.height;
    }
}

}  // namespace
}  // namespace km::engine

namespace km::engine {
namespace {

// A solid source, so the photo's pixels can be told from the frame's in the result.
constexpr std::uint8_t kPhotoBlue = 40, kPhotoGreen = 190, kPhotoRed = 70;

std::filesystem::path WriteSolid(const std::filesystem::path& path, int width, int height) {
    imaging::PhotoBuffer photo(width, height);
    photo.Fill(kPhotoBlue, kPhotoGreen, kPhotoRed);
    return SaveResultImage(photo, path, 2, 95) ? path : std::filesystem::path{};
}

long long PhotoPixels(const imaging::PhotoBuffer& canvas) {
    long long count = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
        const std::uint8_t* p = canvas.RowData(y);
        for (int x = 0; x < canvas.Width(); ++x, p += 3) {
            count += std::abs(p[0] - kPhotoBlue) <= 3 && std::abs(p[1] - kPhotoGreen) <= 3 &&
                     std::abs(p[2] - kPhotoRed) <= 3;
        }
    }
    return count;
}

std::vector<std::filesystem::path> ShippedSkins() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kSkins))
        if (entry.path().extension() == ".ini") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Every shipped frame at small and usual lengths: the result is exactly the length on its long
// side with the photo the way round it was, or the file fails because the frame does not fit.
TEST(PipelineKeptLength, EveryShippedSkinKeepsTheLengthAndThePhotosShape) {
    km::test::TempFolder folder;
    const struct { const char* what; int width, height; } photos[] = {
        {"landscape", 400, 300}, {"portrait", 300, 400}};
    const auto skins = ShippedSkins();
    ASSERT_GE(skins.size(), 9u);
    int fitted = 0;
    for (const auto& definition : skins) {
        for (const auto& photo : photos) {
            const auto source = WriteSolid(folder / (std::string(photo.what) + ".png"), photo.width, photo.height);
            for (const int length : {100, 200, 320, 640}) {
                SCOPED_TRACE(definition.filename().string() + ", " + photo.what + ", length " +
                             std::to_string(length));
                ConversionOptions options;
                ResetOptions(options);
                options.resizeLength = length;
                options.frameIndex = 1;
                RunState run;
                Converter converter(options, run);
                skins::FrameSkin skin;
                skins::ReadFrameSkin(skin, definition, kSkins, false);
                converter.frameSkin = skin;
                Converter::Call call;
                call.source = source;
                const ConvertResult result = converter.ConvertOneFile(call);
                if (result != ConvertResult::Converted) {
                    EXPECT_EQ(result, ConvertResult::Skipped);
                    EXPECT_EQ(converter.lastProblem, FileProblem::FrameTooLarge);
                    continue;
                }
                ++fitted;
                EXPECT_EQ(converter.lastProblem, FileProblem::None);
                const imaging::Size canvas = converter.canvasSize, shown = converter.photoSize;
                EXPECT_EQ(std::max(canvas.width, canvas.height), length);
                ASSERT_GT(shown.width, 0);
                ASSERT_GT(shown.height, 0);
                EXPECT_EQ(shown.width > shown.height, photo.width > photo.height)
                    << shown.width << " x " << shown.height;
                // The picture keeps the photo's 4 : 3 within a pixel either way.
                const int along = std::max(shown.width, shown.height), across = std::min(shown.width, shown.height);
                EXPECT_LE(std::abs(along * 3 - across * 4), 7) << along << " x " << across;
                // The photo shows inside the frame, and nowhere else. Frames may lie over its
                // edges (rounded windows, photo corners); a transparent_fit image covers it all
                // and only its middle stays clear.
                const long long area = 1LL * shown.width * shown.height;
                const long long photoPixels = PhotoPixels(converter.previewPicture);
                EXPECT_GE(photoPixels, skin.type == skins::FrameType::TransparentFit ? area / 5 : area / 2);
                EXPECT_LE(photoPixels, area);
            }
        }
    }
    EXPECT_GT(fitted, 0);
}

// A batch tells a frame that leaves no room as such, not as a picture it cannot read.
TEST(PipelineKeptLength, AFrameThatDoesNotFitIsToldAsSuch) {
    km::test::TempFolder folder;
    ConversionOptions options;
    ResetOptions(options);
    options.resizeLength = 100;  // the instant photo's deep border leaves a 4 : 3 photo no room
    options.frameIndex = 1;
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (folder / "out").string();
    options.stepsPerFile = ComputeStepsPerFile(options);
    RunState run;
    Converter converter(options, run);
    skins::FrameSkin skin;
    skins::ReadFrameSkin(skin, kSkins / "instant_photo.ini", kSkins, false);
    converter.frameSkin = skin;
    struct Outcomes : RunObserver {
        std::vector<FileOutcome> files;
        DuplicateDecision AskDuplicate(const DuplicateQuestion&) override { return DuplicateDecision::No; }
        void FileFinished(const FileOutcome& outcome) override { files.push_back(outcome); }
    } observer;
    const auto source = WriteSolid(folder / "wide.png", 400, 300);
    BatchRun batch(options, converter, run, &observer);
    batch.Run({source});
    ASSERT_EQ(observer.files.size(), 1u);
    EXPECT_EQ(observer.files[0].problem, FileProblem::FrameTooLarge);
    EXPECT_EQ(OutcomeText(observer.files[0]), FormatText(kTextFileFrameTooLarge(), source.string().c_str()));
    EXPECT_EQ(batch.Summary().converted, 0);
    EXPECT_EQ(batch.Summary().Count(FileProblem::Unreadable), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "wide.jpg"));
}

// Photo-print mode enlarges the frame for a large picture; the picture is sized inside the
// enlarged frame, so the print keeps its length and ratio.
TEST(PipelineKeptLength, PhotoPrintModeSizesThePictureInsideTheEnlargedFrame) {
    km::test::TempFolder folder;
    const km::test::ScopedEnvironmentVariable home("KELVAMIRON_HOME", folder.Path().c_str());
    skins::CreateSkinFolders();
    ConversionOptions options;
    ResetOptions(options);
    options.photoPrintMode = 1;
    ApplyPrintModeForcing(options);  // no resize of its own, crop to the ratio, length kept
    options.cropRatio = 0;           // 3 x 4
    options.resizeLength = 1600;
    options.frameIndex = 1;
    RunState run;
    Converter converter(options, run);
    skins::FrameSkin skin;
    skins::ReadFrameSkin(skin, kSkins / "wood_walnut.ini", kSkins, false);
    converter.frameSkin = skin;
    Converter::Call call;
    call.source = WriteSolid(folder / "print.png", 2000, 1500);
    ASSERT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
    EXPECT_EQ(converter.canvasSize, (imaging::Size{1600, 1200}));
    // The 40-pixel walnut frame drawn twice as large: 80 on every side.
    EXPECT_EQ(converter.photoSize, (imaging::Size{1440, 1040}));
    EXPECT_EQ(converter.frameSkin, skin);  // the record holds the file's pieces again
}

}  // namespace
}  // namespace km::engine
