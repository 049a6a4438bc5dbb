#include "engine/marks_stage.h"

#include <gtest/gtest.h>

#include "engine/image_io.h"
#include "engine/pipeline.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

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
    km::testing::TempFolder folder;
    const auto source = km::testing::WritePicture(folder / "in.png", 200, 150, 2);
    const auto logo = km::testing::WritePicture(folder / "logo.png", 20, 10, 2);
    ConversionOptions options;
    ResetOptions(options);
    options.resizeEnabled = 0;
    RunState run;
    Converter converter(options, run);
    Converter::Call preview;
    preview.source = source;
    ASSERT_EQ(converter.ConvertOneFile(preview), ConvertResult::Converted);
    const imaging::PhotoBuffer plain = converter.previewPicture;

    options.markEnabled[0] = 1;  // image mark 1, far off the canvas: put back at its anchor
    ASSERT_TRUE(options.marks[0].SetSourceAnsi(logo.string()));
    options.marks[0].markOffsetX = 5000;
    options.markEnabled[1] = 1;  // text mark 1 at the bottom right
    ASSERT_TRUE(options.marks[1].SetSourceAnsi("kelvaMIRON"));
    options.marks[1].markPosition = 8;
    Converter::Call rerender;
    rerender.rerender = true;
    ASSERT_EQ(converter.ConvertOneFile(rerender), ConvertResult::Converted);

    EXPECT_TRUE(converter.marksOffsetsReset);
    EXPECT_EQ(options.marks[0].markOffsetX, 0);
    const imaging::MarkRect image = converter.markRects[imaging::ImageMarkSlot(0)];
    const imaging::MarkRect text = converter.markRects[imaging::TextMarkSlot(0)];
    EXPECT_EQ(image.left, 0);  // Top Left
    EXPECT_EQ(image.top, 0);
    EXPECT_GE(text.right, 190);  // Bottom Right
    EXPECT_GE(text.bottom, 140);
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_GT(CountDiffering(plain, converter.previewPicture), 150);  // the logo and the ink
}

}  // namespace
}  // namespace km::engine
