/*
 * Checks each tone operation from imaging/tone.h against a slow reference written here, then
 * checks hand-worked values for each operation. Operations() pairs each in-place call with a
 * reference that works on a copy, plus a flag for settings that should leave mid-range bytes
 * alone. The first two tests share that list: the first runs it over random pictures of several
 * sizes and also checks the row padding, and the second makes sure each reference actually changes
 * something. The remaining tests trace single values, MakeSpread layouts and edge pictures through
 * the curve rules that StretchSlow spells out.
 */
#include "imaging/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

namespace km::imaging {
namespace {

constexpr std::pair<int, int> kSizes[] = {{1, 1}, {1, 7}, {7, 1}, {5, 3}, {7, 5}, {31, 17}, {151, 49}};
// Marker written into each row's bytes past 3 * width; any operation that writes beyond the pixels
// changes it and PaddingIntact fails.
constexpr std::uint8_t kPadding = 0xEE;

// Random bytes in low..high, row padding set to a marker that must survive.
PhotoBuffer MakeNoise(int width, int height, unsigned seed, int low = 0, int high = 255) {
    PhotoBuffer photo(width, height);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(low, high);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = photo.RowData(y);
        // The whole stride of each row is written: the pixel bytes draw from one generator in
        // order, so a seed fixes the picture, and the tail gets kPadding.
        for (int i = 0; i < photo.Stride(); ++i) row[i] = i < 3 * width ? static_cast<std::uint8_t>(value(rng)) : kPadding;
    }
    return photo;
}

// Channel 0 is blue and channel 2 is red, as GreyscaleSlow and the greyscale reference cases weigh
// them.
std::uint8_t& At(PhotoBuffer& photo, int x, int y, int ch) { return photo.RowData(y)[3 * x + ch]; }

bool PaddingIntact(const PhotoBuffer& photo) {
    for (int y = 0; y < photo.Height(); ++y)
        for (int i = 3 * photo.Width(); i < photo.Stride(); ++i)
            if (photo.RowData(y)[i] != kPadding) return false;
    return true;
}

// ---- Slow, plain versions -----------------------------------------------------------------

PhotoBuffer PerByte(PhotoBuffer photo, const std::function<int(int)>& f) {
    // f gets each byte as an int, and its result is narrowed to a byte, so f must keep its output
    // within 0..255 itself.
    for (int y = 0; y < photo.Height(); ++y)
        for (std::uint8_t& v : photo.Row(y)) v = static_cast<std::uint8_t>(f(v));
    return photo;
}

// Limits to 0..255 and then truncates toward zero: 255.5 gives 255, 229.5 gives 229 and -3 gives
// 0.
int TruncLimit(double v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v); }

PhotoBuffer GreyscaleSlow(PhotoBuffer photo) {
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x) {
            // The weighted sum is truncated, not rounded: red 10, green 20, blue 30 give 2.99 +
            // 11.74 + 3.42 = 18.15, so 18.
            const int grey = static_cast<int>(0.299 * At(photo, x, y, 2) + 0.587 * At(photo, x, y, 1) +
                                              0.114 * At(photo, x, y, 0));
            At(photo, x, y, 0) = At(photo, x, y, 1) = At(photo, x, y, 2) = static_cast<std::uint8_t>(grey);
        }
    return photo;
}

// The stretch of a histogram: {low, high, curve}; curve empty when gap > 250.
struct Stretch {
    // 256 and -1 mean that no bound has been found; if either stays, the gap comes out above 250
    // and the curve stays empty.
    int low = 256, high = -1;
    std::vector<int> curve;
};

// low is the first value whose running count from 0 exceeds clip percent of total, and high is
// found the same way counting down from 255; the percentage is computed in float. A clip of 100
// can never be exceeded, so no bound is found.
Stretch StretchSlow(const std::vector<long>& counts, long total, double clip) {
    Stretch s;
    long running = 0;
    for (int v = 0; v < 256 && s.low == 256; ++v)
        if ((running += counts[v], static_cast<float>(running) * 100.0f / static_cast<float>(total) > float(clip))) s.low = v;
    running = 0;
    for (int v = 255; v >= 0 && s.high == -1; --v)
        if ((running += counts[v], static_cast<float>(running) * 100.0f / static_cast<float>(total) > float(clip))) s.high = v;
    // gap is how many of the 256 outputs the inputs low..high leave unused: low 10 and high 250
    // give 15. Above 250, meaning bounds fewer than five apart or none found, the picture is left
    // alone.
    const int gap = s.low - s.high + 255;
    if (gap > 250) return s;
    s.curve.resize(256);
    for (int v = 0; v < 256; ++v) s.curve[v] = v;
    // gap is 0 only for low 0 and high 255, and then the identity curve is kept.
    if (gap <= 0) return s;
    std::set<int> skip;
    // The unused outputs are spread evenly: gap 15 gives (l + 1) / 16 * 256, that is 16, 32, ...,
    // 240.
    for (int l = 0; l < gap; ++l) skip.insert(static_cast<int>(static_cast<double>(l + 1) / (gap + 1) * 256));
    int next = 0;
    // Inputs below low map to 0 and inputs above high map to 255; low..high take the outputs that
    // are left, in order. There are 256 - gap of each, so next ends at 255: 10 maps to 0, 25 to 15
    // and 26 to 17, since 16 is skipped.
    for (int v = 0; v < 256; ++v) {
        if (v < s.low) s.curve[v] = 0;
        else if (v > s.high) s.curve[v] = 255;
        else {
            while (skip.count(next)) ++next;
            s.curve[v] = next++;
        }
    }
    return s;
}

// Counts pixel bytes only, not padding; when several channels are listed, each pixel counts once
// per channel.
std::vector<long> Counts(const PhotoBuffer& photo, std::initializer_list<int> channels) {
    std::vector<long> counts(256);
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            for (int ch : channels) ++counts[photo.RowData(y)[3 * x + ch]];
    return counts;
}

PhotoBuffer AutoLevelSlow(PhotoBuffer photo, double clip) {
    const long total = long{photo.Width()} * photo.Height();
    // Each channel gets its own stretch, but if any one channel cannot be stretched, the picture
    // is returned with every channel unchanged.
    Stretch s[3];
    for (int ch = 0; ch < 3; ++ch) {
        s[ch] = StretchSlow(Counts(photo, {ch}), total, clip);
        if (s[ch].curve.empty()) return photo;
    }
    for (int y = 0; y < photo.Height(); ++y)
        for (int x = 0; x < photo.Width(); ++x)
            for (int ch = 0; ch < 3; ++ch) At(photo, x, y, ch) = static_cast<std::uint8_t>(s[ch].curve[At(photo, x, y, ch)]);
    return photo;
}

PhotoBuffer AutoContrastSlow(PhotoBuffer photo, double clip) {
    // A single stretch over the three channels pooled, measured against three times the pixel
    // count, so one curve maps every byte.
    const Stretch s = StretchSlow(Counts(photo, {0, 1, 2}), long{photo.Width()} * photo.Height() * 3, clip);
    if (s.curve.empty()) return photo;
    return PerByte(std::move(photo), [&](int v) { return s.curve[v]; });
}

// ---- Every operation against its plain version --------------------------------------------

struct Operation {
    const char* name;
    std::function<void(PhotoBuffer&)> fast;
    // Takes the untouched input and returns the expected picture, while fast changes its argument
    // in place.
    std::function<PhotoBuffer(const PhotoBuffer&)> slow;
    bool keepsMidRange = false;  // expected to change nothing in 30..220
};

std::vector<Operation> Operations() {
    std::vector<Operation> ops = {
        {"negate", [](PhotoBuffer& p) { Negate(p); },
         [](const PhotoBuffer& p) { return PerByte(p, [](int v) { return 255 - v; }); }},
        {"greyscale", [](PhotoBuffer& p) { Greyscale(p); }, GreyscaleSlow},
    };
    // No running count can exceed a clip of 100, so both auto operations must leave a mid-range
    // picture as it is.
    for (double clip : {0.5, 0.0, 3.0, 100.0}) {
        ops.push_back({"auto level", [clip](PhotoBuffer& p) { AutoLevel(p, clip); },
                       [clip](const PhotoBuffer& p) { return AutoLevelSlow(p, clip); }, clip >= 100});
        ops.push_back({"auto contrast", [clip](PhotoBuffer& p) { AutoContrast(p, clip); },
                       [clip](const PhotoBuffer& p) { return AutoContrastSlow(p, clip); }, clip >= 100});
    }
    for (double x : {0.9, -0.9, 0.3, 10.0 / 30 * 0.9, -1.0, 1.0, 0.0017}) {  // 0.0017: less than one level
        ops.push_back({"brighten", [x](PhotoBuffer& p) { Brighten(p, x); },
                       [x](const PhotoBuffer& p) { return PerByte(p, [x](int c) { return TruncLimit(c + x * 255); }); },
                       x >= 0 && x * 255 < 1});  // a fraction of a level added is truncated away
    }
    // 17 / 30.0 * 127 is 71.97, which truncates to 71.
    for (int a : {127, -127, 1, -1, 64, static_cast<int>(17 / 30.0 * 127)}) {
        ops.push_back({"contrast", [a](PhotoBuffer& p) { Contrast(p, a); }, [a](const PhotoBuffer& p) {
                           // The integer division truncates toward zero: a 64 with c 100 gives 64
                           // * -28 / 128 = -14, so 86.
                           return PerByte(p, [a](int c) { return std::clamp(c + a * (c - 128) / 128, 0, 255); });
                       }, a == 1 || a == -1});  // |c - 128| / 128 < 1 inside 1..255
    }
    return ops;
}

TEST(Tone, EveryOperationMatchesItsPlainVersionAndKeepsThePadding) {
    std::vector<PhotoBuffer> pictures;
    unsigned seed = 1;
    for (const auto& [w, h] : kSizes) {
        pictures.push_back(MakeNoise(w, h, seed++));
        // Each size gets three pictures with distinct seeds: full range, 30..220 and 90..140.
        pictures.push_back(MakeNoise(w, h, seed++, 30, 220));  // a range that auto level stretches
        pictures.push_back(MakeNoise(w, h, seed++, 90, 140));
    }
    for (const Operation& op : Operations())
        for (const PhotoBuffer& picture : pictures) {
            SCOPED_TRACE(testing::Message() << op.name << " " << picture.Width() << "x" << picture.Height());
            // fast works on a copy so that slow receives the unchanged input.
            PhotoBuffer photo = picture;
            op.fast(photo);
            ASSERT_EQ(photo, op.slow(picture));
            ASSERT_TRUE(PaddingIntact(photo));
        }
}

TEST(Tone, PlainVersionsAreNotTrivial) {
    // Guards the comparison above: on a mid-range picture each operation changes something
    // unless it is one of the settings too weak (or a clip too wide) to do anything.
    const PhotoBuffer picture = MakeNoise(31, 17, 8, 30, 220);
    for (const Operation& op : Operations()) {
        PhotoBuffer photo = picture;
        op.fast(photo);
        // A setting flagged as too weak must change nothing, and every other setting must change
        // something.
        EXPECT_EQ(photo == picture, op.keepsMidRange) << op.name;
    }
}

// ---- Point operations: the reference cases ------------------------------------------------

TEST(Contrast, MapsTheReferenceValues) {
    const struct { int amount, in, out; } cases[] = {
        {127, 200, 255}, {127, 60, 0}, {-127, 200, 129}, {127, 128, 128}, {-127, 0, 127}, {64, 100, 86}, {64, 129, 129}};
    for (const auto& c : cases) {
        PhotoBuffer photo(1, 1);
        photo.Fill(static_cast<std::uint8_t>(c.in), 0, 0);
        Contrast(photo, c.amount);
        EXPECT_EQ(photo.RowData(0)[0], c.out) << c.amount << ": " << c.in;
    }
}

TEST(Brighten, AddsOffsetTimes255Truncated) {
    // 0.9 * 255 = 229.5: 0 -> 229, 25 -> 254, 26 -> 255.5 limited; -229.5: 255 -> 25, 230 -> 0.
    const struct { double offset; int in, out; } cases[] = {
        {0.9, 0, 229}, {0.9, 25, 254}, {0.9, 26, 255}, {0.9, 200, 255}, {-0.9, 255, 25}, {-0.9, 240, 10},
        {-0.9, 230, 0}, {-0.9, 229, 0}, {-0.9, 0, 0}, {0.3, 100, 176}, {0.0, 77, 77}};
    for (const auto& c : cases) {
        PhotoBuffer photo(1, 1);
        // Only green is set and read back, so each case tests a single channel.
        photo.Fill(0, static_cast<std::uint8_t>(c.in), 0);
        Brighten(photo, c.offset);
        EXPECT_EQ(photo.RowData(0)[1], c.out) << c.offset << ": " << c.in;
    }
}

TEST(Greyscale, WeighsRedGreenAndBlue) {
    const struct { int red, green, blue, grey; } cases[] = {
        {0, 0, 255, 29}, {255, 0, 0, 76}, {0, 255, 0, 149}, {255, 255, 255, 255}, {0, 0, 0, 0}, {10, 20, 30, 18}};
    for (const auto& c : cases) {
        PhotoBuffer photo(3, 1);
        photo.Fill(static_cast<std::uint8_t>(c.blue), static_cast<std::uint8_t>(c.green), static_cast<std::uint8_t>(c.red));
        Greyscale(photo);
        PhotoBuffer expected(3, 1);
        expected.Fill(static_cast<std::uint8_t>(c.grey), static_cast<std::uint8_t>(c.grey), static_cast<std::uint8_t>(c.grey));
        EXPECT_EQ(photo, expected) << c.red << " " << c.green << " " << c.blue;
    }
}

TEST(Negate, TwiceGivesThePictureBack) {
    const PhotoBuffer picture = MakeNoise(7, 5, 4);
    PhotoBuffer photo = picture;
    Negate(photo);
    // Confirms that one byte really changes, so getting the picture back after two calls is not a
    // no-op passing by itself.
    EXPECT_EQ(photo.RowData(0)[0], 255 - picture.RowData(0)[0]);
    Negate(photo);
    EXPECT_EQ(photo, picture);
}

// ---- Auto level and auto contrast ---------------------------------------------------------

// 20x10 pixels: 2 at low (1 % > 0.5 %), 2 at high, and the given values, the rest at 128.
PhotoBuffer MakeSpread(int low, int high, std::initializer_list<int> values) {
    PhotoBuffer photo(20, 10);
    photo.Fill(128, 128, 128);
    // Row 0 holds low in columns 0 and 1, high in columns 2 and 3, and the given values from
    // column 4, in every channel; 2 of the 200 pixels make 1 %.
    std::vector<int> all = {low, low, high, high};
    all.insert(all.end(), values);
    for (std::size_t i = 0; i < all.size(); ++i)
        for (int ch = 0; ch < 3; ++ch) At(photo, static_cast<int>(i), 0, ch) = static_cast<std::uint8_t>(all[i]);
    return photo;
}

TEST(AutoLevel, StretchesLowToHighSkippingEvenlySpreadValues) {
    // low 10, high 250: gap 15, so the skipped outputs are 16, 32, ..., 240.
    const struct { int in, out; } cases[] = {{10, 0}, {25, 15}, {26, 17}, {128, 125}, {250, 255}};
    for (const auto& op : {std::function<void(PhotoBuffer&)>([](PhotoBuffer& p) { AutoLevel(p, 0.5); }),
                           std::function<void(PhotoBuffer&)>([](PhotoBuffer& p) { AutoContrast(p, 0.5); })}) {
        PhotoBuffer photo = MakeSpread(10, 250, {25, 26});
        op(photo);
        // These columns hold 10, 25, 26, 128 and 250. 128 lies 118 inputs above low, and after the
        // seven skipped outputs 16..112 it lands on 125. AutoContrast agrees because equal
        // channels pooled keep the same percentages.
        const int columns[] = {0, 4, 5, 10, 2};
        for (std::size_t i = 0; i < std::size(cases); ++i)
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(At(photo, columns[i], 0, ch), cases[i].out) << cases[i].in;
    }
}

TEST(AutoLevel, TreatsEachChannelOnItsOwn) {
    PhotoBuffer photo = MakeSpread(10, 250, {});
    // Green spans 0..255 well beyond the clip: its curve is the identity.
    for (int x = 0; x < 20; ++x) At(photo, x, 1, 1) = 0, At(photo, x, 2, 1) = 255, At(photo, x, 3, 1) = 100;
    AutoLevel(photo, 0.5);
    EXPECT_EQ(At(photo, 5, 5, 0), 125);
    EXPECT_EQ(At(photo, 5, 5, 1), 128);
    EXPECT_EQ(At(photo, 5, 3, 1), 100);
    EXPECT_EQ(At(photo, 0, 0, 1), 10);
}

TEST(AutoLevel, FullRangeOrNearlyFlatPicturesAreLeftAlone) {
    // Full range: a tenth of the bytes at 0 and at 255, random values between.
    PhotoBuffer full = MakeNoise(31, 17, 6, 1, 254);
    // Rows 0 and 1 put 31 of 527 pixels at 0 and at 255 in each channel, far above the clip, so
    // each channel keeps the identity curve.
    for (int x = 0; x < 31; ++x)
        for (int ch = 0; ch < 3; ++ch) At(full, x, 0, ch) = 0, At(full, x, 1, ch) = 255;
    // Nearly flat: blue in 100..103; red and green would stretch if it were not for blue.
    PhotoBuffer flatBlue = MakeNoise(31, 17, 7, 40, 200);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 31; ++x) At(flatBlue, x, y, 0) = static_cast<std::uint8_t>(100 + (x + y) % 4);
    PhotoBuffer flatAll = MakeNoise(31, 17, 8, 100, 103);
    const struct { const char* name; const PhotoBuffer& picture; bool contrastKeeps; } cases[] = {
        {"full range", full, true}, {"flat blue", flatBlue, false}, {"flat", flatAll, true}};
    for (const auto& c : cases) {
        PhotoBuffer level = c.picture, contrast = c.picture;
        AutoLevel(level, 0.5);
        AutoContrast(contrast, 0.5);
        EXPECT_EQ(level, c.picture) << c.name;
        EXPECT_EQ(contrast == c.picture, c.contrastKeeps) << c.name;
    }
}

TEST(Tone, EmptyPictureIsAccepted) {
    PhotoBuffer empty;
    // The comma operator runs these calls left to right.
    Negate(empty), Greyscale(empty), AutoLevel(empty, 0.5), AutoContrast(empty, 0.5);
    Brighten(empty, 0.5), Contrast(empty, 50);
    EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace km::imaging
