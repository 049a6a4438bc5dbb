/*
 * Tests the convert command end to end. Each test writes pictures into a temporary folder, runs
 * parsing and conversion in process through RunCli, and checks the exit code, the printed summary
 * and the files left on disk. RunCli feeds its input text to the run as terminal answers and keeps
 * standard output and standard error apart. The tests cover folder and file arguments, usage
 * errors, the modes for existing results, dry runs, name quoting, stopping on SIGTERM, the picture
 * memory limit, skin folders and modern photo formats read back by the info command.
 */
#include "support/test_paths.h"
#include "cli/convert_command.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "cli/info_command.h"
#include "platform/graphics/raster.h"
#include "platform/ui_language.h"
#include "support/child_process.h"
#include "support/folder_contents.h"
#include "support/pictures.h"
#include "support/scoped_environment_variable.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

using km::test::TempFolder;
using km::test::WritePicture;

// What one run reports: its exit code and all it wrote to standard output and to standard error.
struct Outcome {
    int exitCode;
    std::string out, err;
};

// Parses args and runs the conversion on string streams. A parse failure returns kExitUsage with
// the parser's message as error text and never reaches RunConvert, so nothing is written. The
// fourth value handed to RunConvert is true only when input text is given, that is, when answers
// are supplied.
Outcome RunCli(const std::vector<std::string>& args, const std::string& input = "") {
    auto parsed = ParseConvertArguments(args);
    if (auto* problem = std::get_if<std::string>(&parsed)) return {kExitUsage, "", *problem};
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = RunConvert(std::get<ConvertArguments>(parsed), {in, out, err, !input.empty(), false});
    return {code, out.str(), err.str()};
}

// The folder argument converts both pictures into its output folder. resizeLength=40 bounds the
// longer side, so the 80 x 60 picture becomes 40 x 30 and the 60 x 80 one becomes 30 x 40.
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

// A missing path and a file holding plain text are both counted as unreadable and named on error
// output, while a.jpg still converts. One failing file is enough to make the exit code
// kExitFileFailed.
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

// Each argument list is refused, at parsing or by the run, before any file is written, so no
// output folder may appear.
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
        // The trace names the first two arguments. Every non-empty case has at least two, and the
        // empty case prints (none) instead, because args[1] would not exist.
        EXPECT_EQ(outcome.exitCode, kExitUsage) << (args.empty() ? "(none)" : args[0] + " " + args[1]);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "output"));
}

// In ask mode the answers are read from the input text. After the unrecognised answer "what", n
// keeps the existing 8-pixel result, y replaces it with a 60-pixel one, and c ends the run with
// kExitCancelled.
TEST(ConvertCommand, AskModeTakesTheAnswerFromTheTerminal) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    // An older result, 8 pixels wide, so that each step can tell whether it was replaced.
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

// Each file that replaces a result is told as a replacement, not only the first: by overwrite,
// by Yes for all on the terminal, and in a dry run.
TEST(ConvertCommand, EveryReplacedFileIsToldAsOverwritten) {
    TempFolder folder;
    std::vector<std::string> sources;
    for (const char* name : {"a", "b", "c"}) {
        sources.push_back(WritePicture(folder / (std::string(name) + ".jpg"), 30, 20).string());
        WritePicture(folder / "output" / (std::string(name) + ".jpg"), 8, 8);
    }
    WritePicture(folder / "d.jpg", 30, 20);  // no result yet
    sources.push_back((folder / "d.jpg").string());
    // Collects the value of each status field, one per output line. The offset of 10 skips the ten
    // characters of "status":" and its opening quote, so the line {"status":"converted"} yields
    // converted.
    const auto statuses = [](const std::string& out) {
        std::vector<std::string> words;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("\"status\":\"");
            if (at != std::string::npos) words.push_back(line.substr(at + 10, line.find('"', at + 10) - at - 10));
        }
        return words;
    };
    // A real run tells the three files that already had results as overwritten and d as converted.
    // The dry-run case expects the verbs overwrite and convert instead.
    const std::vector<std::string> replaced = {"overwritten", "overwritten", "overwritten", "converted"};
    const struct {
        const char* name;
        std::vector<std::string> flags;
        std::string answers;
        std::vector<std::string> words;
    } cases[] = {
        {"dry run", {"-n", "--on-exists", "overwrite"}, "", {"overwrite", "overwrite", "overwrite", "convert"}},
        {"overwrite", {"--on-exists", "overwrite"}, "", replaced},
        {"Yes for all", {"--on-exists", "ask"}, "Y\n", replaced},
        {"Yes, then Yes for all", {"--on-exists", "ask"}, "y\nY\n", replaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.flags;
        // A single job, so the records come in the order the sources are listed, as the
        // position-by-position comparison needs.
        args.insert(args.end(), {"--json", "--jobs", "1"});
        args.insert(args.end(), sources.begin(), sources.end());
        const Outcome outcome = RunCli(args, c.answers);
        EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
        EXPECT_EQ(statuses(outcome.out), c.words) << outcome.out;
        // d's result is removed after each case, so in the next case d again has no result and is
        // told as converted.
        std::filesystem::remove(folder / "output" / "d.jpg");
    }
}

// Names are printed one per line: a newline in a name is shown quoted, never raw.
TEST(ConvertCommand, APlainDryRunQuotesNamesThatHoldControlCharacters) {
    TempFolder folder;
    const auto odd = WritePicture(folder / "two\nlines.jpg", 30, 20);
    const auto plain = WritePicture(folder / "plain.jpg", 30, 20);
    const Outcome outcome = RunCli({"-n", odd.string(), plain.string()});
    // The expected text joins folder and name with a slash, as POSIX paths do.
    const std::string base = folder.Path().string() + "/";
    // A name holding a newline is printed inside quotes with the newline written as \n, in both
    // the source and the result path. A plain name is printed bare.
    EXPECT_EQ(outcome.out, "convert \"" + base + "two\\nlines.jpg\" -> \"" + base + "output/two\\nlines.jpg\"\n" +
                               "convert " + base + "plain.jpg -> " + base + "output/plain.jpg\n" +
                               "dry run: 2 to convert, nothing written\n");
    // From the expected forms: spaces and UTF-8 bytes stay as they are. A tab, carriage return,
    // quote, backslash or other control byte makes the whole name quoted. Quotes and backslashes
    // are escaped with a backslash, and other control bytes are written as \x and two hex digits.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"a b.jpg", "a b.jpg"},
        {"caf\xc3\xa9.jpg", "caf\xc3\xa9.jpg"},  // UTF-8 stays readable
        {"a\tb", "\"a\\tb\""},
        {"a\rb", "\"a\\rb\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {std::string("bell\x07\x7f"), "\"bell\\x07\\x7f\""},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedName(c.name), c.shown) << c.name;
}

// A dry run leaves the disk as it found it: no settings store, no skin folders, no skin
// catalogue or thumbnails, no result folder.
TEST(ConvertCommand, ADryRunWritesNothingAtAll) {
    TempFolder home;
    // One skin's ini and bitmap are copied from the source tree into a private program folder, so
    // frameFile=wood_walnut can be resolved.
    const std::filesystem::path skins = std::filesystem::path(KM_SOURCE_DIR) / "resources/skin";
    std::filesystem::create_directories(home / "program/skin");
    for (const char* name : {"wood_walnut.ini", "wood_walnut.bmp"})
        std::filesystem::copy_file(skins / name, home / "program/skin" / name);
    // The two environment variables put the program folder and the settings store inside home, so
    // files a run makes land where EntriesBelow compares them.
    km::test::ScopedEnvironmentVariable program("KELVAMIRON_HOME", (home / "program").c_str());
    km::test::ScopedEnvironmentVariable store("KELVAMIRON_REGISTRY", (home / "config/store.sqlite3").c_str());
    const auto a = WritePicture(home / "in/a.jpg", 40, 30);
    // A snapshot of every entry below home before the dry run.
    const std::set<std::string> before = km::test::EntriesBelow(home.Path());
    const Outcome outcome = RunCli({"-n", "--set", "frameFile=wood_walnut", "--set", "generateHtml=1", a.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_NE(outcome.out.find("convert " + a.string() + " -> "), std::string::npos) << outcome.out;
    EXPECT_EQ(km::test::EntriesBelow(home.Path()), before);
    // The same run for real makes what the dry run left out.
    ASSERT_EQ(RunCli({"--set", "frameFile=wood_walnut", a.string()}).exitCode, kExitOk);
    // The real run creates the skin catalogue file and the result, the very things the dry run
    // must not make.
    EXPECT_TRUE(std::filesystem::exists(home / "program/skin/skin_v2.db"));
    EXPECT_TRUE(std::filesystem::exists(home / "in/output/a.jpg"));
}

// SIGTERM (sent by timeout, Slurm, Kubernetes) stops the run as Cancel does: exit 130, whole
// results only, no hidden temporaries, a record for every file that was told.
TEST(ConvertCommand, SigtermStopsTheRunLikeCtrlC) {
    TempFolder folder;
    constexpr int kFiles = 8;
    // Eight large pictures enlarged to 3000 pixels with sharpening, so the run is still busy when
    // the signal comes and fewer than eight files are told.
    for (int i = 0; i < kFiles; ++i) WritePicture(folder / ("in/p" + std::to_string(i) + ".jpg"), 1600, 1200);
    const std::filesystem::path records = folder / "records.jsonl";
    // The run happens in a child process because the signal is sent to the process itself. The
    // child returns the exit code as text, and the result is empty if the child does not finish
    // within 120 seconds.
    const auto exitCode = km::test::RunInChildProcess(
        [&] {
            std::ofstream out(records);
            std::istringstream in;
            std::ostringstream err;
            // folderMode=0 sends results to in/output, where they are checked below. Two jobs let
            // a second file be in work when the first one is told.
            auto parsed = ParseConvertArguments({"--defaults", "--set", "resizeLength=3000", "--set",
                                                 "sharpenEnabled=1", "--set", "folderMode=0", "--jobs", "2", "--json",
                                                 (folder / "in").string()});
            int code = -1;
            // RunConvert works on its own thread, so this thread can watch the records file and
            // send the signal.
            std::thread run([&] { code = RunConvert(std::get<ConvertArguments>(parsed), {in, out, err, false, false}); });
            // Waits in 5 ms steps, up to 30 seconds, for the first record, so at least one file
            // has been told before the signal.
            for (int waited = 0; waited < 30000; waited += 5) {
                std::error_code error;
                if (std::filesystem::file_size(records, error) > 0) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::kill(::getpid(), SIGTERM);
            run.join();
            return std::to_string(code);
        },
        std::chrono::seconds(120));
    ASSERT_TRUE(exitCode) << "the run did not survive SIGTERM";
    EXPECT_EQ(*exitCode, "130");
    std::ifstream file(records);
    int converted = 0, cancelled = 0, told = 0;
    // Each line read counts as one told file and is sorted into converted or cancelled.
    for (std::string line; std::getline(file, line); ++told) {
        converted += line.find("\"status\":\"converted\"") != std::string::npos;
        cancelled += line.find("\"status\":\"cancelled\"") != std::string::npos;
    }
    EXPECT_GE(converted, 1);
    EXPECT_GE(cancelled, 1);  // the file in work beside the first one told
    // Every told record is one of the two kinds, and fewer than eight were told, so the run
    // stopped early.
    EXPECT_EQ(converted + cancelled, told);
    EXPECT_LT(told, kFiles);
    int results = 0;
    // Each file left in the output is a whole result, with full width and no leading dot, and
    // their number equals the converted records.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "in/output")) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_NE(entry.path().filename().string().front(), '.');  // no temporary left
        EXPECT_EQ(engine::LoadSourceBitmap(entry.path(), true).Width(), 3000);
        ++results;
    }
    EXPECT_EQ(results, converted);
}

// With renameFiles=1, a.jpg is named work-0001.jpg. Next mode finds that name taken and writes
// work-0002.jpg instead, leaving the 8-pixel file untouched.
TEST(ConvertCommand, NextModeNumbersAroundExistingResults) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 30, 20);
    WritePicture(folder / "output" / "work-0001.jpg", 8, 8);
    const Outcome outcome = RunCli({"--on-exists", "next", "--set", "renameFiles=1", "--set", "resizeLength=60", a.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0002.jpg", true).Width(), 60);
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "output" / "work-0001.jpg", true).Width(), 8);
}

// True when line is one whole line of text. The newline put before text lets the first line match,
// and the newline needed after it means a last line without one never matches; HasLine("a\nb\n",
// "b") finds "\nb\n".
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
    // The result for a.jpg would be a.jpg itself, so it is counted as same as source and named on
    // error output, while b.png converts to b.jpg.
    EXPECT_TRUE(HasLine(outcome.out, "converted 1, kept 0, unreadable 0, same as source 1, failed 0")) << outcome.out;
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: '" + a.string() + "': the result would replace the source: skipped"))
        << outcome.err;

    // A photo too large for memory fails alone, with its reason, and the next one converts.
    const auto large = WritePicture(folder / "big/large.png", 1000, 800, 2);
    const auto small = WritePicture(folder / "big/small.jpg", 40, 30);
    // Sets the picture byte limit back to 0 when the test ends, even after an assertion returns
    // early, so later tests are not bound by the 1 MiB limit.
    struct RestoreLimit {
        ~RestoreLimit() { platform::SetPictureByteLimit(0); }
    } restore;
    // A 1,048,576-byte limit: the 1000 x 800 picture goes over it and fails alone with its size in
    // the message, while the 40 x 30 one fits and converts.
    platform::SetPictureByteLimit(1 << 20);
    outcome = RunCli({large.string(), small.string()});
    EXPECT_EQ(outcome.exitCode, kExitFileFailed);
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: '" + large.string() +
                                         "': not enough memory for a picture of 1000 x 800 pixels (4 MB): skipped"))
        << outcome.err;
    EXPECT_TRUE(HasLine(outcome.out, "converted 1, kept 0, unreadable 0, same as source 0, failed 1")) << outcome.out;
    EXPECT_TRUE(std::filesystem::exists(folder / "big" / "output" / "small.jpg"));
}

// With folderMode=1 each source's result goes to an output folder beside it. When the results end
// up in two folders, the summary names their common parent; with one folder it names that folder.
TEST(ConvertCommand, ResultsInSeveralFoldersAreNamedByTheirCommonParent) {
    TempFolder folder;
    const auto a = WritePicture(folder / "x/a.jpg", 40, 30);
    const auto b = WritePicture(folder / "y/b.jpg", 40, 30);
    Outcome outcome = RunCli({"--set", "folderMode=1", a.string(), b.string()});
    EXPECT_TRUE(HasLine(outcome.out, "results in 2 folders below " + folder.Path().string())) << outcome.out;
    // Overwrite, so this run writes again into x/output, which the first run filled.
    outcome = RunCli({"--set", "folderMode=1", "--on-exists", "overwrite", a.string()});
    EXPECT_TRUE(HasLine(outcome.out, "results in " + (folder / "x" / "output").string())) << outcome.out;
}

// A mark whose picture file does not exist still lets the photo convert with kExitOk. The warning
// numbers the mark from 1, so marks.0 is told as image mark 1.
TEST(ConvertCommand, AMarkThatDrawsNothingIsWarnedAbout) {
    TempFolder folder;
    const auto a = WritePicture(folder / "a.jpg", 40, 30);
    const std::string logo = (folder / "no-logo.png").string();
    const Outcome outcome = RunCli({"--set", "markEnabled.0=1", "--set", "marks.0.markSource=" + logo, a.string()});
    EXPECT_EQ(outcome.exitCode, kExitOk);
    EXPECT_TRUE(HasLine(outcome.err, "kelvamiron-cli: image mark 1: the picture '" + logo + "' cannot be read: left out"))
        << outcome.err;
}

// An unknown frame name is a usage error reported against the frameFile field, and no output
// folder is made. The start-up has already made the skin folders below the program folder.
TEST(ConvertCommand, StartMakesTheSkinFoldersAndAnUnknownFrameIsAUsageError) {
    TempFolder home;
    km::test::ScopedEnvironmentVariable program("KELVAMIRON_HOME", home.Path().c_str());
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
    km::test::TempFolder folder;
    const std::pair<const char*, const char*> copies[] = {
        {"photo.heic", "a.heic"}, {"photo.avif", "b.AVIF"}, {"photo.webp", "c.webp"}};
    // Three fixtures are copied under new names. The folder scan also takes b.AVIF with its
    // upper-case extension, so three files are converted.
    for (const auto& [from, to] : copies) std::filesystem::copy_file(fixtures / from, folder / to);
    const Outcome outcome = RunCli({"--set", "removeLocation=1", "--set", "resizeLength=32", folder.Path().string()});
    EXPECT_EQ(outcome.exitCode, kExitOk) << outcome.err;
    EXPECT_NE(outcome.out.find("converted 3,"), std::string::npos) << outcome.out;

    std::ostringstream out, err;
    // English, so the info labels match the English texts checked below.
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    ASSERT_EQ(RunInfo({(folder / "a.heic").string(), (folder / "output" / "a.jpg").string()}, out, err), kExitOk)
        << err.str();
    const std::string text = out.str();
    // Info prints one section per file, opened by == and the path. Splitting at the result's
    // header lets each Location line be checked against its own file.
    const std::size_t second = text.find("== " + (folder / "output" / "a.jpg").string());
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_NE(text.substr(0, second).find("Location : yes (GPS data, serial numbers)\n"), std::string::npos) << text;
    EXPECT_NE(text.substr(second).find("Location : none\n"), std::string::npos) << text;

    std::ostringstream json, jsonErr;
    ASSERT_EQ(RunInfo({"--json", (folder / "c.webp").string()}, json, jsonErr), kExitOk);
    EXPECT_NE(json.str().find("\"hasLocation\": true"), std::string::npos) << json.str();
    EXPECT_NE(json.str().find("\"dateTime\": \"2021:07:14 09:08:07\""), std::string::npos) << json.str();
}

}  // namespace
}  // namespace km::cli
