/*
 * Tests Converter::ConvertOneFile through its results: each test resets the options with
 * ResetOptions, changes a few fields, converts a picture written into a temporary folder, and
 * checks the written file, the sizes the converter records or its preview state. Calls that carry
 * a result path go through duplicate checking and report to a RecordingObserver. That observer
 * answers every duplicate question with one fixed decision and can set cancelRequested on the
 * shared RunState after a chosen number of progress reports. Calls without a result path act as
 * previews: they fill previewPicture and keep cachedPhoto, which a later call with rerender set
 * and no source renders again.
 */
#include "support/test_paths.h"
#include "engine/pipeline.h"
#include "engine/run_wording.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/image_io.h"
#include "imaging/orientation.h"
#include "support/pictures.h"
#include "support/temp_folder.h"
#include "support/watched_fifo.h"

namespace km::engine {
namespace {

using km::test::TempFolder;
using km::test::WritePicture;

// Records what the pipeline shows and answers the duplicate question with a fixed answer.
class RecordingObserver : public RunObserver {
public:
    // The decision returned for every duplicate question; tests change it between calls to walk
    // through each outcome.
    DuplicateDecision answer = DuplicateDecision::Yes;
    // Each question as its finished text, so a test can check both how often it was asked and its
    // wording.
    std::vector<std::string> questions;
    // Every percent reported, in order, for all calls since the last clear.
    std::vector<int> fileProgress;
    // When set, the RunState whose cancelRequested is raised once the progress count reaches
    // cancelAfter.
    RunState* cancelAtProgress = nullptr;
    // Compared with the number of reports after each push, so it is never less than one there; the
    // default of -1 never matches and never cancels.
    int cancelAfter = -1;

    DuplicateDecision AskDuplicate(const DuplicateQuestion& question) override {
        questions.emplace_back(DuplicateQuestionText(question));
        return answer;
    }
    void SetFileProgress(int, int percent) override {
        fileProgress.push_back(percent);
        // The count is taken after the push, so cancelAfter 4 raises the flag during the fourth
        // report. The pipeline only stops when it next checks the flag.
        if (cancelAtProgress != nullptr && static_cast<int>(fileProgress.size()) == cancelAfter) {
            cancelAtProgress->cancelRequested = 1;
        }
    }
};

class PipelineTest : public ::testing::Test {
protected:
    // The steps per file depend on the options. Tests that change options affecting it, such as
    // multi-pass resizing or the resize algorithm, compute it again before converting.
    PipelineTest() {
        ResetOptions(options);
        options.stepsPerFile = ComputeStepsPerFile(options);
    }

    ConvertResult Convert(const std::filesystem::path& source, const std::filesystem::path& result,
                          DuplicateMode mode = DuplicateMode::Ask) {
        Converter::Call call;
        call.observer = &observer;
        call.source = source;
        // With checkExisting set, a result that is already there goes to the duplicate mode, and
        // in Ask mode to observer.AskDuplicate.
        call.checkExisting = true;
        call.duplicateMode = mode;
        call.result = result;
        return converter.ConvertOneFile(call);
    }

    TempFolder folder;
    ConversionOptions options;
    RunState run;
    Converter converter{options, run};
    RecordingObserver observer;
};

// Reads a written result back so tests can check its size and pixels.
platform::Bitmap Decode(const std::filesystem::path& path) { return LoadSourceBitmap(path, true); }

TEST_F(PipelineTest, ConvertsToTheTargetSizeAndType) {
    const auto source = WritePicture(folder / "in.png", 400, 300, 2);
    ASSERT_FALSE(source.empty());
    options.resizeLength = 64;
    options.fileType = 2;
    // A 400 x 300 picture at length 64 keeps its 4 : 3 shape: the long side becomes 64 and the
    // short side 300 * 64 / 400 = 48.
    EXPECT_EQ(Convert(source, folder / "out.png"), ConvertResult::Converted);
    const platform::Bitmap result = Decode(folder / "out.png");
    EXPECT_EQ(result.Width(), 64);
    EXPECT_EQ(result.Height(), 48);
    EXPECT_TRUE(observer.questions.empty());
    EXPECT_EQ(converter.sourceWidth, 400);
    EXPECT_EQ(converter.sourceHeight, 300);
    EXPECT_EQ(converter.canvasSize, (imaging::Size{64, 48}));
    // A call with a result path leaves cachedPhoto empty; only preview calls keep the photo for a
    // re-render.
    EXPECT_EQ(converter.cachedPhoto, nullptr);  // convert mode keeps nothing
}

TEST_F(PipelineTest, ExistingResultFollowsTheDuplicateMode) {
    // A garbage source shows that skip-all answers before anything is decoded.
    const auto garbage = folder.Write("garbage.jpg", "not a picture");
    const auto existing = folder.Write("out.jpg", "old");
    // Skip-all returns KeptExisting for an existing result even though this source could not be
    // decoded, so the check comes before any reading.
    EXPECT_EQ(Convert(garbage, existing, DuplicateMode::SkipAll), ConvertResult::KeptExisting);

    const auto source = WritePicture(folder / "in.jpg", 50, 40);
    options.resizeEnabled = 0;
    // Overwrite-all writes over the old file without asking. With resizing off, the 50-pixel width
    // reaches the result unchanged.
    EXPECT_EQ(Convert(source, existing, DuplicateMode::OverwriteAll), ConvertResult::Converted);
    EXPECT_TRUE(observer.questions.empty());
    EXPECT_EQ(Decode(existing).Width(), 50);

    const struct {
        DuplicateDecision answer;
        ConvertResult result;
    } answers[] = {
        {DuplicateDecision::Yes, ConvertResult::ConvertedAfterYes},
        {DuplicateDecision::YesAll, ConvertResult::ConvertedYesAll},
        {DuplicateDecision::No, ConvertResult::KeptExisting},
        {DuplicateDecision::NoAll, ConvertResult::KeptExistingNoAll},
        {DuplicateDecision::NextNumber, ConvertResult::NextNumber},
        {DuplicateDecision::NextNumberAll, ConvertResult::NextNumberAll},
        {DuplicateDecision::Cancel, ConvertResult::Cancelled},
    };
    // Each decision comes from a fresh Ask-mode call on the same existing file, so exactly one
    // question is asked per answer and each decision maps to its own ConvertResult.
    for (const auto& a : answers) {
        SCOPED_TRACE(static_cast<int>(a.answer));
        observer.answer = a.answer;
        observer.questions.clear();
        EXPECT_EQ(Convert(source, existing), a.result);
        ASSERT_EQ(observer.questions.size(), 1u);
        EXPECT_EQ(observer.questions[0], "Already there is out.jpg file on this folder.");
    }
}

TEST_F(PipelineTest, UnreadableSourcesAreSkippedWithNothingWritten) {
    // The cases cover a missing file, an empty file, text named as a picture, and a file that
    // stops after its first ten bytes. Each must return Skipped and leave no result file behind.
    const auto truncated = folder.Write("cut.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
    const struct {
        std::filesystem::path source;
    } cases[] = {{folder / "missing.jpg"}, {folder.Write("empty.png", "")},
                 {folder.Write("text.jpg", "hello")}, {truncated}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.string());
        EXPECT_EQ(Convert(c.source, folder / "result.jpg"), ConvertResult::Skipped);
        EXPECT_FALSE(std::filesystem::exists(folder / "result.jpg"));
    }
}

TEST_F(PipelineTest, FifosAsSourceImageMarkOrResultAreNeverOpened) {
    const km::test::WatchedFifo source(folder / "fifo.jpg"), mark(folder / "mark.png"),
        result(folder / "out.jpg");
    ASSERT_TRUE(source.Made() && mark.Made() && result.Made());
    // A FIFO given as the source is skipped without ever being opened for reading.
    EXPECT_EQ(Convert(source.Path(), folder / "a.jpg"), ConvertResult::Skipped);

    const auto photo = WritePicture(folder / "in.jpg", 50, 40);
    options.resizeEnabled = 0;
    options.markEnabled[0] = 1;
    ASSERT_TRUE(options.marks[0].SetSourceAnsi(mark.Path().string()));
    EXPECT_EQ(Convert(photo, result.Path()), ConvertResult::Converted);  // no file there: no question
    EXPECT_TRUE(observer.questions.empty());
    // The mark's source is a FIFO, so no mark is placed and its rectangle stays empty, yet the
    // conversion still succeeds.
    EXPECT_TRUE(converter.markRects[imaging::ImageMarkSlot(0)].IsEmpty());
    EXPECT_EQ(Decode(result.Path()).Width(), 50);

    // WatchedFifo records whether anything opened the pipe. None of the three pipes may be opened,
    // since a read could block.
    EXPECT_FALSE(source.WasOpenedForReading());
    EXPECT_FALSE(mark.WasOpenedForReading());
    EXPECT_FALSE(result.WasOpenedForReading());
}

TEST_F(PipelineTest, CancelDuringTheRunReturnsCancelledAndWritesNothing) {
    const auto source = WritePicture(folder / "in.jpg", 300, 200);
    options.multiPassResize = 1;
    options.resizeLength = 40;  // 300 > 4 * 40: three passes
    options.stepsPerFile = ComputeStepsPerFile(options);
    const int stepsBefore = options.stepsPerFile;
    observer.cancelAtProgress = &run;
    observer.cancelAfter = 4;  // during the resize passes
    // A cancel during the resize passes ends the call as Cancelled and leaves no partly written
    // result.
    EXPECT_EQ(Convert(source, folder / "out.jpg"), ConvertResult::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.jpg"));
    // The cancelled run must not leave its own step count in the shared options.
    EXPECT_EQ(options.stepsPerFile, stepsBefore);
}

TEST_F(PipelineTest, APreviewRenderingRunsToItsEndThroughCancel) {
    // Every long pass runs: several resize passes, sharpening and the other effects.
    const auto source = WritePicture(folder / "in.png", 300, 200, 2);
    options.multiPassResize = 1;
    options.resizeLength = 40;
    options.sharpenEnabled = 1;
    options.embossEnabled = options.autoLevel = options.grayscale = 1;
    // The cancel flag is already set, but while previewInProgress is true the preview rendering
    // ignores it and finishes. The same call without that flag then returns Cancelled.
    run.cancelRequested = 1;
    converter.previewInProgress = true;
    Converter::Call call;
    call.source = source;
    EXPECT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted);
    EXPECT_EQ(converter.previewPicture.Width(), 40);
    converter.previewInProgress = false;
    EXPECT_EQ(converter.ConvertOneFile(call), ConvertResult::Cancelled);
}

TEST_F(PipelineTest, ProgressOfOneFileRisesToTheEnd) {
    const auto source = WritePicture(folder / "in.jpg", 120, 90);
    options.resizeAlgorithm = 3;  // no automatic sharpening step
    options.stepsPerFile = ComputeStepsPerFile(options);
    ASSERT_EQ(Convert(source, folder / "out.jpg"), ConvertResult::Converted);
    ASSERT_FALSE(observer.fileProgress.empty());
    EXPECT_EQ(observer.fileProgress.front(), 0);
    EXPECT_EQ(observer.fileProgress.back(), 100);
    // Reports may repeat a value but never go down, and they run from 0 to 100.
    EXPECT_TRUE(std::is_sorted(observer.fileProgress.begin(), observer.fileProgress.end()));
}

TEST_F(PipelineTest, TurnsMirrorAndCropShapeTheResult) {
    const auto source = WritePicture(folder / "in.png", 60, 40, 2);
    options.resizeEnabled = 0;
    options.fileType = 2;
    const struct {
        int rotation;
        int cropEnabled, cropRatio;
        int width, height;
    } cases[] = {{90, 0, 0, 40, 60}, {180, 0, 0, 60, 40}, {270, 0, 0, 40, 60},
                 {1, 0, 0, 60, 40},  {90, 1, 13, 40, 40}, {180, 1, 12, 60, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        options.rotateEnabled = 1;
        options.rotation = c.rotation;
        options.cropEnabled = c.cropEnabled;
        options.cropRatio = c.cropRatio;
        ASSERT_EQ(Convert(source, folder / "out.png", DuplicateMode::OverwriteAll), ConvertResult::Converted);
        const platform::Bitmap result = Decode(folder / "out.png");
        EXPECT_EQ(result.Width(), c.width);
        EXPECT_EQ(result.Height(), c.height);
    }
}

TEST_F(PipelineTest, QuarterTurnMovesTheTopLeftCornerToTheTopRight) {
    imaging::PhotoBuffer photo(4, 2);
    photo.Fill(0, 0, 0);
    photo.RowData(1)[0] = 255;  // shown top-left pixel, blue
    const auto source = folder / "corner.png";
    ASSERT_TRUE(SaveResultImage(photo, source, 2, 95));
    options.resizeEnabled = 0;
    options.fileType = 2;
    options.rotateEnabled = 1;
    options.rotation = 90;
    ASSERT_EQ(Convert(source, folder / "out.png"), ConvertResult::Converted);
    const platform::Bitmap result = Decode(folder / "out.png");
    ASSERT_EQ(result.Width(), 2);
    ASSERT_EQ(result.Height(), 4);
    // A quarter turn of the 4 x 2 picture gives 2 x 4. The marked pixel at shown column 0, row 0
    // must land at column 1, row 0.
    EXPECT_EQ(result.PixelArgb(1, 0), 0xFF0000FFu);  // top-right, still blue
    EXPECT_EQ(result.PixelArgb(0, 0), 0xFF000000u);
}

TEST_F(PipelineTest, RerenderRepeatsThePreview) {
    const auto source = WritePicture(folder / "in.jpg", 200, 150);
    options.resizeLength = 80;
    Converter::Call preview;
    preview.source = source;
    ASSERT_EQ(converter.ConvertOneFile(preview), ConvertResult::Converted);
    // The preview kept its photo, so the rerender call below needs no source.
    ASSERT_NE(converter.cachedPhoto, nullptr);
    const imaging::PhotoBuffer first = converter.previewPicture;
    EXPECT_EQ(first.Width(), 80);

    Converter::Call rerender;
    rerender.rerender = true;
    ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);
    EXPECT_EQ(converter.previewPicture, first);

    converter.TurnPreview(90);  // the preview's rotate button
    ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);
    // After TurnPreview(90) the re-render swaps the sides, so the new width equals the first
    // height (80 x 60 becomes 60 x 80).
    EXPECT_EQ(converter.previewPicture.Width(), first.Height());
}

// A preview of another photo stopped at any stage leaves the kept photo, its size and its
// file: a re-render still gives the first photo's picture.
TEST_F(PipelineTest, ACancelledPreviewKeepsThePhotoKeptBefore) {
    const auto first = WritePicture(folder / "first.jpg", 200, 150);
    const auto second = WritePicture(folder / "second.jpg", 90, 300);
    options.resizeLength = 80;
    Converter::Call preview;
    preview.source = first;
    ASSERT_EQ(converter.ConvertOneFile(preview), ConvertResult::Converted);
    const imaging::PhotoBuffer shown = converter.previewPicture;
    const auto kept = converter.cachedPhoto;
    int cancelled = 0;
    // Cancels the preview of the second photo at each of its first eight progress reports. Stages
    // past its last report finish normally and are skipped by the check below.
    for (int stage = 1; stage <= 8; ++stage) {
        SCOPED_TRACE(stage);
        observer.fileProgress.clear();
        observer.cancelAtProgress = &run;
        observer.cancelAfter = stage;
        run.cancelRequested = 0;
        Converter::Call step;
        step.observer = &observer;
        step.source = second;
        const ConvertResult result = converter.ConvertOneFile(step);
        observer.cancelAtProgress = nullptr;
        run.cancelRequested = 0;
        if (result != ConvertResult::Cancelled) continue;  // stopped after its last stage
        ++cancelled;
        // The kept photo pointer, the source width and the last rendered file all still belong to
        // the first photo. A preview replaces them only when it completes.
        EXPECT_EQ(converter.cachedPhoto, kept);
        EXPECT_EQ(converter.sourceWidth, 200);
        EXPECT_EQ(converter.lastRenderedFile, first);
        Converter::Call rerender;
        rerender.rerender = true;
        ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);
        EXPECT_EQ(converter.previewPicture, shown);
    }
    // At least three of the stages must have stopped the run, so the early stages are really
    // exercised.
    EXPECT_GE(cancelled, 3);
}

}  // namespace
}  // namespace km::engine

namespace km::engine {
namespace {

// Mean absolute difference per byte between two equally sized pictures.
double MeanDifference(const imaging::PhotoBuffer& a, const imaging::PhotoBuffer& b) {
    // The divisor assumes three bytes per pixel and equal sizes. For example, 2 x 1 pictures
    // differing by 6 in one byte give 6 / 6 = 1.
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (std::size_t i = 0; i < a.Row(y).size(); ++i) sum += std::abs(a.Row(y)[i] - b.Row(y)[i]);
    }
    return sum / (static_cast<double>(a.Width()) * a.Height() * 3);
}

TEST(PipelineOrientation, EveryStoredOrientationComesOutUpright) {
    const std::filesystem::path photos = KM_FIXTURE_PHOTOS;
    ConversionOptions options;
    ResetOptions(options);
    options.resizeLength = 160;
    RunState run;
    Converter converter(options, run);
    // Each render is a preview call, so the picture comes from previewPicture and is copied out
    // before the next call replaces it.
    const auto render = [&](const char* file) {
        Converter::Call call;
        call.source = photos / file;
        EXPECT_EQ(converter.ConvertOneFile(call), ConvertResult::Converted) << file;
        return converter.previewPicture;
    };
    // The same scene stored in four other orientations; 3 is the reference.
    const imaging::PhotoBuffer upright = render("orientation_3.jpg");
    for (const char* file : {"orientation_2.jpg", "orientation_4.jpg", "orientation_5.jpg", "orientation_7.jpg"}) {
        SCOPED_TRACE(file);
        const imaging::PhotoBuffer turned = render(file);
        ASSERT_EQ(turned.Width(), upright.Width());
        ASSERT_EQ(turned.Height(), upright.Height());
        // Each file carries its own digit, so compare with the wrong placements of the scene:
        // the upright one must be clearly the closest.
        imaging::PhotoBuffer mirrored = upright, flipped = upright;
        imaging::MirrorHorizontal(mirrored);
        imaging::FlipVertical(flipped);
        // The upright reference must be at least one and a half times closer than either mirrored
        // or flipped placement. Being the closest by any margin is not enough, since each file's
        // digit differs.
        const double right = MeanDifference(turned, upright);
        for (const imaging::PhotoBuffer* wrong : {&mirrored, &flipped}) {
            EXPECT_LT(right * 1.5, MeanDifference(turned, *wrong));
        }
    }
    // With automatic turning off, the file is shown as stored: its sides are swapped against the
    // reference, and autoTurn stays Normal.
    options.noAutoRotate = 1;
    const imaging::PhotoBuffer asStored = render("orientation_5.jpg");
    EXPECT_EQ(asStored.Width(), upright.Height());  // stored on its side
    EXPECT_EQ(converter.autoTurn, Orientation::Normal);
}

}  // namespace
}  // namespace km::engine

namespace km::engine {
namespace {

// Options that slipped past every check still end in a result, never a crash: a length no
// memory can hold is the out-of-memory result of this file.
TEST_F(PipelineTest, ALengthNoMemoryCanHoldIsOutOfMemory) {
    const auto source = WritePicture(folder / "in.png", 9, 6, 2);
    // Scaling the 9 x 6 picture to INT_MAX on its long side cannot be allocated. The call must
    // report OutOfMemory and write nothing.
    options.resizeLength = INT_MAX;
    EXPECT_EQ(Convert(source, folder / "out.jpg"), ConvertResult::OutOfMemory);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.jpg"));
}

}  // namespace
}  // namespace km::engine
