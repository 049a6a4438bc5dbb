// The batch run underneath the run entry point (engine/run.h): walks the file list in order,
// names each result, asks about existing files through the front end, converts, writes the
// HTML page and tells the observer what became of every file. Engine code with no UI.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/conversion_options.h"
#include "engine/pipeline.h"
#include "engine/run_observer.h"

namespace km::engine {

/// What a run did, for the front end's closing words.
struct RunSummary {
    int converted = 0;  // counted as converted (and listed on the HTML page)
    int kept = 0;       // existing results left as they were by answer or Apply all
    bool cancelled = false;
    std::vector<FileOutcome> problems;  // files that gave no result, in list order (not the cancelled one)
    std::vector<std::filesystem::path> resultFolders;  // folders that received results, first use first
    /// Files whose outcome had this problem.
    int Count(FileProblem problem) const;
    /// Files that failed for a reason other than being unreadable or the source itself.
    int Failed() const;
};

/// What the converter's last call came to for source, with the message a run gives for it.
FileOutcome LastOutcome(const Converter& converter, const std::filesystem::path& source, ConvertResult code);

/// True when result names the source file itself (same path, or the same file on disk).
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result);

/// Next Number gives up after this many names, so a full folder cannot keep a run searching.
inline constexpr int kMaxNumberTries = 100000;

/// How a batch run spreads its work and whether it writes.
struct RunControl {
    int jobs = 0;        // files converted at once; 0: one per processor core
    // Converts only the files at the list positions p (from 1) with p = shardIndex modulo
    // shardCount, numbered as in the whole list; the other files are not told. A sharded
    // run writes no HTML page.
    int shardIndex = 1;
    int shardCount = 1;
    bool dryRun = false;  // decide every file's result and outcome; read no pixels, write nothing
    bool InShard(int index) const { return shardCount <= 1 || (index + 1) % shardCount == shardIndex % shardCount; }
};

/// The jobs a run uses for a requested count (0: the processor cores, at least 1).
int ResolveJobs(int requested);

class BatchRun {
public:
    BatchRun(ConversionOptions& options, Converter& converter, RunState& run, RunObserver* observer)
        : options_(options), converter_(converter), run_(run), observer_(observer) {}

    void SetControl(const RunControl& control) { control_ = control; }
    /// The conversion worker: converts every file of the list, up to control.jobs at once.
    /// Names, questions, outcomes, HTML lines and mark corrections follow the list order, so
    /// the results are those of one file after the other.
    void Run(const std::vector<std::filesystem::path>& files);
    /// The preview worker: renders one file (none: nothing selected) in preview mode.
    void RunPreview(const std::optional<std::filesystem::path>& file);

    const RunSummary& Summary() const { return summary_; }

private:
    class Work;
    friend class Work;
    /// Before the first result goes into a folder: temporary files that a stopped run left there go.
    void PrepareFolder(const std::filesystem::path& folder);
    void ShowPlainCaption();
    void Record(FileOutcome outcome, const std::optional<platform::RefusedPicture>& refused,
                const std::error_code& writeError = {});
    void TellWarnings(int index, const std::filesystem::path& source, const std::vector<MarkWarning>& warnings);

    ConversionOptions& options_;
    Converter& converter_;
    RunState& run_;
    RunObserver* observer_;
    RunControl control_;
    RunSummary summary_;
    int runBarPosition_ = 0;
    std::vector<int> imageMarksWarned_;  // a missing mark picture is the same for every file: told once
    std::vector<std::filesystem::path> preparedFolders_;
};

}  // namespace km::engine
