/*
 * Tests BatchRun, which converts a list of source pictures with a Converter and reports questions,
 * progress and the end of the run to a RunObserver. ScriptedObserver answers duplicate questions
 * from a prepared list and records the counter, caption and name texts it is given, while the
 * fixture builds options for small results in an "out" folder and three 64 x 48 sources. Tests
 * then check the RunSummary, the files written and the recorded texts, and reuse one RunState and
 * observer across runs where an answer must carry over.
 */
#include "engine/batch_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/output_naming.h"
#include "engine/run_wording.h"
#include "support/pictures.h"
#include "support/result_options.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::TempFolder;
using km::test::WritePicture;

class ScriptedObserver : public RunObserver {
public:
    // The nth question gets answers[n-1]; a question past the end of the list gets Cancel, so a
    // test that gives no answers cancels at its first duplicate.
    std::vector<DuplicateDecision> answers;  // given in order; Cancel when they run out
    std::vector<std::string> questions, counters, captions, names;
    int finished = 0;
    RunState* cancelOnQuestion = nullptr;

    DuplicateDecision AskDuplicate(const DuplicateQuestion& question) override {
        questions.emplace_back(DuplicateQuestionText(question));
        if (questions.size() > answers.size()) return DuplicateDecision::Cancel;
        return answers[questions.size() - 1];
    }
    void SetPosition(const RunPosition& position) override { counters.push_back(CounterText(position)); }
    void SetCaptionPercent(std::optional<int> percent) override { captions.push_back(CaptionText(percent)); }
    void SetResultName(int, std::string_view name) override { names.emplace_back(name); }
    void RunFinished() override { ++finished; }
};

class BatchRunTest : public ::testing::Test {
protected:
    BatchRunTest() {
        // Results are 32 pixels wide, which tells converted files from the 8-pixel placeholders
        // the tests put in their way.
        options = km::test::SmallResultsIn(folder / "out", 32);
        options.stepsPerFile = ComputeStepsPerFile(options) + 2;
        for (int i = 0; i < 3; ++i) {
            files.push_back(WritePicture(folder / ("in/p" + std::to_string(i) + ".jpg"), 64, 48));
        }
    }
    void RunBatch() {
        // A fresh BatchRun on each call, while options, converter, RunState and observer are
        // shared, so a second call sees what the first left in them.
        BatchRun batch(options, converter, run, &observer);
        batch.Run(files);
        summary = batch.Summary();
    }
    std::filesystem::path Out(const std::string& name) const { return folder / "out" / name; }

    TempFolder folder;
    ConversionOptions options;
    RunState run;
    Converter converter{options, run};
    ScriptedObserver observer;
    std::vector<std::filesystem::path> files;
    RunSummary summary;
};

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(BatchRunTest, ConvertsEveryFileAndReportsProgress) {
    RunBatch();
    EXPECT_EQ(summary.converted, 3);
    for (const char* name : {"p0.jpg", "p1.jpg", "p2.jpg"}) EXPECT_TRUE(std::filesystem::exists(Out(name)));
    ASSERT_FALSE(observer.counters.empty());
    EXPECT_EQ(observer.counters.front(), "[1 / 3] (0%) in progress..");
    EXPECT_EQ(observer.captions.front(), "[0%] - kelvaMIRON v2.3");
    EXPECT_EQ(observer.captions.back(), "kelvaMIRON v2.3");
    EXPECT_EQ(run.runStatus, 0);
    EXPECT_EQ(observer.finished, 1);
}

TEST_F(BatchRunTest, MissingNestedOutputFoldersAreCreated) {
    options.outputPath = (folder / "out/nested/deeper").string();
    options.makeSubFolder = 1;  // and one more level, named after the sources' folder
    RunBatch();
    EXPECT_EQ(summary.converted, 3);
    EXPECT_EQ(summary.Count(FileProblem::WriteFailed), 0);
    for (const char* name : {"p0.jpg", "p1.jpg", "p2.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(Out(std::string("nested/deeper/in/") + name)));
    }
}

TEST_F(BatchRunTest, HtmlPageListsConvertedFilesOnly) {
    options.generateHtml = 1;
    options.htmlUrl = "";
    // An existing p1 result that the "No" answer keeps, so the page may list only p0 and p2.
    WritePicture(Out("p1.jpg"), 8, 8);  // kept by "No"
    observer.answers = {DuplicateDecision::No};
    RunBatch();
    EXPECT_EQ(summary.converted, 2);
    EXPECT_EQ(summary.kept, 1);
    const std::string page = ReadBytes(Out("kelvaMIRON.html"));
    std::u16string expectedTail = u"#2<br><br><img src=\"p2.jpg\"><br><br><br>\r\n";
    // The page is compared as UTF-16 code units laid out in this machine's byte order, two bytes
    // per unit.
    const std::string tailBytes(reinterpret_cast<const char*>(expectedTail.data()), expectedTail.size() * 2);
    EXPECT_NE(page.find(tailBytes), std::string::npos);
}

TEST_F(BatchRunTest, NothingConvertedLeavesNoPage) {
    options.generateHtml = 1;
    options.folderMode = 1;
    // With folderMode 1 and no folder name the result path is the source itself, which is refused
    // as SameAsSource, and with nothing converted no page is written.
    options.eachFileFolderName = "";  // result path: the source's own folder and name
    files = {files[0]};
    RunBatch();
    EXPECT_EQ(summary.converted, 0);
    EXPECT_EQ(summary.Count(FileProblem::SameAsSource), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "in" / "kelvaMIRON.html"));
}

TEST_F(BatchRunTest, NextNumberForAllTakesFreeNumbersWithoutAsking) {
    options.renameFiles = 1;
    options.namingScheme = 2;  // "%02d"
    options.fileNamePrefix = "";
    WritePicture(Out("01.jpg"), 8, 8);
    WritePicture(Out("02.jpg"), 8, 8);
    WritePicture(Out("04.jpg"), 8, 8);
    observer.answers = {DuplicateDecision::NextNumberAll};
    RunBatch();
    // One NextNumberAll answer covers every later clash without another question.
    EXPECT_EQ(observer.questions.size(), 1u);
    EXPECT_EQ(summary.converted, 3);
    // p0 -> 03 (01, 02 taken); p1 -> 05 (04 taken); p2 -> 06.
    for (const char* name : {"03.jpg", "05.jpg", "06.jpg"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(LoadSourceBitmap(Out(name), true).Width(), 32);
    }
    EXPECT_EQ(LoadSourceBitmap(Out("04.jpg"), true).Width(), 8);  // untouched
}

TEST_F(BatchRunTest, ApplyAllAnswersAreNotAskedAgain) {
    for (const char* name : {"p0.jpg", "p1.jpg", "p2.jpg"}) WritePicture(Out(name), 8, 8);
    observer.answers = {DuplicateDecision::NoAll};
    RunBatch();
    EXPECT_EQ(observer.questions.size(), 1u);
    EXPECT_EQ(summary.kept, 3);
    EXPECT_EQ(LoadSourceBitmap(Out("p2.jpg"), true).Width(), 8);

    // The first run's results are still there as 8-pixel files, so the second run meets three
    // duplicates again with a new answer list.
    observer.questions.clear();
    observer.answers = {DuplicateDecision::YesAll};
    RunBatch();
    EXPECT_EQ(observer.questions.size(), 1u);
    EXPECT_EQ(summary.converted, 3);
    EXPECT_EQ(LoadSourceBitmap(Out("p2.jpg"), true).Width(), 32);
}

TEST_F(BatchRunTest, CancelStopsTheRunWithoutFinishedStatus) {
    WritePicture(Out("p1.jpg"), 8, 8);
    observer.answers = {DuplicateDecision::Cancel};
    RunBatch();
    // Cancelling at p1's question keeps p0's result, never reaches p2, and still calls RunFinished
    // once.
    EXPECT_EQ(run.runStatus, 5);
    EXPECT_EQ(summary.converted, 1);
    EXPECT_FALSE(std::filesystem::exists(Out("p2.jpg")));
    EXPECT_EQ(observer.finished, 1);
}

TEST_F(BatchRunTest, UnreadableFilesAreSkippedAndTheRunGoesOn) {
    // Inserted second, so the run must go on past it to convert p1 and p2.
    files.insert(files.begin() + 1, folder.Write("in/broken.jpg", "broken"));
    RunBatch();
    EXPECT_EQ(summary.converted, 3);
    ASSERT_EQ(summary.Count(FileProblem::Unreadable), 1);
    EXPECT_EQ(summary.problems[0].source.filename(), "broken.jpg");
    EXPECT_FALSE(std::filesystem::exists(Out("broken.jpg")));
}

// RunPreview sets its own status per call: 5 with no file, 8 for an unreadable one, 0 for a
// readable one, calling RunFinished each time.
TEST_F(BatchRunTest, PreviewWorkerSetsItsStatus) {
    BatchRun batch(options, converter, run, &observer);
    batch.RunPreview(std::nullopt);
    EXPECT_EQ(run.runStatus, 5);
    batch.RunPreview(folder.Write("in/broken.png", "x"));
    EXPECT_EQ(run.runStatus, 8);
    batch.RunPreview(files[0]);
    EXPECT_EQ(run.runStatus, 0);
    EXPECT_EQ(converter.previewPicture.Width(), 32);
    EXPECT_EQ(observer.finished, 3);
}

}  // namespace
}  // namespace km::engine
