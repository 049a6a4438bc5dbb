/*
 * Checks the platform path helpers against real temporary folders: SplitPath cutting a path into
 * drive, folder, name and extension; the one-level and every-level folder creators; IdentityOf
 * telling which names reach one folder; and ProgramFolder choosing between an environment variable
 * and the executable's folder. Each filesystem test builds its own TempFolder, so no test depends
 * on another's leftovers.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"

namespace km::platform {
namespace {

// The folder keeps its trailing slash, and the extension starts at the last dot after the last
// '/'. So "/a/b.tar.gz" gives the name "b.tar" and the extension ".gz".
TEST(SplitPath, CutsFolderNameAndExtension) {
    const struct {
        std::string path, folder, name, extension;
    } cases[] = {
        {"/home/a/b.jpg", "/home/a/", "b", ".jpg"},
        {"b.jpg", "", "b", ".jpg"},
        {"/IMG_1.JPG", "/", "IMG_1", ".JPG"},
        {"/a/b.tar.gz", "/a/", "b.tar", ".gz"},
        {"/a.d/file", "/a.d/", "file", ""},      // a dot in a folder is no extension
        {"/a/.profile", "/a/", "", ".profile"},  // the last dot starts the extension
        {"/a/name.", "/a/", "name", "."},
        {"/a/dir/", "/a/dir/", "", ""},
        {"", "", "", ""},
        {"c:pic.jpg", "", "c:pic", ".jpg"},             // no drives on Linux
        {"/a/back\\slash.jpg", "/a/", "back\\slash", ".jpg"},  // '\' is a name character
        {"/\xEC\x82\xAC\xEC\xA7\x84/\xEC\x97\xAC.jpeg", "/\xEC\x82\xAC\xEC\xA7\x84/",
         "\xEC\x97\xAC", ".jpeg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const PathParts parts = SplitPath(c.path);
        // Every case, including "c:pic.jpg", must leave the drive empty.
        EXPECT_EQ(parts.drive, "");
        EXPECT_EQ(parts.folder, c.folder);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.extension, c.extension);
        // Joining the four parts back must give the input, so the split can neither drop nor
        // duplicate a character.
        EXPECT_EQ(parts.drive + parts.folder + parts.name + parts.extension, c.path);
    }
}

using km::test::TempFolder;

// Only the last level is made: with a missing parent, nothing at all is created, not even the
// parent.
TEST(CreateFolderOneLevel, CreatesOnlyTheLastLevel) {
    const TempFolder temp;

    CreateFolderOneLevel(temp.Path() / "output");
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "output"));

    // A path ending in '/' must still create the folder it names.
    CreateFolderOneLevel(temp.Path().string() + "/with-slash/");  // the form naming builds
    EXPECT_TRUE(std::filesystem::is_directory(temp.Path() / "with-slash"));

    CreateFolderOneLevel(temp.Path() / "missing" / "deeper");
    EXPECT_FALSE(std::filesystem::exists(temp.Path() / "missing"));
}

// An existing folder, a regular file of the same name and a file standing as parent must all pass
// without an exception, and the file must survive as a file.
TEST(CreateFolderOneLevel, FailuresAreIgnored) {
    const TempFolder temp;
    CreateFolderOneLevel(temp.Path() / "output");
    EXPECT_NO_THROW(CreateFolderOneLevel(temp.Path() / "output"));  // already there

    const std::filesystem::path file = temp.Path() / "file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_NO_THROW(CreateFolderOneLevel(file));           // a file of that name
    EXPECT_NO_THROW(CreateFolderOneLevel(file / "below"));  // a file as parent
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// In every case the returned flag must match whether the folder is a directory afterwards. An
// existing folder counts as made, and "b/c/d/../../g" walks back up and makes "b/g".
TEST(CreateFolderPath, CreatesEveryMissingLevel) {
    const TempFolder temp;
    const std::filesystem::path file = temp.Path() / "file";
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const struct {
        std::string folder;
        bool made;
    } cases[] = {
        {"a", true},
        {"a", true},  // already there
        {"b/c/d", true},
        {"e/f/", true},  // the form naming builds
        {"b/c/d/../../g", true},
        {"file", false},
        {"file/below", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::filesystem::path folder = temp.Path() / c.folder;
        EXPECT_EQ(CreateFolderPath(folder), c.made);
        EXPECT_EQ(std::filesystem::is_directory(folder), c.made);
    }
    // The failed cases must leave the file untouched.
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// Identities are compared rather than path strings, so the symlink and the ".." detour reach the
// same folder as "a", while its child "b" does not.
TEST(IdentityOf, NamesOfOneFolderShareItAndOtherFoldersDiffer) {
    const TempFolder temp;
    std::filesystem::create_directories(temp.Path() / "a" / "b");
    // The link target "a" is relative, so it resolves against the folder holding the link, which
    // is temp.
    std::filesystem::create_directory_symlink("a", temp.Path() / "link");
    const auto a = IdentityOf(temp.Path() / "a");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(IdentityOf(temp.Path() / "link"), a);
    EXPECT_EQ(IdentityOf(temp.Path() / "a" / "b" / ".."), a);
    EXPECT_NE(IdentityOf(temp.Path() / "a" / "b"), a);
    // A path that does not exist has no identity at all.
    EXPECT_EQ(IdentityOf(temp.Path() / "missing"), std::nullopt);
}

// When KELVAMIRON_HOME is set and non-empty it is returned as given. Otherwise ProgramFolder is
// the folder holding the running test binary, which the test recognises by the name
// platform_tests.
TEST(ProgramFolder, HomeVariableWinsOverTheExecutableFolder) {
    km::test::ScopedEnvironmentVariable home("KELVAMIRON_HOME", "/opt/kelvamiron-test");
    EXPECT_EQ(ProgramFolder(), std::filesystem::path("/opt/kelvamiron-test"));

    home.Set(nullptr);
    EXPECT_TRUE(std::filesystem::is_regular_file(ProgramFolder() / "platform_tests"));

    home.Set("");  // empty counts as unset
    EXPECT_TRUE(std::filesystem::is_regular_file(ProgramFolder() / "platform_tests"));
}

}  // namespace
}  // namespace km::platform
