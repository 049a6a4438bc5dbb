#include "cli/settings_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

int Settings(const std::vector<std::string>& args, std::string* out = nullptr) {
    std::ostringstream o, e;
    const int status = RunSettings(args, o, e);
    if (out) *out = o.str();
    return status;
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

}  // namespace
}  // namespace km::cli
