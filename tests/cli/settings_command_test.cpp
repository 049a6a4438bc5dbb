/*
 * Tests the `settings` command of the command-line tool and how `convert` chooses its options, by
 * calling RunSettings and RunConvert in this process with string streams and checking exit
 * statuses, printed text and the pictures written. A global gtest environment points
 * KELVAMIRON_REGISTRY at a store in a temporary folder before the first test, and single tests
 * swap that variable for store files of their own through ScopedEnvironmentVariable. Settings
 * wraps RunSettings, Shown reads one field back from `settings show`, and GroupHex with
 * ReplaceValue edit an exported configuration in place. Tests that depend on stored values start
 * with `reset`, because the shared store keeps whatever earlier tests left in it. The concurrency
 * and permission tests run commands in forked or unprivileged child processes.
 */
#include "support/test_paths.h"
#include "cli/settings_command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "cli/convert_command.h"
#include "platform/graphics/raster.h"
#include "platform/registry.h"
#include "support/pictures.h"
#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"
#include "support/without_privileges.h"

namespace km::cli {
namespace {

// Every test of this binary works on its own store, never on the user's.
class PrivateStore : public ::testing::Environment {
public:
    // gtest calls SetUp once, before the first test; the overwrite flag 1 replaces any
    // KELVAMIRON_REGISTRY the caller had set, so even a run started from a shell that names a
    // store uses the temporary one.
    void SetUp() override { ::setenv("KELVAMIRON_REGISTRY", (folder_.Path() / "store.sqlite3").c_str(), 1); }
private:
    // Lives as long as the environment object, which gtest owns until the end of the program, so
    // the store file outlives every test.
    km::test::TempFolder folder_;
};
// Registering during static initialisation is what makes gtest run SetUp before any test; the
// pointer is kept only so the call has somewhere to go.
[[maybe_unused]] const auto* const kStore = ::testing::AddGlobalTestEnvironment(new PrivateStore);

// Each call gets fresh streams, so nothing printed by one command shows up in the next; the text
// is handed back only where a pointer is given, and the exit status is returned either way.
int Settings(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    const int status = RunSettings(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return status;
}

// The value `settings show` prints for the field, or "(absent)".
std::string Shown(const std::string& field, const std::vector<std::string>& show = {"show"}) {
    std::string out;
    Settings(show, &out);
    const std::string start = "\n" + field + "=";
    const std::size_t at = ("\n" + out).find(start);
    if (at == std::string::npos) return "(absent)";
    // The -1 moves from the prefixed text back into out: 17 + 10 - 1 = 26, the position of "2" in
    // the unprefixed output; a last line without a newline makes find return npos and substr takes
    // the rest.
    const std::size_t from = at + start.size() - 1;
    return out.substr(from, out.find('\n', from) - from);
}

// The hex pairs the configuration file writes for a number group of byteCount bytes.
std::string GroupHex(const std::string& text, std::size_t byteCount) {
    std::string hex;
    for (std::size_t i = 0; i < byteCount; ++i) {
        // Room for two digits and the NUL that snprintf always writes.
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
    // ASSERT_NE in a void helper returns from the helper only: the test is marked failed, but the
    // caller goes on.
    ASSERT_NE(at, std::string::npos) << name;
    const std::size_t from = at + start.size();
    text.replace(from, text.find('"', from) - from, hex);
    // The temporary stream truncates the file and is closed at the end of this statement, so the
    // file is complete before the caller reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

TEST(SettingsCommand, SetSaveLoadAndShow) {
    // Starts from the factory options, so the 640 expected after the second reset is the default
    // and not something an earlier test stored.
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
    // `show --preset 3` reads the preset without loading it, while the current options still show
    // the 640 the reset gave.
    ASSERT_EQ(Settings({"show", "--preset", "3"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=800\n"), std::string::npos);
    ASSERT_EQ(Settings({"load-preset", "3"}), kExitOk);
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=800\n"), std::string::npos);

    // Each must be refused with the usage status: a value that is no number, the preset numbers 31
    // and 0, an unknown subcommand and no arguments at all.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"set", "resizeLength=abc"}, {"save-preset", "31"}, {"load-preset", "0"}, {"frob"}, {}}) {
        EXPECT_EQ(Settings(bad), kExitUsage);
    }
}

TEST(SettingsCommand, ConvertStartsFromTheStoredOptions) {
    km::test::TempFolder folder;
    // The source is 90 x 60, so every width checked below can only come from the options that were
    // used.
    const auto photo = km::test::WritePicture(folder / "a.png", 90, 60, 2);
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    ASSERT_EQ(Settings({"set", "resizeLength=45", "fileType=2"}), kExitOk);
    // --on-exists overwrite lets each run replace output/a.png without a duplicate question on the
    // empty input stream.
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
    // The export is given "cfg" and convert reads "cfg.reg", so export adds the extension itself.
    ASSERT_EQ(Settings({"export", (folder / "cfg").string()}), kExitOk);
    ASSERT_EQ(Settings({"set", "resizeLength=20"}), kExitOk);
    // The store now holds 20 but the result is 30: --settings takes every option from the file.
    ASSERT_EQ(convert({"--settings", (folder / "cfg.reg").string()}), kExitOk);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.png", true).Width(), 30);

    // --defaults ignores the store entirely; folderMode=0 and fileType=2 put the result at the
    // same output/a.png, and the factory length 640 enlarges the 90-pixel source.
    ASSERT_EQ(convert({"--defaults", "--set", "folderMode=0", "--set", "fileType=2"}), kExitOk);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "a.png", true).Width(), 640);
    std::string shown;
    ASSERT_EQ(Settings({"show"}, &shown), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=20\n"), std::string::npos);  // the store kept its value
}

// convert never falls back to the factory options silently: a store that is there but cannot
// be read stops it with exit 1, unless --defaults or --settings says which options to use.
TEST(SettingsCommand, ConvertRefusesAStoreItCannotRead) {
    km::test::TempFolder folder;
    // Keeps the locked case from waiting long before it gives up.
    km::test::ScopedEnvironmentVariable timeout("KELVAMIRON_REGISTRY_TIMEOUT_MS", "50");
    km::test::ScopedEnvironmentVariable storeFile("KELVAMIRON_REGISTRY", (folder / "good.sqlite3").c_str());
    // Seeds a readable store with 33 and exports it, so the --settings run in each case below has
    // a known width to show.
    ASSERT_EQ(Settings({"set", "resizeLength=33"}), kExitOk);
    ASSERT_EQ(Settings({"export", (folder / "cfg.reg").string()}), kExitOk);
    const auto photo = km::test::WritePicture(folder / "in/a.png", 90, 60, 2);
    const auto convert = [&](std::vector<std::string> args, std::string* err = nullptr) {
        args.insert(args.end(), {"--on-exists", "overwrite", photo.string()});
        auto parsed = ParseConvertArguments(args);
        std::istringstream in;
        std::ostringstream out, e;
        const int status = RunConvert(std::get<ConvertArguments>(parsed), {in, out, e, false, false});
        if (err) *err = e.str();
        return status;
    };
    // The default output type and folder for the source in/a.png.
    const std::filesystem::path result = folder / "in/output/a.jpg";
    const auto width = [&] { return engine::LoadSourceBitmap(result, true).Width(); };

    // A valid SQLite database whose only table belongs to some other program, so opening succeeds
    // and only the content check can refuse it.
    const std::filesystem::path foreign = folder / "foreign.sqlite3";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(path TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // A directory at the store's path, which cannot be opened as a database file.
    std::filesystem::create_directories(folder / "folder.sqlite3");
    // Another program holding the store with an exclusive lock, so that nobody can read it.
    const std::filesystem::path held = folder / "held.sqlite3";
    std::filesystem::copy_file(folder / "good.sqlite3", held);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(held.c_str(), &holder), SQLITE_OK);
    // The rollback journal mode together with an exclusive locking mode and an exclusive
    // transaction keeps every other connection from reading until the ROLLBACK below; in WAL mode
    // readers could still read.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    const struct {
        const char* name;
        std::filesystem::path store;
        const char* says;
    } cases[] = {
        {"another program's database", foreign, "not a kelvaMIRON settings file"},
        {"a folder in its place", folder / "folder.sqlite3", "cannot be opened"},
        {"held by another program", held, "locked"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeFile.Set(c.store.c_str());
        // Clearing the output first lets the check below prove that a refused run wrote nothing,
        // not even the folder.
        std::filesystem::remove_all(folder / "in/output");
        std::string err;
        EXPECT_EQ(convert({}, &err), kExitFileFailed);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_NE(err.find("the stored options could not be read"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(folder / "in/output"));
        // Naming the options with --defaults or --settings makes convert work without reading the
        // broken store at all.
        EXPECT_EQ(convert({"--defaults", "--set", "folderMode=0", "--set", "resizeLength=20"}), kExitOk);
        EXPECT_EQ(width(), 20);
        EXPECT_EQ(convert({"--settings", (folder / "cfg.reg").string()}), kExitOk);
        EXPECT_EQ(width(), 33);
    }
    // Releases the lock so the remaining part does not depend on the held file.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // No store at all: the factory options, and no store is made.
    const std::filesystem::path none = folder / "none/store.sqlite3";
    // Neither the file nor its folder exists, which convert treats as no store rather than an
    // unreadable one.
    storeFile.Set(none.c_str());
    EXPECT_EQ(convert({"--set", "resizeLength=25"}), kExitOk);
    EXPECT_EQ(width(), 25);
    // convert only reads the store, so the missing folder is not created.
    EXPECT_FALSE(std::filesystem::exists(folder / "none"));
}

// A configuration with resizeLength 2147483647 made the conversion crash, and namingScheme 99
// named every result "work-.png": such values take their defaults and are named on err.
TEST(SettingsCommand, ThePixelLimitIsStoredShownAndHoldsForConvert) {
    km::test::TempFolder folder;
    // Removing the variable makes the stored limit the one that counts, whatever the caller's
    // environment holds.
    km::test::ScopedEnvironmentVariable override(platform::kPixelLimitVariable, nullptr);
    // 2000 x 1000 = 2,000,000 pixels: over a limit of 1 megapixel and under one of 2.5.
    const auto photo = km::test::WritePicture(folder / "wide.png", 2000, 1000, 2);  // 2 megapixels
    const auto convert = [&](std::string* err) {
        // Factory options with resizing off and results in the source's output folder, so the
        // run's outcome rests on the pixel limit alone.
        auto parsed = ParseConvertArguments({"--defaults", "--set", "resizeEnabled=0", "--set", "folderMode=0",
                                             "--on-exists", "overwrite", photo.string()});
        std::istringstream in;
        std::ostringstream out, errors;
        const int status = RunConvert(std::get<ConvertArguments>(parsed), {in, out, errors, false, false});
        *err = errors.str();
        return status;
    };
    std::string out, err;
    ASSERT_EQ(Settings({"pixel-limit", "1"}), kExitOk);
    ASSERT_EQ(Settings({"pixel-limit"}, &out), kExitOk);
    EXPECT_EQ(out, "1 megapixels (stored)\n");
    EXPECT_EQ(convert(&err), kExitFileFailed);
    EXPECT_NE(err.find("'" + photo.string() + "': a picture of 2000 x 1000 pixels is over the limit of 1 megapixels"),
              std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(folder / "output" / "wide.jpg"));

    // The variable takes precedence over the stored 1, and `pixel-limit` names where its value
    // came from.
    override.Set("2.5");  // one run's own budget
    ASSERT_EQ(Settings({"pixel-limit"}, &out), kExitOk);
    EXPECT_EQ(out, "2.5 megapixels (KELVAMIRON_PIXEL_LIMIT)\n");
    EXPECT_EQ(convert(&err), kExitOk) << err;
    EXPECT_TRUE(std::filesystem::exists(folder / "output" / "wide.jpg"));
    std::filesystem::remove(folder / "output" / "wide.jpg");

    // A variable that holds no usable number stops the run with a message, instead of a
    // limit nobody meant (1e13 refused every file, "inf" printed a garbled limit, "5MP" was
    // passed over in silence).
    for (const char* bad : {"1e13", "inf", "5MP", "-1", "0", "0,5", "nan", "100001"}) {
        SCOPED_TRACE(bad);
        override.Set(bad);
        EXPECT_EQ(convert(&err), kExitUsage);
        EXPECT_EQ(err, std::string("kelvamiron-cli: KELVAMIRON_PIXEL_LIMIT=\"") + bad +
                           "\" is not a number of megapixels from 0.000001 to 100000 (for example 50 or 0.5)\n");
        EXPECT_EQ(Settings({"pixel-limit"}, &out), kExitUsage);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "output" / "wide.jpg"));
    override.Set(nullptr);

    // Stored limits are refused at 0 and 100001, as a fraction such as 2.5 and with more than one
    // argument.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"pixel-limit", "0"}, {"pixel-limit", "100001"}, {"pixel-limit", "2.5"}, {"pixel-limit", "1", "2"}}) {
        EXPECT_EQ(Settings(bad), kExitUsage);
    }
    ASSERT_EQ(Settings({"pixel-limit"}, &out), kExitOk);
    EXPECT_EQ(out, "1 megapixels (stored)\n");  // refused values changed nothing
    // Leaves a limit of 300 in the shared store, so later tests that convert are not stopped by
    // the 1 set above.
    ASSERT_EQ(Settings({"pixel-limit", "300"}), kExitOk);
    // Clears the budget that the successful convert left in this process, so later tests in this
    // binary do not inherit it.
    platform::SetPixelLimit(0);  // the convert above set the process's budget
}

TEST(SettingsCommand, ValuesOutOfRangeInAConfigurationTakeTheirDefaults) {
    km::test::TempFolder folder;
    // A 9 x 6 source: the 640-wide result below can only come from the default that replaced the
    // out-of-range length.
    const auto photo = km::test::WritePicture(folder / "a.png", 9, 6, 2);
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    // renameFiles=1 makes the results take names from the naming scheme, so the corrupted scheme
    // number shows in the file name.
    ASSERT_EQ(Settings({"set", "fileType=2", "renameFiles=1"}), kExitOk);
    const auto file = folder / "cfg.reg";
    ASSERT_EQ(Settings({"export", file.string()}), kExitOk);
    // The 16-byte group of the exported file that holds resizeLength, rewritten with text so the
    // number lands in the configuration unchecked.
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
    // Default naming with the stored prefix gives work-0001.png; its width is the default 640.
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0001.png", true).Width(), 640);
    EXPECT_FALSE(std::filesystem::exists(folder / "output" / "work-.png"));

    std::string err;
    // Import succeeds with status 0 and reports each replaced value on the error stream.
    ASSERT_EQ(Settings({"import", file.string()}, nullptr, &err), kExitOk);
    EXPECT_NE(err.find("resizeLength: 2147483647 is not allowed"), std::string::npos) << err;
    EXPECT_NE(err.find("namingScheme: 99 is not allowed"), std::string::npos) << err;
    std::string shown;
    // show prints the defaults in use, yet still warns about the 99 because the store keeps the
    // raw value until the options are saved again.
    ASSERT_EQ(Settings({"show"}, &shown, &err), kExitOk);
    EXPECT_NE(shown.find("\nresizeLength=640\n"), std::string::npos);
    EXPECT_NE(shown.find("\nnamingScheme=0\n"), std::string::npos);
    EXPECT_NE(err.find("namingScheme: 99"), std::string::npos);  // the store still holds it until saved
}

// Runs the two commands at the same moment, in two threads or two processes (the store's
// locks differ between the two); their exit statuses.
std::pair<int, int> SetTogether(bool processes, const std::string& first, const std::string& second) {
    if (!processes) {
        // Each thread decrements once and spins until both have, so neither starts its command
        // before the other is ready.
        std::atomic<int> waiting{2};
        const auto set = [&](const std::string& assignment, int* status) {
            for (--waiting; waiting > 0;) std::this_thread::yield();  // start together
            *status = Settings({"set", assignment});
        };
        int a = -1, b = -1;
        std::thread one(set, first, &a), two(set, second, &b);
        one.join();
        two.join();
        return {a, b};
    }
    int start[2];
    // The pipe is only a start gate: no byte is ever written, and the children wait for end of
    // file.
    if (::pipe(start) != 0) return {-1, -1};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        // The child inherited the parent's threads' state and gtest's objects; it runs one command
        // and leaves with _exit, which skips atexit handlers and gtest's teardown in the copy.
        if (children[i] == 0) {
            ::close(start[1]);
            char go;
            // Read returns end of file only when no write end is open anywhere, which is why each
            // child closes its own copy first and the parent closes its copy after both forks.
            [[maybe_unused]] const ssize_t n = ::read(start[0], &go, 1);  // returns when the parent closes it
            ::_exit(Settings({"set", i == 0 ? first : second}));
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    int statuses[2] = {-1, -1};
    for (int i = 0; i < 2; ++i) {
        int status = 0;
        ::waitpid(children[i], &status, 0);
        // A child killed by a signal keeps its -1, which fails the ASSERT_EQ on kExitOk in the
        // caller.
        if (WIFEXITED(status)) statuses[i] = WEXITSTATUS(status);
    }
    return {statuses[0], statuses[1]};
}

// Each command reads slot 0 and writes it back whole: two at once must not undo each other.
TEST(SettingsCommand, TwoSetCommandsAtOnceKeepBothChanges) {
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    // Lost updates depend on timing, so one round proves little; 24 rounds in each mode give the
    // race many chances to show.
    constexpr int kRounds = 24;
    for (const bool processes : {false, true}) {
        SCOPED_TRACE(processes ? "two processes" : "two threads");
        int lostRounds = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Values differ in every round and between the two modes, so a value left from an
            // earlier round cannot pass as this round's.
            const std::string length = std::to_string(100 + round + (processes ? 50 : 0));
            const std::string quality = std::to_string(50 + round);
            const auto [first, second] = SetTogether(processes, "resizeLength=" + length, "jpegQuality=" + quality);
            ASSERT_EQ(first, kExitOk);
            ASSERT_EQ(second, kExitOk);
            // Counts a round as lost if either change was overwritten by the other command's write
            // of the whole slot.
            lostRounds += Shown("resizeLength") != length || Shown("jpegQuality") != quality;
        }
        EXPECT_EQ(lostRounds, 0) << "of " << kRounds;
    }
}

TEST(SettingsCommand, FrameFileIsStoredAsTheSkinConvertWouldUse) {
    km::test::TempFolder home;
    // Skins are looked up under KELVAMIRON_HOME, so the test copies one skin from the source tree
    // into a home of its own.
    km::test::ScopedEnvironmentVariable programFolder("KELVAMIRON_HOME", home.Path().c_str());
    std::filesystem::create_directories(home / "skin");
    for (const char* file : {"basic_black.ini", "basic_black.bmp"})
        std::filesystem::copy_file(std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin" / file,
                                   home / "skin" / file);
    // The full path of the skin's .ini file, which is what gets stored however the skin was named.
    const std::string stored = (home / "skin" / "basic_black.ini").string();
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    const struct {
        std::string given;
        int status;
        std::string shown;
    } cases[] = {
        {"basic_black", kExitOk, stored},
        {"BASIC_BLACK.INI", kExitOk, stored},  // names match without regard to case, as in convert
        {"", kExitOk, ""},
        {stored, kExitOk, stored},
        {"no_such_skin", kExitUsage, stored},  // refused: the stored value stays
    };
    // The cases run in order on one store, and each expected value depends on the ones before it:
    // the refused name leaves the path stored by the fourth case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        std::string err;
        // An empty name is accepted and stores an empty frameFile; a refused one exits with the
        // usage status and names the field on the error stream.
        EXPECT_EQ(Settings({"set", "frameFile=" + c.given}, nullptr, &err), c.status);
        EXPECT_EQ(Shown("frameFile"), c.shown);
        if (c.status != kExitOk) {
            EXPECT_NE(err.find("'frameFile'"), std::string::npos) << err;
        }
    }
}

TEST(SettingsCommand, ExportAndImportSayWhatWentWrong) {
    km::test::TempFolder folder;
    ASSERT_EQ(Settings({"reset"}), kExitOk);
    const std::string missingFolder = (folder / "missing" / "cfg.reg").string();
    const std::string missingFile = (folder / "missing.reg").string();
    const std::string partly = folder.Write("partly.reg", "<k name=\"1.0\">\n<v name=\"FileNamePrefix\" value=\"x_\"/>\n"
                                                          "FileNamePostfix=_y\n").string();
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"export", missingFolder}, kExitFileFailed,
         "kelvamiron-cli: The configuration file \"" + missingFolder + "\" could not be created: the folder does not exist.\n"},
        {{"import", missingFile}, kExitFileFailed,
         "kelvamiron-cli: The configuration file \"" + missingFile + "\" could not be read: the file does not exist.\n"},
        {{"import", partly}, kExitOk,
         "kelvamiron-cli: Some lines of the configuration file were not imported (1 in all): line 3.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        std::string out, err;
        // Nothing is ever printed to the output stream; every case's whole message goes to the
        // error stream.
        EXPECT_EQ(Settings(c.args, &out, &err), c.status);
        EXPECT_EQ(out, "");
        EXPECT_EQ(err, c.err);
    }
    // The failed export does not create the folder it needed.
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
    // The readable line was imported even though another line of the same file was not, and the
    // status was 0.
    EXPECT_EQ(Shown("fileNamePrefix"), "x_");
}

// The whole file as a string, compared before and after to prove that refused commands leave
// another program's database unchanged byte for byte.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
    int status;
    std::string err;
};

// Runs the commands in order against whatever store KELVAMIRON_REGISTRY names at the time, keeping
// each status and error text and dropping the standard output.
std::vector<Outcome> RunEach(const std::vector<std::vector<std::string>>& commands) {
    std::vector<Outcome> outcomes;
    for (const auto& command : commands) {
        std::string err;
        const int status = Settings(command, nullptr, &err);
        outcomes.push_back({status, err});
    }
    return outcomes;
}

// A store that cannot be used: every command that must change it fails with exit status 1
// and says why, naming the file; commands that only read it work when it can be read.
TEST(SettingsCommand, JobsAreShownAndStoredForTheProgramsRuns) {
    km::test::TempFolder folder;
    // A store of its own, so the jobs value written here reaches no other test.
    km::test::ScopedEnvironmentVariable storeFile("KELVAMIRON_REGISTRY", (folder / "jobs.sqlite3").c_str());
    std::string out;
    ASSERT_EQ(Settings({"jobs"}, &out), kExitOk);
    // A fresh store prints 0.
    EXPECT_EQ(out, "0\n");  // one per processor core
    ASSERT_EQ(Settings({"jobs", "3"}), kExitOk);
    ASSERT_EQ(Settings({"jobs"}, &out), kExitOk);
    EXPECT_EQ(out, "3\n");
    // Refused with the usage status: a negative number, 257, a word and an empty argument; the
    // stored 3 must survive them all.
    for (const char* bad : {"-1", "257", "two", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Settings({"jobs", bad}), kExitUsage);
    }
    EXPECT_EQ(Settings({"jobs", "1", "2"}), kExitUsage);
    ASSERT_EQ(Settings({"jobs"}, &out), kExitOk);
    EXPECT_EQ(out, "3\n");
    // The jobs setting is stored apart from the conversion options, which keep their defaults.
    EXPECT_EQ(Shown("resizeLength"), "640");  // the options are left alone
}

TEST(SettingsCommand, AStoreThatCannotBeWrittenIsReportedByEveryCommand) {
    km::test::TempFolder folder;
    const std::filesystem::path good = folder / "good.sqlite3";
    km::test::ScopedEnvironmentVariable storeFile("KELVAMIRON_REGISTRY", good.c_str());
    // Keeps the locked case short, as each of the five changing commands waits for the lock before
    // it fails.
    km::test::ScopedEnvironmentVariable timeout("KELVAMIRON_REGISTRY_TIMEOUT_MS", "50");
    // The 777 stored here is checked at the end to prove that no refused command changed the good
    // store.
    ASSERT_EQ(Settings({"set", "resizeLength=777"}), kExitOk);
    const std::string configuration = (folder / "cfg.reg").string();
    ASSERT_EQ(Settings({"export", configuration}), kExitOk);
    // Commands that write the store; the next list only reads it and writes a file elsewhere.
    const std::vector<std::vector<std::string>> changing = {
        {"set", "resizeLength=800"}, {"save-preset", "2", "--title", "T"}, {"load-preset", "2"}, {"reset"},
        {"import", configuration}};
    const std::vector<std::vector<std::string>> reading = {{"show"}, {"export", (folder / "out.reg").string()}};
    std::vector<std::vector<std::string>> all = changing;
    all.insert(all.end(), reading.begin(), reading.end());

    // Every command must fail with status 1, quote the store's path and give the reason.
    const auto expectFailures = [](const std::vector<Outcome>& outcomes, const std::string& file,
                                   const std::string& reason) {
        for (const Outcome& o : outcomes) {
            EXPECT_EQ(o.status, kExitFileFailed) << o.err;
            EXPECT_NE(o.err.find("\"" + file + "\""), std::string::npos) << o.err;
            EXPECT_NE(o.err.find(reason), std::string::npos) << o.err;
        }
    };
    {
        SCOPED_TRACE("a folder where the file should be");
        const std::filesystem::path store = folder / "folder.sqlite3";
        // Every command fails here, the reading ones included, because the store cannot be opened
        // at all.
        std::filesystem::create_directories(store);
        storeFile.Set(store.c_str());
        expectFailures(RunEach(all), store.string(), "cannot be opened");
    }
    {
        SCOPED_TRACE("another program's database");
        const std::filesystem::path store = folder / "foreign.sqlite3";
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE photos(path TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string before = FileBytes(store);
        storeFile.Set(store.c_str());
        expectFailures(RunEach(all), store.string(), "not a kelvaMIRON settings file");
        // The refused commands, those that would write included, left the foreign file exactly as
        // it was.
        EXPECT_EQ(FileBytes(store), before);
    }
    {
        SCOPED_TRACE("locked by another program");
        storeFile.Set(good.c_str());
        // A second connection in this process holds a write transaction on the good store until
        // the end of this block, when both are destroyed and the lock goes away.
        auto other = platform::Registry::Open(good).registry;
        platform::Transaction saving(*other);
        ASSERT_TRUE(saving.IsActive());
        expectFailures(RunEach(changing), good.string(), "locked");
        // A held write lock blocks only changes: show and export still read the store.
        for (const Outcome& o : RunEach(reading)) EXPECT_EQ(o.status, kExitOk) << o.err;
    }
    {
        SCOPED_TRACE("read-only");
        // Read permission for everyone and write permission for no one on the store file.
        std::filesystem::permissions(good, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
        // Opens the folder to everyone, because the unprivileged child must create out.reg in it.
        std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);  // the child writes out.reg
        // The lambda runs in a child without privileges, since a privileged user would write the
        // file despite its permission bits; it returns how many commands behaved wrongly and
        // collects every status and message for the failure report.
        const auto child = km::test::RunWithoutPrivileges([&](std::string& text) {
            int wrong = 0;
            for (const Outcome& o : RunEach(changing)) {
                const bool ok = o.status == kExitFileFailed && o.err.find("read-only") != std::string::npos &&
                                o.err.find(good.string()) != std::string::npos;
                wrong += !ok;
                text += std::to_string(o.status) + ": " + o.err;
            }
            for (const Outcome& o : RunEach(reading)) {
                wrong += o.status != kExitOk;
                text += std::to_string(o.status) + ": " + o.err;
            }
            return wrong;
        });
        // Where no unprivileged child can be started, the read-only case cannot be checked and the
        // test is skipped.
        if (!child) GTEST_SKIP() << "no unprivileged child process";
        EXPECT_EQ(child->status, 0) << child->text;
    }
    storeFile.Set(good.c_str());
    // The file keeps its read-only bits, which Shown does not need since show only reads.
    EXPECT_EQ(Shown("resizeLength"), "777");  // nothing was changed by the refused commands
}

}  // namespace
}  // namespace km::cli
