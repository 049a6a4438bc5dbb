/*
 * Tests the info command through RunInfo and PhotoInfoJson. It checks the JSON form against values
 * read from fixture photos, null for absent values and the escaping of text. It also checks rows
 * labelled in the interface language, the exit statuses for unreadable files and usage errors, and
 * the handling of "--". Tests that switch the language set it back to English before returning, so
 * later tests start from English.
 */
#include "support/test_paths.h"
#include "cli/info_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/convert_command.h"
#include "platform/ui_language.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

const std::filesystem::path kPhotos = KM_FIXTURE_PHOTOS;

struct Printed {
    int status;
    std::string out, err;
};

// Runs the command with captured streams and keeps the exit status beside the text.
Printed Info(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunInfo(args, out, err);
    return {status, out.str(), err.str()};
}

TEST(InfoCommand, JsonCarriesEveryFieldWithThumbnailPlacement) {
    const Printed printed = Info({"--json", (kPhotos / "Canon_EOS-1D_MarkIII.jpg").string()});
    EXPECT_EQ(printed.status, kExitOk) << printed.err;
    const std::string& json = printed.out;
    for (const char* expected : {
             "\"cameraMake\": \"Canon\"", "\"cameraModel\": \"Canon EOS-1D Mark III\"",
             "\"dateTime\": \"2007:02:22 17:02:42\"", "\"width\": 8", "\"isoEquivalent\": 3200",
             "\"exposureDenominator\": 125",
             // exiv2 reads JPEGInterchangeFormat 8048 and length 28 for this file
             "\"thumbnail\": {\"offset\": 8048, \"size\": 28}",
             "\"lensText\": \"EF16-35mm f/2.8L II USM\""}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    }
    // The output is a single JSON object that ends with one newline.
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.substr(json.size() - 2), "}\n");
}

TEST(InfoCommand, AbsentValuesAreNull) {
    // The test expects -900 for exposureBias and -1 for flashUsed and meteringMode to print as
    // null, not as numbers.
    metadata::PhotoInfo info;
    info.exposureBias = -900;
    info.flashUsed = -1;
    info.meteringMode = -1;
    info.comments = "say \"hi\"\n\\";
    const std::string json = PhotoInfoJson("a.jpg", false, info, {});
    for (const char* expected : {"\"exposureBias\": null", "\"flashUsed\": null", "\"meteringMode\": null",
                                 "\"thumbnail\": null", "\"readable\": false", "\"fileTime\": null",
                                 "\"comments\": \"say \\\"hi\\\"\\u000a\\\\\""}) {
        EXPECT_NE(json.find(expected), std::string::npos) << expected << "\n" << json;
    }
    // -0.5 is an ordinary bias and prints as a number.
    info.exposureBias = -0.5;
    info.flashUsed = 0;
    EXPECT_NE(PhotoInfoJson("a.jpg", true, info, {}).find("\"exposureBias\": -0.5"), std::string::npos);
}

TEST(InfoCommand, RowsInTheUiLanguage) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    const std::string file = (kPhotos / "Nikon_D70_usercomment.jpg").string();
    Printed printed = Info({file});
    EXPECT_EQ(printed.status, kExitOk);
    // rfind from position 0 checks that the output starts with these two rows.
    EXPECT_EQ(printed.out.rfind("Number : 1/ 1\nFile Name : Nikon_D70_usercomment.jpg\n", 0), 0u) << printed.out;
    EXPECT_NE(printed.out.find("Camera Model : NIKON D70\n"), std::string::npos);
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    printed = Info({file});
    EXPECT_NE(printed.out.find("파일 이름 : Nikon_D70_usercomment.jpg\n"), std::string::npos) << printed.out;
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
}

TEST(InfoCommand, ALowPhoneIsoIsPrintedAsStored) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    const std::string file = (kPhotos / "Apple_iPhone6.jpg").string();  // ISO 32
    EXPECT_NE(Info({file}).out.find("\nISO equiv. : 32\n"), std::string::npos);
    EXPECT_NE(Info({"--json", file}).out.find("\"isoEquivalent\": 32,"), std::string::npos);
}

TEST(InfoCommand, UnreadableFilesAndUsageErrors) {
    Printed printed = Info({(kPhotos / "no-such-photo.jpg").string()});
    EXPECT_EQ(printed.status, kExitFileFailed);
    EXPECT_NE(printed.err.find("no-such-photo.jpg"), std::string::npos);
    EXPECT_EQ(Info({}).status, kExitUsage);
    EXPECT_EQ(Info({"--yaml", "x.jpg"}).status, kExitUsage);
    // "--" alone ends the options but names no file, so it is still a usage error.
    EXPECT_EQ(Info({"--"}).status, kExitUsage);  // still no FILE
}

// After "--" every argument is a file, also one that starts with a dash.
TEST(InfoCommand, EverythingAfterTheDoubleDashIsAFile) {
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    km::test::TempFolder folder;
    // The copy sits in a temporary folder, and that folder becomes the working directory, so the
    // file can be named by a relative name that starts with a dash.
    std::filesystem::copy_file(kPhotos / "Apple_iPhone6.jpg", folder / "-photo.jpg");
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    const Printed dashed = Info({"--json", "--", "-photo.jpg", "--json"});
    // The working directory is restored before any expectation runs, so a failing check cannot
    // leave later tests in the temporary folder.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(dashed.status, kExitFileFailed) << dashed.err;  // "--json" after "--" is a file, and missing
    EXPECT_NE(dashed.out.find("\"file\": \"-photo.jpg\", \"readable\": true"), std::string::npos) << dashed.out;
    EXPECT_NE(dashed.err.find("'--json' cannot be read"), std::string::npos) << dashed.err;
}

}  // namespace
}  // namespace km::cli
