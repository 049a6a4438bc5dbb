/*
 * Exercises ConversionRun from start to finish. Each test fills ConversionOptions, converts real
 * pictures written into a temporary folder, then checks three things: what the recording
 * TestObserver was told, the returned RunOutcome, and the files left behind. The RunTest fixture
 * resets the options to defaults, shrinks results to 32 pixels and sends them straight into a
 * fixed "out" folder, so every result path can be predicted with Out(). Other tests cover
 * CheckRunStart refusals, choosing a skin from its stored frame file name, the preview's
 * re-render, and cancelling from another thread while a large photo is being worked on.
 */
#include "support/test_paths.h"
#include "engine/run.h"
#include "engine/run_wording.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#include "platform/graphics/jpeg_file.h"
#include "skins/frame_skin.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using platform::SetJpegMessageSink;

using km::test::TempFolder;
using km::test::WritePicture;

// Records everything a window would show, and answers the duplicate question from a script.
class TestObserver : public RunObserver {
public:
    // AskDuplicate hands out the nth entry for the nth question, so a test scripts one answer per
    // expected question; with two answers, a third question would get Cancel.
    std::vector<DuplicateDecision> answers;  // in order; Cancel when they run out
    std::vector<DuplicateQuestion> questions;
    std::vector<FileOutcome> files;
    std::vector<RunWarning> warnings;
    // The parts are joined with '|' so a test can match the index and title as a prefix with
    // rfind.
    std::vector<std::string> jpegMessages;  // "index|title|text"
    // Optional and called from the converting thread; the cancel test uses it to learn when
    // decoding is done, which is why what it sets there is atomic.
    std::function<void(int index, int percent)> onFileProgress;
    // Tests expect exactly 1 after a run that started, and 0 after a refused run.
    int finished = 0;

    // The question is recorded first, so questions.size() is its 1-based number and indexes
    // answers one below it.
    DuplicateDecision AskDuplicate(const DuplicateQuestion& question) override {
        questions.push_back(question);
        return questions.size() <= answers.size() ? answers[questions.size() - 1] : DuplicateDecision::Cancel;
    }
    void SetFileProgress(int index, int percent) override {
        if (onFileProgress) onFileProgress(index, percent);
    }
    void FileFinished(const FileOutcome& outcome) override { files.push_back(outcome); }
    void Warning(const RunWarning& warning) override { warnings.push_back(warning); }
    void JpegMessage(int index, std::string_view title, std::string_view text) override {
        jpegMessages.push_back(std::to_string(index) + "|" + std::string(title) + "|" + std::string(text));
    }
    void RunFinished() override { ++finished; }
};

class RunTest : public ::testing::Test {
protected:
    // ResetOptions comes first so each test starts from defaults. folderMode 2 without a subfolder
    // puts every result directly in folder/out, which Out() relies on.
    RunTest() {
        ResetOptions(options);
        options.resizeLength = 32;
        options.folderMode = 2;
        options.makeSubFolder = 0;
        options.outputPath = (folder / "out").string();
    }
    // A fresh ConversionRun is built from the current options on each call, so option changes made
    // earlier in a test take effect. The observer is shared and keeps accumulating until a test
    // resets it.
    RunOutcome Convert(const std::vector<std::filesystem::path>& files) {
        ConversionRun run(options);
        return run.Convert(files, observer);
    }
    std::filesystem::path Out(const std::string& name) const { return folder / "out" / name; }

    TempFolder folder;
    ConversionOptions options;
    TestObserver observer;
};

// The unreadable middle file must neither stop the run nor shift the others: each outcome carries
// its own list index and source.
TEST_F(RunTest, EveryFileIsToldInListOrderWithItsReason) {
    const std::vector<std::filesystem::path> files = {
        WritePicture(folder / "in/a.png", 64, 48, 2),
        folder.Write("in/broken.png", "not a picture"),
        WritePicture(folder / "in/c.jpg", 48, 64),
    };
    const RunOutcome outcome = Convert(files);
    ASSERT_FALSE(outcome.refused);
    ASSERT_EQ(observer.files.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(observer.files[i].index, i);
        EXPECT_EQ(observer.files[i].source, files[i]);
    }
    EXPECT_TRUE(observer.files[0].Converted());
    EXPECT_EQ(observer.files[0].result, Out("a.jpg"));
    // A converted file has no outcome text; only problems produce one.
    EXPECT_TRUE(OutcomeText(observer.files[0]).empty());
    EXPECT_EQ(observer.files[1].problem, FileProblem::Unreadable);
    EXPECT_EQ(observer.files[1].code, ConvertResult::Skipped);
    EXPECT_EQ(OutcomeText(observer.files[1]), "'" + files[1].string() + "' cannot be read as a picture: skipped");
    EXPECT_TRUE(observer.files[2].Converted());
    EXPECT_EQ(outcome.summary.converted, 2);
    // The broken file counts as unreadable, not as failed.
    EXPECT_EQ(SummaryText(outcome.summary), "converted 2, kept 0, unreadable 1, same as source 0, failed 0");
    EXPECT_EQ(ResultFoldersText(outcome.summary), "results in " + (folder / "out").string());
    EXPECT_EQ(observer.finished, 1);
    // The run writes stepsPerFile back into the options it was given: two more than
    // ComputeStepsPerFile gives for these options.
    EXPECT_EQ(options.stepsPerFile, ComputeStepsPerFile(options) + 2);
}

TEST_F(RunTest, ResultsInSeveralFoldersNameTheirCommonParent) {
    options.folderMode = 1;  // a folder beside each source
    // Results go to photos/x and photos/y, two folders, so the text names their common parent
    // instead of a single folder.
    const RunOutcome outcome = Convert({WritePicture(folder / "photos/x/a.jpg", 40, 30),
                                        WritePicture(folder / "photos/y/b.jpg", 40, 30)});
    EXPECT_EQ(outcome.summary.resultFolders.size(), 2u);
    EXPECT_EQ(ResultFoldersText(outcome.summary), "results in 2 folders below " + (folder / "photos").string());
}

// The out folder is pre-filled with 8x8 pictures named 01.jpg and 02.jpg, so the numbered results
// of p0 and p1 both collide and the answer decides each one.
TEST_F(RunTest, DuplicateAnswersDecideEachFile) {
    options.renameFiles = 1;
    options.namingScheme = 2;  // two-digit number
    options.fileNamePrefix = "";
    const std::vector<std::filesystem::path> files = {WritePicture(folder / "in/p0.jpg", 64, 48),
                                                      WritePicture(folder / "in/p1.jpg", 64, 48)};
    const struct {
        DuplicateDecision answer;
        ConvertResult first;
        const char* firstResult;  // where the first file's result went
        int questions;            // Apply all asks no more
        bool cancelled;
        int width02;              // the existing "02.jpg" is 8 wide until it is replaced
    } cases[] = {
        {DuplicateDecision::Yes, ConvertResult::ConvertedAfterYes, "01.jpg", 2, false, 32},
        {DuplicateDecision::No, ConvertResult::KeptExisting, "01.jpg", 2, false, 8},
        // p0 skips the taken "02" to "03"; p1 then finds "04" free without a question.
        {DuplicateDecision::NextNumberAll, ConvertResult::Converted, "03.jpg", 1, false, 8},
        {DuplicateDecision::Cancel, ConvertResult::Cancelled, "01.jpg", 1, true, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Each case starts from an out folder holding only the two 8x8 pictures and from an empty
        // observer, so counts and files do not carry over between cases.
        std::filesystem::remove_all(folder / "out");
        WritePicture(Out("01.jpg"), 8, 8);
        WritePicture(Out("02.jpg"), 8, 8);
        observer = {};
        // Two answers, one for each possible question.
        observer.answers = {c.answer, c.answer};
        const RunOutcome outcome = Convert(files);
        // Yes and No are asked about both files. NextNumberAll and Cancel are asked only once: one
        // applies to the rest and the other ends the run.
        ASSERT_EQ(observer.questions.size(), static_cast<std::size_t>(c.questions));
        const DuplicateQuestion& q = observer.questions[0];
        EXPECT_EQ(q.index, 0);
        EXPECT_EQ(q.existing, Out("01.jpg"));
        EXPECT_EQ(DuplicateQuestionText(q), "Already there is 01.jpg file on this folder.");
        EXPECT_TRUE(q.nextNumberAllowed);
        ASSERT_FALSE(observer.files.empty());
        EXPECT_EQ(observer.files[0].code, c.first);
        EXPECT_EQ(observer.files[0].result, Out(c.firstResult));
        EXPECT_EQ(outcome.summary.cancelled, c.cancelled);
        EXPECT_EQ(observer.files.size(), c.cancelled ? 1u : 2u);
        // 02.jpg becomes 32 wide only when the Yes answer replaced it with a result; in every
        // other case the 8-wide picture stays.
        EXPECT_EQ(LoadSourceBitmap(Out("02.jpg"), true).Width(), c.width02);
        if (c.answer == DuplicateDecision::NextNumberAll) { EXPECT_EQ(observer.files[1].result, Out("04.jpg")); }
    }
}

// A field of "" marks a refusal tied to no option, as with an empty file list; nullptr marks
// options under which the run may start.
TEST(RunStart, MeaninglessOptionsAreRefusedNamingTheField) {
    TempFolder folder;
    const auto portrait = WritePicture(folder / "p.jpg", 30, 40);
    skins::SkinCatalogue catalogue;
    // With only entry 0 present, any frameFile name is unknown to this catalogue.
    catalogue.skins.resize(1);  // "No Frame" only
    const struct {
        const char* name;
        std::function<void(ConversionOptions&)> change;
        int files;
        const char* field;  // nullptr: the run may start
    } cases[] = {
        {"defaults", [](ConversionOptions&) {}, 1, nullptr},
        {"no files", [](ConversionOptions&) {}, 0, ""},
        {"length 9", [](ConversionOptions& o) { o.resizeLength = 9; }, 1, "resizeLength"},
        {"length 10", [](ConversionOptions& o) { o.resizeLength = 10; }, 1, nullptr},
        {"length 1 without resizing", [](ConversionOptions& o) { o.resizeLength = 1; o.resizeEnabled = 0; }, 1, nullptr},
        {"vertical length 0",
         [](ConversionOptions& o) { o.verticalResizeEnabled = 1; o.verticalResizeLength = 0; }, 1, "verticalResizeLength"},
        {"vertical length 0, switched off", [](ConversionOptions& o) { o.verticalResizeLength = 0; }, 1, nullptr},
        {"file type 7", [](ConversionOptions& o) { o.fileType = 7; }, 1, "fileType"},
        {"mark position 12", [](ConversionOptions& o) { o.marks[3].markPosition = 12; }, 1, "marks.3.markPosition"},
        {"no fixed folder", [](ConversionOptions& o) { o.folderMode = 2; o.outputPath = ""; }, 1, "outputPath"},
        {"unknown frame", [](ConversionOptions& o) { o.frameFile = "nope"; }, 1, "frameFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionOptions options;
        ResetOptions(options);
        options.outputPath = (folder / "out").string();
        c.change(options);
        // CheckRunStart takes the number of files rather than the list, and the catalogue and skin
        // folder needed to look up frameFile.
        const auto problem = CheckRunStart(options, c.files, &catalogue, folder.Path());
        ASSERT_EQ(problem.has_value(), c.field != nullptr);
        if (!problem) continue;
        EXPECT_EQ(problem->field, c.field);
        EXPECT_FALSE(problem->message.empty());

        // The run itself refuses the same way, before telling the observer anything.
        TestObserver observer;
        // The same options handed to a run must be refused before any output folder is made, so
        // folder/out must still not exist afterwards.
        ConversionRun run(options, &catalogue, folder.Path());
        const RunOutcome outcome =
            run.Convert(c.files ? std::vector{portrait} : std::vector<std::filesystem::path>{}, observer);
        ASSERT_TRUE(outcome.refused);
        EXPECT_EQ(outcome.refused->field, c.field);
        EXPECT_TRUE(observer.files.empty());
        EXPECT_EQ(observer.finished, 0);
        EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    }
}

// A resizeLength of 9 is below the 10-pixel minimum, so a refusal is certain and its message can
// be compared.
TEST(RunStart, RefusalsSpeakTheUiLanguage) {
    ConversionOptions options;
    ResetOptions(options);
    options.resizeLength = 9;
    // The language is set back before the assertions, so a failed check cannot leave later tests
    // running in Korean.
    platform::SetUiLanguageForTesting(platform::UiLanguage::Korean);
    const auto problem = CheckRunStart(options, 1, nullptr, {});
    platform::SetUiLanguageForTesting(platform::UiLanguage::English);
    ASSERT_TRUE(problem);
    // The message is expected in Korean while the Korean UI language is set.
    EXPECT_EQ(problem->message, "변환할 그림 파일의 크기는 10pixel 이상이어야 입니다.");
}

// Marks 0 and 2 are image marks and 1 and 3 are text marks. The photos written here carry no Exif,
// so the placeholder in mark 1 fills in to nothing for each file.
TEST_F(RunTest, MarksThatDrawNothingAreWarnedAbout) {
    options.markEnabled[0] = 1;  // image mark 1: a picture that is not there
    ASSERT_TRUE(options.marks[0].SetSourceAnsi((folder / "missing-logo.png").string()));
    options.markEnabled[2] = 1;  // image mark 2: no picture chosen at all
    options.markEnabled[1] = 1;  // text mark 1: the camera model of a photo without Exif
    ASSERT_TRUE(options.marks[1].SetSourceAnsi("[E2]"));
    options.markEnabled[3] = 1;  // text mark 2: plain text draws
    ASSERT_TRUE(options.marks[3].SetSourceAnsi("kelvaMIRON"));
    const std::vector<std::filesystem::path> files = {WritePicture(folder / "in/a.jpg", 64, 48),
                                                      WritePicture(folder / "in/b.jpg", 64, 48)};
    const RunOutcome outcome = Convert(files);
    EXPECT_EQ(outcome.summary.converted, 2);  // a warning does not fail the file

    // Each warning is reduced to its mark index and text so the whole sequence can be compared in
    // order.
    std::vector<std::pair<int, std::string>> seen;
    for (const RunWarning& w : observer.warnings) seen.emplace_back(w.mark.markIndex, WarningText(w));
    const std::string a = files[0].string(), b = files[1].string();
    // The expected order has the run-wide image problems first, once each, then the per-file text
    // problem once for each file.
    const std::vector<std::pair<int, std::string>> expected = {
        // The missing picture is the same for every file: told once.
        {0, "image mark 1: the picture '" + (folder / "missing-logo.png").string() + "' cannot be read: left out"},
        {2, "image mark 2 is switched on but has no picture: left out"},
        {1, "'" + a + "': text mark 1 has no text once its Exif values are filled in: nothing drawn"},
        {1, "'" + b + "': text mark 1 has no text once its Exif values are filled in: nothing drawn"},
    };
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(observer.warnings.size(), 4u);
    // The last warning belongs to the second file, so it carries index 1 and that file's path.
    EXPECT_EQ(observer.warnings[3].index, 1);
    EXPECT_EQ(observer.warnings[3].source, files[1]);
}

TEST_F(RunTest, OutOfMemoryFailsOnlyItsFileAndNamesThePicture) {
    // The destructor sets the limit back to 0 when the test ends, even when an ASSERT leaves
    // early, so later tests do not run under this limit.
    struct RestoreLimit {
        ~RestoreLimit() { platform::SetPictureByteLimit(0); }
    } restore;
    options.resizeAxis = 1;  // the short side gets the length
    options.resizeLength = 100;
    const struct {
        const char* name;
        std::filesystem::path file;
        const char* picture;  // the refused picture's size
    } cases[] = {
        // 1000 x 800 x 4 bytes cannot even be decoded.
        {"source", WritePicture(folder / "in/large.png", 1000, 800, 2), "1000 x 800 pixels"},
        // 10 x 1000 decodes, but its short side at 100 makes a 100 x 10000 result.
        {"result", WritePicture(folder / "in/sliver.png", 10, 1000, 2), "100 x 10000 pixels"},
    };
    // 40 x 30 with its short side set to 100 gives 133 x 100, about 53,200 bytes, well below the
    // limit; the height of 100 is checked later.
    const auto small = WritePicture(folder / "in/small.jpg", 40, 30);
    platform::SetPictureByteLimit(1 << 20);  // pictures above 1 MB are refused
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        observer = {};
        std::filesystem::remove_all(folder / "out");
        // The oversized picture comes first so the test can see that its failure does not stop the
        // small one after it.
        const RunOutcome outcome = Convert({c.file, small});
        ASSERT_EQ(observer.files.size(), 2u);
        const FileOutcome& failed = observer.files[0];
        EXPECT_EQ(failed.code, ConvertResult::OutOfMemory);
        EXPECT_EQ(failed.problem, FileProblem::OutOfMemory);
        // rfind from position 0 checks that the text starts with this prefix.
        EXPECT_EQ(OutcomeText(failed).rfind("'" + c.file.string() + "': not enough memory for a picture of ", 0), 0u)
            << OutcomeText(failed);
        EXPECT_NE(OutcomeText(failed).find(c.picture), std::string::npos) << OutcomeText(failed);
        EXPECT_TRUE(observer.files[1].Converted());  // the run goes on
        EXPECT_EQ(LoadSourceBitmap(Out("small.jpg"), true).Height(), 100);
        EXPECT_FALSE(outcome.summary.cancelled);
        EXPECT_EQ(outcome.summary.Failed(), 1);
        EXPECT_EQ(SummaryText(outcome.summary), "converted 1, kept 0, unreadable 0, same as source 0, failed 1");
    }
}

TEST_F(RunTest, NextNumberWithoutANumberInTheNameFailsTheFileInsteadOfSearchingForEver) {
    const std::vector<std::filesystem::path> files = {WritePicture(folder / "in/a.jpg", 64, 48),
                                                      WritePicture(folder / "in/b.jpg", 64, 48),
                                                      WritePicture(folder / "in/c.jpg", 64, 48)};
    // No renaming is set, so each result takes its source's name; a.jpg and b.jpg therefore
    // collide and c.jpg does not.
    WritePicture(Out("a.jpg"), 8, 8);
    WritePicture(Out("b.jpg"), 8, 8);
    // The names hold no number, yet the answer is Next Number for all (a front end that
    // offered it anyway): a and b fail one after the other, c has no result yet and converts.
    observer.answers = {DuplicateDecision::NextNumberAll};
    const RunOutcome outcome = Convert(files);
    // One question only, because the answer was given for all files.
    ASSERT_EQ(observer.questions.size(), 1u);
    // The name has no number to count up from, and the question says so.
    EXPECT_FALSE(observer.questions[0].nextNumberAllowed);
    ASSERT_EQ(observer.files.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(observer.files[i].problem, FileProblem::NoFreeNumber);
        EXPECT_EQ(OutcomeText(observer.files[i]), "'" + files[i].string() + "': no free numbered name for the result '" +
                                                 observer.files[i].result.string() + "': skipped");
    }
    EXPECT_TRUE(observer.files[2].Converted());
    // The failed file must not overwrite the existing 8-wide result.
    EXPECT_EQ(LoadSourceBitmap(Out("a.jpg"), true).Width(), 8);
    EXPECT_EQ(outcome.summary.Failed(), 2);
}

// A sink is installed for JPEG messages outside any run; everything the run's encoder says must
// reach the run's observer instead.
TEST_F(RunTest, JpegMessagesOfARunReachItsObserverOnly) {
    // A disk that fills up while the result is written: the encoder's own message.
    const auto source = WritePicture(folder / "in/a.png", 600, 400, 2);
    options.resizeLength = 400;  // far more than the 2000 bytes the file may grow to
    std::vector<std::string> elsewhere;
    SetJpegMessageSink([&](std::string_view title, std::string_view) { elsewhere.emplace_back(title); });
    RunOutcome outcome;
    std::thread worker([&] {
        // With SIGXFSZ ignored, going past the file size limit makes the write fail with an error
        // instead of ending the process. The limit and the signal are restored afterwards.
        const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        rlimit small = before;
        // The written result may grow to at most 2000 bytes.
        small.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &small);
        outcome = Convert({source});
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, ignored);
    });
    worker.join();
    SetJpegMessageSink({});
    EXPECT_TRUE(elsewhere.empty());
    ASSERT_EQ(observer.jpegMessages.size(), 1u);
    // The message belongs to file index 0 and comes with the encoder's fatal-error title.
    EXPECT_EQ(observer.jpegMessages[0].rfind("0|JPEG Fatal Error|", 0), 0u) << observer.jpegMessages[0];
    ASSERT_EQ(observer.files.size(), 1u);
    EXPECT_EQ(observer.files[0].problem, FileProblem::WriteFailed);
    EXPECT_EQ(OutcomeText(observer.files[0]),
              "'" + source.string() + "': the result '" + Out("a.jpg").string() +
                  "' could not be written: no room left on the disk");
    // A result that could not be written in full must not be left behind.
    EXPECT_FALSE(std::filesystem::exists(Out("a.jpg")));
    EXPECT_EQ(outcome.summary.Failed(), 1);
}

TEST(ProgramFolders, StartUpMakesTheSkinThumbnailAndEnlargedFrameFolders) {
    TempFolder folder;
    // Running it twice checks that preparing folders that already exist succeeds and keeps them.
    PrepareProgramFolders(folder.Path());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "skin/thumbnail/temp"));
    PrepareProgramFolders(folder.Path());  // again: nothing to do, nothing lost
    EXPECT_TRUE(std::filesystem::is_directory(folder / "skin/thumbnail/temp"));
}

// Skin .ini files are read from the source tree's resources.
const std::filesystem::path kSkins = std::filesystem::path(KM_SOURCE_DIR) / "resources" / "skin";

// Entry 0 stays a default skin and the named skins follow from index 1, so a two-name list puts
// the first at 1 and the second at 2. loaded is set so the catalogue counts as read.
skins::SkinCatalogue CatalogueOf(std::initializer_list<const char*> names) {
    skins::SkinCatalogue catalogue;
    catalogue.skins.resize(1);
    for (const char* name : names) {
        skins::FrameSkin skin;
        skins::ReadFrameSkin(skin, kSkins / name, kSkins, false);
        catalogue.skins.push_back(skin);
    }
    catalogue.loaded = true;
    return catalogue;
}

// frameIndex starts at 7 in every case, showing that SelectStoredSkin always overwrites it. A
// match ignores letter case, a bare name is looked up in the skin folder, and an unknown file
// resets the index to 0, clears the name and returns false.
TEST(SkinSelection, TheStoredSkinIsSelectedOrCleared) {
    const skins::SkinCatalogue catalogue = CatalogueOf({"basic_black.ini", "wood_walnut.ini"});
    const std::string walnut = (kSkins / "wood_walnut.ini").string();
    const struct {
        std::string stored;
        int index;
        std::string selected;
        bool found;
    } cases[] = {
        {"", 0, "", true},
        {walnut, 2, walnut, true},
        {(kSkins / "WOOD_Walnut.INI").string(), 2, walnut, true},  // any letter case
        {"basic_black", 1, (kSkins / "basic_black.ini").string(), true},  // a name in the skin folder
        {(kSkins / "gone.ini").string(), 0, "", false},  // hidden or removed since: cleared
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ConversionOptions options;
        options.frameFile = c.stored;
        options.frameIndex = 7;
        EXPECT_EQ(SelectStoredSkin(options, catalogue, kSkins), c.found);
        EXPECT_EQ(options.frameIndex, c.index);
        EXPECT_EQ(options.frameFile, c.selected);
    }
}

TEST_F(RunTest, TheRunFramesWithTheSkinItsFrameFileNames) {
    const skins::SkinCatalogue catalogue = CatalogueOf({"basic_black.ini", "wood_walnut.ini"});
    options.keepResizeValue = 0;  // the frame goes around the 32-pixel photo
    const auto source = WritePicture(folder / "in/a.jpg", 64, 48);
    // A run without a catalogue gives the unframed width to compare against.
    ConversionRun plain(options);
    ASSERT_FALSE(plain.Convert({source}, observer).refused);
    const int plainWidth = LoadSourceBitmap(Out("a.jpg"), true).Width();

    // A bare name; the framed run resolves it to index 2 and the full path, and writes both back
    // into options.
    options.frameFile = "wood_walnut";
    // Removed so the second run finds no existing result: a duplicate question would get Cancel
    // from this observer, which has no scripted answers.
    std::filesystem::remove(Out("a.jpg"));
    ConversionRun framed(options, &catalogue, kSkins);
    ASSERT_FALSE(framed.Convert({source}, observer).refused);
    EXPECT_EQ(options.frameIndex, 2);
    EXPECT_EQ(options.frameFile, (kSkins / "wood_walnut.ini").string());
    EXPECT_GT(LoadSourceBitmap(Out("a.jpg"), true).Width(), plainWidth);
}

// The preview's quick re-render works from the photo the preview kept: the source is not read
// again, and a frame chosen since then is drawn around it.
TEST_F(RunTest, RerenderFramesThePhotoThePreviewKept) {
    const skins::SkinCatalogue catalogue = CatalogueOf({"basic_black.ini", "wood_walnut.ini"});
    options.keepResizeValue = 0;
    // The run reads options as they are when Rerender is called, so the frameFile changes below
    // are what each re-render uses.
    ConversionRun run(options, &catalogue, kSkins);
    EXPECT_EQ(run.Rerender(), ConvertResult::NotBatch);  // nothing kept yet

    const auto source = WritePicture(folder / "in/a.jpg", 64, 48);
    ASSERT_FALSE(run.Preview(source, observer).refused);
    const imaging::PhotoBuffer plain = run.Pipeline().previewPicture;
    ASSERT_EQ(plain.Width(), 32);
    // With the source gone, a re-render that succeeds cannot have read it again.
    std::filesystem::remove(source);

    options.frameFile = "wood_walnut";
    EXPECT_EQ(run.Rerender(), ConvertResult::Converted);
    EXPECT_EQ(options.frameIndex, 2);
    EXPECT_GT(run.Pipeline().previewPicture.Width(), plain.Width());

    options.frameFile.clear();
    EXPECT_EQ(run.Rerender(), ConvertResult::Converted);
    // With no frame, the re-render gives back exactly the picture the preview kept.
    EXPECT_EQ(run.Pipeline().previewPicture, plain);

    options.frameFile = "no_such_skin";
    // An unknown skin skips the re-render instead of drawing without a frame.
    EXPECT_EQ(run.Rerender(), ConvertResult::Skipped);
}

// Cancel pressed while a 100-megapixel photo is worked on full size: the run stops inside it.
TEST(RunCancel, StopsInsideAHundredMegapixelPhoto) {
    TempFolder folder;
    {
        // The scope frees the 100-megapixel buffer once the file is saved, before the run starts.
        imaging::PhotoBuffer black(10000, 10000);
        ASSERT_TRUE(SaveResultImage(black, folder / "big.jpg", 0, 75));
    }
    ConversionOptions options;
    ResetOptions(options);
    options.resizeEnabled = 0;  // every pass runs over all 100 million pixels
    options.sharpenEnabled = 1;
    options.folderMode = 2;
    options.makeSubFolder = 0;
    options.outputPath = (folder / "out").string();

    ConversionRun run(options);
    std::atomic<bool> decoded{false};
    TestObserver observer;
    observer.onFileProgress = [&](int, int percent) {
        // The third stage of a file ends with the decoded source.
        if (percent >= 300 / options.stepsPerFile) decoded = true;
    };
    RunOutcome outcome;
    std::thread worker([&] { outcome = run.Convert({folder / "big.jpg"}, observer); });
    while (!decoded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // How fast it stops is measured by bench/convert's cancel probe; here: that it stops
    // inside the file and leaves nothing behind.
    run.RequestCancel();
    worker.join();
    EXPECT_TRUE(outcome.summary.cancelled);
    EXPECT_FALSE(std::filesystem::exists(folder / "out" / "big.jpg"));
}

}  // namespace
}  // namespace km::engine
