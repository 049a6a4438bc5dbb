// The batch run underneath the run entry point (engine/run.h): walks the file list in order,
// names each result, asks about existing files through the front end, converts, writes the
// HTML page and tells the observer what became of every file. Engine code with no UI.
#pragma once
#include <filesystem>
#include <optional>
#include <string_view>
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

/// True when result names the source file itself (same path, or the same file on disk).
bool IsSameFile(const std::filesystem::path& source, const std::filesystem::path& result);

/// Next Number gives up after this many names, so a full folder cannot keep a run searching.
inline constexpr int kMaxNumberTries = 100000;

class BatchRun {
public:
    BatchRun(ConversionOptions& options, Converter& converter, RunState& run, RunObserver* observer)
        : options_(options), converter_(converter), run_(run), observer_(observer) {}

    /// The conversion worker: converts every file of the list in order.
    void Run(const std::vector<std::filesystem::path>& files);
    /// The preview worker: renders one file (none: nothing selected) in preview mode.
    void RunPreview(const std::optional<std::filesystem::path>& file);

    const RunSummary& Summary() const { return summary_; }

private:
    /// With nextNumber set (Next Number for all), a name taken meanwhile moves on to the next
    /// free number, counted in *nextNumber; outcome.result names where the file went.
    ConvertResult ConvertTo(FileOutcome& outcome, const std::filesystem::path& first, DuplicateMode mode,
                            int count, int* nextNumber);
    /// Before the first result goes into a folder: temporary files that a stopped run left there go.
    void PrepareFolder(const std::filesystem::path& folder);
    std::optional<std::filesystem::path> NextFreePath(const std::filesystem::path& first,
                                                      const std::filesystem::path& source, int& number) const;
    void ShowPlainCaption();
    void ShowFileStart(int index, int count, const std::filesystem::path& result);
    void Record(FileOutcome outcome);
    void TellWarnings(int index, const std::filesystem::path& source);

    ConversionOptions& options_;
    Converter& converter_;
    RunState& run_;
    RunObserver* observer_;
    RunSummary summary_;
    int runBarPosition_ = 0;
    std::vector<int> imageMarksWarned_;
    std::vector<std::filesystem::path> preparedFolders_;  // a missing mark picture is the same for every file: told once
};

}  // namespace km::engine
