// Result files are complete or absent: written with their Exif in one go, never put over a
// file another run wrote meanwhile, and nothing half-made survives a killed run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/run_wording.h"
#include "platform/graphics/jpeg_file.h"
#include "support/jpeg_structure.h"
#include "engine/run.h"
#include "platform/file_placement.h"
#include "support/exif_builder.h"
#include "support/pictures.h"
#include "support/result_options.h"
#include "support/temp_folder.h"

namespace km::engine {
namespace {

using km::test::Bytes;
using km::test::SmallResultsIn;
using km::test::TempFolder;

// With half of this (6000 bytes) as a file-size limit, a small result fits only without its Exif;
// four times it (48000) leaves room for both.
constexpr std::size_t kThumbnailBytes = 12000;  // makes the Exif block far larger than a small result

// A photo carrying an Exif block with a Software tag and a large thumbnail.
std::filesystem::path WriteSourceWithExif(const std::filesystem::path& path, int width, int height) {
    // Tag 0x0131 with a text value goes into IFD0, and the thumbnail bytes make up most of the
    // Exif block's size.
    km::test::ExifBuilder exif;
    exif.ifd0 = {exif.Ascii(0x0131, "Camera firmware 1.0")};
    exif.thumbnail = Bytes(kThumbnailBytes, 0xAB);
    const Bytes plain = test::ReadAll(km::test::WritePicture(path, width, height));
    // The source is rewritten in place with an APP1 (0xE1) segment holding the Exif section,
    // inserted right after the start marker.
    test::WriteAll(path, km::test::InsertAfterStart(plain, {km::test::MarkerSegmentFromData(0xE1, exif.Section())}));
    return path;
}

// What a result must be: a whole JPEG with an Exif section among its first segments.
bool IsCompleteWithExif(const Bytes& file) {
    // A whole JPEG starts with FF D8 and ends with FF D9; a truncated write fails the second
    // check.
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) return false;
    if (file[file.size() - 2] != 0xFF || file.back() != 0xD9) return false;
    // Walks the marker segments from offset 2 until the scan starts (FF DA) or a byte is not FF;
    // pos + 10 <= size keeps the four "Exif" bytes at pos+4 inside the file.
    for (std::size_t pos = 2; pos + 10 <= file.size() && file[pos] == 0xFF && file[pos + 1] != 0xDA;) {
        if (file[pos + 1] == 0xE1 && std::memcmp(&file[pos + 4], "Exif", 4) == 0) return true;
        // The big-endian length counts its own two bytes but not the marker, hence the added 2: an
        // APP1 of length 16 at offset 2 moves on to offset 20.
        pos += 2 + (file[pos + 2] << 8 | file[pos + 3]);
    }
    return false;
}

struct FolderContents {
    std::vector<std::filesystem::path> results, hidden;
};
// Names starting with "." count as hidden pieces, which a finished run must not leave; with the
// error_code form a missing folder just gives empty lists instead of throwing.
FolderContents Contents(const std::filesystem::path& folder) {
    FolderContents contents;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const bool hidden = entry.path().filename().string().starts_with(".");
        (hidden ? contents.hidden : contents.results).push_back(entry.path());
    }
    return contents;
}

// Answers every duplicate question alike and keeps what each file came to.
class Observer : public RunObserver {
public:
    explicit Observer(DuplicateDecision answer) : answer_(answer) {}
    // Every question gets the same answer, fixed when the observer is made.
    DuplicateDecision AskDuplicate(const DuplicateQuestion&) override { return answer_; }
    void FileFinished(const FileOutcome& outcome) override { files.push_back(outcome); }
    std::vector<FileOutcome> files;

private:
    DuplicateDecision answer_;
};

// The whole process may write no more than bytes per file while body runs.
void WithFileSizeLimit(rlim_t bytes, const std::function<void()>& body) {
    // When a file passes RLIMIT_FSIZE, SIGXFSZ by default ends the process; ignoring it makes the
    // write fail instead, so the run can report it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    // Only the soft limit changes; the hard limit stays as before, so the old soft limit can be
    // set again afterwards.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
    body();
    // Both the limit and the signal handler are restored, so later tests in the same process write
    // without a limit.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);
}

TEST(ResultFiles, AResultThatCannotBeWrittenWithItsExifFailsAndLeavesNothing) {
    TempFolder folder;
    const std::vector<std::filesystem::path> sources = {WriteSourceWithExif(folder / "in/a.jpg", 64, 48),
                                                        WriteSourceWithExif(folder / "in/b.jpg", 48, 64),
                                                        WriteSourceWithExif(folder / "in/c.jpg", 56, 56)};
    const struct {
        rlim_t limit;   // room for the encoded picture alone, but not with its Exif; or plenty
        bool written;
    } cases[] = {{kThumbnailBytes / 2, false}, {kThumbnailBytes * 4, true}};
    for (const auto& c : cases) {
        for (const int jobs : {1, 3}) {
            SCOPED_TRACE(std::to_string(c.limit) + " bytes, jobs " + std::to_string(jobs));
            // Each case starts from an empty output folder, so no duplicate question comes up and
            // no earlier result can be counted.
            std::filesystem::remove_all(folder / "out");
            ConversionOptions options = SmallResultsIn(folder / "out", 32);
            Observer observer(DuplicateDecision::Cancel);
            RunControl control;
            control.jobs = jobs;
            RunOutcome outcome;
            std::thread worker([&] {
                WithFileSizeLimit(c.limit, [&] { outcome = ConversionRun(options).Convert(sources, observer, control); });
            });
            worker.join();
            // One outcome per source, also with three jobs.
            ASSERT_EQ(observer.files.size(), sources.size());
            EXPECT_TRUE(Contents(folder / "out").hidden.empty());
            for (const FileOutcome& file : observer.files) {
                const auto result = folder / "out" / file.source.filename();
                if (c.written) {
                    EXPECT_TRUE(file.Converted());
                    EXPECT_TRUE(IsCompleteWithExif(test::ReadAll(result)));
                    continue;
                }
                EXPECT_EQ(file.problem, FileProblem::WriteFailed);
                // A write stopped by the file-size limit is worded as a full disk.
                EXPECT_EQ(OutcomeText(file), "'" + file.source.string() + "': the result '" + result.string() +
                                            "' could not be written: no room left on the disk");
                EXPECT_FALSE(std::filesystem::exists(result));
            }
            EXPECT_EQ(outcome.summary.converted, c.written ? 3 : 0);
            EXPECT_EQ(outcome.summary.Failed(), c.written ? 0 : 3);
        }
    }
}

// Each kind of result is written by the same checked write: one that meets a file-size limit
// fails by name and leaves neither the result nor a hidden piece of it.
TEST(ResultFiles, EveryResultTypeThatHitsAFileSizeLimitFailsAndLeavesNothing) {
    TempFolder folder;
    const std::vector<std::filesystem::path> sources = {
        km::test::WritePicture(folder / "in/a.jpg", 300, 200)};
    const struct { int fileType; const char* extension; } cases[] = {
        {0, ".jpg"}, {1, ".bmp"}, {2, ".png"}, {3, ".tif"}, {4, ".webp"}, {5, ".avif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        // With 0 bytes nothing can be written; with 64 bytes only the start of any result fits.
        for (const rlim_t limit : {rlim_t{0}, rlim_t{64}}) {  // nothing fits, or the first bytes only
            std::filesystem::remove_all(folder / "out");
            ConversionOptions options = SmallResultsIn(folder / "out", 300);
            options.fileType = c.fileType;
            options.jpegQuality = 100;  // no result this size fits in 64 bytes
            Observer observer(DuplicateDecision::Cancel);
            RunOutcome outcome;
            std::thread worker([&] {
                WithFileSizeLimit(limit, [&] { outcome = ConversionRun(options).Convert(sources, observer, RunControl{}); });
            });
            worker.join();
            ASSERT_EQ(observer.files.size(), 1u);
            EXPECT_EQ(observer.files[0].problem, FileProblem::WriteFailed);
            EXPECT_EQ(outcome.summary.converted, 0);
            EXPECT_EQ(outcome.summary.Failed(), 1);
            const FolderContents contents = Contents(folder / "out");
            // The path after << is only evaluated when the check fails, that is when at least one
            // result exists.
            EXPECT_TRUE(contents.results.empty()) << contents.results.front();
            EXPECT_TRUE(contents.hidden.empty());
        }
        // Without the limit the same run writes the file.
        std::filesystem::remove_all(folder / "out");
        ConversionOptions options = SmallResultsIn(folder / "out", 300);
        options.fileType = c.fileType;
        Observer observer(DuplicateDecision::Cancel);
        ConversionRun(options).Convert(sources, observer, RunControl{});
        ASSERT_EQ(observer.files.size(), 1u);
        EXPECT_TRUE(observer.files[0].Converted());
        // Shows the unlimited result of each type is bigger than 64 bytes, so the limit above
        // really cut it short.
        EXPECT_GT(std::filesystem::file_size(folder / "out" / (std::string("a") + c.extension)), 64u);
    }
}

// Runs body twice at the same moment, in two processes or two threads; the texts they return.
std::vector<std::string> RunTwiceAtOnce(bool processes, const std::function<std::string()>& body) {
    std::vector<std::string> texts(2);
    if (!processes) {
        // Each thread counts itself in and then spins until both have arrived, so both bodies
        // start together.
        std::atomic<int> waiting{2};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                for (--waiting; waiting > 0;) std::this_thread::yield();
                texts[i] = body();
            });
        for (std::thread& t : threads) t.join();
        return texts;
    }
    int start[2], answers[2][2];
    // Any pipe that cannot be made gives back an empty vector, which matches no expectation.
    if (::pipe(start) != 0) return {};
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        if (::pipe(answers[i]) != 0) return {};
        children[i] = ::fork();
        // Each child closes its copy of the start pipe's write end, so its read returns at end of
        // file as soon as the parent closes its own copy.
        if (children[i] == 0) {
            ::close(start[1]);
            char go;
            [[maybe_unused]] const ssize_t started = ::read(start[0], &go, 1);  // returns when the parent closes it
            const std::string text = body();
            // _exit leaves at once, without running the exit handlers and stream flushes copied
            // from the test process.
            [[maybe_unused]] const ssize_t told = ::write(answers[i][1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(answers[i][1]);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (int i = 0; i < 2; ++i) {
        char buffer[256];
        // Reads until end of file, which comes once the child has exited, then reaps the child.
        for (ssize_t n; (n = ::read(answers[i][0], buffer, sizeof buffer)) > 0;) texts[i].append(buffer, n);
        ::close(answers[i][0]);
        ::waitpid(children[i], nullptr, 0);
    }
    return texts;
}

TEST(ResultFiles, TwoRunsNumberingIntoOneFolderKeepEveryResult) {
    TempFolder folder;
    constexpr int kPhotos = 20;
    std::vector<std::filesystem::path> sources;
    for (int i = 0; i < kPhotos; ++i)
        sources.push_back(WriteSourceWithExif(folder / "in" / ("p" + std::to_string(i) + ".jpg"), 40 + i, 30));
    for (const int jobs : {1, 3}) {
        for (const bool processes : {true, false}) {
            SCOPED_TRACE(std::string(processes ? "two processes" : "two threads") + ", jobs " + std::to_string(jobs));
            const std::filesystem::path out = folder / ((processes ? "processes" : "threads") + std::to_string(jobs));
            const auto convert = [&] {
                ConversionOptions options = SmallResultsIn(out, 32);
                options.renameFiles = 1;
                options.namingScheme = 2;  // a two-digit number
                // With no prefix both runs ask for the same numbered names, so every clash has to
                // move on to the next free number.
                options.fileNamePrefix = "";
                Observer observer(DuplicateDecision::NextNumberAll);
                RunControl control;
                control.jobs = jobs;
                const RunOutcome outcome = ConversionRun(options).Convert(sources, observer, control);
                return std::to_string(outcome.summary.converted);
            };
            // Each run must report all 20 files converted, even though the other run takes numbers
            // at the same time.
            EXPECT_EQ(RunTwiceAtOnce(processes, convert), (std::vector<std::string>{"20", "20"}));
            const FolderContents contents = Contents(out);
            EXPECT_TRUE(contents.hidden.empty());
            // Exactly 40 results: none put over another, none lost.
            ASSERT_EQ(contents.results.size(), 2u * kPhotos);
            for (const auto& result : contents.results)
                EXPECT_TRUE(IsCompleteWithExif(test::ReadAll(result))) << result;
        }
    }
}

TEST(ResultFiles, AKilledRunLeavesNoResultWithoutExifAndTheNextRunRemovesItsLeftovers) {
    TempFolder folder;
    constexpr int kPhotos = 30;
    std::vector<std::filesystem::path> sources;
    for (int i = 0; i < kPhotos; ++i)
        sources.push_back(WriteSourceWithExif(folder / "in" / ("p" + std::to_string(i) + ".jpg"), 320, 240));
    const std::filesystem::path out = folder / "out";
    ConversionOptions options = SmallResultsIn(out, 32);
    options.resizeLength = 200;

    // The child converts 30 photos with three jobs and is killed partway; the parent keeps
    // watching the output folder meanwhile.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Observer observer(DuplicateDecision::NoAll);
        RunControl control;
        control.jobs = 3;
        ConversionRun(options).Convert(sources, observer, control);
        ::_exit(0);
    }
    // Every result that can be seen while the run goes must be whole and carry its Exif.
    std::vector<std::filesystem::path> broken;
    std::size_t seen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until at least three results show up or 60 seconds pass, checking each visible result
    // every time round.
    while (seen < 3 && std::chrono::steady_clock::now() < deadline) {
        const FolderContents contents = Contents(out);
        seen = contents.results.size();
        for (const auto& result : contents.results)
            if (!IsCompleteWithExif(test::ReadAll(result))) broken.push_back(result);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_GE(seen, 3u);
    EXPECT_TRUE(broken.empty()) << broken.size() << " results lacked their Exif, the first " << broken.front();
    // After the kill, every result left must still be whole with its Exif.
    for (const auto& result : Contents(out).results) EXPECT_TRUE(IsCompleteWithExif(test::ReadAll(result))) << result;
    // What a kill inside a write leaves behind (the kill above may or may not have hit one).
    const std::string leftover =
        ".p0.jpg.kmtmp-" + platform::ThisTemporaryOwner().kernel + "-" + std::to_string(child) + "-0123456789abcdef";
    test::WriteAll(out / leftover, Bytes(100, 0xFF));

    Observer observer(DuplicateDecision::NoAll);  // skip mode keeps what the killed run finished
    const RunOutcome again = ConversionRun(options).Convert(sources, observer);
    // Each photo is either kept from the killed run or converted now, so together they come to 30.
    EXPECT_EQ(again.summary.converted + again.summary.kept, kPhotos);
    const FolderContents contents = Contents(out);
    EXPECT_TRUE(contents.hidden.empty()) << contents.hidden.front();
    // Exactly 30 results: the second run added no copies of files already there.
    ASSERT_EQ(contents.results.size(), std::size_t{kPhotos});
    for (const auto& result : contents.results) EXPECT_TRUE(IsCompleteWithExif(test::ReadAll(result))) << result;
}

}  // namespace
}  // namespace km::engine
