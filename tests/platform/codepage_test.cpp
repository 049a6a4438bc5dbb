#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace km::platform {
namespace {

TEST(Utf8ToUtf16, ConvertsAllPlanesBothWays) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"IMG_1.jpg", u"IMG_1.jpg"},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xEA\xB5\xB4\xEB\xA6\xBC", u"\uAD74\uB9BC"},           // 굴림
        {"\xE2\x82\xAC", u"\u20AC"},                             // euro sign
        {"a\xF0\x9F\x98\x80z", u"a\xD83D\xDE00z"},               // U+1F600 needs a pair
        {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},                   // U+10FFFF, the last one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf8ToUtf16, BadSequencesBecomeReplacementCharacters) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", u"\uFFFD"},                              // continuation without a lead
        {"a\xC0\xAF" "b", u"a\uFFFD\uFFFDb"},             // overlong '/'
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},          // overlong, three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},          // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xE2\x82", u"\uFFFD"},                          // cut off at the end
        {"\xE2\x82" "A", u"\uFFFDA"},                     // cut off by an ASCII byte
        {"\xFF\xFE", u"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
}

TEST(Utf8ToUtf16, NothingPastTheViewIsRead) {
    const std::string buffer = "\xE2\x82\xAC";  // the euro sign, cut to two bytes below
    EXPECT_EQ(Utf8ToUtf16(std::string_view(buffer.data(), 2)), u"\uFFFD");
}

TEST(Utf16ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(Utf16ToUtf8(u"a\xD800z"), "a" + replacement + "z");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), replacement);
    EXPECT_EQ(Utf16ToUtf8(u"\xDE00\xD83D"), replacement + replacement);  // wrong order
    EXPECT_EQ(Utf16ToUtf8(u"\xD83D"), replacement);                       // cut-off pair
}

TEST(Utf8ToAnsi, KoreanTextRoundTripsThroughCp949) {
    const std::string font = "\xEA\xB5\xB4\xEB\xA6\xBC, 20, not Bold, not Italic";  // 굴림
    const std::string ansi = Utf8ToAnsi(font, UiLanguage::Korean);
    EXPECT_EQ(ansi, "\xB1\xBC\xB8\xB2, 20, not Bold, not Italic");
    EXPECT_EQ(AnsiToUtf8(ansi, UiLanguage::Korean), font);

    const std::string hangulAndHanja = "\xEC\x82\xAC\xEC\xA7\x84 \xE6\x97\xA5";  // 사진 日
    EXPECT_EQ(AnsiToUtf8(Utf8ToAnsi(hangulAndHanja, UiLanguage::Korean), UiLanguage::Korean),
              hangulAndHanja);
}

TEST(Utf8ToAnsi, CharactersTheCodePageLacksBecomeQuestionMarks) {
    const struct {
        std::string utf8;
        UiLanguage language;
        std::string ansi;
    } cases[] = {
        {"caf\xC3\xA9 \xE2\x82\xAC", UiLanguage::English, "caf\xE9 \x80"},  // é and € exist
        {"a\xE6\x97\xA5" "b", UiLanguage::English, "a?b"},                  // 日 does not
        {"\xEA\xB5\xB4", UiLanguage::English, "?"},                         // nor 굴
        {"\xC2\x81", UiLanguage::English, "?"},             // U+0081: a hole in CP1252
        {"x\xF0\x9F\x98\x80y", UiLanguage::English, "x?y"},  // one '?' per character
        {"x\xF0\x9F\x98\x80y", UiLanguage::Korean, "x?y"},
        {"\xE0\xB8\x81", UiLanguage::Korean, "?"},           // Thai ko kai
        {"bad\xFF", UiLanguage::English, "bad?"},            // invalid UTF-8 as well
        {"bad\xFF", UiLanguage::Korean, "bad?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(Utf8ToAnsi(c.utf8, c.language), c.ansi);
    }
}

TEST(AnsiToUtf8, UndefinedBytesBecomeReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ(AnsiToUtf8("caf\xE9", UiLanguage::English), "caf\xC3\xA9");
    EXPECT_EQ(AnsiToUtf8("a\x81z", UiLanguage::English), "a" + replacement + "z");
    // A Korean lead byte with nothing after it, though the buffer goes on.
    const std::string buffer = "\xB1\xBC\xB1\xBC";
    EXPECT_EQ(AnsiToUtf8(std::string_view(buffer.data(), 3), UiLanguage::Korean),
              "\xEA\xB5\xB4" + replacement);
    EXPECT_EQ(AnsiToUtf8(std::string(300, 'A').append("\xB1"), UiLanguage::Korean),
              std::string(300, 'A') + replacement);
}

TEST(Utf8ToAnsi, LongTextIsConvertedWhole) {
    // More than one internal buffer of output, with unconvertible characters in between.
    std::string utf8, expected;
    for (int i = 0; i < 400; ++i) utf8 += "\xEA\xB5\xB4\xE0\xB8\x81", expected += "\xB1\xBC?";
    EXPECT_EQ(Utf8ToAnsi(utf8, UiLanguage::Korean), expected);
}

TEST(Utf8ToAnsi, ShortFormsFollowTheCurrentLanguage) {
    const UiLanguage saved = CurrentUiLanguage();
    SetUiLanguageForTesting(UiLanguage::Korean);
    EXPECT_EQ(Utf8ToAnsi("\xEA\xB5\xB4"), "\xB1\xBC");
    EXPECT_EQ(AnsiToUtf8("\xB1\xBC"), "\xEA\xB5\xB4");
    SetUiLanguageForTesting(UiLanguage::English);
    EXPECT_EQ(Utf8ToAnsi("\xEA\xB5\xB4"), "?");
    EXPECT_EQ(AnsiToUtf8("\xE9"), "\xC3\xA9");
    SetUiLanguageForTesting(saved);
}

TEST(AnsiPrefixLength, NeverEndsInsideADoubleByteCharacter) {
    // "A", 굴, "b", then a CP949 character whose trail byte is an ASCII "A" (0x41).
    const std::string korean = "A\xB1\xBC" "b\xB8\x41";
    const struct {
        std::string_view text;
        std::size_t maxBytes;
        UiLanguage language;
        std::size_t length;
    } cases[] = {
        {korean, 0, UiLanguage::Korean, 0},  {korean, 1, UiLanguage::Korean, 1},
        {korean, 2, UiLanguage::Korean, 1},  {korean, 3, UiLanguage::Korean, 3},
        {korean, 5, UiLanguage::Korean, 4},  {korean, 6, UiLanguage::Korean, 6},
        {korean, 99, UiLanguage::Korean, 6}, {korean, 2, UiLanguage::English, 2},
        {korean, 5, UiLanguage::English, 5}, {"ab\xB1", 3, UiLanguage::Korean, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxBytes << (c.language == UiLanguage::Korean));
        EXPECT_EQ(AnsiPrefixLength(c.text, c.maxBytes, c.language), c.length);
    }
    EXPECT_EQ(AnsiCharLength(korean, 1, UiLanguage::Korean), 2u);
    EXPECT_EQ(AnsiCharLength(korean, 5, UiLanguage::Korean), 1u);  // the trail, seen alone
    EXPECT_EQ(AnsiCharLength(korean, 1, UiLanguage::English), 1u);
}

TEST(AnsiCanHold, OnlyWhenTheTextComesBackUnchanged) {
    const struct {
        std::string_view utf8;
        bool english;
        bool korean;
    } cases[] = {
        {"", true, true},
        {"plain ?", true, true},
        {"caf\xC3\xA9", true, false},                  // é: CP1252 only
        {"\xEA\xB0\x80", false, true},                  // 가: CP949 only
        {"\xE2\x82\xAC", true, true},                   // the euro sign is in both
        {"\xF0\x9F\x98\x80", false, false},             // outside both
        {"\xC2\x81", false, false},                      // a byte CP1252 leaves undefined
        {"a\xFF", false, false},                          // not UTF-8 at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.utf8)));
        EXPECT_EQ(AnsiCanHold(c.utf8, UiLanguage::English), c.english);
        EXPECT_EQ(AnsiCanHold(c.utf8, UiLanguage::Korean), c.korean);
    }
}

TEST(Utf8Validator, AcceptsCharactersSplitBetweenPiecesAndRejectsBadOnes) {
    const struct {
        std::vector<std::string> pieces;
        bool valid;
    } cases[] = {
        {{}, true},
        {{"abc", "", "def"}, true},
        {{"\xEA", "\xB0\x80"}, true},                 // 가 split after its lead byte
        {{"\xF0\x9F", "\x98", "\x80z"}, true},         // four bytes over three pieces
        {{"ok \xEA\xB0"}, true},                       // cut off at the very end
        {{"\xB0\xA1"}, false},                         // CP949 가
        {{"caf\xE9\"/>"}, false},                       // CP1252 é
        {{"caf\xE9"}, true},                            // at the end it may still be a cut-off 3-byte lead
        {{"caf\xE9", "\xA9", "!"}, false},              // ... but not once ASCII follows
        {{"\xFF", "\xEA\xB0\x80"}, false},              // once bad, stays bad
        {{"\xEA", "A"}, false},                         // a lead byte followed by ASCII
        {{"\xC0\xAF"}, false},                         // overlong
        {{"\xED\xA0\x80"}, false},                     // a surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.pieces));
        Utf8Validator validator;
        for (const std::string& piece : c.pieces) validator.Add(piece);
        EXPECT_EQ(validator.IsValid(), c.valid);
    }
}

}  // namespace
}  // namespace km::platform
