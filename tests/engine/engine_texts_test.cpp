/*
 * Checks the engine's bilingual text tables. Every drop-list and rotation entry needs both an
 * English and a Korean text, and the printf-style format strings must take their callers' values
 * and print the expected lines.
 */
#include "engine/engine_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace km::engine {
namespace {

using platform::UiLanguage;

// Walks all N slots of the fixed-size array, so an entry the initialiser never filled shows up as
// an empty string.
template <std::size_t N>
void ExpectEveryItemInBothLanguages(const std::array<UiText, N>& items) {
    for (std::size_t i = 0; i < N; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(items[i].english.empty());  // a short initialiser list leaves holes
        EXPECT_FALSE(items[i].korean.empty());
    }
}

TEST(EngineTexts, DropListTablesHaveNoHoles) {
    ExpectEveryItemInBothLanguages(kNamingSchemeNames);
    ExpectEveryItemInBothLanguages(kCropRatioNames);
    ExpectEveryItemInBothLanguages(kCropAreaNames);
    ExpectEveryItemInBothLanguages(kResizeAlgorithmNames);
    ExpectEveryItemInBothLanguages(kResizeAxisNames);
    ExpectEveryItemInBothLanguages(kFileTypeNames);
    for (const RotationItem& item : kRotationItems) {
        SCOPED_TRACE(item.code);
        EXPECT_FALSE(item.text.english.empty());
        EXPECT_FALSE(item.text.korean.empty());
    }
}

// Formats with snprintf into a 256-byte buffer, so longer output is cut. The values go through as
// variadic arguments and must match the format's conversions.
std::string Format(std::string_view format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format.data(), values...);  // literals end with a NUL
    return text;
}

TEST(EngineTexts, FormatsTakeTheirValues) {
    EXPECT_EQ(Format(kTextProgressCounterFormat.In(UiLanguage::English), 1, 3, 0),
              "[1 / 3] (0%) in progress..");
    EXPECT_EQ(Format(kTextProgressCounterFormat.In(UiLanguage::Korean), 2, 3, 33),
              "[2 / 3] (33%) \xEC\xA7\x84\xED\x96\x89\xEC\xA4\x91..");
    // The run caption takes an int percentage and a double version. In the next line the float is
    // promoted to double by the variadic call.
    EXPECT_EQ(Format(kTextRunCaptionFormat(), 50, 2.3), "[50%] - kelvaMIRON v2.3");
    EXPECT_EQ(Format(kTextCaptionFormat(), 2.3f), "kelvaMIRON v2.3");
    EXPECT_EQ(Format(kTextDuplicateQuestionFormat.In(UiLanguage::English), "IMG_1", ".jpg"),
              "Already there is IMG_1.jpg file on this folder.");
}

}  // namespace
}  // namespace km::engine
