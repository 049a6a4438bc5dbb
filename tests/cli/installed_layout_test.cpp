/*
 * Checks the command line as installed under a prefix and run by a user with an empty home. The
 * executable built beside this test and the resource files are copied into a temporary prefix.
 * Each command runs in a child shell with the program's variables unset. The test compares the
 * prefix's entries before and after the commands to show that only the user's home gains data. The
 * whole sequence runs twice, the second time with a stray skin folder in bin.
 */
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/folder_contents.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

using km::test::TempFolder;

// status stays -1 when the shell cannot be started or the child does not exit normally.
struct Ran {
    int status = -1;
    std::string output;
};

// Runs the command with a fresh user's environment: HOME only, none of the program's variables.
Ran RunAsFreshUser(const std::filesystem::path& program, const std::filesystem::path& home,
                   const std::vector<std::string>& args) {
    // Each value is wrapped in single quotes, so a path with spaces stays one argument.
    std::string command = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u KELVAMIRON_HOME -u KELVAMIRON_REGISTRY "
                          "-u KELVAMIRON_PIXEL_LIMIT KELVAMIRON_LANG=en HOME='" + home.string() + "' '" +
                          program.string() + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    // Standard error joins the captured output, and standard input is empty, so a prompt cannot
    // wait for a reply.
    command += " 2>&1 </dev/null";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return ran;
    char buffer[4096];
    // Reads until fread returns 0, appending only the bytes each call delivered.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.output.append(buffer, n);
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

// The command line laid out as `cmake --install` lays it out (prefix/bin, prefix/share/kelvaMIRON)
// and run by a user with a fresh home works in that user's copy of the installed data, as the
// window does, and writes nothing below the prefix, also with a skin folder an older version
// left beside the executable.
TEST(InstalledCommandLine, WorksInTheUsersCopyAndWritesNothingBelowThePrefix) {
    // The test binary's own path, from /proc/self/exe, locates the freshly built executable in the
    // same folder.
    const std::filesystem::path built =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kelvamiron-cli";
    ASSERT_TRUE(std::filesystem::exists(built)) << built;
    const std::filesystem::path resources = std::filesystem::path(KM_SOURCE_DIR) / "resources";
    TempFolder temp;
    const std::filesystem::path prefix = temp / "prefix", program = prefix / "bin" / "kelvamiron-cli";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "kelvaMIRON");
    std::filesystem::copy_file(built, program);
    std::filesystem::copy(resources / "skin", prefix / "share/kelvaMIRON/skin", std::filesystem::copy_options::recursive);
    for (const char* file : {"kelvaMIRON.jpg", "advs1.dat"})
        std::filesystem::copy_file(resources / file, prefix / "share/kelvaMIRON" / file);
    const auto photo = km::test::WritePicture(temp / "in/a.jpg", 400, 300);

    for (const bool straySkinFolder : {false, true}) {
        SCOPED_TRACE(straySkinFolder ? "with a stray bin/skin" : "clean");
        if (straySkinFolder) std::filesystem::create_directories(prefix / "bin/skin/thumbnail/temp");
        const std::filesystem::path home = temp / (straySkinFolder ? "home2" : "home1");
        std::filesystem::create_directories(home);
        // A snapshot of the prefix taken before any command runs, compared with the prefix at the
        // end of the round.
        const std::set<std::string> before = km::test::EntriesBelow(prefix);

        const Ran dry = RunAsFreshUser(program, home, {"convert", "-n", "--set", "frameFile=wood_walnut", photo.string()});
        EXPECT_EQ(dry.status, 0) << dry.output;
        // A dry run with -n must not copy the installed data, so the home must stay empty.
        EXPECT_TRUE(km::test::EntriesBelow(home).empty()) << "a dry run copied the data";
        const Ran skins = RunAsFreshUser(program, home, {"skins", "list"});
        EXPECT_EQ(skins.status, 0) << skins.output;
        EXPECT_NE(skins.output.find("\twood_walnut.ini\t"), std::string::npos) << skins.output;
        const Ran set = RunAsFreshUser(program, home, {"settings", "set", "frameFile=wood_walnut", "resizeLength=200"});
        EXPECT_EQ(set.status, 0) << set.output;
        const Ran shown = RunAsFreshUser(program, home, {"settings", "show"});
        // The frame given as wood_walnut must resolve to the .ini file in the user's copy below
        // the home, not in the prefix.
        EXPECT_NE(shown.output.find("\nframeFile=" + (home / ".local/share/kelvaMIRON/skin/wood_walnut.ini").string()),
                  std::string::npos)
            << shown.output;
        const Ran convert = RunAsFreshUser(program, home, {"convert", "--on-exists", "overwrite", photo.string()});
        EXPECT_EQ(convert.status, 0) << convert.output;
        EXPECT_TRUE(std::filesystem::exists(temp / "in/output/a.jpg"));

        EXPECT_EQ(km::test::EntriesBelow(prefix), before);
        // The user's copy must hold the skin database and the thumbnail temp folder, also in the
        // round with a stray bin/skin.
        EXPECT_TRUE(std::filesystem::exists(home / ".local/share/kelvaMIRON/skin/skin_v2.db"));
        EXPECT_TRUE(std::filesystem::is_directory(home / ".local/share/kelvaMIRON/skin/thumbnail/temp"));
    }
}

}  // namespace
}  // namespace km::cli
