#include "engine/batch_run.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "engine/engine_texts.h"
#include "engine/html_page.h"
#include "engine/image_io.h"
#include "engine/output_naming.h"
#include "engine/run_texts.h"
#include "engine/stages/result_placement.h"
#include "engine/text_format.h"
#include "platform/file_placement.h"
#include "platform/graphics/jpeg_file.h"
#include "platform/paths.h"
#include "platform/pixel_threads.h"
#include "platform/regular_file.h"

namespace km::engine {

namespace {

std::string NameAndExtension(const std::filesystem::path& path) {
    const platform::PathParts parts = platform::SplitPath(path.string());
    return parts.name + parts.extension;
}

}  // namespace

FileOutcome LastOutcome(const Converter& converter, const std::filesystem::path& source, ConvertResult code) {
    FileOutcome outcome;
    outcome.source = source;
    outcome.code = code;
    outcome.problem = converter.lastProblem;
    outcome.refused = converter.lastRefusedPicture;
    outcome.writeError = converter.lastWriteError;
    return outcome;
}

int RunSummary::Count(FileProblem problem) const {
    return static_cast<int>(std::count_if(problems.begin(), problems.end(),
                                          [problem](const FileOutcome& o) { return o.problem == problem; }));
}

int RunSummary::Failed() const {
    return static_cast<int>(problems.size()) - Count(FileProblem::Unreadable) - Count(FileProblem::SameAsSource);
}

// On a case-sensitive file system a name differing only in case is another file, so the
// check asks the file system whether both names reach the same file.
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result) {
    if (source == result) return true;
    std::error_code error;
    return std::filesystem::equivalent(source, result, error) && !error;
}

void BatchRun::ShowPlainCaption() {
    if (observer_ != nullptr) observer_->SetCaptionPercent(std::nullopt);
}

void BatchRun::TellWarnings(int index, const std::filesystem::path& source,
                            const std::vector<MarkWarning>& warnings) {
    for (const MarkWarning& w : warnings) {
        // A missing or unusable mark picture is the same for every file: told once.
        if (w.reason != MarkWarning::Reason::EmptyText) {
            if (std::find(imageMarksWarned_.begin(), imageMarksWarned_.end(), w.markIndex) != imageMarksWarned_.end()) {
                continue;
            }
            imageMarksWarned_.push_back(w.markIndex);
        }
        const RunWarning warning{index, source, w};
        if (observer_ != nullptr) observer_->Warning(warning);
    }
}

void BatchRun::Record(FileOutcome outcome, const std::optional<platform::RefusedPicture>& refused,
                      const std::error_code& writeError) {
    outcome.refused = refused;
    outcome.writeError = writeError;
    if (outcome.problem == FileProblem::Cancelled) {
        summary_.cancelled = true;
    } else if (outcome.problem != FileProblem::None) {
        summary_.problems.push_back(outcome);
    } else if (CountsAsConverted(outcome.code)) {
        ++summary_.converted;
        const std::filesystem::path folder = outcome.result.parent_path();
        if (!outcome.result.empty() && std::find(summary_.resultFolders.begin(), summary_.resultFolders.end(),
                                                 folder) == summary_.resultFolders.end()) {
            summary_.resultFolders.push_back(folder);
        }
    } else if (outcome.code == ConvertResult::KeptExisting || outcome.code == ConvertResult::KeptExistingNoAll) {
        ++summary_.kept;
    }
    if (observer_ != nullptr) observer_->FileFinished(outcome);
}

int ResolveJobs(int requested) {
    if (requested > 0) return requested;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

namespace {

// The marks stage in list order: a mark's corrections carry over to the next file.
class MarksOrder {
public:
    explicit MarksOrder(int count) : done_(static_cast<std::size_t>(count), false) {}
    /// Waits until every earlier file is past its marks; false when the run is cancelled first.
    bool Await(int index, const RunState& run) {
        std::unique_lock lock(mutex_);
        while (turn_ < index) {
            if (run.CancelRequested()) return false;
            turned_.wait_for(lock, kPoll);
        }
        return true;
    }
    /// The file is past its marks (or will draw none); may be called again.
    void Done(int index) {
        {
            const std::lock_guard lock(mutex_);
            done_[static_cast<std::size_t>(index)] = true;
            while (turn_ < static_cast<int>(done_.size()) && done_[static_cast<std::size_t>(turn_)]) ++turn_;
        }
        turned_.notify_all();
    }

    static constexpr std::chrono::milliseconds kPoll{10};

private:
    std::mutex mutex_;
    std::condition_variable turned_;
    std::vector<bool> done_;
    int turn_ = 0;
};

// Stands between the pipelines and the front end's observer: one call at a time, the per-file
// bar and name of the oldest file in work, and the whole-run bar from every file's share.
class SharedProgress final : public RunObserver {
public:
    SharedProgress(RunObserver* observer, int count, int told) : observer_(observer), count_(count), told_(told) {}

    template <typename F>
    void Locked(F&& call) {
        const std::lock_guard lock(mutex_);
        if (observer_ != nullptr) call(*observer_);
    }
    /// The file's result is named: it is in work until Finish.
    void Start(int index, const std::string& name) {
        const std::lock_guard lock(mutex_);
        inWork_[index] = {0, name};
        if (inWork_.begin()->first == index) ShowOldest();
    }
    /// The file is told: it counts as whole.
    void Finish(int index, bool showWhole) {
        const std::lock_guard lock(mutex_);
        const bool wasOldest = !inWork_.empty() && inWork_.begin()->first == index;
        inWork_.erase(index);
        ++finished_;
        if (observer_ == nullptr) return;
        if (showWhole) observer_->SetFileProgress(index, 100);
        RaiseRunBar();
        if (wasOldest && !inWork_.empty()) ShowOldest();
    }
    int RunBarPosition() {
        const std::lock_guard lock(mutex_);
        return runBar_;
    }

    void SetFileProgress(int index, int percent) override {
        const std::lock_guard lock(mutex_);
        const auto file = inWork_.find(index);
        if (file == inWork_.end() || observer_ == nullptr) return;
        file->second.percent = percent;
        if (file == inWork_.begin()) observer_->SetFileProgress(index, percent);
        if (RaiseRunBar()) ShowCounter(inWork_.begin()->first);
    }
    // The pipeline's own estimates see one file only: the run's are made above.
    void SetRunProgress(int) override {}
    void SetPosition(const RunPosition&) override {}
    void SetCaptionPercent(std::optional<int>) override {}
    void SetResultName(int index, std::string_view name) override {
        const std::lock_guard lock(mutex_);
        const auto file = inWork_.find(index);
        if (file != inWork_.end()) file->second.name = name;
        if (observer_ != nullptr && file == inWork_.begin()) observer_->SetResultName(index, name);
    }
    DuplicateDecision AskDuplicate(const DuplicateQuestion& question) override {
        const std::lock_guard lock(mutex_);
        return observer_ != nullptr ? observer_->AskDuplicate(question) : DuplicateDecision::No;
    }
    void JpegMessage(int index, std::string_view title, std::string_view text) override {
        Locked([&](RunObserver& o) { o.JpegMessage(index, title, text); });
    }

private:
    struct FileInWork {
        int percent = 0;
        std::string name;
    };
    int Overall() const {
        long long sum = 100LL * finished_;
        for (const auto& [index, file] : inWork_) sum += file.percent;
        return static_cast<int>(std::min<long long>(sum / std::max(told_, 1), 100));
    }
    bool RaiseRunBar() {
        const int overall = Overall();
        if (overall <= runBar_) return false;
        runBar_ = overall;
        observer_->SetRunProgress(overall);
        return true;
    }
    void ShowCounter(int index) {
        const int percent = Overall();
        observer_->SetPosition({index, count_, percent});
        observer_->SetCaptionPercent(percent > 0 && percent < 100 ? std::optional<int>(percent) : std::nullopt);
    }
    void ShowOldest() {
        if (observer_ == nullptr) return;
        const auto& [index, file] = *inWork_.begin();
        observer_->SetFileProgress(index, file.percent);
        observer_->SetResultName(index, file.name);
        ShowCounter(index);
    }

    std::mutex mutex_;
    RunObserver* observer_;
    int count_;              // files in the list
    int told_;               // files of the list this run converts
    int finished_ = 0;
    int runBar_ = 0;         // the whole-run bar only rises
    std::map<int, FileInWork> inWork_;
};

bool IsYesAnswer(ConvertResult r) { return r == ConvertResult::ConvertedAfterYes || r == ConvertResult::ConvertedYesAll; }

}  // namespace

// One Run: decisions on the calling thread in list order, conversions on the workers (on the
// calling thread itself with one job), outcomes told in list order.
class BatchRun::Work {
public:
    Work(BatchRun& batch, const std::vector<std::filesystem::path>& files)
        : b_(batch), files_(files), count_(static_cast<int>(files.size())), state_(files.size()),
          marks_(count_), jobs_(JobsFor(batch, count_)), budget_(ResolveJobs(batch.control_.jobs)),
          progress_(batch.observer_, count_, TellCount()) {}

    void Run() {
        BatchRun& b = b_;
        const platform::ScopedJpegMessageSink sink([this](std::string_view title, std::string_view text) {
            progress_.JpegMessage(current_, title, text);
        });
        const bool sharded = b.control_.shardCount > 1;
        pageOpen_ = b.options_.generateHtml && !b.control_.dryRun && !sharded && page_.Open(b.options_, files_.front());
        progress_.Locked([](RunObserver& o) { o.SetCaptionPercent(0); });
        StartWorkers();

        for (int index = 0; index < count_; ++index) {
            if (!b.control_.InShard(index)) {
                marks_.Done(index);
                ++number_;  // the whole list's numbers, whichever shard converts the file
                continue;
            }
            WaitUntil([this] { return inWork_ < jobs_; });
            Tell();
            if (b.run_.CancelRequested() || stop_) break;
            current_ = index;
            int number = number_;
            Decide(index, number);
            number_ = std::max(number_, number + 1);  // every file consumes a number, whatever its result
            Tell();
            if (b.run_.CancelRequested() || stop_) break;
        }
        // Telling may send a file whose name was taken back to work.
        for (bool working = true; working;) {
            WaitUntil([this] { return inWork_ == 0; });
            Tell();
            const std::lock_guard lock(mutex_);
            working = inWork_ > 0;
        }
        StopWorkers();

        b.ShowPlainCaption();
        if (b.run_.CancelRequested() || b.summary_.cancelled) {
            b.summary_.cancelled = true;
            b.run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
        }
        if (pageOpen_) page_.Close(b.summary_.converted);
        b.runBarPosition_ = progress_.RunBarPosition();
        progress_.Locked([](RunObserver& o) { o.RunFinished(); });
    }

private:
    struct FileState {
        FileOutcome outcome;
        ConvertResult answer = ConvertResult::Converted;  // a Yes answer keeps its own code
        bool decided = false, dispatched = false, done = false;
        std::vector<MarkWarning> warnings;
        std::optional<platform::RefusedPicture> refused;
        std::error_code writeError;
        int number = 0;                // the running number its result name holds
        // How the worker places the result: replacing (a Yes answer, or overwrite for all
        // without Next Number), at the next free number when the name was taken meanwhile
        // (Next Number for all), else never over a file: a name taken meanwhile comes back
        // to be decided again at the file's turn.
        bool replace = false;
        bool nextNumberForAll = false;
        bool taken = false;            // came back: its name was taken after it was decided
    };

    // Photo-print mode enlarges the frame into one shared copy per skin file, whose size
    // follows each photo: files that share it are converted one at a time.
    static int JobsFor(const BatchRun& batch, int count) {
        if (batch.options_.photoPrintMode && batch.converter_.frameSkin && batch.options_.frameIndex >= 1) return 1;
        return std::max(1, std::min(ResolveJobs(batch.control_.jobs), count));
    }

    int TellCount() const {
        int told = 0;
        for (int i = 0; i < count_; ++i) told += b_.control_.InShard(i) ? 1 : 0;
        return told;
    }

    template <typename Pred>
    void WaitUntil(Pred ready) {
        std::unique_lock lock(mutex_);
        // Told files free their slot; telling needs the lock released, so wake and tell.
        while (!ready()) {
            lock.unlock();
            Tell();
            lock.lock();
            if (ready()) break;
            changed_.wait_for(lock, MarksOrder::kPoll);
        }
    }

    // A result path that a file in work will write: its writing ends first, so the disk shows
    // what a run of one file after the other would find. A dry run counts its planned results.
    void AwaitWriter(const std::filesystem::path& path) {
        WaitUntil([&] {
            for (const FileState& f : state_) {
                if (f.dispatched && !f.done && f.outcome.result == path) return false;
            }
            return true;
        });
    }
    bool Planned(const std::filesystem::path& path) const {
        return b_.control_.dryRun && std::find(planned_.begin(), planned_.end(), path) != planned_.end();
    }
    bool Exists(const std::filesystem::path& path) {
        if (Planned(path)) return true;
        AwaitWriter(path);
        std::ifstream file(path, std::ios::binary);
        return file.is_open();
    }

    // A name without a number, or a folder holding every number tried, ends the search.
    template <typename Taken>
    std::optional<std::filesystem::path> NextFreePath(const std::filesystem::path& source, int& number, Taken taken) {
        const ConversionOptions& options = b_.options_;
        std::filesystem::path previous = BuildOutputPath(options, files_.front(), source, number);
        for (int tries = 0; tries < kMaxNumberTries; ++tries) {
            ++number;
            std::filesystem::path result = BuildOutputPath(options, files_.front(), source, number);
            if (result == previous) return std::nullopt;
            if (!taken(result)) return result;
            previous = std::move(result);
        }
        return std::nullopt;
    }
    std::optional<std::filesystem::path> NextFreePath(const std::filesystem::path& source, int& number) {
        return NextFreePath(source, number, [this](const std::filesystem::path& path) { return Exists(path); });
    }

    // On a worker, Next Number for all, when someone else took the name after the file was
    // decided: the next number whose name neither the disk nor another file in work holds.
    // Placing without replacing settles a race with any other writer.
    std::optional<std::filesystem::path> FreeNameAfter(FileState& file) {
        const auto held = [this, &file](const std::filesystem::path& path) {
            {
                const std::lock_guard lock(mutex_);
                for (const FileState& f : state_) {
                    if (&f != &file && f.dispatched && !f.done && f.outcome.result == path) return true;
                }
            }
            std::ifstream existing(path, std::ios::binary);
            return existing.is_open();
        };
        std::optional<std::filesystem::path> next = NextFreePath(file.outcome.source, file.number, held);
        if (next) progress_.SetResultName(file.outcome.index, NameAndExtension(*next));
        if (next && IsSameFile(file.outcome.source, *next)) next.reset();
        return next;
    }

    // What the pipeline decides before it reads pixels: the source itself, an unreadable
    // source, the duplicate question. Nothing: the file is to be converted.
    std::optional<ConvertResult> Check(int index, const std::filesystem::path& source,
                                       const std::filesystem::path& result, FileProblem& problem) {
        problem = FileProblem::None;
        resultExists_ = false;
        if (IsSameFile(source, result)) {
            problem = FileProblem::SameAsSource;
            return ConvertResult::Skipped;
        }
        AwaitWriter(source);  // a source that an earlier file writes is read as that file left it
        bool readable = platform::CanReadRegularFile(source);
        if (readable && b_.control_.dryRun) {
            const SourceInfo info = ProbeSourceImage(source);
            readable = info.width > 0 && info.height > 0;
        }
        if (!readable) {
            problem = FileProblem::Unreadable;
            return ConvertResult::Skipped;
        }
        if (!Planned(result)) {
            AwaitWriter(result);
            if (!platform::CanReadRegularFile(result)) return std::nullopt;
        }
        resultExists_ = true;
        // The question comes after every earlier file is told, as when they ran one by one
        // (telling may send an earlier file whose name was taken back to work).
        while (duplicateMode_ == DuplicateMode::Ask && EarlierUntold(index)) {
            WaitUntil([this, index] {
                for (int i = 0; i < index; ++i) {
                    if (state_[static_cast<std::size_t>(i)].dispatched && !state_[static_cast<std::size_t>(i)].done) return false;
                }
                return true;
            });
            Tell();
        }
        if (stop_) {  // an earlier file's question was answered Cancel meanwhile: no more questions
            problem = FileProblem::Cancelled;
            return ConvertResult::Cancelled;
        }
        PlacementRequest request;
        request.observer = &progress_;
        request.index = index;
        request.duplicateMode = duplicateMode_;
        request.nextNumberAllowed = NextNumberAllowed(b_.options_);
        const std::optional<ConvertResult> answer = AskAboutExisting(request, result, b_.run_);
        if (answer == ConvertResult::Cancelled) problem = FileProblem::Cancelled;
        return answer;
    }

    void Decide(int index, int& number) {
        BatchRun& b = b_;
        FileState& file = state_[static_cast<std::size_t>(index)];
        FileOutcome& outcome = file.outcome;
        outcome = FileOutcome{};
        outcome.index = index;
        outcome.source = files_[static_cast<std::size_t>(index)];
        outcome.dryRun = b.control_.dryRun;
        const std::filesystem::path source = outcome.source;
        std::optional<std::filesystem::path> result = BuildOutputPath(b.options_, files_.front(), source, number);
        if (nextNumberForAll_ && Exists(*result)) {
            --number;
            outcome.result = *result;
            result = NextFreePath(source, number);
            outcome.nextNumber = true;
        }
        std::optional<ConvertResult> r = ConvertResult::Skipped;
        outcome.problem = FileProblem::NoFreeNumber;
        if (result) {
            outcome.result = *result;
            if (!b.control_.dryRun) {
                platform::CreateFolderPath(result->parent_path());
                b.PrepareFolder(result->parent_path());
            }
            progress_.Start(index, NameAndExtension(*result));
            r = Check(index, source, *result, outcome.problem);
        }
        if (r == ConvertResult::NextNumber || r == ConvertResult::NextNumberAll) {
            result = NextFreePath(source, number);
            if (r == ConvertResult::NextNumberAll) {
                duplicateMode_ = DuplicateMode::OverwriteAll;
                nextNumberForAll_ = true;
            }
            outcome.nextNumber = true;
            r = ConvertResult::Skipped;
            outcome.problem = FileProblem::NoFreeNumber;
            if (result) {
                outcome.result = *result;
                progress_.SetResultName(index, NameAndExtension(*result));
                r = Check(index, source, *result, outcome.problem);
            }
        }
        if (r == ConvertResult::ConvertedYesAll) duplicateMode_ = DuplicateMode::OverwriteAll;
        if (r == ConvertResult::KeptExistingNoAll) duplicateMode_ = DuplicateMode::SkipAll;
        if (r == ConvertResult::Cancelled) {
            b.run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
            stop_ = true;
        }
        const bool convert = !r || IsYesAnswer(*r);
        // Every replacement is told as one, also those Apply all or overwrite decided.
        outcome.replaced = convert && result && resultExists_;
        file.answer = r.value_or(ConvertResult::Converted);
        file.number = number;
        file.nextNumberForAll = nextNumberForAll_;
        file.replace = (r && IsYesAnswer(*r)) || (duplicateMode_ == DuplicateMode::OverwriteAll && !nextNumberForAll_);
        outcome.code = file.answer;
        if (convert && b.control_.dryRun) planned_.push_back(*result);
        if (!convert || b.control_.dryRun) {
            marks_.Done(index);
            const std::lock_guard lock(mutex_);
            file.decided = file.done = true;
            return;
        }
        {
            const std::lock_guard lock(mutex_);
            file.decided = file.dispatched = true;
            ++inWork_;
            if (!workers_.empty()) queue_.push_back(index);
        }
        if (workers_.empty()) {
            Convert(b.converter_, index);
        } else {
            changed_.notify_all();
        }
    }

    // Converts one decided file; on a worker, or on the calling thread with one job.
    void Convert(Converter& converter, int index) {
        FileState& file = state_[static_cast<std::size_t>(index)];
        Converter::Call call;
        call.observer = &progress_;
        call.source = file.outcome.source;
        call.checkExisting = true;
        // The question was asked already: the pipeline asks nothing and replaces only as decided.
        if (file.replace) {
            call.duplicateMode = DuplicateMode::OverwriteAll;
        } else if (file.nextNumberForAll) {
            call.duplicateMode = DuplicateMode::OverwriteAll;
            call.nextFreeResult = [this, &file](const std::filesystem::path&) { return FreeNameAfter(file); };
        } else {
            call.duplicateMode = DuplicateMode::SkipAll;  // a name taken meanwhile ends it KeptExisting
        }
        call.result = file.outcome.result;
        call.count = count_;
        call.index = index;
        call.awaitMarksTurn = [this, index] { return marks_.Await(index, b_.run_); };
        call.marksDone = [this, index] { marks_.Done(index); };
        const auto start = std::chrono::steady_clock::now();
        // The file's pixel work is one thread of the run's budget.
        const platform::PixelThreadPlace place = budget_.Take();
        const platform::PixelThreadWork inPlace(budget_);
        ConvertResult r = ConvertResult::Skipped;
        FileProblem problem = FileProblem::WriteFailed;
        try {
            r = converter.ConvertOneFile(call);
            problem = converter.lastProblem;
        } catch (const std::exception&) {  // a file system refusal fails its file, not the run
            problem = FileProblem::WriteFailed;
        }
        marks_.Done(index);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        {
            const std::lock_guard lock(mutex_);
            file.outcome.code = r == ConvertResult::Converted ? file.answer : r;
            file.taken = call.duplicateMode == DuplicateMode::SkipAll && r == ConvertResult::KeptExisting;
            file.outcome.problem = problem;
            file.outcome.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
            file.warnings = converter.markWarnings;
            file.refused = converter.lastRefusedPicture;
            file.writeError = converter.lastWriteError;
            if (!converter.lastResult.empty() && converter.lastResult != file.outcome.result) {
                file.outcome.result = converter.lastResult;
                file.outcome.nextNumber = true;  // its name was taken meanwhile
            }
            file.done = true;
            --inWork_;
        }
        changed_.notify_all();
    }

    void StartWorkers() {
        if (jobs_ <= 1) return;
        for (int i = 0; i < jobs_; ++i) {
            auto converter = std::make_unique<Converter>(b_.options_, b_.run_);
            converter->frameSkin = b_.converter_.frameSkin;
            converter->allowReducedDecoding = b_.converter_.allowReducedDecoding;
            Converter& own = *converter;
            converters_.push_back(std::move(converter));
            workers_.emplace_back([this, &own] { WorkerLoop(own); });
        }
    }
    void StopWorkers() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        for (std::thread& worker : workers_) worker.join();
        workers_.clear();
    }
    void WorkerLoop(Converter& converter) {
        thread_local int working = 0;  // the file this worker's JPEG messages belong to
        const platform::ScopedJpegMessageSink sink([this](std::string_view title, std::string_view text) {
            progress_.JpegMessage(working, title, text);
        });
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return quit_ || !queue_.empty(); });
                if (queue_.empty()) return;
                working = queue_.front();
                queue_.pop_front();
            }
            Convert(converter, working);
        }
    }

    bool EarlierUntold(int index) const { return told_ < index; }

    // Tells every decided file up to the first still in work, in list order. A file whose name
    // someone else took after it was decided is decided again at its turn instead, as the
    // question or Apply all answer of that moment says.
    void Tell() {
        BatchRun& b = b_;
        for (;;) {
            while (told_ < count_ && !b.control_.InShard(told_)) ++told_;
            if (told_ >= count_) return;
            FileState* file = &state_[static_cast<std::size_t>(told_)];
            {
                const std::lock_guard lock(mutex_);
                if (!file->decided || !file->done) return;
            }
            if (file->taken) {
                Retake(told_);
                continue;
            }
            FileOutcome& outcome = file->outcome;
            ++told_;
            TellOne(*file);
            if (outcome.code == ConvertResult::Cancelled) {
                b.run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
                stop_ = true;  // as after this file alone: no further file starts
            }
            progress_.Finish(outcome.index, !b.run_.CancelRequested());
        }
    }
    void Retake(int index) {
        FileState& file = state_[static_cast<std::size_t>(index)];
        {
            const std::lock_guard lock(mutex_);
            file.taken = file.decided = file.dispatched = file.done = false;
        }
        if (b_.run_.CancelRequested() || stop_) {
            file.outcome.code = ConvertResult::Cancelled;
            file.outcome.problem = FileProblem::Cancelled;
            const std::lock_guard lock(mutex_);
            file.decided = file.done = true;
            return;
        }
        const int decider = current_;
        current_ = index;
        int number = file.number;
        Decide(index, number);
        number_ = std::max(number_, number + 1);  // later names follow it, as one after the other
        current_ = decider;
    }

    // Warnings, the outcome and the page line of one file.
    void TellOne(FileState& file) {
        BatchRun& b = b_;
        FileOutcome& outcome = file.outcome;
        // The observer calls below take the shared lock one by one.
        RunObserver* saved = b.observer_;
        LockedObserver locked(&progress_);
        b.observer_ = saved != nullptr ? &locked : nullptr;
        b.TellWarnings(outcome.index, outcome.source, file.warnings);
        const bool converted = outcome.problem == FileProblem::None && CountsAsConverted(outcome.code);
        const std::filesystem::path result = outcome.result;
        b.Record(outcome, file.refused, file.writeError);
        b.observer_ = saved;
        if (converted && pageOpen_) page_.AddLine(b.summary_.converted, result);
    }

    // Forwards the told file's calls to the front end under the shared lock.
    class LockedObserver final : public RunObserver {
    public:
        explicit LockedObserver(SharedProgress* progress) : progress_(progress) {}
        DuplicateDecision AskDuplicate(const DuplicateQuestion& q) override { return progress_->AskDuplicate(q); }
        void FileFinished(const FileOutcome& outcome) override {
            progress_->Locked([&](RunObserver& o) { o.FileFinished(outcome); });
        }
        void Warning(const RunWarning& warning) override {
            progress_->Locked([&](RunObserver& o) { o.Warning(warning); });
        }

    private:
        SharedProgress* progress_;
    };

    BatchRun& b_;
    const std::vector<std::filesystem::path>& files_;
    const int count_;
    std::vector<FileState> state_;
    MarksOrder marks_;
    const int jobs_;
    // As many places as jobs asked for, not as this list keeps busy: a place the workers
    // leave free serves the resampler's second band.
    platform::PixelThreadBudget budget_;
    SharedProgress progress_;
    HtmlPage page_;
    bool pageOpen_ = false;

    // Decisions (calling thread only).
    DuplicateMode duplicateMode_ = DuplicateMode::Ask;
    bool nextNumberForAll_ = false;
    int number_ = 0;         // the running number of the next file to decide
    bool stop_ = false;      // a file was cancelled: no further file starts
    bool resultExists_ = false;  // the last Check found its result on disk (or planned)
    int told_ = 0;           // the next file to tell
    int current_ = 0;        // the file the calling thread's JPEG messages belong to
    std::vector<std::filesystem::path> planned_;  // dry run: results it would write

    // Shared with the workers.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> queue_;
    int inWork_ = 0;
    bool quit_ = false;
    std::vector<std::unique_ptr<Converter>> converters_;
    std::vector<std::thread> workers_;
};

void BatchRun::PrepareFolder(const std::filesystem::path& folder) {
    if (std::find(preparedFolders_.begin(), preparedFolders_.end(), folder) != preparedFolders_.end()) return;
    preparedFolders_.push_back(folder);
    platform::RemoveStaleTemporaries(folder);
}

void BatchRun::Run(const std::vector<std::filesystem::path>& files) {
    summary_ = {};
    runBarPosition_ = 0;
    imageMarksWarned_.clear();
    preparedFolders_.clear();
    run_.runStatus = 0;
    if (files.empty()) {
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    Work work(*this, files);
    work.Run();
}

void BatchRun::RunPreview(const std::optional<std::filesystem::path>& file) {
    summary_ = {};
    imageMarksWarned_.clear();
    if (!file) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
        summary_.cancelled = true;
        if (observer_ != nullptr) observer_->RunFinished();
        return;
    }
    const platform::ScopedJpegMessageSink sink([this](std::string_view title, std::string_view text) {
        if (observer_ != nullptr) observer_->JpegMessage(0, title, text);
    });
    run_.runStatus = 0;
    if (observer_ != nullptr) {
        observer_->SetFileProgress(0, 0);
        observer_->SetResultName(0, NameAndExtension(*file));
    }
    Converter::Call call;
    call.observer = observer_;
    call.source = *file;
    const ConvertResult r = converter_.ConvertOneFile(call);
    TellWarnings(0, *file, converter_.markWarnings);
    // Out of memory ends the preview like a cancel; its outcome below carries the message.
    if (r == ConvertResult::Cancelled || r == ConvertResult::OutOfMemory || r == ConvertResult::NotBatch) {
        run_.runStatus = static_cast<int>(ConvertResult::Cancelled);
    } else if (r == ConvertResult::Skipped) {
        run_.runStatus = static_cast<int>(ConvertResult::Skipped);
    }
    FileOutcome outcome;
    outcome.source = *file;
    outcome.code = r;
    outcome.problem = converter_.lastProblem;
    Record(std::move(outcome), converter_.lastRefusedPicture);
    if (observer_ == nullptr) return;
    if (!run_.CancelRequested()) {
        observer_->SetFileProgress(0, 100);
        observer_->SetRunProgress(100);
    }
    observer_->RunFinished();
}

}  // namespace km::engine
