// Every long pass over a picture asks the cancel token between rows: with Cancel pressed it
// stops before touching a row and says so; with a flag that stays clear it gives exactly the
// picture it gives without a token.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>

#include "imaging/crop.h"
#include "imaging/filters.h"
#include "imaging/orientation.h"
#include "imaging/tone.h"

#include "support/random_pictures.h"

namespace km::imaging {
namespace {

using platform::CancelToken;

// An operation that changes the picture in place (a new one for turns and crops) and returns
// whether it ran to its end.
using Pass = std::function<bool(PhotoBuffer&, const CancelToken&)>;

struct NamedPass {
    std::string name;
    Pass run;
};

std::vector<NamedPass> LongPasses() {
    static const CImgFilters filters;
    const auto turned = [](int angle) {
        return [angle](PhotoBuffer& p, const CancelToken& c) {
            PhotoBuffer out = TurnQuarter(p, angle, c);
            if (out.IsEmpty()) return false;
            p = std::move(out);
            return true;
        };
    };
    return {
        {"unsharp mask", [](PhotoBuffer& p, const CancelToken& c) { return UnsharpMask(p, 1, 0, 0.45, c); }},
        {"unsharp mask, three passes", [](PhotoBuffer& p, const CancelToken& c) { return UnsharpMask(p, 3, 1, 0.3, c); }},
        {"blur 1", [](PhotoBuffer& p, const CancelToken& c) { return Blur(p, 1, c); }},
        {"blur 3", [](PhotoBuffer& p, const CancelToken& c) { return Blur(p, 3, c); }},
        {"emboss", [](PhotoBuffer& p, const CancelToken& c) { return filters.Emboss(p, 0, c); }},
        {"Sobel", [](PhotoBuffer& p, const CancelToken& c) { return filters.ApplyFilter(kEdgeDetectionFilters, 8, p, c); }},
        {"Gaussian 5x5", [](PhotoBuffer& p, const CancelToken& c) { return filters.ApplyFilter(kBlurFilters, 4, p, c); }},
        {"auto level", [](PhotoBuffer& p, const CancelToken& c) { return AutoLevel(p, 0.5, c); }},
        {"auto contrast", [](PhotoBuffer& p, const CancelToken& c) { return AutoContrast(p, 0.5, c); }},
        {"negative", [](PhotoBuffer& p, const CancelToken& c) { return Negate(p, c); }},
        {"greyscale", [](PhotoBuffer& p, const CancelToken& c) { return Greyscale(p, c); }},
        {"brightness", [](PhotoBuffer& p, const CancelToken& c) { return Brighten(p, 0.3, c); }},
        {"contrast", [](PhotoBuffer& p, const CancelToken& c) { return Contrast(p, 60, c); }},
        {"mirror", [](PhotoBuffer& p, const CancelToken& c) { return MirrorHorizontal(p, c); }},
        {"flip", [](PhotoBuffer& p, const CancelToken& c) { return FlipVertical(p, c); }},
        {"quarter turn", turned(90)},
        {"half turn", turned(180)},
        {"crop to a ratio", [](PhotoBuffer& p, const CancelToken& c) { return CropToRatio(p, 13, 0, c); }},
        {"crop the height", [](PhotoBuffer& p, const CancelToken& c) { return CropToWidthOrHeight(p, 2, 0, 20, c); }},
    };
}

TEST(LongPasses, StopBeforeTheirFirstRowWhenCancelledAndChangeNothingOtherwise) {
    std::mt19937 rng(31);
    // Auto level needs a spread of values, which random bytes have.
    const PhotoBuffer original = km::test::RandomPhoto(67, 45, rng);
    for (const NamedPass& pass : LongPasses()) {
        SCOPED_TRACE(pass.name);
        PhotoBuffer plain = original;
        ASSERT_TRUE(pass.run(plain, CancelToken()));
        ASSERT_NE(plain, original);  // the pass does something to this picture
        std::atomic<int> flag{0};
        PhotoBuffer kept = original;
        EXPECT_TRUE(pass.run(kept, CancelToken(&flag)));
        EXPECT_EQ(kept, plain);
        flag = 1;
        PhotoBuffer cancelled = original;
        EXPECT_FALSE(pass.run(cancelled, CancelToken(&flag)));
        EXPECT_EQ(cancelled, original);
    }
}

}  // namespace
}  // namespace km::imaging
