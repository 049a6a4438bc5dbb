/*
 * Checks ConvertToSrgb and IccProfileNamesSrgb against ICC profiles that lcms2 builds in memory
 * and saves with a chosen description tag. Each test colour is one BGRA pixel in a one-row bitmap.
 * Expected sRGB values come from a separate matrix calculation, not from lcms2. Converted colours
 * must land within 2 levels, alpha must stay exact, and a profile that cannot be used must give
 * false with every byte unchanged.
 */
#include "platform/graphics/color_management.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <lcms2.h>

namespace km::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Profiles are made with lcms2's own builders and given the description a camera would write.
Bytes SaveProfile(cmsHPROFILE profile, const char* description) {
    cmsMLU* text = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(text, "en", "US", description);
    cmsWriteTag(profile, cmsSigProfileDescriptionTag, text);
    cmsMLUfree(text);
    cmsUInt32Number size = 0;
    // The first save passes no buffer and only reports the size; the second fills a buffer of
    // exactly that size.
    cmsSaveProfileToMem(profile, nullptr, &size);
    Bytes bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    // The handle is closed here, so callers pass a freshly created profile and must not close it
    // themselves.
    cmsCloseProfile(profile);
    return bytes;
}

// Adobe RGB (1998): D65 white, its primaries, gamma 563/256.
Bytes AdobeRgbProfile(const char* description = "Adobe RGB (1998)") {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    // One curve of gamma 563/256, about 2.199, serves all three channels and is freed once the
    // profile has been saved.
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    const Bytes bytes = SaveProfile(cmsCreateRGBProfile(&white, &primaries, curves), description);
    cmsFreeToneCurve(gamma);
    return bytes;
}

Bytes LinearGreyProfile() {
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    const Bytes bytes = SaveProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear), "Linear grey");
    cmsFreeToneCurve(linear);
    return bytes;
}

// The value is clamped first because the matrix result can fall outside 0..1 for colours sRGB
// cannot show. Example: 128/255 ≈ 0.502 gives 1.055 × 0.502^(1/2.4) − 0.055 ≈ 0.737, which is 188
// after scaling by 255.
double SrgbEncode(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// Adobe RGB to sRGB by the published matrices (both D65), for comparison with lcms2.
std::array<int, 3> AdobeToSrgb(int r, int g, int b) {
    // Each channel is linearised with the Adobe RGB gamma, then taken to XYZ and on to linear
    // sRGB. The result is in r, g, b order, while the bitmaps store b, g, r.
    const double lin[3] = {std::pow(r / 255.0, 563.0 / 256), std::pow(g / 255.0, 563.0 / 256), std::pow(b / 255.0, 563.0 / 256)};
    const double toXyz[3][3] = {{0.5767309, 0.1855540, 0.1881852}, {0.2973769, 0.6273491, 0.0752741}, {0.0270343, 0.0706872, 0.9911085}};
    const double toSrgb[3][3] = {{3.2404542, -1.5371385, -0.4985314}, {-0.9692660, 1.8760108, 0.0415560}, {0.0556434, -0.2040259, 1.0572252}};
    double xyz[3] = {}, out[3] = {};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) xyz[i] += toXyz[i][k] * lin[k];
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) out[i] += toSrgb[i][k] * xyz[k];
        rgb[i] = static_cast<int>(std::lround(SrgbEncode(out[i]) * 255));
    }
    return rgb;
}

// Pixel i fills bytes 4i to 4i+3 in the order given, which the tests use as B, G, R, A.
Bitmap OnePixelEach(const std::vector<std::array<int, 4>>& bgra) {
    Bitmap bitmap(static_cast<int>(bgra.size()), 1);
    for (std::size_t i = 0; i < bgra.size(); ++i)
        for (int c = 0; c < 4; ++c) bitmap.Row(0)[4 * i + c] = static_cast<std::uint8_t>(bgra[i][c]);
    return bitmap;
}

TEST(ColorManagement, AdobeRgbBecomesSrgbAndAlphaStays) {
    // The set mixes full, half, zero and small alpha with black and white, so alpha must survive
    // exactly whatever the colour.
    const std::vector<std::array<int, 4>> pixels = {
        {50, 50, 200, 255}, {40, 180, 60, 128}, {128, 128, 128, 0}, {230, 30, 20, 7}, {0, 0, 0, 255}, {255, 255, 255, 255}};
    Bitmap bitmap = OnePixelEach(pixels);
    ASSERT_TRUE(ConvertToSrgb(bitmap, AdobeRgbProfile()));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        SCOPED_TRACE(i);
        // Red is byte 2 of each pixel, so it is compared with the first expected channel.
        const auto& [b, g, r, a] = pixels[i];
        const auto expected = AdobeToSrgb(r, g, b);
        const std::uint8_t* p = bitmap.Row(0) + 4 * i;
        EXPECT_NEAR(p[2], expected[0], 2);
        EXPECT_NEAR(p[1], expected[1], 2);
        EXPECT_NEAR(p[0], expected[2], 2);
        EXPECT_EQ(p[3], a);
    }
    // The conversion is not a no-op: the saturated red moved.
    EXPECT_NE(bitmap.Row(0)[2], 200);
}

TEST(ColorManagement, AnSrgbProfileChangesAlmostNothing) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    const Bytes profile = SaveProfile(srgb, "sRGB IEC61966-2.1");
    // Two pixels give 8 bytes, and all of them, alpha included, must stay within 1 level.
    Bitmap bitmap = OnePixelEach({{10, 100, 200, 255}, {255, 0, 128, 255}});
    const Bitmap before = bitmap;
    ASSERT_TRUE(ConvertToSrgb(bitmap, profile));
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(bitmap.Row(0)[i], before.Row(0)[i], 1) << i;
}

TEST(ColorManagement, GreyProfilesConvertGreyPictures) {
    Bitmap grey = OnePixelEach({{128, 128, 128, 255}, {0, 0, 0, 255}, {255, 255, 255, 200}});
    ASSERT_TRUE(ConvertToSrgb(grey, LinearGreyProfile()));
    // Linear 128/255 in sRGB's curve.
    const int expected = static_cast<int>(std::lround(SrgbEncode(128 / 255.0) * 255));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(grey.Row(0)[c], expected, 2);
    // Bytes 4 and 8 are the blue channels of the black and white pixels, which must stay at the
    // ends of the range.
    EXPECT_NEAR(grey.Row(0)[4], 0, 1);
    EXPECT_NEAR(grey.Row(0)[8], 255, 1);
    EXPECT_EQ(grey.Row(0)[11], 200);
}

TEST(ColorManagement, UnusableProfilesLeaveThePixelsAlone) {
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Every case must give false. The Lab and grey profiles are well formed; the grey one is
    // expected to be refused for the non-grey pixels used here, though the grey test above accepts
    // it.
    const struct { const char* what; Bytes profile; } cases[] = {
        {"empty", {}},
        {"garbage", Bytes(500, 0x42)},
        {"truncated", [] { Bytes p = AdobeRgbProfile(); p.resize(p.size() / 3); return p; }()},
        {"Lab colour space", SaveProfile(lab, "Lab")},
        {"grey profile on a colour picture", LinearGreyProfile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap bitmap = OnePixelEach({{10, 100, 200, 255}, {3, 2, 1, 9}});
        const Bitmap before = bitmap;
        EXPECT_FALSE(ConvertToSrgb(bitmap, c.profile));
        // The comparison is exact: a refused profile must not alter a single byte.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(bitmap.Row(0)[i], before.Row(0)[i]);
    }
}

TEST(ColorManagement, TellsWhetherAProfileNamesSrgb) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // Detection goes by the description alone. Text beginning with sRGB counts even over Adobe
    // primaries, while a lower-case srgb-like name does not. Unreadable or empty data is never
    // sRGB.
    const struct { const char* what; Bytes profile; bool srgb; } cases[] = {
        {"sRGB", SaveProfile(srgb, "sRGB IEC61966-2.1"), true},
        {"camera sRGB", AdobeRgbProfile("sRGB v1.31 (Canon)"), true},
        {"Adobe RGB", AdobeRgbProfile(), false},
        {"lower case", AdobeRgbProfile("srgb-like"), false},
        {"garbage", Bytes(300, 1), false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(IccProfileNamesSrgb(c.profile), c.srgb) << c.what;
}

}  // namespace
}  // namespace km::platform
