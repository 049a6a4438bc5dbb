#include <gtest/gtest.h>

#include "engine/pipeline.h"
#include "support/pictures.h"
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
        source = km::testing::WritePicture(folder / "in.png", 400, 300, 2);
    }
    ConvertResult Preview() {
        Converter::Call call;
        call.source = source;
        return converter.ConvertOneFile(call);
    }
    km::testing::TempFolder folder;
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

}  // namespace
}  // namespace km::engine
