#include "support/test_paths.h"
#include "cli/convert_command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/info_command.h"
#include "platform/graphics/raster.h"
#include "platform/ui_language.h"
#include "support/pictures.h"
#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

using km::testing::TempFolder;
using km::testing::WritePicture;

struct Outcome {
    int exitCode;
    std::string out, err;
};

Outcome RunCli(const std::vector<std::string>& args, const std::string& input = "") {
    auto parsed = ParseConvertArguments(args);
    if (auto* problem = std::get_if<std::string>(&parsed)) return {kExitUsage, "", *problem};
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunConvert(std::get<ConvertArguments>(parsed), {in, out, err, !input.empty(), false});
    return {code, out.str(), err.str()};
}

TEST(ConvertCommand, ConvertsAFolderIntoItsOutputFolder) {
    TempFolder folder;
    WritePicture(folder / "a.jpg", 80, 60);
    WritePicture(folder / "b.png", 60, 80, 2);
    const Outcome outcome = RunCli({"--set", "resizeLength=40", folder.Path().string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_NE(outcome.out.find("converted 2, kept 0, unreadable 0, same as source 0, failed 0"), std::string::npos)
        << outcome.out;
    const auto a = engine::LoadSourceBitmap(folder / "output" / "a.jpg", true);
    const auto b = engine::LoadSourceBitmap(folder / "output" / "b.jpg", true);  // JPG by default
    EXPECT_EQ(a.Width(), 40);
    EXPECT_EQ(a.Height(), 30);
    EXPECT_EQ(b.Width(), 30);
    EXPECT_EQ(b.Height(), 40);
}

TEST(ConvertCommand, AMissingPathIsNamedAndTheRestConverted) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    const auto broken = folder.Write("broken.jpg", "broken");
    const Outcome outcome = RunCli({(folder / "nope.jpg").string(), a.string(), broken.string()});
    EXPECT_EQ(outcome.exitCode, kExitFileFailed);
    EXPECT_NE(outcome.err.find("nope.jpg"), std::string::npos);
    EXPECT_NE(outcome.err.find("broken.jpg"), std::string::npos);
    EXPECT_NE(outcome.out.find("converted 1, kept 0, unreadable 2, same as source 0, failed 0"), std::string::npos)
        << outcome.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "output" / "a.jpg"));
}

TEST(ConvertCommand, UsageErrorsExitWithTwo) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    const std::vector<std::vector<std::string>> cases = {
        {"--set", "fileType=7", a.string()},
        {"--set", "bogus=1", a.string()},
        {"--on-exists", "sometimes", a.string()},
        {"--on-exists", "next", a.string()},  // no number in the default name
        {"--frobnicate", a.string()},
        {"--set", "resizeLength=9", a.string()},
        {},
    };
    for (const auto& args : cases) {
        const Outcome outcome = RunCli(args);
        EXPECT_EQ(outcome.exitCode, kExitUsage) << (args.empty() ? "(none)" : args[0] + " " + args[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "output"));
}

TEST(ConvertCommand, AskModeTakesTheAnswerFromTheTerminal) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    WritePicture(folder / "output" / "a.jpg", 8, 8);
    Outcome outcome = RunCli({"--on-exists", "ask", a.string()}, "what\nn\n");
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_NE(outcome.err.find("Already there is a.jpg file on this folder."), std::string::npos);
    EXPECT_NE(outcome.out.find("kept 1"), std::string::npos);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.jpg", true).Width(), 8);

    outcome = RunCli({"--on-exists", "ask", "--set", "resizeLength=60", a.string()}, "y\n");
    EXPECT_NE(outcome.out.find("converted 1"), std::string::npos);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.jpg", true).Width(), 60);

    outcome = RunCli({"--on-exists", "ask", a.string()}, "c\n");
    EXPECT_EQ(outcome.exitCode, kExitCancelled);
}

TEST(ConvertCommand, NextModeNumbersAroundExistingResults) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    WritePicture(folder / "output" / "work-0001.jpg", 8, 8);
    const Outcome outcome = RunCli({"--on-exists", "next", "--set", "renameFiles=1", "--set", "resizeLength=60", a.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0002.jpg", true).Width(), 60);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0001.jpg", true).Width(), 8);
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(ConvertCommand, TheSummaryCountsEachKindAndEveryFileWithoutAResultHasItsLine) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 40, 30);
    const auto b = WritePicture(folder / "b.png", 40, 30, 2);
    // The fixed folder is the sources' own: a.jpg would replace itself, b.png becomes b.jpg.
    Outcome outcome = RunCli({"--set", "folderMode=2", "--set", "makeSubFolder=0", "--set",
                              "outputPath=" + folder.Path().string(), a.string(), b.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_TRUE(HasLine(outcome.out, "converted 1, kept 0, unreadable 0, same as source 1, failed 0")) << outcome.out;
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: '" + a.string() + "': the result would replace the source: skipped"))
        << outcome.err;

    // A photo too large for memory fails alone, with its reason, and the next one converts.
    const auto large = WritePicture(folder / "big/large.png", 1000, 800, 2);
    const auto small = WritePicture(folder / "big/small.jpg", 40, 30);
    struct RestoreLimit {
        ~RestoreLimit() { platform::SetPictureByteLimit(0); }
    } restore;
    platform::SetPictureByteLimit(1 << 20);
    outcome = RunCli({large.string(), small.string()});
    EXPECT_EQ(outcome.exitCode, kExitFileFailed);
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: '" + large.string() +
                                         "': not enough memory for a picture of 1000 x 800 pixels (4 MB): skipped"))
        << outcome.err;
    EXPECT_TRUE(HasLine(outcome.out, "converted 1, kept 0, unreadable 0, same as source 0, failed 1")) << outcome.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "big" / "output" / "small.jpg"));
}

TEST(ConvertCommand, ResultsInSeveralFoldersAreNamedByTheirCommonParent) {
    TempFolder folder;
    const auto a = WritePicture(folder / "x/a.jpg", 40, 30);
    const auto b = WritePicture(folder / "y/b.jpg", 40, 30);
    Outcome outcome = RunCli({"--set", "folderMode=1", a.string(), b.string()});
    EXPECT_TRUE(HasLine(outcome.out, "results in 2 folders below " + folder.Path().string())) << outcome.out;
    outcome = RunCli({"--set", "folderMode=1", "--on-exists", "overwrite", a.string()});
    EXPECT_TRUE(HasLine(outcome.out, "results in " + (folder / "x" / "output").string())) << outcome.out;
}

TEST(ConvertCommand, AMarkThatDrawsNothingIsWarnedAbout) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 40, 30);
    const std::string logo = (folder / "no-logo.png").string();
    const Outcome outcome = RunCli({"--set", "markEnabled.0=1", "--set", "marks.0.markSource=" + logo, a.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: image mark 1: the picture '" + logo + "' cannot be read: left out"))
        << outcome.err;
}

TEST(ConvertCommand, StartMakesTheSkinFoldersAndAnUnknownFrameIsAUsageError) {
    TempFolder home;
    km::testing::ScopedEnvironmentVariable program("KELVAMIRON_HOME", home.Path().c_str());
    const auto a = WritePicture(home / "in/a.jpg", 40, 30);
    const Outcome outcome = RunCli({"--set", "frameFile=nope", a.string()});
    EXPECT_EQ(outcome.exitCode, kExitUsage);
    EXPECT_NE(outcome.err.find("option field 'frameFile': "), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(home / "in" / "output"));
    // Frames enlarged for photo printing need this folder from the first start on.
    EXPECT_TRUE(std::filesystem::is_directory(home / "skin" / "thumbnail" / "temp"));
}

}  // namespace
}  // namespace km::cli

namespace km::cli {
namespace {

// Folder scans take HEIC, AVIF and WebP photos; --set removeLocation=1 leaves no position in
// the results, and info tells the difference.
TEST(ConvertCommand, ModernPhotosFromAFolderWithTheirLocationRemoved) {
    const std::filesystem::path fixtures = std::filesystem::path(KM_SOURCE_DIR) / "tests/fixtures/modern";
    km::testing::TempFolder folder;
    const std::pair<const char*, const char*> copies[] = {
        {"photo.heic", "a.heic"}, {"photo.avif", "b.AVIF"}, {"photo.webp", "c.webp"}};
    for (const auto& [from, to] : copies) std::filesystem::copy_file(fixtures / from, folder / to);
    const Outcome outcome = RunCli({"--set", "removeLocation=1", "--set", "resizeLength=32", folder.Path().string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_NE(outcome.out.find("converted 3,"), std::string::npos) << outcome.out;

    std::ostringstream out, err;
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    ASSERT_EQ(RunInfo({(folder / "a.heic").string(), (folder / "output" / "a.jpg").string()}, out, err), kExitOk)
        << err.str();
    const std::string text = out.str();
    const std::size_t second = text.find("== " + (folder / "output" / "a.jpg").string());
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.substr(0, second).find("Location : yes (GPS position)\n"), std::string::npos) << text;
    EXPECT_NE(text.substr(second).find("Location : none\n"), std::string::npos) << text;

    std::ostringstream json, jsonErr;
    ASSERT_EQ(RunInfo({"--json", (folder / "c.webp").string()}, json, jsonErr), kExitOk);
    EXPECT_NE(json.str().find("\"hasLocation\": true"), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"dateTime\": \"2021:07:14 09:08:07\""), std::string::npos) << json.str();
}

}  // namespace
}  // namespace km::cli
