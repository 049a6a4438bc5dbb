/*
 * Tests the option field table and the helpers built on it. FindOptionField looks up a field by
 * its full name, with an instance index for repeated fields. IsAllowedNumber and IsAllowedText
 * check values against each field's range or text rules. ValidateOptions applies those checks to a
 * whole ConversionOptions, puts each rejected value back to the given default and reports it. The
 * rest covers reports worded in English or Korean, mark position names, naming examples and
 * cleaning typed folder names.
 */
#include "engine/option_fields.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace km::engine {
namespace {

using platform::UiLanguage;

// Every call uses the same install folder, so two calls give equal options, which the EXPECT_EQ
// comparisons against defaults below rely on.
ConversionOptions Defaults(UiLanguage language = UiLanguage::English) {
    return DefaultOptions(language, "/opt/kelvamiron");
}

// A name that is not found becomes a failure naming it, and an empty FieldRef is returned so the
// test goes on instead of throwing as value() would.
FieldRef Ref(std::string_view fullName) {
    const auto ref = FindOptionField(fullName);
    EXPECT_TRUE(ref.has_value()) << fullName;
    return ref.value_or(FieldRef{});
}

TEST(OptionFields, EveryDefaultIsInsideItsRange) {
    for (const UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
        ConversionOptions options = Defaults(language);
        const ConversionOptions before = options;
        // The options are validated against a copy of themselves, so any value outside its range
        // is reported, and the comparison below shows whether anything changed.
        const auto replaced = ValidateOptions(options, before);
        for (const ReplacedValue& r : replaced) ADD_FAILURE() << r.name << " = " << r.value;
        EXPECT_EQ(options, before);
    }
}

// The ranges the option pages allow: four-digit length edits, level up-downs, trackbars, lists.
TEST(OptionFields, RangesAreThoseOfThePages) {
    const struct {
        const char* name;
        long long lowest, highest;
    } cases[] = {
        {"resizeLength", 0, 9999},        {"verticalResizeLength", 0, 9999}, {"resizeAlgorithm", 0, 3},
        {"resizeAxis", 0, 1},             {"cropRatio", 0, 14},              {"cropArea", 0, 4},
        {"blurLevel", 1, 3},              {"sharpenLevel", 1, 9},            {"brightness", -30, 30},
        {"contrast", -30, 30},            {"jpegQuality", 1, 100},           {"folderMode", 0, 2},
        {"namingScheme", 0, 20},          {"fileType", 0, 5},                {"dpiChoice", 0, 4},
        {"autoContrast", 0, 1},           {"markEnabled.7", 0, 1},           {"imageMarkWidth.3", 0, 9999},
        {"marks.1.markPosition", 0, 8},   {"marks.6.markTransparency", 0, 100},
        {"marks.1.markTextClass", 0, 4},  {"marks.0.markOffsetX", -99999, 99999},
        {"marks.5.markColor", 0, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OptionField& field = *Ref(c.name).field;
        // Each range is probed one step past both ends as well as at both ends. For blurLevel (1
        // to 3) that means 0 and 4 fail while 1 and 3 pass.
        EXPECT_FALSE(IsAllowedNumber(field, c.lowest - 1));
        EXPECT_TRUE(IsAllowedNumber(field, c.lowest));
        EXPECT_TRUE(IsAllowedNumber(field, c.highest));
        EXPECT_FALSE(IsAllowedNumber(field, c.highest + 1));
    }
    const OptionField& rotation = *Ref("rotation").field;
    // Rotation is a set of codes, not a span: 1, 2, 90, 180 and 270 pass while 3 and 89 fail, so
    // no single lowest-to-highest check could pass this test.
    for (const long long code : {90, 180, 270, 1, 2}) EXPECT_TRUE(IsAllowedNumber(rotation, code)) << code;
    for (const long long code : {0, 3, 45, 89, 360}) EXPECT_FALSE(IsAllowedNumber(rotation, code)) << code;
}

TEST(OptionFields, TextsKeepTheirLengthsAndFolderNamesStayOneFolder) {
    const OptionField& prefix = *Ref("fileNamePrefix").field;
    EXPECT_TRUE(IsAllowedText(prefix, std::string(63, 'a')));
    EXPECT_FALSE(IsAllowedText(prefix, std::string(64, 'a')));
    // Sixty-three of these are 189 UTF-8 bytes but pass the 63 limit, so the length is counted in
    // UTF-16 units, not bytes.
    std::string korean;
    for (int i = 0; i < 63; ++i) korean += "가";  // three UTF-8 bytes, one UTF-16 unit each
    EXPECT_TRUE(IsAllowedText(prefix, korean));
    const OptionField& folder = *Ref("eachFileFolderName").field;
    // A folder name must be one non-empty component: "." and ".." are refused, but "...x" (and
    // "..." further down) pass.
    for (const char* good : {"output", "my photos", "2018-03-01", "...x"}) EXPECT_TRUE(IsAllowedText(folder, good)) << good;
    for (const char* bad : {"", ".", "..", "../up", "a/b", "a\\b", "c:", "what?", "x|y", "\"q\"", "<>"})
        EXPECT_FALSE(IsAllowedText(folder, bad)) << bad;
}

TEST(OptionFields, ValidateReplacesEachValueOutOfRangeByItsDefault) {
    const ConversionOptions defaults = Defaults();
    ConversionOptions options = defaults;
    options.resizeLength = INT_MAX;
    options.namingScheme = 99;
    options.rotation = 45;
    options.brightness = -31;
    options.markEnabled[6] = 2;
    options.marks[1].markKind = 7;
    options.marks[1].markPosition = -1;
    options.marks[4].markTransparency = 101;
    // Setting a bit above the low 24 puts the value past 0xFFFFFF, the top of the color range.
    options.marks[7].markShadowColor = 0x01000000u;
    options.imageMarkHeight[2] = 10000;
    options.fileNamePostfix = std::string(64, 'z');
    options.firstFileFolderName = "a/b";
    options.textMarkTab = 4;
    // Mark 5's source text is changed but still allowed, so it survives validation and is set the
    // same way on the expected options.
    options.marks[5].SetSourceAnsi("kept as it is");
    const auto replaced = ValidateOptions(options, defaults);

    ConversionOptions expected = defaults;
    expected.marks[5].SetSourceAnsi("kept as it is");
    EXPECT_EQ(options, expected);
    std::vector<std::string> names;
    for (const ReplacedValue& r : replaced) names.push_back(r.name);
    // The report does not follow the order of the assignments above: namingScheme and
    // fileNamePostfix come after firstFileFolderName. It follows the order of the field table.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "resizeLength", "brightness", "rotation", "markEnabled.6", "marks.1.markKind",
                         "marks.1.markPosition", "marks.4.markTransparency", "marks.7.markShadowColor",
                         "imageMarkHeight.2", "textMarkTab", "firstFileFolderName", "namingScheme",
                         "fileNamePostfix"}));
}

TEST(OptionFields, ReplacementsTellTheValueTheRangeAndTheDefault) {
    ConversionOptions options = Defaults();
    options.resizeLength = INT_MAX;
    options.marks[1].markColor = 0xFF0000B0u;
    options.fileNamePrefix = std::string(70, 'p');
    const auto replaced = ValidateOptions(options, Defaults());
    ASSERT_EQ(replaced.size(), 3u);
    EXPECT_EQ(DescribeReplacement(replaced[0], UiLanguage::English),
              "resizeLength: 2147483647 is not allowed (0-9999); the default 640 is used instead.");
    EXPECT_EQ(DescribeReplacement(replaced[0], UiLanguage::Korean),
              "resizeLength: 2147483647 은(는) 허용되지 않는 값입니다 (0-9999). 기본값 640 을(를) 대신 씁니다.");
    // The rejected color is shown as the raw COLORREF, while the default it falls back to is
    // printed as 0xRRGGBB.
    EXPECT_EQ(replaced[1].value, "COLORREF 0xFF0000B0");
    EXPECT_EQ(replaced[1].replacement, "0xB00000");  // text mark 1's red, as 0xRRGGBB
    // A long text is shown as its first 40 characters, then "...", the closing quote and the full
    // length: 70 'p's give 40 'p's followed by ..." (70).
    EXPECT_EQ(replaced[2].value, "\"" + std::string(40, 'p') + "...\" (70)");
    EXPECT_EQ(replaced[2].replacement, "\"work-\"");
}

TEST(OptionFields, FullNamesReachEveryInstanceAndNothingElse) {
    EXPECT_EQ(Ref("marks.7.markColor").index, 7);
    EXPECT_EQ(Ref("imageMarkWidth.3").index, 3);
    EXPECT_EQ(Ref("markEnabled.0").index, 0);
    EXPECT_EQ(Ref("resizeLength").field->name, "resizeLength");
    // marks and markEnabled have instances 0 to 7 and imageMarkWidth has 0 to 3. An index with a
    // leading zero, a missing index, or an index on a single field is not found.
    for (const char* unknown : {"marks.8.markColor", "marks.01.markColor", "marks.1", "imageMarkWidth.4",
                                "markEnabled", "resizeLength.0", "imageMarkTab", "photoPrintMode", "bogus", ""})
        EXPECT_FALSE(FindOptionField(unknown).has_value()) << unknown;
    std::set<std::string> patterns;
    // Every field's pattern must be distinct, or two fields could claim the same full name.
    for (const OptionField& field : OptionFields()) EXPECT_TRUE(patterns.insert(FieldPattern(field)).second);
}

TEST(OptionFields, MarkPositionsHaveStableNames) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(MarkPositionFromName(kMarkPositionNames[i]), i);
    // Matching ignores case but not wording: "Bottom-Right" is found, while "bottom right" and
    // "bottom" are not.
    EXPECT_EQ(MarkPositionFromName("Bottom-Right"), 8);
    EXPECT_EQ(MarkPositionFromName("MIDDLE-CENTER"), 4);
    for (const char* unknown : {"bottom", "bottom right", "center", "8", ""})
        EXPECT_FALSE(MarkPositionFromName(unknown).has_value()) << unknown;
}

TEST(OptionFields, NamingExamplesComeFromTheNamingItself) {
    const LocalDate today{2024, 5, 1};
    const struct {
        int scheme;
        const char* name;
    } cases[] = {
        {0, "work-0001.jpg"},          {3, "work-20240501-0001.jpg"},
        {7, "work-IMG_0042.jpg"},      {12, "work-IMG_0042-2018-03-01 22-12-30.jpg"},
        {15, "work-2018-03-01-01.jpg"}, {20, "work-2018-03-01 22-12-30-IMG_0042.jpg"},
    };
    // Each example uses the given date for today, number 1, and a fixed source name and shooting
    // date. Scheme 15 gives "work-2018-03-01-01.jpg".
    for (const auto& c : cases) EXPECT_EQ(NamingSchemeExample(c.scheme, today), c.name) << c.scheme;
}

TEST(OptionFields, ExampleNamesFollowPrefixPostfixTypeAndRenaming) {
    const LocalDate today{2024, 5, 1};
    ConversionOptions options;
    options.renameFiles = 1;
    options.fileNamePrefix = "trip-";
    options.fileNamePostfix = "_s";
    options.namingScheme = 4;
    options.fileType = 2;
    // With renaming on, the example is prefix, scheme 4's date and three-digit number, postfix,
    // then the extension for fileType 2.
    EXPECT_EQ(ExampleOutputName(options, today), "trip-20240501-001_s.png");
    options.renameFiles = 0;
    options.fileType = 3;
    // With renaming off, prefix and postfix are dropped and only the example source name gets the
    // new extension.
    EXPECT_EQ(ExampleOutputName(options, today), "IMG_0042.tif");
}

TEST(OptionFields, CleanedFolderNamesAreAllowedFolderNames) {
    const struct {
        const char* typed;
        const char* clean;
    } cases[] = {
        {" my:photos", "myphotos"}, {"   ", "output"},       {"", "output"},
        {"a\\b/c*d?e\"f<g>h|i", "abcdefghi"}, {"..", "output"}, {" .", "output"},
        {"사진 모음", "사진 모음"},  {"x ", "x "},             {"...", "..."},
    };
    const OptionField& field = *FindOptionField("firstFileFolderName")->field;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Forbidden characters and leading spaces are removed, trailing spaces stay, and a result
        // that is empty or only "." or ".." becomes "output". "..." is kept.
        EXPECT_EQ(CleanFolderName(c.typed), c.clean);
        // Whatever is typed, the cleaned name must pass the folder field's own check.
        EXPECT_TRUE(IsAllowedText(field, CleanFolderName(c.typed)));
    }
}

}  // namespace
}  // namespace km::engine
