/*
 * Tests the effects stage in two parts. The first is how option values become sharpen, brightness
 * and contrast amounts. The second is how ApplyEffects runs each enabled stage over a PhotoBuffer:
 * it calls the callback once per finished stage, returns false without touching the picture when a
 * cancel token is already set, and ends the chain when the callback returns false. Pixels are
 * three bytes each, with red in the third byte, as the single-pixel test shows.
 */
#include "engine/effects_stage.h"

#include <gtest/gtest.h>

#include <atomic>

#include "imaging/tone.h"
#include "support/pictures.h"

namespace km::engine {
namespace {

// Default options with resizeAlgorithm set to 3, which gives a sharpen amount of 0, so a test sees
// only the stages it switches on itself.
ConversionOptions NoEffects() {
    ConversionOptions options;
    options.resizeAlgorithm = 3;  // no automatic sharpening
    return options;
}

TEST(EffectsStage, DerivedAmounts) {
    ConversionOptions options;
    // Algorithm 2 alone gives the automatic amount 0.3. An enabled sharpen level replaces it:
    // levels 4 and 9 give 0.45 and 0.95, so each level step adds 0.1.
    options.resizeAlgorithm = 2;
    EXPECT_DOUBLE_EQ(SharpenAmount(options), 0.3);
    options.sharpenEnabled = 1;
    options.sharpenLevel = 4;
    EXPECT_DOUBLE_EQ(SharpenAmount(options), 0.45);  // replaces the automatic 0.3
    options.sharpenLevel = 9;
    EXPECT_DOUBLE_EQ(SharpenAmount(options), 0.95);
    EXPECT_DOUBLE_EQ(SharpenAmount(NoEffects()), 0.0);

    // Brightness scales by 0.03 per step (30 gives 0.9) and keeps its sign. Contrast maps 30 to
    // 127, about 4.23 per step, and truncates toward zero, so 1 and -1 give 4 and -4.
    EXPECT_DOUBLE_EQ(BrightnessOffset(30), 0.9);
    EXPECT_DOUBLE_EQ(BrightnessOffset(-30), -0.9);
    EXPECT_EQ(ContrastAmount(30), 127);
    EXPECT_EQ(ContrastAmount(-30), -127);
    EXPECT_EQ(ContrastAmount(1), 4);   // 4.23 truncated
    EXPECT_EQ(ContrastAmount(-1), -4);
}

TEST(EffectsStage, EachEnabledStageRunsOnceAndCounts) {
    const struct {
        const char* name;
        void (*enable)(ConversionOptions&);
        // Expected callback calls, one per stage that really runs. Brightness or contrast left at
        // 0, or a value set without its enable flag, runs nothing.
        int stages;
    } cases[] = {
        {"nothing", [](ConversionOptions&) {}, 0},
        {"bicubic sharpening", [](ConversionOptions& o) { o.resizeAlgorithm = 2; }, 1},
        {"sharpen", [](ConversionOptions& o) { o.sharpenEnabled = 1; }, 1},
        {"blur", [](ConversionOptions& o) { o.blurEnabled = 1; }, 1},
        {"emboss", [](ConversionOptions& o) { o.embossEnabled = 1; }, 1},
        {"levels", [](ConversionOptions& o) { o.autoLevel = 1; o.autoContrast = 1; }, 2},
        {"negative and grey", [](ConversionOptions& o) { o.negative = 1; o.grayscale = 1; }, 2},
        {"brightness 0", [](ConversionOptions& o) { o.brightnessEnabled = 1; }, 0},
        {"contrast 0", [](ConversionOptions& o) { o.contrastEnabled = 1; }, 0},
        {"brightness off", [](ConversionOptions& o) { o.brightness = 10; }, 0},
        {"brightness and contrast", [](ConversionOptions& o) {
             o.brightnessEnabled = o.contrastEnabled = 1;
             o.brightness = 10;
             o.contrast = -5;
         }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionOptions options = NoEffects();
        c.enable(options);
        imaging::PhotoBuffer photo = km::test::MakeGradient(9, 7);
        const imaging::PhotoBuffer before = photo;
        int stages = 0;
        // The comma expression counts each finished stage and returns true, so the chain goes on.
        EXPECT_TRUE(ApplyEffects(options, photo, [&] { return ++stages, true; }));
        EXPECT_EQ(stages, c.stages);
        // The picture changes exactly when at least one stage ran.
        EXPECT_EQ(photo == before, c.stages == 0);
        // With Cancel pressed the first stage stops before its first row.
        std::atomic<int> cancel{1};
        imaging::PhotoBuffer cancelled = before;
        stages = 0;
        // With the token set, the call fails whenever there is work, but succeeds when nothing is
        // enabled; either way no callback fires and the picture stays as it was.
        EXPECT_EQ(ApplyEffects(options, cancelled, [&] { return ++stages, true; }, platform::CancelToken(&cancel)),
                  c.stages == 0);
        EXPECT_EQ(stages, 0);
        EXPECT_EQ(cancelled, before);
    }
}

TEST(EffectsStage, BlurSmoothsTheResult) {
    ConversionOptions options = NoEffects();
    options.blurEnabled = 1;
    imaging::PhotoBuffer photo(8, 8);
    photo.Fill(0, 0, 0);
    // Each pixel takes three bytes, so x * 3 fills every channel of pixel x in row 4.
    for (int x = 0; x < 8; ++x) std::fill_n(photo.RowData(4) + x * 3, 3, 255);  // one white row
    ASSERT_TRUE(ApplyEffects(options, photo, [] { return true; }));
    EXPECT_GT(photo.RowData(3)[0], 0);   // the neighbours took some light
    EXPECT_LT(photo.RowData(4)[0], 255);
}

TEST(EffectsStage, GreyscaleComesAfterNegativeAndAStopEndsTheChain) {
    ConversionOptions options = NoEffects();
    options.negative = 1;
    options.grayscale = 1;
    imaging::PhotoBuffer photo(1, 1);
    photo.Fill(0, 0, 200);  // red 200
    imaging::PhotoBuffer stopped = photo;
    ASSERT_TRUE(ApplyEffects(options, photo, [] { return true; }));
    // negative first: (55, 255, 255) -> 0.299*55 + 0.587*255 + 0.114*255 = 195.2
    EXPECT_EQ(photo.RowData(0)[0], 195);
    // A callback returning false after the first stage ends the chain. The pixel is negated (red
    // 200 becomes 55, the zero channels 255) but never turned grey.
    EXPECT_FALSE(ApplyEffects(options, stopped, [] { return false; }));
    EXPECT_EQ(stopped.RowData(0)[2], 55);  // negated, never made grey
    EXPECT_EQ(stopped.RowData(0)[0], 255);
}

}  // namespace
}  // namespace km::engine
