/*
 * Tests SetOptionField and ListFieldsText. SetOptionField applies one "name=value" assignment to a
 * ConversionOptions and returns either an error text that names the field or no value on success.
 * ListFieldsText describes every field. The cases cover ranges and number forms, text limits
 * counted in UTF-16 units, the indexed mark fields (marks.N.* and name.N), mark positions given by
 * name or by number, and the listing in both languages. A refused assignment is expected to leave
 * the options unchanged.
 */
#include "cli/option_fields.h"

#include <gtest/gtest.h>

#include "engine/option_fields.h"

namespace km::cli {
namespace {

TEST(SetOptionField, AcceptsValuesInsideTheirRange) {
    engine::ConversionOptions options;
    EXPECT_EQ(SetOptionField(options, "resizeLength=9999"), std::nullopt);
    EXPECT_EQ(options.resizeLength, 9999);
    EXPECT_EQ(SetOptionField(options, "resizeLength=1024"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "resizeAlgorithm=3"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "namingScheme=20"), std::nullopt);
    // 0x5A is accepted as hexadecimal and stores 90.
    EXPECT_EQ(SetOptionField(options, "jpegQuality=0x5A"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "rotation=270"), std::nullopt);
    // The trailing space of the prefix is kept.
    EXPECT_EQ(SetOptionField(options, "fileNamePrefix=trip "), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "outputPath=/tmp/out=x"), std::nullopt);
    EXPECT_EQ(options.resizeLength, 1024);
    EXPECT_EQ(options.resizeAlgorithm, 3);
    EXPECT_EQ(options.namingScheme, 20);
    EXPECT_EQ(options.jpegQuality, 90);
    EXPECT_EQ(options.rotation, 270);
    EXPECT_EQ(options.fileNamePrefix, "trip ");
    EXPECT_EQ(options.outputPath, "/tmp/out=x");  // only the first '=' separates
}

TEST(SetOptionField, RefusesAndNamesTheField) {
    // resizeLength takes 0-9999, so 10000 and 2147483647 are refused by range alone. A folder name
    // with ../ is refused, and so is an empty one.
    const struct {
        const char* assignment;
        const char* named;
    } cases[] = {
        {"resizeAlgorithm=4", "resizeAlgorithm"}, {"jpegQuality=0", "jpegQuality"},
        {"jpegQuality=101", "jpegQuality"},       {"namingScheme=21", "namingScheme"},
        {"fileType=-1", "fileType"},              {"cropRatio=15", "cropRatio"},
        {"folderMode=abc", "folderMode"},         {"resizeLength=", "resizeLength"},
        {"resizeLength=12px", "resizeLength"},    {"rotation=45", "rotation"},
        {"noSuchField=1", "noSuchField"},         {"resizeLength", "resizeLength"},
        {"resizeLength=10000", "resizeLength"},   {"resizeLength=2147483647", "resizeLength"},
        {"firstFileFolderName=../up", "firstFileFolderName"}, {"eachFileFolderName=", "eachFileFolderName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        engine::ConversionOptions options;
        const engine::ConversionOptions before = options;
        const auto error = SetOptionField(options, c.assignment);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.named), std::string::npos) << *error;
        // The refused assignment must leave the options unchanged, checked here on two sample
        // fields.
        EXPECT_EQ(options.resizeLength, before.resizeLength);
        EXPECT_EQ(options.jpegQuality, before.jpegQuality);
    }
}

TEST(SetOptionField, TextLimitsCountUtf16Characters) {
    engine::ConversionOptions options;
    // 63 characters fit and 64 do not.
    EXPECT_EQ(SetOptionField(options, "fileNamePrefix=" + std::string(63, 'a')), std::nullopt);
    EXPECT_TRUE(SetOptionField(options, "fileNamePrefix=" + std::string(64, 'a')).has_value());
    std::string korean;
    // 63 of these characters take 189 bytes yet are accepted, so the limit counts UTF-16 units,
    // not bytes.
    for (int i = 0; i < 63; ++i) korean += "가";  // 3 bytes in UTF-8, one UTF-16 unit
    EXPECT_EQ(SetOptionField(options, "fileNamePostfix=" + korean), std::nullopt);
    EXPECT_EQ(options.fileNamePostfix, korean);
}

TEST(SetOptionField, EveryListedNameIsAccepted) {
    // Listed names with an index use .N. The loop swaps the N for 1, so marks.N.markKind becomes
    // marks.1.markKind, and then sets each field to 1.
    for (const std::string& name : OptionFieldNames()) {
        SCOPED_TRACE(name);
        engine::ConversionOptions options;
        std::string field = name;
        if (const auto n = field.find(".N"); n != std::string::npos) field.replace(n + 1, 1, "1");
        const auto error = SetOptionField(options, field + "=1");
        EXPECT_EQ(error, std::nullopt);
    }
}

TEST(SetOptionField, MarkFields) {
    engine::ConversionOptions options;
    // marks and markEnabled take indices 0-7, while imageMarkWidth and imageMarkHeight take only
    // 0-3, as the refused cases below show.
    EXPECT_EQ(SetOptionField(options, "markEnabled.7=1"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "marks.1.markColor=0x112233"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "marks.1.markShadowColor=3355443"), std::nullopt);  // decimal COLORREF
    EXPECT_EQ(SetOptionField(options, "marks.3.markSource=[E1] f/[E3]"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "marks.3.markOffsetX=-25"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "imageMarkWidth.3=250"), std::nullopt);
    EXPECT_EQ(options.markEnabled[7], 1);
    EXPECT_EQ(options.marks[1].markColor, 0x332211u);  // 0xRRGGBB becomes 0x00BBGGRR
    EXPECT_EQ(options.marks[1].markShadowColor, 3355443u);
    EXPECT_EQ(options.marks[3].SourceAnsi(), "[E1] f/[E3]");
    EXPECT_EQ(options.marks[3].markOffsetX, -25);
    EXPECT_EQ(options.imageMarkWidth[3], 250);

    const std::string tooLong(520, 'x');  // 519 bytes and the NUL fit, 520 do not
    const auto error = SetOptionField(options, "marks.3.markSource=" + tooLong);
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("marks.3.markSource"), std::string::npos);
    EXPECT_EQ(options.marks[3].SourceAnsi(), "[E1] f/[E3]");  // unchanged, not cut
    EXPECT_EQ(SetOptionField(options, "marks.3.markSource=" + std::string(519, 'x')), std::nullopt);

    // Refused here: indices out of range or with a leading zero, unknown subfields, positions
    // outside 0-8 or unknown names, colours above 0xFFFFFF or not numeric, and transparency above
    // 100.
    for (const char* bad : {"marks.8.markKind=0", "marks.01.markKind=0", "marks.x.markKind=0", "marks.1.bogus=1",
                            "markEnabled.8=1", "imageMarkWidth.4=100", "marks.1.markPosition=9",
                            "marks.1.markColor=0x1000000", "marks.1.markColor=red",
                            "marks.1.markTransparency=101", "marks.1.markPosition=bottom",
                            "marks.1.markPosition=-1"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(SetOptionField(options, bad).has_value());
    }
    // A font name of 128 characters is refused.
    EXPECT_TRUE(SetOptionField(options, "marks.1.markFont=" + std::string(128, 'a')).has_value());
}

TEST(SetOptionField, AFieldOfAMarkThatDoesNotExistIsToldApart) {
    engine::ConversionOptions options;
    // A known field with a missing or unparsable mark index is reported as no such mark. An
    // unknown field name is reported as an unknown option field instead.
    for (const char* noMark : {"marks.8.markKind=0", "marks.x.markColor=0", "markEnabled.8=1", "imageMarkHeight.4=1"}) {
        const auto error = SetOptionField(options, noMark);
        ASSERT_TRUE(error.has_value()) << noMark;
        EXPECT_NE(error->find("no such mark"), std::string::npos) << *error;
    }
    for (const char* unknown : {"marks.1.bogus=1", "bogus.1=1", "marks.1=1"}) {
        const auto error = SetOptionField(options, unknown);
        ASSERT_TRUE(error.has_value()) << unknown;
        EXPECT_NE(error->find("unknown option field"), std::string::npos) << *error;
    }
}

TEST(SetOptionField, MarkPositionsTakeANameOrANumber) {
    engine::ConversionOptions options;
    // Each of the nine names must set its own index. Resetting to 0 after each one shows that the
    // next name really changes the value.
    for (int i = 0; i < 9; ++i) {
        const std::string name(engine::kMarkPositionNames[i]);
        SCOPED_TRACE(name);
        ASSERT_EQ(SetOptionField(options, "marks.3.markPosition=" + name), std::nullopt);
        EXPECT_EQ(options.marks[3].markPosition, i);
        ASSERT_EQ(SetOptionField(options, "marks.3.markPosition=0"), std::nullopt);
    }
    // Names are accepted in any case: the listed name for 8 is bottom-right.
    ASSERT_EQ(SetOptionField(options, "marks.2.markPosition=Bottom-Right"), std::nullopt);
    EXPECT_EQ(options.marks[2].markPosition, 8);
    ASSERT_EQ(SetOptionField(options, "marks.2.markPosition=4"), std::nullopt);
    EXPECT_EQ(options.marks[2].markPosition, 4);
}

TEST(ListFieldsText, ShowsRangesDefaultsMeaningsAndExamples) {
    // A fixed date keeps the naming examples, which depend on today's date, the same on every run.
    const engine::LocalDate today{2024, 5, 1};
    const std::string text = ListFieldsText(platform::UiLanguage::English, today);
    for (const std::string& name : OptionFieldNames()) {
        // Each field name starts a line and is followed by two spaces.
        EXPECT_NE(text.find("\n" + name + "  "), std::string::npos) << name;
    }
    for (const char* line : {"\nresizeAlgorithm  0-3  (default 2)\n    resize algorithm: 0 Nearest Neighbor, 1 "
                             "Bilinear, 2 Bicubic (Recommended), 3 Bicubic Smoother\n",
                             "\nresizeLength  0-9999  (default 640)\n", "\nbrightness  -30..30  (default 0)\n",
                             "\nmarks.N.markKind  0-2  (default N=0...7: 0, 1, 0, 1, 0, 1, 0, 1)\n",
                             "\n        8 bottom-right (Bottom Right)\n", "\n        270 CCW 90 degree\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // The example of every naming scheme for the same date must appear at the end of a line.
    for (int scheme = 0; scheme < engine::kNamingSchemeCount; ++scheme) {
        const std::string example = engine::NamingSchemeExample(scheme, today);
        EXPECT_NE(text.find("  " + example + "\n"), std::string::npos) << example;
    }
    EXPECT_EQ(text.find("imageMarkTab"), std::string::npos);  // not set by name
    const std::string korean = ListFieldsText(platform::UiLanguage::Korean, today);
    // The Korean listing keeps the same layout of range and default, with only the words
    // translated.
    EXPECT_NE(korean.find("\nresizeLength  0-9999  (기본값 640)\n"), std::string::npos);
    EXPECT_NE(korean.find("오늘날짜-번호4자리"), std::string::npos);
}

}  // namespace
}  // namespace km::cli
