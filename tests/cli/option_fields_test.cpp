#include "cli/option_fields.h"

#include <gtest/gtest.h>

namespace km::cli {
namespace {

TEST(SetOptionField, AcceptsValuesInsideTheirRange) {
    engine::ConversionOptions options;
    EXPECT_EQ(SetOptionField(options, "resizeLength=1024"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "resizeAlgorithm=3"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "namingScheme=20"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "jpegQuality=0x5A"), std::nullopt);
    EXPECT_EQ(SetOptionField(options, "rotation=270"), std::nullopt);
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        engine::ConversionOptions options;
        const engine::ConversionOptions before = options;
        const auto error = SetOptionField(options, c.assignment);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(c.named), std::string::npos) << *error;
        EXPECT_EQ(options.resizeLength, before.resizeLength);
        EXPECT_EQ(options.jpegQuality, before.jpegQuality);
    }
}

TEST(SetOptionField, TextLimitsCountUtf16Characters) {
    engine::ConversionOptions options;
    EXPECT_EQ(SetOptionField(options, "fileNamePrefix=" + std::string(63, 'a')), std::nullopt);
    EXPECT_TRUE(SetOptionField(options, "fileNamePrefix=" + std::string(64, 'a')).has_value());
    std::string korean;
    for (int i = 0; i < 63; ++i) korean += "가";  // 3 bytes in UTF-8, one UTF-16 unit
    EXPECT_EQ(SetOptionField(options, "fileNamePostfix=" + korean), std::nullopt);
    EXPECT_EQ(options.fileNamePostfix, korean);
}

TEST(SetOptionField, EveryListedNameIsAccepted) {
    for (const std::string& name : OptionFieldNames()) {
        SCOPED_TRACE(name);
        engine::ConversionOptions options;
        const auto error = SetOptionField(options, name + "=1");
        EXPECT_EQ(error, std::nullopt);
    }
}

}  // namespace
}  // namespace km::cli
