/*
 * Tests how the converter places and draws image and text marks, and how it shares mark pictures
 * across a run. The first test renders a plain preview, then turns two marks on and re-renders
 * from the same converter. It checks that an offset far off the canvas is put back to zero in the
 * options, that each mark's recorded rectangle sits in its corner, and that the pixels changed.
 * The second test converts six photos with one very large image mark, at one and then three
 * workers, and uses the process's read-byte counter to limit how often the mark file is read.
 */
#include "engine/marks_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "engine/run.h"
#include "support/pictures.h"
#include "support/result_options.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

// Counts pixels, not bytes, whose three channel values differ; only a's size bounds the loops, so
// both buffers must have the same size.
int CountDiffering(const imaging::PhotoBuffer& a, const imaging::PhotoBuffer& b) {
    int count = 0;
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            count += !std::equal(a.RowData(y) + 3 * x, a.RowData(y) + 3 * x + 3, b.RowData(y) + 3 * x);
        }
    }
    return count;
}

TEST(MarksStage, PreviewDrawsEnabledMarksAndWritesCorrectionsBack) {
    km::test::TempFolder folder;
    const auto source = km::test::WritePicture(folder / "in.png", 200, 150, 2);
    const auto logo = km::test::WritePicture(folder / "logo.png", 20, 10, 2);
    ConversionOptions options;
    ResetOptions(options);
    options.resizeEnabled = 0;
    RunState run;
    Converter converter(options, run);
    Converter::Call preview;
    preview.source = source;
    ASSERT_EQ(converter.ConvertOneFile(preview), ConvertResult::Converted);
    // Copied before any mark is enabled, because the re-render below overwrites previewPicture;
    // this copy is the reference for CountDiffering.
    const imaging::PhotoBuffer plain = converter.previewPicture;

    options.markEnabled[0] = 1;  // image mark 1, far off the canvas: put back at its anchor
    ASSERT_TRUE(options.marks[0].SetSourceAnsi(logo.string()));
    options.marks[0].markOffsetX = 5000;
    options.markEnabled[1] = 1;  // text mark 1 at the bottom right
    ASSERT_TRUE(options.marks[1].SetSourceAnsi("kelvaMIRON"));
    options.marks[1].markPosition = 8;
    // Only rerender is set, with no source, so this call works from what the first call left in
    // the converter, using the options changed in place above.
    Converter::Call rerender;
    rerender.rerender = true;
    ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);

    EXPECT_TRUE(converter.marksOffsetsReset);
    // The correction is written back into the same options object the converter was built from,
    // not only applied to this render.
    EXPECT_EQ(options.marks[0].markOffsetX, 0);
    // marks[0] is the first image mark and marks[1] the first text mark, so each kind's slot is
    // asked for with index 0.
    const imaging::MarkRect image = converter.markRects[imaging::ImageMarkSlot(0)];
    const imaging::MarkRect text = converter.markRects[imaging::TextMarkSlot(0)];
    EXPECT_EQ(image.left, 0);  // Top Left
    EXPECT_EQ(image.top, 0);
    // The bounds allow a margin: on the 200 x 150 picture, 190 and 140 lie within ten pixels of
    // the right and bottom edges.
    EXPECT_GE(text.right, 190);  // Bottom Right
    EXPECT_GE(text.bottom, 140);
    EXPECT_FALSE(text.IsEmpty());
    // The 20 x 10 logo alone covers 200 pixels, and the text adds more, so 150 leaves room for
    // logo pixels that happen to match the photo.
    EXPECT_GT(CountDiffering(plain, converter.previewPicture), 150);  // the logo and the ink
}

// Bytes this process has read from files so far (/proc/self/io, rchar).
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Reads key and value pairs until rchar; where the file cannot be opened, both readings are 0.
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// A HEIF grid mark took seconds to decode, again for every photo: within a run each mark
// picture is read once, by whichever worker comes first, and shared.
TEST(MarksStage, AnImageMarkIsReadOncePerRun) {
    km::test::TempFolder folder;
    // Noise compresses badly: a mark file far larger than the photos.
    imaging::PhotoBuffer noise(900, 700);
    // Fixed seed, so the noise and the mark's file size are the same on every run.
    std::uint32_t state = 7;
    for (int y = 0; y < noise.Height(); ++y)
        for (int x = 0; x < noise.Width() * 3; ++x)
            noise.Row(y)[x] = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 24);
    const auto mark = folder / "mark.png";
    ASSERT_TRUE(SaveResultImage(noise, mark, 2, 95));
    const std::uint64_t markBytes = std::filesystem::file_size(mark);
    ASSERT_GT(markBytes, 1'000'000u);
    std::vector<std::filesystem::path> photos;
    for (int i = 0; i < 6; ++i) photos.push_back(km::test::WritePicture(folder / ("in/p" + std::to_string(i) + ".jpg"), 64, 48));

    // Cancels any duplicate question and counts converted files; the counter is atomic because
    // several workers may report at once.
    struct Answer : RunObserver {
        DuplicateDecision AskDuplicate(const DuplicateQuestion&) override { return DuplicateDecision::Cancel; }
        void FileFinished(const FileOutcome& outcome) override { converted += outcome.Converted(); }
        std::atomic<int> converted{0};
    };
    for (const int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        // Removes the previous pass's results so that the second pass meets no existing files,
        // which Answer would cancel.
        std::filesystem::remove_all(folder / "out");
        ConversionOptions options = km::test::SmallResultsIn(folder / "out", 64);
        options.markEnabled[0] = 1;
        ASSERT_TRUE(options.marks[0].SetSourceAnsi(mark.string()));
        Answer answer;
        RunControl control;
        control.jobs = jobs;
        const std::uint64_t before = BytesRead();
        ConversionRun(options).Convert(photos, answer, control);
        const std::uint64_t read = BytesRead() - before;
        EXPECT_EQ(answer.converted, 6);
        // rchar counts every read, photos included, so staying under twice the mark's size allows
        // one read of the mark but not two.
        EXPECT_LT(read, markBytes * 2) << "the mark was read " << read / markBytes << " times";
    }
}

}  // namespace
}  // namespace km::engine
