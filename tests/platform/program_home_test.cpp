#include "platform/program_home.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

namespace km::platform {
namespace {

using km::test::TempFolder;

TEST(UserProgramFolder, AnInstalledProgramWorksInACopyMadeOnce) {
    TempFolder temp;
    temp.Write("usr/share/kelvaMIRON/skin/wood.ini", "[Info]");
    temp.Write("usr/share/kelvaMIRON/advs1.dat", "GIF89a");
    std::filesystem::create_directories(temp / "usr/bin");
    const auto home = UserProgramFolder(temp / "usr" / "bin", temp / "data");
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(*home, temp / "data" / "kelvaMIRON");
    EXPECT_TRUE(std::filesystem::exists(*home / "skin" / "wood.ini"));
    EXPECT_TRUE(std::filesystem::exists(*home / "advs1.dat"));
    // A skin the user hid stays hidden: later starts do not copy again.
    std::filesystem::rename(*home / "skin" / "wood.ini", *home / "skin" / "wood.in_");
    EXPECT_EQ(UserProgramFolder(temp / "usr" / "bin", temp / "data"), home);
    EXPECT_FALSE(std::filesystem::exists(*home / "skin" / "wood.ini"));
}

TEST(UserProgramFolder, AProgramBesideItsSkinsKeepsItsOwnFolder) {
    TempFolder temp;
    temp.Write("build/bin/skin/wood.ini", "[Info]");
    EXPECT_FALSE(InstalledDataFolder(temp / "build" / "bin").has_value());
    EXPECT_FALSE(UserProgramFolder(temp / "build" / "bin", temp / "data").has_value());
    EXPECT_FALSE(UserProgramFolder(temp / "elsewhere", temp / "data").has_value());
    EXPECT_FALSE(std::filesystem::exists(temp / "data"));
}

// A skin folder that an older command line made below the prefix (run as root) does not turn
// the installed program into one that works beside itself.
TEST(UserProgramFolder, AStraySkinFolderBesideAnInstalledProgramChangesNothing) {
    TempFolder temp;
    temp.Write("usr/share/kelvaMIRON/skin/wood.ini", "[Info]");
    std::filesystem::create_directories(temp / "usr/bin/skin/thumbnail/temp");
    EXPECT_EQ(InstalledDataFolder(temp / "usr" / "bin"), temp / "usr" / "share" / "kelvaMIRON");
    const auto home = UserProgramFolder(temp / "usr" / "bin", temp / "data");
    ASSERT_TRUE(home.has_value());
    EXPECT_TRUE(std::filesystem::exists(*home / "skin" / "wood.ini"));
}

}  // namespace
}  // namespace km::platform
