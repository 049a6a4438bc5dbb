// The picture budget: where its value comes from, and that pictures over it are refused before
// they are allocated, with the refusal remembered for the message.
#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "platform/graphics/raster.h"
#include "support/scoped_environment_variable.h"

namespace km::platform {
namespace {

using km::test::ScopedEnvironmentVariable;

// Leaves the process budget as it found it (the default).
class PixelLimitTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetRefusedPicture(); }
    void TearDown() override {
        SetPixelLimit(0);
        ForgetRefusedPicture();
    }
    ScopedEnvironmentVariable variable_{kPixelLimitVariable, nullptr};
};

TEST_F(PixelLimitTest, TheEnvironmentOverridesTheStoredValueWhichOverridesTheDefault) {
    const struct { const char* environment; std::int64_t stored; std::int64_t expected; bool fromEnvironment; } cases[] = {
        {nullptr, 0, kDefaultPixelLimit, false},
        {nullptr, 50'000'000, 50'000'000, false},
        {"2", 50'000'000, 2'000'000, true},
        {"0.25", 0, 250'000, true},
        {"1e3", 0, 1'000'000'000, true},
        {"0.000001", 0, 1, true},
        {"100000", 0, 100'000'000'000, true},
        // Not a number of megapixels within range: as if unset (the front ends refuse it).
        {"", 50'000'000, 50'000'000, false},  // empty: unset, not wrong
        {"0", 50'000'000, 50'000'000, false},
        {"-3", 0, kDefaultPixelLimit, false},
        {"12 MP", 0, kDefaultPixelLimit, false},
        {"5MP", 0, kDefaultPixelLimit, false},
        {"0,5", 0, kDefaultPixelLimit, false},
        {"1e13", 0, kDefaultPixelLimit, false},  // once a product past 64 bits: every file refused
        {"inf", 0, kDefaultPixelLimit, false},   // once a float-cast overflow
        {"nan", 0, kDefaultPixelLimit, false},
        {"100000.5", 0, kDefaultPixelLimit, false},
        {"0.0000001", 0, kDefaultPixelLimit, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment ? c.environment : "(unset)");
        variable_.Set(c.environment);
        SetPixelLimit(c.stored);
        EXPECT_EQ(PixelLimit(), c.expected);
        EXPECT_EQ(PixelLimitFromEnvironment().has_value(), c.fromEnvironment);
        EXPECT_EQ(ReadPixelLimitVariable().Invalid(), c.environment != nullptr && *c.environment && !c.fromEnvironment);
    }
}

TEST_F(PixelLimitTest, PicturesOverTheLimitAreRefusedAndRemembered) {
    SetPixelLimit(1000);
    const struct { std::int64_t width, height; bool admitted; } cases[] = {
        {10, 100, true}, {1000, 1, true}, {1, 1000, true},
        {10, 101, false}, {1001, 1, false}, {32, 32, false},
        {kMaxPictureSide + 1, 1, false},  // over the side limit, whatever the budget
        {INT64_MAX, INT64_MAX, false},    // no overflow on the way
        {-5, 5, false}, {0, 7, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        ForgetRefusedPicture();
        EXPECT_EQ(FitsPixelLimit(c.width, c.height), c.admitted);
        EXPECT_FALSE(LastRefusedPicture()) << "asking is not refusing";
        EXPECT_EQ(AdmitPicture(c.width, c.height), c.admitted);
        const auto refused = LastRefusedPicture();
        // Sizes of zero or less are no picture: nothing to tell.
        ASSERT_EQ(refused.has_value(), !c.admitted && c.width > 0 && c.height > 0);
        if (!refused) continue;
        EXPECT_EQ(refused->width, c.width);
        EXPECT_EQ(refused->height, c.height);
        EXPECT_EQ(refused->pixelLimit, 1000);
    }
}

TEST_F(PixelLimitTest, BitmapsOverTheLimitThrowBeforeAllocating) {
    SetPixelLimit(1000);
    EXPECT_EQ(Bitmap(40, 25).Width(), 40);
    EXPECT_FALSE(LastRefusedPicture());
    EXPECT_THROW(Bitmap(40, 26), std::bad_alloc);
    ASSERT_TRUE(LastRefusedPicture());
    EXPECT_EQ(LastRefusedPicture()->pixelLimit, 1000);
    EXPECT_TRUE(Bitmap(0, 26).IsEmpty());  // no picture, no refusal of one
}

}  // namespace
}  // namespace km::platform
