/*
 * Checks that the skin folder and the enlarged-frame folder inside it (thumbnail/temp) sit under
 * the home folder the environment names, and that CreateSkinFolders makes every level of that
 * path.
 */
#include "skins/skin_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "support/temp_folder.h"

namespace km::skins {
namespace {

TEST(SkinFolder, LivesInTheProgramFolderAndIsCreatedLevelByLevel) {
    km::test::TempFolder home;
    ::setenv("KELVAMIRON_HOME", home.Path().c_str(), 1);
    EXPECT_EQ(SkinFolder(), home.Path() / "skin" / "");
    EXPECT_EQ(EnlargedFrameFolder(), home.Path() / "skin" / "thumbnail" / "temp" / "");
    CreateSkinFolders();
    EXPECT_TRUE(std::filesystem::is_directory(home.Path() / "skin" / "thumbnail" / "temp"));
    ::unsetenv("KELVAMIRON_HOME");
}

}  // namespace
}  // namespace km::skins
