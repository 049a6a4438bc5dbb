#include "cli/settings_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/convert_command.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

// Every test of this binary works on its own store, never on the user's.
class PrivateStore : public ::testing::Environment {
public:
    void SetUp() override { ::setenv("KELVAMIRON_REGISTRY", (folder_.Path() / "store.sqlite3").c_str(), 1); }
private:
    km::testing::TempFolder folder_;
};
[[maybe_unused]] const auto* const kStore = ::testing::AddGlobalTestEnvironment(new PrivateStore);

int Settings(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    const int status = RunSettings(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return status;
}

// The hex pairs the configuration file writes for a number group of byteCount bytes.
std::string GroupHex(const std::string& text, std::size_t byteCount) {
    std::string hex;
    for (std::size_t i = 0; i < byteCount; ++i) {
        char pair[4];
        std::snprintf(pair, sizeof pair, "%02x", i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
        hex += (i == 0 ? "" : " ") + std::string(pair);
    }
    return hex;
}

// The exported file with one value's hex replaced.
void ReplaceValue(const std::filesystem::path& file, const std::string& name, const std::string& hex) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string start = "<v name=\"" + name + "\" value=\"";
    const std::size_t at = text.find(start);
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t from = at + start.size();
    text.replace(from, text.find('"', from) - from, hex);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(SettingsCommand, SetSaveLoadAndShow) {
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    ASSERT_EQ(Settings({"set", "resizeLength=800", "fileType=2"}), kExitOk);
    std::string shown;
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=800\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\nfileType=2\n"), std::string::npos);

    ASSERT_EQ(Settings({"save-preset", "3", "--title", "Web"}), kExitOk);
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=640\n"), std::string::npos);
    ASSERT_EQ(Settings({"show", "--preset", "3"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=800\n"), std::string::npos);
    ASSERT_EQ(Settings({"load-preset", "3"}), kExitOk);
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=800\n"), std::string::npos);

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"set", "resizeLength=abc"}, {"save-preset", "31"}, {"load-preset", "0"}, {"frob"}, {}}) {
        EXPECT_EQ(Settings(bad), kExitUsage);
    }
}

TEST(SettingsCommand, ConvertStartsFromTheStoredOptions) {
    km::testing::TempFolder folder;
    const auto photo = km::testing::WritePicture(folder / "a.png", 90, 60, 2);
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    ASSERT_EQ(Settings({"set", "resizeLength=45", "fileType=2"}), kExitOk);
    const auto convert = [&](std::vector<std::string> args) {
        args.push_back("--on-exists");
        args.push_back("overwrite");
        args.push_back(photo.string());
        auto parsed = ParseConvertArguments(args);
        std::istringstream in;
        std::ostringstream out, err;
        return RunConvert(std::get<ConvertArguments>(parsed), {in, out, err, false, false});
    };
    ASSERT_EQ(convert({}), kExitOk);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.png", true).Width(), 45);

    // An exported configuration is used without touching the store.
    ASSERT_EQ(Settings({"set", "resizeLength=30"}), kExitOk);
    ASSERT_EQ(Settings({"export", (folder / "cfg").string()}), kExitOk);
    ASSERT_EQ(Settings({"set", "resizeLength=20"}), kExitOk);
    ASSERT_EQ(convert({"--settings", (folder / "cfg.reg").string()}), kExitOk);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.png", true).Width(), 30);

    ASSERT_EQ(convert({"--defaults", "--set", "folderMode=0", "--set", "fileType=2"}), kExitOk);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.png", true).Width(), 640);
    std::string shown;
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=20\n"), std::string::npos);  // the store kept its value
}

// A configuration with resizeLength 2147483647 made the conversion crash, and namingScheme 99
// named every result "work-.png": such values take their defaults and are named on err.
TEST(SettingsCommand, ValuesOutOfRangeInAConfigurationTakeTheirDefaults) {
    km::testing::TempFolder folder;
    const auto photo = km::testing::WritePicture(folder / "a.png", 9, 6, 2);
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    ASSERT_EQ(Settings({"set", "fileType=2", "renameFiles=1"}), kExitOk);
    const auto file = folder / "cfg.reg";
    ASSERT_EQ(Settings({"export", file.string()}), kExitOk);
    ReplaceValue(file, "FrameInfo", GroupHex("1 0 0 2147483647", 16));
    ReplaceValue(file, "OutputInfoMid", GroupHex("99", 8));

    // In a child process, so that a crash fails this test instead of ending the run.
    EXPECT_EXIT(
        {
            auto parsed = ParseConvertArguments({"--settings", file.string(), photo.string()});
            std::istringstream in;
            std::ostringstream out;
            std::exit(RunConvert(std::get<ConvertArguments>(parsed), {in, out, std::cerr, false, false}));
        },
        ::testing::ExitedWithCode(kExitOk),
        "resizeLength: 2147483647 is not allowed \\(0-9999\\); the default 640 is used instead");
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0001.png", true).Width(), 640);
    EXPECT_FALSE(std::filesystem::exists(folder / "output" / "work-.png"));

    std::string err;
    ASSERT_EQ(Settings({"import", file.string()}, nullptr, &err), kExitOk);
    EXPECT_NE(err.find("resizeLength: 2147483647 is not allowed"), std::string::npos) << err;
    EXPECT_NE(err.find("namingScheme: 99 is not allowed"), std::string::npos) << err;
    std::string shown;
    ASSERT_EQ(Settings({"show"}, &shown, &err), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=640\n"), std::string::npos);
    EXPECT_NE(shown.find("\nnamingScheme=0\n"), std::string::npos);
    EXPECT_NE(err.find("namingScheme: 99"), std::string::npos);  // the store still holds it until saved
}

}  // namespace
}  // namespace km::cli
