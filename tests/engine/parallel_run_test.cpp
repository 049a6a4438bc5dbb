#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/image_io.h"
#include "engine/run_wording.h"
#include "engine/run.h"
#include "platform/pixel_threads.h"
#include "support/pictures.h"
#include "support/folder_contents.h"
#include "support/result_options.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::FileBytes;
using km::test::FilesBelow;
using km::test::SmallResultsIn;
using km::test::TempFolder;
using km::test::WritePicture;

// Records what a front end would be told; fails when two calls overlap.
class RecordingObserver : public RunObserver {
public:
    std::vector<DuplicateDecision> answers;  // in order; Cancel when they run out
    std::vector<std::string> questions;      // "index|message"
    std::vector<FileOutcome> files;
    std::vector<int> runBar;
    std::function<void(int index, int percent)> onFileProgress;
    std::atomic<int> inside{0};
    bool overlapped = false;

    DuplicateDecision AskDuplicate(const DuplicateQuestion& q) override {
        const Guard guard(*this);
        questions.push_back(std::to_string(q.index) + "|" + DuplicateQuestionText(q));
        return questions.size() <= answers.size() ? answers[questions.size() - 1] : DuplicateDecision::Cancel;
    }
    void SetFileProgress(int index, int percent) override {
        const Guard guard(*this);
        if (onFileProgress) onFileProgress(index, percent);
    }
    void SetRunProgress(int percent) override {
        const Guard guard(*this);
        runBar.push_back(percent);
    }
    void FileFinished(const FileOutcome& outcome) override {
        const Guard guard(*this);
        files.push_back(outcome);
    }

private:
    struct Guard {
        explicit Guard(RecordingObserver& o) : o_(o) {
            if (o_.inside.fetch_add(1) != 0) o_.overlapped = true;
        }
        ~Guard() { o_.inside.fetch_sub(1); }
        RecordingObserver& o_;
    };
};


// What a run told, with result paths relative to its output folder.
std::vector<std::string> Told(const RecordingObserver& observer, const std::filesystem::path& out) {
    std::vector<std::string> told;
    for (const FileOutcome& f : observer.files) {
        told.push_back(std::to_string(f.index) + "|" + f.result.lexically_relative(out).string() + "|" +
                       std::to_string(static_cast<int>(f.code)) + "|" + std::to_string(static_cast<int>(f.problem)) +
                       "|" + (f.nextNumber ? "next" : "") + "|" + OutcomeText(f));
    }
    return told;
}

struct Case {
    const char* name;
    std::function<void(ConversionOptions&)> options;
    std::vector<std::string> existing;  // result names present before the run
    std::vector<DuplicateDecision> answers;
};

class ParallelRunTest : public ::testing::Test {
protected:
    ParallelRunTest() {
        // Sizes differ so that every result differs; one source is damaged, two share a name.
        const int sizes[][2] = {{40, 30}, {300, 200}, {64, 96}, {250, 250}, {120, 90}, {90, 160}, {200, 150}};
        for (int i = 0; i < 7; ++i) {
            files.push_back(WritePicture(folder / ("in/p" + std::to_string(i) + ".jpg"), sizes[i][0], sizes[i][1]));
        }
        files.insert(files.begin() + 3, folder.Write("in/broken.jpg", "not a picture"));
        // Named as p1 without renaming, and converted while p1 still is.
        files.insert(files.begin() + 2, WritePicture(folder / "in/more/p1.jpg", 180, 120));
    }

    struct Result {
        std::map<std::string, std::string> contents;
        std::vector<std::string> told, questions;
        RunSummary summary;
        ConversionOptions after;
        bool overlapped = false;
        std::vector<int> runBar;
    };
    Result Run(const Case& c, int jobs, const std::string& outName) {
        ConversionOptions options = SmallResultsIn(folder / outName, 48);
        c.options(options);
        for (const std::string& name : c.existing) WritePicture(folder / outName / name, 8, 8);
        RecordingObserver observer;
        observer.answers = c.answers;
        ConversionRun run(options);
        RunControl control;
        control.jobs = jobs;
        const RunOutcome outcome = run.Convert(files, observer, control);
        EXPECT_FALSE(outcome.refused);
        return {FilesBelow(folder / outName), Told(observer, folder / outName), observer.questions, outcome.summary,
                options, observer.overlapped, observer.runBar};
    }

    TempFolder folder;
    std::vector<std::filesystem::path> files;
};

TEST_F(ParallelRunTest, SeveralAtOnceGiveTheResultsOfOneAfterTheOther) {
    const Case cases[] = {
        {"plain names, same-named sources asked about", [](ConversionOptions&) {}, {},
         {DuplicateDecision::Yes}},
        {"four-digit numbers with the HTML page",
         [](ConversionOptions& o) {
             o.renameFiles = 1;
             o.namingScheme = 0;
             o.generateHtml = 1;
             o.htmlUrl = "http://example.org/photos/";
         },
         {}, {}},
        {"taken numbers: Next Number for all",
         [](ConversionOptions& o) {
             o.renameFiles = 1;
             o.namingScheme = 2;
             o.generateHtml = 1;
         },
         {"01.jpg", "02.jpg", "05.jpg", "06.jpg"}, {DuplicateDecision::NextNumberAll}},
        {"taken numbers: one Yes, then No for all",
         [](ConversionOptions& o) {
             o.renameFiles = 1;
             o.namingScheme = 8;  // source name and number
             o.fileType = 2;
         },
         {"p0-0001.png", "p2-0004.png", "p4-0006.png"}, {DuplicateDecision::Yes, DuplicateDecision::NoAll}},
        {"a text mark put back by a small photo stays put back for the next ones",
         [](ConversionOptions& o) {
             o.resizeEnabled = 0;
             o.markEnabled[1] = 1;
             o.marks[1].SetSourceAnsi("kelvaMIRON");
             o.marks[1].markPosition = 0;
             o.marks[1].markOffsetX = 100;  // outside the 40-pixel first photo, inside the others
             o.marks[1].markOffsetY = 10;
         },
         {}, {DuplicateDecision::Yes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::to_string(&c - cases);
        const Result serial = Run(c, 1, "serial" + name);
        const Result pooled = Run(c, 3, "pooled" + name);
        ASSERT_FALSE(serial.contents.empty());
        EXPECT_EQ(pooled.contents.size(), serial.contents.size());
        for (const auto& [path, bytes] : serial.contents) {
            SCOPED_TRACE(path);
            const auto other = pooled.contents.find(path);
            ASSERT_NE(other, pooled.contents.end());
            EXPECT_TRUE(other->second == bytes) << "the results differ";
        }
        EXPECT_EQ(pooled.told, serial.told);
        EXPECT_EQ(pooled.questions, serial.questions);
        EXPECT_EQ(pooled.summary.converted, serial.summary.converted);
        EXPECT_EQ(pooled.summary.kept, serial.summary.kept);
        EXPECT_TRUE(pooled.after.marks[1] == serial.after.marks[1]);
        EXPECT_FALSE(pooled.overlapped);
        ASSERT_FALSE(pooled.runBar.empty());
        EXPECT_TRUE(std::is_sorted(pooled.runBar.begin(), pooled.runBar.end()));
        EXPECT_EQ(pooled.runBar.back(), 100);
    }
}

// Another program writes the first file's result name while that file is in work: the
// file is asked about at its turn and the answer holds for it, whatever the jobs.
TEST_F(ParallelRunTest, ANameTakenWhileItsFileIsInWorkIsAskedAboutAtItsTurn) {
    // The first photo large, so the later ones are decided while it is in work.
    files = {WritePicture(folder / "in/large.jpg", 1600, 1200), files[1], files[2]};
    const struct {
        const char* name;
        std::vector<DuplicateDecision> answers;
        std::vector<std::string> asked;  // indexes of the files asked about
        bool firstIsOurs;                // 01.jpg holds our result instead of the other's
        int converted, kept;  // -1: a cancelled run, whose files in work may finish
        std::size_t results;
        int numbered;         // files told as moved on to the next free number
    } cases[] = {
        {"Yes", {DuplicateDecision::Yes, DuplicateDecision::No}, {"0", "2"}, true, 2, 1, 3, 0},
        {"No", {DuplicateDecision::No, DuplicateDecision::No}, {"0", "2"}, false, 1, 2, 3, 0},
        // The first file and the one whose name was taken before the run take free numbers.
        {"Next Number for all", {DuplicateDecision::NextNumberAll}, {"0"}, false, 3, 0, 5, 2},
        {"Cancel", {DuplicateDecision::Cancel}, {"0"}, false, -1, -1, 0, 0},
    };
    for (const auto& c : cases) {
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE(std::string(c.name) + ", jobs " + std::to_string(jobs));
            const std::filesystem::path out = folder / ("taken" + std::to_string(&c - cases) + "-" + std::to_string(jobs));
            const std::string before = FileBytes(WritePicture(out / "03.jpg", 8, 8));
            std::string theirs;
            ConversionOptions options = SmallResultsIn(out, 48);
            options.renameFiles = 1;
            options.namingScheme = 2;  // a two-digit number
            options.fileNamePrefix = "";
            RecordingObserver observer;
            observer.answers = c.answers;
            observer.onFileProgress = [&](int index, int percent) {
                if (index == 0 && percent > 0 && theirs.empty()) theirs = FileBytes(WritePicture(out / "01.jpg", 9, 9));
            };
            ConversionRun run(options);
            RunControl control;
            control.jobs = jobs;
            const RunOutcome outcome = run.Convert(files, observer, control);
            std::vector<std::string> asked;
            for (const std::string& q : observer.questions) asked.push_back(q.substr(0, q.find('|')));
            EXPECT_EQ(asked, c.asked);
            ASSERT_FALSE(theirs.empty());
            EXPECT_EQ(FileBytes(out / "01.jpg") != theirs, c.firstIsOurs);
            EXPECT_EQ(FileBytes(out / "03.jpg"), before);
            EXPECT_FALSE(observer.overlapped);
            if (c.converted < 0) {
                EXPECT_TRUE(outcome.summary.cancelled);
                continue;
            }
            EXPECT_EQ(outcome.summary.converted, c.converted);
            EXPECT_EQ(outcome.summary.kept, c.kept);
            const auto results = FilesBelow(out);
            EXPECT_EQ(results.size(), c.results);
            ASSERT_EQ(observer.files.size(), files.size());
            EXPECT_TRUE(observer.files[0].nextNumber || c.numbered == 0);
            EXPECT_EQ(std::count_if(observer.files.begin(), observer.files.end(),
                                    [](const FileOutcome& f) { return f.nextNumber; }),
                      c.numbered);
            if (c.numbered > 0) {  // names decided after the answer follow the list order
                EXPECT_LT(observer.files[0].result.filename(), observer.files[2].result.filename());
            }
            for (const FileOutcome& f : observer.files) {
                if (!f.Converted()) continue;
                SCOPED_TRACE(f.result.string());
                EXPECT_GT(LoadSourceBitmap(f.result, true).Width(), 9);  // ours, whole
            }
        }
    }
}

TEST_F(ParallelRunTest, TheMarkCorrectionOfAnEarlierFileHoldsForTheLaterOnes) {
    const Case c{"", [](ConversionOptions& o) {
                     o.resizeEnabled = 0;
                     o.markEnabled[1] = 1;
                     o.marks[1].SetSourceAnsi("kelvaMIRON");
                     o.marks[1].markOffsetX = 100;
                 }, {}, {DuplicateDecision::Yes}};
    const Result pooled = Run(c, 3, "out");
    EXPECT_EQ(pooled.after.marks[1].markOffsetX, 0);  // the first photo put the mark back
}

TEST_F(ParallelRunTest, CancelStopsEveryWorkerAndLeavesOnlyWholeResults) {
    // A small first photo, then large ones that are still in work when it is done.
    files = {WritePicture(folder / "big/b0.jpg", 64, 48)};
    for (int i = 1; i < 5; ++i) files.push_back(WritePicture(folder / ("big/b" + std::to_string(i) + ".jpg"), 2400, 1800));
    ConversionOptions options;
    ResetOptions(options);
    options.resizeEnabled = 0;
    options.sharpenEnabled = 1;
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (folder / "out").string();
    ConversionRun run(options);
    RecordingObserver observer;
    observer.onFileProgress = [&](int index, int) {
        if (index >= 1) run.RequestCancel();  // the bar moved on from the small photo
    };
    RunControl control;
    control.jobs = 3;
    const RunOutcome outcome = run.Convert(files, observer, control);
    EXPECT_TRUE(outcome.summary.cancelled);
    EXPECT_EQ(run.State().runStatus, 5);
    // Told in list order: the small photo whole, every large one in work stopped and absent.
    ASSERT_GE(observer.files.size(), 2u);
    EXPECT_LE(observer.files.size(), 3u);
    EXPECT_TRUE(observer.files[0].Converted());
    for (std::size_t i = 0; i < observer.files.size(); ++i) {
        const FileOutcome& f = observer.files[i];
        SCOPED_TRACE(f.source.string());
        EXPECT_EQ(f.index, static_cast<int>(i));
        if (i > 0) {
            EXPECT_EQ(f.problem, FileProblem::Cancelled);
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"b0.jpg"});  // no partial or temporary file
    EXPECT_EQ(LoadSourceBitmap(folder / "out/b0.jpg", true).Width(), 64);
}

TEST_F(ParallelRunTest, ADryRunWritesNothingAndNamesEachOutcome) {
    files.push_back(folder / "in/p0.jpg");  // given twice: its result would exist by then
    ConversionOptions options = SmallResultsIn(folder / "out", 48);
    options.renameFiles = 1;
    options.namingScheme = 7;  // the source's name
    options.fileNamePrefix = "";
    WritePicture(folder / "out/p2.jpg", 8, 8);
    files.push_back(folder / "out/p5.jpg");  // its own result
    WritePicture(folder / "out/p5.jpg", 8, 8);
    const auto before = FilesBelow(folder.Path());

    const struct {
        DuplicateDecision answer;
        std::map<std::string, std::string> outcomes;  // source name -> code|problem|next|result
    } cases[] = {
        // more/p1 is asked about first: p1's planned result would be there.
        {DuplicateDecision::NoAll,
         {{"in/more/p1.jpg", "4|0||p1.jpg"},
          {"in/p2.jpg", "2|0||p2.jpg"},
          {"in/broken.jpg", "8|1||broken.jpg"},
          {"out/p5.jpg", "8|2||p5.jpg"},
          {"in/p5.jpg", "2|0||p5.jpg"}}},
        {DuplicateDecision::YesAll,
         {{"in/more/p1.jpg", "3|0||p1.jpg"}, {"in/p2.jpg", "0|0||p2.jpg"}, {"in/p0.jpg", "0|0||p0.jpg"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        RecordingObserver observer;
        observer.answers = {c.answer};
        ConversionRun run(options);
        RunControl control;
        control.dryRun = true;
        control.jobs = 2;
        const RunOutcome outcome = run.Convert(files, observer, control);
        ASSERT_EQ(observer.files.size(), files.size());
        std::map<std::string, std::string> seen;
        for (const FileOutcome& f : observer.files) {
            EXPECT_TRUE(f.dryRun);
            if (f.index == static_cast<int>(files.size()) - 2) continue;  // p0 again: below
            seen[f.source.lexically_relative(folder.Path()).string()] = std::to_string(static_cast<int>(f.code)) + "|" +
                                                 std::to_string(static_cast<int>(f.problem)) + "|" +
                                                 (f.nextNumber ? "next" : "") + "|" + f.result.filename().string();
        }
        for (const auto& [source, expected] : c.outcomes) EXPECT_EQ(seen[source], expected) << source;
        // The second p0 finds the result the first would have written.
        EXPECT_EQ(observer.files.back().problem, FileProblem::SameAsSource);
        const FileOutcome& again = observer.files[files.size() - 2];
        EXPECT_EQ(again.code, c.answer == DuplicateDecision::NoAll ? ConvertResult::KeptExisting
                                                                   : ConvertResult::Converted);
        EXPECT_GT(outcome.summary.converted, 0);
        EXPECT_EQ(FilesBelow(folder.Path()), before);  // not a byte written, not a folder made
    }

    // Next Number: taken names move on to the next free number, planned ones count as taken.
    options.namingScheme = 2;
    WritePicture(folder / "out/02.jpg", 8, 8);
    const auto withNumbers = FilesBelow(folder.Path());
    RecordingObserver observer;
    observer.answers = {DuplicateDecision::NextNumberAll};
    ConversionRun run(options);
    RunControl control;
    control.dryRun = true;
    run.Convert(files, observer, control);
    ASSERT_GE(observer.files.size(), 3u);
    EXPECT_EQ(observer.files[0].result.filename(), "01.jpg");
    EXPECT_EQ(observer.files[1].result.filename(), "03.jpg");
    EXPECT_TRUE(observer.files[1].nextNumber);
    EXPECT_EQ(observer.files[2].result.filename(), "04.jpg");
    EXPECT_EQ(FilesBelow(folder.Path()), withNumbers);
}

// The workers and the resampler's second band share the jobs' threads: N jobs never have more
// than N threads on pixels, and a place no worker needs serves the second band.
TEST_F(ParallelRunTest, NoMoreThreadsWorkOnPixelsThanTheRunHasJobs) {
    std::vector<std::filesystem::path> large;
    for (int i = 0; i < 3; ++i)  // PNG: decoded whole, then reduced in two bands where a place allows
        large.push_back(WritePicture(folder / ("big/b" + std::to_string(i) + ".png"), 1000, 800, 2));
    // One job, or one file with a place to spare: the most places held is known exactly.
    const struct { int jobs; std::size_t files; bool exact; } cases[] = {
        {1, 3, true}, {2, 3, false}, {2, 1, true}, {3, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.jobs << " jobs, " << c.files << " files");
        const std::string out = "threads" + std::to_string(&c - cases);
        ConversionOptions options = SmallResultsIn(folder / out, 480);
        options.fileType = 2;
        RecordingObserver observer;
        ConversionRun run(options);
        RunControl control;
        control.jobs = c.jobs;
        platform::ResetPixelThreadsPeak();
        const std::vector<std::filesystem::path> list(large.begin(), large.begin() + c.files);
        const RunOutcome outcome = run.Convert(list, observer, control);
        EXPECT_EQ(outcome.summary.converted, static_cast<int>(c.files));
        if (c.exact) {
            EXPECT_EQ(platform::PixelThreadsPeak(), c.jobs);
        } else {
            EXPECT_LE(platform::PixelThreadsPeak(), c.jobs);
        }
        EXPECT_EQ(platform::PixelThreadsAtWork(), 0);
    }
}

}  // namespace
}  // namespace km::engine
