/*
 * Checks how font settings text is read, written and built. ParseFontDescription splits "face,
 * size, bold field, italic field" into a FontDescription under a UI language's code page.
 * EffectiveWeight and DrawsBold turn the bold flag and weight into a drawn weight.
 * FormatFontDescription and BuildFontDescriptionAnsi write the long form back. Most cases run
 * through both languages where the code page must not matter, and written text is parsed back so
 * writer and reader stay in step.
 */
#include "imaging/font_description.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace km::imaging {
namespace {

using platform::UiLanguage;

const std::string kGulimAnsi = "\xB1\xBC\xB8\xB2";  // 굴림 in CP949
const std::string kHangulUtf8 = "\xEA\xB0\x80";     // 가, two bytes in CP949

// Repeats by bytes, with no check that the pieces are whole characters; 40 copies of a two-byte
// piece give 80 bytes.
std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

// A number after the bold keyword leaves the bold flag false and stores the number as the weight,
// so "Bold 700" and "not Bold 400" differ only in weight. A bare "Bold" sets the flag with weight
// 0. Keywords match in any letter case.
TEST(ParseFontDescription, ReadsBothFormsAndOddSpacing) {
    const struct {
        std::string text;
        FontDescription font;
    } cases[] = {
        {"Tahoma, 20, not Bold, not Italic", {"Tahoma", 20, false, 0, false}},
        {"Tahoma, 20, Bold 700, not Italic", {"Tahoma", 20, false, 700, false}},
        {"Tahoma, 20, not Bold 400, Italic", {"Tahoma", 20, false, 400, true}},
        {"Arial, 12, Bold, Italic", {"Arial", 12, true, 0, true}},
        {"Arial, 12, bOLD, ITALIC", {"Arial", 12, true, 0, true}},
        {"Arial,12,Bold,Italic", {"Arial", 12, true, 0, true}},
        {"Times New Roman, 9, not Bold 300, not Italic", {"Times New Roman", 9, false, 300, false}},
        // Leading blanks go from every field but the face; blanks inside a field stay.
        {"  Arial ,   9pt ,   not Bold   300,  Italic ", {"  Arial ", 9, false, 300, false}},
        {"Arial, 9, Bold  650, Italic", {"Arial", 9, false, 650, true}},
        {kGulimAnsi + ", 20, not Bold, not Italic", {kGulimAnsi, 20, false, 0, false}},
    };
    // Each case is either ASCII or a whole kGulimAnsi face, so English and Korean parsing must
    // agree.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFontDescription(c.text, UiLanguage::English), c.font);
        EXPECT_EQ(ParseFontDescription(c.text, UiLanguage::Korean), c.font);
    }
}

// Failed numbers read as 0 and overlong ones saturate at INT_MAX or INT_MIN. Fields are taken by
// position, so stray fields push "Bold" and "Italic" out of their slots and they go unseen. A
// keyword must match the whole field after its leading blanks, so "It" is not italic.
TEST(ParseFontDescription, GarbageGivesEmptyOrZeroValues) {
    const struct {
        std::string text;
        FontDescription font;
    } cases[] = {
        {"", {"", 0, false, 0, false}},
        {"garbage", {"garbage", 0, false, 0, false}},
        {",,,,", {"", 0, false, 0, false}},
        {"A, x20, Bold -5, Italic", {"A", 0, false, 0, true}},    // no digit after a blank
        {"A, -3, Bold 7x, It", {"A", -3, false, 7, false}},       // digits up to the letter
        {"A, 20, Bold , Italic", {"A", 20, false, 0, true}},      // a blank, then nothing
        {"A, 99999999999, Bold 99999999999", {"A", INT_MAX, false, INT_MAX, false}},
        {"A, -99999999999", {"A", INT_MIN, false, 0, false}},
        {"A, 1, 2, 3, Bold, Italic", {"A", 1, false, 0, false}},  // fields move along
        {"A, 1, Bold, Italic, x, y, z", {"A", 1, true, 0, true}}, // past the fifth: ignored
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseFontDescription(c.text, UiLanguage::English), c.font);
    }
}

// The face is cut to 63 bytes. In Korean the cut falls before a double-byte character that would
// not fit, so 40 two-byte characters keep 31 of them (62 bytes), never 31 and a half.
TEST(ParseFontDescription, LongFieldsAreCutBetweenCharacters) {
    const std::string longAscii = std::string(100, 'F') + ", 20, Bold, Italic";
    EXPECT_EQ(ParseFontDescription(longAscii, UiLanguage::English),
              (FontDescription{std::string(63, 'F'), 20, true, 0, true}));

    // 40 double-byte characters: the 63-byte field ends after 31 of them in Korean; in the
    // single-byte code page every byte is a character of its own.
    const std::string longKorean = Repeat(kGulimAnsi.substr(0, 2), 40) + ", 20, Bold, Italic";
    EXPECT_EQ(ParseFontDescription(longKorean, UiLanguage::Korean).face,
              Repeat(kGulimAnsi.substr(0, 2), 31));
    EXPECT_EQ(ParseFontDescription(longKorean, UiLanguage::English).face,
              longKorean.substr(0, 63));

    // Seventy sevens overflow int and saturate, and the italic field after them is still read, so
    // the long field does not swallow the rest.
    const std::string longStyle = "A, 20, not Bold " + std::string(70, '7') + ", Italic";
    const FontDescription style = ParseFontDescription(longStyle, UiLanguage::English);
    EXPECT_EQ(style.weight, INT_MAX);
    EXPECT_TRUE(style.italic);
}

// The string_view ends inside the stored text, and the parser must stop at its end. Cutting at 14
// leaves "Bo", which is not bold, and cutting at 9 reads the size as 2, not 20.
TEST(ParseFontDescription, ReadsNothingPastTheView) {
    const std::string stored = "Tahoma, 20, Bold, Italic";
    const struct {
        std::size_t length;
        FontDescription font;
    } cases[] = {
        {14, {"Tahoma", 20, false, 0, false}},  // "Tahoma, 20, Bo"
        {17, {"Tahoma", 20, true, 0, false}},   // "Tahoma, 20, Bold,"
        {22, {"Tahoma", 20, true, 0, false}},   // "..., Ital"
        {9, {"Tahoma", 2, false, 0, false}},    // "Tahoma, 2"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(ParseFontDescription(std::string_view(stored).substr(0, c.length),
                                       UiLanguage::English),
                  c.font);
    }
}

// A nonzero weight wins; otherwise the bold flag gives 700, and otherwise 400. DrawsBold holds
// when the bold flag is set, even at weight 300, or when the effective weight reaches 600; 599
// draws regular.
TEST(EffectiveWeight, WeightThenBoldThenRegular) {
    const struct {
        bool bold;
        int weight;
        int effective;
        bool drawsBold;
    } cases[] = {
        {false, 0, 400, false}, {true, 0, 700, true},     {true, 300, 300, true},
        {false, 700, 700, true}, {false, 600, 600, true}, {false, 599, 599, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bold << " " << c.weight);
        const FontDescription font{"A", 10, c.bold, c.weight, false};
        EXPECT_EQ(EffectiveWeight(font), c.effective);
        EXPECT_EQ(DrawsBold(font), c.drawsBold);
    }
    // The short form of an old setting, read back through the parser.
    EXPECT_EQ(EffectiveWeight(ParseFontDescription("A, 10, Bold, not Italic", UiLanguage::English)),
              700);
    // "Bold 700" sets only the weight and the bare "Bold" only the flag, yet both come out as 700.
    EXPECT_EQ(EffectiveWeight(ParseFontDescription("A, 10, Bold 700, Italic", UiLanguage::English)),
              700);
}

// "Bold" is written only for weight 700 and every other weight as "not Bold N". Each written line
// must parse back, in Korean, to the same face bytes, size, effective weight and italic flag.
TEST(FormatFontDescription, WritesBoldOnlyForWeight700AndParsesBack) {
    const struct {
        std::string face;
        int size;
        int weight;
        bool italic;
        std::string text;
    } cases[] = {
        {"Tahoma", 20, 700, false, "Tahoma, 20, Bold 700, not Italic"},
        {"Arial", 9, 400, true, "Arial, 9, not Bold 400, Italic"},
        {"Arial Black", 72, 900, false, "Arial Black, 72, not Bold 900, not Italic"},
        {kGulimAnsi, 12, 600, true, kGulimAnsi + ", 12, not Bold 600, Italic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatFontDescription(c.face, c.size, c.weight, c.italic), c.text);
        const FontDescription back = ParseFontDescription(c.text, UiLanguage::Korean);
        EXPECT_EQ(back.face, c.face);
        EXPECT_EQ(back.sizePoints, c.size);
        EXPECT_EQ(EffectiveWeight(back), c.weight);
        EXPECT_EQ(back.italic, c.italic);
    }
    // From a parsed short form: the weight it stands for is written out.
    EXPECT_EQ(FormatFontDescription(FontDescription{"Tahoma", 24, true, 0, true}),
              "Tahoma, 24, Bold 700, Italic");
    // A parsed short form with no bold flag stands for 400, and that number is written out.
    EXPECT_EQ(FormatFontDescription(FontDescription{"Tahoma", 24, false, 0, false}),
              "Tahoma, 24, not Bold 400, not Italic");
}

// The UTF-8 face is converted to the language's code page, and characters it lacks become "?". The
// result is refused as nullopt when the converted face exceeds the 63 bytes the parser keeps, or
// holds a comma the parser would take as a field break. Length is checked on converted bytes: 32
// kHangulUtf8 characters are 64 bytes in Korean and refused, but only 32 question marks in
// English.
TEST(BuildFontDescriptionAnsi, ConvertsTheFaceAndRefusesWhatWouldNotParseBack) {
    const std::string kGulimUtf8 = "\xEA\xB5\xB4\xEB\xA6\xBC";
    const std::string kTail = ", 20, not Bold 400, not Italic";
    const struct {
        std::string face;
        UiLanguage language;
        std::optional<std::string> text;
    } cases[] = {
        {kGulimUtf8, UiLanguage::Korean, kGulimAnsi + kTail},
        {kGulimUtf8, UiLanguage::English, "??" + kTail},
        {std::string(63, 'F'), UiLanguage::English, std::string(63, 'F') + kTail},
        {std::string(64, 'F'), UiLanguage::English, std::nullopt},
        // 31 double-byte characters and one ASCII letter are 63 bytes; 32 of them are 64.
        {Repeat(kHangulUtf8, 31) + "A", UiLanguage::Korean, Repeat("\xB0\xA1", 31) + "A" + kTail},
        {Repeat(kHangulUtf8, 32), UiLanguage::Korean, std::nullopt},
        {Repeat(kHangulUtf8, 32), UiLanguage::English, Repeat("?", 32) + kTail},
        {"Bad, Face", UiLanguage::English, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(BuildFontDescriptionAnsi(c.face, 20, 400, false, c.language), c.text);
    }
}

// With INT_MIN for size and weight the numbers are at their longest. ", -2147483648, not Bold
// -2147483648, not Italic" is 2 + 11 + 11 + 11 + 12 = 47 bytes, so the longest face gives 110
// bytes. That must fit kFontDescriptionMaxBytes and parse back unchanged.
TEST(BuildFontDescriptionAnsi, TheLongestFaceWithExtremeNumbersFitsTheField) {
    const auto text = BuildFontDescriptionAnsi(std::string(63, 'F'), INT_MIN, INT_MIN, false,
                                               UiLanguage::English);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 63u + 47u);
    EXPECT_LE(text->size(), kFontDescriptionMaxBytes);
    const FontDescription back = ParseFontDescription(*text, UiLanguage::English);
    EXPECT_EQ(back.face, std::string(63, 'F'));
    EXPECT_EQ(back.sizePoints, INT_MIN);
}

}  // namespace
}  // namespace km::imaging
