/*
 * Tests ProfileFile, a reader for sectioned key=value text. Parse takes raw bytes and a
 * UiLanguage, picks the encoding from a byte-order mark, from the bytes themselves or from the
 * language, and builds sections that GetString later searches by section and key with a default.
 * Load and GetProfileString do the same from a path, giving an unloaded profile when the path
 * cannot be read and ignoring bytes past kProfileFileMaxBytes. The cases fix trimming, quote
 * removal, first-wins lookup, the 259-unit cut of values and defaults, the three line endings, and
 * resistance to NULs, odd lengths and random bytes.
 */
#include "platform/profile_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <random>
#include <string>

#include "support/temp_folder.h"

namespace km::platform {
namespace {

// Hands the string's bytes to Parse as unsigned bytes. The language matters only to cases that
// pass one to reach a legacy code page.
ProfileFile ParseText(const std::string& bytes, UiLanguage language = UiLanguage::English) {
    return ProfileFile::Parse(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, language);
}

// Writes each UTF-16 unit as two bytes in the chosen order, with no byte-order mark, so callers
// prepend it. For 'A' (0x0041), little-endian gives 41 00 and big-endian gives 00 41.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string bytes;
    for (const char16_t c : text) {
        const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The same title in six encodings must read back as the same UTF-8 string. The Korean-language
// UTF-8 case without a BOM shows that valid UTF-8 is taken as UTF-8 even when the language would
// choose CP949.
TEST(ProfileFile, ReadsEveryEncoding) {
    const std::u16string text = u"[Info]\r\ntitle=Caf\u00e9 \uc561\uc790\r\n";
    const std::string expected = "Caf\u00e9 \uc561\uc790";
    const struct {
        const char* name;
        std::string bytes;
        UiLanguage language;
        std::string expected;
    } cases[] = {
        {"UTF-16LE", "\xFF\xFE" + Utf16Bytes(text, false), UiLanguage::English, expected},
        {"UTF-16BE", "\xFE\xFF" + Utf16Bytes(text, true), UiLanguage::English, expected},
        {"UTF-8 BOM", "\xEF\xBB\xBF[Info]\ntitle=Caf\xC3\xA9 \xEC\x95\xA1\xEC\x9E\x90\n",
         UiLanguage::English, expected},
        {"UTF-8", "[Info]\ntitle=Caf\xC3\xA9 \xEC\x95\xA1\xEC\x9E\x90\n", UiLanguage::Korean,
         expected},
        {"CP1252", "[Info]\ntitle=Caf\xE9\n", UiLanguage::English, "Caf\u00e9"},
        {"CP949", "[Info]\ntitle=\xBE\xD7\xC0\xDA\n", UiLanguage::Korean, "\uc561\uc790"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProfileFile profile = ParseText(c.bytes, c.language);
        // Even the legacy code pages count as a loaded profile.
        EXPECT_TRUE(profile.IsLoaded());
        EXPECT_EQ(profile.GetString("Info", "title"), c.expected);
    }
}

// Section and key names are compared after trimming blanks and tabs and ignoring case. Text after
// a section's closing bracket is ignored, and a key asked for in the wrong section gives the
// default.
TEST(ProfileFile, NamesMatchWithoutRegardToCaseOrSurroundingBlanks) {
    const ProfileFile profile = ParseText(
        "[iNfO]\nVer = 1.5\n  [ Skin-Horz ]  trailing\n  FILE=a.bmp\n[\xC3\x84rger]\nx=1\n");
    const struct { const char* section; const char* key; const char* expected; } cases[] = {
        {"Info", "ver", "1.5"},        {"INFO", "VER", "1.5"},
        {" info ", " ver\t", "1.5"},   {"skin-horz", "File", "a.bmp"},
        {"\xC3\xA4RGER", "X", "1"},    {"Info", "file", "none"},
        {"Skin", "file", "none"},      {"Skin-Horz", "ver", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(profile.GetString(c.section, c.key, "none"), c.expected);
    }
}

// Blanks and tabs around the value go first, then one matching pair of single or double quotes,
// whose inside is kept verbatim. A lone or mismatched quote stays, and ';' or '=' inside a value
// is ordinary text.
TEST(ProfileFile, ValuesAreTrimmedAndLoseOnePairOfSurroundingQuotes) {
    const struct { const char* line; const char* expected; } cases[] = {
        {"k =  value  ", "value"},
        {"k=\t tab\t", "tab"},
        {"k=\" quoted \"", " quoted "},
        {"k='single'", "single"},
        {"k=\"\"", ""},
        {"k=\"", "\""},
        {"k=\"mismatch'", "\"mismatch'"},
        {"k=\"\"twice\"\"", "\"twice\""},
        {"k=a ; stays", "a ; stays"},
        {"k=a=b", "a=b"},
        {"k=", ""},  // present but empty: not the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ParseText(std::string("[S]\n") + c.line + "\n").GetString("S", "k", "def"),
                  c.expected);
    }
}

// With duplicates, the first wins: the first "ver" of the first [Info] is returned, and the later
// [INFO] section is never searched.
TEST(ProfileFile, FirstSectionAndFirstKeyWin) {
    const ProfileFile profile =
        ParseText("[Info]\nver=1\nver=2\n[Other]\nx=1\n[INFO]\nver=3\ntitle=later\n");
    EXPECT_EQ(profile.GetString("Info", "ver"), "1");
    // Only the first section of a name is searched: the later one's keys are out of reach.
    EXPECT_EQ(profile.GetString("Info", "title", "none"), "none");
}

// A missing section or key gives the default with its trailing blanks removed but its leading ones
// kept.
TEST(ProfileFile, MissingThingsGiveTheDefaultLessItsTrailingBlanks) {
    // "[Info2" lacks its closing bracket, so it opens no section, and its "ver=7" line stays in
    // the [Info] above it.
    const ProfileFile profile =
        ParseText("early=1\n; ver=9\n[Info]\n  ;ver=8\nnokey\n[Info2\nver=7\n");
    const struct { const char* section; const char* key; const char* def; const char* expected; }
        cases[] = {
            {"Info", "ver", "", "7"},  // "[Info2" has no bracket: not a section
            {"Info", "nokey", "d", "d"},  // a line without '=' is no key
            {"Info", ";ver", "d", "d"},   // comments are no keys
            {"", "early", "d", "d"},      // lines before the first section belong to none
            {"Missing", "ver", " keep  \t", " keep"},
            {"Info", "missing", "", ""},
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(profile.GetString(c.section, c.key, c.def), c.expected);
    }
}

// Values and defaults are cut to 259 UTF-16 units unless a fourth argument sets another count, so
// 15 leaves 15 characters. The cut comes after quote removal, so 259 quoted 'q's survive whole.
TEST(ProfileFile, ValuesAndDefaultsAreCutToTheBuffer) {
    const std::string longValue(300, 'x');
    const ProfileFile profile = ParseText("[S]\nlong=" + longValue + "\nexact=" +
                                          std::string(259, 'y') + "\nquoted=\"" +
                                          std::string(259, 'q') + "\"\nemoji=" +
                                          std::string(258, 'e') + "\xF0\x9F\x98\x80\n");
    EXPECT_EQ(profile.GetString("S", "long"), std::string(259, 'x'));
    EXPECT_EQ(profile.GetString("S", "long", {}, 15), std::string(15, 'x'));
    EXPECT_EQ(profile.GetString("S", "exact"), std::string(259, 'y'));
    EXPECT_EQ(profile.GetString("S", "quoted"), std::string(259, 'q'));
    // The cut would split the surrogate pair: its first half goes too.
    EXPECT_EQ(profile.GetString("S", "emoji"), std::string(258, 'e'));
    // A count of 260 fits the whole pair, so the emoji survives.
    EXPECT_EQ(profile.GetString("S", "emoji", {}, 260), std::string(258, 'e').append("\xF0\x9F\x98\x80"));
    // A default longer than the limit is cut the same way as a stored value.
    EXPECT_EQ(profile.GetString("S", "none", longValue), std::string(259, 'x'));
    // Cut in UTF-16 units, not bytes: each Korean syllable is one unit and three bytes.
    std::string korean;
    for (int i = 0; i < 300; ++i) korean += "\xEC\x95\xA1";
    // 300 syllables are cut to 259 units, which are 777 UTF-8 bytes.
    EXPECT_EQ(ParseText("[S]\nk=" + korean).GetString("S", "k").size(), 259u * 3);
}

TEST(ProfileFile, LineEndingsOfEveryKind) {
    // LF, CR LF and a lone CR must each split lines. The last line has no newline at all.
    for (const char* newline : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(newline));
        const std::string nl = newline;
        const ProfileFile profile = ParseText("[A]" + nl + "x=1" + nl + "[B]" + nl + "x=2");
        EXPECT_EQ(profile.GetString("A", "x"), "1");
        EXPECT_EQ(profile.GetString("B", "x"), "2");
    }
}

TEST(ProfileFile, HostileBytesNeverBreakTheParse) {
    // A NUL ends a line's text, as in the C string Windows hands back.
    const ProfileFile nul = ParseText(std::string("[S]\nk=ab\0cd\nj=1\n", 15));
    EXPECT_EQ(nul.GetString("S", "k"), "ab");
    EXPECT_EQ(nul.GetString("S", "j"), "1");
    // An odd byte count in UTF-16: the last byte is dropped.
    const ProfileFile odd = ParseText("\xFF\xFE" + Utf16Bytes(u"[S]\nk=v", false) + "\x41");
    EXPECT_EQ(odd.GetString("S", "k"), "v");
    // A BOM alone, or a single byte, still counts as loaded, with no sections in it.
    EXPECT_TRUE(ParseText("\xFF\xFE").IsLoaded());
    EXPECT_TRUE(ParseText("\xFF").IsLoaded());
    // Empty input gives the default for any lookup.
    EXPECT_EQ(ParseText("").GetString("S", "k", "d"), "d");
    // A megabyte in one line, then a normal section.
    const ProfileFile huge = ParseText("[S]\nk=" + std::string(1 << 20, 'z') + "\n[T]\nk=1\n");
    // The megabyte value is cut to the usual 259 units, and the section after it still parses.
    EXPECT_EQ(huge.GetString("S", "k").size(), 259u);
    EXPECT_EQ(huge.GetString("T", "k"), "1");
    // Random bytes (never a BOM) before a real section leave that section readable.
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string garbage(4096, '\0');
        for (char& c : garbage) c = static_cast<char>(random());
        // Forcing the first byte to 'x' keeps the buffer from starting with a UTF-16 or UTF-8
        // mark, which would change how every later byte is read.
        garbage[0] = 'x';
        for (const UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
            // Both languages run so both legacy decoders meet the garbage. The newline before
            // [Info] ends whatever line the garbage left open.
            const ProfileFile profile = ParseText(garbage + "\n[Info]\nver=1.5\n", language);
            EXPECT_EQ(profile.GetString("Info", "ver"), "1.5");
        }
    }
}

TEST(ProfileFile, LoadReadsFilesAndGivesDefaultsForWhatIsNoFile) {
    km::test::TempFolder folder;
    const auto path = folder.Write("skin.ini", "[Info]\nver=1.5\n");
    EXPECT_EQ(ProfileFile::Load(path).GetString("Info", "ver"), "1.5");
    // GetProfileString gives the same case-insensitive lookup straight from a path.
    EXPECT_EQ(GetProfileString(path, "INFO", "VER", "d"), "1.5");
    EXPECT_EQ(GetProfileString(path, "Info", "title", "d"), "d");

    const auto pipe = folder.Path() / "pipe.ini";
    // Opening a FIFO with no writer for reading would block, so this case also checks that Load
    // returns instead of hanging.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A missing file, a folder and a pipe must each give an unloaded profile, and the default for
    // every lookup.
    for (const auto& unreadable : {folder.Path() / "missing.ini", folder.Path(), pipe}) {
        SCOPED_TRACE(unreadable.string());
        const ProfileFile profile = ProfileFile::Load(unreadable);
        EXPECT_FALSE(profile.IsLoaded());
        EXPECT_EQ(profile.GetString("Info", "ver", "d"), "d");
    }
}

// [A] and one long comment fill exactly kProfileFileMaxBytes, so [B] starts just past the limit.
// [B] must be unreachable while [A] reads normally.
TEST(ProfileFile, LoadIgnoresWhatLiesBeyondTheSizeLimit) {
    km::test::TempFolder folder;
    std::string bytes = "[A]\nx=1\n;";
    bytes.resize(kProfileFileMaxBytes, 'c');  // one long comment up to the limit
    const auto path = folder.Write("big.ini", bytes + "[B]\nx=2\n");
    const ProfileFile profile = ProfileFile::Load(path, UiLanguage::English);
    EXPECT_EQ(profile.GetString("A", "x"), "1");
    EXPECT_EQ(profile.GetString("B", "x", "d"), "d");
}

}  // namespace
}  // namespace km::platform
