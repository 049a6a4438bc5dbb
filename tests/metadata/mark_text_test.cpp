/*
 * Tests ExpandMarkText, which turns a mark text of [E..] tokens and backslash-n escapes into the
 * string that is drawn, along with its helpers ExposureText, IsBlankMarkText, ReadFactorSuffix and
 * RemoveMillimetres. FullPhoto supplies every fact and EmptyPhoto none; Expand passes a fixed
 * source path, English by default, and text class 0. The cases pin the number and date formats,
 * tokens whose facts are absent expanding to nothing, and the fallback from a short EXIF date to
 * the file time. They also cover predefined text classes replacing the text, UTF-8 facts converted
 * to the language's ANSI code page, and the 520-byte output cap. Tests that format file times hold
 * a UtcLocalTime so local dates are known.
 */
#include "metadata/mark_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "support/scoped_environment_variable.h"

namespace km::metadata {
namespace {

using platform::UiLanguage;

// CP949 bytes of 가, 나, 캐논, 오후, 오전.
const std::string kGaAnsi = "\xB0\xA1";
const std::string kNaAnsi = "\xB3\xAA";
const std::string kCanonKoreanAnsi = "\xC4\xB3\xB3\xED";
const std::string kPmKoreanAnsi = "\xBF\xC0\xC8\xC4";
const std::string kAmKoreanAnsi = "\xBF\xC0\xC0\xFC";

PhotoInfo FullPhoto() {
    PhotoInfo info;
    info.dateTime = "2018:03:01 22:12:30";
    info.fileTime = 1520460750;  // 2018-03-07 22:12:30 UTC, not used while dateTime is whole
    info.cameraMake = "Canon";
    info.cameraModel = "Canon EOS 5D";
    info.exposureDenominator = 60;
    info.exposureTime = 1.0 / 60;
    info.apertureFNumber = 8;
    info.isoEquivalent = 100;
    info.focalLength = 50;
    info.lensMinFocal = 24;
    info.lensMaxFocal = 70;
    info.lensText = "EF24-70mm f/2.8L USM";
    info.lensRangeText = "24-70mm F2.8";
    info.exposureBias = -0.3;
    return info;
}

PhotoInfo EmptyPhoto() {
    PhotoInfo info;
    info.exposureBias = -900;  // what the reader presets for "absent"
    return info;
}

const std::filesystem::path kSource = "/photos/day one/IMG_0001.JPG";

std::string Expand(std::string_view text, const PhotoInfo& info,
                   UiLanguage language = UiLanguage::English, int textClass = 0) {
    return ExpandMarkText(text, textClass, info, kSource, language);
}

// Local time is UTC while it lives, so file times give known dates.
class UtcLocalTime {
public:
    // The member has already set TZ to UTC0 before this body runs, because members are initialised
    // first; tzset makes the C library reread it.
    UtcLocalTime() { tzset(); }
    // The variable is restored first, then tzset runs again so later tests see the original zone.
    // The optional exists so the restore can happen before that second tzset.
    ~UtcLocalTime() {
        tz_.reset();
        tzset();
    }

private:
    std::optional<km::test::ScopedEnvironmentVariable> tz_{std::in_place, "TZ", "UTC0"};
};

struct TextCase {
    std::string text;
    std::string expected;
};

void ExpectExpansions(const TextCase* begin, const TextCase* end, const PhotoInfo& info,
                      UiLanguage language) {
    // SCOPED_TRACE adds the failing case's text to any failure message.
    for (const TextCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->text);
        EXPECT_EQ(Expand(c->text, info, language), c->expected);
    }
}

TEST(ExpandMarkText, EveryTokenOfAFullPhoto) {
    // [e1] and [e1-5s] show tokens match without regard to case. A *factor after [E6] multiplies
    // the focal length, e.g. 50 × 1.5 = 75.0mm and 50 × 1.6 = 80, and a trailing ] after the
    // factor is copied. A lone * or one followed by a non-digit stays as text. [E7-3] and [E7-5]
    // are [E7-2] and [E7-4] with the mm after a digit removed.
    const TextCase cases[] = {
        {"[E1]", "2018-03-01"},        {"[e1]", "2018-03-01"},
        {"[E1-1]", "2018 03 01"},      {"[E1-2]", "22:12:30"},
        {"[E1-3]", "10:12:30 P.M."},   {"[E1-4]", "2018"},
        {"[E1-5]", "03"},              {"[E1-5S]", "3"},
        {"[e1-5s]", "3"},              {"[E1-5E]", "Mar"},
        {"[E1-6]", "01"},              {"[E1-6S]", "1"},
        {"[E2]", "Canon EOS 5D"},      {"[E2-1]", "Canon"},
        {"[E2C]", "CANON EOS 5D"},     {"[E2S]", "canon eos 5d"},
        {"[E2-1C]", "CANON"},          {"[E2-1S]", "canon"},
        {"[E3]", "1/60s"},             {"[E3-1]", "1/60"},
        {"[E4]", "F8.0"},              {"[E4-1]", "8.0"},
        {"[E5]", "ISO 100"},           {"[E5-1]", "100"},
        {"[E6]", "50.0mm"},            {"[E6-1]", "50.0"},
        {"[E6-2]", "50mm"},            {"[E6-3]", "50"},
        {"[E6]*1.5", "75.0mm"},        {"[e6-1]*1.5 x", "75.0 x"},
        {"[E6-2]*1.6", "80mm"},        {"[E6-3]*1.6]", "80]"},
        {"[E6]*", "50.0mm*"},          {"[E6]*x", "50.0mm*x"},
        {"[E7]", "24-70mm"},           {"[E7-1]", "24-70"},
        {"[E7-2]", "EF24-70mm f/2.8L USM"}, {"[E7-3]", "EF24-70 f/2.8L USM"},
        {"[E7-4]", "24-70mm F2.8"},    {"[E7-5]", "24-70 F2.8"},
        {"[E8]", "IMG_0001"},          {"[E9]", "-0.3"},
    };
    ExpectExpansions(std::begin(cases), std::end(cases), FullPhoto(), UiLanguage::English);
}

TEST(ExpandMarkText, TextAroundTokensIsCopied) {
    // A backslash-n in the source string is a backslash and n in the mark text, which becomes a
    // real line feed. [E10] and [E1-7] are not tokens and are copied whole. In [[E4]] the outer
    // brackets are copied around the expanded aperture.
    const TextCase cases[] = {
        {"Shot [E1] with [E2]\\n[E3] [E4]", "Shot 2018-03-01 with Canon EOS 5D\n1/60s F8.0"},
        {"[E2][E2-1]", "Canon EOS 5DCanon"},
        {"\\n", "\n"},
        {"a\\n\\nb", "a\n\nb"},
        {"\\N \\ \\", "\\N \\ \\"},   // only a backslash and a small n break the line
        {"[E", "[E"},
        {"[E10] [E1 ] [E1-7] E1]", "[E10] [E1 ] [E1-7] E1]"},
        {"[[E4]]", "[F8.0]"},
        {"100% [E5-1]%", "100% 100%"},
        {"", ""},
        {"   ", "   "},
    };
    ExpectExpansions(std::begin(cases), std::end(cases), FullPhoto(), UiLanguage::English);
}

TEST(ExpandMarkText, MissingFactsGiveNothing) {
    // With no facts, each token gives an empty string and only the separators remain.
    const TextCase cases[] = {
        {"<[E2]|[E2-1]|[E2C]|[E2-1S]>", "<|||>"},
        {"<[E3]|[E3-1]|[E4]|[E4-1]|[E5]|[E5-1]>", "<|||||>"},
        {"<[E6]*1.5|[E6-1]|[E6-2]|[E6-3]>", "<|||>"},  // the factor goes with its token
        {"<[E7]|[E7-1]|[E7-2]|[E7-3]|[E7-4]|[E7-5]>", "<|||||>"},
        {"<[E9]>", "<>"},
    };
    ExpectExpansions(std::begin(cases), std::end(cases), EmptyPhoto(), UiLanguage::English);

    PhotoInfo oneEnd = EmptyPhoto();
    oneEnd.lensMinFocal = 50;  // a lens with only one end known counts as unknown
    EXPECT_EQ(Expand("<[E7]|[E7-2]>", oneEnd), "<|>");
    // An empty source path leaves [E8] no file stem to show.
    EXPECT_EQ(ExpandMarkText("<[E8]>", 0, EmptyPhoto(), {}, UiLanguage::English), "<>");
}

TEST(ExpandMarkText, NumbersByTheirOwnRules) {
    // Each case changes one field of the full photo. ISO -1 reads as AUTO, 5 is padded to two
    // columns, and 0 gives nothing. An exposure bias of -500 already counts as absent while -499
    // prints. Focal 17.5 × 1.6 = 28 and 35 × 1.55 = 54.25 is shown as 54mm. Equal lens ends give
    // one number. An empty lens text falls back to the range for both [E7-2] and [E7-3].
    const struct {
        void (*change)(PhotoInfo&);
        std::string text;
        std::string expected;
    } cases[] = {
        {[](PhotoInfo& i) { i.isoEquivalent = -1; }, "[E5]|[E5-1]", "ISO AUTO|AUTO"},
        {[](PhotoInfo& i) { i.isoEquivalent = 5; }, "[E5]|[E5-1]", "ISO  5| 5"},
        {[](PhotoInfo& i) { i.isoEquivalent = 0; }, "[E5]|[E5-1]", "|"},
        {[](PhotoInfo& i) { i.exposureBias = 0; }, "[E9]", "0.0"},
        {[](PhotoInfo& i) { i.exposureBias = 1.7; }, "[E9]", "1.7"},
        {[](PhotoInfo& i) { i.exposureBias = -500; }, "[E9]", ""},
        {[](PhotoInfo& i) { i.exposureBias = -499; }, "[E9]", "-499.0"},
        {[](PhotoInfo& i) { i.apertureFNumber = 2.8; }, "[E4]|[E4-1]", "F2.8|2.8"},
        {[](PhotoInfo& i) { i.focalLength = 17.5; }, "[E6]*1.6|[E6-2]*1.6", "28.0mm|28mm"},
        {[](PhotoInfo& i) { i.focalLength = 35; }, "[E6-2]*1.55|[E6-3]", "54mm|35"},
        {[](PhotoInfo& i) { i.lensMaxFocal = 24; }, "[E7]|[E7-1]", "24mm|24"},
        {[](PhotoInfo& i) { i.lensText.clear(); }, "[E7-2]|[E7-3]", "24-70mm|24-70mm"},
        {[](PhotoInfo& i) { i.cameraModel = "iPhone 12 mini"; }, "[E2C]|[E2S]",
         "IPHONE 12 MINI|iphone 12 mini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " -> " + c.expected);
        PhotoInfo info = FullPhoto();
        c.change(info);
        EXPECT_EQ(Expand(c.text, info), c.expected);
    }
}

TEST(ExposureText, RuleForEveryRange) {
    // A nonzero denominator wins over the seconds: 250 with 0.5 s prints 1/250s, and 1 prints 1s
    // rather than 1/1s. With no denominator the seconds decide: 0.02 s prints as 1/50s, 0.004 s
    // stays 0.004s, 30.005 s rounds to 30s, and 0 prints nothing. withUnit adds the trailing s,
    // bare omits it.
    const struct {
        int denominator;
        double seconds;
        std::string withUnit;
        std::string bare;
    } cases[] = {
        {60, 0, "1/60s", "1/60"},    {1, 0, "1s", "1"},          {250, 0.5, "1/250s", "1/250"},
        {0, 0.02, "1/50s", "1/50"},  {0, 0.004, "0.004s", "0.004"},
        {0, 2.0, "2s", "2"},         {0, 1.3, "1.3s", "1.3"},    {0, 0.8, "0.8s", "0.8"},
        {0, 0.5, "1/2s", "1/2"},     {0, 0.01, "1/100s", "1/100"},
        {0, 30.005, "30s", "30"},    {0, 0.0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.denominator << " " << c.seconds);
        PhotoInfo info = EmptyPhoto();
        info.exposureDenominator = c.denominator;
        info.exposureTime = c.seconds;
        EXPECT_EQ(ExposureText(info, true), c.withUnit);
        EXPECT_EQ(ExposureText(info, false), c.bare);
        EXPECT_EQ(Expand("[E3]|[E3-1]", info), c.withUnit + "|" + c.bare);
    }
}

TEST(ExpandMarkText, TwelveHourClockFromTheExifDate) {
    // From the EXIF date the 12-hour form is the same in both languages. The hour is padded with a
    // space, and P.M. or A.M. comes after it. Hour 0 reads as 12 A.M. and hour 12 as 12 P.M.; hour
    // 24 or blank digits give nothing.
    const struct {
        std::string time;
        std::string expected;
    } cases[] = {
        {"22:12:30", "10:12:30 P.M."}, {"21:05:03", " 9:05:03 P.M."},
        {"00:05:03", "12:05:03 A.M."}, {"09:05:03", " 9:05:03 A.M."},
        {"11:59:59", "11:59:59 A.M."}, {"12:00:00", "12:00:00 P.M."},
        {"13:00:00", " 1:00:00 P.M."}, {"24:00:00", ""},
        {"  :  :  ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        PhotoInfo info = FullPhoto();
        info.dateTime = "2018:03:01 " + c.time;
        EXPECT_EQ(Expand("[E1-3]", info), c.expected);
        EXPECT_EQ(Expand("[E1-3]", info, UiLanguage::Korean), c.expected);
    }
}

TEST(ExpandMarkText, DateTokensFromTheFileTimeInBothLanguages) {
    // From the file time the 12-hour form follows the language. English puts AM or PM after a
    // space-padded hour with no dots. Korean puts its marker first and keeps the leading zero.
    // 1608856200 is 00:30 UTC, so the hour shows as 12.
    const UtcLocalTime utc;
    const struct {
        std::int64_t fileTime;
        UiLanguage language;
        std::string text;
        std::string expected;
    } cases[] = {
        {1520460750, UiLanguage::English,  // 2018-03-07 22:12:30
         "[E1]|[E1-1]|[E1-2]|[E1-4]|[E1-5]|[E1-5S]|[E1-5E]|[E1-6]|[E1-6S]",
         "2018-03-07|2018 03 07|22:12:30|2018|03|3|Mar|07|7"},
        {1520460750, UiLanguage::English, "[E1-3]", "10:12:30 PM"},
        {1520460750, UiLanguage::Korean, "[E1-3]", kPmKoreanAnsi + " 10:12:30"},
        {1257411903, UiLanguage::English, "[E1-3]", " 9:05:03 AM"},  // 2009-11-05 09:05:03
        {1257411903, UiLanguage::Korean, "[E1-3]", kAmKoreanAnsi + " 09:05:03"},
        {1257411903, UiLanguage::Korean, "[E1-5S]/[E1-6S] [E1-5E]", "11/5 Nov"},
        {1608856200, UiLanguage::English, "[E1-3] [E1-5E] [E1-6S]", "12:30:00 AM Dec 25"},
        {1608856200, UiLanguage::Korean, "[E1-3]", kAmKoreanAnsi + " 12:30:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PhotoInfo info = EmptyPhoto();
        info.fileTime = c.fileTime;
        EXPECT_EQ(Expand(c.text, info, c.language), c.expected);
    }
}

TEST(ExpandMarkText, ShortExifDatesFallBackToTheFileTime) {
    // The date part is read from EXIF once there are 9 characters, and the time part once there
    // are 18 (16 are not enough). A shorter part comes from the file time instead. [E1] turns any
    // separators into dashes while [E1-1] copies them. Month 13 has no name, and month 00 has no
    // name but still gives 0 for [E1-5S].
    const UtcLocalTime utc;
    const struct {
        std::string dateTime;
        std::string text;
        std::string expected;
    } cases[] = {
        {"2018:03:0", "[E1]|[E1-6]|[E1-2]", "2018-03-0|0|22:12:30"},  // 9 characters
        {"2018:03", "[E1]|[E1-5S]", "2018-03-07|3"},                  // too short: file time
        {"2018:03:01 22:12:3", "[E1-2]|[E1-3]", "22:12:3|10:12:3 P.M."},  // 18 characters
        {"2018:03:01 22:12", "[E1-2]|[E1]", "22:12:30|2018-03-01"},
        {"2018/03/01 22:12:30", "[E1]|[E1-1]", "2018-03-01|2018/03/01"},
        {"2018:13:01 22:12:30", "<[E1-5E]>", "<>"},
        {"2018:00:01 22:12:30", "<[E1-5E]|[E1-5S]>", "<|0>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateTime + " " + c.text);
        PhotoInfo info = EmptyPhoto();
        info.dateTime = c.dateTime;
        info.fileTime = 1520460750;  // 2018-03-07 22:12:30
        EXPECT_EQ(Expand(c.text, info), c.expected);
    }
}

TEST(ExpandMarkText, PredefinedExpressionsIgnoreTheMarksText) {
    // Text classes 1 to 4 replace the mark's own text with a fixed expression built from the
    // photo. Class 1 needs all ten date characters, so a 9-character date falls back to the file
    // time. With only the model known, class 3 prints F0.0 and leaves out the exposure. With only
    // ISO known, class 3 gives nothing while class 4 still prints the bracket after an empty
    // model. Classes outside 1 to 4 expand the own text.
    const UtcLocalTime utc;
    PhotoInfo autoIso = FullPhoto();
    autoIso.isoEquivalent = -1;
    PhotoInfo modelOnly = EmptyPhoto();
    modelOnly.cameraModel = "X100";
    PhotoInfo isoOnly = EmptyPhoto();
    isoOnly.isoEquivalent = 200;
    PhotoInfo nineCharDate = FullPhoto();
    nineCharDate.dateTime = "2018:03:0";
    PhotoInfo slowShutter = FullPhoto();
    slowShutter.exposureDenominator = 0;
    slowShutter.exposureTime = 2;
    const struct {
        int textClass;
        const PhotoInfo info;
        std::string expected;
    } cases[] = {
        {1, FullPhoto(), "2018-03-01"},
        {1, nineCharDate, "2018-03-07"},  // this expression needs 10 characters
        {2, FullPhoto(), "Canon EOS 5D"},
        {3, FullPhoto(), "Canon EOS 5D [1/60s, F8.0]"},
        {4, FullPhoto(), "Canon EOS 5D [1/60s, F8.0, ISO 100]"},
        {4, autoIso, "Canon EOS 5D [1/60s, F8.0, ISO AUTO]"},
        {3, slowShutter, "Canon EOS 5D [2s, F8.0]"},
        {3, modelOnly, "X100 [F0.0]"},
        {3, isoOnly, ""},
        {4, isoOnly, " [F0.0, ISO 200]"},
        {2, EmptyPhoto(), ""},
        {3, EmptyPhoto(), ""},
        {4, EmptyPhoto(), ""},
        {0, FullPhoto(), "own Canon EOS 5D"},
        {5, FullPhoto(), "own Canon EOS 5D"},  // unknown classes read the own text
        {-1, FullPhoto(), "own Canon EOS 5D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.textClass << " " << c.expected);
        EXPECT_EQ(Expand("own [E2]", c.info, UiLanguage::English, c.textClass), c.expected);
    }
}

TEST(ExpandMarkText, AnsiTextsInAndOut) {
    PhotoInfo korean = FullPhoto();
    korean.cameraModel = "\xEC\xBA\x90\xEB\x85\xBC";  // 캐논
    // 사진/가.jpg
    const std::filesystem::path source = "/\xEC\x82\xAC\xEC\xA7\x84/\xEA\xB0\x80.jpg";
    const struct {
        std::string text;
        UiLanguage language;
        std::string expected;
    } cases[] = {
        {kGaAnsi + " [E2] " + kNaAnsi, UiLanguage::Korean,
         kGaAnsi + " " + kCanonKoreanAnsi + " " + kNaAnsi},
        {"[E2]|[E8]", UiLanguage::Korean, kCanonKoreanAnsi + "|" + kGaAnsi},
        {"[E2]|[E8]", UiLanguage::English, "??|?"},
        {"caf\xE9 [E2C]", UiLanguage::English, "caf\xE9 ??"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandMarkText(c.text, 0, korean, source, c.language), c.expected);
    }
}

TEST(ExpandMarkText, NeverLongerThan520BytesNorCutInsideACharacter) {
    // The cap is kMarkTextMaxBytes, 520. A token that would cross it is cut, as with 515 bytes
    // plus Canon filling to 520, and a line feed that no longer fits is dropped. In Korean a
    // double-byte character is never split: 517 + 2 = 519 leaves no room for a second character,
    // while 516 + 4 = 520 fits both. In English the cut falls at byte 520 regardless of
    // characters.
    PhotoInfo korean = FullPhoto();
    korean.cameraModel = "\xEA\xB0\x80\xEB\x82\x98";  // 가나
    std::string koreanText = "A";
    for (int i = 0; i < 300; ++i) koreanText += kGaAnsi;
    const struct {
        std::string text;
        UiLanguage language;
        const PhotoInfo info;
        std::string expected;
    } cases[] = {
        {std::string(600, 'a'), UiLanguage::English, FullPhoto(), std::string(520, 'a')},
        {std::string(520, 'a') + "[E2]", UiLanguage::English, FullPhoto(), std::string(520, 'a')},
        {std::string(520, 'a') + "\\n", UiLanguage::English, FullPhoto(), std::string(520, 'a')},
        {std::string(515, 'x') + "[E2]yy", UiLanguage::English, FullPhoto(),
         std::string(515, 'x') + "Canon"},
        // 259 double-byte characters after the "A" make 519 bytes; the 260th would not fit.
        {koreanText, UiLanguage::Korean, FullPhoto(), koreanText.substr(0, 519)},
        {koreanText, UiLanguage::English, FullPhoto(), koreanText.substr(0, 520)},
        {std::string(517, 'x') + "[E2]", UiLanguage::Korean, korean,
         std::string(517, 'x') + kGaAnsi},
        {std::string(516, 'x') + "[E2]", UiLanguage::Korean, korean,
         std::string(516, 'x') + kGaAnsi + kNaAnsi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text.size() << " bytes");
        const std::string result = Expand(c.text, c.info, c.language);
        EXPECT_LE(result.size(), kMarkTextMaxBytes);
        EXPECT_EQ(result, c.expected);
    }
}

// Only an empty string or spaces count as blank; a tab or line feed is drawn.
TEST(IsBlankMarkText, OnlyEmptyOrSpacesDrawNothing) {
    const struct {
        std::string text;
        bool blank;
    } cases[] = {
        {"", true}, {" ", true}, {"     ", true}, {"\n", false}, {" a ", false}, {"\t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        EXPECT_EQ(IsBlankMarkText(c.text), c.blank);
    }
    // A lone line break is drawn, spaces alone and missing facts are not.
    EXPECT_FALSE(IsBlankMarkText(Expand("\\n", FullPhoto())));
    EXPECT_TRUE(IsBlankMarkText(Expand("  ", FullPhoto())));
    EXPECT_TRUE(IsBlankMarkText(Expand("[E2] [E3] [E9]", EmptyPhoto())));
}

TEST(ReadFactorSuffix, ReadsDigitsAndDotsAfterAStar) {
    // A factor is read only when the text starts with * followed by a digit or dot, and the count
    // includes the star. Digits and dots are consumed together, but the value stops at a second
    // dot: *1.2.3 consumes 6 and gives 1.2, and *. gives 0. At most 44 characters after the star
    // are used, so fifty 1s give 44 digits, about 1.11e43. When nothing is read, factor keeps its
    // old value.
    const struct {
        std::string text;
        std::size_t consumed;
        double factor;
    } cases[] = {
        {"*1.5]", 4, 1.5},  {"*1.6 x", 4, 1.6}, {"*2", 2, 2.0},    {"*.5", 3, 0.5},
        {"*1.2.3", 6, 1.2}, {"*.", 2, 0.0},     {"*", 0, 7.0},     {"*x1", 0, 7.0},
        {"1.5", 0, 7.0},    {"", 0, 7.0},       {" *1.5", 0, 7.0},
        {"*" + std::string(50, '1'), 45, 1.1111111111111111e43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double factor = 7.0;  // untouched when nothing is read
        EXPECT_EQ(ReadFactorSuffix(c.text, factor), c.consumed);
        EXPECT_DOUBLE_EQ(factor, c.factor);
    }
}

TEST(RemoveMillimetres, DropsMmAfterASpaceOrDigit) {
    // mm is removed only right after a digit or space, once at each place. So 50mmm keeps one m,
    // 5mmmm keeps mm, Hammer keeps its letters, and a leading mm or upper-case MM stays.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"EF24-70mm f/2.8", "EF24-70 f/2.8"}, {"24-70mm F2.8", "24-70 F2.8"},
        {"50 mm", "50 "},                     {"mm", "mm"},
        {"Hammer 5mm", "Hammer 5"},           {"Summicron 50mmm", "Summicron 50m"},
        {"5mmmm", "5mm"},                     {"24-70MM", "24-70MM"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RemoveMillimetres(c.text), c.expected);
    }
}

TEST(ExpandMarkText, ShortFormFollowsTheCurrentLanguage) {
    // Without a language argument ExpandMarkText uses the current UI language. The test sets it
    // each way, then restores the saved value; the failing EXPECTs before it do not return early.
    PhotoInfo korean = FullPhoto();
    korean.cameraModel = "\xEA\xB0\x80";  // 가
    const UiLanguage saved = platform::CurrentUiLanguage();
    platform::SetUiLanguageForTesting(UiLanguage::Korean);
    EXPECT_EQ(ExpandMarkText("[E2]", 0, korean, kSource), kGaAnsi);
    platform::SetUiLanguageForTesting(UiLanguage::English);
    EXPECT_EQ(ExpandMarkText("[E2]", 0, korean, kSource), "?");
    platform::SetUiLanguageForTesting(saved);
}

}  // namespace
}  // namespace km::metadata
