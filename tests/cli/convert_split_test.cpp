/*
 * Tests splitting one conversion into shards with --shard k/n, the JSON record lines a run prints,
 * dry runs, and the html command that builds the page from saved records. The fixture writes seven
 * pictures and one damaged file into in/, and Options gives the settings shared by every run:
 * results straight into one named folder, numbered names and the page turned on. The sharded runs'
 * records are saved to files and passed to RunHtml. Its output must match a single run's files
 * byte for byte, and it must refuse records that are missing, repeated, stale, malformed or from a
 * dry run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include <QByteArray>
#include <nlohmann/json.hpp>

#include "cli/convert_command.h"
#include "engine/image_io.h"
#include "support/pictures.h"
#include "support/folder_contents.h"
#include "support/temp_folder.h"

namespace km::cli {
namespace {

using km::test::FilesBelow;
using km::test::TempFolder;
using km::test::WritePicture;

struct Outcome {
    int exitCode;
    std::string out, err;
};

// Same as the runner for the other convert tests, but with empty input and the fourth value false,
// so no run has answers to read.
Outcome RunCli(const std::vector<std::string>& args) {
    auto parsed = ParseConvertArguments(args);
    if (auto* problem = std::get_if<std::string>(&parsed)) return {kExitUsage, "", *problem};
    std::istringstream in;
    std::ostringstream out, err;
    const int code = RunConvert(std::get<ConvertArguments>(parsed), {in, out, err, false, false});
    return {code, out.str(), err.str()};
}

// Parses each line of text as one JSON value. A line that is not JSON makes nlohmann::json::parse
// throw, which fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// Decodes the base64 in which records carry the raw bytes of a name, as in sourceBytes and
// resultBytes.
std::string FromBase64(const std::string& text) {
    return QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString();
}

class ConvertSplitTest : public ::testing::Test {
protected:
    // Eight inputs: p0 to p6 in the listed sizes, and p2b.jpg holding text. Every full run
    // therefore has one unreadable file and exits kExitFileFailed. In name order p2b.jpg comes
    // fourth, after p2.jpg, so its numbered name is p2b-0004.jpg.
    ConvertSplitTest() {
        const int sizes[][2] = {{80, 60}, {60, 80}, {120, 90}, {90, 90}, {100, 50}, {50, 100}, {70, 70}};
        for (int i = 0; i < 7; ++i) WritePicture(folder / ("in/p" + std::to_string(i) + ".jpg"), sizes[i][0], sizes[i][1]);
        folder.Write("in/p2b.jpg", "not a picture");
    }
    // Options every run of a comparison shares, into the output folder out.
    std::vector<std::string> Options(const std::string& out) const {
        // folderMode=2 with outputPath and makeSubFolder=0 puts the results straight into
        // folder/out. renameFiles=1, an empty prefix and namingScheme=8 give names like
        // p0-0001.jpg: the source name and its position counted from 1. generateHtml with htmlUrl
        // turns on the page.
        return {"--defaults", "--set", "resizeLength=40", "--set", "folderMode=2", "--set",
                "outputPath=" + (folder / out).string(), "--set", "makeSubFolder=0", "--set", "renameFiles=1", "--set", "fileNamePrefix=", "--set", "namingScheme=8",
                "--set", "generateHtml=1", "--set", "htmlUrl=http://example.org/p/"};
    }
    // args is taken by value, so the result of Options can be extended in one expression.
    std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) const {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }

    TempFolder folder;
};

TEST_F(ConvertSplitTest, ThreeShardsIntoOneFolderMakeTheFilesOfOneRun) {
    WritePicture(folder / "single/p4-0006.jpg", 8, 8);  // an existing result is kept in both
    WritePicture(folder / "split/p4-0006.jpg", 8, 8);
    const Outcome single = RunCli(With(Options("single"), {"--json", (folder / "in").string()}));
    ASSERT_EQ(single.exitCode, kExitFileFailed) << single.err;  // the damaged file

    std::vector<std::string> records;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        // Shard k of 3 takes the files whose index modulo 3 is k - 1, so shard 1 takes indexes 0,
        // 3 and 6 of the eight.
        const std::string shard = std::to_string(k) + "/3";
        const Outcome part = RunCli(With(Options("split"), {"--shard", shard, "--jobs", "2", "--json",
                                                            (folder / "in").string()}));
        EXPECT_NE(part.exitCode, kExitUsage) << part.err;
        for (const nlohmann::json& record : JsonLines(part.out)) {
            EXPECT_EQ(record["index"].get<int>() % 3, k - 1);  // positions k, k+3, ... counted from 1
        }
        records.push_back(part.out);
        EXPECT_FALSE(std::filesystem::exists(folder / "split" / "kelvaMIRON.html"));  // only html writes it
    }
    // The html command gets the runs' options plus each shard's saved record file.
    std::vector<std::string> htmlArgs = Options("split");
    for (int k = 0; k < 3; ++k) {
        const std::filesystem::path path = folder / ("records-" + std::to_string(k) + ".jsonl");
        std::ofstream(path) << records[static_cast<std::size_t>(k)];
        htmlArgs.push_back(path.string());
    }
    std::ostringstream out, err;
    EXPECT_EQ(RunHtml(htmlArgs, out, err), kExitOk) << err.str();
    // html prints the path of the page it wrote, followed by a newline.
    EXPECT_EQ(out.str(), (folder / "split" / "kelvaMIRON.html").string() + "\n");

    // Compares the two folders file by file, by content: the sharded results and page must equal
    // the single run's.
    const auto a = FilesBelow(folder / "single"), b = FilesBelow(folder / "split");
    ASSERT_EQ(a.size(), 8u);  // six results, the kept one, the page
    EXPECT_EQ(b.size(), a.size());
    for (const auto& [path, bytes] : a) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(b.count(path));
        EXPECT_TRUE(b.at(path) == bytes) << "differs from the single run";
    }
    // The sharded runs, too, left the older 8-pixel result in place.
    EXPECT_EQ(engine::LoadSourceBitmap(folder / "split/p4-0006.jpg", true).Width(), 8);
}

// Each of the eight inputs gets one record line on standard output. Its index equals its line
// position, its text fields are strings and its time is not negative. p1's result already exists
// and no terminal can be asked, so it is kept.
TEST_F(ConvertSplitTest, JsonLinesTellEachFile) {
    WritePicture(folder / "out/p1-0002.jpg", 8, 8);
    const Outcome outcome = RunCli(With(Options("out"), {"--json", (folder / "in").string()}));
    const std::vector<nlohmann::json> lines = JsonLines(outcome.out);
    ASSERT_EQ(lines.size(), 8u) << outcome.out;
    std::map<std::string, std::string> status;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const nlohmann::json& line = lines[i];
        EXPECT_EQ(line["index"].get<int>(), static_cast<int>(i));
        for (const char* key : {"source", "result", "status", "message"}) EXPECT_TRUE(line[key].is_string()) << key;
        EXPECT_GE(line["milliseconds"].get<long long>(), 0);
        // Keyed by source file name: status, result file name, and whether a message was given.
        // p0.jpg, for example, gives converted|p0-0001.jpg|.
        status[std::filesystem::path(line["source"].get<std::string>()).filename().string()] =
            line["status"].get<std::string>() + "|" +
            std::filesystem::path(line["result"].get<std::string>()).filename().string() + "|" +
            (line["message"].get<std::string>().empty() ? "" : "message");
    }
    EXPECT_EQ(status["p0.jpg"], "converted|p0-0001.jpg|");
    EXPECT_EQ(status["p1.jpg"], "kept|p1-0002.jpg|");  // not a terminal: skip
    EXPECT_EQ(status["p2b.jpg"], "unreadable|p2b-0004.jpg|message");
    // The closing words go to the error output, so the output holds only the objects.
    EXPECT_NE(outcome.err.find("converted 6, kept 1, unreadable 1"), std::string::npos) << outcome.err;
}

TEST_F(ConvertSplitTest, ADryRunPrintsWhatWouldHappenAndWritesNothing) {
    WritePicture(folder / "out/p1-0002.jpg", 8, 8);
    const auto before = FilesBelow(folder.Path());
    // Both dry runs must leave every file below folder unchanged.
    const Outcome skip = RunCli(With(Options("out"), {"--dry-run", (folder / "in").string()}));
    EXPECT_EQ(skip.exitCode, kExitFileFailed) << skip.err;  // the damaged file
    const Outcome next = RunCli(With(Options("out"), {"-n", "--on-exists", "next", "--json", (folder / "in").string()}));
    EXPECT_EQ(FilesBelow(folder.Path()), before);

    const std::string in = (folder / "in").string() + "/", out = (folder / "out").string() + "/";
    EXPECT_NE(skip.out.find("convert " + in + "p0.jpg -> " + out + "p0-0001.jpg\n"), std::string::npos) << skip.out;
    EXPECT_NE(skip.out.find("skip-exists " + in + "p1.jpg -> " + out + "p1-0002.jpg\n"), std::string::npos);
    EXPECT_NE(skip.out.find("unreadable " + in + "p2b.jpg -> "), std::string::npos);
    // Six to convert: the eight files less the kept one and the unreadable one.
    EXPECT_NE(skip.out.find("dry run: 6 to convert, nothing written"), std::string::npos);
    const std::vector<nlohmann::json> lines = JsonLines(next.out);
    ASSERT_GE(lines.size(), 3u);
    // In next mode p1, whose p1-0002.jpg exists, moves on to p1-0003.jpg, and p2 follows with
    // p2-0004.jpg.
    EXPECT_EQ(lines[1]["status"], "next-number");
    EXPECT_EQ(std::filesystem::path(lines[1]["result"].get<std::string>()).filename(), "p1-0003.jpg");
    EXPECT_EQ(lines[2]["status"], "convert");
    EXPECT_EQ(std::filesystem::path(lines[2]["result"].get<std::string>()).filename(), "p2-0004.jpg");
}

TEST_F(ConvertSplitTest, BadJobsAndShardsAreUsageErrors) {
    const std::string in = (folder / "in").string();
    // Each case is refused before anything is written: a job count of 0, not a number or too
    // large; a shard index of 0 or above the count; a shard with no slash, a count of 0 or
    // letters; and next mode combined with shards.
    const std::vector<std::vector<std::string>> cases = {
        {"--jobs", "0", in},       {"--jobs", "x", in},          {"--jobs", "100000", in},
        {"--shard", "0/3", in},    {"--shard", "4/3", in},        {"--shard", "3", in},
        {"--shard", "1/0", in},    {"--shard", "a/b", in},
        {"--shard", "1/2", "--on-exists", "next", in},  // the next number belongs to another shard
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(RunCli(With(Options("out"), args)).exitCode, kExitUsage);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    std::ostringstream out, err;
    // html refuses an unknown flag as well.
    EXPECT_EQ(RunHtml(With(Options("out"), {"--bogus", "r.jsonl"}), out, err), kExitUsage);
}

// html builds a page only from the complete records of the one run its options describe.
TEST_F(ConvertSplitTest, HtmlRefusesRecordsItCannotTrust) {
    const std::string in = (folder / "in").string();
    std::vector<std::string> shards;
    for (int k = 1; k <= 3; ++k) {
        const Outcome part = RunCli(With(Options("out"), {"--shard", std::to_string(k) + "/3", "--json", in}));
        ASSERT_NE(part.exitCode, kExitUsage) << part.err;
        shards.push_back(part.out);
    }
    const std::vector<nlohmann::json> first = JsonLines(shards[0]);
    ASSERT_FALSE(first.empty());
    // A shard's first record carries the run's file count, 8, and a run identifier as a string.
    EXPECT_EQ(first[0]["count"], 8);
    EXPECT_TRUE(first[0]["run"].is_string());
    // An earlier run over a shorter list into the same folder.
    std::filesystem::remove(folder / "in/p6.jpg");
    const std::string stale = RunCli(With(Options("out"), {"--shard", "1/3", "--json", in})).out;
    ASSERT_FALSE(stale.empty());
    // The output is cleared so that each case below can check html wrote no page.
    std::filesystem::remove_all(folder / "out");

    // Replaces one field of shard 1's first record and keeps the shard's other lines, giving
    // records that are wrong in just that field.
    const auto changed = [&](const std::string& key, const nlohmann::json& value) {
        nlohmann::json record = first[0];
        record[key] = value;
        return record.dump() + "\n" + shards[0].substr(shards[0].find('\n') + 1);
    };
    // The expected words are parts of html's reason. Without shard 2 of 3, for example, indexes 1,
    // 4 and 7 are missing, three of the eight.
    const struct {
        const char* name;
        std::vector<std::string> files;  // the contents of each record file
        std::vector<std::string> flags;  // more option flags for html
        const char* says;
    } cases[] = {
        {"a shard missing", {shards[0], shards[2]}, {}, "lack 3 of the run's 8 files (index 1, 4, 7)"},
        {"a stale shard of another list", {stale, shards[1], shards[2]}, {}, "of another run"},
        {"a shard given twice", {shards[0], shards[1], shards[2], shards[1]}, {}, "was told already"},
        {"other options", {shards[0], shards[1], shards[2]}, {"--set", "resizeLength=41"}, "other options"},
        {"an index past 32 bits", {changed("index", 4294967296LL), shards[1], shards[2]}, {}, "outside the run's 8"},
        {"a negative index", {changed("index", -1), shards[1], shards[2]}, {}, "outside the run's 8"},
        {"a numeric source", {changed("source", 5), shards[1], shards[2]}, {}, "not a file record"},
        {"a list as status", {changed("status", nlohmann::json::array()), shards[1], shards[2]}, {}, "not a file record"},
        {"an object as result", {changed("result", nlohmann::json::object()), shards[1], shards[2]}, {}, "not a file record"},
        {"an unknown status", {changed("status", "done"), shards[1], shards[2]}, {}, "not a file record"},
        {"no run", {changed("run", nullptr), shards[1], shards[2]}, {}, "not a file record"},
        {"bad name bytes", {changed("sourceBytes", "***"), shards[1], shards[2]}, {}, "not a file record"},
        {"not json", {"not json\n", shards[1], shards[2]}, {}, "not a file record"},
        {"nothing", {"\n"}, {}, "hold no record"},
    };
    // Each case writes its record files afresh, truncating those of the previous case, and expects
    // kExitFileFailed, its reason on error output and no page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = With(Options("out"), c.flags);
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::filesystem::path path = folder / ("r" + std::to_string(i) + ".jsonl");
            std::ofstream(path, std::ios::trunc) << c.files[i];
            args.push_back(path.string());
        }
        std::ostringstream out, err;
        EXPECT_EQ(RunHtml(args, out, err), kExitFileFailed) << err.str();
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(folder / "out" / "kelvaMIRON.html"));
    }
    // Records of a dry run make no page either.
    const Outcome dry = RunCli(With(Options("out"), {"-n", "--json", in}));
    std::ofstream(folder / "dry.jsonl", std::ios::trunc) << dry.out;
    std::ostringstream out, err;
    EXPECT_EQ(RunHtml(With(Options("out"), {(folder / "dry.jsonl").string()}), out, err), kExitFileFailed);
    EXPECT_NE(err.str().find("dry run"), std::string::npos) << err.str();
}

// A name that is not UTF-8 keeps its bytes through the records: the sharded page is the page
// of one run, in the folder of the real name.
TEST_F(ConvertSplitTest, NamesThatAreNotUtf8ReachThePageByTheirBytes) {
    const std::filesystem::path latin = folder / "in\xe9t\xe9";  // "été" in Latin-1
    WritePicture(latin / "caf\xe9.jpg", 40, 30);
    WritePicture(latin / "plain.jpg", 30, 40);
    // folderMode=0 puts results and the page in an output folder inside the source folder. htmlUrl
    // is left empty.
    const std::vector<std::string> options = {"--defaults", "--set", "resizeLength=20", "--set", "folderMode=0",
                                              "--set", "generateHtml=1", "--set", "htmlUrl="};
    // A single run first. Its page is the one the sharded runs must reproduce byte for byte.
    const Outcome single = RunCli(With(options, {latin.string()}));
    ASSERT_EQ(single.exitCode, kExitOk) << single.err;
    const std::string page = km::test::FileBytes(latin / "output" / "kelvaMIRON.html");
    ASSERT_FALSE(page.empty());
    std::filesystem::remove_all(latin / "output");

    std::vector<std::string> htmlArgs = options;
    for (int k = 1; k <= 2; ++k) {
        const Outcome part = RunCli(With(options, {"--shard", std::to_string(k) + "/2", "--json", latin.string()}));
        ASSERT_EQ(part.exitCode, kExitOk) << part.err;
        for (const nlohmann::json& record : JsonLines(part.out)) {
            // The text shows U+FFFD; the bytes are the real name (the folder's name is Latin-1 too).
            EXPECT_NE(record["source"].get<std::string>().find("\xef\xbf\xbd"), std::string::npos) << record;
            // sourceBytes decodes to an existing path inside the real folder, and resultBytes to
            // the matching path in its output folder.
            const std::string source = FromBase64(record["sourceBytes"].get<std::string>());
            // rfind from position 0 matches only at the start, so this tests for a prefix.
            EXPECT_EQ(source.rfind(latin.string() + "/", 0), 0u) << record;
            EXPECT_TRUE(std::filesystem::exists(source)) << record;
            EXPECT_EQ(FromBase64(record["resultBytes"].get<std::string>()),
                      (latin / "output" / std::filesystem::path(source).filename()).string());
        }
        const std::filesystem::path records = folder / ("r" + std::to_string(k) + ".jsonl");
        std::ofstream(records) << part.out;
        htmlArgs.push_back(records.string());
    }
    std::ostringstream out, err;
    ASSERT_EQ(RunHtml(htmlArgs, out, err), kExitOk) << err.str();
    // The page made from the records equals the single run's page byte for byte.
    EXPECT_EQ(km::test::FileBytes(latin / "output" / "kelvaMIRON.html"), page);
    EXPECT_TRUE(std::filesystem::exists(latin / "output" / "caf\xe9.jpg"));
    EXPECT_FALSE(std::filesystem::exists(folder / "in\xef\xbf\xbdt\xef\xbf\xbd"));  // no U+FFFD folder
}

}  // namespace
}  // namespace km::cli
